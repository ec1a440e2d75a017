#include "core/image.h"

#include <cmath>
#include <cstring>

ImageMemLoadFunc Image::_png_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_jpg_mem_loader_func = nullptr;
Ref<Image> (*Image::lossless_unpacker)(const PoolVector<uint8_t> &) = nullptr;
Ref<Image> (*Image::lossy_unpacker)(const PoolVector<uint8_t> &) = nullptr;

// --- Formats and sizes ---

namespace {

struct FormatInfo {
	int pixel_size;
	int rshift;
	int block;
	int min_w;
	int min_h;
};

const FormatInfo format_info[Image::FORMAT_MAX] = {
	{ 1, 0, 1, 1, 1 }, // L8
	{ 2, 0, 1, 1, 1 }, // LA8
	{ 1, 0, 1, 1, 1 }, // R8
	{ 2, 0, 1, 1, 1 }, // RG8
	{ 3, 0, 1, 1, 1 }, // RGB8
	{ 4, 0, 1, 1, 1 }, // RGBA8
	{ 2, 0, 1, 1, 1 }, // RGBA4444
	{ 2, 0, 1, 1, 1 }, // RGBA5551
	{ 4, 0, 1, 1, 1 }, // RF
	{ 8, 0, 1, 1, 1 }, // RGF
	{ 12, 0, 1, 1, 1 }, // RGBF
	{ 16, 0, 1, 1, 1 }, // RGBAF
	{ 2, 0, 1, 1, 1 }, // RH
	{ 4, 0, 1, 1, 1 }, // RGH
	{ 6, 0, 1, 1, 1 }, // RGBH
	{ 8, 0, 1, 1, 1 }, // RGBAH
	{ 4, 0, 1, 1, 1 }, // RGBE9995
	{ 1, 1, 4, 4, 4 }, // DXT1
	{ 1, 0, 4, 4, 4 }, // DXT3
	{ 1, 0, 4, 4, 4 }, // DXT5
	{ 1, 1, 4, 4, 4 }, // RGTC_R
	{ 1, 0, 4, 4, 4 }, // RGTC_RG
	{ 1, 0, 4, 4, 4 }, // BPTC_RGBA
	{ 1, 0, 4, 4, 4 }, // BPTC_RGBF
	{ 1, 0, 4, 4, 4 }, // BPTC_RGBFU
	{ 1, 2, 4, 16, 8 }, // PVRTC2
	{ 1, 2, 4, 16, 8 }, // PVRTC2A
	{ 1, 1, 4, 8, 8 }, // PVRTC4
	{ 1, 1, 4, 8, 8 }, // PVRTC4A
	{ 1, 1, 4, 4, 4 }, // ETC
	{ 1, 1, 4, 4, 4 }, // ETC2_R11
	{ 1, 1, 4, 4, 4 }, // ETC2_R11S
	{ 1, 0, 4, 4, 4 }, // ETC2_RG11
	{ 1, 0, 4, 4, 4 }, // ETC2_RG11S
	{ 1, 1, 4, 4, 4 }, // ETC2_RGB8
	{ 1, 0, 4, 4, 4 }, // ETC2_RGBA8
	{ 1, 1, 4, 4, 4 }, // ETC2_RGB8A1
};

bool _valid_format(Image::Format p_format) {
	return p_format >= 0 && p_format < Image::FORMAT_MAX;
}

// Bytes of one w x h level: sides rounded up to whole blocks.
int _level_size(int p_w, int p_h, Image::Format p_format) {
	int block = Image::get_format_block_size(p_format);
	int w = (p_w + block - 1) / block * block;
	int h = (p_h + block - 1) / block * block;
	return (w * h * Image::get_format_pixel_size(p_format)) >> Image::get_format_pixel_rshift(p_format);
}

// Bytes per pixel of the six 8-bit formats; 0 for the others.
int _8bit_channels(Image::Format p_format) {
	return p_format <= Image::FORMAT_RGBA8 ? format_info[p_format].pixel_size : 0;
}

} // namespace

