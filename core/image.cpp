#include "core/image.h"

#include "core/class_db.h"
#include "core/dictionary.h"
#include "core/hash_map.h"
#include "core/hq2x.h"
#include "core/image_filters.h"
#include "core/io/image_loader.h"
#include "core/vector.h"

#include <cmath>
#include <cstring>

ImageMemLoadFunc Image::_png_mem_loader_func = nullptr;
ImageMemLoadFunc Image::_jpg_mem_loader_func = nullptr;
Ref<Image> (*Image::lossless_unpacker)(const PoolVector<uint8_t> &) = nullptr;
Ref<Image> (*Image::lossy_unpacker)(const PoolVector<uint8_t> &) = nullptr;
PoolVector<uint8_t> (*Image::lossless_packer)(const Ref<Image> &) = nullptr;
PoolVector<uint8_t> (*Image::lossy_packer)(const Ref<Image> &, float) = nullptr;
SavePNGFunc Image::save_png_func = nullptr;

void (*Image::_image_compress_bc_func)(Image *, Image::CompressSource) = nullptr;
void (*Image::_image_compress_pvrtc2_func)(Image *) = nullptr;
void (*Image::_image_compress_pvrtc4_func)(Image *) = nullptr;
void (*Image::_image_compress_etc1_func)(Image *, float) = nullptr;
void (*Image::_image_compress_etc2_func)(Image *, float, Image::CompressSource) = nullptr;
void (*Image::_image_decompress_bc)(Image *) = nullptr;
void (*Image::_image_decompress_pvrtc)(Image *) = nullptr;
void (*Image::_image_decompress_etc1)(Image *) = nullptr;
void (*Image::_image_decompress_etc2)(Image *) = nullptr;

const char *Image::format_names[Image::FORMAT_MAX] = {
	"Lum8",
	"LumAlpha8",
	"Red8",
	"RedGreen",
	"RGB8",
	"RGBA8",
	"RGBA4444",
	"RGBA5551",
	"RFloat",
	"RGFloat",
	"RGBFloat",
	"RGBAFloat",
	"RHalf",
	"RGHalf",
	"RGBHalf",
	"RGBAHalf",
	"RGBE9995",
	"DXT1 RGB8",
	"DXT3 RGBA8",
	"DXT5 RGBA8",
	"RGTC Red8",
	"RGTC RedGreen8",
	"BPTC_RGBA",
	"BPTC_RGBF",
	"BPTC_RGBFU",
	"PVRTC2",
	"PVRTC2A",
	"PVRTC4",
	"PVRTC4A",
	"ETC",
	"ETC2_R11",
	"ETC2_R11S",
	"ETC2_RG11",
	"ETC2_RG11S",
	"ETC2_RGB8",
	"ETC2_RGBA8",
	"ETC2_RGB8A1",
};

// Swapping in a new buffer would leave the lock on the old one, where
// get_pixel and set_pixel would go on with the new sizes.
#define IMAGE_FAIL_IF_LOCKED()                                                                                    \
	do {                                                                                                          \
		if (unlikely(write_lock.ptr() != nullptr)) {                                                              \
			ERR_EXPLAIN("Image must be unlocked with 'unlock()' before it is recreated, resized or converted."); \
			ERR_FAIL_COND(write_lock.ptr() != nullptr);                                                           \
		}                                                                                                         \
	} while (0)

// --- Formats and sizes ---

