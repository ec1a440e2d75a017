// The viewport's GUI: focus across viewports, the modal stack, dispatch of
// mouse, wheel and key events, drag and drop and tooltips, driven through
// the scene tree with synthetic events.

#include "scene/gui/gui_fixture.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"
#include "support/error_capture.h"
#include "support/recording_debugger.h"
#include "support/test_os.h"

namespace {

class ViewportGui : public GuiTest {
protected:
	// A top-level control at p_rect under p_parent, so a subwindow.
	LogControl *window(Node *p_parent, const char *p_name, const Rect2 &p_rect) {
		LogControl *w = control(nullptr, p_name, p_rect);
		w->set_as_toplevel(true);
		p_parent->add_child(w);
		return w;
	}

	Viewport *sub_viewport(const Rect2 &p_rect) {
		Viewport *vp = memnew(Viewport);
		vp->set_name("vp");
		vp->set_size(p_rect.size);
		vp->set_attach_to_screen_rect(p_rect);
		root->add_child(vp);
		return vp;
	}

	int cursor() { return TestOS::get()->cursor_shape; }
};

} // namespace

// --- Focus and modals ---

TEST_F(ViewportGui, FocusMovesBetweenViewportsExitFirst) {
	LogControl *a = control(root, "a", Rect2(0, 0, 10, 10));
	Viewport *vp = sub_viewport(Rect2(0, 0, 100, 100));
	LogControl *b = control(vp, "b", Rect2(0, 0, 10, 10));
	a->set_focus_mode(Control::FOCUS_ALL);
	b->set_focus_mode(Control::FOCUS_ALL);
	a->grab_focus();
	log.clear();
	b->grab_focus();
	EXPECT_EQ(log, EventLog({ "a focus_exit", "b focus_enter" }));
	EXPECT_EQ(root->_gui_get_focus_owner(), nullptr);
	EXPECT_EQ(vp->_gui_get_focus_owner(), b);
}

TEST_F(ViewportGui, AChainOfModalsGivesTheFocusBackWhenTheLastCloses) {
	LogControl *f = control(root, "f", Rect2(0, 0, 10, 10));
	f->set_focus_mode(Control::FOCUS_ALL);
	LogControl *m1 = window(root, "m1", Rect2(100, 100, 50, 50));
	LogControl *g = control(m1, "g", Rect2(0, 0, 10, 10));
	g->set_focus_mode(Control::FOCUS_ALL);
	LogControl *m2 = window(root, "m2", Rect2(200, 200, 50, 50));

	// M2 closes first: focus back to G.
	f->grab_focus();
	m1->show_modal();
	g->grab_focus();
	m2->show_modal();
	m2->hide();
	EXPECT_TRUE(g->has_focus());
	m1->hide();
	EXPECT_TRUE(f->has_focus());

	// M1 closes first: F is handed on to M2, then restored.
	f->grab_focus();
	m1->show_modal();
	g->grab_focus();
	m2->show_modal();
	m1->hide();
	EXPECT_FALSE(f->has_focus());
	m2->hide();
	EXPECT_TRUE(f->has_focus());
}

