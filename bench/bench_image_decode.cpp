// Image decoding: the same PNG streams through Image::load_png_from_buffer
// and through libpng called directly with the same transforms; the same
// JPEG through Image::load_jpg_from_buffer and libjpeg-turbo to RGBA; the
// same lossy WebP through Image::lossy_unpacker and libwebp into one
// buffer. Pairs are named Engine/... and LibPNG/..., LibJPEG/... or
// LibWebP/... so the ratios read off the table.

#include "bench/bench_setup.h"
#include "core/image.h"
#include "drivers/png/image_loader_png.h"
#include "modules/jpg/image_loader_jpegd.h"
#include "modules/webp/image_loader_webp.h"

#include <benchmark/benchmark.h>
#include <png.h>

#include <cstdio>

#include <jpeglib.h>
#include <webp/decode.h>
#include <webp/encode.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

const int SIDE = 2048;

// Gradients with discs and stripes: compresses like artwork, not noise.
std::vector<uint8_t> picture(int p_channels) {
	std::vector<uint8_t> px(size_t(SIDE) * SIDE * p_channels);
	for (int y = 0; y < SIDE; y++) {
		for (int x = 0; x < SIDE; x++) {
			uint8_t *p = &px[(size_t(y) * SIDE + x) * p_channels];
			int dx = (x % 512) - 256, dy = (y % 512) - 256;
			bool disc = dx * dx + dy * dy < 150 * 150;
			bool stripe = ((x + y) / 64) % 2 == 0;
			p[0] = uint8_t(disc ? 230 : x / 8);
			p[1] = uint8_t(stripe ? y / 8 : 40);
			p[2] = uint8_t(disc ? 30 : (x + y) / 16);
			if (p_channels == 4) {
				p[3] = uint8_t(disc ? 255 : 128 + (x / 16) % 128);
			}
		}
	}
	return px;
}

void append(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	static_cast<std::string *>(png_get_io_ptr(p_png))->append(reinterpret_cast<char *>(p_data), p_length);
}

std::string encode(int p_channels) {
	std::vector<uint8_t> px = picture(p_channels);
	std::string out;
	png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_write_struct(&png, &info);
		return std::string();
	}
	png_set_write_fn(png, &out, append, nullptr);
	png_set_IHDR(png, info, SIDE, SIDE, 8, p_channels == 4 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
	png_write_info(png, info);
	std::vector<png_bytep> rows(SIDE);
	for (int i = 0; i < SIDE; i++) {
		rows[i] = &px[size_t(i) * SIDE * p_channels];
	}
	png_write_image(png, rows.data());
	png_write_end(png, nullptr);
	png_destroy_write_struct(&png, &info);
	return out;
}

const std::string &stream(int p_channels) {
	static const std::string rgb = encode(3);
	static const std::string rgba = encode(4);
	return p_channels == 4 ? rgba : rgb;
}

struct Cursor {
	const std::string *bytes;
	size_t offset;
};

void read(png_structp p_png, png_bytep p_data, png_size_t p_length) {
	Cursor *c = static_cast<Cursor *>(png_get_io_ptr(p_png));
	size_t n = std::min(p_length, c->bytes->size() - c->offset);
	memcpy(p_data, c->bytes->data() + c->offset, n);
	memset(p_data + n, 0, p_length - n);
	c->offset += n;
}

