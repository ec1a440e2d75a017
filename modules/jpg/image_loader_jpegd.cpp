#include "modules/jpg/image_loader_jpegd.h"

#include "core/os/file_access.h"
#include "core/print_string.h"
#include "modules/jpg/jpeg_decoder.h"

#include <cstring>

Error jpeg_load_image_from_buffer(Image *p_image, const uint8_t *p_buffer, int p_buffer_len) {
	if (p_buffer_len <= 0) {
		return ERR_CANT_OPEN;
	}
	jpgd::jpeg_decoder_mem_stream mem_stream(p_buffer, size_t(p_buffer_len));
	jpgd::jpeg_decoder decoder(&mem_stream);
	if (decoder.get_error_code() != 0) {
		return ERR_CANT_OPEN;
	}

	const int image_width = decoder.get_width();
	const int image_height = decoder.get_height();
	const int comps = decoder.get_num_components();
	const int bpp = comps == 3 ? 4 : comps;
	if (image_width < 1 || image_height < 1 || image_width > jpgd::jpeg_decoder::MAX_SIDE || image_height > jpgd::jpeg_decoder::MAX_SIDE) {
		return ERR_FILE_CORRUPT;
	}
	if (decoder.begin_decoding() != 0) {
		return ERR_FILE_CORRUPT;
	}

	const int64_t stride = int64_t(image_width) * bpp;
	PoolVector<uint8_t> data;
	if (data.resize(int(stride * image_height)) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	{
		PoolVector<uint8_t>::Write dw = data.write();
		uint8_t *pw = dw.ptr();
		for (int y = 0; y < image_height; y++) {
			const void *scan_line = nullptr;
			unsigned int scan_line_len = 0;
			if (decoder.decode(&scan_line, &scan_line_len) != 0) {
				return ERR_FILE_CORRUPT;
			}
			memcpy(pw + y * stride, scan_line, size_t(stride));
		}
	}

	p_image->create(image_width, image_height, false, bpp == 1 ? Image::FORMAT_L8 : Image::FORMAT_RGBA8, data);
	return OK;
}

Error ImageLoaderJPG::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t src_image_len = f->get_len();
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	if (src_image_len > uint64_t(INT32_MAX)) {
		f->close();
		return ERR_FILE_CORRUPT;
	}
	PoolVector<uint8_t> src_image;
	if (src_image.resize(int(src_image_len)) != OK) {
		f->close();
		return ERR_OUT_OF_MEMORY;
	}
	PoolVector<uint8_t>::Write w = src_image.write();
	const int read = f->get_buffer(w.ptr(), int(src_image_len));
	f->close();
	return jpeg_load_image_from_buffer(p_image.ptr(), w.ptr(), read);
}

void ImageLoaderJPG::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("jpg");
	p_extensions->push_back("jpeg");
}

static Ref<Image> _jpegd_mem_loader_func(const uint8_t *p_png, int p_size) {
	Ref<Image> img;
	img.instance();
	// -1 marks an embedded picture: libjpeg stops at its own end marker.
	const int size = p_size < 0 ? INT32_MAX : p_size;
	Error err = jpeg_load_image_from_buffer(img.ptr(), p_png, size);
	if (err) {
		ERR_PRINT("Couldn't initialize ImageLoaderJPG with the given resource.");
	}
	return img;
}

ImageLoaderJPG::ImageLoaderJPG() {
	Image::_jpg_mem_loader_func = _jpegd_mem_loader_func;
}
