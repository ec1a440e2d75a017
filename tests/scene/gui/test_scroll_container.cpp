// ScrollContainer: its bars, the layout cycle, wheel and touch dragging.

#include "core/class_db.h"
#include "core/project_settings.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/themed_fixture.h"

namespace {

// Logs the scroll begin and end notifications it gets.
class ScrollLog : public Control {
	ZVCLASS(ScrollLog, Control);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_SCROLL_BEGIN || p_what == NOTIFICATION_SCROLL_END) {
			log->push_back("inner " + std::to_string(p_what));
		}
	}

public:
	EventLog *log = nullptr;
};

class ScrollTest : public ThemedGuiTest {
protected:
	ScrollContainer *sc = nullptr;
	Control *content = nullptr;
	float hbar = 0; // the horizontal bar's height
	float vbar = 0; // the vertical bar's width

	void SetUp() override {
		ThemedGuiTest::SetUp();
		static bool registered = false;
		if (!registered) {
			ClassDB::register_class<ScrollLog>();
			registered = true;
		}
		// The scene types register the setting; this program registers
		// classes before the settings exist.
		GLOBAL_DEF("gui/common/default_scroll_deadzone", 0);
		sc = place(memnew(ScrollContainer), Rect2(0, 0, 100, 80));
		content = memnew(Control);
		sc->add_child(content);
		hbar = sc->get_h_scrollbar()->get_combined_minimum_size().y;
		vbar = sc->get_v_scrollbar()->get_combined_minimum_size().x;
		settle();
	}
	void TearDown() override {
		input->set_emulate_touch(false);
		ThemedGuiTest::TearDown();
	}
	// Runs the sort / draw / bar update cycle until it rests.
	void settle() {
		for (int i = 0; i < 4; i++) {
			flush();
			drawn(sc);
		}
	}
	void input_event(const Ref<InputEvent> &p_event) { sc->call("_gui_input", p_event); }
	Ref<InputEventMouseButton> wheel(int p_button, float p_factor = 1) {
		Ref<InputEventMouseButton> e = mouse_button(Vector2(10, 10), p_button, true);
		e->set_factor(p_factor);
		return e;
	}
};

} // namespace

TEST_F(ScrollTest, BarsAndLayout) {
	HScrollBar *h = sc->get_h_scrollbar();
	VScrollBar *v = sc->get_v_scrollbar();
	EXPECT_EQ(h->get_name(), "_h_scroll");
	EXPECT_EQ(v->get_name(), "_v_scroll");
	// Raised above the content, v above h.
	EXPECT_EQ(sc->get_child(1), h);
	EXPECT_EQ(sc->get_child(2), v);
	EXPECT_TRUE(sc->clips_input());
	EXPECT_FALSE(h->is_visible());
	EXPECT_FALSE(v->is_visible());
	EXPECT_EQ(sc->get_minimum_size(), Size2());

	// Exactly as tall as the room left by the horizontal bar: no bar.
	content->set_custom_minimum_size(Size2(10, 80 - hbar));
	settle();
	EXPECT_FALSE(v->is_visible());
	content->set_custom_minimum_size(Size2(10, 81 - hbar));
	settle();
	EXPECT_TRUE(v->is_visible());
	EXPECT_EQ(v->get_max(), 81 - hbar);
	EXPECT_EQ(v->get_page(), 80 - hbar);
	EXPECT_EQ(sc->get_minimum_size(), Size2(vbar, 0));
	EXPECT_EQ(v->get_rect(), Rect2(100 - vbar, 0, vbar, 80));

	// A disabled axis: no bar, placed at 0, counted in the minimum.
	content->set_custom_minimum_size(Size2(10, 300));
	content->set_v_size_flags(Control::SIZE_EXPAND_FILL);
	sc->set_enable_v_scroll(false);
	settle();
	EXPECT_FALSE(v->is_visible());
	EXPECT_EQ(sc->get_minimum_size().y, 300);
	EXPECT_EQ(content->get_position().y, 0);
}