namespace {

// The buffer counts its bytes in an int.
const int64_t MAX_DATA_SIZE = INT32_MAX;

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
int64_t _level_size(int p_w, int p_h, Image::Format p_format) {
	int64_t block = Image::get_format_block_size(p_format);
	int64_t w = (p_w + block - 1) / block * block;
	int64_t h = (p_h + block - 1) / block * block;
	return (w * h * Image::get_format_pixel_size(p_format)) >> Image::get_format_pixel_rshift(p_format);
}

// Bytes per pixel of the six 8-bit formats; 0 for the others.
int _8bit_channels(Image::Format p_format) {
	return p_format <= Image::FORMAT_RGBA8 ? format_info[p_format].pixel_size : 0;
}

bool _is_po2(int p_value) {
	return p_value > 0 && (p_value & (p_value - 1)) == 0;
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

String Image::get_format_name(Format p_format) {
	ERR_FAIL_INDEX_V(p_format, FORMAT_MAX, String());
	return format_names[p_format];
}

int64_t Image::_get_dst_image_size(int p_width, int p_height, Format p_format, int &r_mipmaps, int p_mipmaps) {
	int min_w, min_h;
	get_format_min_pixel_size(p_format, min_w, min_h);
	int w = p_width;
	int h = p_height;
	int64_t total = 0;
	int i = 0;
	while (true) {
		total += _level_size(w, h, p_format);
		if (p_mipmaps >= 0 && i == p_mipmaps) {
			break;
		}
		if (w == min_w && h == min_h) {
			// Every further level has the minimum size: a long count is
			// summed at once instead of level by level.
			if (p_mipmaps > i) {
				total += int64_t(p_mipmaps - i) * _level_size(w, h, p_format);
				i = p_mipmaps;
			}
			break;
		}
		w = MAX(w / 2, min_w);
		h = MAX(h / 2, min_h);
		i++;
	}
	r_mipmaps = i;
	return total;
}

int64_t Image::get_image_data_size(int p_width, int p_height, Format p_format, int p_mipmaps) {
	int mm;
	return _get_dst_image_size(p_width, p_height, p_format, mm, p_mipmaps < 0 ? -1 : p_mipmaps);
}

int Image::get_image_required_mipmaps(int p_width, int p_height, Format p_format) {
	int mm = 0;
	_get_dst_image_size(p_width, p_height, p_format, mm, -1);
	return mm;
}

int Image::get_mipmap_count() const {
	return mipmaps ? get_image_required_mipmaps(width, height, format) : 0;
}

// Past the chain's end every level has the minimum size, so far levels are
// computed without walking to them.
void Image::_get_mipmap_offset_and_size(int p_mipmap, int64_t &r_offset, int64_t &r_size, int &r_width, int &r_height) const {
	int min_w, min_h;
	get_format_min_pixel_size(format, min_w, min_h);
	int w = width;
	int h = height;
	int64_t offset = 0;
	int i = 0;
	for (; i < p_mipmap && (w != min_w || h != min_h); i++) {
		offset += _level_size(w, h, format);
		w = MAX(w / 2, min_w);
		h = MAX(h / 2, min_h);
	}
	int64_t size = _level_size(w, h, format);
	r_offset = offset + int64_t(p_mipmap - i) * size;
	r_size = size;
	r_width = w;
	r_height = h;
}

int Image::get_mipmap_offset(int p_mipmap) const {
	ERR_FAIL_INDEX_V(p_mipmap, get_mipmap_count() + 1, -1);
	int64_t offset, size;
	int w, h;
	_get_mipmap_offset_and_size(p_mipmap, offset, size, w, h);
	return int(offset);
}

void Image::get_mipmap_offset_and_size(int p_mipmap, int &r_offset, int &r_size) const {
	int w, h;
	get_mipmap_offset_size_and_dimensions(p_mipmap, r_offset, r_size, w, h);
}

void Image::get_mipmap_offset_size_and_dimensions(int p_mipmap, int &r_offset, int &r_size, int &r_width, int &r_height) const {
	int64_t offset, size;
	_get_mipmap_offset_and_size(MAX(p_mipmap, 0), offset, size, r_width, r_height);
	r_offset = int(offset);
	r_size = int(size);
}

// --- Creation ---

// The buffer counts its bytes in an int; larger images are refused with the
// reason before anything is allocated.
#define IMAGE_EXPLAIN_DATA_SIZE(m_size) ERR_EXPLAIN("Image data of " + itos(m_size) + " bytes is larger than the limit of " + itos(MAX_DATA_SIZE) + " bytes.")

// Sides may come from damaged files: they are widened before the checks
// subtract 1, so no value overflows and the reports read as usual.
void Image::create(int p_width_in, int p_height_in, bool p_use_mipmaps, Format p_format) {
	const int64_t p_width = p_width_in;
	const int64_t p_height = p_height_in;
	ERR_FAIL_INDEX(p_width - 1, MAX_WIDTH);
	ERR_FAIL_INDEX(p_height - 1, MAX_HEIGHT);
	IMAGE_FAIL_IF_LOCKED();
	int mm = 0;
	int64_t size = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	if (size > MAX_DATA_SIZE) {
		IMAGE_EXPLAIN_DATA_SIZE(size);
		ERR_FAIL_COND(size > MAX_DATA_SIZE);
	}
	PoolVector<uint8_t> new_data;
	if (new_data.resize(int(size)) != OK) {
		return;
	}
	if (size > 0) {
		PoolVector<uint8_t>::Write w = new_data.write();
		memset(w.ptr(), 0, size);
	}
	data = new_data;
	width = int(p_width);
	height = int(p_height);
	mipmaps = p_use_mipmaps;
	format = p_format;
}

void Image::create(int p_width_in, int p_height_in, bool p_use_mipmaps, Format p_format, const PoolVector<uint8_t> &p_data) {
	const int64_t p_width = p_width_in;
	const int64_t p_height = p_height_in;
	ERR_FAIL_INDEX(p_width - 1, MAX_WIDTH);
	ERR_FAIL_INDEX(p_height - 1, MAX_HEIGHT);
	IMAGE_FAIL_IF_LOCKED();
	int mm = 0;
	int64_t size = _get_dst_image_size(p_width, p_height, p_format, mm, p_use_mipmaps ? -1 : 0);
	if (p_data.size() != size) {
		ERR_EXPLAIN("Expected data size of " + itos(size) + " in Image::create()");
		ERR_FAIL_COND(p_data.size() != size);
	}
	height = int(p_height);
	width = int(p_width);
	format = p_format;
	data = p_data;
	mipmaps = p_use_mipmaps;
}

bool Image::_take_over(const Ref<Image> &p_image) {
	// An empty result means its buffer could not be made (reported there).
	if (p_image.is_null() || p_image->empty()) {
		return false;
	}
	copy_internals_from(p_image);
	return true;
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

// --- Pixel codecs ---

namespace {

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

float _get_half(const uint8_t *p_ptr, int p_index) {
	return image_filters::half_to_float(_get16(p_ptr + p_index * 2));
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
			return Color(_get_half(p, 0), 0, 0, 1);
		case Image::FORMAT_RGH:
			return Color(_get_half(p, 0), _get_half(p, 1), 0, 1);
		case Image::FORMAT_RGBH:
			return Color(_get_half(p, 0), _get_half(p, 1), _get_half(p, 2), 1);
		case Image::FORMAT_RGBAH:
			return Color(_get_half(p, 0), _get_half(p, 1), _get_half(p, 2), _get_half(p, 3));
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
	const float comps[] = { c.r, c.g, c.b, c.a };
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
		case Image::FORMAT_RGBA8:
			for (int i = 0; i < _8bit_channels(p_format); i++) {
				p[i] = uint8_t(_to_channel(comps[i], 255));
			}
			break;
		case Image::FORMAT_RGBA4444:
			_set16(p, uint16_t(_to_channel(c.r, 15) | (_to_channel(c.g, 15) << 4) | (_to_channel(c.b, 15) << 8) | (_to_channel(c.a, 15) << 12)));
			break;
		case Image::FORMAT_RGBA5551:
			_set16(p, uint16_t(_to_channel(c.r, 31) | (_to_channel(c.g, 31) << 5) | (_to_channel(c.b, 31) << 10) | (c.a > 0.5f ? 0x8000 : 0)));
			break;
		case Image::FORMAT_RF:
		case Image::FORMAT_RGF:
		case Image::FORMAT_RGBF:
		case Image::FORMAT_RGBAF:
			for (int i = 0; i <= p_format - Image::FORMAT_RF; i++) {
				_set_float(p, i, comps[i]);
			}
			break;
		case Image::FORMAT_RH:
		case Image::FORMAT_RGH:
		case Image::FORMAT_RGBH:
		case Image::FORMAT_RGBAH:
			for (int i = 0; i <= p_format - Image::FORMAT_RH; i++) {
				_set16(p + 2 * i, image_filters::float_to_half(comps[i]));
			}
			break;
		case Image::FORMAT_RGBE9995: {
			uint32_t u = c.to_rgbe9995();
			memcpy(p, &u, 4);
		} break;
		default:
			break;
	}
}

// Alpha of a decoded pixel as the byte the 8-bit rules test.
uint8_t _alpha_byte(Image::Format p_format, const uint8_t *p) {
	return uint8_t(_to_channel(_decode_pixel(p_format, p).a, 255));
}

// A level of one of the wider or packed formats as four floats per pixel.
void _decode_level(Image::Format p_format, const uint8_t *p_src, int64_t p_pixels, float *r_out) {
	const int pixel_size = format_info[p_format].pixel_size;
	for (int64_t i = 0; i < p_pixels; i++) {
		Color c = _decode_pixel(p_format, p_src + i * pixel_size);
		r_out[i * 4 + 0] = c.r;
		r_out[i * 4 + 1] = c.g;
		r_out[i * 4 + 2] = c.b;
		r_out[i * 4 + 3] = c.a;
	}
}

void _encode_level(Image::Format p_format, const float *p_src, int64_t p_pixels, uint8_t *r_out) {
	const int pixel_size = format_info[p_format].pixel_size;
	for (int64_t i = 0; i < p_pixels; i++) {
		const float *f = p_src + i * 4;
		_encode_pixel(p_format, r_out + i * pixel_size, Color(f[0], f[1], f[2], f[3]));
	}
}

} // namespace

// --- Resizing and mipmaps ---

namespace {

enum Resample {
	RESAMPLE_NEAREST,
	RESAMPLE_BILINEAR,
	RESAMPLE_CUBIC,
	RESAMPLE_HALVE, // to max(w / 2, 1) x max(h / 2, 1)
};

void _resample_bytes(int p_cc, Resample p_mode, const uint8_t *p_src, uint8_t *p_dst, int p_sw, int p_sh, int p_dw, int p_dh) {
	switch (p_mode) {
		case RESAMPLE_NEAREST:
			image_filters::scale_nearest(p_src, p_dst, p_cc, p_sw, p_sh, p_dw, p_dh);
			break;
		case RESAMPLE_BILINEAR:
			image_filters::scale_bilinear(p_cc, p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			break;
		case RESAMPLE_CUBIC:
			image_filters::scale_cubic(p_cc, p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			break;
		case RESAMPLE_HALVE:
			image_filters::halve_box(p_cc, p_src, p_dst, p_sw, p_sh);
			break;
	}
}

void _resample_floats(Resample p_mode, const float *p_src, float *p_dst, int p_sw, int p_sh, int p_dw, int p_dh) {
	switch (p_mode) {
		case RESAMPLE_BILINEAR:
			image_filters::scale_bilinear(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			break;
		case RESAMPLE_CUBIC:
			image_filters::scale_cubic(p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
			break;
		default:
			image_filters::halve_box(p_src, p_dst, p_sw, p_sh);
			break;
	}
}

// One level of any uncompressed format into another buffer. The 8-bit
// formats filter their bytes; nearest copies whole pixels; the rest filter
// decoded components, so no filter mixes the bits of one value.
bool _resample(Image::Format p_format, Resample p_mode, const uint8_t *p_src, uint8_t *p_dst, int p_sw, int p_sh, int p_dw, int p_dh) {
	int cc = _8bit_channels(p_format);
	if (cc) {
		_resample_bytes(cc, p_mode, p_src, p_dst, p_sw, p_sh, p_dw, p_dh);
		return true;
	}
	if (p_mode == RESAMPLE_NEAREST) {
		image_filters::scale_nearest(p_src, p_dst, format_info[p_format].pixel_size, p_sw, p_sh, p_dw, p_dh);
		return true;
	}
	Vector<float> src;
	Vector<float> dst;
	if (src.resize(p_sw * p_sh * 4) != OK || dst.resize(p_dw * p_dh * 4) != OK) {
		return false;
	}
	_decode_level(p_format, p_src, int64_t(p_sw) * p_sh, src.ptrw());
	_resample_floats(p_mode, src.ptr(), dst.ptrw(), p_sw, p_sh, p_dw, p_dh);
	_encode_level(p_format, dst.ptr(), int64_t(p_dw) * p_dh, p_dst);
	return true;
}

} // namespace

void Image::resize(int p_width, int p_height, Interpolation p_interpolation) {
	if (data.size() == 0) {
		ERR_EXPLAIN("Cannot resize image before creating it, use create() or create_from_data() first.");
		ERR_FAIL();
	}
	if (!_can_modify(format)) {
		ERR_EXPLAIN("Cannot resize in indexed, compressed or custom image formats.");
		ERR_FAIL();
	}
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_height > MAX_HEIGHT);
	if (p_width == width && p_height == height) {
		return;
	}
	// An unknown filter would leave the picture blank.
	ERR_FAIL_COND(p_interpolation < INTERPOLATE_NEAREST || p_interpolation > INTERPOLATE_CUBIC);
	IMAGE_FAIL_IF_LOCKED();

	Ref<Image> dst = memnew(Image(p_width, p_height, false, format));
	if (dst->empty()) {
		return;
	}
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		if (!w.ptr() || !_resample(format, Resample(p_interpolation), r.ptr(), w.ptr(), width, height, p_width, p_height)) {
			return;
		}
	}
	if (mipmaps && dst->generate_mipmaps() != OK) {
		return;
	}
	_take_over(dst);
}

void Image::resize_to_po2(bool p_square) {
	if (!_can_modify(format)) {
		ERR_EXPLAIN("Cannot resize in indexed, compressed or custom image formats.");
		ERR_FAIL();
	}
	int w = next_power_of_2(width);
	int h = next_power_of_2(height);
	if (p_square) {
		w = h = MAX(w, h);
	}
	if (w == width && h == height) {
		return;
	}
	resize(w, h);
}

void Image::shrink_x2() {
	ERR_FAIL_COND(data.size() == 0);
	IMAGE_FAIL_IF_LOCKED();
	int new_width = MAX(width / 2, 1);
	int new_height = MAX(height / 2, 1);
	if (mipmaps) {
		// Level 1 and the rest of the chain already are the halved image.
		int ofs = get_mipmap_offset(1);
		if (ofs < 0) {
			return;
		}
		PoolVector<uint8_t> new_data;
		if (new_data.resize(data.size() - ofs) != OK) {
			return;
		}
		{
			PoolVector<uint8_t>::Read r = data.read();
			PoolVector<uint8_t>::Write w = new_data.write();
			if (!w.ptr()) {
				return;
			}
			memcpy(w.ptr(), r.ptr() + ofs, new_data.size());
		}
		data = new_data;
		width = new_width;
		height = new_height;
		return;
	}
	ERR_FAIL_COND(!_can_modify(format));
	Ref<Image> dst = memnew(Image(new_width, new_height, false, format));
	if (dst->empty()) {
		return;
	}
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		if (!w.ptr() || !_resample(format, RESAMPLE_HALVE, r.ptr(), w.ptr(), width, height, new_width, new_height)) {
			return;
		}
	}
	_take_over(dst);
}

// Power-of-two chains halve with the box filter, others scale bilinearly
// from the level before. The other formats keep each level as floats for
// the next one, so packed formats don't lose precision at every step.
Error Image::_fill_mipmaps(int p_levels) {
	PoolVector<uint8_t>::Write w = data.write();
	if (!w.ptr()) {
		return ERR_OUT_OF_MEMORY;
	}
	uint8_t *base = w.ptr();
	const bool po2 = _is_po2(width) && _is_po2(height);
	const Resample mode = po2 ? RESAMPLE_HALVE : RESAMPLE_BILINEAR;
	const int cc = _8bit_channels(format);
	Vector<float> levels[2];
	if (!cc) {
		if (levels[0].resize(width * height * 4) != OK) {
			return ERR_OUT_OF_MEMORY;
		}
		_decode_level(format, base, int64_t(width) * height, levels[0].ptrw());
	}
	int64_t src_ofs = 0;
	int src_w = width;
	int src_h = height;
	for (int i = 1; i <= p_levels; i++) {
		int64_t dst_ofs = src_ofs + _level_size(src_w, src_h, format);
		int dst_w = MAX(src_w / 2, 1);
		int dst_h = MAX(src_h / 2, 1);
		if (cc) {
			_resample_bytes(cc, mode, base + src_ofs, base + dst_ofs, src_w, src_h, dst_w, dst_h);
		} else {
			Vector<float> &src = levels[(i - 1) & 1];
			Vector<float> &dst = levels[i & 1];
			if (dst.resize(dst_w * dst_h * 4) != OK) {
				return ERR_OUT_OF_MEMORY;
			}
			_resample_floats(mode, src.ptr(), dst.ptrw(), src_w, src_h, dst_w, dst_h);
			_encode_level(format, dst.ptr(), int64_t(dst_w) * dst_h, base + dst_ofs);
		}
		src_ofs = dst_ofs;
		src_w = dst_w;
		src_h = dst_h;
	}
	return OK;
}

Error Image::generate_mipmaps() {
	if (!_can_modify(format)) {
		ERR_EXPLAIN("Cannot generate mipmaps in indexed, compressed or custom image formats.");
		ERR_FAIL_V(ERR_UNAVAILABLE);
	}
	ERR_FAIL_COND_V(width == 0 || height == 0, ERR_UNCONFIGURED);
	int levels = 0;
	int64_t size = _get_dst_image_size(width, height, format, levels);
	int64_t base_size = _level_size(width, height, format);
	if (size > MAX_DATA_SIZE) {
		IMAGE_EXPLAIN_DATA_SIZE(size);
		ERR_FAIL_COND_V(size > MAX_DATA_SIZE, ERR_OUT_OF_MEMORY);
	}
	Error err = data.resize(int(size));
	if (err != OK) {
		return err;
	}
	err = _fill_mipmaps(levels);
	if (err != OK) {
		data.resize(int(base_size));
		return err;
	}
	mipmaps = true;
	return OK;
}

void Image::clear_mipmaps() {
	if (!mipmaps || data.size() == 0) {
		return;
	}
	if (data.resize(int(_level_size(width, height, format))) != OK) {
		return;
	}
	mipmaps = false;
}

// --- Pixel access ---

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
	int64_t ofs = int64_t(p_y) * width + p_x;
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
	int64_t ofs = int64_t(p_y) * width + p_x;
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
void _convert_8bit(const uint8_t *p_src, uint8_t *p_dst, int64_t p_pixels) {
	const int src_size = format_info[F].pixel_size;
	const int dst_size = format_info[T].pixel_size;
	for (int64_t i = 0; i < p_pixels; i++) {
		uint8_t r, g, b, a;
		_expand_8bit<F>(p_src + i * src_size, r, g, b, a);
		_store_8bit<T>(p_dst + i * dst_size, r, g, b, a);
	}
}

typedef void (*Convert8Func)(const uint8_t *, uint8_t *, int64_t);

#define CONVERT_ROW(m_from) \
	{ _convert_8bit<m_from, 0>, _convert_8bit<m_from, 1>, _convert_8bit<m_from, 2>, _convert_8bit<m_from, 3>, _convert_8bit<m_from, 4>, _convert_8bit<m_from, 5> }

const Convert8Func convert_8bit[6][6] = {
	CONVERT_ROW(0), CONVERT_ROW(1), CONVERT_ROW(2), CONVERT_ROW(3), CONVERT_ROW(4), CONVERT_ROW(5)
};

#undef CONVERT_ROW

// The slow path, through colours.
void _convert_pixels(Image::Format p_from, Image::Format p_to, const uint8_t *p_src, uint8_t *p_dst, int64_t p_pixels) {
	const int src_size = format_info[p_from].pixel_size;
	const int dst_size = format_info[p_to].pixel_size;
	for (int64_t i = 0; i < p_pixels; i++) {
		_encode_pixel(p_to, p_dst + i * dst_size, _decode_pixel(p_from, p_src + i * src_size));
	}
}

} // namespace

void Image::convert(Format p_new_format) {
	if (data.size() == 0 || p_new_format == format) {
		return;
	}
	if (!_can_modify(format) || !_can_modify(p_new_format)) {
		ERR_EXPLAIN("Cannot convert to <-> from compressed formats. Use compress() and decompress() instead.");
		ERR_FAIL();
	}
	IMAGE_FAIL_IF_LOCKED();
	// Only level 0 is converted; the levels are rebuilt from it.
	Ref<Image> converted = memnew(Image(width, height, false, p_new_format));
	if (converted->empty()) {
		return;
	}
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = converted->data.write();
		if (!w.ptr()) {
			return;
		}
		const int64_t pixels = int64_t(width) * height;
		if (format <= FORMAT_RGBA8 && p_new_format <= FORMAT_RGBA8) {
			convert_8bit[format][p_new_format](r.ptr(), w.ptr(), pixels);
		} else {
			_convert_pixels(format, p_new_format, r.ptr(), w.ptr(), pixels);
		}
	}
	if (mipmaps && converted->generate_mipmaps() != OK) {
		return;
	}
	_take_over(converted);
}

// --- Alpha and channel detection ---

namespace {

bool _has_alpha_channel(Image::Format p_format) {
	switch (p_format) {
		case Image::FORMAT_LA8:
		case Image::FORMAT_RGBA8:
		case Image::FORMAT_RGBA4444:
		case Image::FORMAT_RGBA5551:
		case Image::FORMAT_RGBAF:
		case Image::FORMAT_RGBAH:
		case Image::FORMAT_DXT3:
		case Image::FORMAT_DXT5:
		case Image::FORMAT_BPTC_RGBA:
		case Image::FORMAT_PVRTC2A:
		case Image::FORMAT_PVRTC4A:
		case Image::FORMAT_ETC2_RGBA8:
		case Image::FORMAT_ETC2_RGB8A1:
			return true;
		default:
			return false;
	}
}

} // namespace

// Alphas of 0 or 1 count as a cut-out, 2 to 253 as blending; the wider
// formats are quantised to a byte first so they follow the same rule.
Image::AlphaMode Image::detect_alpha() const {
	if (data.size() == 0 || !_has_alpha_channel(format)) {
		return ALPHA_NONE;
	}
	if (is_compressed()) {
		return ALPHA_BLEND;
	}
	const int pixel_size = get_format_pixel_size(format);
	const int64_t pixels = int64_t(width) * height;
	const bool direct = format == FORMAT_LA8 || format == FORMAT_RGBA8;
	PoolVector<uint8_t>::Read r = data.read();
	const uint8_t *p = r.ptr();
	bool bit = false;
	for (int64_t i = 0; i < pixels; i++) {
		const uint8_t *pixel = p + i * pixel_size;
		uint8_t a = direct ? pixel[pixel_size - 1] : _alpha_byte(format, pixel);
		if (a >= 2 && a <= 253) {
			return ALPHA_BLEND;
		}
		if (a <= 1) {
			bit = true;
		}
	}
	return bit ? ALPHA_BIT : ALPHA_NONE;
}

bool Image::is_invisible() const {
	if (!_has_alpha_channel(format)) {
		return false;
	}
	if (data.size() == 0) {
		return true;
	}
	if (is_compressed()) {
		return false;
	}
	const int pixel_size = get_format_pixel_size(format);
	const int64_t pixels = int64_t(width) * height;
	const bool direct = format == FORMAT_LA8 || format == FORMAT_RGBA8;
	PoolVector<uint8_t>::Read r = data.read();
	const uint8_t *p = r.ptr();
	for (int64_t i = 0; i < pixels; i++) {
		const uint8_t *pixel = p + i * pixel_size;
		if ((direct ? pixel[pixel_size - 1] : _alpha_byte(format, pixel)) != 0) {
			return false;
		}
	}
	return true;
}

Rect2 Image::get_used_rect() const {
	if (format != FORMAT_LA8 && format != FORMAT_RGBA8) {
		return Rect2(0, 0, width, height);
	}
	if (data.size() == 0 || height == 0) {
		return Rect2();
	}
	const int pixel_size = get_format_pixel_size(format);
	PoolVector<uint8_t>::Read r = data.read();
	const uint8_t *p = r.ptr();
	int min_x = width, min_y = height, max_x = -1, max_y = -1;
	for (int y = 0; y < height; y++) {
		const uint8_t *row = p + int64_t(y) * width * pixel_size;
		for (int x = 0; x < width; x++) {
			if (row[x * pixel_size + pixel_size - 1] > 2) {
				min_x = MIN(min_x, x);
				max_x = MAX(max_x, x);
				min_y = MIN(min_y, y);
				max_y = MAX(max_y, y);
			}
		}
	}
	if (max_x < 0) {
		return Rect2();
	}
	return Rect2(min_x, min_y, max_x - min_x + 1, max_y - min_y + 1);
}

Image::DetectChannels Image::get_detected_channels() {
	ERR_FAIL_COND_V(data.size() == 0, DETECTED_RGBA);
	ERR_FAIL_COND_V(is_compressed(), DETECTED_RGBA);
	bool r_used = false, g_used = false, b_used = false, a_used = false, color = false;
	{
		const int pixel_size = get_format_pixel_size(format);
		const int64_t pixels = int64_t(width) * height;
		PoolVector<uint8_t>::Read r = data.read();
		for (int64_t i = 0; i < pixels; i++) {
			Color c = _decode_pixel(format, r.ptr() + i * pixel_size);
			r_used = r_used || c.r > 0.001f;
			g_used = g_used || c.g > 0.001f;
			b_used = b_used || c.b > 0.001f;
			a_used = a_used || c.a < 0.999f;
			color = color || c.r != c.g || c.g != c.b;
		}
	}
	if (!color && !a_used) {
		return DETECTED_L;
	}
	if (!color) {
		return DETECTED_LA;
	}
	if (r_used && !g_used && !b_used && !a_used) {
		return DETECTED_R;
	}
	if (r_used && g_used && !b_used && !a_used) {
		return DETECTED_RG;
	}
	if (r_used && g_used && b_used && !a_used) {
		return DETECTED_RGB;
	}
	return DETECTED_RGBA;
}

// --- Editing ---

// Widened like create's sides, so the sums in the checks cannot overflow.
void Image::crop_from_point(int p_x_in, int p_y_in, int p_width_in, int p_height_in) {
	const int64_t p_x = p_x_in;
	const int64_t p_y = p_y_in;
	const int64_t p_width = p_width_in;
	const int64_t p_height = p_height_in;
	if (!_can_modify(format)) {
		ERR_EXPLAIN("Cannot crop in indexed, compressed or custom image formats.");
		ERR_FAIL();
	}
	ERR_FAIL_COND(p_x < 0);
	ERR_FAIL_COND(p_y < 0);
	ERR_FAIL_COND(p_width <= 0);
	ERR_FAIL_COND(p_height <= 0);
	ERR_FAIL_COND(p_x + p_width > MAX_WIDTH);
	ERR_FAIL_COND(p_y + p_height > MAX_HEIGHT);
	if (p_x == 0 && p_y == 0 && p_width == width && p_height == height) {
		return;
	}
	IMAGE_FAIL_IF_LOCKED();
	Ref<Image> dst = memnew(Image(p_width, p_height, false, format));
	if (dst->empty()) {
		return;
	}
	{
		const int pixel_size = get_format_pixel_size(format);
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dst->data.write();
		if (!w.ptr()) {
			return;
		}
		// Only the part inside this image is copied; the rest stays zero.
		const int rows = MIN(p_height, height - p_y);
		const int cols = MIN(p_width, width - p_x);
		for (int row = 0; row < rows && cols > 0; row++) {
			memcpy(w.ptr() + int64_t(row) * p_width * pixel_size, r.ptr() + (int64_t(p_y + row) * width + p_x) * pixel_size, int64_t(cols) * pixel_size);
		}
	}
	if (mipmaps && dst->generate_mipmaps() != OK) {
		return;
	}
	_take_over(dst);
}

void Image::crop(int p_width, int p_height) {
	crop_from_point(0, 0, p_width, p_height);
}

void Image::flip_y() {
	if (!_can_modify(format)) {
		ERR_EXPLAIN("Cannot flip_y in indexed, compressed or custom image formats.");
		ERR_FAIL();
	}
	if (mipmaps) {
		IMAGE_FAIL_IF_LOCKED();
	}
	bool used_mipmaps = mipmaps;
	clear_mipmaps();
	{
		PoolVector<uint8_t>::Write w = data.write();
		if (!w.ptr()) {
			return;
		}
		const int64_t row_size = int64_t(width) * get_format_pixel_size(format);
		for (int y = 0; y < height / 2; y++) {
			uint8_t *a = w.ptr() + y * row_size;
			uint8_t *b = w.ptr() + (height - 1 - y) * row_size;
			for (int64_t i = 0; i < row_size; i++) {
				SWAP(a[i], b[i]);
			}
		}
	}
	if (used_mipmaps) {
		generate_mipmaps();
	}
}

void Image::flip_x() {
	if (!_can_modify(format)) {
		ERR_EXPLAIN("Cannot flip_x in indexed, compressed or custom image formats.");
		ERR_FAIL();
	}
	if (mipmaps) {
		IMAGE_FAIL_IF_LOCKED();
	}
	bool used_mipmaps = mipmaps;
	clear_mipmaps();
	{
		PoolVector<uint8_t>::Write w = data.write();
		if (!w.ptr()) {
			return;
		}
		const int pixel_size = get_format_pixel_size(format);
		for (int y = 0; y < height; y++) {
			uint8_t *row = w.ptr() + int64_t(y) * width * pixel_size;
			for (int x = 0; x < width / 2; x++) {
				uint8_t *a = row + x * pixel_size;
				uint8_t *b = row + (width - 1 - x) * pixel_size;
				for (int i = 0; i < pixel_size; i++) {
					SWAP(a[i], b[i]);
				}
			}
		}
	}
	if (used_mipmaps) {
		generate_mipmaps();
	}
}

namespace {

// Truncates toward zero, kept far inside int64 so sums can't overflow.
int64_t _trunc(real_t p_value) {
	const real_t limit = 1e15;
	if (!(p_value > -limit)) {
		return p_value != p_value ? 0 : -int64_t(limit);
	}
	return p_value < limit ? int64_t(p_value) : int64_t(limit);
}

// Where a copy of a source region lands: width x height pixels from
// (src_x, src_y) to (dst_x, dst_y). Cuts on any side drop pixels and never
// shift them.
struct CopyArea {
	int src_x, src_y, dst_x, dst_y, width, height;
};

bool _clip_copy(const Rect2 &p_src_rect, const Point2 &p_dest, int p_src_w, int p_src_h, int p_dst_w, int p_dst_h, CopyArea &r_area) {
	int64_t sx = _trunc(p_src_rect.position.x), sy = _trunc(p_src_rect.position.y);
	int64_t sw = _trunc(p_src_rect.size.x), sh = _trunc(p_src_rect.size.y);
	int64_t dx = _trunc(p_dest.x), dy = _trunc(p_dest.y);
	// Inside the source, moving the destination with every cut.
	int64_t x0 = MAX(sx, int64_t(0)), y0 = MAX(sy, int64_t(0));
	int64_t x1 = MIN(sx + sw, int64_t(p_src_w)), y1 = MIN(sy + sh, int64_t(p_src_h));
	dx += x0 - sx;
	dy += y0 - sy;
	// Inside the destination, moving the source with every cut.
	int64_t ox0 = MAX(dx, int64_t(0)), oy0 = MAX(dy, int64_t(0));
	int64_t ox1 = MIN(dx + (x1 - x0), int64_t(p_dst_w)), oy1 = MIN(dy + (y1 - y0), int64_t(p_dst_h));
	if (x1 - x0 < 1 || y1 - y0 < 1 || ox1 - ox0 < 1 || oy1 - oy0 < 1) {
		return false;
	}
	r_area.src_x = int(x0 + ox0 - dx);
	r_area.src_y = int(y0 + oy0 - dy);
	r_area.dst_x = int(ox0);
	r_area.dst_y = int(oy0);
	r_area.width = int(ox1 - ox0);
	r_area.height = int(oy1 - oy0);
	return true;
}

// s laid over d: alpha compositing of two straight-alpha colours.
Color _blend_over(const Color &p_dst, const Color &p_src) {
	float k = p_dst.a * (1.0f - p_src.a);
	float a = p_src.a + k;
	if (!(a > 0)) {
		return Color(0, 0, 0, 0);
	}
	return Color((p_src.r * p_src.a + p_dst.r * k) / a, (p_src.g * p_src.a + p_dst.g * k) / a, (p_src.b * p_src.a + p_dst.b * k) / a, a);
}

} // namespace

// The shared work of the blits and blends once their checks passed. The
// mask is read at the source coordinates.
void Image::_copy_rect(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest, bool p_blend) {
	CopyArea area;
	if (!_clip_copy(p_src_rect, p_dest, p_src->width, p_src->height, width, height, area)) {
		return;
	}
	PoolVector<uint8_t>::Write w = data.write();
	if (!w.ptr()) {
		return;
	}
	// Read after the write made this buffer private, in case the source
	// shares it.
	PoolVector<uint8_t>::Read src = p_src->data.read();
	PoolVector<uint8_t>::Read mask;
	if (p_mask.is_valid()) {
		mask = p_mask->data.read();
	}
	const int pixel_size = get_format_pixel_size(format);
	const int mask_size = p_mask.is_valid() ? get_format_pixel_size(p_mask->format) : 0;
	for (int i = 0; i < area.height; i++) {
		for (int j = 0; j < area.width; j++) {
			const int64_t src_index = int64_t(area.src_y + i) * p_src->width + area.src_x + j;
			if (p_mask.is_valid() && _decode_pixel(p_mask->format, mask.ptr() + src_index * mask_size).a == 0) {
				continue;
			}
			const uint8_t *s = src.ptr() + src_index * pixel_size;
			uint8_t *d = w.ptr() + (int64_t(area.dst_y + i) * width + area.dst_x + j) * pixel_size;
			if (p_blend) {
				_encode_pixel(format, d, _blend_over(_decode_pixel(format, d), _decode_pixel(format, s)));
			} else {
				memcpy(d, s, pixel_size);
			}
		}
	}
}

void Image::blit_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	int dsize = data.size();
	int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(format != p_src->format);
	// Compressed bytes are blocks, not pixels.
	ERR_FAIL_COND(!_can_modify(format));
	_copy_rect(p_src, Ref<Image>(), p_src_rect, p_dest, false);
}

