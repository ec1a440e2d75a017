// Control layout: anchors and margins against the parent area, minimum size
// and grow directions, snapping, the position and size setters, presets,
// the coalesced minimum-size updates and the transform.

#include "scene/gui/gui_fixture.h"
#include "support/error_capture.h"

namespace {

class ControlLayout : public GuiTest {
protected:
	LogControl *parent = nullptr; // 400 x 300 at the origin

	void SetUp() override {
		GuiTest::SetUp();
		root->set_snap_controls_to_pixels(false);
		parent = control(root, "parent", Rect2(0, 0, 400, 300));
		log.clear();
	}

	LogControl *child(const float p_anchors[4], const float p_margins[4]) {
		LogControl *c = control(nullptr, "c");
		for (int i = 0; i < 4; i++) {
			c->set_anchor(Margin(i), p_anchors[i], true);
			c->set_margin(Margin(i), p_margins[i]);
		}
		parent->add_child(c);
		return c;
	}
};

} // namespace

TEST_F(ControlLayout, AnchorsAndMarginsPlaceTheRectangle) {
	struct Case {
		float anchors[4];
		float margins[4];
		Rect2 rect;
	} cases[] = {
		{ { 0, 0, 0, 0 }, { 10, 20, 110, 70 }, Rect2(10, 20, 100, 50) },
		{ { 1, 1, 1, 1 }, { -110, -70, -10, -20 }, Rect2(290, 230, 100, 50) },
		{ { 0, 0, 1, 1 }, { 0, 0, 0, 0 }, Rect2(0, 0, 400, 300) },
		{ { 0.5, 0.5, 0.5, 0.5 }, { -10, -5, 10, 5 }, Rect2(190, 145, 20, 10) },
	};
	for (const Case &c : cases) {
		LogControl *ctl = child(c.anchors, c.margins);
		EXPECT_EQ(ctl->get_rect(), c.rect);
		memdelete(ctl);
	}

	// A full-size child follows its parent.
	const float wide[4] = { 0, 0, 1, 1 };
	const float zero[4] = { 0, 0, 0, 0 };
	LogControl *ctl = child(wide, zero);
	parent->set_size(Size2(200, 100));
	EXPECT_EQ(ctl->get_size(), Size2(200, 100));
}

TEST_F(ControlLayout, MinimumSizeGrowsTowardTheGrowDirection) {
	struct Case {
		const char *name;
		Control::GrowDirection grow;
		float margins[4];
		Size2 minimum;
		Rect2 rect;
	} cases[] = {
		{ "end keeps x", Control::GROW_DIRECTION_END, { 50, 0, 110, 10 }, Size2(100, 0), Rect2(50, 0, 100, 10) },
		{ "begin moves x", Control::GROW_DIRECTION_BEGIN, { 50, 0, 110, 10 }, Size2(100, 0), Rect2(10, 0, 100, 10) },
		{ "crossed, end", Control::GROW_DIRECTION_END, { 50, 0, 40, 10 }, Size2(), Rect2(50, 0, 0, 10) },
		{ "crossed, begin", Control::GROW_DIRECTION_BEGIN, { 50, 0, 40, 10 }, Size2(), Rect2(40, 0, 0, 10) },
	};
	const float zero[4] = { 0, 0, 0, 0 };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LogControl *ctl = child(zero, c.margins);
		ctl->set_custom_minimum_size(c.minimum);
		ctl->set_h_grow_direction(c.grow);
		EXPECT_EQ(ctl->get_rect(), c.rect);
		memdelete(ctl);
	}
}

TEST_F(ControlLayout, SnappingFloorsPositionAndSizeSeparately) {
	root->set_snap_controls_to_pixels(true);
	const float zero[4] = { 0, 0, 0, 0 };
	const float margins[4] = { 10.7, 5.2, 110.3, 26.1 };
	LogControl *ctl = child(zero, margins);
	EXPECT_EQ(ctl->get_rect(), Rect2(10, 5, 99, 20));
	EXPECT_EQ(ctl->get_rect().position.x + ctl->get_rect().size.x, 109);
}

TEST_F(ControlLayout, PositionAndSizeSettersFloorTheCurrentEdges) {
	const float zero[4] = { 0, 0, 0, 0 };
	const float margins[4] = { 10.5, 0, 50, 10 };
	LogControl *ctl = child(zero, margins);
	// The left edge is floored when the right margin is worked out.
	ctl->set_size(Size2(30, 10));
	EXPECT_FLOAT_EQ(ctl->get_margin(MARGIN_RIGHT), 40);
	EXPECT_FLOAT_EQ(ctl->get_size().x, 29.5);

	// set_position keeps the floored width, raised to the minimum size.
	ctl->set_custom_minimum_size(Size2(35, 0));
	ctl->set_position(Point2(100, 20));
	EXPECT_EQ(ctl->get_rect(), Rect2(100, 20, 35, 10));

	ctl->set_global_position(Point2(5, 6));
	EXPECT_EQ(ctl->get_position(), Point2(5, 6));
}

