// Keyboard focus on the control's side: taking and releasing it, the next
// and previous walks, explicit paths and the geometric neighbour search.

#include "scene/gui/gui_fixture.h"
#include "support/error_capture.h"

namespace {

class ControlFocus : public GuiTest {
protected:
	LogControl *window = nullptr; // a root control, FOCUS_NONE

	void SetUp() override {
		GuiTest::SetUp();
		window = control(root, "window", Rect2(0, 0, 400, 300));
	}

	LogControl *button(Node *p_parent, const char *p_name, const Rect2 &p_rect, Control::FocusMode p_mode = Control::FOCUS_ALL) {
		LogControl *b = control(p_parent, p_name, p_rect);
		b->set_focus_mode(p_mode);
		return b;
	}
};

} // namespace

TEST_F(ControlFocus, NextAndPreviousWrapInsideTheWindow) {
	LogControl *b1 = button(window, "b1", Rect2(0, 0, 10, 10));
	LogControl *b2 = button(window, "b2", Rect2(20, 0, 10, 10));
	LogControl *b3 = button(window, "b3", Rect2(40, 0, 10, 10));
	EXPECT_EQ(b1->find_next_valid_focus(), b2);
	EXPECT_EQ(b3->find_next_valid_focus(), b1);
	EXPECT_EQ(b1->find_prev_valid_focus(), b3);
	EXPECT_EQ(b2->find_prev_valid_focus(), b1);

	// Click-only controls are passed by; nested ones are entered.
	b2->set_focus_mode(Control::FOCUS_CLICK);
	LogControl *inner = button(b2, "inner", Rect2(0, 0, 5, 5));
	EXPECT_EQ(b1->find_next_valid_focus(), inner);
	EXPECT_EQ(b3->find_prev_valid_focus(), inner);
}

TEST_F(ControlFocus, AControlAloneAnswersItselfOnlyWhenItTakesAll) {
	LogControl *alone = button(root, "alone", Rect2(0, 0, 10, 10));
	EXPECT_EQ(alone->find_next_valid_focus(), alone);
	EXPECT_EQ(alone->find_prev_valid_focus(), alone);
	alone->set_focus_mode(Control::FOCUS_CLICK);
	EXPECT_EQ(alone->find_next_valid_focus(), nullptr);
	EXPECT_EQ(alone->find_prev_valid_focus(), nullptr);
}

TEST_F(ControlFocus, AHiddenStartEndsTheWalkInsteadOfCirclingForEver) {
	LogControl *hidden = button(window, "hidden", Rect2(0, 0, 10, 10));
	button(window, "click_only", Rect2(20, 0, 10, 10), Control::FOCUS_CLICK);
	hidden->hide();
	hidden->grab_focus();
	EXPECT_EQ(hidden->find_next_valid_focus(), nullptr);
	EXPECT_EQ(hidden->find_prev_valid_focus(), nullptr);
	// Tab in the window: the hidden owner lets go and nothing hangs.
	send(key(KEY_TAB));
	EXPECT_EQ(window->get_focus_owner(), nullptr);
}