int Image::get_format_pixel_size(Format p_format) {
	return _valid_format(p_format) ? format_info[p_format].pixel_size : 0;
}

int Image::get_format_pixel_rshift(Format p_format) {
	return _valid_format(p_format) ? format_info[p_format].rshift : 0;
}

int Image::get_format_block_size(Format p_format) {
	return _valid_format(p_format) ? format_info[p_format].block : 1;
}

void Image::get_format_min_pixel_size(Format p_format, int &r_w, int &r_h) {
	r_w = _valid_format(p_format) ? format_info[p_format].min_w : 1;
	r_h = _valid_format(p_format) ? format_info[p_format].min_h : 1;
}

// Total bytes of levels 0 to p_mipmaps (the whole chain when negative); the
// number of levels after level 0 goes to r_mipmaps.
int Image::_get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	int min_w, min_h;
	get_format_min_pixel_size(p_format, min_w, min_h);
	int w = p_width;
	int h = p_height;
	int total = 0;
	int i = 0;
	while (true) {
		total += _level_size(w, h, p_format);
		if (p_mipmaps >= 0 && i == p_mipmaps) {
			break;
		}
		if (p_mipmaps < 0 && w == min_w && h == min_h) {
			break;
		}
		w = MAX(w / 2, min_w);
		h = MAX(h / 2, min_h);
		i++;
	}
	r_mipmaps = i;
	return total;
}

// --- Creation ---

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	ERR_FAIL_INDEX(p_width - 1, MAX_WIDTH);
	ERR_FAIL_INDEX(p_height - 1, MAX_HEIGHT);
	int mm = 0;
	int size = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	PoolVector<uint8_t> new_data;
	if (new_data.resize(size) != OK) {
		return;
	}
	if (size > 0) {
		PoolVector<uint8_t>::Write w = new_data.write();
		memset(w.ptr(), 0, size);
	}
	data = new_data;
	width = p_width;
	height = p_height;
	mipmaps = p_use_mipmaps;
	format = p_format;
}

void Image::create(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	ERR_FAIL_INDEX(p_width - 1, MAX_WIDTH);
	ERR_FAIL_INDEX(p_height - 1, MAX_HEIGHT);
	int mm = 0;
	int size = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	if (p_data.size() != size) {
		ERR_EXPLAIN("Expected data size of " + itos(size) + " in Image::create()");
		ERR_FAIL_COND(p_data.size() != size);
	}
	height = p_height;
	width = p_width;
	format = p_format;
	data = p_data;
	mipmaps = p_use_mipmaps;
}

Ref<Resource> Image::duplicate(bool p_subresources) const {
	Ref<Image> copy;
	copy.instance();
	copy->format = format;
	copy->width = width;
	copy->height = height;
	copy->mipmaps = mipmaps;
	copy->data = data;
	return copy;
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format) {
	create(p_width, p_height, p_use_mipmaps, p_format);
}

Image::Image(int p_width, int p_height, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	create(p_width, p_height, p_use_mipmaps, p_format, p_data);
}

// A PNG decoder that refuses JPEG bytes reports before the JPEG decoder
// gets its turn.
Image::Image(const uint8_t *p_mem_png_jpg, int p_len) {
	if (_png_mem_loader_func) {
		copy_internals_from(_png_mem_loader_func(p_mem_png_jpg, p_len));
	}
	if (empty() && _jpg_mem_loader_func) {
		copy_internals_from(_jpg_mem_loader_func(p_mem_png_jpg, p_len));
	}
}

Image::~Image() {
	unlock();
}

// --- Mipmaps ---

