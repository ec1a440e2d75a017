// Progress bars: the minimum size, the filled part against the foreground's
// minimum width, and the percentage.

#include "scene/gui/progress_bar.h"
#include "scene/gui/texture_progress.h"
#include "scene/gui/themed_fixture.h"
#include "support/error_capture.h"

#include <cmath>

namespace {

typedef ThemedGuiTest ProgressBarTest;

} // namespace

TEST_F(ProgressBarTest, MinimumSizeCountsTheFontOnlyWithThePercentage) {
	ProgressBar *bar = place(memnew(ProgressBar), Rect2(0, 0, 100, 20));
	EXPECT_EQ(bar->get_minimum_size(), Size2(16, 16));
	EXPECT_EQ(bar->get_v_size_flags(), 0);
	EXPECT_EQ(bar->get_mouse_filter(), Control::MOUSE_FILTER_STOP);

	Ref<RecordingFont> font;
	font.instance();
	bar->add_font_override("font", font);
	bar->add_style_override("bg", RecordingBox::make(1, 2, 1, 2));
	EXPECT_EQ(bar->get_minimum_size(), Size2(2, 14));
	bar->set_percent_visible(false);
	EXPECT_EQ(bar->get_minimum_size(), Size2(2, 4));
}

TEST_F(ProgressBarTest, ForegroundStartsOnePixelPastItsMinimumWidth) {
	struct Case {
		float fg_min;
		double ratio;
		float width; // 0: not drawn
	} cases[] = {
		{ 6, 0, 0 },
		{ 6, 0.06, 0 },
		{ 6, 0.07, 7 },
		{ 4.5, 0.14, 14.5 },
		{ 0, 1, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ratio);
		ProgressBar *bar = place(memnew(ProgressBar), Rect2(0, 0, 100, 20));
		Ref<RecordingBox> fg = RecordingBox::make(c.fg_min / 2, 0, c.fg_min / 2, 0);
		bar->add_style_override("fg", fg);
		bar->set_as_ratio(c.ratio);
		bar->set_step(0);
		bar->set_as_ratio(c.ratio);
		drawn(bar);
		if (c.width == 0) {
			EXPECT_TRUE(fg->rects.empty());
		} else {
			ASSERT_EQ(fg->rects.size(), 1u);
			EXPECT_EQ(fg->rects[0], Rect2(0, 0, c.width, 20));
		}
		memdelete(bar);
	}
}

TEST_F(ProgressBarTest, PercentageIsTruncatedAndCentred) {
	ProgressBar *bar = place(memnew(ProgressBar), Rect2(0, 0, 100, 20));
	bar->set_step(0);
	Ref<RecordingFont> font;
	font.instance();
	bar->add_font_override("font", font);
	struct Case {
		double ratio;
		const char *text;
	} cases[] = { { 0, "0%" }, { 0.339, "33%" }, { 0.999, "99%" }, { 1, "100%" } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		font->text.clear();
		font->positions.clear();
		bar->set_as_ratio(c.ratio);
		bar->update();
		drawn(bar);
		EXPECT_EQ(font->text, c.text);
	}
	// "100%": 20 wide, centred in 100; baseline at ascent + (20 - 10) / 2.
	EXPECT_EQ(font->positions[0], Point2(40, 13));

	// An empty span shows an empty bar rather than a division by zero.
	bar->set_max(0);
	font->text.clear();
	bar->update();
	drawn(bar);
	EXPECT_EQ(font->text, "0%");
}

namespace {

class TextureProgressTest : public ThemedGuiTest {
protected:
	Ref<ImageTexture> texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}
	// The UVs of the item's only command, a polygon.
	std::vector<Point2> polygon_uvs(CanvasItem *p_item) {
		std::vector<Point2> out;
		drawn(p_item);
		const VisualServerCanvas::Item *item = canvas_record(p_item->get_canvas_item());
		if (item->commands.size() != 1 || item->commands[0]->type != RasterizerCanvas::Item::Command::TYPE_POLYGON) {
			return out;
		}
		const auto *polygon = static_cast<const RasterizerCanvas::Item::CommandPolygon *>(item->commands[0]);
		for (int i = 0; i < polygon->uvs.size(); i++) {
			out.push_back(polygon->uvs[i]);
		}
		return out;
	}
};

} // namespace

