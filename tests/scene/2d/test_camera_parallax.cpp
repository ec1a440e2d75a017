// Camera2D and the parallax nodes: drag margins, limits, offsets, zoom,
// smoothing, the current camera of a viewport, and the background and
// layers that follow it.

#include "scene/2d/camera_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"

#include "core/class_db.h"
#include "scene/2d/canvas_fixture.h"
#include "scene/resources/world_2d.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

namespace {

class CameraTest : public CanvasTest {
protected:
	void SetUp() override {
		CanvasTest::SetUp();
		ClassDB::register_class<Node2D>();
		ClassDB::register_class<Camera2D>();
		ClassDB::register_class<ParallaxBackground>();
		ClassDB::register_class<ParallaxLayer>();
		root->set_size(Size2(1024, 600));
	}

	// A current camera under the root, updated once.
	Camera2D *camera(const Point2 &p_pos = Point2()) {
		Camera2D *c = memnew(Camera2D);
		c->set_position(p_pos);
		c->make_current();
		root->add_child(c);
		frame();
		return c;
	}
	// Where the view starts: the origin of the inverted canvas transform.
	Point2 view_start() { return root->get_canvas_transform().affine_inverse().get_origin(); }
};

void expect_near(const Vector2 &p_actual, const Vector2 &p_expected) {
	EXPECT_NEAR(p_actual.x, p_expected.x, 1e-3);
	EXPECT_NEAR(p_actual.y, p_expected.y, 1e-3);
}

} // namespace

// --- Camera2D ---

TEST_F(CameraTest, DragMarginsLetTheNodeMoveBeforeTheCameraTrails) {
	Camera2D *c = camera();
	struct Case {
		Point2 node;
		Point2 camera;
	};
	// 0.2 of the half screen: 102.4 across, 60 down.
	const Case cases[] = {
		{ Point2(100, 59), Point2(0, 0) },
		{ Point2(150, 100), Point2(47.6, 40) },
		{ Point2(100, 80), Point2(47.6, 40) },
		{ Point2(-100, -40), Point2(2.4, 20) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(testing::Message() << k.node.x << "," << k.node.y);
		c->set_position(k.node);
		frame();
		expect_near(c->get_camera_position(), k.camera);
		expect_near(view_start(), k.camera - Point2(512, 300));
	}
}

TEST_F(CameraTest, DisabledDragPlacesByTheOffsetAndItsMargin) {
	Camera2D *c = camera();
	c->set_h_drag_enabled(false);
	c->set_v_drag_enabled(false);
	c->set_drag_margin(MARGIN_LEFT, 0.1);
	c->set_drag_margin(MARGIN_RIGHT, 0.3);
	c->set_drag_margin(MARGIN_TOP, 0.1);
	c->set_drag_margin(MARGIN_BOTTOM, 0.3);
	c->set_h_offset(-1);
	c->set_v_offset(-1);
	// Horizontally a negative offset takes the right margin, vertically the top.
	expect_near(c->get_camera_position(), Point2(-512 * 0.3, -300 * 0.1));
	c->set_h_offset(1);
	c->set_v_offset(1);
	expect_near(c->get_camera_position(), Point2(512 * 0.1, 300 * 0.3));
}

TEST_F(CameraTest, LimitsClampTheViewAndAnOffsetChangesTheOrder) {
	Camera2D *c = camera();
	c->set_limit(MARGIN_LEFT, 0);
	c->set_limit(MARGIN_RIGHT, 500);
	c->force_update_scroll();
	EXPECT_EQ(view_start().x, -524);
	EXPECT_EQ(c->get_camera_screen_center().x, -12);

	c->set_offset(Vector2(1, 0));
	EXPECT_EQ(view_start().x, 0);
}

TEST_F(CameraTest, ZoomScalesTheCanvasTransformAndKeepsTheSmoothedPosition) {
	Camera2D *c = camera();
	c->set_zoom(Vector2(2, 2));
	Transform2D t = root->get_canvas_transform();
	expect_near(t.get_scale(), Vector2(0.5, 0.5));
	expect_near(view_start(), Point2(-1024, -600));
}

TEST_F(CameraTest, FollowSmoothingNeverOvershoots) {
	Camera2D *c = camera();
	c->set_enable_follow_smoothing(true);
	c->set_follow_smoothing(5);
	c->set_position(Point2(500, 0));
	tree->idle(0.5); // factor 2.5 unclamped
	expect_near(view_start(), Point2(500 - 102.4 - 512, -300));
	tree->idle(0.5);
	expect_near(view_start(), Point2(500 - 102.4 - 512, -300));
}

TEST_F(CameraTest, OneCurrentCameraPerViewport) {
	Camera2D *a = camera();
	Camera2D *b = memnew(Camera2D);
	root->add_child(b);
	EXPECT_TRUE(a->is_in_group("__cameras_" + itos(root->get_viewport_rid().get_id())));
	b->make_current();
	EXPECT_FALSE(a->is_current());
	EXPECT_TRUE(b->is_current());
	b->clear_current();
	EXPECT_FALSE(a->is_current());
	EXPECT_FALSE(b->is_current());

	// A camera that is not current leaves the canvas transform alone.
	root->set_canvas_transform(Transform2D());
	a->set_position(Point2(1000, 0));
	frame();
	EXPECT_EQ(root->get_canvas_transform(), Transform2D());
}

TEST_F(CameraTest, LeavingTheTreeResetsTheViewOfTheCurrentCamera) {
	Camera2D *c = camera(Point2(300, 300));
	EXPECT_NE(root->get_canvas_transform(), Transform2D());
	root->remove_child(c);
	EXPECT_EQ(root->get_canvas_transform(), Transform2D());
	EXPECT_TRUE(c->is_current());
	memdelete(c);
}

TEST_F(CameraTest, MarginIndexesAndNullViewportsAreRefused) {
	Camera2D *c = camera();
	ErrorCapture capture;
	c->set_limit(Margin(4), 1);
	EXPECT_EQ(c->get_drag_margin(Margin(-1)), 0);
	c->set_custom_viewport(nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_margin=4 out of size (4=4)",
									   "Index p_margin=-1 out of size (4=4)",
									   "Parameter ' p_viewport ' is null.",
							   }));
	for (int m = 0; m < 4; m++) {
		EXPECT_EQ(std::abs(c->get_limit(Margin(m))), 10000000);
	}
}

