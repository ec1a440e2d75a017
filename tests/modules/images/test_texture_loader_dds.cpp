#include "modules/dds/texture_loader_dds.h"

#include "image_loader_helpers.h"

#include "core/image_helpers.h"
#include "core/os/memory.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

struct DDSHeader {
	uint32_t flags = 0x1007;
	uint32_t width = 2;
	uint32_t height = 2;
	uint32_t pitch = 0;
	uint32_t mipmaps = 0;
	uint32_t format_flags = 0x41;
	const char *fourcc = nullptr;
	uint32_t bits = 32;
	uint32_t masks[4] = { 0xFF0000, 0xFF00, 0xFF, 0xFF000000 };
};

std::string dds(const DDSHeader &p_h, const std::string &p_data) {
	std::string s;
	put32(s, 0x20534444);
	put32(s, 124);
	put32(s, p_h.flags);
	put32(s, p_h.height);
	put32(s, p_h.width);
	put32(s, p_h.pitch);
	put32(s, 0);
	put32(s, p_h.mipmaps);
	for (int i = 0; i < 11; i++) {
		put32(s, 0);
	}
	put32(s, 32);
	put32(s, p_h.format_flags);
	if (p_h.fourcc) {
		s += std::string(p_h.fourcc, 4);
	} else {
		put32(s, 0);
	}
	put32(s, p_h.bits);
	for (uint32_t m : p_h.masks) {
		put32(s, m);
	}
	for (int i = 0; i < 5; i++) {
		put32(s, 0);
	}
	return s + p_data;
}

DDSHeader rgb(uint32_t p_flags, uint32_t p_bits, uint32_t p_r, uint32_t p_g, uint32_t p_b, uint32_t p_a, uint32_t p_width = 1, uint32_t p_height = 1) {
	DDSHeader h;
	h.format_flags = p_flags;
	h.bits = p_bits;
	h.masks[0] = p_r;
	h.masks[1] = p_g;
	h.masks[2] = p_b;
	h.masks[3] = p_a;
	h.width = p_width;
	h.height = p_height;
	return h;
}

DDSHeader dxt1(uint32_t p_flags, uint32_t p_mipmaps) {
	DDSHeader h;
	h.flags = p_flags;
	h.width = 256;
	h.height = 128;
	h.pitch = 16384;
	h.mipmaps = p_mipmaps;
	h.format_flags = 0x4;
	h.fourcc = "DXT1";
	return h;
}

Ref<Image> decode(const std::string &p_file, Error *r_error = nullptr, uint32_t *r_flags = nullptr) {
	MemFile f(p_file);
	Error err;
	uint32_t flags = 0;
	Ref<Image> image = ResourceFormatDDS::decode(f.get(), "res://t.dds", &err, &flags);
	if (r_error) {
		*r_error = err;
	}
	if (r_flags) {
		*r_flags = flags;
	}
	return image;
}

std::string le16s(std::initializer_list<uint32_t> p_values) {
	std::string s;
	for (uint32_t v : p_values) {
		put16(s, v);
	}
	return s;
}

} // namespace

