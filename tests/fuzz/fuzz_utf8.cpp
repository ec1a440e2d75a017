// String::parse_utf8 over the bytes, with the byte count and up to the
// zero byte, against the plain two-pass model: the decoder's quick paths
// must give exactly its result.

#include "fuzz_common.h"

#include "support/utf8_model.h"

#include <cstdlib>
#include <cstring>
#include <vector>

static void _check(const char *p_bytes, int p_len) {
	Utf8ModelResult expected = utf8_model(p_bytes, p_len);
	String text("old text");
	bool same = text.parse_utf8(p_bytes, p_len) == expected.fails;
	if (expected.unchanged) {
		same = same && text == "old text";
	} else {
		size_t count = expected.units.size();
		same = same && size_t(text.length()) == count && (count == 0 || memcmp(text.ptr(), expected.units.data(), count * sizeof(CharType)) == 0);
	}
	if (!same) {
		abort();
	}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	std::vector<char> bytes(p_data, p_data + p_size);
	bytes.push_back(0);
	_check(bytes.data(), int(p_size));
	_check(bytes.data(), -1);
	return 0;
}
