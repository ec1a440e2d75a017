#include "core/image.h"

#include "image_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

// A w x h L8 image whose pixel (x, y) is y * 16 + x.
Ref<Image> numbered(int p_width, int p_height) {
	std::vector<int> bytes;
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			bytes.push_back(y * 16 + x);
		}
	}
	return image_of(p_width, p_height, Image::FORMAT_L8, bytes);
}

} // namespace

TEST(ImageResize, NearestPicksWholePixels) {
	Ref<Image> image = numbered(4, 4);
	image->resize(2, 2, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 0x00, 0x02, 0x20, 0x22 }));
	image->resize(4, 4, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 0x00, 0x00, 0x02, 0x02, 0x00, 0x00, 0x02, 0x02, 0x20, 0x20, 0x22, 0x22, 0x20, 0x20, 0x22, 0x22 }));

	// Wide formats move as whole pixels too.
	Ref<Image> wide = image_of_floats(2, 1, Image::FORMAT_RGBAF, { 1, 2, 3, 4, 5, 6, 7, 8 });
	wide->resize(4, 1, Image::INTERPOLATE_NEAREST);
	EXPECT_EQ(floats_of(*wide.ptr()), std::vector<float>({ 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8 }));
}

TEST(ImageResize, BilinearAndCubicKeepTheirIntegerRules) {
	Ref<Image> ramp = image_of(2, 1, Image::FORMAT_L8, { 0, 255 });
	ramp->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes_of(*ramp.ptr()), std::vector<int>({ 0, 127, 255, 255 }));

	// -0.5 truncates to 0 in the first row and column, whose weights then
	// sum to 1.0625.
	Ref<Image> flat = image_of(4, 4, Image::FORMAT_L8, std::vector<int>(16, 160));
	flat->resize(8, 8, Image::INTERPOLATE_CUBIC);
	std::vector<int> bytes = bytes_of(*flat.ptr());
	EXPECT_EQ(bytes[0], 181);
	for (int i = 1; i < 8; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(bytes[i], 170);
		EXPECT_EQ(bytes[i * 8], 170);
		EXPECT_EQ(bytes[i * 8 + i], 160);
	}
}

// Filtering the bytes would mix the bits of one value (or leave wide
// formats black); these formats filter their decoded components.
TEST(ImageResize, WideAndPackedFormatsFilterPerComponent) {
	Ref<Image> wide = image_of_floats(2, 1, Image::FORMAT_RGBAF, { 0, 0, 0, 1, 1, 2, 4, 1 });
	wide->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(floats_of(*wide.ptr()), std::vector<float>({ 0, 0, 0, 1, 0.5f, 1, 2, 1, 1, 2, 4, 1, 1, 2, 4, 1 }));

	// Full red beside full green: the middle is half of each (7 of 15),
	// where averaging the low bytes would give red 15 and green 7.
	Ref<Image> packed = image_of(2, 1, Image::FORMAT_RGBA4444, { 0x0F, 0xF0, 0xF0, 0xF0 });
	packed->resize(4, 1, Image::INTERPOLATE_BILINEAR);
	EXPECT_EQ(bytes_of(*packed.ptr(), 2, 2), std::vector<int>({ 0x77, 0xF0 }));

	Ref<Image> cubic = image_of_floats(2, 2, Image::FORMAT_RGBF, std::vector<float>(12, 3.0f));
	cubic->resize(3, 3, Image::INTERPOLATE_CUBIC);
	EXPECT_FLOAT_EQ(floats_of(*cubic.ptr())[3 * 4 + 1], 3.0f);
}

