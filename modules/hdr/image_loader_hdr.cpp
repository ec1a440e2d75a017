#include "modules/hdr/image_loader_hdr.h"

#include "core/os/file_access.h"

#include <cmath>

// One run-length encoded scanline into p_ptr (width pixels of 4 bytes);
// ERR_FILE_CORRUPT when a packet runs past the line or the file ends.
static Error _read_rle_scanline(FileAccess *f, uint8_t *p_ptr, int p_width) {
	for (int i = 0; i < 4; ++i) {
		int j = 0;
		while (j < p_width) {
			int count = f->get_8();
			ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
			if (count > 128) {
				count -= 128;
				const uint8_t value = f->get_8();
				ERR_FAIL_COND_V(count > p_width - j, ERR_FILE_CORRUPT);
				for (int z = 0; z < count; ++z) {
					p_ptr[(j++) * 4 + i] = value;
				}
			} else {
				ERR_FAIL_COND_V(count > p_width - j, ERR_FILE_CORRUPT);
				for (int z = 0; z < count; ++z) {
					p_ptr[(j++) * 4 + i] = f->get_8();
				}
			}
			ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
		}
	}
	return OK;
}

Error ImageLoaderHDR::load_image(Ref<Image> p_image, FileAccess *f, bool p_force_linear, float p_scale) {
	String header = f->get_token();
	ERR_FAIL_COND_V(header != "#?RADIANCE" && header != "#?RGBE", ERR_FILE_UNRECOGNIZED);

	while (true) {
		String line = f->get_line();
		ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_UNRECOGNIZED);
		if (line == "") {
			break;
		}
		if (line.begins_with("FORMAT=")) {
			if (line != "FORMAT=32-bit_rle_rgbe") {
				// Left for whoever reports next.
				ERR_EXPLAIN("Only 32-bit_rle_rgbe is supported for HDR files.");
				return ERR_FILE_UNRECOGNIZED;
			}
		} else if (line.begins_with("#")) {
			// Comment.
		} else {
			WARN_PRINT("Ignoring unsupported header information in HDR : " + line);
		}
	}

	String token = f->get_token();
	ERR_FAIL_COND_V(token != "-Y", ERR_FILE_CORRUPT);
	const int height = f->get_token().to_int();
	token = f->get_token();
	ERR_FAIL_COND_V(token != "+X", ERR_FILE_CORRUPT);
	const int width = f->get_line().to_int();
	// Checked before anything is allocated.
	ERR_FAIL_COND_V(width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE, ERR_FILE_CORRUPT);

	PoolVector<uint8_t> imgdata;
	if (imgdata.resize(width * height * 4) != OK) {
		return ERR_OUT_OF_MEMORY;
	}
	{
		PoolVector<uint8_t>::Write w = imgdata.write();
		uint8_t *ptr = w.ptr();

		if (width < 8 || width >= 32768) {
			// Flat data only.
			const int size = width * height * 4;
			ERR_FAIL_COND_V(f->get_buffer(ptr, size) != size, ERR_FILE_CORRUPT);
		} else {
			for (int y = 0; y < height; ++y) {
				uint8_t *line = ptr + size_t(y) * width * 4;
				const int c1 = f->get_8();
				const int c2 = f->get_8();
				const int c3 = f->get_8();
				ERR_FAIL_COND_V(f->eof_reached(), ERR_FILE_CORRUPT);
				if (c1 != 2 || c2 != 2 || (c3 & 0x80)) {
					// A flat scanline: these bytes begin its first pixel.
					line[0] = uint8_t(c1);
					line[1] = uint8_t(c2);
					line[2] = uint8_t(c3);
					line[3] = f->get_8();
					const int rest = (width - 1) * 4;
					ERR_FAIL_COND_V(f->get_buffer(line + 4, rest) != rest || f->eof_reached(), ERR_FILE_CORRUPT);
					continue;
				}
				const int len = (c3 << 8) | f->get_8();
				if (len != width) {
					ERR_EXPLAIN("invalid decoded scanline length, corrupt HDR");
					ERR_FAIL_V(ERR_FILE_CORRUPT);
				}
				Error err = _read_rle_scanline(f, line, width);
				if (err != OK) {
					return err;
				}
			}
		}

		const int pixels = width * height;
		for (int i = 0; i < pixels; i++) {
			uint8_t *px = ptr + i * 4;
			const float exp = std::pow(2.0f, float(px[3]) - 128.0f);
			Color c(px[0] * exp / 255.0f, px[1] * exp / 255.0f, px[2] * exp / 255.0f);
			if (p_force_linear) {
				c = c.to_linear();
			}
			const uint32_t packed = c.to_rgbe9995();
			px[0] = uint8_t(packed);
			px[1] = uint8_t(packed >> 8);
			px[2] = uint8_t(packed >> 16);
			px[3] = uint8_t(packed >> 24);
		}
	}

	p_image->create(width, height, false, Image::FORMAT_RGBE9995, imgdata);
	return OK;
}

void ImageLoaderHDR::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("hdr");
}
