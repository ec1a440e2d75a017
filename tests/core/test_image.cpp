#include "core/image.h"

#include "image_helpers.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

Ref<Image> fake_png(const uint8_t *p_bytes, int p_len) {
	return p_len == 3 ? image_of(1, 1, Image::FORMAT_RGB8, { p_bytes[0], p_bytes[1], p_bytes[2] }) : Ref<Image>();
}

} // namespace

TEST(Image, CreateSizesFollowTheFormatAndChain) {
	struct Case {
		int width, height;
		bool mipmaps;
		Image::Format format;
		int bytes;
	};
	const Case cases[] = {
		{ 1, 1, true, Image::FORMAT_L8, 1 },
		{ 4, 1, true, Image::FORMAT_L8, 7 },
		{ 256, 128, true, Image::FORMAT_RGBA8, 174764 },
		{ 64, 64, true, Image::FORMAT_DXT1, 2728 },
		{ 2, 2, true, Image::FORMAT_DXT1, 16 },
		{ 13, 7, false, Image::FORMAT_DXT5, 128 },
		{ 32, 32, true, Image::FORMAT_PVRTC2, 352 },
		{ 16384, 1, false, Image::FORMAT_L8, 16384 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.width * 100000 + c.height);
		Ref<Image> image = make_image(c.width, c.height, c.mipmaps, c.format);
		EXPECT_EQ(image->get_data().size(), c.bytes);
		EXPECT_EQ(Image::get_image_data_size(c.width, c.height, c.format, c.mipmaps ? -1 : 0), c.bytes);
		EXPECT_EQ(image->get_width(), c.width);
		EXPECT_EQ(image->has_mipmaps(), c.mipmaps);
	}
	EXPECT_EQ(make_image(64, 64, true, Image::FORMAT_DXT1)->get_mipmap_count(), 4);
	EXPECT_EQ(make_image(64, 64, false, Image::FORMAT_DXT1)->get_mipmap_count(), 0);
	EXPECT_EQ(Image::get_image_required_mipmaps(4, 1, Image::FORMAT_L8), 2);
	// A count of levels stops there, sides staying at their minimum.
	EXPECT_EQ(Image::get_image_data_size(8, 8, Image::FORMAT_L8, 1), 64 + 16);
	EXPECT_EQ(Image::get_image_data_size(4, 4, Image::FORMAT_DXT1, 3), 4 * 8);
	EXPECT_EQ(Image::get_image_data_size(1, 1, Image::FORMAT_RGBAF, INT32_MAX), int64_t(INT32_MAX) * 16 + 16);
	EXPECT_FALSE(make_image(1, 1, false, Image::FORMAT_RGBE9995)->is_compressed());
	EXPECT_TRUE(make_image(4, 4, false, Image::FORMAT_DXT1)->is_compressed());
}

TEST(Image, BadSizesAndDataLeaveTheImageAsItWas) {
	Ref<Image> image = make_image(2, 1, false, Image::FORMAT_L8);
	ErrorCapture capture;
	image->create(16385, 1, false, Image::FORMAT_L8);
	image->create(1, 0, false, Image::FORMAT_L8);
	PoolVector<uint8_t> data;
	data.resize(8);
	image->create(4, 1, true, Image::FORMAT_L8, data);
	ASSERT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.errors[0].text, "Index p_width - 1=16384 out of size (MAX_WIDTH=16384)");
	EXPECT_EQ(capture.errors[1].text, "Index p_height - 1=-1 out of size (MAX_HEIGHT=16384)");
	EXPECT_EQ(capture.errors[2].text, "Condition ' p_data.size() != size ' is true.");
	EXPECT_EQ(capture.errors[2].explanation, "Expected data size of 7 in Image::create()");
	EXPECT_EQ(image->get_width(), 2);
	EXPECT_EQ(image->get_data().size(), 2);
}

