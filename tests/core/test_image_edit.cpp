#include "core/image.h"

#include "core/hq2x.h"
#include "image_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

// A w x h L8 image whose pixel (x, y) is 1 + y * 16 + x: never zero.
Ref<Image> numbered(int p_width, int p_height) {
	std::vector<int> bytes;
	for (int y = 0; y < p_height; y++) {
		for (int x = 0; x < p_width; x++) {
			bytes.push_back(1 + y * 16 + x);
		}
	}
	return image_of(p_width, p_height, Image::FORMAT_L8, bytes);
}

Ref<Image> rgba_of(int p_width, int p_height, const std::vector<int> &p_bytes) {
	return image_of(p_width, p_height, Image::FORMAT_RGBA8, p_bytes);
}

} // namespace

TEST(ImageEdit, CropsMayRunPastTheEdge) {
	Ref<Image> image = numbered(4, 4);
	image->crop_from_point(2, 2, 4, 4);
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 0x23, 0x24, 0, 0, 0x33, 0x34, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 }));

	Ref<Image> mipmapped = make_image(4, 4, true, Image::FORMAT_L8);
	mipmapped->fill(Color(1, 1, 1));
	mipmapped->crop(2, 2);
	EXPECT_EQ(bytes_of(*mipmapped.ptr()), std::vector<int>(5, 255));
}

TEST(ImageEdit, CropRefusalsComeInOrder) {
	struct Case {
		int x, y, width, height;
		const char *text;
	};
	const Case cases[] = {
		{ -1, -1, 0, 0, "Condition ' p_x < 0 ' is true." },
		{ 0, -1, 0, 0, "Condition ' p_y < 0 ' is true." },
		{ 0, 0, 0, 0, "Condition ' p_width <= 0 ' is true." },
		{ 0, 0, 1, 0, "Condition ' p_height <= 0 ' is true." },
		{ 16384, 0, 1, 1, "Condition ' p_x + p_width > MAX_WIDTH ' is true." },
		{ 0, 16000, 1, 385, "Condition ' p_y + p_height > MAX_HEIGHT ' is true." },
	};
	Ref<Image> image = numbered(2, 2);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		image->crop_from_point(c.x, c.y, c.width, c.height);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.last().text, c.text);
	}
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 1, 2, 17, 18 }));
	ErrorCapture capture;
	make_image(4, 4, false, Image::FORMAT_DXT1)->crop(2, 2);
	EXPECT_EQ(capture.last().explanation, "Cannot crop in indexed, compressed or custom image formats.");
}

TEST(ImageEdit, FlipsMirrorLevelZeroAndRebuildTheLevels) {
	Ref<Image> rows = numbered(2, 3);
	rows->flip_y();
	EXPECT_EQ(bytes_of(*rows.ptr()), std::vector<int>({ 33, 34, 17, 18, 1, 2 }));
	Ref<Image> one_row = numbered(3, 1);
	one_row->flip_y();
	EXPECT_EQ(bytes_of(*one_row.ptr()), std::vector<int>({ 1, 2, 3 }));

	Ref<Image> columns = image_of(3, 1, Image::FORMAT_RG8, { 1, 2, 3, 4, 5, 6 });
	columns->flip_x();
	EXPECT_EQ(bytes_of(*columns.ptr()), std::vector<int>({ 5, 6, 3, 4, 1, 2 }));

	Ref<Image> chain = image_of(2, 1, Image::FORMAT_L8, { 10, 30, 99 }, true);
	chain->flip_x();
	EXPECT_TRUE(chain->has_mipmaps());
	EXPECT_EQ(bytes_of(*chain.ptr()), std::vector<int>({ 30, 10, 20 }));

	ErrorCapture capture;
	make_image(4, 4, false, Image::FORMAT_DXT1)->flip_y();
	EXPECT_EQ(capture.last().explanation, "Cannot flip_y in indexed, compressed or custom image formats.");
	make_image(4, 4, false, Image::FORMAT_DXT1)->flip_x();
	EXPECT_EQ(capture.last().explanation, "Cannot flip_x in indexed, compressed or custom image formats.");
}

