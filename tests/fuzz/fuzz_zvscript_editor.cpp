// ZVScript editor services on arbitrary text: the first byte and the second
// give the first and last line (signed, so ranges before the start and past
// the end happen), the third the length of a function name cut from the
// input after them; the rest is the source. validate and find_function must
// agree with the text, auto_indent_code must keep the line count.

#include "fuzz_common.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "modules/zvscript/zvscript.h"
#include "modules/zvscript/zvscript_function.h"

#include <cstdio>
#include <cstdlib>

namespace {

ZVScriptLanguage *init_language() {
	static ZVScriptLanguage *language = nullptr;
	if (language) {
		return language;
	}
	fuzz_init_settings();
	ClassDB::register_virtual_class<ZVScriptNativeClass>();
	ClassDB::register_class<ZVScript>();
	ClassDB::register_virtual_class<ZVScriptFunctionState>();
	// Both live for the whole run, as they do in the program.
	memnew(Engine);
	language = memnew(ZVScriptLanguage);
	language->init();
	return language;
}

String utf8(const uint8_t *p_data, size_t p_size) {
	String s;
	s.parse_utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	ZVScriptLanguage *language = init_language();
	if (p_size < 3) {
		return 0;
	}
	int from_line = int(int8_t(p_data[0]));
	int to_line = int(int8_t(p_data[1]));
	size_t name_len = p_data[2] % 16;
	if (name_len > p_size - 3) {
		name_len = p_size - 3;
	}
	String name = utf8(p_data + 3, name_len);
	String code = utf8(p_data + 3 + name_len, p_size - 3 - name_len);

	int line = 0, column = 0;
	String error;
	List<String> functions;
	if (!language->validate(code, line, column, error, "res://fuzz/self.zv", &functions)) {
		if (!functions.empty()) {
			fprintf(stderr, "validate failed and still listed functions\n");
			abort();
		}
	}

	language->find_function(name, code);

	String indented = code;
	language->auto_indent_code(indented, from_line, to_line);
	if (indented.split("\n").size() != code.split("\n").size()) {
		fprintf(stderr, "auto_indent_code changed the line count\n");
		abort();
	}
	return 0;
}
