// The flat style box: fitting, rings, fills, shadows and anti-aliasing as
// one triangle array.

#include "scene/resources/theme_fixture.h"

#include "support/error_capture.h"

typedef RasterizerCanvas::Item::Command Command;
typedef RasterizerCanvas::Item::CommandPolygon CommandPolygon;

namespace {

const Color BORDER(0.8, 0.8, 0.8, 1);
const Color BACKGROUND(0.6, 0.6, 0.6, 1);

} // namespace

class StyleBoxFlatTest : public ThemeTest {
protected:
	Ref<StyleBoxFlat> box;

	void SetUp() override {
		ThemeTest::SetUp();
		box.instance();
	}
	void TearDown() override {
		box.unref();
		ThemeTest::TearDown();
	}
	CommandPolygon *draw(const Rect2 &p_rect) {
		clear_canvas_item();
		box->draw(canvas_item, p_rect);
		return only_command<CommandPolygon>(Command::TYPE_POLYGON);
	}
};

TEST_F(StyleBoxFlatTest, DefaultBoxIsABorderRingAndAFilledCentre) {
	CommandPolygon *p = draw(Rect2(0, 0, 10, 10));
	ASSERT_NE(p, nullptr);
	ASSERT_EQ(p->points.size(), 32);
	ASSERT_EQ(p->colors.size(), 32);
	EXPECT_EQ(p->indices.size(), 222);
	EXPECT_EQ(p->count, 222);
	EXPECT_TRUE(p->uvs.empty());
	EXPECT_FALSE(p->texture.is_valid());
	EXPECT_FALSE(p->normal_map.is_valid());
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(p->colors[i], i < 16 ? BORDER : BACKGROUND) << i;
	}
	// Without borders both rings lie on the square's corners, clockwise
	// from the top-left.
	const Point2 corners[4] = { Point2(0, 0), Point2(10, 0), Point2(10, 10), Point2(0, 10) };
	for (int i = 0; i < 32; i++) {
		EXPECT_NEAR(p->points[i].x, corners[(i % 16) / 4].x, 1e-5) << i;
		EXPECT_NEAR(p->points[i].y, corners[(i % 16) / 4].y, 1e-5) << i;
	}
	// The centre fill: first pair of triangles of the loop.
	EXPECT_EQ(p->indices[192], 16);
	EXPECT_EQ(p->indices[193], 28);
	EXPECT_EQ(p->indices[194], 18);
	EXPECT_EQ(p->indices[195], 16);
	EXPECT_EQ(p->indices[196], 30);
	EXPECT_EQ(p->indices[197], 28);
}

TEST_F(StyleBoxFlatTest, RoundedCornersFitTheBoxWithAndWithoutAntiAliasing) {
	struct Case {
		bool aa;
		Point2 first;
		int points;
		int indices;
	};
	const Case cases[] = {
		{ false, Point2(0, 16), 144, 978 },
		{ true, Point2(1, 16), 216, 1410 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.aa);
		box->set_corner_radius_all(64);
		box->set_corner_detail(8);
		box->set_anti_aliased(c.aa);
		CommandPolygon *p = draw(Rect2(0, 0, 128, 32));
		ASSERT_NE(p, nullptr);
		EXPECT_EQ(p->points.size(), c.points);
		EXPECT_EQ(p->indices.size(), c.indices);
		EXPECT_NEAR(p->points[0].x, c.first.x, 1e-4);
		EXPECT_NEAR(p->points[0].y, c.first.y, 1e-4);
		// The top-left arc ends where the top edge starts: x + radius.
		const float radius = c.aa ? 15 : 16;
		EXPECT_NEAR(p->points[16].x, c.first.x + radius, 1e-4);
		EXPECT_NEAR(p->points[16].y, c.first.x, 1e-4);
		if (c.aa) {
			// The fill's soft edge fades out.
			EXPECT_EQ(p->colors[144], BACKGROUND);
			EXPECT_EQ(p->colors[145], Color(0.6, 0.6, 0.6, 0));
		}
	}
}

