// JPEG decoding: the image loaders over the bytes as an in-memory file,
// the memory constructor and the buffer loader.

#include "fuzz_common.h"

#include "core/io/image_loader.h"
#include "modules/jpg/image_loader_jpegd.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	static ImageLoaderJPG *loader = [] {
		ImageLoaderJPG *jpg = memnew(ImageLoaderJPG);
		ImageLoader::add_image_format_loader(jpg);
		return jpg;
	}();
	(void)loader;
	if (p_size > (1 << 22)) {
		return 0;
	}
	String path = fuzz_register_file("/fuzz/picture.jpg", p_data, p_size);
	Ref<Image> from_file;
	from_file.instance();
	ImageLoader::load_image(path, from_file);

	PoolVector<uint8_t> buffer;
	buffer.resize(int(p_size));
	if (p_size) {
		PoolVector<uint8_t>::Write w = buffer.write();
		memcpy(w.ptr(), p_data, p_size);
	}
	Ref<Image> from_buffer;
	from_buffer.instance();
	from_buffer->load_jpg_from_buffer(buffer);
	return 0;
}