TEST(ImageResize, RefusalsLeaveTheImageAsItWas) {
	struct Case {
		Ref<Image> image;
		int width, height, interpolation;
		std::string text, explanation;
	};
	const Case cases[] = {
		{ memnew(Image), 2, 2, 1, "Method/Function Failed.", "Cannot resize image before creating it, use create() or create_from_data() first." },
		{ make_image(4, 4, false, Image::FORMAT_DXT1), 2, 2, 1, "Method/Function Failed.", "Cannot resize in indexed, compressed or custom image formats." },
		{ numbered(2, 2), 0, 2, 1, "Condition ' p_width <= 0 ' is true.", "" },
		{ numbered(2, 2), 2, -1, 1, "Condition ' p_height <= 0 ' is true.", "" },
		{ numbered(2, 2), 16385, 2, 1, "Condition ' p_width > MAX_WIDTH ' is true.", "" },
		{ numbered(2, 2), 2, 16385, 1, "Condition ' p_height > MAX_HEIGHT ' is true.", "" },
		{ numbered(2, 2), 3, 3, 3, "Condition ' p_interpolation < INTERPOLATE_NEAREST || p_interpolation > INTERPOLATE_CUBIC ' is true.", "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Ref<Image> image = c.image;
		std::vector<int> before = bytes_of(*image.ptr());
		int width = image->get_width();
		ErrorCapture capture;
		image->resize(c.width, c.height, Image::Interpolation(c.interpolation));
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.last().text, c.text);
		EXPECT_EQ(capture.last().explanation, c.explanation);
		EXPECT_EQ(capture.last().function, "resize");
		EXPECT_EQ(image->get_width(), width);
		EXPECT_EQ(bytes_of(*image.ptr()), before);
	}
	// The current size is no change, whatever the filter.
	Ref<Image> same = numbered(2, 2);
	ErrorCapture capture;
	same->resize(2, 2, Image::Interpolation(7));
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(bytes_of(*same.ptr()), std::vector<int>({ 0x00, 0x01, 0x10, 0x11 }));
}

TEST(ImageResize, PowersOfTwo) {
	struct Case {
		int width, height;
		bool square;
		int new_width, new_height;
	};
	const Case cases[] = {
		{ 100, 64, false, 128, 64 },
		{ 64, 64, false, 64, 64 },
		{ 100, 64, true, 128, 128 },
		{ 3, 17, true, 32, 32 },
		{ 64, 32, true, 64, 64 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.width * 1000 + c.height);
		Ref<Image> image = make_image(c.width, c.height, false, Image::FORMAT_RGB8);
		image->resize_to_po2(c.square);
		EXPECT_EQ(image->get_width(), c.new_width);
		EXPECT_EQ(image->get_height(), c.new_height);
	}
	ErrorCapture capture;
	make_image(4, 4, false, Image::FORMAT_DXT5)->resize_to_po2();
	EXPECT_EQ(capture.last().explanation, "Cannot resize in indexed, compressed or custom image formats.");
}

TEST(ImageResize, MipmapChainsAreFilteredLevelByLevel) {
	// Power of two: box averages, the last one of the level before.
	Ref<Image> rgba = make_image(4, 4, false, Image::FORMAT_RGBA8);
	rgba->fill(Color(0, 0, 0, 0));
	rgba->lock();
	rgba->set_pixel(0, 0, Color(1, 1, 1, 1));
	rgba->set_pixel(3, 3, Color(1, 1, 1, 1));
	rgba->unlock();
	ASSERT_EQ(rgba->generate_mipmaps(), OK);
	EXPECT_EQ(bytes_of(*rgba.ptr(), 64, 20), std::vector<int>({ 63, 63, 63, 63, 0, 0, 0, 0, 0, 0, 0, 0, 63, 63, 63, 63, 31, 31, 31, 31 }));

	// Others: bilinear, 6x6 to 3x3 to 1x1.
	Ref<Image> six = numbered(6, 6);
	ASSERT_EQ(six->generate_mipmaps(), OK);
	EXPECT_EQ(six->get_data().size(), 36 + 9 + 1);
	EXPECT_EQ(bytes_of(*six.ptr(), 36, 10), std::vector<int>({ 0x00, 0x02, 0x04, 0x20, 0x22, 0x24, 0x40, 0x42, 0x44, 0x00 }));

	// One side of 1: pairs along the other, down to 1x1.
	Ref<Image> line = image_of(4, 1, Image::FORMAT_L8, { 0, 100, 200, 40 });
	ASSERT_EQ(line->generate_mipmaps(), OK);
	EXPECT_EQ(bytes_of(*line.ptr()), std::vector<int>({ 0, 100, 200, 40, 50, 120, 85 }));
	Ref<Image> column = make_image(1, 256, false, Image::FORMAT_LA8);
	column->fill(Color(1, 1, 1, 1));
	ASSERT_EQ(column->generate_mipmaps(), OK);
	std::vector<int> chain = bytes_of(*column.ptr());
	EXPECT_EQ(chain.size(), 511u * 2);
	EXPECT_EQ(std::vector<int>(chain.end() - 2, chain.end()), std::vector<int>({ 255, 255 }));

	// Packed formats average their components.
	Ref<Image> packed = image_of(2, 2, Image::FORMAT_RGBA4444, { 0xF0, 0, 0x0F, 0, 0xF0, 0, 0x0F, 0 });
	ASSERT_EQ(packed->generate_mipmaps(), OK);
	EXPECT_EQ(bytes_of(*packed.ptr(), 8, 2), std::vector<int>({ 0x77, 0 }));
	Ref<Image> half = make_image(2, 2, false, Image::FORMAT_RH);
	half->fill(Color(-2, 0, 0));
	ASSERT_EQ(half->generate_mipmaps(), OK);
	EXPECT_EQ(bytes_of(*half.ptr(), 8, 2), std::vector<int>({ 0x00, 0xC0 }));

	ErrorCapture capture;
	EXPECT_EQ(Ref<Image>(memnew(Image))->generate_mipmaps(), ERR_UNCONFIGURED);
	EXPECT_EQ(capture.last().text, "Condition ' width == 0 || height == 0 ' is true. returned: ERR_UNCONFIGURED");
}