void Image::blit_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	ERR_FAIL_COND(p_mask.is_null());
	int dsize = data.size();
	int srcdsize = p_src->data.size();
	int maskdsize = p_mask->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(maskdsize == 0);
	ERR_FAIL_COND(p_src->width != p_mask->width);
	ERR_FAIL_COND(p_src->height != p_mask->height);
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(!_can_modify(p_mask->format));
	_copy_rect(p_src, p_mask, p_src_rect, p_dest, false);
}

void Image::blend_rect(const Ref<Image> &p_src, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	int dsize = data.size();
	int srcdsize = p_src->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND(!_can_modify(format));
	_copy_rect(p_src, Ref<Image>(), p_src_rect, p_dest, true);
}

void Image::blend_rect_mask(const Ref<Image> &p_src, const Ref<Image> &p_mask, const Rect2 &p_src_rect, const Point2 &p_dest) {
	ERR_FAIL_COND(p_src.is_null());
	ERR_FAIL_COND(p_mask.is_null());
	int dsize = data.size();
	int srcdsize = p_src->data.size();
	int maskdsize = p_mask->data.size();
	ERR_FAIL_COND(dsize == 0);
	ERR_FAIL_COND(srcdsize == 0);
	ERR_FAIL_COND(maskdsize == 0);
	ERR_FAIL_COND(p_src->width != p_mask->width);
	ERR_FAIL_COND(p_src->height != p_mask->height);
	ERR_FAIL_COND(format != p_src->format);
	ERR_FAIL_COND(!_can_modify(format));
	ERR_FAIL_COND(!_can_modify(p_mask->format));
	_copy_rect(p_src, p_mask, p_src_rect, p_dest, true);
}

