// A control's life in its viewport: registration as root, subwindow or inner
// control, hiding, hit testing, the mouse filter, the modal and drag entry
// points with their refusals, drag forwarding, tooltip text and cursor.

#include "scene/gui/gui_fixture.h"
#include "servers/visual/visual_server_canvas.h"
#include "support/error_capture.h"

namespace {

class ControlViewport : public GuiTest {};

} // namespace

TEST_F(ControlViewport, RegistrationFollowsTheAncestors) {
	LogControl *under_root = control(root, "under_root");
	Node *plain = add(root, "plain");
	LogControl *under_plain = control(plain, "under_plain");
	LogControl *popup = control(nullptr, "popup");
	popup->set_as_toplevel(true);
	root->add_child(popup);
	LogControl *direct = control(popup, "direct");
	LogControl *deeper = control(direct, "deeper");

	struct Case {
		Control *control;
		bool is_root;
		bool is_subwindow;
		bool follows_viewport;
	} cases[] = {
		{ under_root, true, false, true },
		{ under_plain, true, false, true },
		{ popup, false, true, false },
		{ direct, false, true, false },
		{ deeper, false, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.control->get_name()).utf8().get_data());
		EXPECT_EQ(c.control->is_root_control(), c.is_root);
		EXPECT_EQ(c.control->is_subwindow_control(), c.is_subwindow);
		EXPECT_EQ(root->is_connected("size_changed", c.control, "_size_changed"), c.follows_viewport);
	}
	EXPECT_EQ(direct->get_parent_canvas_item(), popup);
	EXPECT_EQ(deeper->get_parent_control(), direct);
	EXPECT_EQ(root->_gui_state().roots.size(), 2);
	EXPECT_EQ(root->_gui_state().subwindows.size(), 2);

	// A wide root control follows the viewport; leaving unregisters.
	under_root->set_anchors_and_margins_preset(Control::PRESET_WIDE);
	root->set_size(Size2(300, 200));
	EXPECT_EQ(under_root->get_size(), Size2(300, 200));
	memdelete(popup);
	root->remove_child(under_root);
	EXPECT_EQ(root->_gui_state().roots.size(), 1);
	EXPECT_EQ(root->_gui_state().subwindows.size(), 0);
	EXPECT_FALSE(root->is_connected("size_changed", under_root, "_size_changed"));
	memdelete(under_root);
}

TEST_F(ControlViewport, MovingARootMarksTheOrderDirty) {
	LogControl *a = control(root, "a", Rect2(0, 0, 10, 10));
	control(root, "b", Rect2(0, 0, 10, 10));
	click(Vector2(5, 5)); // sorts
	EXPECT_FALSE(root->_gui_state().roots_order_dirty);
	a->raise();
	EXPECT_TRUE(root->_gui_state().roots_order_dirty);
}

TEST_F(ControlViewport, HidingMakesTheViewportForgetWithoutAFocusExit) {
	LogControl *c = control(root, "c", Rect2(0, 0, 10, 10));
	c->set_focus_mode(Control::FOCUS_ALL);
	c->grab_focus();
	send(mouse_motion(Vector2(5, 5)));
	log.clear();
	c->hide();
	EXPECT_EQ(root->_gui_state().key_focus, nullptr);
	EXPECT_EQ(root->_gui_state().mouse_over, nullptr);
	EXPECT_EQ(log, EventLog());
}

TEST_F(ControlViewport, HasPointIsTheHalfOpenRectangle) {
	LogControl *c = control(root, "c", Rect2(0, 0, 100, 50));
	struct Case {
		Vector2 point;
		bool inside;
	} cases[] = {
		{ Vector2(0, 0), true },
		{ Vector2(99.5, 49.5), true },
		{ Vector2(100, 10), false },
		{ Vector2(10, 50), false },
		{ Vector2(-0.01, 10), false },
		{ Vector2(10, -0.01), false },
	};
	for (const Case &k : cases) {
		EXPECT_EQ(c->has_point(k.point), k.inside) << str_vec(k.point);
	}
	// A script's answer replaces the rectangle.
	script(c, { { "has_point", [](const Variant **, int) { return Variant(false); } } });
	EXPECT_FALSE(c->has_point(Vector2(5, 5)));
}

TEST_F(ControlViewport, RefusedCallsReportAndChangeNothing) {
	LogControl *c = control(root, "c", Rect2(0, 0, 10, 10));
	c->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	LogControl *loose = control(nullptr, "loose");
	ErrorCapture capture;
	c->set_mouse_filter(Control::MouseFilter(3));
	c->show_modal();
	c->force_drag(Variant(), nullptr);
	loose->show_modal();
	loose->force_drag(1, nullptr);
	loose->set_drag_preview(nullptr);
	loose->warp_mouse(Vector2());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_filter=3 out of size (3=3)",
									   "Condition ' !data.SI ' is true.",
									   "Condition ' p_data.get_type() == Variant::NIL ' is true.",
									   "Condition ' !is_inside_tree() ' is true.",
									   "Condition ' !is_inside_tree() ' is true.",
									   "Condition ' !is_inside_tree() ' is true.",
									   "Condition ' !is_inside_tree() ' is true.",
							   }));
	EXPECT_EQ(capture.errors[1].function, "show_modal");
	EXPECT_EQ(c->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	EXPECT_TRUE(c->is_visible());
	EXPECT_FALSE(root->gui_has_modal_stack());
	EXPECT_EQ(root->gui_get_drag_data().get_type(), Variant::NIL);
	memdelete(loose);
}

