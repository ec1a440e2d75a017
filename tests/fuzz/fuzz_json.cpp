// JSON::parse over the bytes as UTF-8 text.

#include "fuzz_common.h"

#include "core/io/json.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String text;
	text.parse_utf8(reinterpret_cast<const char *>(p_data), int(p_size));
	Variant &value = fuzz_result_value();
	String error;
	int line = 0;
	Error err = JSON::parse(text, value, error, line);
	fuzz_keep_result(err == OK);
	return 0;
}
