#include "modules/pvr/texture_loader_pvr.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/print_string.h"
#include "modules/pvr/pvrtc_encoder.h"
#include "scene/resources/texture.h"

#include <cstring>

namespace {

bool is_po2(uint32_t p_n) {
	return (p_n | (p_n - 1)) == (p_n ^ (p_n - 1));
}

const int rep_vals0[4] = { 0, 3, 5, 8 };
const int rep_vals1[4] = { 0, 4, 4, 8 };

// Flips the rows of every level of an uncompressed image in place.
void _flip_levels(Ref<Image> &p_image) {
	const int pixel_size = Image::get_format_pixel_size(p_image->get_format());
	PoolVector<uint8_t> data = p_image->get_data();
	{
		PoolVector<uint8_t>::Write w = data.write();
		const int levels = p_image->get_mipmap_count() + 1;
		for (int level = 0; level < levels; level++) {
			int ofs, size, width, height;
			p_image->get_mipmap_offset_size_and_dimensions(level, ofs, size, width, height);
			const int stride = width * pixel_size;
			uint8_t *base = w.ptr() + ofs;
			for (int y = 0; y < height / 2; y++) {
				uint8_t *a = base + y * stride;
				uint8_t *b = base + (height - 1 - y) * stride;
				for (int i = 0; i < stride; i++) {
					SWAP(a[i], b[i]);
				}
			}
		}
	}
	p_image->create(p_image->get_width(), p_image->get_height(), p_image->has_mipmaps(), p_image->get_format(), data);
}

} // namespace

RES ResourceFormatPVR::decode(FileAccess *f, Error *r_error, uint32_t *r_flags) {
	*r_error = ERR_FILE_CORRUPT;

	const uint32_t hsize = f->get_32();
	ERR_FAIL_COND_V(hsize != 52, RES());
	const uint32_t height = f->get_32();
	const uint32_t width = f->get_32();
	const uint32_t mipmaps = f->get_32();
	const uint32_t flags = f->get_32();
	const uint32_t surfsize = f->get_32();
	f->seek(f->get_position() + 20); // bit count and the four masks
	uint8_t pvrid[5];
	memset(pvrid, 0, sizeof(pvrid));
	f->get_buffer(pvrid, 4);
	ERR_FAIL_COND_V(String((char *)pvrid) != "PVR!", RES());
	/* surfaces */ f->get_32();

	// The data is sized only once the file is known to hold it.
	const uint64_t position = f->get_position();
	const uint64_t len = f->get_len();
	const uint64_t left = len > position ? len - position : 0;
	ERR_FAIL_COND_V(width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE, RES());
	ERR_FAIL_COND_V(surfsize > left, RES());

	PoolVector<uint8_t> data;
	data.resize(int(surfsize));
	ERR_FAIL_COND_V(data.size() == 0, RES());
	{
		PoolVector<uint8_t>::Write w = data.write();
		const int read = f->get_buffer(w.ptr(), int(surfsize));
		// Some files report the end once it is reached: only a short read
		// asks the file what went wrong.
		Error err = read == int(surfsize) ? OK : f->get_error();
		ERR_FAIL_COND_V(err != OK, RES());
	}

	Image::Format format = Image::FORMAT_MAX;
	switch (flags & 0xFF) {
		case 0x18:
		case 0xC:
			format = (flags & 0x8000) ? Image::FORMAT_PVRTC2A : Image::FORMAT_PVRTC2;
			break;
		case 0x19:
		case 0xD:
			format = (flags & 0x8000) ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4;
			break;
		case 0x16:
			format = Image::FORMAT_L8;
			break;
		case 0x17:
			format = Image::FORMAT_LA8;
			break;
		case 0x20:
		case 0x80:
		case 0x81:
			format = Image::FORMAT_DXT1;
			break;
		case 0x21:
		case 0x22:
		case 0x82:
		case 0x83:
			format = Image::FORMAT_DXT3;
			break;
		case 0x23:
		case 0x24:
		case 0x84:
		case 0x85:
			format = Image::FORMAT_DXT5;
			break;
		case 0x4:
		case 0x15:
			format = Image::FORMAT_RGB8;
			break;
		case 0x5:
		case 0x12:
			format = Image::FORMAT_RGBA8;
			break;
		case 0x36:
			format = Image::FORMAT_ETC;
			break;
		default:
			ERR_EXPLAIN("Unsupported format in PVR texture: " + itos(flags & 0xFF));
			ERR_FAIL_V(RES());
	}

	*r_flags = mipmaps != 0 ? 7 : 6;

	print_line("flip: " + itos(flags & 0x10000));

	Ref<Image> image = memnew(Image(int(width), int(height), mipmaps != 0, format, data));
	ERR_FAIL_COND_V(image->empty(), RES());
	// Compressed data stays as stored: flipping it would mean re-encoding.
	if ((flags & 0x10000) && !image->is_compressed()) {
		_flip_levels(image);
	}

	*r_error = OK;
	return image;
}

