#include "core/image.h"

#include "image_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(ImagePixels, ChannelsEncodeByFormat) {
	struct Case {
		Image::Format format;
		Color color;
		std::vector<int> bytes;
	};
	const Case cases[] = {
		{ Image::FORMAT_RGBA4444, Color(1, 0.5, 0, 1), { 0x7F, 0xF0 } },
		{ Image::FORMAT_RGBA4444, Color(2, -1, NAN, 0), { 0x0F, 0x00 } },
		{ Image::FORMAT_LA8, Color(0.3, 0.3, 0.3, 0.5), { 76, 127 } },
		{ Image::FORMAT_RG8, Color(0.5, 1, 0), { 127, 255 } },
		{ Image::FORMAT_RH, Color(65504, 0, 0), { 0xFF, 0x7B } },
		{ Image::FORMAT_RH, Color(65536, 0, 0), { 0x00, 0x7C } },
		{ Image::FORMAT_RH, Color(NAN, 0, 0), { 0xFF, 0x7F } },
		{ Image::FORMAT_RGBAH, Color(1, 0.5, -1, 0), { 0x00, 0x3C, 0x00, 0x38, 0x00, 0xBC, 0x00, 0x00 } },
		{ Image::FORMAT_RGBE9995, Color(0.5, 0.25, 0), { 0x00, 0x01, 0x01, 0x78 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.format));
		Ref<Image> image = make_image(1, 1, false, c.format);
		image->lock();
		image->set_pixel(0, 0, c.color);
		image->unlock();
		EXPECT_EQ(bytes_of(*image.ptr()), c.bytes);
	}
}

TEST(ImagePixels, DecodingIsExact) {
	struct Case {
		Image::Format format;
		std::vector<int> bytes;
		Color color;
	};
	const Case cases[] = {
		{ Image::FORMAT_RGBE9995, { 0x00, 0x01, 0x01, 0x78 }, Color(0.5, 0.25, 0) },
		{ Image::FORMAT_RGBE9995, { 0xFF, 0x01, 0x00, 0xF8 }, Color(65408, 0, 0) },
		{ Image::FORMAT_RGBA5551, { 0xFF, 0xFF }, Color(1, 1, 1, 1) },
		{ Image::FORMAT_RGBA4444, { 0x00, 0xF0 }, Color(0, 0, 0, 1) },
		{ Image::FORMAT_RGH, { 0x00, 0x7C, 0x01, 0x80 }, Color(INFINITY, -std::ldexp(1.0f, -24), 0) },
		{ Image::FORMAT_R8, { 51 }, Color(0.2, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.format));
		EXPECT_EQ(pixel_of(image_of(1, 1, c.format, c.bytes), 0, 0), c.color);
	}
}

TEST(ImagePixels, SharedExponentPackingRoundsTrip) {
	const Color colors[] = { Color(0.5, 0.25, 0), Color(65408, 0, 0), Color(1, 1, 1), Color(3, 0.5, 1) };
	for (const Color &color : colors) {
		SCOPED_TRACE(color.r);
		Ref<Image> image = make_image(1, 1, false, Image::FORMAT_RGBE9995);
		image->lock();
		image->set_pixel(0, 0, color);
		EXPECT_EQ(image->get_pixel(0, 0), color);
		image->unlock();
	}
}

TEST(ImagePixels, AccessOutsideTheRulesReports) {
	Ref<Image> image = make_image(2, 2, false, Image::FORMAT_RGB8);
	ErrorCapture capture;
	image->set_pixel(0, 0, Color(1, 1, 1));
	EXPECT_EQ(capture.last().text, "Condition ' !ptr ' is true.");
	EXPECT_EQ(capture.last().explanation, "Image must be locked with 'lock()' before using set_pixel()");
	image->lock();
	EXPECT_EQ(image->get_pixel(0, -1), Color());
	EXPECT_EQ(capture.last().text, "Index p_y=-1 out of size (height=2)");
	image->set_pixel(2, 0, Color(1, 1, 1));
	EXPECT_EQ(capture.last().text, "Index p_x=2 out of size (width=2)");
	image->unlock();
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>(12, 0));
	Ref<Image> dxt = make_image(4, 4, false, Image::FORMAT_DXT1);
	dxt->lock();
	EXPECT_EQ(dxt->get_pixel(0, 0), Color());
	EXPECT_EQ(capture.last().explanation, "Can't get_pixel() on compressed image, sorry.");
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: Color()");
	Ref<Image>(memnew(Image))->lock();
	EXPECT_EQ(capture.last().text, "Condition ' data.size() == 0 ' is true.");
}

