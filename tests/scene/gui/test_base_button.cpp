// The base button: mouse and "ui_accept" sequences as tables of steps and
// signals, toggles and radio groups, shortcuts and their tooltip.

#include "core/class_db.h"
#include "scene/gui/base_button.h"
#include "scene/gui/themed_fixture.h"
#include "support/utf8_string.h"

namespace {

// BaseButton registers without a creator; tests make one of their own.
class TestButton : public BaseButton {
	ZVCLASS(TestButton, BaseButton);
};

class BaseButtonTest : public ThemedGuiTest {
protected:
	TestButton *button = nullptr;
	Object *sink = nullptr;

	static void SetUpTestSuite() {
		ThemedGuiTest::SetUpTestSuite();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<TestButton>();
		}
	}
	void SetUp() override {
		ThemedGuiTest::SetUp();
		sink = memnew(Object);
		script(sink, { { "on", [this](const Variant **p_args, int p_argcount) {
							std::string entry = str(String(*p_args[p_argcount - 1]));
							if (p_argcount == 2) {
								entry += bool(*p_args[0]) ? " true" : " false";
							}
							log.push_back(entry);
							return Variant();
						} } })
				->log = nullptr;
		button = make_button("b", Rect2(10, 10, 50, 20));
	}
	void TearDown() override {
		memdelete(sink);
		ThemedGuiTest::TearDown();
	}
	// A button whose signals log "<name> <signal>[ <bool>]".
	TestButton *make_button(const char *p_name, const Rect2 &p_rect) {
		TestButton *b = place(memnew(TestButton), p_rect);
		b->set_name(p_name);
		for (const char *signal : { "button_down", "button_up", "pressed", "toggled" }) {
			Vector<Variant> binds;
			binds.push_back(String(p_name) + " " + signal);
			b->connect(signal, sink, "on", binds);
		}
		return b;
	}
	void mouse(const char *p_step) {
		const std::string step = p_step;
		const Vector2 in(20, 20), out(200, 200);
		if (step == "press") {
			send(mouse_button(in, BUTTON_LEFT, true, BUTTON_MASK_LEFT));
		} else if (step == "out") {
			send(mouse_motion(out, Vector2(), BUTTON_MASK_LEFT));
		} else if (step == "in") {
			send(mouse_motion(in, Vector2(), BUTTON_MASK_LEFT));
		} else if (step == "release") {
			send(mouse_button(in, BUTTON_LEFT, false));
		} else if (step == "release out") {
			send(mouse_button(out, BUTTON_LEFT, false));
		}
	}
	static Ref<InputEventKey> ctrl_key(uint32_t p_scancode, bool p_ctrl, bool p_shift = false) {
		Ref<InputEventKey> k = key(p_scancode, true, p_shift);
		k->set_control(p_ctrl);
		return k;
	}
};

} // namespace

