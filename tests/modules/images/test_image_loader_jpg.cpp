#include "modules/jpg/image_loader_jpegd.h"

#include "image_loader_helpers.h"

#include "core/image_helpers.h"
#include "core/os/memory.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace {

// A JPEG of a flat colour (or grey), written by libjpeg's own encoder.
std::string encode_jpeg(int p_width, int p_height, int p_components, int p_value, bool p_progressive = false) {
	jpeg_compress_struct ci;
	jpeg_error_mgr err;
	unsigned char *out = nullptr;
	unsigned long out_size = 0;
	std::vector<uint8_t> pixels(size_t(p_width) * p_height * p_components);
	for (size_t i = 0; i < pixels.size(); i++) {
		pixels[i] = uint8_t(p_value + int(i % p_components) * 40);
	}
	ci.err = jpeg_std_error(&err);
	jpeg_create_compress(&ci);
	jpeg_mem_dest(&ci, &out, &out_size);
	ci.image_width = p_width;
	ci.image_height = p_height;
	ci.input_components = p_components;
	ci.in_color_space = p_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
	jpeg_set_defaults(&ci);
	jpeg_set_quality(&ci, 100, TRUE);
	if (p_progressive) {
		jpeg_simple_progression(&ci);
	}
	jpeg_start_compress(&ci, TRUE);
	while (ci.next_scanline < ci.image_height) {
		JSAMPROW row = pixels.data() + size_t(ci.next_scanline) * p_width * p_components;
		jpeg_write_scanlines(&ci, &row, 1);
	}
	jpeg_finish_compress(&ci);
	jpeg_destroy_compress(&ci);
	std::string bytes(reinterpret_cast<char *>(out), out_size);
	free(out);
	return bytes;
}

PoolVector<uint8_t> pool(const std::string &p_bytes) {
	PoolVector<uint8_t> data;
	data.resize(int(p_bytes.size()));
	PoolVector<uint8_t>::Write w = data.write();
	memcpy(w.ptr(), p_bytes.data(), p_bytes.size());
	return data;
}

} // namespace

TEST(ImageLoaderJPG, GreyIsL8AndColourIsOpaqueRGBA8) {
	struct Case {
		int components;
		bool progressive;
		Image::Format format;
	};
	const Case cases[] = {
		{ 1, false, Image::FORMAT_L8 },
		{ 3, false, Image::FORMAT_RGBA8 },
		{ 3, true, Image::FORMAT_RGBA8 },
	};
	ImageLoaderJPG loader;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.components * 10 + c.progressive);
		Ref<Image> image;
		ASSERT_EQ(load_with(loader, encode_jpeg(17, 9, c.components, 100, c.progressive), image), OK);
		EXPECT_EQ(image->get_format(), c.format);
		EXPECT_EQ(image->get_width(), 17);
		EXPECT_EQ(image->get_height(), 9);
		EXPECT_FALSE(image->has_mipmaps());
		const std::vector<int> bytes = bytes_of(**image);
		const int step = c.components == 1 ? 1 : 4;
		for (size_t i = 0; i < bytes.size(); i += step) {
			// A flat picture at full quality decodes within a step or two.
			EXPECT_NEAR(bytes[i], 100, 2);
			if (step == 4) {
				EXPECT_NEAR(bytes[i + 1], 140, 2);
				EXPECT_NEAR(bytes[i + 2], 180, 2);
				ASSERT_EQ(bytes[i + 3], 255);
			}
		}
	}
}

TEST(ImageLoaderJPG, FailuresAndTheirMessages) {
	ImageLoaderJPG loader;
	const std::string good = encode_jpeg(16, 16, 3, 50);
	const std::string large = encode_jpeg(64, 64, 3, 50);
	std::string huge = good;
	// The frame header's height and width (after the SOF0 marker).
	const size_t sof = huge.find("\xFF\xC0");
	ASSERT_NE(sof, std::string::npos);
	huge[sof + 5] = char(0x50);
	huge[sof + 6] = 0;
	huge[sof + 7] = char(0x50);
	huge[sof + 8] = 0;
	// A small progressive file claiming the largest frame: its coefficient
	// buffers would take 1.5 GB, above the decoder's memory cap.
	std::string progressive = encode_jpeg(16, 16, 3, 50, true);
	const size_t sof2 = progressive.find("\xFF\xC2");
	ASSERT_NE(sof2, std::string::npos);
	progressive[sof2 + 5] = char(0x40);
	progressive[sof2 + 6] = 0;
	progressive[sof2 + 7] = char(0x40);
	progressive[sof2 + 8] = 0;
	struct Case {
		const char *name;
		std::string bytes;
		Error error;
		std::vector<std::string> messages;
	};
	const Case cases[] = {
		{ "16384 x 16384 progressive frame", progressive, ERR_FILE_CORRUPT, {} },
		{ "empty", "", ERR_FILE_CORRUPT, { "Condition ' src_image_len == 0 ' is true. returned: ERR_FILE_CORRUPT" } },
		{ "not a JPEG", "GIF89a and then some bytes", ERR_CANT_OPEN, {} },
		{ "cut inside the scan", large.substr(0, large.size() - 40), ERR_FILE_CORRUPT, {} },
		{ "20480 x 20480 frame", huge, ERR_FILE_CORRUPT, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		const uint64_t before = Memory::get_mem_max_usage();
		Ref<Image> image;
		EXPECT_EQ(load_with(loader, c.bytes, image), c.error);
		EXPECT_LT(Memory::get_mem_max_usage() - before, 1u << 20);
		EXPECT_TRUE(image->empty());
		EXPECT_EQ(capture.texts(), c.messages);
	}
}

TEST(ImageLoaderJPG, MemoryHookGivesAnEmptyImageForJunk) {
	ImageLoaderJPG loader;
	ErrorCapture capture;
	const std::string junk = "definitely not a JPEG stream";
	Ref<Image> image = Image::_jpg_mem_loader_func(reinterpret_cast<const uint8_t *>(junk.data()), int(junk.size()));
	ASSERT_TRUE(image.is_valid());
	EXPECT_TRUE(image->empty());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Couldn't initialize ImageLoaderJPG with the given resource." }));

	Ref<Image> buffer;
	buffer.instance();
	EXPECT_EQ(buffer->load_jpg_from_buffer(pool(encode_jpeg(4, 4, 1, 10))), OK);
	EXPECT_EQ(buffer->get_format(), Image::FORMAT_L8);
}
