// ZVScript source text: the bytes as UTF-8, tokenized to the end or the
// first error under a step bound, every getter at offsets -4 to 4, then
// the compiled buffer of the text must read back as the same tokens.

#include "fuzz_common.h"

#include "modules/zvscript/token_stream.h"
#include "modules/zvscript/zvscript_tokenizer.h"

#include <cstdio>
#include <cstdlib>

namespace {

void touch_getters(const ZVScriptTokenizer &p_tk) {
	for (int offset = -4; offset <= 4; offset++) {
		p_tk.get_token(offset);
		p_tk.get_token_identifier(offset);
		p_tk.get_token_constant(offset);
		p_tk.get_token_built_in_func(offset);
		p_tk.get_token_type(offset);
		p_tk.get_token_line(offset);
		p_tk.get_token_column(offset);
		p_tk.get_token_line_indent(offset);
		p_tk.get_token_error(offset);
		p_tk.is_token_literal(offset, offset & 1);
		p_tk.get_token_literal(offset);
	}
}

void fail(const char *p_what, const std::vector<std::string> &p_text, const std::vector<std::string> &p_buffer) {
	fprintf(stderr, "%s\ntext:   %s\nbuffer: %s\n", p_what, joined(p_text).c_str(), joined(p_buffer).c_str());
	abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String code;
	code.parse_utf8(reinterpret_cast<const char *>(p_data), int(p_size));

	// Each token but the last consumes at least one character.
	const int steps = code.length() + 8;
	ZVScriptTokenizerText tk;
	tk.set_code(code);
	bool error = false;
	for (int i = 0; i < steps; i++) {
		touch_getters(tk);
		ZVScriptTokenizer::Token kind = tk.get_token();
		if (kind == ZVScriptTokenizer::TK_EOF || kind == ZVScriptTokenizer::TK_ERROR) {
			error = kind == ZVScriptTokenizer::TK_ERROR;
			break;
		}
		if (i == steps - 1) {
			fail("the text tokenizer does not reach its end", {}, {});
		}
		tk.advance();
	}

	Vector<uint8_t> compiled = ZVScriptTokenizerBuffer::parse_code_string(code);
	if (error) {
		if (!compiled.empty()) {
			fail("a text with a lexical error compiled", text_token_lines(code, false), {});
		}
		return 0;
	}
	ZVScriptTokenizerBuffer buffer;
	if (buffer.set_code_buffer(compiled) != OK) {
		fail("a compiled buffer does not load", text_token_lines(code, false), {});
	}
	std::vector<std::string> from_text = text_token_lines(code, false);
	std::vector<std::string> from_buffer = token_lines(buffer, false);
	if (from_text != from_buffer) {
		fail("the buffer reads back other tokens", from_text, from_buffer);
	}
	return 0;
}