TEST_F(ScrollTest, WheelAndPan) {
	VScrollBar *v = sc->get_v_scrollbar();
	HScrollBar *h = sc->get_h_scrollbar();
	input_event(wheel(BUTTON_WHEEL_DOWN));
	EXPECT_EQ(v->get_value(), 0);

	content->set_custom_minimum_size(Size2(10, 400));
	settle();
	const double page = v->get_page();
	input_event(wheel(BUTTON_WHEEL_DOWN, 2));
	EXPECT_DOUBLE_EQ(v->get_value(), page * 2 * 0.125);
	settle();
	EXPECT_EQ(content->get_position().y, -float(page * 2 * 0.125));
	for (int i = 0; i < 100; i++) {
		input_event(wheel(BUTTON_WHEEL_DOWN));
	}
	EXPECT_DOUBLE_EQ(v->get_value(), 400 - page);

	// Only the horizontal bar: the vertical wheel scrolls sideways.
	content->set_custom_minimum_size(Size2(400, 10));
	settle();
	ASSERT_TRUE(h->is_visible());
	ASSERT_FALSE(v->is_visible());
	input_event(wheel(BUTTON_WHEEL_DOWN));
	EXPECT_DOUBLE_EQ(h->get_value(), h->get_page() * 0.125);
	input_event(wheel(BUTTON_WHEEL_LEFT));
	EXPECT_DOUBLE_EQ(h->get_value(), 0);

	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_delta(Vector2(4, 0));
	input_event(pan);
	EXPECT_DOUBLE_EQ(h->get_value(), h->get_page() * 0.5);
}

TEST_F(ScrollTest, TouchDragDeadZoneAndCancel) {
	input->set_emulate_touch(true);
	content->set_custom_minimum_size(Size2(10, 400));
	settle();
	VScrollBar *v = sc->get_v_scrollbar();
	sc->set_deadzone(10);
	watch(sc, "scroll_started", "started");
	watch(sc, "scroll_ended", "ended");
	ScrollLog *inner = memnew(ScrollLog);
	inner->log = &log;
	content->add_child(inner);

	input_event(mouse_button(Vector2(50, 50), BUTTON_LEFT, true));
	EXPECT_TRUE(sc->is_physics_processing());
	input_event(mouse_motion(Vector2(50, 44), Vector2(0, -6)));
	input_event(mouse_motion(Vector2(50, 40), Vector2(0, -4)));
	EXPECT_EQ(v->get_value(), 0);
	EXPECT_TRUE(log.empty());

	// Past the zone: only this motion's own distance counts.
	input_event(mouse_motion(Vector2(50, 37), Vector2(0, -3)));
	EXPECT_EQ(log, (EventLog{ "inner 47", "started" }));
	EXPECT_EQ(v->get_value(), 3);

	log.clear();
	sc->set_v_scroll(20);
	EXPECT_EQ(log, (EventLog{ "ended", "inner 48" }));
	EXPECT_FALSE(sc->is_physics_processing());
	EXPECT_EQ(v->get_value(), 20);

	// A release without velocity ends a drag that never left the zone
	// quietly.
	log.clear();
	input_event(mouse_button(Vector2(50, 50), BUTTON_LEFT, true));
	input_event(mouse_button(Vector2(50, 50), BUTTON_LEFT, false));
	EXPECT_FALSE(sc->is_physics_processing());
	EXPECT_TRUE(log.empty());

	// Without the touch hint the left button does nothing.
	input->set_emulate_touch(false);
	input_event(mouse_button(Vector2(50, 50), BUTTON_LEFT, true));
	EXPECT_FALSE(sc->is_physics_processing());
}

TEST_F(ScrollTest, DeadZoneFromTheProjectSetting) {
	ProjectSettings::get_singleton()->set("gui/common/default_scroll_deadzone", 7);
	ScrollContainer *other = memnew(ScrollContainer);
	EXPECT_EQ(other->get_deadzone(), 7);
	memdelete(other);
	EXPECT_EQ(sc->get_deadzone(), 0);
}