RES ResourceFormatPVR::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_CANT_OPEN;
	}
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (!f) {
		return RES();
	}
	if (err) {
		memdelete(f);
		ERR_FAIL_COND_V(err, RES());
	}

	Error decode_error = ERR_FILE_CORRUPT;
	uint32_t flags = 0;
	Ref<Image> image = decode(f, &decode_error, &flags);
	memdelete(f);
	if (r_error) {
		*r_error = decode_error;
	}
	if (image.is_null()) {
		return RES();
	}

	Ref<ImageTexture> texture = memnew(ImageTexture);
	texture->create_from_image(image, flags);
	return texture;
}

void ResourceFormatPVR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("pvr");
}

bool ResourceFormatPVR::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(p_type, "Texture");
}

String ResourceFormatPVR::get_resource_type(const String &p_path) const {
	if (p_path.get_extension().to_lower() == "pvr") {
		return "Texture";
	}
	return "";
}

// --- PVRTC decoding ---

uint32_t twiddle_uv(uint32_t p_height, uint32_t p_width, uint32_t p_y, uint32_t p_x) {
	ERR_FAIL_COND_V(p_y >= p_height, 0);
	ERR_FAIL_COND_V(p_x >= p_width, 0);
	ERR_FAIL_COND_V(!is_po2(p_height), 0);
	ERR_FAIL_COND_V(!is_po2(p_width), 0);

	uint32_t min_dimension, max_value;
	if (p_height < p_width) {
		min_dimension = p_height;
		max_value = p_x;
	} else {
		min_dimension = p_width;
		max_value = p_y;
	}

	uint32_t twiddled = 0;
	uint32_t shift_count = 0;
	for (uint32_t k = 0; (1u << k) < min_dimension; k++) {
		if (p_y & (1u << k)) {
			twiddled |= 1u << (2 * k);
		}
		if (p_x & (1u << k)) {
			twiddled |= 1u << (2 * k + 1);
		}
		shift_count = k + 1;
	}
	max_value >>= shift_count;
	return twiddled | (max_value << (2 * shift_count));
}

void unpack_block_colors(const PVRTCBlock *p_block, int r_colors[2][4]) {
	const uint32_t raw = p_block->data[1];
	for (int i = 0; i < 2; i++) {
		const uint32_t c = i == 0 ? (raw & 0xFFFE) : (raw >> 16);
		int *col = r_colors[i];
		if (c & 0x8000) {
			col[0] = (c >> 10) & 0x1F;
			col[1] = (c >> 5) & 0x1F;
			col[2] = c & 0x1F;
			if (i == 0) {
				col[2] |= col[2] >> 4;
			}
			col[3] = 0xF;
		} else {
			col[0] = (c >> 7) & 0x1E;
			col[0] |= col[0] >> 4;
			col[1] = (c >> 3) & 0x1E;
			col[1] |= col[1] >> 4;
			col[2] = (c << 1) & 0x1E;
			if (i == 0) {
				col[2] |= col[2] >> 3;
			} else {
				col[2] |= col[2] >> 4;
			}
			col[3] = (c >> 11) & 0x0E;
		}
	}
}

void unpack_modulations(const PVRTCBlock *p_block, int p_two_bpp, int r_values[8][16], int r_modes[8][16], int p_start_x, int p_start_y) {
	uint32_t modulation = p_block->data[0];
	const int mode = p_block->data[1] & 1;
	if (p_two_bpp) {
		if (mode) {
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 8; x++) {
					r_modes[y + p_start_y][x + p_start_x] = 1;
					if (((x ^ y) & 1) == 0) {
						r_values[y + p_start_y][x + p_start_x] = modulation & 3;
						modulation >>= 2;
					}
				}
			}
		} else {
			for (int y = 0; y < 4; y++) {
				for (int x = 0; x < 8; x++) {
					r_modes[y + p_start_y][x + p_start_x] = 0;
					r_values[y + p_start_y][x + p_start_x] = (modulation & 1) ? 3 : 0;
					modulation >>= 1;
				}
			}
		}
	} else {
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				r_modes[y + p_start_y][x + p_start_x] = mode;
				r_values[y + p_start_y][x + p_start_x] = modulation & 3;
				modulation >>= 2;
			}
		}
	}
}

