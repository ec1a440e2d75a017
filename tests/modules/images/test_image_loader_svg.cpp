#include "modules/svg/image_loader_svg.h"

#include "image_loader_helpers.h"

#include "core/image_helpers.h"
#include "core/os/memory.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

Ref<Image> render(const std::string &p_svg, float p_scale = 1, bool p_upsample = false, bool p_convert = false) {
	Ref<Image> image;
	image.instance();
	if (ImageLoaderSVG::create_image_from_string(image, p_svg.c_str(), p_scale, p_upsample, p_convert) != OK) {
		return Ref<Image>();
	}
	return image;
}

std::vector<int> rgba(const Ref<Image> &p_image, int p_x, int p_y) {
	return bytes_of(**p_image, (p_y * p_image->get_width() + p_x) * 4, 4);
}

std::string svg(const std::string &p_body, const char *p_size = "width=\"20\" height=\"20\"") {
	return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + p_size + ">" + p_body + "</svg>";
}

std::string gzip(const std::string &p_text) {
	z_stream strm = {};
	deflateInit2(&strm, 9, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
	std::string out(p_text.size() + 256, '\0');
	strm.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(p_text.data()));
	strm.avail_in = uInt(p_text.size());
	strm.next_out = reinterpret_cast<Bytef *>(&out[0]);
	strm.avail_out = uInt(out.size());
	deflate(&strm, Z_FINISH);
	out.resize(strm.total_out);
	deflateEnd(&strm);
	return out;
}

class ImageLoaderSVGTest : public testing::Test {
protected:
	void TearDown() override { ImageLoaderSVG::set_convert_colors(nullptr); }
};

} // namespace

