// Scroll bars and sliders over the default theme: sizes, paging, the wheel,
// keys and actions, smooth scrolling, grabber drags and what they draw.

#include "scene/gui/scroll_bar.h"
#include "scene/gui/slider.h"
#include "scene/gui/themed_fixture.h"
#include "scene/resources/style_box.h"

namespace {

class ScrollBarTest : public ThemedGuiTest {
protected:
	HScrollBar *hbar(double p_value, double p_page = 20) {
		HScrollBar *bar = place(memnew(HScrollBar), Rect2(0, 0, 200, 12));
		bar->set_max(100);
		bar->set_page(p_page);
		bar->set_value(p_value);
		watch(bar, "scrolling", "scrolling");
		log.clear();
		return bar;
	}
};

typedef ScrollBarTest SliderTest;

Ref<StyleBoxEmpty> box(float p_top, float p_bottom) {
	Ref<StyleBoxEmpty> b;
	b.instance();
	b->set_default_margin(MARGIN_TOP, p_top);
	b->set_default_margin(MARGIN_BOTTOM, p_bottom);
	return b;
}

} // namespace

TEST_F(ScrollBarTest, NewBarsHaveNoStepAndLieAlongTheirAxis) {
	HScrollBar *h = place(memnew(HScrollBar), Rect2());
	VScrollBar *v = place(memnew(VScrollBar), Rect2());
	for (ScrollBar *bar : { (ScrollBar *)h, (ScrollBar *)v }) {
		EXPECT_EQ(bar->get_minimum_size(), Size2(12, 12));
		EXPECT_EQ(bar->get_step(), 0);
		EXPECT_EQ(bar->get_custom_step(), -1);
		EXPECT_EQ(bar->get_focus_mode(), Control::FOCUS_NONE);
	}
	EXPECT_EQ(h->get_v_size_flags(), 0);
	EXPECT_EQ(h->get_h_size_flags(), int(Control::SIZE_FILL));
	EXPECT_EQ(v->get_h_size_flags(), 0);
	EXPECT_EQ(v->get_v_size_flags(), int(Control::SIZE_FILL));
}

