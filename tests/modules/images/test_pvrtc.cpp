#include "modules/pvr/texture_loader_pvr.h"

#include "core/image_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

PVRTCBlock block(uint32_t p_modulation, uint32_t p_colors) {
	PVRTCBlock b;
	b.data[0] = p_modulation;
	b.data[1] = p_colors;
	return b;
}

// Opaque colours: A = (r, g, b4 << 1) and B = (r, g, b), 5 bits each.
uint32_t opaque(int p_ar, int p_ag, int p_ab4, int p_br, int p_bg, int p_bb, int p_mode = 0) {
	const uint32_t a = 0x8000 | (p_ar << 10) | (p_ag << 5) | (p_ab4 << 1) | p_mode;
	const uint32_t b = 0x8000 | (p_br << 10) | (p_bg << 5) | p_bb;
	return (b << 16) | a;
}

std::vector<int> pixel(const std::vector<uint8_t> &p_rgba, int p_width, int p_x, int p_y) {
	const uint8_t *p = &p_rgba[(p_y * p_width + p_x) * 4];
	return { p[0], p[1], p[2], p[3] };
}

// The four blocks of an 8 x 8 4-bpp level in Morton order: (0,0), (0,1)
// below it, (1,0) right of it, (1,1).
std::vector<uint8_t> decode_8x8(const PVRTCBlock p_blocks[4]) {
	std::vector<uint8_t> out(8 * 8 * 4);
	decompress_pvrtc(p_blocks, false, 8, 8, out.data());
	return out;
}

} // namespace

TEST(PVRTC, TwiddleInterleavesAndAppendsTheLongerSide) {
	const uint32_t cases[][5] = {
		{ 4, 4, 1, 2, 9 },
		{ 2, 8, 1, 5, 11 },
		{ 2, 8, 1, 6, 13 },
		{ 8, 2, 5, 1, 11 },
		{ 1, 1, 0, 0, 0 },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c[0] << " " << c[1] << " " << c[2] << " " << c[3]);
		EXPECT_EQ(twiddle_uv(c[0], c[1], c[2], c[3]), c[4]);
	}
	ErrorCapture capture;
	EXPECT_EQ(twiddle_uv(6, 4, 1, 1), 0u);
	EXPECT_EQ(twiddle_uv(4, 4, 4, 1), 0u);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !is_po2(p_height) ' is true. returned: 0", "Condition ' p_y >= p_height ' is true. returned: 0" }));
}

TEST(PVRTC, ColoursUnpackWithTheirTopBitsRepeated) {
	int colors[2][4];
	// Opaque A with blue bits 1-4 all set.
	PVRTCBlock b = block(0, opaque(0, 0, 15, 0, 0, 0));
	unpack_block_colors(&b, colors);
	EXPECT_EQ(colors[0][2], 31);
	EXPECT_EQ(colors[0][3], 15);
	// Translucent B with blue bits 3..0 = 1000; A stays zero.
	b = block(0, uint32_t(0x0008) << 16);
	unpack_block_colors(&b, colors);
	EXPECT_EQ(colors[1][2], 17);
	EXPECT_EQ(colors[1][3], 0);
	EXPECT_EQ(std::vector<int>(colors[0], colors[0] + 4), std::vector<int>({ 0, 0, 0, 0 }));
	// Translucent alpha 3 bits at 12-14: 7 unpacks to 14.
	b = block(0, uint32_t(0x7000) << 16);
	unpack_block_colors(&b, colors);
	EXPECT_EQ(colors[1][3], 14);
}