TEST_F(CameraTest, AFreedCustomViewportIsReportedNotTouched) {
	Viewport *vp = memnew(Viewport);
	root->add_child(vp);
	Camera2D *c = camera();
	c->set_custom_viewport(vp);
	EXPECT_EQ(c->get_custom_viewport(), vp);
	memdelete(vp);
	EXPECT_EQ(c->get_custom_viewport(), nullptr);
	ErrorCapture capture;
	c->force_update_scroll();
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' custom_viewport && !ObjectDB::get_instance(custom_viewport_id) ' is true." });
}

// --- Parallax ---

TEST_F(CameraTest, BackgroundTakesScrollFromTheCamera) {
	ParallaxBackground *bg = memnew(ParallaxBackground);
	EXPECT_EQ(bg->get_layer(), -1);
	EXPECT_FALSE(bg->is_ignore_camera_zoom());
	root->add_child(bg);
	Camera2D *c = memnew(Camera2D);
	c->set_anchor_mode(Camera2D::ANCHOR_MODE_FIXED_TOP_LEFT);
	c->set_zoom(Vector2(2, 2));
	c->set_position(Point2(100, 40));
	c->make_current();
	root->add_child(c);
	frame();
	expect_near(bg->get_scroll_offset(), Point2(-50, -20));
	EXPECT_FLOAT_EQ(bg->get_scroll_scale(), 0.5);
}

TEST_F(CameraTest, LayersMoveByTheirMotionScaleAndWrapByMirroring) {
	ParallaxBackground *bg = memnew(ParallaxBackground);
	root->add_child(bg);
	ParallaxLayer *l = memnew(ParallaxLayer);
	bg->add_child(l);

	l->set_motion_scale(Size2(0.5, 0.5));
	bg->set_scroll_offset(Point2(-100, 0));
	EXPECT_EQ(l->get_position(), Point2(-50, 0));

	l->set_motion_scale(Size2(1, 1));
	l->set_mirroring(Size2(512, 0));
	const float cases[][2] = { { 700, -324 }, { -512, 0 }, { -100, -100 }, { 0, 0 } };
	for (const auto &k : cases) {
		SCOPED_TRACE(k[0]);
		l->set_base_offset_and_scale(Point2(k[0], 0), 1, Point2());
		EXPECT_FLOAT_EQ(l->get_position().x, k[1]);
	}
	VisualServerCanvas::Canvas *canvas = canvas_of(bg->get_world_2d()->get_canvas());
	int i = canvas->find_item(canvas_record(l->get_canvas_item()));
	ASSERT_GE(i, 0);
	EXPECT_EQ(canvas->child_items[i].mirror, Point2(512, 0));

	l->set_mirroring(Size2(-5, 10));
	EXPECT_EQ(l->get_mirroring(), Size2(0, 10));
}

TEST_F(CameraTest, BackgroundLimitsPinTheOffset) {
	ParallaxBackground *bg = memnew(ParallaxBackground);
	root->add_child(bg);
	bg->set_limit_end(Point2(2000, 0));
	struct Case {
		Point2 scroll;
		Point2 final;
	};
	const Case cases[] = {
		{ Point2(100, 50), Point2(0, 50) },
		{ Point2(-500, -50), Point2(-500, -50) },
		{ Point2(-1500, 0), Point2(-976, 0) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.scroll.x);
		bg->set_scroll_offset(k.scroll);
		EXPECT_EQ(bg->get_final_offset(), k.final);
	}
}

TEST_F(CameraTest, LayerOutsideABackgroundIsNeverPlaced) {
	ParallaxLayer *l = memnew(ParallaxLayer);
	l->set_position(Point2(3, 3));
	root->add_child(l);
	l->set_mirroring(Size2(10, 10));
	l->set_motion_scale(Size2(2, 2));
	EXPECT_EQ(l->get_position(), Point2(3, 3));
	EXPECT_EQ(l->get_configuration_warning(), String());
}