// A lock the caller holds stays held.
void Image::fill(const Color &p_color) {
	const bool was_locked = write_lock.ptr() != nullptr;
	lock();
	set_pixel(0, 0, p_color);
	// set_pixel has reported an empty or compressed image.
	if (!write_lock.ptr() || !_can_modify(format)) {
		if (!was_locked) {
			unlock();
		}
		return;
	}
	uint8_t *ptr = write_lock.ptr();
	const int pixel_size = get_format_pixel_size(format);
	const int64_t pixels = int64_t(width) * height;
	for (int64_t i = 1; i < pixels; i++) {
		memcpy(ptr + i * pixel_size, ptr, pixel_size);
	}
	if (!was_locked) {
		unlock();
	}
}

Ref<Image> Image::get_rect(const Rect2 &p_area) const {
	ERR_FAIL_COND_V(!_can_modify(format), Ref<Image>());
	// Sizes beyond int stay out of range, so create reports them.
	const int64_t w = CLAMP(_trunc(p_area.size.x), int64_t(INT32_MIN), int64_t(INT32_MAX));
	const int64_t h = CLAMP(_trunc(p_area.size.y), int64_t(INT32_MIN), int64_t(INT32_MAX));
	Ref<Image> img = memnew(Image(int(w), int(h), false, format));
	if (img->empty() || data.size() == 0) {
		return img;
	}
	// A second image sharing this one's buffer: _copy_rect reads through a
	// reference, and this object may not be reference-owned.
	Ref<Image> self = memnew(Image);
	self->format = format;
	self->width = width;
	self->height = height;
	self->data = data;
	img->_copy_rect(self, Ref<Image>(), p_area, Point2(), false);
	if (mipmaps) {
		img->generate_mipmaps();
	}
	return img;
}