// libpng alone: the loader's transforms, rows straight into one buffer.
bool decode_direct(const std::string &p_bytes, std::vector<uint8_t> &r_pixels) {
	Cursor cursor = { &p_bytes, 0 };
	png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
	png_infop info = png_create_info_struct(png);
	if (setjmp(png_jmpbuf(png))) {
		png_destroy_read_struct(&png, &info, nullptr);
		return false;
	}
	png_set_read_fn(png, &cursor, read);
	png_read_info(png, info);
	png_uint_32 w, h;
	int depth, color;
	png_get_IHDR(png, info, &w, &h, &depth, &color, nullptr, nullptr, nullptr);
	bool update = false;
	if (depth < 8) {
		png_set_packing(png);
		if (color == PNG_COLOR_TYPE_GRAY) {
			png_set_expand_gray_1_2_4_to_8(png);
		}
		update = true;
	}
	if (color == PNG_COLOR_TYPE_PALETTE) {
		png_set_palette_to_rgb(png);
		update = true;
	}
	if (depth > 8) {
		png_set_strip_16(png);
		update = true;
	}
	if (png_get_valid(png, info, PNG_INFO_tRNS)) {
		png_set_tRNS_to_alpha(png);
		update = true;
	}
	if (update) {
		png_read_update_info(png, info);
	}
	size_t stride = png_get_rowbytes(png, info);
	r_pixels.resize(stride * h);
	std::vector<png_bytep> rows(h);
	for (png_uint_32 i = 0; i < h; i++) {
		rows[i] = &r_pixels[i * stride];
	}
	png_read_image(png, rows.data());
	png_destroy_read_struct(&png, &info, nullptr);
	return true;
}

void setup() {
	setup_core();
	static ImageLoaderPNG *loader = new ImageLoaderPNG;
	static ImageLoaderJPG *jpg = new ImageLoaderJPG;
	static ImageLoaderWEBP *webp = new ImageLoaderWEBP;
	(void)loader;
	(void)jpg;
	(void)webp;
}

// The RGB picture as a JPEG at quality 90.
const std::string &jpeg_stream() {
	static const std::string bytes = [] {
		std::vector<uint8_t> px = picture(3);
		jpeg_compress_struct ci;
		jpeg_error_mgr err;
		unsigned char *out = nullptr;
		unsigned long size = 0;
		ci.err = jpeg_std_error(&err);
		jpeg_create_compress(&ci);
		jpeg_mem_dest(&ci, &out, &size);
		ci.image_width = SIDE;
		ci.image_height = SIDE;
		ci.input_components = 3;
		ci.in_color_space = JCS_RGB;
		jpeg_set_defaults(&ci);
		jpeg_set_quality(&ci, 90, TRUE);
		jpeg_start_compress(&ci, TRUE);
		while (ci.next_scanline < ci.image_height) {
			JSAMPROW row = &px[size_t(ci.next_scanline) * SIDE * 3];
			jpeg_write_scanlines(&ci, &row, 1);
		}
		jpeg_finish_compress(&ci);
		jpeg_destroy_compress(&ci);
		std::string s(reinterpret_cast<char *>(out), size);
		free(out);
		return s;
	}();
	return bytes;
}

// The RGBA picture as a lossy WebP at quality 75, behind the "WEBP" marker.
const std::string &webp_packed() {
	static const std::string bytes = [] {
		std::vector<uint8_t> px = picture(4);
		uint8_t *out = nullptr;
		size_t size = WebPEncodeRGBA(px.data(), SIDE, SIDE, SIDE * 4, 75, &out);
		std::string s = "WEBP" + std::string(reinterpret_cast<char *>(out), size);
		WebPFree(out);
		return s;
	}();
	return bytes;
}

PoolVector<uint8_t> pool_of(const std::string &p_bytes) {
	PoolVector<uint8_t> bytes;
	bytes.resize(int(p_bytes.size()));
	PoolVector<uint8_t>::Write w = bytes.write();
	memcpy(w.ptr(), p_bytes.data(), p_bytes.size());
	return bytes;
}

