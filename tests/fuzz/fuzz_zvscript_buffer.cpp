// Compiled ZVScript token buffers: load, then every token through every
// getter, and advances by odd amounts.

#include "fuzz_common.h"

#include "modules/zvscript/zvscript_tokenizer.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void touch_getters(const ZVScriptTokenizer &p_tk, bool p_far) {
	static const std::vector<int> near = { -4, -3, -2, -1, 0, 1, 2, 3, 4 };
	static const std::vector<int> far = { INT_MIN, -1000, 1000, INT_MAX };
	for (int offset : p_far ? far : near) {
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
	if (tk.set_code_buffer(bytes) != OK) {
		// A refused buffer must present an empty stream.
		touch_getters(tk, false);
		touch_getters(tk, true);
		if (tk.get_token() != ZVScriptTokenizer::TK_EOF) {
			abort();
		}
		return 0;
	}

	// The buffer loaded, so its token count (bytes 20 to 23) is sound.
	uint32_t count = uint32_t(p_data[20]) | (uint32_t(p_data[21]) << 8) | (uint32_t(p_data[22]) << 16) | (uint32_t(p_data[23]) << 24);
	for (uint32_t i = 0; i <= count; i++) {
		touch_getters(tk, false);
		tk.advance();
	}
	static const int amounts[] = { 0, -1, 3, -2, 7, INT_MAX, INT_MIN, -1000000, 1 };
	for (int amount : amounts) {
		tk.advance(amount);
		touch_getters(tk, true);
		touch_getters(tk, false);
	}
	return 0;
}