TEST_F(ViewportGui, AClickOutsideANonExclusiveModalClosesIt) {
	LogControl *below = control(root, "below", Rect2(0, 0, 800, 600));
	log_input(below);
	LogControl *m = window(root, "m", Rect2(100, 100, 50, 50));
	watch(m, "modal_closed", "m modal_closed");

	struct Case {
		const char *name;
		bool pass_on;
		bool exclusive;
		bool same_frame;
		EventLog expected;
		bool stays;
	} cases[] = {
		{ "passed on", true, false, false, { "m modal_closed", "m modal_close", "below _gui_input InputEventMouseButton (10, 10) down" }, false },
		{ "eaten", false, false, false, { "m modal_closed", "m modal_close" }, false },
		{ "exclusive", true, true, false, {}, true },
		{ "same frame", true, false, true, {}, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		set_frames_drawn(10);
		m->set_pass_on_modal_close_click(c.pass_on);
		m->show_modal(c.exclusive);
		if (!c.same_frame) {
			set_frames_drawn(11);
		}
		log.clear();
		send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
		EXPECT_TRUE(tree->is_input_handled());
		EXPECT_EQ(log, c.expected);
		EXPECT_EQ(m->is_visible(), c.stays);
		EXPECT_EQ(root->gui_has_modal_stack(), c.stays);
		send(mouse_button(Vector2(10, 10), BUTTON_LEFT, false));
		m->hide();
	}
}

TEST_F(ViewportGui, ACancelActionClosesTheTopModalUnlessTakenOrExclusive) {
	LogControl *m = window(root, "m", Rect2(100, 100, 50, 50));
	LogControl *field = control(m, "field", Rect2(0, 0, 10, 10));
	field->set_focus_mode(Control::FOCUS_ALL);
	bool accept = true;
	log_input(field, [&](const Ref<InputEvent> &) {
		if (accept) {
			field->accept_event();
		}
	});

	m->show_modal();
	field->grab_focus();
	send(key(KEY_ESCAPE));
	EXPECT_TRUE(m->is_visible());
	accept = false;
	m->show_modal(true);
	field->grab_focus();
	send(key(KEY_ESCAPE));
	EXPECT_TRUE(m->is_visible());
	m->show_modal(false);
	field->grab_focus();
	log.clear();
	send(key(KEY_ESCAPE));
	EXPECT_FALSE(m->is_visible());
	EXPECT_EQ(log, EventLog({ "field _gui_input InputEventKey", "m modal_close" }));
}

TEST_F(ViewportGui, AModalShownOverAHeldControlReleasesIt) {
	LogControl *held = control(root, "held", Rect2(0, 0, 50, 50));
	log_input(held);
	LogControl *m = window(root, "m", Rect2(100, 100, 50, 50));
	input->set_mouse_position(Vector2(10, 10));
	send(mouse_motion(Vector2(10, 10)));
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	log.clear();
	m->show_modal();
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, false));
	// The synthetic release, then nothing for the physical one.
	EXPECT_EQ(log, EventLog({ "held _gui_input InputEventMouseButton (10, 10) up" }));
}

// --- Mouse dispatch ---

TEST_F(ViewportGui, ReleasesGoWhereThePressWas) {
	LogControl *a = control(root, "a", Rect2(0, 0, 100, 100));
	LogControl *b = control(root, "b", Rect2(200, 0, 100, 100));
	log_input(a);
	log_input(b);
	log.clear();

	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_button(Vector2(250, 10), BUTTON_LEFT, false));
	EXPECT_EQ(log, EventLog({ "a _gui_input InputEventMouseButton (10, 10) down", "a _gui_input InputEventMouseButton (250, 10) up" }));

	// Right held on A: a left press over B still goes to A.
	log.clear();
	send(mouse_button(Vector2(10, 10), BUTTON_RIGHT, true));
	send(mouse_button(Vector2(250, 10), BUTTON_LEFT, true));
	EXPECT_EQ(log, EventLog({ "a _gui_input InputEventMouseButton (10, 10) down", "a _gui_input InputEventMouseButton (250, 10) down" }));
	send(mouse_button(Vector2(250, 10), BUTTON_LEFT, false));
	send(mouse_button(Vector2(250, 10), BUTTON_RIGHT, false));

	// Left held on A: a right press over B takes B.
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_button(Vector2(250, 10), BUTTON_RIGHT, true));
	EXPECT_EQ(root->_gui_state().mouse_focus, b);
	EXPECT_EQ(root->_gui_state().mouse_focus_button, int(BUTTON_RIGHT));
}

TEST_F(ViewportGui, PressesOverNothingStayUnhandled) {
	control(root, "a", Rect2(0, 0, 10, 10));
	send(mouse_button(Vector2(100, 100), BUTTON_LEFT, true));
	EXPECT_FALSE(tree->is_input_handled());
	send(mouse_motion(Vector2(100, 100)));
	EXPECT_FALSE(tree->is_input_handled());
	EXPECT_EQ(cursor(), int(OS::CURSOR_ARROW));
}

TEST_F(ViewportGui, WheelEventsRisePastStopControls) {
	LogControl *parent = control(root, "parent", Rect2(0, 0, 100, 100));
	LogControl *child = control(parent, "child", Rect2(10, 10, 50, 50));
	log_input(parent);
	log_input(child);
	struct Case {
		int button;
		int deliveries;
	} cases[] = { { BUTTON_WHEEL_UP, 2 }, { BUTTON_WHEEL_DOWN, 2 }, { 6, 2 }, { 7, 2 }, { BUTTON_LEFT, 1 }, { BUTTON_RIGHT, 1 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.button);
		log.clear();
		send(mouse_button(Vector2(20, 20), c.button, true));
		EXPECT_EQ(int(log.size()), c.deliveries);
		send(mouse_button(Vector2(20, 20), c.button, false));
	}
	// Rising, the event is re-expressed in the parent's coordinates.
	log.clear();
	send(mouse_button(Vector2(20, 20), BUTTON_WHEEL_UP, true));
	EXPECT_EQ(log, EventLog({ "child _gui_input InputEventMouseButton (10, 10) down", "parent _gui_input InputEventMouseButton (20, 20) down" }));
}