TEST(ResourceFormatDDS, UncompressedLayoutsConvertToEngineOrder) {
	struct Case {
		const char *name;
		DDSHeader header;
		std::string data;
		Image::Format format;
		std::vector<int> bytes;
	};
	std::string bgr10a2;
	put32(bgr10a2, 0x7FFFFFFF);
	put32(bgr10a2, 0xC0000000);
	const Case cases[] = {
		{ "BGRA8", rgb(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000), bytes_from({ 10, 20, 30, 40 }), Image::FORMAT_RGBA8, { 30, 20, 10, 40 } },
		{ "RGBA8", rgb(0x41, 32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000), bytes_from({ 10, 20, 30, 40 }), Image::FORMAT_RGBA8, { 10, 20, 30, 40 } },
		{ "BGR8", rgb(0x40, 24, 0xFF0000, 0xFF00, 0xFF, 0), bytes_from({ 10, 20, 30 }), Image::FORMAT_RGB8, { 30, 20, 10 } },
		{ "RGB8", rgb(0x40, 24, 0xFF, 0xFF00, 0xFF0000, 0), bytes_from({ 10, 20, 30 }), Image::FORMAT_RGB8, { 10, 20, 30 } },
		{ "BGR5A1", rgb(0x41, 16, 0x7C00, 0x3E0, 0x1F, 0x8000, 2), le16s({ 0xFFFF, 0x7C00 }), Image::FORMAT_RGBA8, { 248, 248, 248, 255, 248, 0, 0, 0 } },
		{ "BGR565 whatever its alpha mask", rgb(0x40, 16, 0xF800, 0x7E0, 0x1F, 0x1234, 2), le16s({ 0xF81F, 0x07E0 }), Image::FORMAT_RGB8, { 248, 0, 248, 0, 252, 0 } },
		{ "BGR10A2", rgb(0x41, 32, 0x3FF00000, 0xFFC00, 0x3FF, 0xC0000000, 2), bgr10a2, Image::FORMAT_RGBA8, { 255, 255, 255, 64, 0, 0, 0, 255 } },
		{ "GRAYSCALE", rgb(0, 8, 0xFF, 0xFF, 0xFF, 0, 2), bytes_from({ 7, 9 }), Image::FORMAT_L8, { 7, 9 } },
		{ "GRAYSCALE_ALPHA", rgb(0x1, 16, 0xFF, 0xFF, 0xFF, 0xFF00), bytes_from({ 7, 9 }), Image::FORMAT_LA8, { 7, 9 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		Error err;
		uint32_t flags;
		Ref<Image> image = decode(dds(c.header, c.data), &err, &flags);
		ASSERT_TRUE(image.is_valid());
		EXPECT_EQ(err, OK);
		EXPECT_EQ(flags, 7u);
		EXPECT_EQ(image->get_format(), c.format);
		EXPECT_EQ(bytes_of(**image), c.bytes);
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST(ResourceFormatDDS, CompressedChains) {
	struct Case {
		const char *name;
		DDSHeader header;
		size_t data;
		bool mipmaps;
		int size;
	};
	const Case cases[] = {
		{ "no mipmap flag", dxt1(0x81007, 7), 16384, false, 16384 },
		{ "seven levels, the image's chain", dxt1(0xA1007, 7), 21848, true, 21848 },
		// Down to 1 x 1: the two levels below 4 x 4 are dropped.
		{ "nine levels", dxt1(0xA1007, 9), 21864, true, 21848 },
		// Counts past the chain are bounded by it.
		{ "ninety levels", dxt1(0xA1007, 90), 21864, true, 21848 },
		{ "count 0 means one level", dxt1(0xA1007, 0), 16384, false, 16384 },
		{ "three levels: level 0 alone", dxt1(0xA1007, 3), 16384 + 4096 + 1024, false, 16384 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		Ref<Image> image = decode(dds(c.header, std::string(c.data, '\x55')));
		ASSERT_TRUE(image.is_valid());
		EXPECT_EQ(image->get_format(), Image::FORMAT_DXT1);
		EXPECT_EQ(image->get_width(), 256);
		EXPECT_EQ(image->get_height(), 128);
		EXPECT_EQ(image->has_mipmaps(), c.mipmaps);
		EXPECT_EQ(image->get_data().size(), c.size);
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST(ResourceFormatDDS, UncompressedChainsThatDifferFromTheImageRegenerate) {
	// 3 x 3: the file's levels are 3x3, 2x2 and 1x1; the image's 3x3, 1x1.
	DDSHeader h = rgb(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 3, 3);
	h.flags |= 0x20000;
	h.mipmaps = 3;
	Ref<Image> image = decode(dds(h, std::string((9 + 4 + 1) * 4, '\x20')));
	ASSERT_TRUE(image.is_valid());
	EXPECT_TRUE(image->has_mipmaps());
	EXPECT_EQ(image->get_data().size(), Image::get_image_data_size(3, 3, Image::FORMAT_RGBA8, -1));

	h = rgb(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 4, 2);
	h.flags |= 0x20000;
	h.mipmaps = 3;
	image = decode(dds(h, std::string((8 + 2 + 1) * 4, '\x20')));
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(image->get_data().size(), 44);
}

TEST(ResourceFormatDDS, RefusedFiles) {
	DDSHeader bad_flags;
	bad_flags.flags = 0x1006;
	DDSHeader wrong_pitch = dxt1(0x81007, 0);
	wrong_pitch.pitch = 100;
	DDSHeader no_linear = dxt1(0x1007, 0);
	DDSHeader huge = rgb(0x41, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 65535, 65535);
	std::string bad_magic = dds(DDSHeader(), std::string(16, '\0'));
	bad_magic[0] = 'X';
	struct Case {
		const char *name;
		std::string file;
		std::string message;
		std::string explanation;
	};
	const Case cases[] = {
		{ "wrong magic", bad_magic, "Method/Function Failed, returning: RES()", "Invalid or Unsupported DDS texture file: res://t.dds" },
		{ "missing flag", dds(bad_flags, std::string(16, '\0')), "Method/Function Failed, returning: RES()", "Invalid or Unsupported DDS texture file: res://t.dds" },
		{ "cut inside the header", dds(DDSHeader(), "").substr(0, 9), "Method/Function Failed, returning: RES()", "Invalid or Unsupported DDS texture file: res://t.dds" },
		{ "pitch", dds(wrong_pitch, std::string(16384, '\0')), "Condition ' size != pitch ' is true. returned: RES()", "" },
		{ "no linear-size flag", dds(no_linear, std::string(16384, '\0')), "Condition ' !(flags & DDSD_LINEARSIZE) ' is true. returned: RES()", "" },
		{ "data shorter than its levels", dds(dxt1(0xA1007, 7), std::string(21847, '\0')), "Condition ' len < 128 || len - 128 < size ' is true. returned: RES()", "" },
		{ "65535 x 65535", dds(huge, std::string(16, '\0')), "Condition ' width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE ' is true. returned: RES()", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		const uint64_t before = Memory::get_mem_max_usage();
		Error err = OK;
		EXPECT_TRUE(decode(c.file, &err).is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		EXPECT_EQ(capture.last().text, c.message);
		EXPECT_EQ(capture.last().explanation, c.explanation);
		EXPECT_LT(Memory::get_mem_max_usage() - before, 1u << 20);
	}
}

TEST(ResourceFormatDDS, UnrecognisedLayoutsPrintTheirFields) {
	DDSHeader dx10;
	dx10.format_flags = 0x4;
	dx10.fourcc = "DX10";
	dx10.bits = 0;
	dx10.masks[0] = dx10.masks[1] = dx10.masks[2] = dx10.masks[3] = 0;
	DDSHeader ati2 = dx10;
	ati2.fourcc = "ATI2";
	DDSHeader palette = rgb(0x20, 8, 0, 0, 0, 0);
	struct Case {
		const char *name;
		DDSHeader header;
		std::string line;
	};
	const Case cases[] = {
		{ "DX10", dx10, "unrecognized fourcc 30315844 format_flags: 4 - rgbbits 0 - red_mask 0 green mask 0 blue mask 0 alpha mask 0" },
		{ "ATI2", ati2, "unrecognized fourcc 32495441 format_flags: 4 - rgbbits 0 - red_mask 0 green mask 0 blue mask 0 alpha mask 0" },
		{ "paletted", palette, "unrecognized fourcc 0 format_flags: 20 - rgbbits 8 - red_mask 0 green mask 0 blue mask 0 alpha mask 0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		testing::internal::CaptureStdout();
		EXPECT_TRUE(decode(dds(c.header, std::string(64, '\0'))).is_null());
		EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line + "\n");
		EXPECT_EQ(capture.last().explanation, "Unrecognized or Unsupported color layout in DDS: res://t.dds");
	}
}

TEST(ResourceFormatDDS, TypesAndExtensions) {
	ResourceFormatDDS loader;
	EXPECT_EQ(loader.get_resource_type("a.DDS"), "ImageTexture");
	EXPECT_EQ(loader.get_resource_type("res://b.dds"), "ImageTexture");
	EXPECT_EQ(loader.get_resource_type("a.png"), "");
	EXPECT_TRUE(loader.handles_type("Texture"));
	EXPECT_FALSE(loader.handles_type("Image"));
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "dds");

	Error err = OK;
	EXPECT_TRUE(loader.load("res://no/such/file.dds", "", &err).is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
}