void interpolate_colors(const int p_p[4], const int p_q[4], const int p_r[4], const int p_s[4], bool p_two_bpp, int p_x, int p_y, int r_result[4]) {
	int u, v, uscale;
	if (p_two_bpp) {
		u = ((p_x & 7) | ((~p_x & 4) << 1)) - 4;
		uscale = 8;
	} else {
		u = ((p_x & 3) | ((~p_x & 2) << 1)) - 2;
		uscale = 4;
	}
	v = ((p_y & 3) | ((~p_y & 2) << 1)) - 2;

	for (int k = 0; k < 4; k++) {
		const int t1 = p_p[k] * uscale + u * (p_q[k] - p_p[k]);
		const int t2 = p_r[k] * uscale + u * (p_s[k] - p_r[k]);
		r_result[k] = t1 * 4 + v * (t2 - t1);
	}
	if (p_two_bpp) {
		r_result[0] >>= 2;
		r_result[1] >>= 2;
		r_result[2] >>= 2;
		r_result[3] >>= 1;
	} else {
		r_result[0] >>= 1;
		r_result[1] >>= 1;
		r_result[2] >>= 1;
	}
	r_result[0] += r_result[0] >> 5;
	r_result[1] += r_result[1] >> 5;
	r_result[2] += r_result[2] >> 5;
	r_result[3] += r_result[3] >> 4;
}

void get_modulation_value(int p_x, int p_y, int p_two_bpp, const int p_values[8][16], const int p_modes[8][16], int *r_mod, int *r_punch_through) {
	const int y = (p_y & 3) | ((~p_y & 2) << 1);
	int x;
	if (p_two_bpp) {
		x = (p_x & 7) | ((~p_x & 4) << 1);
	} else {
		x = (p_x & 3) | ((~p_x & 2) << 1);
	}
	*r_punch_through = 0;

	if (p_modes[y][x] == 0) {
		*r_mod = rep_vals0[p_values[y][x]];
	} else if (p_two_bpp) {
		if (((x ^ y) & 1) == 0) {
			*r_mod = rep_vals0[p_values[y][x]];
		} else {
			*r_mod = (rep_vals0[p_values[y - 1][x]] + rep_vals0[p_values[y + 1][x]] + rep_vals0[p_values[y][x - 1]] + rep_vals0[p_values[y][x + 1]] + 2) / 4;
		}
	} else {
		*r_mod = rep_vals1[p_values[y][x]];
		*r_punch_through = p_values[y][x] == 2;
	}
}

void decompress_pvrtc(const PVRTCBlock *p_comp_img, bool p_two_bpp, int p_width, int p_height, uint8_t *p_dst) {
	if (p_width <= 0 || p_height <= 0) {
		return;
	}
	const int xbs = p_two_bpp ? 8 : 4;
	const int bw = MAX(2, p_width / xbs);
	const int bh = p_height < 8 ? 2 : p_height >> 2;

	int colors[2][2][2][4];
	int values[8][16];
	int modes[8][16];
	memset(colors, 0, sizeof(colors));
	memset(values, 0, sizeof(values));
	memset(modes, 0, sizeof(modes));
	const PVRTCBlock *prev[2][2] = { { nullptr, nullptr }, { nullptr, nullptr } };

	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			const int bx = CLAMP(x - xbs / 2, 0, p_width - 1) / xbs;
			const int bx1 = MIN(bx + 1, bw - 1);
			int by, by1;
			if (y < 2) {
				by = 0;
				by1 = 1;
			} else {
				by = MIN(y - 2, p_height - 1) / 4;
				by1 = MIN(by + 1, bh - 1);
			}

			const PVRTCBlock *blocks[2][2] = {
				{ p_comp_img + twiddle_uv(bh, bw, by, bx), p_comp_img + twiddle_uv(bh, bw, by, bx1) },
				{ p_comp_img + twiddle_uv(bh, bw, by1, bx), p_comp_img + twiddle_uv(bh, bw, by1, bx1) },
			};
			if (memcmp(blocks, prev, sizeof(blocks)) != 0) {
				for (int i = 0; i < 2; i++) {
					for (int j = 0; j < 2; j++) {
						unpack_block_colors(blocks[i][j], colors[i][j]);
						unpack_modulations(blocks[i][j], p_two_bpp, values, modes, j * xbs, 4 * i);
					}
				}
				memcpy(prev, blocks, sizeof(prev));
			}

			int a[4], b[4];
			interpolate_colors(colors[0][0][0], colors[0][1][0], colors[1][0][0], colors[1][1][0], p_two_bpp, x, y, a);
			interpolate_colors(colors[0][0][1], colors[0][1][1], colors[1][0][1], colors[1][1][1], p_two_bpp, x, y, b);
			int mod, pt;
			get_modulation_value(x, y, p_two_bpp, values, modes, &mod, &pt);

			uint8_t *out = p_dst + (size_t(y) * p_width + x) * 4;
			for (int k = 0; k < 4; k++) {
				out[k] = uint8_t((a[k] * 8 + mod * (b[k] - a[k])) >> 3);
			}
			if (pt) {
				out[3] = 0;
			}
		}
	}
}