TEST(ImageResize, ResizingRebuildsTheMipmaps) {
	Ref<Image> image = make_image(4, 4, true, Image::FORMAT_L8);
	image->fill(Color(1, 1, 1));
	image->resize(8, 8);
	EXPECT_TRUE(image->has_mipmaps());
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>(64 + 16 + 4 + 1, 255));

	image->clear_mipmaps();
	EXPECT_FALSE(image->has_mipmaps());
	EXPECT_EQ(image->get_data().size(), 64);
}

TEST(ImageResize, ShrinkHalvesNeverBelowOne) {
	Ref<Image> rgb = make_image(5, 3, false, Image::FORMAT_RGB8);
	rgb->shrink_x2();
	EXPECT_EQ(rgb->get_width(), 2);
	EXPECT_EQ(rgb->get_height(), 1);
	EXPECT_EQ(rgb->get_data().size(), 6);

	Ref<Image> column = image_of(1, 4, Image::FORMAT_L8, { 10, 20, 30, 50 });
	column->shrink_x2();
	EXPECT_EQ(column->get_width(), 1);
	EXPECT_EQ(column->get_height(), 2);
	EXPECT_EQ(bytes_of(*column.ptr()), std::vector<int>({ 15, 40 }));

	// With mipmaps the first level goes and the rest of the chain stays.
	Ref<Image> chain = image_of(4, 1, Image::FORMAT_L8, { 0, 100, 200, 40, 50, 120, 85 }, true);
	chain->shrink_x2();
	EXPECT_TRUE(chain->has_mipmaps());
	EXPECT_EQ(chain->get_width(), 2);
	EXPECT_EQ(bytes_of(*chain.ptr()), std::vector<int>({ 50, 120, 85 }));

	ErrorCapture capture;
	Ref<Image> tiny = make_image(1, 1, true, Image::FORMAT_L8);
	tiny->shrink_x2();
	EXPECT_EQ(capture.last().text, "Index p_mipmap=1 out of size (get_mipmap_count() + 1=1)");
	EXPECT_EQ(tiny->get_data().size(), 1);
	make_image(4, 4, false, Image::FORMAT_DXT1)->shrink_x2();
	EXPECT_EQ(capture.last().text, "Condition ' !_can_modify(format) ' is true.");
	Ref<Image>(memnew(Image))->shrink_x2();
	EXPECT_EQ(capture.last().text, "Condition ' data.size() == 0 ' is true.");
}

// The lock holds the old buffer: swapping in a new one would let get_pixel
// walk the old bytes with the new sizes.
TEST(ImageResize, LockedImagesKeepTheirBuffer) {
	Ref<Image> image = numbered(2, 2);
	image->lock();
	ErrorCapture capture;
	image->resize(8, 8);
	image->create(8, 8, false, Image::FORMAT_RGBA8);
	image->convert(Image::FORMAT_RGBAF);
	image->crop(8, 8);
	image->shrink_x2();
	image->expand_x2_hq2x();
	EXPECT_EQ(capture.errors.size(), 6u);
	EXPECT_EQ(capture.last().text, "Condition ' write_lock.ptr() != nullptr ' is true.");
	EXPECT_EQ(capture.last().explanation, "Image must be unlocked with 'unlock()' before it is recreated, resized or converted.");
	EXPECT_EQ(image->get_width(), 2);
	EXPECT_EQ(image->get_pixel(1, 1), Color(0x11 / 255.0f, 0x11 / 255.0f, 0x11 / 255.0f));
	image->unlock();
	image->resize(4, 4);
	EXPECT_EQ(image->get_width(), 4);
}
