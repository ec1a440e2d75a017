// PNG decoding: the image loaders over the bytes as an in-memory file, the
// memory constructor, the buffer loader and the lossless unpacker.

#include "fuzz_common.h"

#include "core/image.h"
#include "core/io/image_loader.h"
#include "drivers/png/image_loader_png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	static ImageLoaderPNG *loader = [] {
		ImageLoaderPNG *png = memnew(ImageLoaderPNG);
		ImageLoader::add_image_format_loader(png);
		return png;
	}();
	(void)loader;
	if (p_size > (1 << 22)) {
		return 0;
	}

	String path = fuzz_register_file("/fuzz/picture.png", p_data, p_size);
	Ref<Image> from_file;
	from_file.instance();
	ImageLoader::load_image(path, from_file);

	Ref<Image> from_memory = memnew(Image(p_data, int(p_size)));

	PoolVector<uint8_t> buffer;
	buffer.resize(int(p_size));
	if (p_size) {
		PoolVector<uint8_t>::Write w = buffer.write();
		memcpy(w.ptr(), p_data, p_size);
	}
	Ref<Image> from_buffer;
	from_buffer.instance();
	from_buffer->load_png_from_buffer(buffer);

	// The same bytes behind the packed marker.
	PoolVector<uint8_t> packed;
	packed.resize(int(p_size) + 4);
	{
		PoolVector<uint8_t>::Write w = packed.write();
		memcpy(w.ptr(), "PNG ", 4);
		if (p_size) {
			memcpy(w.ptr() + 4, p_data, p_size);
		}
	}
	Ref<Image> unpacked = Image::lossless_unpacker(packed);
	if (unpacked.is_valid() && !unpacked->empty()) {
		// What decodes must pack and decode again.
		Image::lossless_unpacker(Image::lossless_packer(unpacked));
	}
	return 0;
}
