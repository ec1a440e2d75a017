#include "modules/pvr/texture_loader_pvr.h"

#include "image_loader_helpers.h"

#include "core/image_helpers.h"
#include "core/os/memory.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

std::string pvr(uint32_t p_width, uint32_t p_height, uint32_t p_mipmaps, uint32_t p_flags, uint32_t p_size, const std::string &p_data, uint32_t p_header = 52, const char *p_tag = "PVR!") {
	std::string s;
	put32(s, p_header);
	put32(s, p_height);
	put32(s, p_width);
	put32(s, p_mipmaps);
	put32(s, p_flags);
	put32(s, p_size);
	for (int i = 0; i < 5; i++) {
		put32(s, 0);
	}
	s += std::string(p_tag, 4);
	put32(s, 1);
	return s + p_data;
}

Ref<Image> decode(const std::string &p_file, Error *r_error = nullptr, uint32_t *r_flags = nullptr) {
	MemFile f(p_file);
	Error err;
	uint32_t flags = 0;
	Ref<Image> image = ResourceFormatPVR::decode(f.get(), &err, &flags);
	if (r_error) {
		*r_error = err;
	}
	if (r_flags) {
		*r_flags = flags;
	}
	return image;
}

} // namespace

TEST(ResourceFormatPVR, PixelTypesMapToFormats) {
	struct Case {
		uint32_t flags;
		Image::Format format;
	};
	const Case cases[] = {
		{ 0x800D, Image::FORMAT_PVRTC4A },
		{ 0x0D, Image::FORMAT_PVRTC4 },
		{ 0x19, Image::FORMAT_PVRTC4 },
		{ 0x800C, Image::FORMAT_PVRTC2A },
		{ 0x18, Image::FORMAT_PVRTC2 },
		{ 0x16, Image::FORMAT_L8 },
		{ 0x17, Image::FORMAT_LA8 },
		{ 0x15, Image::FORMAT_RGB8 },
		{ 0x8012, Image::FORMAT_RGBA8 },
		{ 0x81, Image::FORMAT_DXT1 },
		{ 0x22, Image::FORMAT_DXT3 },
		{ 0x85, Image::FORMAT_DXT5 },
		{ 0x36, Image::FORMAT_ETC },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		ErrorCapture capture;
		const int size = int(Image::get_image_data_size(64, 64, c.format, 0));
		Error err;
		uint32_t flags;
		Ref<Image> image = decode(pvr(64, 64, 0, c.flags, size, std::string(size, '\x11')), &err, &flags);
		ASSERT_TRUE(image.is_valid());
		EXPECT_EQ(err, OK);
		EXPECT_EQ(flags, 6u);
		EXPECT_EQ(image->get_format(), c.format);
		EXPECT_FALSE(image->has_mipmaps());
		ASSERT_EQ(capture.prints.size(), 1u);
		EXPECT_EQ(capture.prints[0].text, "flip: 0");
	}
}

TEST(ResourceFormatPVR, MipmapsAndFlip) {
	ErrorCapture capture;
	uint32_t flags;
	const int chain = int(Image::get_image_data_size(16, 16, Image::FORMAT_PVRTC4, -1));
	Ref<Image> image = decode(pvr(16, 16, 1, 0x1000D, chain, std::string(chain, '\x22')), nullptr, &flags);
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(flags, 7u);
	EXPECT_TRUE(image->has_mipmaps());
	EXPECT_EQ(image->get_format(), Image::FORMAT_PVRTC4);
	EXPECT_EQ(capture.prints.back().text, "flip: 65536");

	// Uncompressed rows are flipped in every level; compressed data stays.
	const int levels = int(Image::get_image_data_size(2, 2, Image::FORMAT_L8, -1));
	ASSERT_EQ(levels, 5);
	image = decode(pvr(2, 2, 1, 0x10016, 5, bytes_from({ 1, 2, 3, 4, 9 })));
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(bytes_of(**image), std::vector<int>({ 3, 4, 1, 2, 9 }));
}

TEST(ResourceFormatPVR, RefusedFiles) {
	struct Case {
		const char *name;
		std::string file;
		std::string message;
		std::string explanation;
	};
	const Case cases[] = {
		{ "header size", pvr(8, 8, 0, 0x0D, 32, std::string(32, '\0'), 44), "Condition ' hsize != 52 ' is true. returned: RES()", "" },
		{ "tag", pvr(8, 8, 0, 0x0D, 32, std::string(32, '\0'), 52, "PVR?"), "Condition ' String((char *)pvrid) != \"PVR!\" ' is true. returned: RES()", "" },
		{ "data size 0", pvr(8, 8, 0, 0x0D, 0, ""), "Condition ' data.size() == 0 ' is true. returned: RES()", "" },
		{ "data past the end", pvr(8, 8, 0, 0x0D, 33, std::string(32, '\0')), "Condition ' surfsize > left ' is true. returned: RES()", "" },
		{ "4 GB of data", pvr(8, 8, 0, 0x0D, 0xFFFFFFFF, std::string(32, '\0')), "Condition ' surfsize > left ' is true. returned: RES()", "" },
		{ "65535 x 65535", pvr(65535, 65535, 0, 0x05, 16, std::string(16, '\0')), "Condition ' width < 1 || width > MAX_SIDE || height < 1 || height > MAX_SIDE ' is true. returned: RES()", "" },
		{ "pixel type 2", pvr(8, 8, 0, 0x02, 32, std::string(32, '\0')), "Method/Function Failed, returning: RES()", "Unsupported format in PVR texture: 2" },
		{ "size that doesn't fit", pvr(8, 8, 0, 0x05, 32, std::string(32, '\0')), "Condition ' image->empty() ' is true. returned: RES()", "" },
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

TEST(ResourceFormatPVR, TypesExtensionsAndHooks) {
	void (*saved_decompress)(Image *) = Image::_image_decompress_pvrtc;
	Image::_image_decompress_pvrtc = nullptr;
	{
		ResourceFormatPVR loader;
		EXPECT_EQ(loader.get_resource_type("a.PVR"), "Texture");
		EXPECT_EQ(loader.get_resource_type("a.dds"), "");
		EXPECT_TRUE(loader.handles_type("Texture"));
		List<String> extensions;
		loader.get_recognized_extensions(&extensions);
		ASSERT_EQ(extensions.size(), 1);
		EXPECT_EQ(extensions.front()->get(), "pvr");
		EXPECT_EQ(Image::_image_decompress_pvrtc, &_pvrtc_decompress);
		EXPECT_EQ(Image::_image_compress_pvrtc2_func, &_compress_pvrtc4);
		EXPECT_EQ(Image::_image_compress_pvrtc4_func, &_compress_pvrtc4);
	}
	// Deleting the loader leaves the hooks set.
	EXPECT_EQ(Image::_image_decompress_pvrtc, &_pvrtc_decompress);
	Image::_image_decompress_pvrtc = saved_decompress ? saved_decompress : &_pvrtc_decompress;
}