TEST_F(ControlLayout, SetAnchorKeepsTheEdgesAndClamps) {
	const float anchors[4] = { 0, 0, 0.5, 0 };
	const float zero[4] = { 0, 0, 0, 0 };
	LogControl *ctl = child(anchors, zero);
	Rect2 before = ctl->get_rect();
	ctl->set_anchor(MARGIN_LEFT, 0.8);
	EXPECT_FLOAT_EQ(ctl->get_anchor(MARGIN_RIGHT), 0.8);
	EXPECT_FLOAT_EQ(ctl->get_margin(MARGIN_LEFT), -320);
	EXPECT_FLOAT_EQ(ctl->get_margin(MARGIN_RIGHT), -120);
	EXPECT_EQ(ctl->get_rect(), before);
	memdelete(ctl);

	ctl = child(anchors, zero);
	ctl->set_anchor(MARGIN_LEFT, 0.8, false, false);
	EXPECT_FLOAT_EQ(ctl->get_anchor(MARGIN_LEFT), 0.5);
	EXPECT_FLOAT_EQ(ctl->get_anchor(MARGIN_RIGHT), 0.5);
	EXPECT_FLOAT_EQ(ctl->get_margin(MARGIN_LEFT), -200);
	EXPECT_FLOAT_EQ(ctl->get_margin(MARGIN_RIGHT), 0);

	ctl->set_anchor(MARGIN_BOTTOM, 1.7);
	EXPECT_FLOAT_EQ(ctl->get_anchor(MARGIN_BOTTOM), 1);
	ctl->set_anchor(MARGIN_TOP, -0.2);
	EXPECT_FLOAT_EQ(ctl->get_anchor(MARGIN_TOP), 0);
}

TEST_F(ControlLayout, ASideOutOfRangeIsReportedAndChangesNothing) {
	const float zero[4] = { 0, 0, 0, 0 };
	LogControl *ctl = child(zero, zero);
	ErrorCapture capture;
	ctl->set_margin(Margin(4), 5);
	ctl->set_anchor(Margin(5), 0.5);
	ctl->set_anchor_and_margin(Margin(7), 1, 1);
	ctl->set_focus_neighbour(Margin(4), NodePath("x"));
	EXPECT_EQ(ctl->get_margin(Margin(4)), 0);
	EXPECT_EQ(ctl->get_anchor(Margin(9)), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_margin=4 out of size (4=4)", "Index p_margin=5 out of size (4=4)",
									   "Index p_margin=7 out of size (4=4)", "Index p_margin=4 out of size (4=4)",
									   "Index p_margin=4 out of size (4=4)", "Index p_margin=9 out of size (4=4)" }));
	EXPECT_EQ(capture.errors[0].file, "scene/gui/control.cpp");
	EXPECT_EQ(ctl->get_rect(), Rect2());
}

TEST_F(ControlLayout, Presets) {
	const float zero[4] = { 0, 0, 0, 0 };
	LogControl *ctl = child(zero, zero);
	ctl->set_anchors_preset(Control::PRESET_WIDE);
	ctl->set_margins_preset(Control::PRESET_WIDE, Control::PRESET_MODE_KEEP_SIZE, 8);
	EXPECT_EQ(ctl->get_begin(), Point2(8, 8));
	EXPECT_EQ(ctl->get_end(), Point2(-8, -8));
	EXPECT_EQ(ctl->get_rect(), Rect2(8, 8, 384, 284));

	struct Case {
		Control::LayoutPreset preset;
		Rect2 rect; // of a 20 x 10 control with margin 0
	} cases[] = {
		{ Control::PRESET_TOP_LEFT, Rect2(0, 0, 20, 10) },
		{ Control::PRESET_BOTTOM_RIGHT, Rect2(380, 290, 20, 10) },
		{ Control::PRESET_CENTER, Rect2(190, 145, 20, 10) },
		{ Control::PRESET_CENTER_BOTTOM, Rect2(190, 290, 20, 10) },
		{ Control::PRESET_HCENTER_WIDE, Rect2(0, 145, 400, 10) },
		{ Control::PRESET_RIGHT_WIDE, Rect2(380, 0, 20, 300) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.preset));
		LogControl *p = child(zero, zero);
		p->set_size(Size2(20, 10));
		p->set_anchors_and_margins_preset(c.preset, Control::PRESET_MODE_KEEP_SIZE);
		EXPECT_EQ(p->get_rect(), c.rect);
		memdelete(p);
	}

	// Out of range: nothing changes, but the control is laid out again.
	Rect2 before = ctl->get_rect();
	ctl->set_anchors_preset(Control::LayoutPreset(16));
	ctl->set_margins_preset(Control::LayoutPreset(16));
	EXPECT_EQ(ctl->get_rect(), before);
	EXPECT_FLOAT_EQ(ctl->get_anchor(MARGIN_RIGHT), 1);
}