TEST(Image, LevelsLieOneAfterAnother) {
	struct Level {
		int offset, size, width, height;
	};
	struct Case {
		int width, height;
		Image::Format format;
		std::vector<Level> levels;
	};
	const Case cases[] = {
		{ 32, 32, Image::FORMAT_PVRTC2, { { 0, 256, 32, 32 }, { 256, 64, 16, 16 }, { 320, 32, 16, 8 } } },
		{ 2, 2, Image::FORMAT_DXT1, { { 0, 8, 2, 2 }, { 8, 8, 4, 4 } } },
		{ 4, 1, Image::FORMAT_RGB8, { { 0, 12, 4, 1 }, { 12, 6, 2, 1 }, { 18, 3, 1, 1 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.format);
		Ref<Image> image = make_image(c.width, c.height, true, c.format);
		ASSERT_EQ(image->get_mipmap_count() + 1, int(c.levels.size()));
		for (size_t i = 0; i < c.levels.size(); i++) {
			int offset, size, w, h;
			image->get_mipmap_offset_size_and_dimensions(int(i), offset, size, w, h);
			EXPECT_EQ(offset, c.levels[i].offset);
			EXPECT_EQ(size, c.levels[i].size);
			EXPECT_EQ(w, c.levels[i].width);
			EXPECT_EQ(h, c.levels[i].height);
			EXPECT_EQ(image->get_mipmap_offset(int(i)), c.levels[i].offset);
		}
		EXPECT_EQ(image->get_data().size(), c.levels.back().offset + c.levels.back().size);
	}
	// Unchecked past the stored levels: they keep the minimum size.
	int offset, size;
	make_image(2, 2, true, Image::FORMAT_DXT1)->get_mipmap_offset_and_size(5, offset, size);
	EXPECT_EQ(offset, 40);
	EXPECT_EQ(size, 8);
}

TEST(Image, LevelOffsetsAreRangeChecked) {
	Ref<Image> image = make_image(64, 64, true, Image::FORMAT_DXT1);
	Ref<Image> flat = make_image(64, 64, false, Image::FORMAT_DXT1);
	ErrorCapture capture;
	EXPECT_EQ(image->get_mipmap_offset(4), 2720);
	EXPECT_EQ(image->get_mipmap_offset(5), -1);
	EXPECT_EQ(image->get_mipmap_offset(-1), -1);
	EXPECT_EQ(flat->get_mipmap_offset(0), 0);
	EXPECT_EQ(flat->get_mipmap_offset(1), -1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Index p_mipmap=5 out of size (get_mipmap_count() + 1=5)",
									   "Index p_mipmap=-1 out of size (get_mipmap_count() + 1=5)",
									   "Index p_mipmap=1 out of size (get_mipmap_count() + 1=1)",
							   }));
	EXPECT_EQ(capture.errors[0].function, "get_mipmap_offset");
	EXPECT_EQ(capture.errors[0].file, "core/image.cpp");
}

TEST(Image, FormatNames) {
	EXPECT_EQ(str(Image::get_format_name(Image::FORMAT_L8)), "Lum8");
	EXPECT_EQ(str(Image::get_format_name(Image::FORMAT_RGTC_R)), "RGTC Red8");
	EXPECT_EQ(str(Image::get_format_name(Image::FORMAT_ETC2_RGB8A1)), "ETC2_RGB8A1");
	ErrorCapture capture;
	EXPECT_EQ(str(Image::get_format_name(Image::FORMAT_MAX)), "");
	EXPECT_EQ(capture.last().text, "Index p_format=37 out of size (FORMAT_MAX=37)");
}

// 16384 x 16384 of a 16-byte format is 4 GiB: more than the buffer holds.
TEST(Image, SizesPastTheBufferLimitAreRefusedUnallocated) {
	EXPECT_EQ(Image::get_image_data_size(16384, 16384, Image::FORMAT_RGBAF, 0), int64_t(4294967296));
	EXPECT_EQ(Image::get_image_data_size(16384, 16384, Image::FORMAT_RGBAF, -1), int64_t(5726623056));
	Ref<Image> image = make_image(2, 2, false, Image::FORMAT_L8);
	ErrorCapture capture;
	image->create(16384, 16384, false, Image::FORMAT_RGBAF);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.last().text, "Condition ' size > MAX_DATA_SIZE ' is true.");
	EXPECT_EQ(capture.last().explanation, "Image data of 4294967296 bytes is larger than the limit of 2147483647 bytes.");
	EXPECT_EQ(capture.last().function, "create");
	EXPECT_EQ(image->get_width(), 2);
	EXPECT_EQ(image->get_format(), Image::FORMAT_L8);
	EXPECT_EQ(image->get_data().size(), 4);

}