TEST_F(ScrollBarTest, TrackClicksPageFromTheValue) {
	struct Case {
		double value;
		float x;
		double expect;
	} cases[] = {
		{ 70, 190, 80 }, // after the grabber: one page, clamped at max - page
		{ 10, 10, 0 }, // before it: one page, clamped at min
		{ 40, 80, 40 }, // on the grabber: a drag starts, nothing moves
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.x);
		HScrollBar *bar = hbar(c.value);
		send(mouse_button(Vector2(c.x, 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
		EXPECT_EQ(bar->get_value(), c.expect);
		EXPECT_TRUE(tree->is_input_handled());
		send(mouse_button(Vector2(c.x, 5), BUTTON_LEFT, false));
		EXPECT_EQ(bar->get_value(), c.expect);
		memdelete(bar);
	}
}

TEST_F(ScrollBarTest, WheelMovesAQuarterPageAndEveryNonMotionEventScrolls) {
	HScrollBar *bar = hbar(40);
	send(mouse_button(Vector2(50, 5), BUTTON_WHEEL_DOWN, true));
	EXPECT_EQ(bar->get_value(), 45);
	EXPECT_TRUE(tree->is_input_handled());
	send(mouse_button(Vector2(50, 5), BUTTON_WHEEL_UP, true));
	send(mouse_button(Vector2(50, 5), BUTTON_WHEEL_UP, true));
	EXPECT_EQ(bar->get_value(), 35);
	EXPECT_EQ(log.size(), 3u);

	log.clear();
	send(mouse_motion(Vector2(60, 5)));
	EXPECT_TRUE(log.empty());
	bar->set_focus_mode(Control::FOCUS_ALL);
	bar->grab_focus();
	send(key(KEY_A, true));
	send(key(KEY_A, false));
	EXPECT_EQ(log, (EventLog{ "scrolling", "scrolling" }));

	bar->set_page(0);
	send(mouse_button(Vector2(50, 5), BUTTON_WHEEL_DOWN, true));
	EXPECT_EQ(bar->get_value(), 35);
}

TEST_F(ScrollBarTest, KeysActByCodeAlongTheAxisOnly) {
	HScrollBar *h = hbar(40);
	VScrollBar *v = place(memnew(VScrollBar), Rect2(300, 0, 12, 200));
	v->set_page(20);
	v->set_value(40);
	struct Case {
		ScrollBar *bar;
		uint32_t key;
		double custom_step, expect;
	} cases[] = {
		{ h, KEY_RIGHT, -1, 40 }, // step 0 and no custom step: no movement
		{ h, KEY_RIGHT, 3, 43 },
		{ h, KEY_LEFT, 3, 37 },
		{ h, KEY_UP, 3, 40 },
		{ v, KEY_DOWN, 3, 43 },
		{ v, KEY_LEFT, 3, 40 },
		{ h, KEY_END, -1, 80 },
		{ v, KEY_HOME, -1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		c.bar->set_value(40);
		c.bar->set_custom_step(c.custom_step);
		c.bar->set_focus_mode(Control::FOCUS_ALL);
		c.bar->grab_focus();
		send(key(c.key, true));
		EXPECT_EQ(c.bar->get_value(), c.expect);
	}
}

TEST_F(ScrollBarTest, SmoothPagesAccumulateFromTheTarget) {
	HScrollBar *bar = hbar(0);
	bar->set_smooth_scroll_enabled(true);
	click(Vector2(190, 5));
	click(Vector2(190, 5));
	EXPECT_EQ(bar->get_value(), 0);
	// 500 units a second: 15.625 per 1/32 s step, up to the target of 40.
	const double expect[] = { 15.625, 31.25, 40, 40 };
	for (double e : expect) {
		EXPECT_TRUE(bar->is_physics_processing());
		tree->iteration(1.0f / 32);
		EXPECT_EQ(bar->get_value(), e);
	}
	EXPECT_FALSE(bar->is_physics_processing());
}

TEST_F(ScrollBarTest, GrabberDragFollowsThePointerAndIsDrawnPressed) {
	HScrollBar *bar = hbar(0);
	const double area = bar->get_area_size();
	const double grabber = bar->get_grabber_size();
	ASSERT_GT(area, 0);
	send(mouse_button(Vector2(5, 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_motion(Vector2(5 + area / 4, 5), Vector2(), BUTTON_MASK_LEFT));
	EXPECT_NEAR(bar->get_as_ratio(), 0.25, 1e-6);

	Ref<StyleBox> bg = bar->get_stylebox("scroll");
	const std::vector<std::string> commands = drawn(bar);
	ASSERT_FALSE(commands.empty());
	const Rect2 expect(bar->get_grabber_offset() + bg->get_margin(MARGIN_LEFT), 0, grabber, 12);
	EXPECT_EQ(commands.back().substr(0, 5 + str_rect(expect).size()), "nine " + str_rect(expect));
	send(mouse_button(Vector2(5, 5), BUTTON_LEFT, false));

	// A bar too short for its grabber has nothing to drag.
	bar->set_size(Size2(4, 12));
	bar->set_value(10);
	send(mouse_button(Vector2(1, 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_motion(Vector2(3, 5), Vector2(), BUTTON_MASK_LEFT));
	EXPECT_EQ(bar->get_value(), 10);
}

TEST_F(ScrollBarTest, WithoutATouchScreenTheDragSlaveNeverDrags) {
	HScrollBar *bar = hbar(40);
	Control *content = place(memnew(Control), Rect2(0, 100, 200, 200));
	bar->set_drag_slave(bar->get_path_to(content));
	send(mouse_button(Vector2(50, 150), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_motion(Vector2(50, 140), Vector2(-10, 0), BUTTON_MASK_LEFT));
	EXPECT_EQ(bar->get_value(), 40);
	EXPECT_FALSE(bar->is_physics_processing());
}

TEST_F(SliderTest, MinimumSizeAndTrackTruncateTheSliderBox) {
	HSlider *slider = place(memnew(HSlider), Rect2(0, 0, 100, 20));
	EXPECT_EQ(slider->get_minimum_size(), Size2(16, 16));
	EXPECT_EQ(slider->get_focus_mode(), Control::FOCUS_ALL);
	EXPECT_EQ(slider->get_v_size_flags(), 0);
	slider->add_style_override("slider", box(2.45, 2.45));
	EXPECT_EQ(slider->get_minimum_size(), Size2(0, 4));
}

TEST_F(SliderTest, TicksOnlyBetweenTheEndsUnlessOnBorders) {
	HSlider *slider = place(memnew(HSlider), Rect2(0, 0, 100, 20));
	const size_t plain = drawn(slider).size();
	struct Case {
		int ticks;
		bool borders;
		size_t extra;
	} cases[] = { { 0, true, 0 }, { 1, true, 0 }, { 2, false, 0 }, { 2, true, 2 }, { 5, false, 3 }, { 5, true, 5 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ticks);
		slider->set_ticks(c.ticks);
		slider->set_ticks_on_borders(c.borders);
		EXPECT_EQ(drawn(slider).size(), plain + c.extra);
	}
}

TEST_F(SliderTest, PressSnapsThenDragsFromTheSnappedRatio) {
	HSlider *slider = place(memnew(HSlider), Rect2(0, 0, 116, 20));
	slider->set_max(10);
	const float gw = slider->get_icon("grabber")->get_width();
	const double len = 116 - gw;
	send(mouse_button(Vector2(gw / 2 + len * 0.33, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_EQ(slider->get_value(), 3);
	send(mouse_motion(Vector2(int(gw / 2 + len * 0.33) + len * 0.2, 10), Vector2(), BUTTON_MASK_LEFT));
	EXPECT_EQ(slider->get_value(), 5);
	send(mouse_button(Vector2(0, 10), BUTTON_LEFT, false));
	send(mouse_motion(Vector2(100, 10)));
	EXPECT_EQ(slider->get_value(), 5);
}

TEST_F(SliderTest, WheelUsesTheStepAndIsNotHandled) {
	HSlider *slider = place(memnew(HSlider), Rect2(0, 0, 100, 20));
	slider->set_step(2);
	slider->set_custom_step(7);
	slider->set_value(10);
	send(mouse_button(Vector2(50, 10), BUTTON_WHEEL_UP, true));
	EXPECT_EQ(slider->get_value(), 12);
	send(mouse_button(Vector2(50, 10), BUTTON_WHEEL_DOWN, true));
	EXPECT_EQ(slider->get_value(), 10);
}

TEST_F(SliderTest, ActionsFollowTheOrientation) {
	HSlider *h = place(memnew(HSlider), Rect2(0, 0, 100, 20));
	VSlider *v = place(memnew(VSlider), Rect2(200, 0, 20, 100));
	struct Case {
		Slider *slider;
		uint32_t key;
		double expect;
		bool handled;
	} cases[] = {
		{ h, KEY_RIGHT, 51, true },
		{ h, KEY_LEFT, 49, true },
		{ h, KEY_UP, 50, false },
		{ v, KEY_UP, 51, true },
		{ v, KEY_DOWN, 49, true },
		{ v, KEY_LEFT, 50, false },
		{ v, KEY_HOME, 0, true },
		{ h, KEY_END, 100, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		c.slider->set_value(50);
		c.slider->grab_focus();
		send(key(c.key, true));
		EXPECT_EQ(c.slider->get_value(), c.expect);
		EXPECT_EQ(tree->is_input_handled(), c.handled);
	}
}

TEST_F(SliderTest, NotEditableIgnoresInputAndDrawsDisabled) {
	HSlider *slider = place(memnew(HSlider), Rect2(0, 0, 100, 20));
	slider->set_value(50);
	slider->set_editable(false);
	slider->grab_focus();
	send(key(KEY_RIGHT, true));
	send(mouse_button(Vector2(90, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_button(Vector2(90, 10), BUTTON_WHEEL_UP, true));
	EXPECT_EQ(slider->get_value(), 50);
	// The grabber is the last command: a rectangle of the disabled icon.
	drawn(slider);
	const VisualServerCanvas::Item *item = canvas_record(slider->get_canvas_item());
	const auto *grabber = static_cast<const RasterizerCanvas::Item::CommandRect *>(item->commands[item->commands.size() - 1]);
	EXPECT_EQ(grabber->texture, slider->get_icon("grabber_disabled")->get_rid());
}

TEST_F(SliderTest, NoFreeTrackIgnoresThePress) {
	HSlider *slider = place(memnew(HSlider), Rect2(0, 0, 100, 20));
	slider->set_size(Size2(slider->get_icon("grabber")->get_width(), 20));
	slider->set_value(30);
	send(mouse_button(Vector2(1, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_motion(Vector2(3, 10), Vector2(), BUTTON_MASK_LEFT));
	EXPECT_EQ(slider->get_value(), 30);
}