TEST_F(BaseButtonTest, MouseSequences) {
	struct Case {
		const char *name;
		BaseButton::ActionMode mode;
		bool toggle;
		std::vector<const char *> steps;
		EventLog signals;
	} cases[] = {
		{ "release inside", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, { "press", "release" }, { "b button_down", "b button_up", "b pressed" } },
		{ "dragged out", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, { "press", "out", "release out" }, { "b button_down", "b button_up" } },
		{ "dragged back", BaseButton::ACTION_MODE_BUTTON_RELEASE, false, { "press", "out", "in", "release" }, { "b button_down", "b button_up", "b pressed" } },
		{ "press mode", BaseButton::ACTION_MODE_BUTTON_PRESS, false, { "press", "release" }, { "b button_down", "b pressed", "b button_up" } },
		{ "press mode toggle", BaseButton::ACTION_MODE_BUTTON_PRESS, true, { "press" }, { "b button_down", "b pressed", "b toggled true" } },
		{ "release mode toggle", BaseButton::ACTION_MODE_BUTTON_RELEASE, true, { "press", "release" }, { "b button_down", "b button_up", "b pressed", "b toggled true" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		button->set_toggle_mode(c.toggle);
		button->set_action_mode(c.mode);
		log.clear();
		for (const char *step : c.steps) {
			mouse(step);
		}
		EXPECT_EQ(log, c.signals);
		if (c.toggle) {
			EXPECT_TRUE(button->is_pressed());
			button->set_pressed(false);
		}
		mouse("release");
	}
}

TEST_F(BaseButtonTest, DrawModeFollowsThePressAndThePointer) {
	EXPECT_EQ(button->get_draw_mode(), BaseButton::DRAW_NORMAL);
	mouse("press");
	EXPECT_EQ(button->get_draw_mode(), BaseButton::DRAW_PRESSED);
	EXPECT_TRUE(button->is_pressed());
	mouse("out");
	EXPECT_EQ(button->get_draw_mode(), BaseButton::DRAW_NORMAL);
	mouse("release out");
	EXPECT_FALSE(button->is_pressed());
	button->set_disabled(true);
	EXPECT_EQ(button->get_draw_mode(), BaseButton::DRAW_DISABLED);
	log.clear();
	mouse("press");
	mouse("release");
	EXPECT_TRUE(log.empty());
}

TEST_F(BaseButtonTest, SetPressedOnlyInToggleModeAndNeverSignals) {
	button->set_pressed(true);
	EXPECT_FALSE(button->is_pressed());
	button->set_toggle_mode(true);
	button->set_pressed(true);
	EXPECT_TRUE(button->is_pressed());
	EXPECT_EQ(button->get_draw_mode(), BaseButton::DRAW_PRESSED);
	EXPECT_TRUE(log.empty());
}

TEST_F(BaseButtonTest, GroupedTogglesStayPressedOnTheirOwnClick) {
	TestButton *other = make_button("o", Rect2(100, 10, 50, 20));
	Ref<ButtonGroup> group;
	group.instance();
	for (TestButton *b : { button, other }) {
		b->set_toggle_mode(true);
		b->set_button_group(group);
	}
	EXPECT_EQ(group->get_pressed_button(), nullptr);
	button->set_pressed(true);
	other->set_pressed(true);
	EXPECT_FALSE(button->is_pressed());
	EXPECT_EQ(group->get_pressed_button(), other);

	log.clear();
	send(mouse_button(Vector2(110, 20), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_button(Vector2(110, 20), BUTTON_LEFT, false));
	EXPECT_EQ(log, (EventLog{ "o button_down", "o button_up", "o pressed", "o toggled false" }));
	EXPECT_TRUE(other->is_pressed());

	log.clear();
	mouse("press");
	mouse("release");
	EXPECT_EQ(log, (EventLog{ "b button_down", "b button_up", "b pressed", "b toggled true" }));
	EXPECT_FALSE(other->is_pressed());

	// A freed member leaves the group.
	memdelete(other);
	EXPECT_EQ(group->get_pressed_button(), button);
}

TEST_F(BaseButtonTest, AcceptActionCountsHeldPresses) {
	button->grab_focus();
	log.clear();
	struct Step {
		Ref<InputEvent> event;
		EventLog signals;
		bool handled;
	} steps[] = {
		{ key(KEY_ENTER, true), { "b button_down" }, true },
		{ key(KEY_SPACE, true), { "b button_down" }, true },
		{ mouse_button(Vector2(20, 20), BUTTON_LEFT, true, BUTTON_MASK_LEFT), {}, true },
		{ key(KEY_ENTER, false), {}, false },
		{ key(KEY_SPACE, false), { "b button_up", "b pressed" }, true },
		{ key(KEY_SPACE, false), {}, true },
	};
	for (Step &s : steps) {
		SCOPED_TRACE(s.event->as_text().utf8().get_data());
		log.clear();
		send(s.event);
		EXPECT_EQ(log, s.signals);
		EXPECT_EQ(tree->is_input_handled(), s.handled);
	}
	Ref<InputEventKey> echo = key(KEY_ENTER, true);
	echo->set_echo(true);
	log.clear();
	send(echo);
	EXPECT_TRUE(log.empty());
}

TEST_F(BaseButtonTest, ShortcutsSkipTheHooksAndRespectModals) {
	script(button, { { "pressed", nullptr }, { "_pressed", nullptr }, { "toggled", nullptr }, { "_toggled", nullptr } })->log = &log;
	Ref<ShortCut> sc;
	sc.instance();
	sc->set_shortcut(ctrl_key(KEY_S, true));
	button->set_shortcut(sc);
	button->set_toggle_mode(true);
	EXPECT_TRUE(button->is_processing_unhandled_input());

	log.clear();
	send(ctrl_key(KEY_S, true));
	EXPECT_EQ(log, (EventLog{ "b toggled true", "b pressed" }));
	// Ctrl+Shift+S and plain S are other shortcuts.
	log.clear();
	send(ctrl_key(KEY_S, true, true));
	send(ctrl_key(KEY_S, false));
	EXPECT_TRUE(log.empty());

	// The mouse path calls the hooks by name.
	mouse("press");
	mouse("release");
	EXPECT_EQ(log, (EventLog{ "b button_down", "b button_up", "b pressed", "b pressed", "b toggled", "b _toggled", "b toggled false" }));

	Control *modal = control(nullptr, "modal", Rect2(300, 300, 50, 50));
	modal->set_as_toplevel(true);
	root->add_child(modal);
	modal->show_modal();
	log.clear();
	send(ctrl_key(KEY_S, true));
	EXPECT_TRUE(log.empty());
	modal->hide();

	// A second shortcut replaces the first; none stops the processing.
	Ref<ShortCut> other;
	other.instance();
	other->set_shortcut(ctrl_key(KEY_O, true));
	button->set_shortcut(other);
	log.clear();
	send(ctrl_key(KEY_O, true));
	EXPECT_EQ(log, (EventLog{ "b toggled true", "b pressed" }));
	button->set_shortcut(Ref<ShortCut>());
	EXPECT_FALSE(button->is_processing_unhandled_input());
}

TEST_F(BaseButtonTest, ShortcutMatchingTextAndTooltip) {
	Ref<ShortCut> sc;
	sc.instance();
	EXPECT_FALSE(sc->is_valid());
	EXPECT_FALSE(sc->is_shortcut(key(KEY_S)));
	EXPECT_EQ(sc->get_as_text(), "None");
	int changed = 0;
	Object *counter = memnew(Object);
	script(counter, { { "on", [&](const Variant **, int) {
						   changed++;
						   return Variant();
					   } } })
			->log = nullptr;
	sc->connect("changed", counter, "on");
	Ref<InputEventKey> ev = ctrl_key(KEY_S, true);
	sc->set_shortcut(ev);
	sc->set_shortcut(ev);
	EXPECT_EQ(changed, 2);
	memdelete(counter);
	EXPECT_TRUE(sc->is_shortcut(ctrl_key(KEY_S, true)));
	Ref<InputEventKey> released = ctrl_key(KEY_S, true);
	released->set_pressed(false);
	EXPECT_TRUE(sc->is_shortcut(released));
	EXPECT_FALSE(sc->is_shortcut(mouse_button(Vector2(), BUTTON_LEFT, true)));

	sc->set_name("Save");
	button->set_shortcut(sc);
	const String keys = ev->as_text();
	struct Case {
		const char *tooltip;
		String expect;
	} cases[] = {
		{ "", "Save (" + keys + ")\n" },
		{ "Writes the file", "Save (" + keys + ")\nWrites the file" },
		{ "SAVE", "Save (" + keys + ")" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tooltip);
		button->set_tooltip(c.tooltip);
		EXPECT_EQ(button->get_tooltip(Point2()), c.expect);
	}
	button->set_shortcut(Ref<ShortCut>());
	EXPECT_EQ(button->get_tooltip(Point2()), "SAVE");
}

TEST_F(BaseButtonTest, HidingCancelsAPressButKeepsTheToggle) {
	mouse("press");
	log.clear();
	button->hide();
	button->show();
	mouse("release");
	EXPECT_EQ(log, (EventLog{}));
	EXPECT_FALSE(button->is_pressed());
	button->set_toggle_mode(true);
	button->set_pressed(true);
	button->hide();
	EXPECT_TRUE(button->is_pressed());
}
