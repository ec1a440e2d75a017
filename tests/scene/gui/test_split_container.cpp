// SplitContainer: base position, clamps, collapse, dragger modes, drag
// input and the cursor.

#include "scene/gui/split_container.h"
#include "scene/gui/themed_fixture.h"
#include "scene/resources/texture.h"

namespace {

class SplitTest : public ThemedGuiTest {
protected:
	HSplitContainer *split = nullptr;
	Control *a = nullptr;
	Control *b = nullptr;

	void SetUp() override {
		ThemedGuiTest::SetUp();
		split = place(memnew(HSplitContainer), Rect2(0, 0, 200, 50));
		split->add_constant_override("separation", 10);
		Ref<ImageTexture> grabber;
		grabber.instance();
		grabber->create(4, 4, Image::FORMAT_RGBA8);
		split->add_icon_override("grabber", grabber);
		a = child(Size2(), Control::SIZE_EXPAND_FILL);
		b = child(Size2(), Control::SIZE_EXPAND_FILL);
		flush();
	}
	Control *child(const Size2 &p_min, int p_flags) {
		Control *c = memnew(Control);
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_flags);
		split->add_child(c);
		return c;
	}
	void input(const Ref<InputEvent> &p_event) { split->call("_gui_input", p_event); }
};

} // namespace

TEST_F(SplitTest, BasePositionsAndClamps) {
	EXPECT_EQ(a->get_rect(), Rect2(0, 0, 95, 50));
	EXPECT_EQ(b->get_rect(), Rect2(105, 0, 95, 50));

	split->set_split_offset(1000);
	flush();
	EXPECT_EQ(split->get_split_offset(), 95);
	EXPECT_EQ(a->get_rect(), Rect2(0, 0, 190, 50));
	EXPECT_EQ(b->get_position().x, 200);
	EXPECT_EQ(b->get_size().x, 0);

	// Neither expands: right after the first child's minimum plus the offset.
	a->set_custom_minimum_size(Size2(20, 0));
	b->set_custom_minimum_size(Size2(0, 0));
	a->set_h_size_flags(Control::SIZE_FILL);
	b->set_h_size_flags(Control::SIZE_FILL);
	split->set_split_offset(30);
	flush();
	EXPECT_EQ(a->get_size().x, 50);
	EXPECT_EQ(b->get_rect(), Rect2(60, 0, 140, 50));

	// Minimums past the length: the lower clamp wins (the container itself
	// grows to its new minimum).
	a->set_custom_minimum_size(Size2(150, 0));
	b->set_custom_minimum_size(Size2(100, 0));
	split->set_split_offset(-500);
	flush();
	EXPECT_EQ(split->get_minimum_size(), Size2(260, 0));
	EXPECT_EQ(a->get_size().x, 150);
	EXPECT_EQ(b->get_position().x, 160);
}

TEST_F(SplitTest, ZeroRatiosShareEqually) {
	a->set_stretch_ratio(0);
	b->set_stretch_ratio(0);
	split->set_split_offset(0);
	flush();
	EXPECT_EQ(a->get_size().x, 95);
	EXPECT_EQ(split->get_split_offset(), 0);
}

TEST_F(SplitTest, CollapseAndDraggerModes) {
	split->set_split_offset(-20);
	flush();
	EXPECT_EQ(a->get_size().x, 75);
	split->set_collapsed(true);
	flush();
	EXPECT_EQ(a->get_size().x, 95);
	EXPECT_EQ(split->get_split_offset(), -20);
	EXPECT_EQ(split->get_cursor_shape(Point2(100, 5)), Control::CURSOR_ARROW);
	split->set_collapsed(false);

	split->set_dragger_visibility(SplitContainer::DRAGGER_HIDDEN_COLLAPSED);
	split->set_split_offset(0);
	flush();
	EXPECT_EQ(split->get_minimum_size(), Size2());
	EXPECT_EQ(a->get_size().x, 100);
	EXPECT_EQ(b->get_position().x, 100);
	EXPECT_TRUE(drawn(split).empty());

	split->set_dragger_visibility(SplitContainer::DRAGGER_HIDDEN);
	flush();
	EXPECT_EQ(b->get_position().x, 105);
	EXPECT_TRUE(drawn(split).empty());
	input(mouse_button(Vector2(100, 5), BUTTON_LEFT, true));
	EXPECT_FALSE(split->is_dragging());

	split->set_dragger_visibility(SplitContainer::DRAGGER_VISIBLE);
	flush();
	// The default theme hides the grabber while the pointer is away.
	EXPECT_TRUE(drawn(split).empty());
	split->add_constant_override("autohide", 0);
	split->update();
	EXPECT_EQ(drawn(split), (std::vector<std::string>{ "rect 98,23,4,4" }));
}

TEST_F(SplitTest, DragAndCursor) {
	EventLog dragged;
	watch(split, "dragged", "dragged");
	// Zone: strictly between 95 and 105.
	EXPECT_EQ(split->get_cursor_shape(Point2(95, 5)), Control::CURSOR_ARROW);
	EXPECT_EQ(split->get_cursor_shape(Point2(96, 5)), Control::CURSOR_HSIZE);
	EXPECT_EQ(split->get_cursor_shape(Point2(105, 5)), Control::CURSOR_ARROW);
	input(mouse_button(Vector2(95, 5), BUTTON_LEFT, true));
	EXPECT_FALSE(split->is_dragging());

	input(mouse_button(Vector2(100.7f, 5), BUTTON_LEFT, true));
	EXPECT_TRUE(split->is_dragging());
	EXPECT_EQ(split->get_cursor_shape(Point2(0, 0)), Control::CURSOR_HSIZE);
	input(mouse_motion(Vector2(300, 5)));
	EXPECT_EQ(log, (EventLog{ "dragged" }));
	EXPECT_EQ(split->get_split_offset(), 200);
	flush();
	EXPECT_EQ(split->get_split_offset(), 95);
	input(mouse_button(Vector2(300, 5), BUTTON_LEFT, false));
	EXPECT_FALSE(split->is_dragging());

	// Collapsing mid-drag, or a child going away, ends the drag; so does a
	// release that arrives while dragging is not possible.
	input(mouse_button(Vector2(196, 5), BUTTON_LEFT, true));
	ASSERT_TRUE(split->is_dragging());
	split->set_collapsed(true);
	EXPECT_FALSE(split->is_dragging());
	input(mouse_motion(Vector2(10, 5)));
	split->set_collapsed(false);
	flush();
	EXPECT_EQ(split->get_split_offset(), 95);

	input(mouse_button(Vector2(196, 5), BUTTON_LEFT, true));
	ASSERT_TRUE(split->is_dragging());
	b->hide();
	input(mouse_button(Vector2(196, 5), BUTTON_LEFT, false));
	EXPECT_FALSE(split->is_dragging());
	flush();
	EXPECT_EQ(a->get_rect(), Rect2(0, 0, 200, 50));
	EXPECT_EQ(split->get_cursor_shape(Point2(196, 5)), Control::CURSOR_ARROW);
}