TEST_F(ControlLayout, MinimumSizeChangesCoalesceUntilTheFlush) {
	LogControl *box = control(parent, "box", Rect2(0, 0, 10, 10));
	LogControl *inner = control(box, "inner", Rect2(0, 0, 5, 5));
	flush();
	watch(box, "minimum_size_changed", "box minimum");
	watch(inner, "minimum_size_changed", "inner minimum");
	watch(parent, "minimum_size_changed", "parent minimum");
	log.clear();

	inner->set_custom_minimum_size(Size2(20, 20));
	inner->set_custom_minimum_size(Size2(30, 20));
	inner->minimum_size_changed();
	flush();
	std::vector<std::string> got(log.begin(), log.end());
	std::sort(got.begin(), got.end());
	EXPECT_EQ(got, (std::vector<std::string>{ "box minimum", "inner minimum", "inner resized", "parent minimum" }));

	// The same value again queues nothing.
	log.clear();
	inner->set_custom_minimum_size(Size2(30, 20));
	flush();
	EXPECT_EQ(log, EventLog());

	// A blocking control stops the change at itself.
	box->set_block_minimum_size_adjust(true);
	inner->set_custom_minimum_size(Size2(40, 20));
	flush();
	EXPECT_EQ(log, EventLog({ "inner resized", "inner minimum" }));
}

TEST_F(ControlLayout, ALostDeferredUpdateDoesNotBlockLaterOnes) {
	LogControl *ctl = control(parent, "ctl", Rect2(0, 0, 10, 10));
	flush();
	watch(ctl, "minimum_size_changed", "minimum");
	{
		ErrorCapture capture;
		// Fill the queue so that the deferred update cannot be queued.
		while (MessageQueue::get_singleton()->push_call(ctl->get_instance_id(), "get_size") == OK) {
		}
		ctl->set_custom_minimum_size(Size2(20, 20));
		EXPECT_FALSE(capture.errors.empty());
	}
	flush();
	log.clear();
	ctl->set_custom_minimum_size(Size2(30, 30));
	flush();
	EXPECT_EQ(log, EventLog({ "ctl resized", "minimum" }));
}

TEST_F(ControlLayout, OutsideTheTreeTheSettersOnlyStore) {
	LogControl *ctl = control(nullptr, "loose");
	ErrorCapture capture;
	ctl->set_margin(MARGIN_RIGHT, 50);
	ctl->set_anchor(MARGIN_LEFT, 0.5);
	EXPECT_EQ(ctl->get_size(), Size2());
	EXPECT_EQ(ctl->get_parent_area_size(), Size2());
	EXPECT_EQ(ctl->get_window_rect(), Rect2());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true. returned: Size2()", "Condition ' !is_inside_tree() ' is true. returned: Rect2()" }));
	parent->add_child(ctl);
	EXPECT_EQ(ctl->get_rect(), Rect2(200, 0, 50, 0));
}

TEST_F(ControlLayout, RotationAndScaleActAboutThePivot) {
	LogControl *ctl = control(parent, "ctl", Rect2(10, 20, 40, 20));
	ctl->set_pivot_offset(Vector2(20, 10));
	ctl->set_rotation_degrees(90);
	ctl->set_scale(Vector2(2, 1));
	Transform2D xform = ctl->get_transform();
	// The pivot stays where it was.
	Vector2 pivot = xform.xform(Vector2(20, 10));
	EXPECT_NEAR(pivot.x, 30, 1e-4);
	EXPECT_NEAR(pivot.y, 30, 1e-4);
	Vector2 corner = xform.xform(Vector2(0, 0));
	EXPECT_NEAR(corner.x, 40, 1e-4);
	EXPECT_NEAR(corner.y, -10, 1e-4);
	EXPECT_NEAR(ctl->get_rotation_degrees(), 90, 1e-4);
}