// Damaged files hand any 32-bit side to create(); none may overflow on the
// way to its index report.
TEST(Image, ExtremeSidesReportWithoutOverflow) {
	Ref<Image> image = make_image(1, 1, false, Image::FORMAT_L8);
	PoolVector<uint8_t> data;
	data.resize(4);
	ErrorCapture capture;
	image->create(INT32_MIN, 1, false, Image::FORMAT_L8);
	image->create(1, INT32_MIN, false, Image::FORMAT_L8, data);
	image->create(INT32_MAX, 1, false, Image::FORMAT_L8);
	image->crop_from_point(1, 0, INT32_MAX, 1);
	image->crop_from_point(0, INT32_MAX, 1, 1);
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Index p_width - 1=-2147483649 out of size (MAX_WIDTH=16384)",
									   "Index p_height - 1=-2147483649 out of size (MAX_HEIGHT=16384)",
									   "Index p_width - 1=2147483646 out of size (MAX_WIDTH=16384)",
									   "Condition ' p_x + p_width > MAX_WIDTH ' is true.",
									   "Condition ' p_y + p_height > MAX_HEIGHT ' is true.",
							   }));
	EXPECT_EQ(capture.errors[0].function, "create");
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 0 }));
}

TEST(Image, PixelsEncodeAndDecodeByFormat) {
	struct Case {
		Image::Format format;
		Color color;
		std::vector<int> bytes;
	};
	const Case cases[] = {
		{ Image::FORMAT_RGBA8, Color(1, 0.5, 0.25, 1), { 255, 127, 63, 255 } },
		{ Image::FORMAT_RGBA8, Color(-1, 2, NAN, 0), { 0, 255, 0, 0 } },
		{ Image::FORMAT_L8, Color(0.3, 0.3, 0.3), { 76 } },
		{ Image::FORMAT_RGBA5551, Color(0, 0, 0, 0.5), { 0, 0 } },
		{ Image::FORMAT_RGBA5551, Color(0, 0, 0, 0.51), { 0, 0x80 } },
		{ Image::FORMAT_RH, Color(1e6, 0, 0), { 0x00, 0x7c } },
		{ Image::FORMAT_RH, Color(1e-5, 0, 0), { 0, 0 } },
		{ Image::FORMAT_RH, Color(-0.0, 0, 0), { 0, 0 } },
		{ Image::FORMAT_RH, Color(-2, 0, 0), { 0x00, 0xc0 } },
		{ Image::FORMAT_RGBE9995, Color(0, 0, 0), { 0, 0, 0, 0 } },
		{ Image::FORMAT_RGBE9995, Color(65408, 0, 0), { 0xff, 0x01, 0, 0xf8 } },
		{ Image::FORMAT_RGBE9995, Color(1, 1, 1), { 0x00, 0x01, 0x02, 0x84 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.format));
		Ref<Image> image = make_image(1, 1, false, c.format);
		image->lock();
		image->set_pixel(0, 0, c.color);
		image->unlock();
		EXPECT_EQ(bytes_of(*image.ptr()), c.bytes);
	}
	Ref<Image> rgbe = image_of(1, 1, Image::FORMAT_RGBE9995, { 0x00, 0x01, 0x02, 0x84 });
	rgbe->lock();
	EXPECT_EQ(rgbe->get_pixel(0, 0).r, 1.0f);
	EXPECT_EQ(rgbe->get_pixel(0, 0).b, 1.0f);
	rgbe->unlock();
	Ref<Image> half = image_of(1, 1, Image::FORMAT_RH, { 0x01, 0x00 });
	half->lock();
	EXPECT_EQ(half->get_pixel(0, 0).r, std::ldexp(1.0f, -24));
}

TEST(Image, PixelAccessNeedsALockAndABoundedIndex) {
	Ref<Image> image = make_image(4, 4, false, Image::FORMAT_RGBA8);
	ErrorCapture capture;
	Color c = image->get_pixel(0, 0);
	EXPECT_EQ(c.a, 1.0f);
	EXPECT_EQ(capture.last().text, "Condition ' !ptr ' is true. returned: Color()");
	EXPECT_EQ(capture.last().explanation, "Image must be locked with 'lock()' before using get_pixel()");
	image->lock();
	image->get_pixel(4, 0);
	EXPECT_EQ(capture.last().text, "Index p_x=4 out of size (width=4)");
	Ref<Image> dxt = make_image(4, 4, false, Image::FORMAT_DXT1);
	dxt->lock();
	dxt->set_pixel(0, 0, Color());
	EXPECT_EQ(capture.last().explanation, "Can't set_pixel() on compressed image, sorry.");
}