void Image::premultiply_alpha() {
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	PoolVector<uint8_t>::Write w = data.write();
	if (!w.ptr()) {
		return;
	}
	uint8_t *p = w.ptr();
	const int64_t pixels = int64_t(width) * height;
	for (int64_t i = 0; i < pixels; i++, p += 4) {
		for (int c = 0; c < 3; c++) {
			p[c] = uint8_t((uint32_t(p[c]) * p[3]) >> 8);
		}
	}
}

namespace {

struct SrgbToLinear {
	uint8_t table[256];
	SrgbToLinear() {
		for (int v = 0; v < 256; v++) {
			double c = v / 255.0;
			double l = c < 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
			table[v] = uint8_t(std::floor(255.0 * l));
		}
	}
};

} // namespace

void Image::srgb_to_linear() {
	if (data.size() == 0) {
		return;
	}
	ERR_FAIL_COND(format != FORMAT_RGB8 && format != FORMAT_RGBA8);
	static const SrgbToLinear srgb;
	PoolVector<uint8_t>::Write w = data.write();
	if (!w.ptr()) {
		return;
	}
	// Every level, alpha bytes skipped.
	const int pixel_size = get_format_pixel_size(format);
	const int64_t count = data.size() / pixel_size;
	uint8_t *p = w.ptr();
	for (int64_t i = 0; i < count; i++, p += pixel_size) {
		p[0] = srgb.table[p[0]];
		p[1] = srgb.table[p[1]];
		p[2] = srgb.table[p[2]];
	}
}

