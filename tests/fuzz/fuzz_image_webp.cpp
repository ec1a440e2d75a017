// WebP decoding: the image loaders over the bytes as an in-memory file,
// and the lossy unpacker over the same bytes behind the "WEBP" marker;
// what unpacks is packed and unpacked again.

#include "fuzz_common.h"

#include "core/io/image_loader.h"
#include "modules/webp/image_loader_webp.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	static ImageLoaderWEBP *loader = [] {
		ImageLoaderWEBP *webp = memnew(ImageLoaderWEBP);
		ImageLoader::add_image_format_loader(webp);
		return webp;
	}();
	(void)loader;
	if (p_size > (1 << 22)) {
		return 0;
	}
	String path = fuzz_register_file("/fuzz/picture.webp", p_data, p_size);
	Ref<Image> from_file;
	from_file.instance();
	ImageLoader::load_image(path, from_file);

	PoolVector<uint8_t> packed;
	packed.resize(int(p_size) + 4);
	{
		PoolVector<uint8_t>::Write w = packed.write();
		memcpy(w.ptr(), "WEBP", 4);
		if (p_size) {
			memcpy(w.ptr() + 4, p_data, p_size);
		}
	}
	Ref<Image> unpacked = Image::lossy_unpacker(packed);
	if (unpacked.is_valid() && !unpacked->empty() && unpacked->get_width() * unpacked->get_height() <= 256 * 256) {
		Image::lossy_unpacker(Image::lossy_packer(unpacked, 0.5f));
	}
	return 0;
}