namespace {

// 2x2 box filter; a last odd row or column is dropped.
template <int CC>
void _generate_po2_mipmap(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_width, uint32_t p_height) {
	uint32_t dst_w = p_width / 2;
	uint32_t dst_h = p_height / 2;
	for (uint32_t r = 0; r < dst_h; r++) {
		const uint8_t *row0 = p_src + uint64_t(2 * r) * p_width * CC;
		const uint8_t *row1 = row0 + uint64_t(p_width) * CC;
		uint8_t *out = p_dst + uint64_t(r) * dst_w * CC;
		for (uint32_t c = 0; c < dst_w; c++) {
			for (int ch = 0; ch < CC; ch++) {
				uint32_t sum = row0[2 * c * CC + ch] + row0[(2 * c + 1) * CC + ch] + row1[2 * c * CC + ch] + row1[(2 * c + 1) * CC + ch];
				out[c * CC + ch] = uint8_t(sum >> 2);
			}
		}
	}
}

// Fixed point with 8 fractional bits. The second sample comes from where
// the next destination pixel starts. 64-bit positions keep the largest
// images from overflowing.
template <int CC>
void _scale_bilinear(const uint8_t *p_src, uint8_t *p_dst, uint32_t p_src_width, uint32_t p_src_height, uint32_t p_dst_width, uint32_t p_dst_height) {
	for (uint32_t i = 0; i < p_dst_height; i++) {
		uint64_t fy = uint64_t(i) * p_src_height * 256 / p_dst_height;
		uint32_t y0 = uint32_t(fy >> 8);
		int64_t ty = int64_t(fy & 0xFF);
		uint32_t y1 = MIN(uint32_t(uint64_t(i + 1) * p_src_height / p_dst_height), p_src_height - 1);
		for (uint32_t j = 0; j < p_dst_width; j++) {
			uint64_t fx = uint64_t(j) * p_src_width * 256 / p_dst_width;
			uint32_t x0 = uint32_t(fx >> 8);
			int64_t tx = int64_t(fx & 0xFF);
			uint32_t x1 = MIN(uint32_t(uint64_t(j + 1) * p_src_width / p_dst_width), p_src_width - 1);
			for (int ch = 0; ch < CC; ch++) {
				int64_t p00 = int64_t(p_src[(uint64_t(y0) * p_src_width + x0) * CC + ch]) << 8;
				int64_t p10 = int64_t(p_src[(uint64_t(y0) * p_src_width + x1) * CC + ch]) << 8;
				int64_t p01 = int64_t(p_src[(uint64_t(y1) * p_src_width + x0) * CC + ch]) << 8;
				int64_t p11 = int64_t(p_src[(uint64_t(y1) * p_src_width + x1) * CC + ch]) << 8;
				// Arithmetic shifts round toward minus infinity, as floor does.
				int64_t top = p00 + (((p10 - p00) * tx) >> 8);
				int64_t bottom = p01 + (((p11 - p01) * tx) >> 8);
				int64_t value = top + (((bottom - top) * ty) >> 8);
				p_dst[(uint64_t(i) * p_dst_width + j) * CC + ch] = uint8_t(value >> 8);
			}
		}
	}
}

void _make_level(int p_cc, bool p_po2, const uint8_t *p_src, uint8_t *p_dst, int p_src_w, int p_src_h, int p_dst_w, int p_dst_h) {
	typedef void (*BoxFunc)(const uint8_t *, uint8_t *, uint32_t, uint32_t);
	typedef void (*ScaleFunc)(const uint8_t *, uint8_t *, uint32_t, uint32_t, uint32_t, uint32_t);
	static const BoxFunc box[] = { _generate_po2_mipmap<1>, _generate_po2_mipmap<2>, _generate_po2_mipmap<3>, _generate_po2_mipmap<4> };
	static const ScaleFunc scale[] = { _scale_bilinear<1>, _scale_bilinear<2>, _scale_bilinear<3>, _scale_bilinear<4> };
	if (p_po2) {
		box[p_cc - 1](p_src, p_dst, p_src_w, p_src_h);
	} else {
		scale[p_cc - 1](p_src, p_dst, p_src_w, p_src_h, p_dst_w, p_dst_h);
	}
}

bool _is_po2(int p_value) {
	return p_value > 0 && (p_value & (p_value - 1)) == 0;
}

} // namespace

