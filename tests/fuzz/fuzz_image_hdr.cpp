// Radiance HDR decoding through the image loaders, plain and forced linear.

#include "fuzz_common.h"

#include "core/io/image_loader.h"
#include "modules/hdr/image_loader_hdr.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	static ImageLoaderHDR *loader = [] {
		ImageLoaderHDR *hdr = memnew(ImageLoaderHDR);
		ImageLoader::add_image_format_loader(hdr);
		return hdr;
	}();
	(void)loader;
	if (p_size > (1 << 22)) {
		return 0;
	}
	String path = fuzz_register_file("/fuzz/picture.hdr", p_data, p_size);
	Ref<Image> image;
	image.instance();
	ImageLoader::load_image(path, image, nullptr, p_size & 1);
	return 0;
}
