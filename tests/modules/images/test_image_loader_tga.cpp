#include "modules/tga/image_loader_tga.h"

#include "image_loader_helpers.h"

#include "core/image_helpers.h"
#include "core/os/memory.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

std::string tga(int p_type, int p_width, int p_height, int p_depth, int p_descriptor, const std::string &p_data, const std::string &p_map = "", int p_map_length = 0) {
	std::string s;
	s.push_back(0); // id length
	s.push_back(char(p_map.empty() && p_map_length == 0 ? 0 : 1));
	s.push_back(char(p_type));
	put16(s, 0);
	put16(s, uint32_t(p_map_length));
	s.push_back(char(p_map_length ? 24 : 0));
	put16(s, 0);
	put16(s, 0);
	put16(s, uint32_t(p_width));
	put16(s, uint32_t(p_height));
	s.push_back(char(p_depth));
	s.push_back(char(p_descriptor));
	return s + p_map + p_data;
}

const std::string two_by_two = bytes_from({ 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 });

} // namespace

TEST(ImageLoaderTGA, PixelOrderFollowsTheDescriptor) {
	struct Case {
		int descriptor;
		std::vector<int> bytes;
	};
	const Case cases[] = {
		{ 0x00, { 9, 8, 7, 255, 12, 11, 10, 255, 3, 2, 1, 255, 6, 5, 4, 255 } },
		{ 0x20, { 3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255 } },
		{ 0x30, { 6, 5, 4, 255, 3, 2, 1, 255, 12, 11, 10, 255, 9, 8, 7, 255 } },
	};
	ImageLoaderTGA loader;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.descriptor);
		Ref<Image> image;
		ASSERT_EQ(load_with(loader, tga(2, 2, 2, 24, c.descriptor, two_by_two), image), OK);
		EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		EXPECT_FALSE(image->has_mipmaps());
		EXPECT_EQ(bytes_of(**image), c.bytes);
	}
}