// Only the six 8-bit formats get filtered levels; the others keep the
// zeros of the grown buffer.
void Image::_fill_mipmaps(int p_levels) {
	int cc = _8bit_channels(format);
	if (cc == 0) {
		return;
	}
	bool po2 = _is_po2(width) && _is_po2(height);
	PoolVector<uint8_t>::Write w = data.write();
	uint8_t *base = w.ptr();
	int src_ofs = 0;
	int src_w = width;
	int src_h = height;
	for (int i = 1; i <= p_levels; i++) {
		int dst_ofs = src_ofs + _level_size(src_w, src_h, format);
		int dst_w = MAX(src_w / 2, 1);
		int dst_h = MAX(src_h / 2, 1);
		_make_level(cc, po2, base + src_ofs, base + dst_ofs, src_w, src_h, dst_w, dst_h);
		src_ofs = dst_ofs;
		src_w = dst_w;
		src_h = dst_h;
	}
}

Error Image::generate_mipmaps() {
	if (!_can_modify(format)) {
		ERR_EXPLAIN("Cannot generate mipmaps in indexed, compressed or custom image formats.");
		ERR_FAIL_V(ERR_UNAVAILABLE);
	}
	ERR_FAIL_COND_V(width == 0 || height == 0, ERR_UNCONFIGURED);
	int levels = 0;
	int size = _get_dst_image_size(width, height, format, levels);
	Error err = data.resize(size);
	if (err != OK) {
		return err;
	}
	_fill_mipmaps(levels);
	mipmaps = true;
	return OK;
}

// --- Pixel access ---

