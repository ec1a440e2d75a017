#ifndef TESTS_DRIVERS_PNG_FIXTURES_H
#define TESTS_DRIVERS_PNG_FIXTURES_H

// Small PNG streams written with libpng's own writer, so each fixture says
// in code what it holds: colour type, depth, palette, transparency and
// interlacing.

#include "core/dvector.h"

#include <png.h>

#include <cstring>
#include <string>
#include <vector>

struct PNGSpec {
	int width = 1;
	int height = 1;
	int depth = 8;
	int color_type = PNG_COLOR_TYPE_RGB_ALPHA;
	bool interlaced = false;
	std::vector<png_color> palette;
	std::vector<uint8_t> trns_alpha; // palette alphas
	int trns_grey = -1; // the transparent grey sample
	std::vector<uint8_t> rows; // packed rows, as libpng takes them
};

inline void _fixture_write(png_structp png, png_bytep data, png_size_t length) {
	std::string *out = static_cast<std::string *>(png_get_io_ptr(png));
	out->append(reinterpret_cast<const char *>(data), length);
}

inline std::string write_png(const PNGSpec &p_spec) {
	std::string out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return std::string();
	}
	png_set_write_fn(png, &out, _fixture_write, nullptr);
	png_set_IHDR(png, info, p_spec.width, p_spec.height, p_spec.depth, p_spec.color_type, p_spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
	if (!p_spec.palette.empty()) {
		png_set_PLTE(png, info, p_spec.palette.data(), int(p_spec.palette.size()));
	}
	if (!p_spec.trns_alpha.empty()) {
		png_set_tRNS(png, info, p_spec.trns_alpha.data(), int(p_spec.trns_alpha.size()), nullptr);
	} else if (p_spec.trns_grey >= 0) {
		png_color_16 grey = {};
		grey.gray = png_uint_16(p_spec.trns_grey);
		png_set_tRNS(png, info, nullptr, 0, &grey);
	}
	png_write_info(png, info);
	const size_t stride = p_spec.rows.size() / p_spec.height;
	std::vector<png_bytep> rows(p_spec.height);
	for (int i = 0; i < p_spec.height; i++) {
		rows[i] = const_cast<png_bytep>(p_spec.rows.data() + i * stride);
	}
	png_write_image(png, rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

inline PoolVector<uint8_t> pool_of(const std::string &p_bytes) {
	PoolVector<uint8_t> out;
	out.resize(int(p_bytes.size()));
	if (!p_bytes.empty()) {
		PoolVector<uint8_t>::Write w = out.write();
		memcpy(w.ptr(), p_bytes.data(), p_bytes.size());
	}
	return out;
}

inline std::string string_of(const PoolVector<uint8_t> &p_bytes) {
	PoolVector<uint8_t>::Read r = p_bytes.read();
	return std::string(reinterpret_cast<const char *>(r.ptr()), p_bytes.size());
}

// A 4x3 RGBA8 picture with a gradient and varied alpha.
inline std::vector<uint8_t> rgba_gradient(int p_width, int p_height) {
	std::vector<uint8_t> px;
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			px.push_back(uint8_t(x * 40));
			px.push_back(uint8_t(y * 60));
			px.push_back(uint8_t(x * y * 7 + 3));
			px.push_back(uint8_t(255 - x * 30 - y));
		}
	}
	return px;
}

#endif // TESTS_DRIVERS_PNG_FIXTURES_H
