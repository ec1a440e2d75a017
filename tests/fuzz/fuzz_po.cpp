// The gettext PO loader over the bytes as an in-memory file.

#include "fuzz_common.h"

#include "core/io/translation_loader_po.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	String path = fuzz_register_file("/fuzz/messages.po", p_data, p_size);
	TranslationLoaderPO loader;
	Error err;
	loader.load(path, "", &err);
	return 0;
}
