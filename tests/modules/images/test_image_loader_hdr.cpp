#include "modules/hdr/image_loader_hdr.h"

#include "image_loader_helpers.h"

#include "core/image_helpers.h"
#include "core/os/memory.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

std::string hdr(const std::string &p_head, const std::string &p_pixels) {
	return p_head + p_pixels;
}

std::string pixels(int p_count, std::initializer_list<int> p_pixel) {
	std::string s;
	for (int i = 0; i < p_count; i++) {
		s += bytes_from(p_pixel);
	}
	return s;
}

uint32_t word(const Ref<Image> &p_image, int p_index) {
	const std::vector<int> b = bytes_of(**p_image, p_index * 4, 4);
	return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
}

} // namespace

TEST(ImageLoaderHDR, BothIdentifiersLoadFlatPixels) {
	ImageLoaderHDR loader;
	for (const char *id : { "#?RADIANCE", "#?RGBE" }) {
		SCOPED_TRACE(id);
		ErrorCapture capture;
		Ref<Image> image;
		const std::string file = hdr(std::string(id) + "\n# comment\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 4\n", pixels(8, { 128, 64, 32, 129 }));
		ASSERT_EQ(load_with(loader, file, image), OK);
		EXPECT_EQ(image->get_format(), Image::FORMAT_RGBE9995);
		EXPECT_EQ(image->get_width(), 4);
		EXPECT_EQ(image->get_height(), 2);
		EXPECT_FALSE(image->has_mipmaps());
		EXPECT_EQ(word(image, 7), Color(256 / 255.0f, 128 / 255.0f, 64 / 255.0f).to_rgbe9995());
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST(ImageLoaderHDR, PixelPackingAndForceLinear) {
	ImageLoaderHDR loader;
	const std::string head = "#?RADIANCE\n\n-Y 1 +X 1\n";
	Ref<Image> image;
	ASSERT_EQ(load_with(loader, hdr(head, bytes_from({ 255, 255, 255, 128 })), image), OK);
	EXPECT_EQ(word(image, 0), 0x84020100u);
	ASSERT_EQ(load_with(loader, hdr(head, bytes_from({ 255, 0, 0, 0 })), image), OK);
	EXPECT_EQ(word(image, 0) & 0x07FFFFFF, 0u);
	ASSERT_EQ(load_with(loader, hdr(head, bytes_from({ 128, 64, 32, 129 })), image, true), OK);
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGBE9995);
	EXPECT_EQ(word(image, 0), Color(256 / 255.0f, 128 / 255.0f, 64 / 255.0f).to_linear().to_rgbe9995());
}

TEST(ImageLoaderHDR, ScanlineForms) {
	ImageLoaderHDR loader;
	const std::string head16 = "#?RADIANCE\n\n-Y 1 +X 16\n";
	// Four run packets of 16, one per component.
	const std::string rle = bytes_from({ 2, 2, 0, 16, 144, 128, 144, 64, 144, 32, 144, 129 });
	// 2, 2 and a byte with the top bit set: flat data.
	const std::string flat_lookalike = bytes_from({ 2, 2, 0x80, 129 }) + pixels(15, { 2, 2, 0x80, 129 });
	std::string literal = bytes_from({ 2, 2, 0, 16 });
	for (int c = 0; c < 4; c++) {
		literal += bytes_from({ 16 }) + std::string(16, char(c == 3 ? 129 : 128));
	}
	Ref<Image> image;
	ASSERT_EQ(load_with(loader, hdr(head16, rle), image), OK);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(word(image, i), Color(256 / 255.0f, 128 / 255.0f, 64 / 255.0f).to_rgbe9995());
	}
	ASSERT_EQ(load_with(loader, hdr(head16, literal), image), OK);
	EXPECT_EQ(word(image, 15), Color(256 / 255.0f, 256 / 255.0f, 256 / 255.0f).to_rgbe9995());
	ASSERT_EQ(load_with(loader, hdr(head16, flat_lookalike), image), OK);
	EXPECT_EQ(word(image, 0), word(image, 15));
	// Four wide is read flat even when a line starts 2, 2.
	ASSERT_EQ(load_with(loader, hdr("#?RADIANCE\n\n-Y 1 +X 4\n", pixels(4, { 2, 2, 0, 132 })), image), OK);
	EXPECT_EQ(word(image, 3), Color(2 * 16 / 255.0f, 2 * 16 / 255.0f, 0).to_rgbe9995());
}