void Image::fix_alpha_edges() {
	if (data.size() == 0 || format != FORMAT_RGBA8) {
		return;
	}
	// Read from a snapshot so fixed pixels never feed later ones.
	PoolVector<uint8_t> snapshot = data;
	PoolVector<uint8_t>::Write w = data.write();
	if (!w.ptr()) {
		return;
	}
	PoolVector<uint8_t>::Read r = snapshot.read();
	const uint8_t *src = r.ptr();
	const int radius = 4;
	const uint8_t threshold = 20;
	for (int y = 0; y < height; y++) {
		for (int x = 0; x < width; x++) {
			uint8_t *out = w.ptr() + (int64_t(y) * width + x) * 4;
			if (src[(int64_t(y) * width + x) * 4 + 3] >= threshold) {
				continue;
			}
			int closest = -1;
			int64_t closest_ofs = 0;
			for (int sy = MAX(y - radius, 0); sy <= MIN(y + radius, height - 1); sy++) {
				for (int sx = MAX(x - radius, 0); sx <= MIN(x + radius, width - 1); sx++) {
					int64_t ofs = (int64_t(sy) * width + sx) * 4;
					int dist = (sx - x) * (sx - x) + (sy - y) * (sy - y);
					if (src[ofs + 3] >= threshold && (closest < 0 || dist < closest)) {
						closest = dist;
						closest_ofs = ofs;
					}
				}
			}
			if (closest >= 0) {
				memcpy(out, src + closest_ofs, 3);
			}
		}
	}
}

void Image::normalmap_to_xy() {
	convert(FORMAT_RGBA8);
	// A refused conversion has reported; the data stays as it was.
	if (format != FORMAT_RGBA8) {
		return;
	}
	{
		PoolVector<uint8_t>::Write w = data.write();
		if (!w.ptr()) {
			return;
		}
		uint8_t *p = w.ptr();
		const int64_t count = data.size() / 4;
		for (int64_t i = 0; i < count; i++, p += 4) {
			p[3] = p[0];
			p[0] = p[1];
			p[2] = p[1];
		}
	}
	convert(FORMAT_LA8);
}

void Image::expand_x2_hq2x() {
	ERR_FAIL_COND(!_can_modify(format));
	if (data.size() == 0) {
		return;
	}
	// The doubled image must still be a valid one.
	ERR_FAIL_COND(width > MAX_WIDTH / 2 || height > MAX_HEIGHT / 2);
	IMAGE_FAIL_IF_LOCKED();
	bool used_mipmaps = mipmaps;
	Format current = format;
	clear_mipmaps();
	if (current != FORMAT_RGBA8) {
		convert(FORMAT_RGBA8);
		if (format != FORMAT_RGBA8) {
			return;
		}
	}
	PoolVector<uint8_t> dest;
	if (dest.resize(width * height * 16) != OK) {
		return;
	}
	{
		PoolVector<uint8_t>::Read r = data.read();
		PoolVector<uint8_t>::Write w = dest.write();
		if (!w.ptr()) {
			return;
		}
		// Pool storage comes from the allocator, aligned for 32-bit words.
		hq2x_resize(reinterpret_cast<const uint32_t *>(r.ptr()), width, height, reinterpret_cast<uint32_t *>(w.ptr()), 48, 7, 6, 80, false, false);
	}
	width *= 2;
	height *= 2;
	data = dest;
	if (current != FORMAT_RGBA8) {
		convert(current);
	}
	if (used_mipmaps) {
		generate_mipmaps();
	}
}

// --- Codec hooks ---