TEST_F(ControlFocus, ExplicitPaths) {
	LogControl *b1 = button(window, "b1", Rect2(0, 0, 10, 10));
	LogControl *b2 = button(window, "b2", Rect2(20, 0, 10, 10));
	LogControl *click = button(window, "click", Rect2(40, 0, 10, 10), Control::FOCUS_CLICK);
	LogControl *hidden = button(window, "hidden", Rect2(60, 0, 10, 10));
	LogControl *b5 = button(window, "b5", Rect2(80, 0, 10, 10));
	hidden->hide();

	// A visible click-only control named by a path is taken.
	b1->set_focus_next(NodePath("../click"));
	EXPECT_EQ(b1->find_next_valid_focus(), click);
	// A hidden one: the walk goes on from its place.
	b1->set_focus_next(NodePath("../hidden"));
	EXPECT_EQ(b1->find_next_valid_focus(), b5);
	b2->set_focus_previous(NodePath("../b5"));
	EXPECT_EQ(b2->find_prev_valid_focus(), b5);

	add(window, "plain");
	struct Case {
		const char *what;
		std::function<Control *()> search;
		const char *explanation;
		const char *function;
	} cases[] = {
		{ "next", [&] { b1->set_focus_next(NodePath("../plain")); return b1->find_next_valid_focus(); }, "Next focus node is not a control: plain", "find_next_valid_focus" },
		{ "prev", [&] { b1->set_focus_previous(NodePath("../plain")); return b1->find_prev_valid_focus(); }, "Prev focus node is not a control: plain", "find_prev_valid_focus" },
		{ "neighbour", [&] { b1->set_focus_neighbour(MARGIN_LEFT, NodePath("../plain")); return b1->_get_focus_neighbour(MARGIN_LEFT); }, "Neighbour focus node is not a control: plain", "_get_focus_neighbour" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture capture;
		EXPECT_EQ(c.search(), nullptr);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: __null");
		EXPECT_EQ(capture.last().explanation, c.explanation);
		EXPECT_EQ(capture.last().function, c.function);
	}
}

TEST_F(ControlFocus, NeighbourPathsThatLoopAreGivenUp) {
	LogControl *a = button(window, "a", Rect2(0, 0, 10, 10), Control::FOCUS_NONE);
	LogControl *b = button(window, "b", Rect2(20, 0, 10, 10), Control::FOCUS_NONE);
	a->set_focus_neighbour(MARGIN_LEFT, NodePath("../b"));
	b->set_focus_neighbour(MARGIN_LEFT, NodePath("../a"));
	EXPECT_EQ(a->_get_focus_neighbour(MARGIN_LEFT), nullptr);
}

TEST_F(ControlFocus, GeometricNeighbours) {
	LogControl *left = button(window, "left", Rect2(0, 100, 40, 20));
	LogControl *middle = button(window, "middle", Rect2(50, 100, 40, 20));
	LogControl *right = button(window, "right", Rect2(100, 100, 40, 20));
	LogControl *above = button(window, "above", Rect2(50, 40, 40, 20));
	EXPECT_EQ(left->_get_focus_neighbour(MARGIN_RIGHT), middle);
	EXPECT_EQ(middle->_get_focus_neighbour(MARGIN_RIGHT), right);
	EXPECT_EQ(right->_get_focus_neighbour(MARGIN_LEFT), middle);
	EXPECT_EQ(middle->_get_focus_neighbour(MARGIN_TOP), above);
	EXPECT_EQ(middle->_get_focus_neighbour(MARGIN_BOTTOM), nullptr);

	// Overlapping the far edge is not beyond it.
	right->set_position(Point2(85, 100));
	EXPECT_EQ(middle->_get_focus_neighbour(MARGIN_RIGHT), nullptr);

	// A tie keeps the first in tree order.
	right->set_position(Point2(100, 100));
	LogControl *twin = button(window, "twin", Rect2(100, 100, 40, 20));
	EXPECT_EQ(middle->_get_focus_neighbour(MARGIN_RIGHT), right);
	(void)twin;

	// A subwindow below the search area is not searched.
	LogControl *popup = button(window, "popup", Rect2(0, 0, 0, 0));
	popup->set_as_toplevel(true);
	LogControl *in_popup = button(popup, "in_popup", Rect2(0, 200, 40, 20));
	EXPECT_EQ(left->_get_focus_neighbour(MARGIN_BOTTOM), nullptr);
	(void)in_popup;
}

TEST_F(ControlFocus, TakingAndReleasing) {
	LogControl *a = button(window, "a", Rect2(0, 0, 10, 10));
	LogControl *none = button(window, "none", Rect2(20, 0, 10, 10), Control::FOCUS_NONE);
	log.clear();
	a->grab_focus();
	a->grab_focus();
	none->grab_focus();
	EXPECT_TRUE(a->has_focus());
	EXPECT_EQ(none->get_focus_owner(), a);
	EXPECT_EQ(log, EventLog({ "a focus_enter" }));

	a->set_focus_mode(Control::FOCUS_NONE);
	EXPECT_FALSE(a->has_focus());
	EXPECT_EQ(log, EventLog({ "a focus_enter", "a focus_exit" }));

	LogControl *loose = control(nullptr, "loose");
	ErrorCapture capture;
	loose->grab_focus();
	loose->release_focus();
	loose->grab_click_focus();
	EXPECT_EQ(loose->get_focus_owner(), nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !is_inside_tree() ' is true.", "Condition ' !is_inside_tree() ' is true.",
									   "Condition ' !is_inside_tree() ' is true.", "Condition ' !is_inside_tree() ' is true. returned: __null" }));
	memdelete(loose);
}

TEST_F(ControlFocus, TheWindowsUnfocusRequestReleasesTheFocus) {
	LogControl *a = button(window, "a", Rect2(0, 0, 10, 10));
	a->grab_focus();
	log.clear();
	// The platform never sends it; the tree passes it on to its "input" group.
	a->notification(MainLoop::NOTIFICATION_WM_UNFOCUS_REQUEST);
	EXPECT_FALSE(a->has_focus());
	EXPECT_EQ(log, EventLog({ "a focus_exit" }));
}
