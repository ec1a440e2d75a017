// The ".stex" reader: the input as an in-memory file, read with no size
// limit and with a limit of 256, with the PNG unpacker installed.

#include "fuzz_common.h"

#include "drivers/png/image_loader_png.h"
#include "scene/resources/texture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	// Installs the lossless packer and unpacker.
	static ImageLoaderPNG *png = memnew(ImageLoaderPNG);
	(void)png;
	if (p_size > (1 << 22)) {
		return 0;
	}

	String path = fuzz_register_file("/fuzz/texture.stex", p_data, p_size);
	const int limits[] = { 0, 256 };
	for (int limit : limits) {
		int width = 0;
		int height = 0;
		int flags = 0;
		Ref<Image> image;
		image.instance();
		Error err = StreamTexture::_load_data(path, width, height, flags, image, limit);
		// Success means a whole image of its size; failure leaves it empty.
		if (err == OK) {
			int64_t expected = Image::get_image_data_size(image->get_width(), image->get_height(), image->get_format(), image->has_mipmaps() ? -1 : 0);
			if (image->empty() || image->get_data().size() != expected) {
				__builtin_trap();
			}
		} else if (!image->empty()) {
			__builtin_trap();
		}
	}
	return 0;
}