Error Image::compress(CompressMode p_mode, CompressSource p_source, float p_lossy_quality) {
	switch (p_mode) {
		case COMPRESS_S3TC:
			ERR_FAIL_COND_V(!_image_compress_bc_func, ERR_UNAVAILABLE);
			_image_compress_bc_func(this, p_source);
			break;
		case COMPRESS_PVRTC2:
			ERR_FAIL_COND_V(!_image_compress_pvrtc2_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc2_func(this);
			break;
		case COMPRESS_PVRTC4:
			ERR_FAIL_COND_V(!_image_compress_pvrtc4_func, ERR_UNAVAILABLE);
			_image_compress_pvrtc4_func(this);
			break;
		case COMPRESS_ETC:
			ERR_FAIL_COND_V(!_image_compress_etc1_func, ERR_UNAVAILABLE);
			_image_compress_etc1_func(this, p_lossy_quality);
			break;
		case COMPRESS_ETC2:
			ERR_FAIL_COND_V(!_image_compress_etc2_func, ERR_UNAVAILABLE);
			_image_compress_etc2_func(this, p_lossy_quality, p_source);
			break;
	}
	return OK;
}

Error Image::decompress() {
	void (*decompressor)(Image *) = nullptr;
	if (format >= FORMAT_DXT1 && format <= FORMAT_BPTC_RGBFU) {
		decompressor = _image_decompress_bc;
	} else if (format >= FORMAT_PVRTC2 && format <= FORMAT_PVRTC4A) {
		decompressor = _image_decompress_pvrtc;
	} else if (format == FORMAT_ETC) {
		decompressor = _image_decompress_etc1;
	} else if (format >= FORMAT_ETC2_R11 && format <= FORMAT_ETC2_RGB8A1) {
		decompressor = _image_decompress_etc2;
	}
	if (!decompressor) {
		return ERR_UNAVAILABLE;
	}
	decompressor(this);
	return OK;
}

void Image::set_compress_bc_func(void (*p_compress_func)(Image *, CompressSource)) {
	_image_compress_bc_func = p_compress_func;
}

Error Image::load(const String &p_path) {
	return ImageLoader::load_image(p_path, this);
}

Error Image::save_png(const String &p_path) const {
	if (save_png_func == nullptr) {
		return ERR_UNAVAILABLE;
	}
	return save_png_func(p_path, Ref<Image>(const_cast<Image *>(this)));
}

Error Image::load_png_from_buffer(const PoolVector<uint8_t> &p_array) {
	int buffer_size = p_array.size();
	ERR_FAIL_COND_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!_png_mem_loader_func, ERR_INVALID_PARAMETER);
	Ref<Image> image;
	{
		PoolVector<uint8_t>::Read r = p_array.read();
		image = _png_mem_loader_func(r.ptr(), buffer_size);
	}
	ERR_FAIL_COND_V(!image.is_valid(), ERR_PARSE_ERROR);
	copy_internals_from(image);
	return OK;
}

// The JPEG decoder answers undecodable bytes with an empty image, which
// must not pass for a decoded one.
Error Image::load_jpg_from_buffer(const PoolVector<uint8_t> &p_array) {
	int buffer_size = p_array.size();
	ERR_FAIL_COND_V(buffer_size == 0, ERR_INVALID_PARAMETER);
	ERR_FAIL_COND_V(!_jpg_mem_loader_func, ERR_INVALID_PARAMETER);
	Ref<Image> image;
	{
		PoolVector<uint8_t>::Read r = p_array.read();
		image = _jpg_mem_loader_func(r.ptr(), buffer_size);
	}
	ERR_FAIL_COND_V(!image.is_valid(), ERR_PARSE_ERROR);
	ERR_FAIL_COND_V(image->empty(), ERR_PARSE_ERROR);
	copy_internals_from(image);
	return OK;
}

// --- Stored forms ---

Dictionary Image::_get_data() const {
	Dictionary d;
	d["width"] = width;
	d["height"] = height;
	d["format"] = get_format_name(format);
	d["mipmaps"] = mipmaps;
	d["data"] = data;
	return d;
}

void Image::_set_data(const Dictionary &p_data) {
	ERR_FAIL_COND(!p_data.has("width"));
	ERR_FAIL_COND(!p_data.has("height"));
	ERR_FAIL_COND(!p_data.has("format"));
	ERR_FAIL_COND(!p_data.has("mipmaps"));
	ERR_FAIL_COND(!p_data.has("data"));

	int dwidth = p_data["width"];
	int dheight = p_data["height"];
	String dformat = p_data["format"];
	bool dmipmaps = p_data["mipmaps"];
	PoolVector<uint8_t> ddata = p_data["data"];
	// Names are matched exactly: every saved resource holds them.
	Format ddformat = FORMAT_MAX;
	for (int i = 0; i < FORMAT_MAX; i++) {
		if (dformat == format_names[i]) {
			ddformat = Format(i);
			break;
		}
	}
	ERR_FAIL_COND(ddformat == FORMAT_MAX);

	create(dwidth, dheight, dmipmaps, ddformat, ddata);
}

// --- XPM text ---

namespace {

const char *_skip_blanks(const char *p) {
	while (*p == ' ' || *p == '\t') {
		p++;
	}
	return p;
}

int _hex_digit(char c) {
	if (c >= '0' && c <= '9') {
		return c - '0';
	}
	if (c >= 'a' && c <= 'f') {
		return c - 'a' + 10;
	}
	if (c >= 'A' && c <= 'F') {
		return c - 'A' + 10;
	}
	return -1;
}

// The colour of one table line after its key, if it has "c #rrggbb";
// r_magenta marks the transparent key colour.
bool _xpm_color(const char *p_rest, Color &r_color, bool &r_magenta) {
	const char *p = _skip_blanks(p_rest);
	if (*p == 'c') {
		p = _skip_blanks(p + 1);
	}
	if (*p != '#') {
		return false;
	}
	p++;
	uint8_t col[3] = { 0, 0, 0 };
	for (int i = 0; i < 6; i++) {
		int v = _hex_digit(p[i]);
		if (v < 0) {
			break;
		}
		col[i / 2] |= uint8_t(i % 2 ? v : v << 4);
	}
	r_magenta = col[0] == 255 && col[1] == 0 && col[2] == 255;
	r_color = r_magenta ? Color(0, 0, 0, 0) : Color(col[0] / 255.0, col[1] / 255.0, col[2] / 255.0, 1);
	return true;
}

uint8_t _xpm_channel(float p_value) {
	return uint8_t(CLAMP(int(p_value * 255), 0, 255));
}

} // namespace

void Image::create(const char **p_xpm) {
	mipmaps = false;
	Vector<String> header = String(p_xpm[0]).replace("\t", " ").split(" ");
	int fields[4] = { 0, 0, 0, 0 };
	for (int i = 0; i < 4 && i < header.size(); i++) {
		fields[i] = header[i].to_int();
	}
	const int size_width = fields[0];
	const int size_height = fields[1];
	const int colormap_size = fields[2];
	const int pixelchars = fields[3];
	ERR_FAIL_COND(colormap_size > 32766);
	ERR_FAIL_COND(pixelchars > 5);
	ERR_FAIL_COND(size_width > 32767);
	ERR_FAIL_COND(size_height > 32767);
	ERR_FAIL_COND(colormap_size < 1 || pixelchars < 1);

	HashMap<String, Color> colormap;
	bool has_alpha = false;
	for (int i = 1; i <= colormap_size; i++) {
		const char *line = p_xpm[i];
		if (int(strlen(line)) < pixelchars) {
			continue;
		}
		Color color;
		bool magenta = false;
		if (_xpm_color(line + pixelchars, color, magenta)) {
			colormap[String::utf8(line, pixelchars)] = color;
			has_alpha = has_alpha || magenta;
		}
	}

	const Format new_format = has_alpha ? FORMAT_RGBA8 : FORMAT_RGB8;
	create(size_width, size_height, false, new_format);
	if (width != size_width || height != size_height || format != new_format) {
		return;
	}
	const int pixel_size = has_alpha ? 4 : 3;
	PoolVector<uint8_t>::Write w = data.write();
	for (int y = 0; y < size_height; y++) {
		const char *line = p_xpm[colormap_size + 1 + y];
		// A short row would be read past its end.
		ERR_FAIL_COND(int64_t(strlen(line)) < int64_t(size_width) * pixelchars);
		for (int x = 0; x < size_width; x++) {
			const Color *colorptr = colormap.getptr(String::utf8(line + x * pixelchars, pixelchars));
			ERR_FAIL_COND(!colorptr);
			uint8_t *dst = w.ptr() + (int64_t(y) * size_width + x) * pixel_size;
			dst[0] = _xpm_channel(colorptr->r);
			dst[1] = _xpm_channel(colorptr->g);
			dst[2] = _xpm_channel(colorptr->b);
			if (has_alpha) {
				dst[3] = _xpm_channel(colorptr->a);
			}
		}
	}
}

Image::Image(const char **p_xpm) {
	create(p_xpm);
}

// --- Script API ---

