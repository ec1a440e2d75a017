// XMLParser over a buffer: every node is read with its name, attributes
// and text until the end or an error.

#include "fuzz_common.h"

#include "core/io/xml_parser.h"
#include "core/reference.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	Vector<uint8_t> bytes;
	bytes.resize(int(p_size));
	if (p_size) {
		memcpy(bytes.ptrw(), p_data, p_size);
	}
	Ref<XMLParser> parser;
	parser.instance();
	if (parser->open_buffer(bytes) != OK) {
		return 0;
	}
	// Bounded: every read moves forward, but keep the run time fixed.
	for (int i = 0; i < 100000 && parser->read() == OK; i++) {
		parser->get_node_name();
		for (int a = 0; a < parser->get_attribute_count(); a++) {
			parser->get_attribute_value(a);
		}
	}
	return 0;
}
