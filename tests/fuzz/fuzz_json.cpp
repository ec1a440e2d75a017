// JSON::parse over the bytes as UTF-8 text.

#include "fuzz_common.h"

#include "core/io/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String text;
	text.parse_utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	Variant value;
	String error;
	int line = 0;
	JSON::parse(text, value, error, line);
	return 0;
}