TEST_F(ViewportGui, AHandlerThatTakesItsControlOutEndsTheWalk) {
	LogControl *parent = control(root, "parent", Rect2(0, 0, 100, 100));
	parent->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	LogControl *leaving = control(parent, "leaving", Rect2(0, 0, 50, 50));
	leaving->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	log_input(parent);
	log_input(leaving, [&](const Ref<InputEvent> &) { parent->remove_child(leaving); });
	watch(leaving, "gui_input", "leaving gui_input");
	log.clear();
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_EQ(log, EventLog({ "leaving _gui_input InputEventMouseButton (10, 10) down" }));
	EXPECT_EQ(root->_gui_state().mouse_focus, nullptr);
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, false));
	memdelete(leaving);
}

TEST_F(ViewportGui, ClicksGiveFocusToTheFirstTakerOnTheWay) {
	LogControl *parent = control(root, "parent", Rect2(0, 0, 100, 100));
	parent->set_focus_mode(Control::FOCUS_CLICK);
	LogControl *child = control(parent, "child", Rect2(0, 0, 50, 50));
	child->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	click(Vector2(10, 10));
	EXPECT_TRUE(parent->has_focus());
	child->set_mouse_filter(Control::MOUSE_FILTER_STOP);
	parent->release_focus();
	click(Vector2(10, 10));
	EXPECT_EQ(root->_gui_get_focus_owner(), nullptr);
}

TEST_F(ViewportGui, ThePressIsReportedToTheDebugger) {
	RecordingDebugger *debugger = memnew(RecordingDebugger);
	control(root, "a", Rect2(0, 0, 10, 10));
	click(Vector2(5, 5));
	ASSERT_FALSE(debugger->messages.empty());
	EXPECT_EQ(debugger->messages.back().name, "click_ctrl");
	EXPECT_EQ(String(debugger->messages.back().args[0]), "/root/a");
	EXPECT_EQ(String(debugger->messages.back().args[1]), "LogControl");
	memdelete(debugger);
}

TEST_F(ViewportGui, ClickFocusMovesTheHeldPressAtTheNextFlush) {
	LogControl *a = control(root, "a", Rect2(0, 0, 100, 100));
	LogControl *b = control(root, "b", Rect2(200, 0, 100, 100));
	log_input(a);
	log_input(b);
	send(mouse_motion(Vector2(10, 10)));
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	log.clear();
	b->grab_click_focus();
	EXPECT_EQ(log, EventLog());
	flush();
	EXPECT_EQ(log, EventLog({ "a _gui_input InputEventMouseButton (10, 10) up", "b _gui_input InputEventMouseButton (-190, 10) down" }));
	EXPECT_EQ(root->_gui_state().mouse_focus, b);
}

// --- Keys ---

TEST_F(ViewportGui, DirectionActionsMoveFocusOnlyWithoutModifiers) {
	LogControl *w = control(root, "w", Rect2(0, 0, 400, 300));
	LogControl *top = control(w, "top", Rect2(0, 0, 40, 20));
	LogControl *bottom = control(w, "bottom", Rect2(0, 100, 40, 20));
	top->set_focus_mode(Control::FOCUS_ALL);
	bottom->set_focus_mode(Control::FOCUS_ALL);
	bottom->grab_focus();
	send(key(KEY_UP, true, true));
	EXPECT_TRUE(bottom->has_focus());
	EXPECT_FALSE(tree->is_input_handled());
	send(key(KEY_UP));
	EXPECT_TRUE(top->has_focus());
	EXPECT_TRUE(tree->is_input_handled());
	// Tab with Shift is the previous-focus action; it still moves.
	send(key(KEY_TAB, true, true));
	EXPECT_TRUE(bottom->has_focus());
	send(key(KEY_TAB));
	EXPECT_TRUE(top->has_focus());
}