namespace {

float _half_to_float(uint16_t p_half) {
	uint32_t sign = uint32_t(p_half & 0x8000) << 16;
	uint32_t exponent = (p_half >> 10) & 0x1F;
	uint32_t mantissa = p_half & 0x3FF;
	uint32_t bits;
	if (exponent == 0) {
		if (mantissa == 0) {
			bits = sign;
		} else {
			// Subnormal: normalise into a single-precision exponent.
			exponent = 113;
			while (!(mantissa & 0x400)) {
				mantissa <<= 1;
				exponent--;
			}
			bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
		}
	} else if (exponent == 31) {
		bits = sign | 0x7F800000 | (mantissa << 13);
	} else {
		bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
	}
	float f;
	memcpy(&f, &bits, 4);
	return f;
}

// Truncates the mantissa; magnitudes below 2^-14 become +0.
uint16_t _float_to_half(float p_value) {
	uint32_t x;
	memcpy(&x, &p_value, 4);
	uint32_t sign = (x >> 16) & 0x8000;
	uint32_t exponent = (x >> 23) & 0xFF;
	uint32_t mantissa = x & 0x7FFFFF;
	if (exponent == 255 && mantissa != 0) {
		return uint16_t(sign | 0x7C00 | 0x3FF);
	}
	if (exponent >= 143) {
		return uint16_t(sign | 0x7C00);
	}
	if (exponent <= 112) {
		return 0;
	}
	return uint16_t(sign | ((exponent - 112) << 10) | (mantissa >> 13));
}

// The shared-exponent packing of FORMAT_RGBE9995: 9-bit mantissas, a
// 5-bit exponent with bias 15.
uint32_t _to_rgbe9995(const Color &p_color) {
	const long double max_value = 65408.0L;
	long double r = CLAMP((long double)p_color.r, 0.0L, max_value);
	long double g = CLAMP((long double)p_color.g, 0.0L, max_value);
	long double b = CLAMP((long double)p_color.b, 0.0L, max_value);
	long double m = MAX(r, MAX(g, b));
	long double e = MAX(-16.0L, floorl(log2l(m))) + 16.0L;
	long double scale = powl(2.0L, 24.0L - e);
	long double sm = floorl(m * scale + 0.5L);
	if (sm < 0 || sm > 511) {
		e += 1;
		scale = powl(2.0L, 24.0L - e);
	}
	uint32_t mr = uint32_t(floorl(r * scale + 0.5L));
	uint32_t mg = uint32_t(floorl(g * scale + 0.5L));
	uint32_t mb = uint32_t(floorl(b * scale + 0.5L));
	return (mr & 0x1FF) | ((mg & 0x1FF) << 9) | ((mb & 0x1FF) << 18) | ((uint32_t(e) & 0x1F) << 27);
}

// value x p_max, clamped to 0..p_max (NaN gives 0) and truncated.
uint32_t _to_channel(float p_value, float p_max) {
	float f = p_value * p_max;
	if (!(f > 0)) {
		return 0;
	}
	return f > p_max ? uint32_t(p_max) : uint32_t(f);
}

uint16_t _get16(const uint8_t *p_ptr) {
	return uint16_t(p_ptr[0] | (p_ptr[1] << 8));
}

void _set16(uint8_t *p_ptr, uint16_t p_value) {
	p_ptr[0] = uint8_t(p_value & 0xFF);
	p_ptr[1] = uint8_t(p_value >> 8);
}

float _get_float(const uint8_t *p_ptr, int p_index) {
	float f;
	memcpy(&f, p_ptr + p_index * 4, 4);
	return f;
}

void _set_float(uint8_t *p_ptr, int p_index, float p_value) {
	memcpy(p_ptr + p_index * 4, &p_value, 4);
}

Color _decode_pixel(Image::Format p_format, const uint8_t *p) {
	const double k = 255.0;
	switch (p_format) {
		case Image::FORMAT_L8:
			return Color(p[0] / k, p[0] / k, p[0] / k, 1);
		case Image::FORMAT_LA8:
			return Color(p[0] / k, p[0] / k, p[0] / k, p[1] / k);
		case Image::FORMAT_R8:
			return Color(p[0] / k, 0, 0, 1);
		case Image::FORMAT_RG8:
			return Color(p[0] / k, p[1] / k, 0, 1);
		case Image::FORMAT_RGB8:
			return Color(p[0] / k, p[1] / k, p[2] / k, 1);
		case Image::FORMAT_RGBA8:
			return Color(p[0] / k, p[1] / k, p[2] / k, p[3] / k);
		case Image::FORMAT_RGBA4444: {
			uint16_t u = _get16(p);
			return Color((u & 0xF) / 15.0, ((u >> 4) & 0xF) / 15.0, ((u >> 8) & 0xF) / 15.0, ((u >> 12) & 0xF) / 15.0);
		}
		case Image::FORMAT_RGBA5551: {
			uint16_t u = _get16(p);
			return Color((u & 0x1F) / 31.0, ((u >> 5) & 0x1F) / 31.0, ((u >> 10) & 0x1F) / 31.0, (u >> 15) & 1);
		}
		case Image::FORMAT_RF:
			return Color(_get_float(p, 0), 0, 0, 1);
		case Image::FORMAT_RGF:
			return Color(_get_float(p, 0), _get_float(p, 1), 0, 1);
		case Image::FORMAT_RGBF:
			return Color(_get_float(p, 0), _get_float(p, 1), _get_float(p, 2), 1);
		case Image::FORMAT_RGBAF:
			return Color(_get_float(p, 0), _get_float(p, 1), _get_float(p, 2), _get_float(p, 3));
		case Image::FORMAT_RH:
			return Color(_half_to_float(_get16(p)), 0, 0, 1);
		case Image::FORMAT_RGH:
			return Color(_half_to_float(_get16(p)), _half_to_float(_get16(p + 2)), 0, 1);
		case Image::FORMAT_RGBH:
			return Color(_half_to_float(_get16(p)), _half_to_float(_get16(p + 2)), _half_to_float(_get16(p + 4)), 1);
		case Image::FORMAT_RGBAH:
			return Color(_half_to_float(_get16(p)), _half_to_float(_get16(p + 2)), _half_to_float(_get16(p + 4)), _half_to_float(_get16(p + 6)));
		case Image::FORMAT_RGBE9995: {
			uint32_t u;
			memcpy(&u, p, 4);
			double scale = std::ldexp(1.0, int((u >> 27) & 0x1F) - 24);
			return Color((u & 0x1FF) * scale, ((u >> 9) & 0x1FF) * scale, ((u >> 18) & 0x1FF) * scale, 1);
		}
		default:
			return Color();
	}
}

void _encode_pixel(Image::Format p_format, uint8_t *p, const Color &c) {
	switch (p_format) {
		case Image::FORMAT_L8:
			p[0] = uint8_t(_to_channel(c.gray(), 255));
			break;
		case Image::FORMAT_LA8:
			p[0] = uint8_t(_to_channel(c.gray(), 255));
			p[1] = uint8_t(_to_channel(c.a, 255));
			break;
		case Image::FORMAT_R8:
		case Image::FORMAT_RG8:
		case Image::FORMAT_RGB8:
		case Image::FORMAT_RGBA8: {
			const float comps[] = { c.r, c.g, c.b, c.a };
			for (int i = 0; i < _8bit_channels(p_format); i++) {
				p[i] = uint8_t(_to_channel(comps[i], 255));
			}
		} break;
		case Image::FORMAT_RGBA4444:
			_set16(p, uint16_t(_to_channel(c.r, 15) | (_to_channel(c.g, 15) << 4) | (_to_channel(c.b, 15) << 8) | (_to_channel(c.a, 15) << 12)));
			break;
		case Image::FORMAT_RGBA5551:
			_set16(p, uint16_t(_to_channel(c.r, 31) | (_to_channel(c.g, 31) << 5) | (_to_channel(c.b, 31) << 10) | (c.a > 0.5f ? 0x8000 : 0)));
			break;
		case Image::FORMAT_RF:
		case Image::FORMAT_RGF:
		case Image::FORMAT_RGBF:
		case Image::FORMAT_RGBAF: {
			const float comps[] = { c.r, c.g, c.b, c.a };
			for (int i = 0; i <= p_format - Image::FORMAT_RF; i++) {
				_set_float(p, i, comps[i]);
			}
		} break;
		case Image::FORMAT_RH:
		case Image::FORMAT_RGH:
		case Image::FORMAT_RGBH:
		case Image::FORMAT_RGBAH: {
			const float comps[] = { c.r, c.g, c.b, c.a };
			for (int i = 0; i <= p_format - Image::FORMAT_RH; i++) {
				_set16(p + 2 * i, _float_to_half(comps[i]));
			}
		} break;
		case Image::FORMAT_RGBE9995: {
			uint32_t u = _to_rgbe9995(c);
			memcpy(p, &u, 4);
		} break;
		default:
			break;
	}
}

} // namespace