TEST_F(ControlViewport, DragForwardingFallsBackToTheScript) {
	LogControl *c = control(root, "c", Rect2(0, 0, 10, 10));
	// Neither forwarding nor script.
	EXPECT_EQ(c->get_drag_data(Vector2()).get_type(), Variant::NIL);
	EXPECT_FALSE(c->can_drop_data(Vector2(), 1));

	LogControl *target = control(root, "target");
	script(target, { { "get_drag_data_fw", [](const Variant **, int) { return Variant("forwarded"); } },
						   { "can_drop_data_fw", [](const Variant **p_args, int p_argcount) { return Variant(p_argcount == 3); } } });
	script(c, { { "get_drag_data", [](const Variant **, int) { return Variant("own"); } } });
	c->set_drag_forwarding(target);
	EXPECT_EQ(String(c->get_drag_data(Vector2())), "forwarded");
	EXPECT_TRUE(c->can_drop_data(Vector2(), 1));
	memdelete(target);
	EXPECT_EQ(String(c->get_drag_data(Vector2())), "own");
	EXPECT_FALSE(c->can_drop_data(Vector2(), 1));
}

TEST_F(ControlViewport, TooltipAndCursorAnswerTheSameEverywhere) {
	LogControl *c = control(root, "c", Rect2(0, 0, 10, 10));
	c->set_tooltip("tip");
	EXPECT_EQ(c->get_tooltip(Vector2(3, 4)), "tip");
	EXPECT_EQ(c->get_tooltip(Vector2(-30, 400)), "tip");
	c->set_default_cursor_shape(Control::CursorShape(20));
	EXPECT_EQ(int(c->get_cursor_shape(Vector2(1, 1))), 20);
}

TEST_F(ControlViewport, ShowModalPutsAVisibleModalBackOnTop) {
	LogControl *m1 = control(nullptr, "m1", Rect2(0, 0, 50, 50));
	m1->set_as_toplevel(true);
	root->add_child(m1);
	LogControl *m2 = control(nullptr, "m2", Rect2(0, 0, 50, 50));
	m2->set_as_toplevel(true);
	root->add_child(m2);
	set_frames_drawn(7);
	m1->show_modal();
	m2->show_modal(true);
	EXPECT_TRUE(m2->is_window_modal_on_top());
	EXPECT_EQ(m2->get_modal_frame(), 7u);
	m1->show_modal(true);
	EXPECT_TRUE(m1->is_window_modal_on_top());
	EXPECT_TRUE(m1->is_modal_exclusive());
	EXPECT_EQ(root->_gui_state().modal_stack.size(), 2);

	// Hiding takes a modal off the stack.
	m1->hide();
	EXPECT_EQ(root->get_modal_stack_top(), m2);
	EXPECT_FALSE(m1->is_on_modal_stack());
}

TEST_F(ControlViewport, DrawingHandsTheRectangleClipAndTransformToTheServer) {
	LogControl *c = control(root, "c", Rect2(10, 20, 30, 40));
	c->set_rotation_degrees(90);
	flush();
	VisualServerCanvas::Item *record = canvas_record(c->get_canvas_item());
	ASSERT_NE(record, nullptr);
	EXPECT_TRUE(record->use_custom_rect);
	EXPECT_EQ(record->rect, Rect2(0, 0, 30, 40));
	EXPECT_FALSE(record->clip);
	EXPECT_EQ(record->transform, c->get_transform());

	c->set_clip_contents(true);
	c->set_disable_visibility_clip(true);
	flush();
	EXPECT_TRUE(record->clip);
	EXPECT_FALSE(record->use_custom_rect);
}

TEST_F(ControlViewport, EditingHooks) {
	root->set_snap_controls_to_pixels(false);
	LogControl *c = control(root, "c", Rect2(10, 20, 30, 40));
	Dictionary state = c->_edit_get_state();
	EXPECT_EQ(Rect2(state["rect"]), Rect2(10, 20, 30, 40));
	EXPECT_EQ(Array(state["anchors"]).size(), 4);

	// The rectangle is rounded to whole units.
	c->_edit_set_rect(Rect2(5.4, 0.6, 20.5, 10.2));
	EXPECT_EQ(c->get_rect(), Rect2(15, 21, 21, 10));
	EXPECT_EQ(c->_edit_get_rect(), Rect2(0, 0, 21, 10));
	EXPECT_TRUE(c->_edit_use_rect());

	state["rect"] = Rect2(1, 2, 3, 4);
	c->_edit_set_state(state);
	EXPECT_EQ(c->get_rect(), Rect2(1, 2, 3, 4));
}
