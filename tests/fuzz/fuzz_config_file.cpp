// ConfigFile::load over the bytes as an in-memory file.

#include "fuzz_common.h"

#include "core/io/config_file.h"
#include "core/reference.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init_settings();
	String path = fuzz_register_file("/fuzz/settings.cfg", p_data, p_size);
	Ref<ConfigFile> config;
	config.instance();
	config->load(path);
	return 0;
}