TEST_F(ViewportGui, InputMethodTextReachesTheFocusOwnerEvenWithInputDisabled) {
	LogControl *field = control(root, "field", Rect2(0, 0, 10, 10));
	field->set_focus_mode(Control::FOCUS_ALL);
	script(field, { { "set_text", {} } });
	field->grab_focus();
	root->set_disable_input(true);
	log.clear();
	tree->input_text("abc");
	send(key(KEY_A));
	EXPECT_EQ(log, EventLog({ "field set_text" }));
	root->set_disable_input(false);
}

// --- Drag and drop ---

namespace {

class ViewportDrag : public ViewportGui {
protected:
	LogControl *source = nullptr;
	int asked = 0;

	void SetUp() override {
		ViewportGui::SetUp();
		source = control(root, "source", Rect2(0, 0, 100, 100));
		script(source, { { "get_drag_data", [this](const Variant **p_args, int) {
							  asked++;
							  log.push_back("source get_drag_data " + str_vec(*p_args[0]));
							  return Variant("payload");
						  } } })
				->log = nullptr;
	}
	void press_and_pull(const Vector2 &p_to) {
		send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
		send(mouse_motion(p_to, p_to - Vector2(10, 10), BUTTON_MASK_LEFT));
	}
};

} // namespace

TEST_F(ViewportDrag, TheThresholdIsPassedOncePerPress) {
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_motion(Vector2(16, 18), Vector2(6, 8), BUTTON_MASK_LEFT));
	EXPECT_EQ(asked, 0); // exactly 10.0
	log.clear();
	send(mouse_motion(Vector2(16.5, 18), Vector2(0.5, 0), BUTTON_MASK_LEFT));
	EXPECT_EQ(asked, 1);
	// Asked where the press was, in the control's coordinates.
	EXPECT_EQ(log[0], "source get_drag_data (10, 10)");
	EXPECT_EQ(log[1], "source drag_begin");
	EXPECT_EQ(String(root->gui_get_drag_data()), "payload");
	send(mouse_motion(Vector2(40, 40), Vector2(20, 20), BUTTON_MASK_LEFT));
	EXPECT_EQ(asked, 1);
}

TEST_F(ViewportDrag, ARefusedDragEndsAtTheReleaseWithTheForbiddenCursor) {
	LogControl *target = control(root, "target", Rect2(200, 0, 100, 100));
	bool accept = false;
	script(target, { { "can_drop_data", [&](const Variant **, int) { return Variant(accept); } },
						   { "drop_data", [](const Variant **, int) { return Variant(); } } });
	press_and_pull(Vector2(250, 50));
	EXPECT_EQ(cursor(), int(OS::CURSOR_FORBIDDEN));
	accept = true;
	send(mouse_motion(Vector2(251, 50), Vector2(1, 0), BUTTON_MASK_LEFT));
	EXPECT_EQ(cursor(), int(OS::CURSOR_CAN_DROP));
	accept = false;
	log.clear();
	send(mouse_button(Vector2(251, 50), BUTTON_LEFT, false));
	EXPECT_EQ(log, EventLog({ "target can_drop_data", "source drag_end", "target drag_end" }));
	EXPECT_EQ(root->gui_get_drag_data().get_type(), Variant::NIL);
}

TEST_F(ViewportDrag, ADropRefusedByAPassingChildReachesItsParent) {
	LogControl *parent = control(root, "parent", Rect2(200, 0, 200, 200));
	LogControl *child = control(parent, "child", Rect2(50, 50, 50, 50));
	child->set_mouse_filter(Control::MOUSE_FILTER_PASS);
	script(child, { { "can_drop_data", [](const Variant **, int) { return Variant(false); } } });
	Vector2 dropped_at;
	script(parent, { { "can_drop_data", [](const Variant **, int) { return Variant(true); } },
						   { "drop_data", [&](const Variant **p_args, int) {
								dropped_at = *p_args[0];
								return Variant();
							} } });
	press_and_pull(Vector2(260, 60));
	log.clear();
	send(mouse_button(Vector2(260, 60), BUTTON_LEFT, false));
	EXPECT_EQ(log, EventLog({ "child can_drop_data", "parent can_drop_data", "parent drop_data", "source drag_end", "parent drag_end", "child drag_end" }));
	EXPECT_EQ(dropped_at, Vector2(60, 60));

	// With Stop, the child's refusal ends it.
	child->set_mouse_filter(Control::MOUSE_FILTER_STOP);
	press_and_pull(Vector2(260, 60));
	log.clear();
	send(mouse_button(Vector2(260, 60), BUTTON_LEFT, false));
	EXPECT_EQ(log, EventLog({ "child can_drop_data", "source drag_end", "parent drag_end", "child drag_end" }));
}