TEST_F(ImageLoaderSVGTest, SizesFollowTheDrawingScaleAndUpsampling) {
	ImageLoaderSVG loader;
	struct Case {
		const char *size;
		float scale;
		int width, height;
	};
	const Case cases[] = {
		{ "width=\"100\" height=\"50\"", 1, 100, 50 },
		// 67.4 at twice the size truncates to 67, then halves to 33.
		{ "width=\"33.7\" height=\"10\"", 1, 33, 10 },
		{ "width=\"1in\" height=\"72pt\"", 0.5f, 48, 48 },
		{ "viewBox=\"0 0 40 30\"", 2, 80, 60 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		Ref<Image> image;
		ASSERT_EQ(load_with(loader, svg("<rect width=\"100%\" height=\"100%\" fill=\"red\"/>", c.size), image, false, c.scale), OK);
		EXPECT_EQ(image->get_width(), c.width);
		EXPECT_EQ(image->get_height(), c.height);
		EXPECT_EQ(image->get_format(), Image::FORMAT_RGBA8);
		EXPECT_FALSE(image->has_mipmaps());
		EXPECT_EQ(rgba(image, c.width / 2, c.height / 2), std::vector<int>({ 255, 0, 0, 255 }));
	}
}

TEST_F(ImageLoaderSVGTest, ShapesPaintsAndTransforms) {
	struct Case {
		const char *name;
		std::string body;
		int x, y;
		std::vector<int> inside;
		int ox, oy; // a pixel left blank
	};
	const Case cases[] = {
		{ "rect, #rgb", "<rect x=\"4\" y=\"4\" width=\"8\" height=\"8\" fill=\"#0f0\"/>", 8, 8, { 0, 255, 0, 255 }, 2, 2 },
		{ "circle, rgb()", "<circle cx=\"10\" cy=\"10\" r=\"6\" fill=\"rgb(0, 0, 255)\"/>", 10, 10, { 0, 0, 255, 255 }, 1, 1 },
		{ "ellipse, keyword", "<ellipse cx=\"10\" cy=\"10\" rx=\"8\" ry=\"3\" fill=\"navy\"/>", 15, 10, { 0, 0, 128, 255 }, 10, 15 },
		{ "path with every command", "<path d=\"M2 2 h8 v4 l2 2 L10 10 H2 V8 c0 0 0 0 0 0 s0 0 0 0 q0 0 0 0 t0 0 a1 1 0 0 1 0 -1 z\" fill=\"#ff0000\"/>", 5, 5, { 255, 0, 0, 255 }, 15, 15 },
		{ "arc path", "<path d=\"M10 4 A6 6 0 1 1 9.99 4 Z\" fill=\"#ffffff\"/>", 10, 10, { 255, 255, 255, 255 }, 1, 1 },
		{ "polygon in a translated group", "<g transform=\"translate(10,10)\"><polygon points=\"-4,-4 4,-4 4,4 -4,4\" fill=\"#123456\"/></g>", 10, 10, { 0x12, 0x34, 0x56, 255 }, 3, 3 },
		{ "style wins over the attribute", "<rect width=\"20\" height=\"20\" fill=\"red\" style=\"fill:#00ff00;fill-opacity:1\"/>", 10, 10, { 0, 255, 0, 255 }, -1, -1 },
		{ "opacity folds into alpha", "<rect width=\"20\" height=\"20\" fill=\"#ff0000\" opacity=\"0.5\"/>", 10, 10, { 255, 0, 0, 128 }, -1, -1 },
		{ "evenodd hole", "<path fill-rule=\"evenodd\" d=\"M0 0H20V20H0Z M6 6H14V14H6Z\" fill=\"#ff0000\"/>", 2, 2, { 255, 0, 0, 255 }, 10, 10 },
		{ "nonzero keeps the inner square", "<path d=\"M0 0H20V20H0Z M6 6H14V14H6Z\" fill=\"#ff0000\"/>", 10, 10, { 255, 0, 0, 255 }, -1, -1 },
		{ "stroke only", "<line x1=\"0\" y1=\"10\" x2=\"20\" y2=\"10\" stroke=\"#0000ff\" stroke-width=\"4\"/>", 10, 10, { 0, 0, 255, 255 }, 10, 3 },
		{ "defs are not drawn", "<defs><rect width=\"20\" height=\"20\" fill=\"red\"/></defs><rect x=\"8\" y=\"8\" width=\"4\" height=\"4\" fill=\"#00ff00\"/>", 10, 10, { 0, 255, 0, 255 }, 2, 2 },
		{ "scaled and rotated", "<rect x=\"-2\" y=\"-2\" width=\"4\" height=\"4\" fill=\"#ff00ff\" transform=\"translate(10 10) rotate(45) scale(2)\"/>", 10, 10, { 255, 0, 255, 255 }, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		Ref<Image> image = render(svg(c.body));
		ASSERT_TRUE(image.is_valid());
		ASSERT_EQ(image->get_width(), 20);
		EXPECT_EQ(rgba(image, c.x, c.y), c.inside);
		if (c.ox >= 0) {
			EXPECT_EQ(rgba(image, c.ox, c.oy)[3], 0);
		}
		EXPECT_TRUE(capture.errors.empty());
	}
}

TEST_F(ImageLoaderSVGTest, GradientsWithUnitsTransformsAndHrefs) {
	const std::string defs =
			"<defs>"
			"<linearGradient id=\"lin\"><stop offset=\"0\" stop-color=\"#000000\"/><stop offset=\"1\" stop-color=\"#ffffff\"/></linearGradient>"
			"<linearGradient id=\"user\" gradientUnits=\"userSpaceOnUse\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"20\" xlink:href=\"#lin\"/>"
			"<radialGradient id=\"rad\" cx=\"0.5\" cy=\"0.5\" r=\"0.5\"><stop offset=\"0%\" stop-color=\"#ff0000\"/><stop offset=\"100%\" stop-color=\"#0000ff\"/></radialGradient>"
			"</defs>";
	Ref<Image> image = render(svg(defs + "<rect width=\"20\" height=\"20\" fill=\"url(#lin)\"/>"));
	ASSERT_TRUE(image.is_valid());
	// Left to right across the box.
	EXPECT_LT(rgba(image, 1, 10)[0], 20);
	EXPECT_NEAR(rgba(image, 10, 10)[0], 134, 8);
	EXPECT_GT(rgba(image, 18, 10)[0], 235);

	image = render(svg(defs + "<rect width=\"20\" height=\"20\" fill=\"url(#user)\"/>"));
	ASSERT_TRUE(image.is_valid());
	// Top to bottom, with the stops of the referenced gradient.
	EXPECT_LT(rgba(image, 10, 1)[1], 20);
	EXPECT_GT(rgba(image, 10, 18)[1], 235);

	image = render(svg(defs + "<rect width=\"20\" height=\"20\" fill=\"url(#rad)\"/>"));
	ASSERT_TRUE(image.is_valid());
	EXPECT_GT(rgba(image, 10, 10)[0], 230);
	EXPECT_GT(rgba(image, 0, 0)[2], 230);
}

TEST_F(ImageLoaderSVGTest, ColourPairsRecolourFillsAndGradientStops) {
	const std::string drawing = svg(
			"<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"#ff0000\" stop-opacity=\"0.5\"/><stop offset=\"1\" stop-color=\"#ff0000\" stop-opacity=\"0.5\"/></linearGradient></defs>"
			"<rect width=\"10\" height=\"20\" fill=\"#ff0000\" fill-opacity=\"0.5\"/>"
			"<rect x=\"10\" width=\"10\" height=\"20\" fill=\"url(#g)\"/>");
	Dictionary pairs;
	pairs[Color(1, 0, 0)] = Color(0, 1, 0, 0.8f);
	pairs["not a colour"] = Color(0, 0, 1);
	ImageLoaderSVG::set_convert_colors(&pairs);

	Ref<Image> image = render(drawing, 1, false, true);
	ASSERT_TRUE(image.is_valid());
	// The fill keeps its own alpha; the stop takes the pair's.
	EXPECT_EQ(rgba(image, 5, 10), std::vector<int>({ 0, 255, 0, 128 }));
	EXPECT_EQ(rgba(image, 15, 10), std::vector<int>({ 0, 255, 0, 204 }));

	// Without conversion, and through the loader, nothing changes.
	image = render(drawing, 1, false, false);
	EXPECT_EQ(rgba(image, 5, 10), std::vector<int>({ 255, 0, 0, 128 }));
	ImageLoaderSVG loader;
	ASSERT_EQ(load_with(loader, drawing, image), OK);
	EXPECT_EQ(rgba(image, 2, 10), std::vector<int>({ 255, 0, 0, 128 }));

	// Pairs accumulate: red to green, then green to blue.
	Dictionary second;
	second[Color(0, 1, 0)] = Color(0, 0, 1);
	ImageLoaderSVG::set_convert_colors(&second);
	image = render(drawing, 1, false, true);
	EXPECT_EQ(rgba(image, 5, 10), std::vector<int>({ 0, 0, 255, 128 }));

	ImageLoaderSVG::set_convert_colors(nullptr);
	image = render(drawing, 1, false, true);
	EXPECT_EQ(rgba(image, 5, 10), std::vector<int>({ 255, 0, 0, 128 }));
}

TEST_F(ImageLoaderSVGTest, CompressedDrawingsInflate) {
	ImageLoaderSVG loader;
	const std::string drawing = svg("<rect width=\"20\" height=\"20\" fill=\"#0000ff\"/>");
	Ref<Image> image;
	ASSERT_EQ(load_with(loader, gzip(drawing), image), OK);
	EXPECT_EQ(rgba(image, 10, 10), std::vector<int>({ 0, 0, 255, 255 }));
	ASSERT_EQ(load_with(loader, drawing, image), OK);
	EXPECT_EQ(image->get_width(), 20);
}

TEST_F(ImageLoaderSVGTest, RefusedDrawingsLeaveTheTargetAlone) {
	ImageLoaderSVG loader;
	std::string broken_gzip = gzip(svg(""));
	broken_gzip.resize(broken_gzip.size() / 2);
	struct Case {
		const char *name;
		std::string text;
		std::string message;
	};
	const Case cases[] = {
		{ "not SVG", "this is not a drawing", "SVG Corrupted" },
		{ "empty", "", "SVG Corrupted" },
		{ "cut gzip", broken_gzip, "SVG Corrupted" },
		{ "1e9 px wide", svg("", "width=\"1e9\" height=\"10\""), "Condition ' !std::isfinite(fw) || !std::isfinite(fh) || fw < 1 || fh < 1 || fw >= max_side + 1 || fh >= max_side + 1 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "zero wide", svg("", "width=\"0\" height=\"10\""), "Condition ' !std::isfinite(fw) || !std::isfinite(fh) || fw < 1 || fh < 1 || fw >= max_side + 1 || fh >= max_side + 1 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "infinite", svg("", "width=\"1e40\" height=\"10\""), "Condition ' !std::isfinite(fw) || !std::isfinite(fh) || fw < 1 || fh < 1 || fw >= max_side + 1 || fh >= max_side + 1 ' is true. returned: ERR_FILE_CORRUPT" },
		{ "above 2^31 bytes", svg("", "width=\"16000\" height=\"16000\""), "Condition ' int64_t(w) * h * 4 > MAX_RASTER_BYTES ' is true. returned: ERR_FILE_CORRUPT" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		const uint64_t before = Memory::get_mem_max_usage();
		Ref<Image> image = make_image(3, 3, false, Image::FORMAT_L8);
		MemFile f(c.text);
		EXPECT_EQ(loader.load_image(image, f.get(), false, 1), ERR_FILE_CORRUPT);
		EXPECT_EQ(image->get_width(), 3);
		EXPECT_EQ(capture.last().text, c.message);
		EXPECT_LT(Memory::get_mem_max_usage() - before, 1u << 20);
	}
}

TEST_F(ImageLoaderSVGTest, NonFiniteCoordinatesNeitherHangNorDraw) {
	ErrorCapture capture;
	Ref<Image> image = render(svg("<path d=\"M0 0 L1e39 5 L5 1e39 Z\" fill=\"red\"/><path d=\"M0 0 C1e38 1e38 -1e38 1e38 20 20 Z\" stroke=\"#00ff00\" stroke-width=\"1e30\"/><rect x=\"8\" y=\"8\" width=\"4\" height=\"4\" fill=\"#0000ff\"/>"));
	ASSERT_TRUE(image.is_valid());
	EXPECT_EQ(rgba(image, 10, 10)[2], 255);
}

TEST_F(ImageLoaderSVGTest, LargeScratchIsReleasedAfterTheDecode) {
	// An outline of a million edges needs about 20 MB of edge scratch:
	// released after the decode, while the small buffers stay for the next.
	Ref<Image> small = render(svg("<rect width=\"20\" height=\"20\" fill=\"red\"/>"));
	ASSERT_TRUE(small.is_valid());
	const size_t kept = ImageLoaderSVG::get_rasterizer_scratch();
	EXPECT_GT(kept, 0u);
	std::string many = "<path fill=\"red\" d=\"M0 0";
	for (int i = 1; i <= 1000000; i++) {
		many += i % 2 ? " L10 " : " L0 ";
		many += std::to_string(i / 100) + "." + std::to_string(i % 100 / 10) + std::to_string(i % 10);
	}
	many += "Z\"/>";
	Ref<Image> big = render(svg(many, "width=\"10\" height=\"10000\""));
	ASSERT_TRUE(big.is_valid());
	EXPECT_LE(ImageLoaderSVG::get_rasterizer_scratch(), size_t(SVGRasterizer::KEEP_LIMIT));
}