TEST_F(StyleBoxFlatTest, SquareBoxIgnoresTheAntiAliasingFlag) {
	box->set_border_width_all(2);
	box->set_anti_aliased(true);
	CommandPolygon *on = draw(Rect2(3, 4, 20, 10));
	ASSERT_NE(on, nullptr);
	const Vector<Point2> points_on = on->points;
	box->set_anti_aliased(false);
	CommandPolygon *off = draw(Rect2(3, 4, 20, 10));
	ASSERT_NE(off, nullptr);
	ASSERT_EQ(off->points.size(), 32);
	ASSERT_EQ(points_on.size(), 32);
	for (int i = 0; i < 32; i++) {
		EXPECT_EQ(points_on[i], off->points[i]) << i;
	}
}

TEST_F(StyleBoxFlatTest, BordersTooThickForTheBoxShrinkInProportion) {
	box->set_border_width(MARGIN_TOP, 8);
	box->set_border_width(MARGIN_BOTTOM, 8);
	CommandPolygon *p = draw(Rect2(0, 0, 40, 10));
	ASSERT_NE(p, nullptr);
	// Inner points of the border ring: top-left corner at y 5 (8 × 10/16),
	// bottom-left at y 10 - 5.
	EXPECT_NEAR(p->points[0].y, 5, 1e-5);
	EXPECT_NEAR(p->points[12].y, 5, 1e-5);
	EXPECT_NEAR(p->points[1].y, 0, 1e-5);
	EXPECT_NEAR(p->points[13].y, 10, 1e-5);
}

TEST_F(StyleBoxFlatTest, NegativeStyleRectangleFitsEverythingToZero) {
	box->set_border_width_all(3);
	box->set_corner_radius_all(4);
	box->set_anti_aliased(false);
	box->set_expand_margin_size_all(-20);
	CommandPolygon *p = draw(Rect2(0, 0, 10, 10));
	ASSERT_NE(p, nullptr);
	// S = (20, 20, -30, -30): the radii fit to 0, so the rings fall back to
	// detail 1, and the border ring starts at the corner of S.
	EXPECT_NEAR(p->points[0].x, 20, 1e-5);
	EXPECT_NEAR(p->points[0].y, 20, 1e-5);
	EXPECT_EQ(p->points.size(), 32);
}

TEST_F(StyleBoxFlatTest, ShadowIsARingOutsideWithBevelledCorners) {
	box->set_shadow_size(5);
	box->set_shadow_color(Color(0, 0, 1, 0.5));
	CommandPolygon *p = draw(Rect2(0, 0, 10, 10));
	ASSERT_NE(p, nullptr);
	ASSERT_EQ(p->points.size(), 48);
	const Point2 expected[4] = { Point2(0, 0), Point2(-5, 0), Point2(0, 0), Point2(0, -5) };
	for (int i = 0; i < 4; i++) {
		EXPECT_NEAR(p->points[i].x, expected[i].x, 1e-5) << i;
		EXPECT_NEAR(p->points[i].y, expected[i].y, 1e-5) << i;
	}
	EXPECT_EQ(p->colors[0], Color(0, 0, 1, 0.5));
	EXPECT_EQ(p->colors[1], Color(0, 0, 1, 0));

	box->set_shadow_size(-3);
	p = draw(Rect2(0, 0, 10, 10));
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->points.size(), 32);
}

TEST_F(StyleBoxFlatTest, AntiAliasingRingsFollowTheStoredBorders) {
	struct Case {
		bool center;
		bool blend;
		int border;
		int rings; // after the border ring and the centre
	};
	const Case cases[] = {
		{ true, false, 0, 1 }, // soft fill edge
		{ true, true, 0, 0 },
		{ true, true, 2, 1 }, // outer border edge only
		{ false, false, 0, 0 },
		{ false, false, 2, 2 }, // inner and outer border edges
		{ true, false, 2, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.center << c.blend << c.border);
		box->set_corner_radius_all(4);
		box->set_corner_detail(2);
		box->set_draw_center(c.center);
		box->set_border_blend(c.blend);
		box->set_border_width_all(c.border);
		CommandPolygon *p = draw(Rect2(0, 0, 40, 40));
		ASSERT_NE(p, nullptr);
		const int ring = 8 * 3;
		EXPECT_EQ(p->points.size(), ring * (1 + (c.center ? 1 : 0) + c.rings));
	}
}