TEST(PVRTC, PunchThroughValueTwoHasWeightFourAndNoAlpha) {
	int values[8][16] = {};
	int modes[8][16] = {};
	PVRTCBlock b = block(0xAAAAAAAA, opaque(0, 0, 0, 31, 31, 31, 1));
	unpack_modulations(&b, false, values, modes, 4, 4);
	int mod, pt;
	get_modulation_value(0, 0, false, values, modes, &mod, &pt);
	EXPECT_EQ(mod, 4);
	EXPECT_EQ(pt, 1);

	const PVRTCBlock blocks[4] = { b, b, b, b };
	std::vector<uint8_t> out = decode_8x8(blocks);
	EXPECT_EQ(pixel(out, 8, 3, 3), std::vector<int>({ 127, 127, 127, 0 }));

	const PVRTCBlock threes[4] = { block(0xFFFFFFFF, b.data[1]), block(0xFFFFFFFF, b.data[1]), block(0xFFFFFFFF, b.data[1]), block(0xFFFFFFFF, b.data[1]) };
	out = decode_8x8(threes);
	EXPECT_EQ(pixel(out, 8, 5, 6), std::vector<int>({ 255, 255, 255, 255 }));
}

TEST(PVRTC, ModulationWindowIgnoresTheEdgeClamp) {
	// Equal colours; the upper blocks modulate fully to B, the lower ones
	// not at all.
	const uint32_t colors = opaque(31, 0, 0, 0, 0, 31);
	const PVRTCBlock blocks[4] = {
		block(0xFFFFFFFF, colors), // (0, 0)
		block(0, colors), // (0, 1)
		block(0xFFFFFFFF, colors), // (1, 0)
		block(0, colors), // (1, 1)
	};
	const std::vector<uint8_t> out = decode_8x8(blocks);
	const std::vector<int> a = { 255, 0, 0, 255 };
	const std::vector<int> b = { 0, 0, 255, 255 };
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			SCOPED_TRACE(testing::Message() << x << "," << y);
			EXPECT_EQ(pixel(out, 8, x, y), (y >= 2 && y < 4) ? b : a);
		}
	}
}

TEST(PVRTC, TwoBppDirectBlocks) {
	const uint32_t colors = opaque(31, 0, 0, 0, 31, 0);
	for (uint32_t bits : { 0u, 0xFFFFFFFFu }) {
		SCOPED_TRACE(bits);
		const PVRTCBlock blocks[4] = { block(bits, colors), block(bits, colors), block(bits, colors), block(bits, colors) };
		std::vector<uint8_t> out(16 * 8 * 4);
		decompress_pvrtc(blocks, true, 16, 8, out.data());
		EXPECT_EQ(pixel(out, 16, 9, 5), bits ? std::vector<int>({ 0, 255, 0, 255 }) : std::vector<int>({ 255, 0, 0, 255 }));
	}
}

TEST(PVRTC, DecompressHookKeepsTheChainAndRefusesBadData) {
	ErrorCapture capture;
	Ref<Image> image = make_image(32, 32, true, Image::FORMAT_PVRTC4);
	_pvrtc_decompress(image.ptr());
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
	EXPECT_EQ(image->get_width(), 32);
	EXPECT_TRUE(image->has_mipmaps());
	EXPECT_TRUE(capture.errors.empty());

	// 96 x 96 has 24 x 24 blocks: refused once, unchanged.
	Ref<Image> odd = make_image(96, 96, false, Image::FORMAT_PVRTC4);
	_pvrtc_decompress(odd.ptr());
	EXPECT_EQ(odd->get_format(), Image::FORMAT_PVRTC4);
	EXPECT_EQ(capture.errors.size(), 1u);

	Ref<Image> rgba = make_image(8, 8, false, Image::FORMAT_RGBA8);
	_pvrtc_decompress(rgba.ptr());
	EXPECT_EQ(capture.last().text, "Condition ' p_img->get_format() != Image::FORMAT_PVRTC2 && p_img->get_format() != Image::FORMAT_PVRTC2A && p_img->get_format() != Image::FORMAT_PVRTC4 && p_img->get_format() != Image::FORMAT_PVRTC4A ' is true.");
}

namespace {

// A smooth picture: a diagonal gradient in every channel.
Ref<Image> gradient(int p_width, int p_height, bool p_alpha) {
	Ref<Image> image = make_image(p_width, p_height, false, Image::FORMAT_RGBA8);
	image->lock();
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			const float u = float(x) / p_width;
			const float v = float(y) / p_height;
			image->set_pixel(x, y, Color(u, v, 1 - u * 0.5f, p_alpha ? 0.25f + v * 0.5f : 1));
		}
	}
	image->unlock();
	return image;
}