TEST_F(ViewportDrag, AForcedDragDropsAtTheNextClickAndDeletesThePreview) {
	LogControl *target = control(root, "target", Rect2(200, 0, 100, 100));
	script(target, { { "can_drop_data", [](const Variant **, int) { return Variant(true); } }, { "drop_data", {} } });
	LogControl *preview = control(nullptr, "preview", Rect2(0, 0, 10, 10));
	ObjectID preview_id = preview->get_instance_id();
	source->force_drag("code", preview);
	EXPECT_EQ(preview->get_parent(), source);
	EXPECT_TRUE(preview->is_set_as_toplevel());

	// Replacing the preview deletes the first at once.
	LogControl *second = control(nullptr, "second", Rect2(0, 0, 10, 10));
	source->set_drag_preview(second);
	EXPECT_EQ(ObjectDB::get_instance(preview_id), nullptr);

	// The preview follows the mouse and is never the target.
	send(mouse_motion(Vector2(250, 50)));
	EXPECT_EQ(second->get_position(), Vector2(250, 50));
	log.clear();
	click(Vector2(250, 50));
	EXPECT_EQ(log, EventLog({ "target can_drop_data", "target drop_data", "source drag_end", "target drag_end" }));
	EXPECT_EQ(root->_gui_state().drag_preview, 0u);
}

TEST_F(ViewportDrag, APreviewFreedWithItsRootMidDragIsForgotten) {
	LogControl *host = control(root, "host", Rect2(300, 300, 10, 10));
	LogControl *preview = control(nullptr, "preview", Rect2(0, 0, 10, 10));
	host->force_drag("code", preview);
	memdelete(host);
	send(mouse_motion(Vector2(20, 20), Vector2(), BUTTON_MASK_LEFT));
	click(Vector2(20, 20));
	EXPECT_EQ(root->gui_get_drag_data().get_type(), Variant::NIL);
}

TEST_F(ViewportDrag, PreviewRefusals) {
	LogControl *inside = control(root, "inside");
	LogControl *parented = control(nullptr, "parented");
	LogControl *child = control(parented, "child");
	ErrorCapture capture;
	root->_gui_set_drag_preview(source, nullptr);
	root->_gui_set_drag_preview(source, inside);
	root->_gui_set_drag_preview(source, child);
	root->_gui_force_drag(source, Variant(), nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Parameter ' p_control ' is null.", "Condition ' p_control->is_inside_tree() ' is true.",
									   "Condition ' p_control->get_parent() != __null ' is true.", "Condition ' p_data.get_type() == Variant::NIL ' is true." }));
	EXPECT_EQ(capture.last().explanation, "Drag data must be a value");
	memdelete(parented);
}

// --- Tooltips ---

namespace {

class ViewportTooltip : public ViewportGui {
protected:
	LogControl *tipped = nullptr;

	void SetUp() override {
		ViewportGui::SetUp();
		Ref<Theme> theme;
		theme.instance();
		Ref<StyleBoxEmpty> style;
		style.instance();
		style->set_default_margin(MARGIN_LEFT, 20);
		style->set_default_margin(MARGIN_RIGHT, 30);
		style->set_default_margin(MARGIN_TOP, 8);
		style->set_default_margin(MARGIN_BOTTOM, 12);
		theme->set_stylebox("panel", "TooltipPanel", style);
		Theme::set_default(theme);
		tipped = control(root, "tipped", Rect2(600, 400, 200, 200));
		tipped->set_tooltip("  hello\n ");
	}

	Control *popup() { return Object::cast_to<Control>(ObjectDB::get_instance(root->_gui_state().tooltip_popup)); }
	Label *label() { return Object::cast_to<Label>(ObjectDB::get_instance(root->_gui_state().tooltip_label)); }
	void idle(float p_time) { tree->idle(p_time); }
};

} // namespace

