// Text values. The first byte picks the entry point: a value, a tag, or a
// tag followed by assignments until the end (as resource files are read),
// with or without objects; the rest is the text.

#include "fuzz_common.h"

#include "core/variant_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init_settings();
	if (p_size < 1) {
		return 0;
	}
	VariantParser::StreamString stream;
	stream.text.parse_utf8(reinterpret_cast<const char *>(p_data + 1), int(p_size - 1));
	String error;
	int line = 0;
	switch (p_data[0] % 4) {
		case 0:
		case 1: {
			Variant &value = fuzz_result_value();
			Error err = VariantParser::parse(&stream, value, error, line, nullptr, p_data[0] & 1);
			fuzz_keep_result(err == OK);
		} break;
		case 2: {
			VariantParser::Tag tag;
			VariantParser::parse_tag(&stream, line, error, tag);
		} break;
		default: {
			// Bounded: each round reads at least one token or fails.
			for (int i = 0; i < 64; i++) {
				VariantParser::Tag tag;
				String assign;
				Variant value;
				if (VariantParser::parse_tag_assign_eof(&stream, line, error, tag, assign, value) != OK) {
					break;
				}
			}
		} break;
	}
	return 0;
}
