// Spin boxes: the shown text with prefix, suffix and the step's decimals,
// typed text applied at the next flush, arrow clicks and their repeat, the
// right click, the wheel and the vertical value drag.

#include "scene/gui/line_edit.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/themed_fixture.h"
#include "support/test_os.h"

#include <cmath>

namespace {

class SpinBoxTest : public ThemedGuiTest {
protected:
	SpinBox *spin = nullptr;

	void SetUp() override {
		ThemedGuiTest::SetUp();
		spin = place(memnew(SpinBox), Rect2(0, 0, 100, 20));
	}
	String text() { return spin->get_line_edit()->get_text(); }
	// Through Input (for the held-button state) and the tree.
	void deliver(const Ref<InputEvent> &p_event) {
		input->parse_input_event(p_event);
		send(p_event);
	}
	Vector2 arrows(bool p_up) { return Vector2(95, p_up ? 5 : 15); }
};

} // namespace

TEST_F(SpinBoxTest, TextCarriesPrefixSuffixAndTheStepsDecimals) {
	EXPECT_EQ(text(), "0");
	spin->set_prefix("$");
	EXPECT_EQ(text(), "$ 0");
	spin->set_suffix("kg");
	EXPECT_EQ(text(), "$ 0 kg");
	spin->set_prefix("");
	spin->set_suffix("");
	struct Case {
		double step, value;
		const char *shown;
	} cases[] = {
		{ 0.01, 1.5, "1.5" },
		{ 0.25, 0.75, "0.8" },
		{ 0, 1.0 / 3, "0.333333333" },
		{ 1, 42, "42" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.shown);
		spin->set_step(c.step);
		spin->set_value(c.value);
		EXPECT_EQ(text(), c.shown);
	}
}

TEST_F(SpinBoxTest, TypedTextAppliesAtTheNextFlushAndIsRewritten) {
	spin->set_prefix("$");
	spin->set_min(-5);
	struct Case {
		const char *typed;
		double value;
		const char *shown;
	} cases[] = {
		{ "$ 7", 7, "$ 7" },
		{ "9 kg", 9, "$ 9" },
		{ "7", 7, "$ 7" },
		{ "007", 7, "$ 7" },
		{ "abc", 0, "$ 0" },
		{ "-50", -5, "$ -5" },
		{ "1e9", 100, "$ 100" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.typed);
		spin->get_line_edit()->set_text(c.typed);
		spin->get_line_edit()->emit_signal("text_entered", String(c.typed));
		EXPECT_EQ(text(), c.typed);
		flush();
		EXPECT_EQ(spin->get_value(), c.value);
		EXPECT_EQ(text(), c.shown);
	}
}

TEST_F(SpinBoxTest, FocusLossAppliesOnlyEditedText) {
	spin->set_step(0.25);
	spin->set_value(0.75);
	ASSERT_EQ(text(), "0.8");
	spin->get_line_edit()->emit_signal("focus_exited");
	flush();
	EXPECT_EQ(spin->get_value(), 0.75);

	spin->get_line_edit()->set_text("3");
	spin->get_line_edit()->emit_signal("focus_exited");
	flush();
	EXPECT_EQ(spin->get_value(), 3);
}

TEST_F(SpinBoxTest, ArrowClicksStepAndRepeatWhileHeld) {
	spin->set_value(50);
	deliver(mouse_button(arrows(false), BUTTON_RIGHT, true, BUTTON_MASK_RIGHT));
	deliver(mouse_button(arrows(false), BUTTON_RIGHT, false));
	EXPECT_EQ(spin->get_value(), 0);
	deliver(mouse_button(arrows(true), BUTTON_RIGHT, true, BUTTON_MASK_RIGHT));
	deliver(mouse_button(arrows(true), BUTTON_RIGHT, false));
	EXPECT_EQ(spin->get_value(), 100);
	EXPECT_TRUE(spin->get_line_edit()->has_focus());

	spin->set_value(50);
	deliver(mouse_button(arrows(true), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_EQ(spin->get_value(), 51);
	// Held: again at 0.6 s, then every 0.075 s.
	struct Step {
		float dt;
		double value;
	} steps[] = { { 0.5f, 51 }, { 0.125f, 52 }, { 0.0625f, 52 }, { 0.015625f, 53 }, { 0.078125f, 54 } };
	for (const Step &s : steps) {
		tree->idle(s.dt);
		EXPECT_EQ(spin->get_value(), s.value);
	}
	deliver(mouse_button(arrows(true), BUTTON_LEFT, false));
	tree->idle(1);
	EXPECT_EQ(spin->get_value(), 54);
}

TEST_F(SpinBoxTest, WheelStepsOnlyWithTheFieldFocused) {
	spin->set_value(10);
	send(mouse_button(arrows(true), BUTTON_WHEEL_UP, true));
	EXPECT_EQ(spin->get_value(), 10);
	spin->get_line_edit()->grab_focus();
	Ref<InputEventMouseButton> wheel = mouse_button(arrows(true), BUTTON_WHEEL_DOWN, true);
	wheel->set_factor(2);
	send(wheel);
	EXPECT_EQ(spin->get_value(), 8);
}

TEST_F(SpinBoxTest, VerticalDragCapturesThePointerAndClamps) {
	spin->set_value(10);
	deliver(mouse_button(arrows(false), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	ASSERT_EQ(spin->get_value(), 9);
	// More than 2 pixels: the drag starts without moving the value.
	deliver(mouse_motion(Vector2(95, 12), Vector2(0, -3), BUTTON_MASK_LEFT));
	EXPECT_EQ(TestOS::get()->mouse_mode, OS::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(spin->get_value(), 9);
	deliver(mouse_motion(Vector2(95, 2), Vector2(0, -10), BUTTON_MASK_LEFT));
	EXPECT_NEAR(spin->get_value(), 9 + std::pow(10.0, 1.8) * 0.1, 1e-4);
	for (int i = 0; i < 20; i++) {
		deliver(mouse_motion(Vector2(95, -8 - 10 * i), Vector2(0, -10), BUTTON_MASK_LEFT));
	}
	EXPECT_EQ(spin->get_value(), 100);
	deliver(mouse_motion(Vector2(95, -200), Vector2(0, -10), BUTTON_MASK_LEFT));
	deliver(mouse_motion(Vector2(95, -190), Vector2(0, 10), BUTTON_MASK_LEFT));
	EXPECT_LT(spin->get_value(), 100);

	deliver(mouse_button(Vector2(95, -190), BUTTON_LEFT, false));
	EXPECT_EQ(TestOS::get()->mouse_mode, OS::MOUSE_MODE_VISIBLE);
	EXPECT_EQ(TestOS::get()->last_warp, Vector2(95, 12));
}

TEST_F(SpinBoxTest, NotEditableIgnoresTheArrows) {
	spin->set_value(10);
	spin->set_editable(false);
	EXPECT_FALSE(spin->get_line_edit()->is_editable());
	deliver(mouse_button(arrows(true), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	deliver(mouse_button(arrows(true), BUTTON_RIGHT, true, BUTTON_MASK_RIGHT | BUTTON_MASK_LEFT));
	EXPECT_EQ(spin->get_value(), 10);
}
