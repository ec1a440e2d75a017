#include "modules/tga/image_loader_tga.h"

#include "core/os/file_access.h"

#include <cstring>

static_assert(sizeof(ImageLoaderTGA::tga_header_s) == 18, "the TGA header is 18 bytes");

Error ImageLoaderTGA::decode_tga_rle(const uint8_t *p_compressed_buffer, size_t p_compressed_size, size_t p_pixel_size, uint8_t *p_uncompressed_buffer, size_t p_output_size) {
	size_t compressed_pos = 0;
	size_t output_pos = 0;
	while (output_pos < p_output_size) {
		ERR_FAIL_COND_V(compressed_pos >= p_compressed_size, ERR_FILE_CORRUPT);
		const uint8_t c = p_compressed_buffer[compressed_pos++];
		const size_t count = (c & 0x7f) + 1;
		const size_t bytes = count * p_pixel_size;
		ERR_FAIL_COND_V(bytes > p_output_size - output_pos, ERR_FILE_CORRUPT);
		if (c & 0x80) {
			ERR_FAIL_COND_V(p_pixel_size > p_compressed_size - compressed_pos, ERR_FILE_CORRUPT);
			const uint8_t *pixel = p_compressed_buffer + compressed_pos;
			compressed_pos += p_pixel_size;
			for (size_t i = 0; i < count; i++) {
				memcpy(p_uncompressed_buffer + output_pos, pixel, p_pixel_size);
				output_pos += p_pixel_size;
			}
		} else {
			ERR_FAIL_COND_V(bytes > p_compressed_size - compressed_pos, ERR_FILE_CORRUPT);
			memcpy(p_uncompressed_buffer + output_pos, p_compressed_buffer + compressed_pos, bytes);
			compressed_pos += bytes;
			output_pos += bytes;
		}
	}
	return OK;
}