void _pvrtc_decompress(Image *p_img) {
	ERR_FAIL_COND(p_img->get_format() != Image::FORMAT_PVRTC2 && p_img->get_format() != Image::FORMAT_PVRTC2A && p_img->get_format() != Image::FORMAT_PVRTC4 && p_img->get_format() != Image::FORMAT_PVRTC4A);

	const bool two_bpp = p_img->get_format() == Image::FORMAT_PVRTC2 || p_img->get_format() == Image::FORMAT_PVRTC2A;
	const int width = p_img->get_width();
	const int height = p_img->get_height();
	const int xbs = two_bpp ? 8 : 4;
	const int bw = MAX(2, width / xbs);
	const int bh = height < 8 ? 2 : height >> 2;
	// The decoder addresses blocks by Morton order and reads at least 2 x 2
	// of them: refused once here rather than reported for every pixel.
	ERR_FAIL_COND(!is_po2(uint32_t(bw)) || !is_po2(uint32_t(bh)));
	PoolVector<uint8_t> data = p_img->get_data();
	ERR_FAIL_COND(int64_t(data.size()) < int64_t(bw) * bh * 8);

	PoolVector<uint8_t> newdata;
	newdata.resize(width * height * 4);
	{
		PoolVector<uint8_t>::Write w = newdata.write();
		PoolVector<uint8_t>::Read r = data.read();
		decompress_pvrtc(reinterpret_cast<const PVRTCBlock *>(r.ptr()), two_bpp, width, height, w.ptr());
	}

	const bool make_mipmaps = p_img->has_mipmaps();
	p_img->create(width, height, false, Image::FORMAT_RGBA8, newdata);
	if (make_mipmaps) {
		p_img->generate_mipmaps();
	}
}

void _compress_pvrtc4(Image *p_img) {
	Ref<Image> img = p_img->duplicate();

	int new_width = img->get_width();
	int new_height = img->get_height();
	// Each side on its own to the next multiple of 8.
	if (new_width % 8) {
		new_width += 8 - new_width % 8;
	}
	if (new_height % 8) {
		new_height += 8 - new_height % 8;
	}
	if (new_width != img->get_width() || new_height != img->get_height()) {
		img->resize(new_width, new_height, Image::INTERPOLATE_BILINEAR);
	}
	img->convert(Image::FORMAT_RGBA8);
	ERR_FAIL_COND(img->get_format() != Image::FORMAT_RGBA8 || img->empty());
	// Every level of the result is encoded from the same level of the copy.
	if (!img->has_mipmaps()) {
		img->generate_mipmaps();
	}

	const bool use_alpha = img->detect_alpha() != Image::ALPHA_NONE;
	const Image::Format target_format = use_alpha ? Image::FORMAT_PVRTC4A : Image::FORMAT_PVRTC4;
	Ref<Image> result = memnew(Image(img->get_width(), img->get_height(), true, target_format));
	ERR_FAIL_COND(result->empty());

	PoolVector<uint8_t> src_data = img->get_data();
	PoolVector<uint8_t> dst_data = result->get_data();
	{
		PoolVector<uint8_t>::Read r = src_data.read();
		PoolVector<uint8_t>::Write w = dst_data.write();
		const int levels = result->get_mipmap_count();
		for (int i = 0; i <= levels; i++) {
			int ofs, size, width, height;
			img->get_mipmap_offset_size_and_dimensions(i, ofs, size, width, height);
			int dst_ofs, dst_size, dst_width, dst_height;
			result->get_mipmap_offset_size_and_dimensions(i, dst_ofs, dst_size, dst_width, dst_height);
			pvrtc_encode_rgba_4bpp(r.ptr() + ofs, width, height, dst_width, dst_height, use_alpha, w.ptr() + dst_ofs);
		}
	}

	p_img->create(result->get_width(), result->get_height(), result->has_mipmaps(), result->get_format(), dst_data);
}

ResourceFormatPVR::ResourceFormatPVR() {
	Image::_image_decompress_pvrtc = _pvrtc_decompress;
	Image::_image_compress_pvrtc4_func = _compress_pvrtc4;
	Image::_image_compress_pvrtc2_func = _compress_pvrtc4;
}