void Image::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_width"), &Image::get_width);
	ClassDB::bind_method(D_METHOD("get_height"), &Image::get_height);
	ClassDB::bind_method(D_METHOD("get_size"), &Image::get_size);
	ClassDB::bind_method(D_METHOD("has_mipmaps"), &Image::has_mipmaps);
	ClassDB::bind_method(D_METHOD("get_format"), &Image::get_format);
	ClassDB::bind_method(D_METHOD("get_data"), &Image::get_data);

	ClassDB::bind_method(D_METHOD("convert", "format"), &Image::convert);

	ClassDB::bind_method(D_METHOD("get_mipmap_offset", "mipmap"), &Image::get_mipmap_offset);

	ClassDB::bind_method(D_METHOD("resize_to_po2", "square"), &Image::resize_to_po2, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("resize", "width", "height", "interpolation"), &Image::resize, DEFVAL(INTERPOLATE_BILINEAR));
	ClassDB::bind_method(D_METHOD("shrink_x2"), &Image::shrink_x2);
	ClassDB::bind_method(D_METHOD("expand_x2_hq2x"), &Image::expand_x2_hq2x);

	ClassDB::bind_method(D_METHOD("crop", "width", "height"), &Image::crop);
	ClassDB::bind_method(D_METHOD("flip_x"), &Image::flip_x);
	ClassDB::bind_method(D_METHOD("flip_y"), &Image::flip_y);
	ClassDB::bind_method(D_METHOD("generate_mipmaps"), &Image::generate_mipmaps);
	ClassDB::bind_method(D_METHOD("clear_mipmaps"), &Image::clear_mipmaps);

	ClassDB::bind_method(D_METHOD("create", "width", "height", "use_mipmaps", "format"), &Image::_create_empty);
	ClassDB::bind_method(D_METHOD("create_from_data", "width", "height", "use_mipmaps", "format", "data"), &Image::_create_from_data);

	ClassDB::bind_method(D_METHOD("is_empty"), &Image::empty);

	ClassDB::bind_method(D_METHOD("load", "path"), &Image::load);
	ClassDB::bind_method(D_METHOD("save_png", "path"), &Image::save_png);

	ClassDB::bind_method(D_METHOD("detect_alpha"), &Image::detect_alpha);
	ClassDB::bind_method(D_METHOD("is_invisible"), &Image::is_invisible);

	ClassDB::bind_method(D_METHOD("compress", "mode", "source", "lossy_quality"), &Image::compress);
	ClassDB::bind_method(D_METHOD("decompress"), &Image::decompress);
	ClassDB::bind_method(D_METHOD("is_compressed"), &Image::is_compressed);

	ClassDB::bind_method(D_METHOD("fix_alpha_edges"), &Image::fix_alpha_edges);
	ClassDB::bind_method(D_METHOD("premultiply_alpha"), &Image::premultiply_alpha);
	ClassDB::bind_method(D_METHOD("srgb_to_linear"), &Image::srgb_to_linear);
	ClassDB::bind_method(D_METHOD("normalmap_to_xy"), &Image::normalmap_to_xy);

	ClassDB::bind_method(D_METHOD("blit_rect", "src", "src_rect", "dst"), &Image::blit_rect);
	ClassDB::bind_method(D_METHOD("blit_rect_mask", "src", "mask", "src_rect", "dst"), &Image::blit_rect_mask);
	ClassDB::bind_method(D_METHOD("blend_rect", "src", "src_rect", "dst"), &Image::blend_rect);
	ClassDB::bind_method(D_METHOD("blend_rect_mask", "src", "mask", "src_rect", "dst"), &Image::blend_rect_mask);
	ClassDB::bind_method(D_METHOD("fill", "color"), &Image::fill);

	ClassDB::bind_method(D_METHOD("get_used_rect"), &Image::get_used_rect);
	ClassDB::bind_method(D_METHOD("get_rect", "rect"), &Image::get_rect);

	ClassDB::bind_method(D_METHOD("copy_from", "src"), &Image::copy_internals_from);

	ClassDB::bind_method(D_METHOD("_set_data", "data"), &Image::_set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &Image::_get_data);

	ClassDB::bind_method(D_METHOD("lock"), &Image::lock);
	ClassDB::bind_method(D_METHOD("unlock"), &Image::unlock);
	ClassDB::bind_method(D_METHOD("set_pixel", "x", "y", "color"), &Image::set_pixel);
	ClassDB::bind_method(D_METHOD("get_pixel", "x", "y"), &Image::get_pixel);

	ClassDB::bind_method(D_METHOD("load_png_from_buffer", "buffer"), &Image::load_png_from_buffer);
	ClassDB::bind_method(D_METHOD("load_jpg_from_buffer", "buffer"), &Image::load_jpg_from_buffer);

	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE), "_set_data", "_get_data");

	BIND_ENUM_CONSTANT(FORMAT_L8);
	BIND_ENUM_CONSTANT(FORMAT_LA8);
	BIND_ENUM_CONSTANT(FORMAT_R8);
	BIND_ENUM_CONSTANT(FORMAT_RG8);
	BIND_ENUM_CONSTANT(FORMAT_RGB8);
	BIND_ENUM_CONSTANT(FORMAT_RGBA8);
	BIND_ENUM_CONSTANT(FORMAT_RGBA4444);
	BIND_ENUM_CONSTANT(FORMAT_RGBA5551);
	BIND_ENUM_CONSTANT(FORMAT_RF);
	BIND_ENUM_CONSTANT(FORMAT_RGF);
	BIND_ENUM_CONSTANT(FORMAT_RGBF);
	BIND_ENUM_CONSTANT(FORMAT_RGBAF);
	BIND_ENUM_CONSTANT(FORMAT_RH);
	BIND_ENUM_CONSTANT(FORMAT_RGH);
	BIND_ENUM_CONSTANT(FORMAT_RGBH);
	BIND_ENUM_CONSTANT(FORMAT_RGBAH);
	BIND_ENUM_CONSTANT(FORMAT_RGBE9995);
	BIND_ENUM_CONSTANT(FORMAT_DXT1);
	BIND_ENUM_CONSTANT(FORMAT_DXT3);
	BIND_ENUM_CONSTANT(FORMAT_DXT5);
	BIND_ENUM_CONSTANT(FORMAT_RGTC_R);
	BIND_ENUM_CONSTANT(FORMAT_RGTC_RG);
	BIND_ENUM_CONSTANT(FORMAT_BPTC_RGBA);
	BIND_ENUM_CONSTANT(FORMAT_BPTC_RGBF);
	BIND_ENUM_CONSTANT(FORMAT_BPTC_RGBFU);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC2);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC2A);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC4);
	BIND_ENUM_CONSTANT(FORMAT_PVRTC4A);
	BIND_ENUM_CONSTANT(FORMAT_ETC);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_R11);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_R11S);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RG11);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RG11S);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RGB8);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RGBA8);
	BIND_ENUM_CONSTANT(FORMAT_ETC2_RGB8A1);
	BIND_ENUM_CONSTANT(FORMAT_MAX);

	BIND_ENUM_CONSTANT(INTERPOLATE_NEAREST);
	BIND_ENUM_CONSTANT(INTERPOLATE_BILINEAR);
	BIND_ENUM_CONSTANT(INTERPOLATE_CUBIC);

	BIND_ENUM_CONSTANT(ALPHA_NONE);
	BIND_ENUM_CONSTANT(ALPHA_BIT);
	BIND_ENUM_CONSTANT(ALPHA_BLEND);

	BIND_ENUM_CONSTANT(COMPRESS_S3TC);
	BIND_ENUM_CONSTANT(COMPRESS_PVRTC2);
	BIND_ENUM_CONSTANT(COMPRESS_PVRTC4);
	BIND_ENUM_CONSTANT(COMPRESS_ETC);
	BIND_ENUM_CONSTANT(COMPRESS_ETC2);

	BIND_ENUM_CONSTANT(COMPRESS_SOURCE_GENERIC);
	BIND_ENUM_CONSTANT(COMPRESS_SOURCE_SRGB);
	BIND_ENUM_CONSTANT(COMPRESS_SOURCE_NORMAL);
}