void Engine_JPEG_RGBA(benchmark::State &state) {
	setup();
	PoolVector<uint8_t> bytes = pool_of(jpeg_stream());
	for (auto _ : state) {
		Ref<Image> image;
		image.instance();
		if (image->load_jpg_from_buffer(bytes) != OK || image->get_width() != SIDE) {
			state.SkipWithError("decode failed");
			break;
		}
		benchmark::DoNotOptimize(image->get_data().size());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

// libjpeg-turbo alone, to RGBA rows in one buffer.
void LibJPEG_JPEG_RGBA(benchmark::State &state) {
	const std::string &s = jpeg_stream();
	for (auto _ : state) {
		jpeg_decompress_struct info;
		jpeg_error_mgr err;
		info.err = jpeg_std_error(&err);
		jpeg_create_decompress(&info);
		jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(s.data()), s.size());
		jpeg_read_header(&info, TRUE);
		info.out_color_space = JCS_EXT_RGBA;
		jpeg_start_decompress(&info);
		std::vector<uint8_t> pixels(size_t(info.output_width) * info.output_height * 4);
		while (info.output_scanline < info.output_height) {
			JSAMPROW row = &pixels[size_t(info.output_scanline) * info.output_width * 4];
			jpeg_read_scanlines(&info, &row, 1);
		}
		jpeg_finish_decompress(&info);
		jpeg_destroy_decompress(&info);
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

void Engine_WebP_RGBA(benchmark::State &state) {
	setup();
	PoolVector<uint8_t> bytes = pool_of(webp_packed());
	for (auto _ : state) {
		Ref<Image> image = Image::lossy_unpacker(bytes);
		if (image.is_null() || image->get_width() != SIDE) {
			state.SkipWithError("decode failed");
			break;
		}
		benchmark::DoNotOptimize(image->get_data().size());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

// libwebp alone: features, then RGBA into one buffer.
void LibWebP_WebP_RGBA(benchmark::State &state) {
	const std::string &s = webp_packed();
	const uint8_t *data = reinterpret_cast<const uint8_t *>(s.data()) + 4;
	const size_t size = s.size() - 4;
	for (auto _ : state) {
		WebPBitstreamFeatures features;
		if (WebPGetFeatures(data, size, &features) != VP8_STATUS_OK) {
			state.SkipWithError("decode failed");
			break;
		}
		std::vector<uint8_t> pixels(size_t(features.width) * features.height * 4);
		if (!WebPDecodeRGBAInto(data, size, pixels.data(), pixels.size(), features.width * 4)) {
			state.SkipWithError("decode failed");
			break;
		}
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * 4);
}

void engine_decode(benchmark::State &state, int p_channels) {
	setup();
	PoolVector<uint8_t> bytes;
	const std::string &s = stream(p_channels);
	bytes.resize(int(s.size()));
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), s.data(), s.size());
	}
	for (auto _ : state) {
		Ref<Image> image;
		image.instance();
		if (image->load_png_from_buffer(bytes) != OK || image->get_width() != SIDE) {
			state.SkipWithError("decode failed");
			break;
		}
		benchmark::DoNotOptimize(image->get_data().size());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * p_channels);
}

void libpng_decode(benchmark::State &state, int p_channels) {
	const std::string &s = stream(p_channels);
	for (auto _ : state) {
		std::vector<uint8_t> pixels;
		if (!decode_direct(s, pixels)) {
			state.SkipWithError("decode failed");
			break;
		}
		benchmark::DoNotOptimize(pixels.data());
	}
	state.SetBytesProcessed(int64_t(state.iterations()) * SIDE * SIDE * p_channels);
}

void Engine_PNG_RGBA(benchmark::State &state) { engine_decode(state, 4); }
void LibPNG_PNG_RGBA(benchmark::State &state) { libpng_decode(state, 4); }
void Engine_PNG_RGB(benchmark::State &state) { engine_decode(state, 3); }
void LibPNG_PNG_RGB(benchmark::State &state) { libpng_decode(state, 3); }

} // namespace

BENCHMARK(Engine_PNG_RGBA)->Name("Engine/PNG_RGBA")->Unit(benchmark::kMillisecond);
BENCHMARK(LibPNG_PNG_RGBA)->Name("LibPNG/PNG_RGBA")->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_PNG_RGB)->Name("Engine/PNG_RGB")->Unit(benchmark::kMillisecond);
BENCHMARK(LibPNG_PNG_RGB)->Name("LibPNG/PNG_RGB")->Unit(benchmark::kMillisecond);

BENCHMARK(Engine_JPEG_RGBA)->Name("Engine/JPEG_RGBA")->Unit(benchmark::kMillisecond);
BENCHMARK(LibJPEG_JPEG_RGBA)->Name("LibJPEG/JPEG_RGBA")->Unit(benchmark::kMillisecond);
BENCHMARK(Engine_WebP_RGBA)->Name("Engine/WebP_RGBA")->Unit(benchmark::kMillisecond);
BENCHMARK(LibWebP_WebP_RGBA)->Name("LibWebP/WebP_RGBA")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