TEST(ImagePixels, ConversionsFollowTheGrayRules) {
	struct Case {
		Image::Format from;
		std::vector<int> pixel;
		Image::Format to;
		std::vector<int> bytes;
	};
	const Case cases[] = {
		{ Image::FORMAT_RGBA8, { 10, 20, 30, 0 }, Image::FORMAT_L8, { 20 } },
		{ Image::FORMAT_RGBA8, { 10, 20, 30, 40 }, Image::FORMAT_LA8, { 20, 40 } },
		{ Image::FORMAT_LA8, { 7, 9 }, Image::FORMAT_RGB8, { 7, 7, 7 } },
		{ Image::FORMAT_RGBA5551, { 0x1F, 0x80 }, Image::FORMAT_L8, { 85 } },
		{ Image::FORMAT_RH, { 0x00, 0x3C }, Image::FORMAT_RGBA4444, { 0x0F, 0xF0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.from) * 100 + int(c.to));
		Ref<Image> image = image_of(1, 1, c.from, c.pixel);
		image->convert(c.to);
		EXPECT_EQ(image->get_format(), c.to);
		EXPECT_EQ(bytes_of(*image.ptr()), c.bytes);
	}
}

TEST(ImagePixels, ConversionRebuildsTheLevels) {
	// Level 1 holds junk that a conversion of the levels would carry over.
	Ref<Image> image = image_of(2, 2, Image::FORMAT_L8, { 40, 40, 80, 80, 255 }, true);
	image->convert(Image::FORMAT_LA8);
	EXPECT_TRUE(image->has_mipmaps());
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 40, 255, 40, 255, 80, 255, 80, 255, 60, 255 }));
	image->convert(Image::FORMAT_RF);
	EXPECT_EQ(floats_of(*image.ptr()).size(), 5u);
	EXPECT_FLOAT_EQ(floats_of(*image.ptr())[4], 60 / 255.0f);
}

TEST(ImagePixels, AlphaDetection) {
	struct Case {
		Ref<Image> image;
		Image::AlphaMode alpha;
		bool invisible;
	};
	const Case cases[] = {
		{ image_of(2, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 0, 4, 5, 6, 255 }), Image::ALPHA_BIT, false },
		{ image_of(2, 1, Image::FORMAT_RGBA8, { 1, 2, 3, 255, 4, 5, 6, 128 }), Image::ALPHA_BLEND, false },
		{ image_of(2, 1, Image::FORMAT_LA8, { 9, 254, 9, 255 }), Image::ALPHA_NONE, false },
		{ image_of(2, 1, Image::FORMAT_LA8, { 9, 0, 9, 0 }), Image::ALPHA_BIT, true },
		{ image_of(1, 1, Image::FORMAT_RGBA4444, { 0xFF, 0x8F }), Image::ALPHA_BLEND, false },
		{ image_of(1, 1, Image::FORMAT_RGBA4444, { 0xFF, 0x0F }), Image::ALPHA_BIT, true },
		{ image_of(1, 1, Image::FORMAT_RGBA5551, { 0xFF, 0x7F }), Image::ALPHA_BIT, true },
		{ image_of(1, 1, Image::FORMAT_RGBA5551, { 0xFF, 0xFF }), Image::ALPHA_NONE, false },
		{ image_of_floats(1, 1, Image::FORMAT_RGBAF, { 1, 1, 1, 0.5f }), Image::ALPHA_BLEND, false },
		{ image_of(1, 1, Image::FORMAT_RGBAH, { 0, 0, 0, 0, 0, 0, 0, 0x3C }), Image::ALPHA_NONE, false },
		{ make_image(1, 1, false, Image::FORMAT_RGB8), Image::ALPHA_NONE, false },
		{ make_image(1, 1, false, Image::FORMAT_R8), Image::ALPHA_NONE, false },
		{ make_image(4, 4, false, Image::FORMAT_DXT1), Image::ALPHA_NONE, false },
		{ make_image(4, 4, false, Image::FORMAT_DXT5), Image::ALPHA_BLEND, false },
		{ make_image(4, 4, false, Image::FORMAT_BPTC_RGBA), Image::ALPHA_BLEND, false },
		{ make_image(4, 4, false, Image::FORMAT_ETC2_RGB8A1), Image::ALPHA_BLEND, false },
		{ memnew(Image), Image::ALPHA_NONE, false },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(cases[i].image->detect_alpha(), cases[i].alpha);
		EXPECT_EQ(cases[i].image->is_invisible(), cases[i].invisible);
	}
}