// Destination pixel dest + (i, j) always receives source pixel
// rect.position + (i, j); cuts drop pixels and never shift them.
TEST(ImageEdit, BlitsDropWhatFallsOutside) {
	struct Case {
		Rect2 rect;
		Point2 dest;
		std::vector<int> row;
	};
	const Case cases[] = {
		{ Rect2(0, 0, 4, 1), Point2(0, 0), { 1, 2, 3, 4 } },
		{ Rect2(0, 0, 4, 1), Point2(-2, 0), { 3, 4, 0, 0 } },
		{ Rect2(0, 0, 4, 1), Point2(3, 0), { 0, 0, 0, 1 } },
		{ Rect2(-1, 0, 3, 1), Point2(0, 0), { 0, 1, 2, 0 } },
		{ Rect2(-2, 0, 4, 1), Point2(-1, 0), { 0, 1, 2, 0 } },
		{ Rect2(1.9, 0, 2.9, 1), Point2(0.5, 0), { 2, 3, 0, 0 } },
		{ Rect2(-5, 0, 4, 1), Point2(0, 0), { 0, 0, 0, 0 } },
		{ Rect2(0, 0, 4, 1), Point2(0, 1), { 0, 0, 0, 0 } },
		{ Rect2(1e30, 0, -1e30, 1), Point2(-1e30, 0), { 0, 0, 0, 0 } },
	};
	Ref<Image> src = numbered(4, 1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.rect.position.x * 100 + c.dest.x);
		Ref<Image> dst = make_image(4, 1, false, Image::FORMAT_L8);
		dst->blit_rect(src, c.rect, c.dest);
		EXPECT_EQ(bytes_of(*dst.ptr()), c.row);
	}
}

TEST(ImageEdit, BlitChecksComeInOrder) {
	Ref<Image> image = numbered(2, 2);
	Ref<Image> empty = memnew(Image);
	Ref<Image> rgb = make_image(2, 2, false, Image::FORMAT_RGB8);
	Ref<Image> small = numbered(1, 2);
	ErrorCapture capture;
	image->blit_rect(Ref<Image>(), Rect2(0, 0, 1, 1), Point2());
	empty->blit_rect(image, Rect2(0, 0, 1, 1), Point2());
	image->blit_rect(empty, Rect2(0, 0, 1, 1), Point2());
	image->blend_rect(rgb, Rect2(0, 0, 1, 1), Point2());
	image->blit_rect_mask(image, Ref<Image>(), Rect2(0, 0, 1, 1), Point2());
	image->blend_rect_mask(image, empty, Rect2(0, 0, 1, 1), Point2());
	image->blit_rect_mask(image, small, Rect2(0, 0, 1, 1), Point2());
	image->blend_rect_mask(rgb, image, Rect2(0, 0, 1, 1), Point2());
	make_image(4, 4, false, Image::FORMAT_DXT1)->blit_rect(make_image(4, 4, false, Image::FORMAT_DXT1), Rect2(0, 0, 1, 1), Point2());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({
									   "Condition ' p_src.is_null() ' is true.",
									   "Condition ' dsize == 0 ' is true.",
									   "Condition ' srcdsize == 0 ' is true.",
									   "Condition ' format != p_src->format ' is true.",
									   "Condition ' p_mask.is_null() ' is true.",
									   "Condition ' maskdsize == 0 ' is true.",
									   "Condition ' p_src->width != p_mask->width ' is true.",
									   "Condition ' format != p_src->format ' is true.",
									   "Condition ' !_can_modify(format) ' is true.",
							   }));
	EXPECT_EQ(capture.errors[3].function, "blend_rect");
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 1, 2, 17, 18 }));
}

