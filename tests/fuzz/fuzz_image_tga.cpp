// TGA decoding through the image loaders, over the bytes as an in-memory
// file.

#include "fuzz_common.h"

#include "core/io/image_loader.h"
#include "modules/tga/image_loader_tga.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	static ImageLoaderTGA *loader = [] {
		ImageLoaderTGA *tga = memnew(ImageLoaderTGA);
		ImageLoader::add_image_format_loader(tga);
		return tga;
	}();
	(void)loader;
	if (p_size > (1 << 22)) {
		return 0;
	}
	String path = fuzz_register_file("/fuzz/picture.tga", p_data, p_size);
	Ref<Image> image;
	image.instance();
	ImageLoader::load_image(path, image);
	return 0;
}