TEST(ImagePixels, UsedRectCountsAlphaAboveTwo) {
	for (int alpha : { 3, 2 }) {
		SCOPED_TRACE(alpha);
		Ref<Image> image = make_image(4, 4, false, Image::FORMAT_RGBA8);
		image->lock();
		image->set_pixel(2, 1, Color(0, 0, 0, alpha / 255.0f + 0.001f));
		image->unlock();
		EXPECT_EQ(image->get_used_rect(), alpha == 3 ? Rect2(2, 1, 1, 1) : Rect2());
	}
	Ref<Image> la = image_of(3, 2, Image::FORMAT_LA8, { 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0, 9 });
	EXPECT_EQ(la->get_used_rect(), Rect2(1, 0, 2, 2));
	EXPECT_EQ(make_image(5, 3, false, Image::FORMAT_RGB8)->get_used_rect(), Rect2(0, 0, 5, 3));
}

TEST(ImagePixels, DetectedChannelsTakeTheFirstMatch) {
	struct Case {
		Ref<Image> image;
		Image::DetectChannels channels;
	};
	const Case cases[] = {
		{ image_of(2, 1, Image::FORMAT_RGB8, { 5, 5, 5, 9, 9, 9 }), Image::DETECTED_L },
		{ image_of(1, 1, Image::FORMAT_LA8, { 5, 100 }), Image::DETECTED_LA },
		{ image_of(2, 1, Image::FORMAT_RGBA8, { 9, 0, 0, 255, 0, 0, 0, 255 }), Image::DETECTED_R },
		{ image_of(1, 1, Image::FORMAT_RGB8, { 9, 9, 0 }), Image::DETECTED_RG },
		{ image_of(1, 1, Image::FORMAT_RGB8, { 9, 8, 7 }), Image::DETECTED_RGB },
		{ image_of(1, 1, Image::FORMAT_RGB8, { 0, 8, 7 }), Image::DETECTED_RGBA },
		{ image_of(1, 1, Image::FORMAT_RGBA8, { 9, 8, 7, 6 }), Image::DETECTED_RGBA },
	};
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		SCOPED_TRACE(i);
		Ref<Image> image = cases[i].image;
		EXPECT_EQ(image->get_detected_channels(), cases[i].channels);
	}
	ErrorCapture capture;
	EXPECT_EQ(Ref<Image>(memnew(Image))->get_detected_channels(), Image::DETECTED_RGBA);
	EXPECT_EQ(capture.last().text, "Condition ' data.size() == 0 ' is true. returned: DETECTED_RGBA");
	EXPECT_EQ(make_image(4, 4, false, Image::FORMAT_DXT3)->get_detected_channels(), Image::DETECTED_RGBA);
	EXPECT_EQ(capture.last().text, "Condition ' is_compressed() ' is true. returned: DETECTED_RGBA");
}