Error ImageLoaderTGA::convert_to_image(Ref<Image> p_image, const uint8_t *p_buffer, const tga_header_s &p_header, const uint8_t *p_palette, int p_palette_length, bool p_is_monochrome) {
	const int width = p_header.image_width;
	const int height = p_header.image_height;
	const int pixel_size = p_header.pixel_depth >> 3;

	if (pixel_size == 1 && !p_is_monochrome) {
		if (p_header.color_map_depth != 24) {
			return ERR_INVALID_DATA;
		}
		// A mapped read with no map read is a broken file, never a read past
		// the buffer.
		ERR_FAIL_COND_V(!p_palette || p_palette_length <= 0, ERR_FILE_CORRUPT);
	}

	const bool top_to_bottom = p_header.image_descriptor & 0x20;
	const bool right_to_left = p_header.image_descriptor & 0x10;
	const int y_start = top_to_bottom ? 0 : height - 1;
	const int y_step = top_to_bottom ? 1 : -1;
	const int x_start = right_to_left ? width - 1 : 0;
	const int x_step = right_to_left ? -1 : 1;

	PoolVector<uint8_t> image_data;
	if (image_data.resize(width * height * 4) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	{
	PoolVector<uint8_t>::Write w = image_data.write();
	uint8_t *out = w.ptr();
	const uint8_t *src = p_buffer;

	int y = y_start;
	for (int row = 0; row < height; row++, y += y_step) {
		int x = x_start;
		for (int col = 0; col < width; col++, x += x_step) {
			uint8_t *px = out + (size_t(y) * width + x) * 4;
			switch (pixel_size) {
				case 1: {
					const uint8_t v = *src++;
					if (p_is_monochrome) {
						px[0] = px[1] = px[2] = v;
					} else {
						ERR_FAIL_COND_V(v >= p_palette_length, ERR_FILE_CORRUPT);
						px[0] = p_palette[v * 3 + 2];
						px[1] = p_palette[v * 3 + 1];
						px[2] = p_palette[v * 3 + 0];
					}
					px[3] = 0xff;
				} break;
				case 3:
					px[0] = src[2];
					px[1] = src[1];
					px[2] = src[0];
					px[3] = 0xff;
					src += 3;
					break;
				default:
					px[0] = src[2];
					px[1] = src[1];
					px[2] = src[0];
					px[3] = src[3];
					src += 4;
					break;
			}
		}
	}
	}

	p_image->create(width, height, false, Image::FORMAT_RGBA8, image_data);
	return OK;
}

Error ImageLoaderTGA::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	const int64_t src_image_len = int64_t(f->get_len());
	ERR_FAIL_COND_V(src_image_len == 0, ERR_FILE_CORRUPT);
	ERR_FAIL_COND_V(src_image_len < (int)sizeof(tga_header_s), ERR_FILE_CORRUPT);

	tga_header_s tga_header;
	tga_header.id_length = f->get_8();
	tga_header.color_map_type = f->get_8();
	tga_header.image_type = f->get_8();
	tga_header.first_color_entry = f->get_16();
	tga_header.color_map_length = f->get_16();
	tga_header.color_map_depth = f->get_8();
	tga_header.x_origin = f->get_16();
	tga_header.y_origin = f->get_16();
	tga_header.image_width = f->get_16();
	tga_header.image_height = f->get_16();
	tga_header.pixel_depth = f->get_8();
	tga_header.image_descriptor = f->get_8();

	const bool is_encoded = tga_header.image_type == TGA_TYPE_RLE_INDEXED || tga_header.image_type == TGA_TYPE_RLE_RGB || tga_header.image_type == TGA_TYPE_RLE_MONOCHROME;
	const bool has_color_map = tga_header.image_type == TGA_TYPE_RLE_INDEXED || tga_header.image_type == TGA_TYPE_INDEXED;
	const bool is_monochrome = (tga_header.image_type & ~8) == TGA_TYPE_MONOCHROME;

	Error err = OK;
	if (tga_header.image_type == TGA_TYPE_NO_DATA) {
		err = FAILED;
	}
	if (has_color_map) {
		if (tga_header.color_map_length > 256 || tga_header.color_map_depth != 24 || tga_header.color_map_type != 1) {
			err = FAILED;
		}
	} else if (tga_header.color_map_type) {
		err = FAILED;
	}
	if (tga_header.image_width == 0 || tga_header.image_height == 0) {
		err = FAILED;
	}
	if (tga_header.pixel_depth != 8 && tga_header.pixel_depth != 24 && tga_header.pixel_depth != 32) {
		err = FAILED;
	}
	if (err != OK) {
		f->close();
		return err;
	}
	if (tga_header.image_width > MAX_SIDE || tga_header.image_height > MAX_SIDE) {
		f->close();
		return ERR_FILE_CORRUPT;
	}

	f->seek(f->get_position() + tga_header.id_length);

	PoolVector<uint8_t> palette;
	int palette_length = 0;
	if (has_color_map) {
		palette_length = tga_header.color_map_length;
		const int color_map_size = palette_length * (tga_header.color_map_depth >> 3);
		palette.resize(color_map_size);
		PoolVector<uint8_t>::Write pw = palette.write();
		if (f->get_buffer(pw.ptr(), color_map_size) != color_map_size) {
			f->close();
			return ERR_FILE_CORRUPT;
		}
	}

	const int64_t position = int64_t(f->get_position());
	const int64_t rest = position < src_image_len ? src_image_len - position : 0;
	const size_t pixel_size = tga_header.pixel_depth >> 3;
	const size_t data_size = size_t(tga_header.image_width) * tga_header.image_height * pixel_size;
	// Raw data must cover the image before anything is allocated for it.
	if (!is_encoded && uint64_t(rest) < data_size) {
		f->close();
		return ERR_FILE_CORRUPT;
	}

	PoolVector<uint8_t> src_image;
	if (src_image.resize(int(rest)) != OK) {
		f->close();
		return ERR_OUT_OF_MEMORY;
	}
	PoolVector<uint8_t>::Write src_w = src_image.write();
	const int read = f->get_buffer(src_w.ptr(), int(rest));

	PoolVector<uint8_t>::Read pr = palette.read();
	if (is_encoded) {
		PoolVector<uint8_t> uncompressed;
		if (uncompressed.resize(int(data_size)) != OK) {
			f->close();
			return ERR_OUT_OF_MEMORY;
		}
		PoolVector<uint8_t>::Write uw = uncompressed.write();
		err = decode_tga_rle(src_w.ptr(), size_t(read), pixel_size, uw.ptr(), data_size);
		if (err == OK) {
			err = convert_to_image(p_image, uw.ptr(), tga_header, pr.ptr(), palette_length, is_monochrome);
		}
	} else {
		err = convert_to_image(p_image, src_w.ptr(), tga_header, pr.ptr(), palette_length, is_monochrome);
	}
	f->close();
	return err;
}

void ImageLoaderTGA::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("tga");
}
