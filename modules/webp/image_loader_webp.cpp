#include "modules/webp/image_loader_webp.h"

#include "core/os/file_access.h"

#include <webp/decode.h>
#include <webp/encode.h>

#include <cstring>

namespace {

// Decodes p_size bytes into a new pixel buffer; false when libwebp fails.
bool _decode_into(const uint8_t *p_src, size_t p_size, const WebPBitstreamFeatures &p_features, PoolVector<uint8_t> &r_pixels) {
	const int64_t bpp = p_features.has_alpha ? 4 : 3;
	const int64_t stride = int64_t(p_features.width) * bpp;
	const int64_t size = stride * p_features.height;
	if (p_features.width < 1 || p_features.height < 1 || p_features.width > Image::MAX_WIDTH || p_features.height > Image::MAX_HEIGHT) {
		return false;
	}
	if (r_pixels.resize(int(size)) != OK) {
		return false;
	}
	PoolVector<uint8_t>::Write w = r_pixels.write();
	if (p_features.has_alpha) {
		return WebPDecodeRGBAInto(p_src, p_size, w.ptr(), size_t(size), int(stride)) != nullptr;
	}
	return WebPDecodeRGBInto(p_src, p_size, w.ptr(), size_t(size), int(stride)) != nullptr;
}

} // namespace

float _webp_quality_factor(float p_quality) {
	float factor = p_quality * 100.0f;
	if (factor < 0) {
		factor = 0;
	}
	if (factor > 100) {
		factor = 100;
	}
	return factor;
}

PoolVector<uint8_t> _webp_lossy_pack(const Ref<Image> &p_image, float p_quality) {
	ERR_FAIL_COND_V(p_image.is_null() || p_image->empty(), PoolVector<uint8_t>());

	Ref<Image> img = p_image->duplicate();
	// Conversion can't read block-compressed data: decompress a copy first.
	if (img->is_compressed()) {
		img->decompress();
	}
	ERR_FAIL_COND_V(img->is_compressed(), PoolVector<uint8_t>());
	if (img->detect_alpha()) {
		img->convert(Image::FORMAT_RGBA8);
	} else {
		img->convert(Image::FORMAT_RGB8);
	}

	const Size2 s(img->get_width(), img->get_height());
	PoolVector<uint8_t> data = img->get_data();
	PoolVector<uint8_t>::Read r = data.read();
	uint8_t *dst_buff = nullptr;
	size_t dst_size = 0;
	const float factor = _webp_quality_factor(p_quality);
	if (img->get_format() == Image::FORMAT_RGB8) {
		dst_size = WebPEncodeRGB(r.ptr(), int(s.x), int(s.y), 3 * int(s.x), factor, &dst_buff);
	} else {
		dst_size = WebPEncodeRGBA(r.ptr(), int(s.x), int(s.y), 4 * int(s.x), factor, &dst_buff);
	}
	ERR_FAIL_COND_V(dst_size == 0, PoolVector<uint8_t>());

	PoolVector<uint8_t> dst;
	if (dst_size > size_t(INT32_MAX - 4) || dst.resize(int(dst_size + 4)) != OK) {
		WebPFree(dst_buff);
		return PoolVector<uint8_t>();
	}
	PoolVector<uint8_t>::Write w = dst.write();
	memcpy(w.ptr(), "WEBP", 4);
	memcpy(w.ptr() + 4, dst_buff, dst_size);
	WebPFree(dst_buff);
	return dst;
}

Ref<Image> _webp_lossy_unpack(const PoolVector<uint8_t> &p_buffer) {
	int size = p_buffer.size() - 4;
	ERR_FAIL_COND_V(size <= 0, Ref<Image>());
	PoolVector<uint8_t>::Read r = p_buffer.read();
	ERR_FAIL_COND_V(r[0] != 'W' || r[1] != 'E' || r[2] != 'B' || r[3] != 'P', Ref<Image>());

	WebPBitstreamFeatures features;
	if (WebPGetFeatures(&r[4], size_t(size), &features) != VP8_STATUS_OK) {
		ERR_EXPLAIN("Error unpacking WEBP image:");
		ERR_FAIL_V(Ref<Image>());
	}
	PoolVector<uint8_t> dst_image;
	bool errdec = !_decode_into(&r[4], size_t(size), features, dst_image);
	ERR_FAIL_COND_V(errdec, Ref<Image>());

	Ref<Image> img = memnew(Image(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, dst_image));
	return img;
}

Error ImageLoaderWEBP::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const uint64_t len = f->get_len();
	PoolVector<uint8_t> src_image;
	if (len > uint64_t(INT32_MAX) || src_image.resize(int(len)) != OK) {
		f->close();
		return ERR_FILE_CORRUPT;
	}
	PoolVector<uint8_t>::Write w = src_image.write();
	f->get_buffer(w.ptr(), int(len));
	ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_EOF);

	WebPBitstreamFeatures features;
	if (WebPGetFeatures(w.ptr(), size_t(len), &features) != VP8_STATUS_OK) {
		f->close();
		ERR_FAIL_V(ERR_FILE_CORRUPT);
	}
	PoolVector<uint8_t> dst_image;
	bool errdec = !_decode_into(w.ptr(), size_t(len), features, dst_image);
	ERR_FAIL_COND_V(errdec, ERR_FILE_CORRUPT);

	p_image->create(features.width, features.height, false, features.has_alpha ? Image::FORMAT_RGBA8 : Image::FORMAT_RGB8, dst_image);
	return OK;
}

void ImageLoaderWEBP::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("webp");
}

ImageLoaderWEBP::ImageLoaderWEBP() {
	Image::lossy_packer = _webp_lossy_pack;
	Image::lossy_unpacker = _webp_lossy_unpack;
}
