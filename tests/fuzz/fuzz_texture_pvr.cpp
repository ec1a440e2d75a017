// PVR texture files: the loader's decoder over the bytes as an in-memory
// file; PVRTC pictures it loads are decompressed in software.

#include "fuzz_common.h"

#include "core/os/file_access.h"
#include "modules/pvr/texture_loader_pvr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	// Installs the PVRTC hooks.
	static ResourceFormatPVR *loader = memnew(ResourceFormatPVR);
	(void)loader;
	if (p_size > (1 << 22)) {
		return 0;
	}
	String path = fuzz_register_file("/fuzz/texture.pvr", p_data, p_size);
	FileAccess *f = FileAccess::open(path, FileAccess::READ);
	if (!f) {
		return 0;
	}
	Error err;
	uint32_t flags = 0;
	Ref<Image> image = ResourceFormatPVR::decode(f, &err, &flags);
	memdelete(f);
	if (image.is_valid() && image->get_format() >= Image::FORMAT_PVRTC2 && image->get_format() <= Image::FORMAT_PVRTC4A && image->get_width() * image->get_height() <= 512 * 512) {
		image->decompress();
	}
	return 0;
}
