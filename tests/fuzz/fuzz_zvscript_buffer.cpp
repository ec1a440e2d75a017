// Compiled ZVScript token buffers: load, then every token through every
// getter, and advances by odd amounts.

#include "fuzz_common.h"

#include "modules/zvscript/zvscript_tokenizer.h"

#include <climits>
#include <cstring>

namespace {

void touch_getters(const ZVScriptTokenizer &p_tk) {
	static const int offsets[] = { INT_MIN, -1000, -4, -3, -2, -1, 0, 1, 2, 3, 4, 1000, INT_MAX };
	for (int offset : offsets) {
		p_tk.get_token(offset);
		p_tk.get_token_identifier(offset);
		p_tk.get_token_constant(offset);
		p_tk.get_token_built_in_func(offset);
		p_tk.get_token_type(offset);
		p_tk.get_token_line(offset);
		p_tk.get_token_column(offset);
		p_tk.get_token_line_indent(offset);
		p_tk.is_token_literal(offset, offset & 1);
		p_tk.get_token_literal(offset);
	}
	p_tk.get_token_error();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	Vector<uint8_t> bytes;
	bytes.resize(int(p_size));
	if (p_size) {
		memcpy(bytes.ptrw(), p_data, p_size);
	}
	ZVScriptTokenizerBuffer tk;
	tk.set_code_buffer(bytes);

	// A buffer holds at most one token per byte.
	for (size_t i = 0; i <= p_size; i++) {
		touch_getters(tk);
		tk.advance();
	}
	static const int amounts[] = { 0, -1, 3, -2, 7, INT_MAX, INT_MIN, -1000000, 1 };
	for (int amount : amounts) {
		tk.advance(amount);
		touch_getters(tk);
	}
	return 0;
}