TEST(ImageLoaderHDR, HeaderLinesAndFailures) {
	ImageLoaderHDR loader;
	struct Case {
		const char *name;
		std::string file;
		Error error;
		std::vector<std::string> messages;
	};
	const std::string one = bytes_from({ 1, 1, 1, 128 });
	const Case cases[] = {
		{ "exposure line", "#?RADIANCE\nEXPOSURE=2\n\n-Y 1 +X 1\n" + one, OK, { "Ignoring unsupported header information in HDR : EXPOSURE=2" } },
		{ "other identifier", "#?PICTURE\n\n-Y 1 +X 1\n" + one, ERR_FILE_UNRECOGNIZED, { "Condition ' header != \"#?RADIANCE\" && header != \"#?RGBE\" ' is true. returned: ERR_FILE_UNRECOGNIZED" } },
		{ "XYZE", "#?RADIANCE\nFORMAT=32-bit_rle_xyze\n\n-Y 1 +X 1\n" + one, ERR_FILE_UNRECOGNIZED, {} },
		{ "end inside the header", "#?RADIANCE\nFORMAT=32-bit_rle_rgbe", ERR_FILE_UNRECOGNIZED, { "Condition ' f->eof_reached() ' is true. returned: ERR_FILE_UNRECOGNIZED" } },
		{ "+Y", "#?RADIANCE\n\n+Y 1 +X 1\n" + one, ERR_FILE_CORRUPT, { "Condition ' token != \"-Y\" ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "-X", "#?RADIANCE\n\n-Y 1 -X 1\n" + one, ERR_FILE_CORRUPT, { "Condition ' token != \"+X\" ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "width 0", "#?RADIANCE\n\n-Y 1 +X 0\n", ERR_FILE_CORRUPT, { "Condition ' width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "65535 a side", "#?RADIANCE\n\n-Y 65535 +X 65535\n" + one, ERR_FILE_CORRUPT, { "Condition ' width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "wrong line length", "#?RADIANCE\n\n-Y 1 +X 16\n" + bytes_from({ 2, 2, 0, 15 }), ERR_FILE_CORRUPT, { "Method/Function Failed, returning: ERR_FILE_CORRUPT" } },
		{ "run past the line", "#?RADIANCE\n\n-Y 1 +X 16\n" + bytes_from({ 2, 2, 0, 16, 145, 1 }), ERR_FILE_CORRUPT, { "Condition ' count > p_width - j ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "end inside a packed line", "#?RADIANCE\n\n-Y 1 +X 16\n" + bytes_from({ 2, 2, 0, 16, 144, 1, 0 }), ERR_FILE_CORRUPT, { "Condition ' f->eof_reached() ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "end inside flat data", "#?RADIANCE\n\n-Y 2 +X 2\n" + one, ERR_FILE_CORRUPT, { "Reading less data than requested", "Condition ' f->get_buffer(ptr, size) != size ' is true. returned: ERR_FILE_CORRUPT" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		const uint64_t before = Memory::get_mem_max_usage();
		Ref<Image> image;
		EXPECT_EQ(load_with(loader, c.file, image), c.error);
		EXPECT_EQ(capture.texts(), c.messages);
		EXPECT_EQ(image->empty(), c.error != OK);
		EXPECT_LT(Memory::get_mem_max_usage() - before, 1u << 20);
	}
}
