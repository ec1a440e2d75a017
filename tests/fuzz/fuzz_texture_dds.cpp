// DDS texture files: the loader's decoder over the bytes as an in-memory
// file.

#include "fuzz_common.h"

#include "core/os/file_access.h"
#include "modules/dds/texture_loader_dds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	if (p_size > (1 << 22)) {
		return 0;
	}
	String path = fuzz_register_file("/fuzz/texture.dds", p_data, p_size);
	FileAccess *f = FileAccess::open(path, FileAccess::READ);
	if (!f) {
		return 0;
	}
	Error err;
	uint32_t flags = 0;
	RES image = ResourceFormatDDS::decode(f, path, &err, &flags);
	memdelete(f);
	return 0;
}