TEST(ImageLoaderTGA, GreyMappedRunLengthAndAlpha) {
	struct Case {
		const char *name;
		std::string file;
		std::vector<int> bytes;
	};
	const std::string map = bytes_from({ 0, 0, 255, 255, 0, 0 });
	const Case cases[] = {
		{ "grey", tga(3, 1, 1, 8, 0x20, bytes_from({ 0x80 })), { 128, 128, 128, 255 } },
		{ "mapped, blue-green-red entries", tga(1, 2, 1, 8, 0x20, bytes_from({ 0, 1 }), map, 2), { 255, 0, 0, 255, 0, 0, 255, 255 } },
		{ "32 bits keep alpha", tga(2, 1, 1, 32, 0x20, bytes_from({ 1, 2, 3, 4 })), { 3, 2, 1, 4 } },
		{ "run packet", tga(10, 4, 1, 24, 0x20, bytes_from({ 0x83, 1, 2, 3 })), { 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255 } },
		{ "raw packet", tga(10, 2, 1, 24, 0x20, bytes_from({ 0x01, 1, 2, 3, 4, 5, 6 })), { 3, 2, 1, 255, 6, 5, 4, 255 } },
		{ "run across the row end", tga(10, 2, 2, 24, 0x20, bytes_from({ 0x00, 9, 9, 9, 0x82, 1, 2, 3 })), { 9, 9, 9, 255, 3, 2, 1, 255, 3, 2, 1, 255, 3, 2, 1, 255 } },
		{ "grey run", tga(11, 3, 1, 8, 0x20, bytes_from({ 0x82, 7 })), { 7, 7, 7, 255, 7, 7, 7, 255, 7, 7, 7, 255 } },
		{ "file of 19 bytes", tga(3, 1, 1, 8, 0x20, bytes_from({ 5 })), { 5, 5, 5, 255 } },
	};
	ImageLoaderTGA loader;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		Ref<Image> image;
		ASSERT_EQ(load_with(loader, c.file, image), OK);
		EXPECT_EQ(bytes_of(**image), c.bytes);
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST(ImageLoaderTGA, RefusedHeadersAndBrokenData) {
	const std::string map = bytes_from({ 0, 0, 255, 255, 0, 0 });
	std::string map16 = tga(1, 1, 1, 8, 0, bytes_from({ 0 }), map, 2);
	map16[7] = 16;
	std::string map_on_rgb = tga(2, 1, 1, 24, 0, bytes_from({ 1, 2, 3 }));
	map_on_rgb[1] = 1;
	// Type 4 is read raw; its header claims a 24-bit map that was never read.
	std::string no_map = tga(4, 1, 1, 8, 0, bytes_from({ 0 }));
	no_map[7] = 24;
	struct Case {
		const char *name;
		std::string file;
		Error error;
		bool message;
	};
	const Case cases[] = {
		{ "257 map entries", tga(1, 1, 1, 8, 0, bytes_from({ 0 }), std::string(257 * 3, '\0'), 257), FAILED, false },
		{ "16-bit map", map16, FAILED, false },
		{ "map type on a true-colour file", map_on_rgb, FAILED, false },
		{ "type 0", tga(0, 1, 1, 24, 0, bytes_from({ 1, 2, 3 })), FAILED, false },
		{ "16 bits", tga(2, 1, 1, 16, 0, bytes_from({ 1, 2 })), FAILED, false },
		{ "zero width", tga(2, 0, 1, 24, 0, bytes_from({ 1, 2, 3 })), FAILED, false },
		{ "short raw data", tga(2, 2, 2, 24, 0, bytes_from({ 1, 2, 3 })), ERR_FILE_CORRUPT, false },
		{ "run past the image", tga(10, 2, 1, 24, 0, bytes_from({ 0x83, 1, 2, 3 })), ERR_FILE_CORRUPT, true },
		{ "run past the data", tga(10, 4, 1, 24, 0, bytes_from({ 0x83, 1, 2 })), ERR_FILE_CORRUPT, true },
		{ "raw packet past the data", tga(10, 4, 1, 24, 0, bytes_from({ 0x03, 1, 2, 3 })), ERR_FILE_CORRUPT, true },
		{ "index past the map", tga(1, 2, 1, 8, 0, bytes_from({ 0, 2 }), map, 2), ERR_FILE_CORRUPT, true },
		{ "mapped read without a map", no_map, ERR_FILE_CORRUPT, true },
		{ "8 bits, neither grey nor mapped", tga(4, 1, 1, 8, 0, bytes_from({ 0 })), ERR_INVALID_DATA, false },
		{ "65535 x 65535", tga(2, 65535, 65535, 32, 0, bytes_from({ 1, 2, 3, 4 })), ERR_FILE_CORRUPT, false },
		{ "claims more than it holds", tga(2, 16384, 16384, 32, 0, bytes_from({ 1, 2, 3, 4 })), ERR_FILE_CORRUPT, false },
	};
	ImageLoaderTGA loader;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		const uint64_t before = Memory::get_mem_max_usage();
		Ref<Image> image;
		EXPECT_EQ(load_with(loader, c.file, image), c.error);
		EXPECT_TRUE(image->empty());
		EXPECT_EQ(capture.errors.empty(), !c.message);
		EXPECT_LT(Memory::get_mem_max_usage() - before, 1u << 20);
	}
}

TEST(ImageLoaderTGA, ShortFilesFailWithTheHeaderSizeCheck) {
	ImageLoaderTGA loader;
	for (size_t size : { size_t(0), size_t(17) }) {
		ErrorCapture capture;
		Ref<Image> image;
		EXPECT_EQ(load_with(loader, std::string(size, '\x02'), image), ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.last().text, size == 0 ? "Condition ' src_image_len == 0 ' is true. returned: ERR_FILE_CORRUPT" : "Condition ' src_image_len < (int)sizeof(tga_header_s) ' is true. returned: ERR_FILE_CORRUPT");
	}
}