void Image::lock() {
	ERR_FAIL_COND(data.size() == 0);
	write_lock = data.write();
}

void Image::unlock() {
	write_lock = PoolVector<uint8_t>::Write();
}

Color Image::get_pixel(int p_x, int p_y) const {
	const uint8_t *ptr = write_lock.ptr();
	if (!ptr) {
		ERR_EXPLAIN("Image must be locked with 'lock()' before using get_pixel()");
		ERR_FAIL_COND_V(!ptr, Color());
	}
	ERR_FAIL_INDEX_V(p_x, width, Color());
	ERR_FAIL_INDEX_V(p_y, height, Color());
	if (is_compressed()) {
		ERR_EXPLAIN("Can't get_pixel() on compressed image, sorry.");
		ERR_FAIL_V(Color());
	}
	uint32_t ofs = uint32_t(p_y) * width + p_x;
	return _decode_pixel(format, ptr + ofs * get_format_pixel_size(format));
}

void Image::set_pixel(int p_x, int p_y, const Color &p_color) {
	uint8_t *ptr = write_lock.ptr();
	if (!ptr) {
		ERR_EXPLAIN("Image must be locked with 'lock()' before using set_pixel()");
		ERR_FAIL_COND(!ptr);
	}
	ERR_FAIL_INDEX(p_x, width);
	ERR_FAIL_INDEX(p_y, height);
	if (is_compressed()) {
		ERR_EXPLAIN("Can't set_pixel() on compressed image, sorry.");
		ERR_FAIL();
	}
	uint32_t ofs = uint32_t(p_y) * width + p_x;
	_encode_pixel(format, ptr + ofs * get_format_pixel_size(format), p_color);
}

// --- Conversion ---