TEST(ImageEdit, MasksAreReadAtTheSourceCoordinates) {
	Ref<Image> src = numbered(4, 1);
	Ref<Image> mask = image_of(4, 1, Image::FORMAT_LA8, { 0, 0, 0, 255, 0, 0, 0, 1 });
	Ref<Image> dst = make_image(4, 1, false, Image::FORMAT_L8);
	dst->blit_rect_mask(src, mask, Rect2(0, 0, 4, 1), Point2(-1, 0));
	EXPECT_EQ(bytes_of(*dst.ptr()), std::vector<int>({ 2, 0, 4, 0 }));

	Ref<Image> untouched = numbered(4, 1);
	untouched->blit_rect_mask(make_image(4, 1, false, Image::FORMAT_L8), make_image(4, 1, false, Image::FORMAT_LA8), Rect2(0, 0, 4, 1), Point2());
	EXPECT_EQ(bytes_of(*untouched.ptr()), std::vector<int>({ 1, 2, 3, 4 }));
}

// Straight alpha over straight alpha: transparent sources leave the
// destination alone and nothing darkens.
TEST(ImageEdit, BlendingComposesByAlpha) {
	struct Case {
		std::vector<float> dst, src, out;
	};
	const Case cases[] = {
		{ { 0, 0, 1, 1 }, { 1, 0, 0, 1 }, { 1, 0, 0, 1 } },
		{ { 1, 0.5f, 0.25f, 0.5f }, { 0, 1, 0, 0 }, { 1, 0.5f, 0.25f, 0.5f } },
		{ { 0, 0, 1, 1 }, { 1, 0, 0, 0.5f }, { 0.5f, 0, 0.5f, 1 } },
		{ { 0, 0, 0, 0 }, { 1, 1, 1, 0.5f }, { 1, 1, 1, 0.5f } },
		{ { 1, 1, 1, 0 }, { 1, 1, 1, 0 }, { 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.src[3] * 10 + c.dst[3]);
		Ref<Image> dst = image_of_floats(1, 1, Image::FORMAT_RGBAF, c.dst);
		dst->blend_rect(image_of_floats(1, 1, Image::FORMAT_RGBAF, c.src), Rect2(0, 0, 1, 1), Point2());
		EXPECT_EQ(floats_of(*dst.ptr()), c.out);
	}

	Ref<Image> dst = rgba_of(2, 1, { 0, 0, 255, 255, 0, 0, 255, 255 });
	Ref<Image> src = rgba_of(2, 1, { 255, 0, 0, 255, 255, 0, 0, 255 });
	dst->blend_rect_mask(src, image_of(2, 1, Image::FORMAT_LA8, { 0, 0, 0, 9 }), Rect2(0, 0, 2, 1), Point2());
	EXPECT_EQ(bytes_of(*dst.ptr()), std::vector<int>({ 0, 0, 255, 255, 255, 0, 0, 255 }));
}

TEST(ImageEdit, FillWritesLevelZero) {
	Ref<Image> image = make_image(2, 2, true, Image::FORMAT_RGBA5551);
	image->fill(Color(1, 0, 0, 1));
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 0x1F, 0x80, 0x1F, 0x80, 0x1F, 0x80, 0x1F, 0x80, 0, 0 }));

	Ref<Image> dxt = image_of(4, 4, Image::FORMAT_DXT1, { 1, 2, 3, 4, 5, 6, 7, 8 });
	ErrorCapture capture;
	dxt->fill(Color(1, 1, 1));
	EXPECT_EQ(capture.last().explanation, "Can't set_pixel() on compressed image, sorry.");
	EXPECT_EQ(bytes_of(*dxt.ptr()), std::vector<int>({ 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST(ImageEdit, RectsCopyAndRegenerateTheirLevels) {
	Ref<Image> image = numbered(4, 4);
	image->generate_mipmaps();
	Ref<Image> part = image->get_rect(Rect2(1, 1, 2, 2));
	EXPECT_TRUE(part->has_mipmaps());
	EXPECT_EQ(bytes_of(*part.ptr()), std::vector<int>({ 0x12, 0x13, 0x22, 0x23, 0x1A }));
	Ref<Image> outside = image->get_rect(Rect2(3, 3, 2, 1));
	EXPECT_EQ(bytes_of(*outside.ptr()), std::vector<int>({ 0x34, 0, 0x1A }));
	ErrorCapture capture;
	EXPECT_TRUE(image->get_rect(Rect2(0, 0, 4294967296.0f * 2, 1))->empty());
	EXPECT_EQ(capture.last().text, "Index p_width - 1=2147483646 out of size (MAX_WIDTH=16384)");
}

TEST(ImageEdit, AlphaAndColourFixUps) {
	Ref<Image> premultiplied = rgba_of(2, 1, { 255, 255, 255, 128, 255, 100, 0, 255 });
	premultiplied->premultiply_alpha();
	EXPECT_EQ(bytes_of(*premultiplied.ptr()), std::vector<int>({ 127, 127, 127, 128, 254, 99, 0, 255 }));

	const int from[] = { 0, 12, 13, 64, 128, 192, 254, 255 };
	const int to[] = { 0, 0, 1, 13, 55, 134, 252, 255 };
	std::vector<int> bytes, expected;
	for (int i = 0; i < 8; i++) {
		bytes.insert(bytes.end(), { from[i], from[i], from[i], from[i] });
		expected.insert(expected.end(), { to[i], to[i], to[i], from[i] });
	}
	Ref<Image> srgb = rgba_of(8, 1, bytes);
	srgb->srgb_to_linear();
	EXPECT_EQ(bytes_of(*srgb.ptr()), expected);
	// Every level is converted.
	Ref<Image> chain = image_of(2, 1, Image::FORMAT_RGB8, { 64, 64, 64, 64, 64, 64, 64, 64, 64 }, true);
	chain->srgb_to_linear();
	EXPECT_EQ(bytes_of(*chain.ptr()), std::vector<int>(9, 13));
	ErrorCapture capture;
	make_image(1, 1, false, Image::FORMAT_LA8)->srgb_to_linear();
	EXPECT_EQ(capture.last().text, "Condition ' format != FORMAT_RGB8 && format != FORMAT_RGBA8 ' is true.");
}

TEST(ImageEdit, AlphaEdgesTakeTheNearestVisibleColour) {
	// Row: red opaque, three clear pixels, blue just visible, then five
	// clear pixels, the last beyond reach of both. The middle of the three
	// is a tie, which the first found (red) wins.
	std::vector<int> bytes = { 255, 0, 0, 255 };
	for (int i = 0; i < 3; i++) {
		bytes.insert(bytes.end(), { 9, 9, 9, 19 });
	}
	bytes.insert(bytes.end(), { 0, 0, 255, 20 });
	for (int i = 0; i < 5; i++) {
		bytes.insert(bytes.end(), { 9, 9, 9, 0 });
	}
	Ref<Image> image = rgba_of(10, 1, bytes);
	image->fix_alpha_edges();
	std::vector<int> out = bytes_of(*image.ptr());
	const std::vector<int> expected_red = { 255, 255, 255, 0, 0, 0, 0, 0, 0, 9 };
	const std::vector<int> expected_blue = { 0, 0, 0, 255, 255, 255, 255, 255, 255, 9 };
	for (int x = 0; x < 10; x++) {
		SCOPED_TRACE(x);
		EXPECT_EQ(out[x * 4], expected_red[x]);
		EXPECT_EQ(out[x * 4 + 2], expected_blue[x]);
		EXPECT_EQ(out[x * 4 + 3], bytes[x * 4 + 3]);
	}
}

TEST(ImageEdit, NormalMapsPackIntoTwoChannels) {
	Ref<Image> image = image_of(1, 1, Image::FORMAT_RGB8, { 10, 20, 30 });
	image->normalmap_to_xy();
	EXPECT_EQ(image->get_format(), Image::FORMAT_LA8);
	EXPECT_EQ(bytes_of(*image.ptr()), std::vector<int>({ 20, 10 }));

	Ref<Image> dxt = image_of(4, 4, Image::FORMAT_DXT1, { 1, 2, 3, 4, 5, 6, 7, 8 });
	ErrorCapture capture;
	dxt->normalmap_to_xy();
	EXPECT_EQ(capture.last().explanation, "Cannot convert to <-> from compressed formats. Use compress() and decompress() instead.");
	EXPECT_EQ(bytes_of(*dxt.ptr()), std::vector<int>({ 1, 2, 3, 4, 5, 6, 7, 8 }));
}

TEST(ImageEdit, Hq2xKeepsTheFormatAndRebuildsTheLevels) {
	Ref<Image> image = make_image(4, 2, true, Image::FORMAT_RGB8);
	image->fill(Color(1, 0.5, 0));
	image->expand_x2_hq2x();
	EXPECT_EQ(image->get_format(), Image::FORMAT_RGB8);
	EXPECT_EQ(image->get_width(), 8);
	EXPECT_EQ(image->get_height(), 4);
	EXPECT_TRUE(image->has_mipmaps());
	std::vector<int> bytes = bytes_of(*image.ptr());
	ASSERT_EQ(bytes.size(), size_t(8 * 4 + 4 * 2 + 2 + 1) * 3);
	for (size_t i = 0; i < bytes.size(); i += 3) {
		ASSERT_EQ(std::vector<int>(bytes.begin() + i, bytes.begin() + i + 3), std::vector<int>({ 255, 127, 0 })) << i;
	}

	ErrorCapture capture;
	make_image(4, 4, false, Image::FORMAT_DXT1)->expand_x2_hq2x();
	EXPECT_EQ(capture.last().text, "Condition ' !_can_modify(format) ' is true.");
	Ref<Image> wide = make_image(8193, 1, false, Image::FORMAT_L8);
	wide->expand_x2_hq2x();
	EXPECT_EQ(capture.last().text, "Condition ' width > MAX_WIDTH / 2 || height > MAX_HEIGHT / 2 ' is true.");
	EXPECT_EQ(wide->get_width(), 8193);
}

// Only the call is fixed; what matters is that flat areas stay flat and a
// hard diagonal gains in-between pixels along its steps.
TEST(Hq2x, SmoothsDiagonalsOnly) {
	const uint32_t black = 0xFF000000, white = 0xFFFFFFFF;
	// Black below the diagonal, white above it.
	uint32_t src[16];
	for (int y = 0; y < 4; y++) {
		for (int x = 0; x < 4; x++) {
			src[y * 4 + x] = x < y ? black : white;
		}
	}
	uint32_t dst[64];
	hq2x_resize(src, 4, 4, dst, 48, 7, 6, 80, false, false);
	int between = 0;
	for (int y = 0; y < 8; y++) {
		for (int x = 0; x < 8; x++) {
			uint32_t p = dst[y * 8 + x];
			// Away from the edge, each quarter keeps its source pixel.
			if (x / 2 + 1 < y / 2 || x / 2 > y / 2 + 1) {
				EXPECT_EQ(p, src[(y / 2) * 4 + x / 2]) << x << "," << y;
			} else if (p != black && p != white) {
				between++;
			}
		}
	}
	EXPECT_GT(between, 0);

	uint32_t flat[6] = { 0xFF336699, 0xFF336699, 0xFF336699, 0xFF336699, 0xFF336699, 0xFF336699 };
	uint32_t out[24];
	hq2x_resize(flat, 3, 2, out, 48, 7, 6, 80, false, false);
	for (uint32_t p : out) {
		EXPECT_EQ(p, 0xFF336699u);
	}
	// A one-pixel diagonal line stays joined: the quarter towards the next
	// pixel of the line stays darker than the one towards open space.
	uint32_t line[16];
	for (int i = 0; i < 16; i++) {
		line[i] = i % 5 == 0 ? black : white;
	}
	uint32_t thin[64];
	hq2x_resize(line, 4, 4, thin, 48, 7, 6, 80, false, false);
	EXPECT_LT(thin[2 * 8 + 2] & 0xFF, thin[2 * 8 + 3] & 0xFF);
	EXPECT_LT(thin[2 * 8 + 3] & 0xFF, 0xFFu);

	// A straight edge stays sharp.
	uint32_t halves[4] = { black, white, black, white };
	uint32_t sharp[16];
	hq2x_resize(halves, 2, 2, sharp, 48, 7, 6, 80, false, false);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(sharp[i], (i % 4) < 2 ? black : white) << i;
	}
}