TEST_F(TextureProgressTest, MinimumSizeFromUnderOverProgressOrMargins) {
	TextureProgress *p = place(memnew(TextureProgress), Rect2(0, 0, 100, 100));
	EXPECT_EQ(p->get_minimum_size(), Size2(1, 1));
	EXPECT_EQ(p->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	p->set_progress_texture(texture(8, 8));
	p->set_over_texture(texture(64, 16));
	EXPECT_EQ(p->get_minimum_size(), Size2(64, 16));
	p->set_under_texture(texture(32, 8));
	EXPECT_EQ(p->get_minimum_size(), Size2(32, 8));
	p->set_nine_patch_stretch(true);
	p->set_stretch_margin(MARGIN_LEFT, 3);
	p->set_stretch_margin(MARGIN_BOTTOM, 4);
	EXPECT_EQ(p->get_minimum_size(), Size2(3, 4));
}

TEST_F(TextureProgressTest, AnglesDegreesAndModesAreKeptInRange) {
	TextureProgress *p = place(memnew(TextureProgress), Rect2());
	struct Case {
		float set, expect;
	} angles[] = { { -30, 330 }, { 725, 5 }, { 360, 360 }, { 720, 360 }, { 0, 0 }, { -360, 0 }, { 1e30f, std::fmod(1e30f, 360.0f) } };
	for (const Case &c : angles) {
		SCOPED_TRACE(c.set);
		p->set_radial_initial_angle(c.set);
		EXPECT_FLOAT_EQ(p->get_radial_initial_angle(), c.expect);
		EXPECT_GE(p->get_radial_initial_angle(), 0);
		EXPECT_LE(p->get_radial_initial_angle(), 360);
	}
	p->set_radial_initial_angle(45);
	ErrorCapture errors;
	p->set_radial_initial_angle(INFINITY);
	p->set_radial_initial_angle(NAN);
	EXPECT_EQ(p->get_radial_initial_angle(), 45);
	p->set_fill_mode(TextureProgress::FILL_CLOCKWISE);
	p->set_fill_mode(6);
	EXPECT_EQ(p->get_fill_mode(), TextureProgress::FILL_CLOCKWISE);
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Condition ' !std::isfinite(p_angle) ' is true.", "Condition ' !std::isfinite(p_angle) ' is true.", "Index p_fill=6 out of size (6=6)" }));

	p->set_fill_degrees(400);
	EXPECT_EQ(p->get_fill_degrees(), 360);
	p->set_fill_degrees(-5);
	EXPECT_EQ(p->get_fill_degrees(), 0);
}

TEST_F(TextureProgressTest, RadialFillIsAFanAroundTheCentre) {
	TextureProgress *p = place(memnew(TextureProgress), Rect2(0, 0, 40, 40));
	p->set_step(0);
	p->set_progress_texture(texture(40, 40));
	struct Case {
		int mode;
		double ratio;
		float degrees;
		std::vector<Point2> uvs;
	} cases[] = {
		{ TextureProgress::FILL_CLOCKWISE, 0.25, 360, { Point2(0.5, 0.5), Point2(0.5, 0), Point2(1, 0), Point2(1, 0.5) } },
		{ TextureProgress::FILL_COUNTER_CLOCKWISE, 0.25, 360, { Point2(0.5, 0.5), Point2(0, 0.5), Point2(0, 0), Point2(0.5, 0) } },
		{ TextureProgress::FILL_CLOCKWISE, 1, 180, { Point2(0.5, 0.5), Point2(0.5, 0), Point2(1, 0), Point2(1, 1), Point2(0.5, 1) } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		p->set_fill_mode(c.mode);
		p->set_fill_degrees(c.degrees);
		p->set_as_ratio(c.ratio);
		const std::vector<Point2> uvs = polygon_uvs(p);
		ASSERT_EQ(uvs.size(), c.uvs.size());
		for (size_t i = 0; i < uvs.size(); i++) {
			EXPECT_NEAR(uvs[i].x, c.uvs[i].x, 1e-5);
			EXPECT_NEAR(uvs[i].y, c.uvs[i].y, 1e-5);
		}
	}

	// A full turn is the plain texture; an empty one nothing.
	p->set_fill_degrees(360);
	p->set_as_ratio(1);
	EXPECT_EQ(drawn(p), (std::vector<std::string>{ "rect 0,0,40,40 src 0,0,40,40" }));
	p->set_as_ratio(0);
	EXPECT_TRUE(drawn(p).empty());

	// No centre to sweep around in a texture with an empty side.
	Ref<ImageTexture> empty;
	empty.instance();
	p->set_progress_texture(empty);
	p->set_as_ratio(0.5);
	EXPECT_TRUE(drawn(p).empty());
}

TEST_F(TextureProgressTest, StraightAndNinePatchFills) {
	TextureProgress *p = place(memnew(TextureProgress), Rect2(0, 0, 100, 20));
	p->set_step(0);
	p->set_progress_texture(texture(30, 10));
	p->set_as_ratio(0.5);
	struct Case {
		int mode;
		const char *command;
	} straight[] = {
		{ TextureProgress::FILL_LEFT_TO_RIGHT, "rect 0,0,15,10 src 0,0,15,10" },
		{ TextureProgress::FILL_RIGHT_TO_LEFT, "rect 15,0,15,10 src 15,0,15,10" },
		{ TextureProgress::FILL_TOP_TO_BOTTOM, "rect 0,0,30,5 src 0,0,30,5" },
		{ TextureProgress::FILL_BOTTOM_TO_TOP, "rect 0,5,30,5 src 0,5,30,5" },
	};
	for (const Case &c : straight) {
		SCOPED_TRACE(c.command);
		p->set_fill_mode(c.mode);
		EXPECT_EQ(drawn(p), (std::vector<std::string>{ c.command }));
	}

	p->set_nine_patch_stretch(true);
	p->set_stretch_margin(MARGIN_LEFT, 10);
	p->set_stretch_margin(MARGIN_RIGHT, 10);
	struct Case nine[] = {
		{ TextureProgress::FILL_LEFT_TO_RIGHT, "nine 0,0,50,20 src 0,0,15,10 margins 10,0,0,0" },
		{ TextureProgress::FILL_RIGHT_TO_LEFT, "nine 50,0,50,20 src 15,0,15,10 margins 0,0,10,0" },
	};
	for (const Case &c : nine) {
		SCOPED_TRACE(c.command);
		p->set_fill_mode(c.mode);
		EXPECT_EQ(drawn(p), (std::vector<std::string>{ c.command }));
	}
	p->set_as_ratio(1);
	EXPECT_EQ(drawn(p), (std::vector<std::string>{ "nine 0,0,100,20 src 0,0,30,10 margins 10,0,10,0" }));
}
