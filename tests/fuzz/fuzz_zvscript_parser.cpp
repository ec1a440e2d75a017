// ZVScript parser: the bytes as UTF-8 source, parsed for validation, again
// with a completion cursor inserted, and through its compiled token buffer,
// which must agree with the text on success or failure. Nothing resolves on
// the fuzzing file system, so preload fails alike in both modes.

#include "fuzz_common.h"

#include "modules/zvscript/zvscript_parser.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String code;
	code.parse_utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	const String self_path = "res://fuzz/self.zv";

	ZVScriptParser parser;
	Error from_text = parser.parse(code, "", true, self_path, false);
	parser.get_parse_tree();

	// The cursor goes where the first byte points.
	int at = p_size ? int(p_data[0]) % (code.length() + 1) : 0;
	String with_cursor = code.substr(0, at) + String::chr(0xFFFF) + code.substr(at, code.length() - at);
	parser.parse(with_cursor, "", true, self_path, true);

	Vector<uint8_t> compiled = ZVScriptTokenizerBuffer::parse_code_string(code);
	if (compiled.empty()) {
		return 0; // a lexical error: the text parse reported it
	}
	Error from_buffer = parser.parse_bytecode(compiled, "", self_path);
	if ((from_text == OK) != (from_buffer == OK)) {
		fprintf(stderr, "text and buffer disagree: text %d, buffer %d: %s\n", int(from_text), int(from_buffer), parser.get_error().utf8().get_data());
		abort();
	}
	return 0;
}