TEST(Image, ConversionsBetweenUncompressedFormats) {
	struct Case {
		Image::Format from;
		std::initializer_list<int> pixel;
		Image::Format to;
		std::vector<int> bytes;
	};
	const Case cases[] = {
		{ Image::FORMAT_RGB8, { 30, 60, 90 }, Image::FORMAT_L8, { 60 } },
		{ Image::FORMAT_L8, { 200 }, Image::FORMAT_LA8, { 200, 255 } },
		{ Image::FORMAT_RG8, { 100, 50 }, Image::FORMAT_L8, { 50 } },
		{ Image::FORMAT_R8, { 90 }, Image::FORMAT_RGBA8, { 90, 0, 0, 255 } },
		{ Image::FORMAT_RGBA4444, { 0xff, 0x0f }, Image::FORMAT_RGBA8, { 255, 255, 255, 0 } },
		{ Image::FORMAT_RGBA8, { 255, 0, 0, 255 }, Image::FORMAT_RH, { 0x00, 0x3c } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.from) * 100 + int(c.to));
		Ref<Image> image = image_of(1, 1, c.from, c.pixel);
		image->convert(c.to);
		EXPECT_EQ(image->get_format(), c.to);
		EXPECT_EQ(bytes_of(*image.ptr()), c.bytes);
	}
	ErrorCapture capture;
	Ref<Image> dxt = make_image(4, 4, false, Image::FORMAT_DXT1);
	dxt->convert(Image::FORMAT_RGBA8);
	EXPECT_EQ(dxt->get_format(), Image::FORMAT_DXT1);
	EXPECT_EQ(capture.last().explanation, "Cannot convert to <-> from compressed formats. Use compress() and decompress() instead.");
}

TEST(Image, MipmapsAreRebuiltFromLevelZero) {
	Ref<Image> image = image_of(4, 4, Image::FORMAT_L8, { 0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60 });
	ASSERT_EQ(image->generate_mipmaps(), OK);
	std::vector<int> bytes = bytes_of(*image.ptr());
	ASSERT_EQ(bytes.size(), 21u);
	EXPECT_EQ(std::vector<int>(bytes.begin() + 16, bytes.end()), std::vector<int>({ 10, 18, 42, 50, 30 }));

	// Converting keeps the chain and rebuilds it; 6x6 levels are bilinear.
	Ref<Image> six = make_image(6, 6, true, Image::FORMAT_L8);
	EXPECT_EQ(six->get_data().size(), 36 + 9 + 1);
	six->convert(Image::FORMAT_RGBA8);
	EXPECT_TRUE(six->has_mipmaps());
	EXPECT_EQ(six->get_data().size(), (36 + 9 + 1) * 4);

	ErrorCapture capture;
	EXPECT_EQ(make_image(4, 4, false, Image::FORMAT_DXT5)->generate_mipmaps(), ERR_UNAVAILABLE);
}

TEST(Image, CopiesShareUntilOneWrites) {
	Ref<Image> image = image_of(1, 1, Image::FORMAT_L8, { 7 });
	Ref<Image> copy = image->duplicate();
	ASSERT_TRUE(copy.is_valid());
	copy->lock();
	copy->set_pixel(0, 0, Color(1, 1, 1));
	copy->unlock();
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 7 }));
	EXPECT_EQ(bytes_of(*copy.ptr()), std::vector<int>({ 255 }));
}

TEST(Image, EncodedBytesGoThroughTheMemoryLoaders) {
	const uint8_t three[] = { 1, 2, 3 };
	EXPECT_TRUE(Image(three, 3).empty());
	Image::_png_mem_loader_func = fake_png;
	Image decoded(three, 3);
	ErrorCapture capture;
	Image refused(three, 2);
	Image::_png_mem_loader_func = nullptr;
	EXPECT_EQ(bytes_of(decoded), std::vector<int>({ 1, 2, 3 }));
	EXPECT_TRUE(refused.empty());
	EXPECT_EQ(capture.last().text, "Condition ' p_image.is_null() ' is true.");
}