namespace {

template <int F>
void _expand_8bit(const uint8_t *s, uint8_t &r, uint8_t &g, uint8_t &b, uint8_t &a) {
	switch (F) {
		case Image::FORMAT_L8:
			r = g = b = s[0];
			a = 255;
			break;
		case Image::FORMAT_LA8:
			r = g = b = s[0];
			a = s[1];
			break;
		case Image::FORMAT_R8:
			r = s[0];
			g = b = 0;
			a = 255;
			break;
		case Image::FORMAT_RG8:
			r = s[0];
			g = s[1];
			b = 0;
			a = 255;
			break;
		case Image::FORMAT_RGB8:
			r = s[0];
			g = s[1];
			b = s[2];
			a = 255;
			break;
		default:
			r = s[0];
			g = s[1];
			b = s[2];
			a = s[3];
			break;
	}
}

template <int T>
void _store_8bit(uint8_t *d, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
	uint8_t gray = uint8_t((uint32_t(r) + g + b) / 3);
	switch (T) {
		case Image::FORMAT_L8:
			d[0] = gray;
			break;
		case Image::FORMAT_LA8:
			d[0] = gray;
			d[1] = a;
			break;
		case Image::FORMAT_R8:
			d[0] = r;
			break;
		case Image::FORMAT_RG8:
			d[0] = r;
			d[1] = g;
			break;
		case Image::FORMAT_RGB8:
			d[0] = r;
			d[1] = g;
			d[2] = b;
			break;
		default:
			d[0] = r;
			d[1] = g;
			d[2] = b;
			d[3] = a;
			break;
	}
}

// One direct loop per pair of 8-bit formats.
template <int F, int T>
void _convert_8bit(const uint8_t *p_src, uint8_t *p_dst, int p_pixels) {
	const int src_size = format_info[F].pixel_size;
	const int dst_size = format_info[T].pixel_size;
	for (int i = 0; i < p_pixels; i++) {
		uint8_t r, g, b, a;
		_expand_8bit<F>(p_src + i * src_size, r, g, b, a);
		_store_8bit<T>(p_dst + i * dst_size, r, g, b, a);
	}
}

typedef void (*Convert8Func)(const uint8_t *, uint8_t *, int);

#define CONVERT_ROW(m_from) \
	{ _convert_8bit<m_from, 0>, _convert_8bit<m_from, 1>, _convert_8bit<m_from, 2>, _convert_8bit<m_from, 3>, _convert_8bit<m_from, 4>, _convert_8bit<m_from, 5> }

const Convert8Func convert_8bit[6][6] = {
	CONVERT_ROW(0), CONVERT_ROW(1), CONVERT_ROW(2), CONVERT_ROW(3), CONVERT_ROW(4), CONVERT_ROW(5)
};

#undef CONVERT_ROW

} // namespace

void Image::_copy_8bit_formats(Format p_format) {
	Ref<Image> converted = memnew(Image(width, height, false, p_format));
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = converted->data.write();
		convert_8bit[format][p_format](r.ptr(), w.ptr(), width * height);
	}
	bool had_mipmaps = mipmaps;
	copy_internals_from(converted);
	if (had_mipmaps) {
		generate_mipmaps();
	}
}

void Image::convert(Format p_new_format) {
	if (data.size() == 0 || p_new_format == format) {
		return;
	}
	if (!_can_modify(format) || !_can_modify(p_new_format)) {
		ERR_EXPLAIN("Cannot convert to <-> from compressed formats. Use compress() and decompress() instead.");
		ERR_FAIL();
	}
	if (format <= FORMAT_RGBA8 && p_new_format <= FORMAT_RGBA8) {
		_copy_8bit_formats(p_new_format);
		return;
	}
	// The slow path, through colours.
	Ref<Image> converted = memnew(Image(width, height, false, p_new_format));
	lock();
	converted->lock();
	for (int x = 0; x < width; x++) {
		for (int y = 0; y < height; y++) {
			converted->set_pixel(x, y, get_pixel(x, y));
		}
	}
	unlock();
	converted->unlock();
	if (mipmaps) {
		converted->generate_mipmaps();
	}
	copy_internals_from(converted);
}