// The largest channel difference of level 0 and the mean one, away from
// the first two rows and columns: the decoder blends those with the second
// block row or column, which no encoder can undo.
void errors(const Ref<Image> &p_a, const Ref<Image> &p_b, int &r_max, double &r_mean) {
	const int w = p_a->get_width();
	const std::vector<int> a = bytes_of(**p_a, 0, w * p_a->get_height() * 4);
	const std::vector<int> b = bytes_of(**p_b, 0, w * p_b->get_height() * 4);
	r_max = 0;
	r_mean = 0;
	int count = 0;
	for (size_t i = 0; i < a.size(); i++) {
		const int x = int(i / 4) % w;
		const int y = int(i / 4) / w;
		if (x < 2 || y < 2) {
			continue;
		}
		r_max = std::max(r_max, std::abs(a[i] - b[i]));
		r_mean += std::abs(a[i] - b[i]);
		count++;
	}
	r_mean /= count;
}

} // namespace

TEST(PVRTC, CompressionRoundTripsWithinTheBound) {
	ResourceFormatPVR hooks;
	struct Case {
		const char *name;
		Ref<Image> image;
		Image::Format format;
	};
	Ref<Image> flat = make_image(16, 16, false, Image::FORMAT_RGBA8);
	flat->fill(Color(0.2f, 0.6f, 0.8f));
	const Case cases[] = {
		{ "flat", flat, Image::FORMAT_PVRTC4 },
		{ "opaque gradient", gradient(64, 64, false), Image::FORMAT_PVRTC4 },
		{ "translucent gradient", gradient(32, 64, true), Image::FORMAT_PVRTC4A },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (Image::CompressMode mode : { Image::COMPRESS_PVRTC4, Image::COMPRESS_PVRTC2 }) {
			Ref<Image> compressed = c.image->duplicate();
			ASSERT_EQ(compressed->compress(mode, Image::COMPRESS_SOURCE_GENERIC, 0.7f), OK);
			EXPECT_EQ(compressed->get_format(), c.format);
			EXPECT_TRUE(compressed->has_mipmaps());
			EXPECT_EQ(compressed->get_width(), c.image->get_width());
			Ref<Image> back = compressed->duplicate();
			ASSERT_EQ(back->decompress(), OK);
			ASSERT_EQ(back->get_format(), Image::FORMAT_RGBA8);
			int worst;
			double mean;
			errors(back, c.image, worst, mean);
			// Measured: flat 5 and 2.0, opaque 8 and 1.1, translucent 16
			// and 3.5.
			EXPECT_LE(worst, 16);
			EXPECT_LE(mean, 4.0);
		}
	}
}

TEST(PVRTC, CompressionSizesAndModesAgree) {
	ResourceFormatPVR hooks;
	struct Case {
		int width, height;
		bool mipmaps;
		int out_width, out_height;
	};
	const Case cases[] = {
		{ 100, 100, true, 104, 104 },
		{ 64, 64, true, 64, 64 },
		{ 64, 30, false, 64, 32 },
		{ 4, 4, false, 8, 8 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
		Ref<Image> four = gradient(c.width, c.height, false);
		if (c.mipmaps) {
			four->generate_mipmaps();
		}
		Ref<Image> two = four->duplicate();
		four->compress(Image::COMPRESS_PVRTC4, Image::COMPRESS_SOURCE_GENERIC, 0.7f);
		two->compress(Image::COMPRESS_PVRTC2, Image::COMPRESS_SOURCE_GENERIC, 0.7f);
		EXPECT_EQ(four->get_width(), c.out_width);
		EXPECT_EQ(four->get_height(), c.out_height);
		EXPECT_TRUE(four->has_mipmaps());
		EXPECT_EQ(bytes_of(**four), bytes_of(**two));
	}
}
