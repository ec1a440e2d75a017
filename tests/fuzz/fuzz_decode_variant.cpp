// Binary Variant decoding. The first byte picks whether objects may be
// decoded; the rest is the encoded value.

#include "fuzz_common.h"

#include "core/io/marshalls.h"
#include "core/variant.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size < 1) {
		return 0;
	}
	bool allow_objects = p_data[0] & 1;
	Variant &value = fuzz_result_value();
	int used = 0;
	Error err = decode_variant(value, p_data + 1, int(p_size - 1), &used, allow_objects);
	fuzz_keep_result(err == OK);
	// The used length counts a last string's padding even when the buffer
	// ends before it (the format's rule), so it may pass the end by up to 3.
	if (err == OK && (used < 0 || size_t(used) > p_size - 1 + 3)) {
		__builtin_trap();
	}
	return 0;
}