TEST_F(StyleBoxFlatTest, BorderDrawsWithTheLeftColourWhileTheGetterReadsTheTop) {
	box->set_border_width_all(1);
	box->set_border_color(MARGIN_LEFT, Color(1, 0, 0));
	box->set_border_color(MARGIN_TOP, Color(0, 0, 1));
	EXPECT_EQ(box->get_border_color_all(), Color(0, 0, 1));
	EXPECT_EQ(box->get_border_color(MARGIN_LEFT), Color(1, 0, 0));
	CommandPolygon *p = draw(Rect2(0, 0, 10, 10));
	ASSERT_NE(p, nullptr);
	for (int i = 0; i < 16; i++) {
		EXPECT_EQ(p->colors[i], Color(1, 0, 0)) << i;
	}
	box->set_border_blend(true);
	p = draw(Rect2(0, 0, 10, 10));
	ASSERT_NE(p, nullptr);
	EXPECT_EQ(p->colors[0], BACKGROUND);
	EXPECT_EQ(p->colors[1], Color(1, 0, 0));

	box->set_border_color_all(Color(0, 1, 0));
	EXPECT_EQ(box->get_border_color_all(), Color(0, 1, 0));
}

TEST_F(StyleBoxFlatTest, SettersClampTruncateAndAlwaysAnnounce) {
	changes->watch(box.ptr());
	box->set_corner_detail(0);
	EXPECT_EQ(box->get_corner_detail(), 1);
	box->set_corner_detail(500);
	EXPECT_EQ(box->get_corner_detail(), 128);
	box->set_aa_size(0);
	EXPECT_EQ(box->get_aa_size(), 1);
	box->set_aa_size(9);
	EXPECT_EQ(box->get_aa_size(), 5);
	box->set_expand_margin_size(MARGIN_LEFT, 2.7);
	EXPECT_EQ(box->get_expand_margin_size(MARGIN_LEFT), 2.0f);
	box->set_expand_margin_size_individual(-2.7, 1.2, 0.9, 3);
	EXPECT_EQ(box->get_expand_margin_size(MARGIN_LEFT), -2.0f);
	EXPECT_EQ(box->get_expand_margin_size(MARGIN_RIGHT), 0.0f);
	box->set_bg_color(box->get_bg_color());
	EXPECT_EQ(changes->count, 7);

	box->set_border_width_all(3);
	box->set_border_width(MARGIN_RIGHT, 1);
	box->set_corner_radius_individual(1, 2, 3, 4);
	EXPECT_EQ(box->get_border_width_min(), 1);
	EXPECT_EQ(box->get_corner_radius_min(), 1);
	EXPECT_EQ(box->get_corner_radius(CORNER_BOTTOM_LEFT), 4);
	EXPECT_EQ(box->get_margin(MARGIN_RIGHT), 1);
}

TEST_F(StyleBoxFlatTest, SideAndCornerIndexOutsideTheFourIsRefused) {
	changes->watch(box.ptr());
	ErrorCapture capture;
	box->set_border_width(Margin(4), 2);
	EXPECT_EQ(box->get_border_width(Margin(6)), 0);
	box->set_corner_radius(Corner(4), 2);
	EXPECT_EQ(box->get_corner_radius(Corner(7)), 0);
	box->set_expand_margin_size(Margin(4), 2);
	EXPECT_EQ(box->get_expand_margin_size(Margin(4)), 0);
	box->set_border_color(Margin(4), Color());
	EXPECT_EQ(box->get_border_color(Margin(4)), Color());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_margin=4 out of size (4=4)",
									   "Index p_margin=6 out of size (4=4)",
									   "Index p_corner=4 out of size (4=4)",
									   "Index p_corner=7 out of size (4=4)",
									   "Index p_margin=4 out of size (4=4)",
									   "Index p_margin=4 out of size (4=4)",
									   "Index p_margin=4 out of size (4=4)",
									   "Index p_margin=4 out of size (4=4)",
							   }));
	EXPECT_EQ(changes->count, 0);
}