TEST_F(ViewportTooltip, ShowsAfterTheDelayClampedAndStripped) {
	send(mouse_motion(Vector2(790, 590)));
	idle(0.5);
	EXPECT_EQ(popup(), nullptr);
	idle(0.3);
	ASSERT_NE(popup(), nullptr);
	EXPECT_EQ(label()->get_text(), "hello");
	EXPECT_EQ(popup()->get_size(), Size2(50, 20));
	EXPECT_EQ(popup()->get_global_position(), Vector2(750, 580));
	EXPECT_TRUE(popup()->is_visible());
	EXPECT_TRUE(popup()->is_subwindow_control());
	// The label sits inside the style's margins.
	EXPECT_EQ(label()->get_rect(), Rect2(20, 8, 0, 0));

	// Moving onto the popup changes the control under the mouse.
	send(mouse_motion(Vector2(760, 590)));
	EXPECT_EQ(root->_gui_state().tooltip_popup, 0u);
}

TEST_F(ViewportTooltip, AHiddenOwnerCancelsTheTooltipOnTheNextMotion) {
	send(mouse_motion(Vector2(610, 410)));
	idle(1);
	ASSERT_NE(popup(), nullptr);
	tipped->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
	LogControl *other = control(root, "other", Rect2(600, 400, 200, 200));
	other->set_tooltip("other");
	tipped->hide();
	send(mouse_motion(Vector2(612, 410)));
	EXPECT_EQ(root->_gui_state().tooltip_popup, 0u);
	EXPECT_EQ(root->_gui_state().tooltip, other);
}

TEST_F(ViewportTooltip, ADelayOfZeroShowsAtTheFirstIdleFrame) {
	ProjectSettings::get_singleton()->set("gui/timers/tooltip_delay_sec", 0);
	Viewport *vp = sub_viewport(Rect2(0, 0, 800, 600));
	LogControl *c = control(vp, "c", Rect2(0, 0, 100, 100));
	c->set_tooltip("zero");
	tree->idle(0.01); // the sub viewport becomes ready and processes
	send(mouse_motion(Vector2(10, 10)));
	tree->idle(0.001);
	EXPECT_NE(vp->_gui_state().tooltip_popup, 0u);
}

// --- Touch, pause and window focus ---

TEST_F(ViewportGui, TouchesGoToTheControlUnderThemInsideTheTopModal) {
	LogControl *a = control(root, "a", Rect2(100, 100, 100, 100));
	TestScript *ts = log_input(a);
	ts->methods["_gui_input"] = [this](const Variant **p_args, int) {
		Ref<InputEventScreenTouch> t = *p_args[0];
		log.push_back("a touch " + str_vec(t->get_position()));
		return Variant();
	};
	log.clear();
	send(touch(Vector2(110, 120), true));
	EXPECT_TRUE(tree->is_input_handled());
	EXPECT_EQ(log, EventLog({ "a touch (10, 20)" }));

	LogControl *m = window(root, "m", Rect2(300, 300, 50, 50));
	m->show_modal();
	log.clear();
	send(touch(Vector2(110, 120), true));
	EXPECT_FALSE(tree->is_input_handled());
	EXPECT_EQ(log, EventLog());
}

TEST_F(ViewportGui, PausedControlsAreSkippedButTheEventIsHandled) {
	LogControl *a = control(root, "a", Rect2(0, 0, 100, 100));
	log_input(a);
	log.clear();
	tree->set_pause(true);
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_TRUE(tree->is_input_handled());
	EXPECT_EQ(log, EventLog());
	tree->set_pause(false);
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, false));
	EXPECT_EQ(log, EventLog({ "a _gui_input InputEventMouseButton (10, 10) up" }));
}

TEST_F(ViewportGui, LosingTheWindowFocusReleasesTheHeldControl) {
	LogControl *a = control(root, "a", Rect2(0, 0, 100, 100));
	log_input(a);
	input->set_mouse_position(Vector2(30, 40));
	send(mouse_button(Vector2(10, 10), BUTTON_RIGHT, true));
	log.clear();
	root->notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
	EXPECT_EQ(log, EventLog({ "a _gui_input InputEventMouseButton (30, 40) up" }));
	EXPECT_EQ(root->_gui_state().mouse_focus, nullptr);
}

TEST_F(ViewportTooltip, APopupFreedWithItsHostIsForgotten) {
	send(mouse_motion(Vector2(610, 410)));
	idle(1);
	ASSERT_NE(popup(), nullptr);
	memdelete(tipped);
	EXPECT_EQ(root->_gui_state().tooltip_popup, 0u);
	send(mouse_motion(Vector2(20, 20)));
	idle(1);
	EXPECT_EQ(root->_gui_state().tooltip_popup, 0u);
}
