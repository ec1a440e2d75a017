#include "core/os/input_event.h"

#include "core/class_db.h"
#include "core/os/keyboard.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

enum Modifiers {
	CTRL = 1,
	SHIFT = 2,
	ALT = 4,
	META = 8,
};

void set_modifiers(InputEventWithModifiers *p_event, int p_mods) {
	p_event->set_control(p_mods & CTRL);
	p_event->set_shift(p_mods & SHIFT);
	p_event->set_alt(p_mods & ALT);
	p_event->set_metakey(p_mods & META);
}

Ref<InputEventKey> key(uint32_t p_scancode, int p_mods = 0, bool p_pressed = true) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	set_modifiers(k.ptr(), p_mods);
	k->set_pressed(p_pressed);
	return k;
}

Ref<InputEventJoypadMotion> axis(int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> jm;
	jm.instance();
	jm->set_axis(p_axis);
	jm->set_axis_value(p_value);
	return jm;
}

Ref<InputEventMouseButton> mouse_button(int p_index, bool p_pressed, int p_mods = 0) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	set_modifiers(mb.ptr(), p_mods);
	return mb;
}

Ref<InputEventJoypadButton> joy_button(int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> jb;
	jb.instance();
	jb->set_button_index(p_index);
	jb->set_pressed(p_pressed);
	return jb;
}

// A new event of the class, made by name as scripts and loaders make it.
Ref<InputEvent> make(const char *p_class) {
	return Ref<InputEvent>(Object::cast_to<InputEvent>(ClassDB::instance(p_class)));
}

// The event classes as core registration registers them.
class InputEventTest : public testing::Test {
protected:
	static void SetUpTestSuite() {
		ClassDB::register_virtual_class<InputEvent>();
		ClassDB::register_virtual_class<InputEventWithModifiers>();
		ClassDB::register_class<InputEventKey>();
		ClassDB::register_virtual_class<InputEventMouse>();
		ClassDB::register_class<InputEventMouseButton>();
		ClassDB::register_class<InputEventMouseMotion>();
		ClassDB::register_class<InputEventJoypadButton>();
		ClassDB::register_class<InputEventJoypadMotion>();
		ClassDB::register_class<InputEventScreenDrag>();
		ClassDB::register_class<InputEventScreenTouch>();
		ClassDB::register_class<InputEventAction>();
		ClassDB::register_virtual_class<InputEventGesture>();
		ClassDB::register_class<InputEventMagnifyGesture>();
		ClassDB::register_class<InputEventPanGesture>();
	}
};

const char *const leaf_classes[] = {
	"InputEventKey",
	"InputEventMouseButton",
	"InputEventMouseMotion",
	"InputEventJoypadButton",
	"InputEventJoypadMotion",
	"InputEventScreenDrag",
	"InputEventScreenTouch",
	"InputEventAction",
	"InputEventMagnifyGesture",
	"InputEventPanGesture",
};

} // namespace

// --- Classes, properties and modifiers ---

TEST_F(InputEventTest, OnlyTheLeafClassesAreCreatableByName) {
	for (const char *name : { "InputEvent", "InputEventWithModifiers", "InputEventMouse", "InputEventGesture" }) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(ClassDB::can_instance(name));
	}
	for (const char *name : leaf_classes) {
		SCOPED_TRACE(name);
		EXPECT_TRUE(ClassDB::can_instance(name));
	}
}

TEST_F(InputEventTest, NewEventsHaveDeviceZeroAndNoModifiers) {
	for (const char *name : leaf_classes) {
		SCOPED_TRACE(name);
		Ref<InputEvent> ev = make(name);
		ASSERT_TRUE(ev.is_valid());
		EXPECT_EQ(ev->get_device(), 0);
		EXPECT_FALSE(ev->is_pressed());
		EXPECT_FALSE(ev->is_echo());
		InputEventWithModifiers *mods = Object::cast_to<InputEventWithModifiers>(ev.ptr());
		if (mods) {
			EXPECT_FALSE(mods->get_shift() || mods->get_alt() || mods->get_control() || mods->get_metakey());
		}
	}
}

// The property lists are the saved form of an event: names, order, usage 7
// and no hint. Only the event classes' own part of the list is compared.
TEST_F(InputEventTest, PropertyListsInSavedOrder) {
	struct Case {
		const char *name;
		std::vector<std::string> properties;
	};
	const std::vector<std::string> modifiers = { "device", "alt", "shift", "control", "meta", "command" };
	auto with_modifiers = [&](std::vector<std::string> p_rest) {
		std::vector<std::string> all = modifiers;
		all.insert(all.end(), p_rest.begin(), p_rest.end());
		return all;
	};
	const Case cases[] = {
		{ "InputEventKey", with_modifiers({ "pressed", "scancode", "unicode", "echo" }) },
		{ "InputEventMouseButton", with_modifiers({ "button_mask", "position", "global_position", "factor", "button_index", "pressed", "doubleclick" }) },
		{ "InputEventMouseMotion", with_modifiers({ "button_mask", "position", "global_position", "relative", "speed" }) },
		{ "InputEventJoypadMotion", { "device", "axis", "axis_value" } },
		{ "InputEventJoypadButton", { "device", "button_index", "pressure", "pressed" } },
		{ "InputEventScreenTouch", { "device", "index", "position", "pressed" } },
		{ "InputEventScreenDrag", { "device", "index", "position", "relative", "speed" } },
		{ "InputEventAction", { "device", "action", "pressed" } },
		{ "InputEventMagnifyGesture", with_modifiers({ "position", "factor" }) },
		{ "InputEventPanGesture", with_modifiers({ "position", "delta" }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Ref<InputEvent> ev = make(c.name);
		List<PropertyInfo> list;
		ev->get_property_list(&list);
		std::vector<std::string> names;
		bool in_events = false;
		for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
			const PropertyInfo &pi = E->get();
			if (pi.usage & PROPERTY_USAGE_CATEGORY) {
				in_events = String(pi.name).begins_with("InputEvent");
				continue;
			}
			if (pi.name == "script") {
				break; // Object's own, after every class's list
			}
			if (!in_events) {
				continue;
			}
			names.push_back(str(pi.name));
			EXPECT_EQ(pi.usage, PROPERTY_USAGE_DEFAULT) << str(pi.name);
			EXPECT_EQ(pi.hint, PROPERTY_HINT_NONE) << str(pi.name);
		}
		EXPECT_EQ(names, c.properties);
	}
}

TEST_F(InputEventTest, CommandIsTheControlFlag) {
	Ref<InputEventKey> k = key(KEY_S);
	k->set_command(true);
	EXPECT_TRUE(k->get_control());
	k->set_control(false);
	EXPECT_FALSE(k->get_command());

	// Loading sets the properties in list order: "command" comes last.
	k->set("control", true);
	k->set("command", false);
	EXPECT_FALSE(k->get_control());
}

// --- Key events ---

TEST_F(InputEventTest, KeyTextNamesModifiersControlShiftAltMeta) {
	struct Case {
		uint32_t scancode;
		int mods;
		std::string expected;
	};
	const Case cases[] = {
		{ KEY_A, CTRL | SHIFT, "Control+Shift+A" },
		{ KEY_A, CTRL | SHIFT | ALT | META, "Control+Shift+Alt+Meta+A" },
		{ KEY_KP_ENTER, 0, "Kp Enter" },
		{ KEY_ESCAPE, META, "Meta+Escape" },
		{ 0, CTRL | SHIFT, "" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		EXPECT_EQ(str(key(c.scancode, c.mods)->as_text()), c.expected);
	}
}

TEST_F(InputEventTest, ScancodeWithModifiersAddsTheMasks) {
	EXPECT_EQ(key(KEY_S)->get_scancode_with_modifiers(), uint32_t(KEY_S));
	EXPECT_EQ(key(KEY_S, CTRL | SHIFT | ALT | META)->get_scancode_with_modifiers(),
			uint32_t(KEY_S | KEY_MASK_CTRL | KEY_MASK_SHIFT | KEY_MASK_ALT | KEY_MASK_META));
}

TEST_F(InputEventTest, KeyBindingMatching) {
	struct Case {
		const char *what;
		uint32_t bound_key;
		int bound_mods;
		uint32_t key;
		int mods;
		bool pressed;
		bool action_match;
		bool shortcut_match;
	};
	const Case cases[] = {
		{ "extra modifier held", KEY_S, CTRL, KEY_S, CTRL | SHIFT, true, true, false },
		{ "needed modifier missing", KEY_S, CTRL, KEY_S, 0, true, false, false },
		{ "release ignores modifiers", KEY_S, CTRL, KEY_S, 0, false, true, false },
		{ "exact release", KEY_S, CTRL, KEY_S, CTRL, false, true, true },
		{ "plain binding, Ctrl held", KEY_S, 0, KEY_S, CTRL, true, true, false },
		{ "other key", KEY_S, CTRL, KEY_T, CTRL, true, false, false },
		{ "other key released", KEY_S, 0, KEY_T, 0, false, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<InputEventKey> binding = key(c.bound_key, c.bound_mods, true);
		Ref<InputEventKey> incoming = key(c.key, c.mods, c.pressed);
		EXPECT_EQ(binding->action_match(incoming), c.action_match);
		EXPECT_EQ(binding->shortcut_match(incoming), c.shortcut_match);
	}
}

TEST_F(InputEventTest, MatchingRejectsNullAndOtherClasses) {
	Ref<InputEvent> none;
	Ref<InputEvent> bindings[] = { key(KEY_S), mouse_button(BUTTON_LEFT, true), axis(0, 1), joy_button(0, true) };
	for (const Ref<InputEvent> &binding : bindings) {
		SCOPED_TRACE(str(binding->get_class()));
		EXPECT_FALSE(binding->action_match(none));
		EXPECT_FALSE(binding->shortcut_match(none));
	}
	// Same numbers, different class.
	EXPECT_FALSE(key(KEY_S)->action_match(joy_button(KEY_S, true)));
	EXPECT_FALSE(mouse_button(1, true)->action_match(joy_button(1, true)));
	EXPECT_FALSE(joy_button(1, true)->action_match(mouse_button(1, true)));
	EXPECT_FALSE(axis(1, 1)->action_match(joy_button(1, true)));
	EXPECT_FALSE(key(KEY_S)->shortcut_match(mouse_button(KEY_S, true)));

	// The root class and the classes that keep its tests match nothing.
	Ref<InputEvent> root;
	root.instance();
	EXPECT_FALSE(root->action_match(root));
	EXPECT_FALSE(root->shortcut_match(root));
	EXPECT_FALSE(root->is_action_type());
	Ref<InputEvent> touch = make("InputEventScreenTouch");
	EXPECT_FALSE(touch->action_match(touch));
	EXPECT_FALSE(mouse_button(1, true)->shortcut_match(mouse_button(1, true)));
}

TEST_F(InputEventTest, ActionTypes) {
	for (const char *name : leaf_classes) {
		SCOPED_TRACE(name);
		bool expected = std::string(name) == "InputEventKey" || std::string(name) == "InputEventMouseButton" ||
				std::string(name) == "InputEventJoypadMotion" || std::string(name) == "InputEventJoypadButton" ||
				std::string(name) == "InputEventAction";
		EXPECT_EQ(make(name)->is_action_type(), expected);
	}
}

// --- Mouse, joypad and action matching ---

TEST_F(InputEventTest, MouseAndJoypadButtonsMatchByNumberOnly) {
	Ref<InputEventMouseButton> right = mouse_button(BUTTON_RIGHT, true);
	EXPECT_TRUE(right->action_match(mouse_button(BUTTON_RIGHT, false)));
	EXPECT_TRUE(right->action_match(mouse_button(BUTTON_RIGHT, true, CTRL)));
	EXPECT_FALSE(right->action_match(mouse_button(BUTTON_LEFT, true)));

	Ref<InputEventJoypadButton> three = joy_button(3, true);
	EXPECT_TRUE(three->action_match(joy_button(3, false)));
	EXPECT_FALSE(three->action_match(joy_button(4, true)));
}

TEST_F(InputEventTest, AxisBindingMatchesItsSideAndTheRestPosition) {
	struct Case {
		int bound_axis;
		float bound_value;
		int axis;
		float value;
		bool expected;
	};
	const Case cases[] = {
		{ 1, -1, 1, -0.2f, true },
		{ 1, -1, 1, -1, true },
		{ 1, -1, 1, 0, true },
		{ 1, -1, 1, 0.3f, false },
		{ 1, -1, 0, -1, false },
		{ 1, 0, 1, 0, true },
		{ 1, 0, 1, 0.3f, true },
		{ 1, 0, 1, -0.2f, false },
		{ 1, 1, 1, 0.3f, true },
		{ 1, 1, 1, -0.2f, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.bound_value << " vs " << c.axis << ":" << c.value);
		EXPECT_EQ(axis(c.bound_axis, c.bound_value)->action_match(axis(c.axis, c.value)), c.expected);
	}
}

TEST_F(InputEventTest, AxisIsPressedBeyondHalfDeflection) {
	const std::pair<float, bool> cases[] = { { 0.5f, false }, { -0.5f, false }, { 0.51f, true }, { -0.51f, true }, { 0, false } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.first);
		EXPECT_EQ(axis(0, c.first)->is_pressed(), c.second);
	}
}

// --- Texts ---

TEST_F(InputEventTest, Texts) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	EXPECT_EQ(str(mb->as_text()), "InputEventMouseButton : button_index=0, pressed=false, position=(0, 0), button_mask=0, doubleclick=false");
	mb = mouse_button(BUTTON_WHEEL_RIGHT, true);
	mb->set_position(Vector2(0.5, -2));
	mb->set_button_mask(5);
	mb->set_doubleclick(true);
	EXPECT_EQ(str(mb->as_text()), "InputEventMouseButton : button_index=BUTTON_WHEEL_RIGHT, pressed=true, position=(0.5, -2), button_mask=5, doubleclick=true");
	EXPECT_EQ(str(mouse_button(8, false)->as_text()), "InputEventMouseButton : button_index=8, pressed=false, position=(0, 0), button_mask=0, doubleclick=false");

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_position(Vector2(10, 20));
	mm->set_relative(Vector2(1.5, 0));
	EXPECT_EQ(str(mm->as_text()), "InputEventMouseMotion : button_mask=0, position=(10, 20), relative=(1.5, 0), speed=(0, 0)");
	mm->set_button_mask(BUTTON_MASK_MIDDLE);
	EXPECT_EQ(str(mm->as_text()), "InputEventMouseMotion : button_mask=BUTTON_MASK_MIDDLE, position=(10, 20), relative=(1.5, 0), speed=(0, 0)");
	mm->set_button_mask(BUTTON_MASK_LEFT | BUTTON_MASK_RIGHT);
	EXPECT_EQ(str(mm->as_text()), "InputEventMouseMotion : button_mask=3, position=(10, 20), relative=(1.5, 0), speed=(0, 0)");

	Ref<InputEventAction> action;
	action.instance();
	action->set_action("ui_accept");
	action->set_pressed(true);
	EXPECT_EQ(str(action->as_text()), "InputEventAction : action=ui_accept, pressed=(true");

	EXPECT_EQ(str(axis(2, -0.25f)->as_text()), "InputEventJoypadMotion : axis=2, axis_value=-0.25");

	Ref<InputEventJoypadButton> jb = joy_button(3, true);
	jb->set_pressure(0.5);
	EXPECT_EQ(str(jb->as_text()), "InputEventJoypadButton : button_index=3, pressed=true, pressure=0.5");

	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	EXPECT_EQ(magnify->get_factor(), 1.0f);
	EXPECT_EQ(str(magnify->as_text()), "InputEventMagnifyGesture : factor=1, position=(0, 0)");

	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_delta(Vector2(3, -4));
	pan->set_position(Vector2(1, 2));
	EXPECT_EQ(str(pan->as_text()), "InputEventPanGesture : delta=(3, -4), position=(1, 2)");

	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_index(2);
	touch->set_position(Vector2(7, 8));
	EXPECT_EQ(str(touch->as_text()), "InputEventScreenTouch : index=2, pressed=false, position=(7, 8)");

	Ref<InputEventScreenDrag> drag;
	drag.instance();
	drag->set_index(1);
	drag->set_relative(Vector2(0.125, 0));
	EXPECT_EQ(str(drag->as_text()), "InputEventScreenDrag : index=1, position=(0, 0), relative=(0.125, 0), speed=(0, 0)");

	Ref<InputEvent> root;
	root.instance();
	EXPECT_EQ(str(root->as_text()), "");
}

// --- Coordinate transforms ---

TEST_F(InputEventTest, MouseTransformsMovePositionsAndTurnVectors) {
	Transform2D translate;
	translate.origin = Vector2(100, 0);

	Ref<InputEventMouseButton> mb = mouse_button(BUTTON_LEFT, true, CTRL | META);
	mb->set_device(3);
	mb->set_position(Vector2(10, 10));
	mb->set_global_position(Vector2(10, 10));
	mb->set_button_mask(1);
	mb->set_factor(2);
	mb->set_doubleclick(true);
	Ref<InputEventMouseButton> mbx = mb->xformed_by(translate, Vector2(5, 5));
	ASSERT_TRUE(mbx.is_valid());
	EXPECT_NE(mbx.ptr(), mb.ptr());
	EXPECT_EQ(mbx->get_position(), Vector2(115, 15));
	EXPECT_EQ(mbx->get_global_position(), Vector2(110, 10));
	EXPECT_EQ(mbx->get_device(), 3);
	EXPECT_TRUE(mbx->get_control() && mbx->get_metakey() && !mbx->get_shift() && !mbx->get_alt());
	EXPECT_EQ(mbx->get_button_mask(), 1);
	EXPECT_EQ(mbx->get_button_index(), BUTTON_LEFT);
	EXPECT_TRUE(mbx->is_pressed() && mbx->is_doubleclick());
	EXPECT_EQ(mbx->get_factor(), 2);
	// The original is untouched.
	EXPECT_EQ(mb->get_position(), Vector2(10, 10));

	// Scaled by 2, then moved by (100, 0).
	Transform2D scale_move;
	scale_move.x = Vector2(2, 0);
	scale_move.y = Vector2(0, 2);
	scale_move.origin = Vector2(100, 0);
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_shift(true);
	mm->set_position(Vector2(1, 1));
	mm->set_global_position(Vector2(2, 2));
	mm->set_button_mask(2);
	mm->set_relative(Vector2(1, -1));
	mm->set_speed(Vector2(3, 0));
	Ref<InputEventMouseMotion> mmx = mm->xformed_by(scale_move);
	ASSERT_TRUE(mmx.is_valid());
	EXPECT_EQ(mmx->get_position(), Vector2(102, 2));
	EXPECT_EQ(mmx->get_global_position(), Vector2(104, 4));
	EXPECT_EQ(mmx->get_relative(), Vector2(2, -2));
	EXPECT_EQ(mmx->get_speed(), Vector2(6, 0));
	EXPECT_EQ(mmx->get_button_mask(), 2);
	EXPECT_TRUE(mmx->get_shift());
}

TEST_F(InputEventTest, TouchAndGestureTransforms) {
	Transform2D scale;
	scale.x = Vector2(2, 0);
	scale.y = Vector2(0, 2);

	Ref<InputEventScreenDrag> drag;
	drag.instance();
	drag->set_device(1);
	drag->set_index(4);
	drag->set_position(Vector2(10, 10));
	drag->set_relative(Vector2(1, 1));
	drag->set_speed(Vector2(0, 3));
	Ref<InputEventScreenDrag> dragx = drag->xformed_by(scale);
	ASSERT_TRUE(dragx.is_valid());
	EXPECT_EQ(dragx->get_position(), Vector2(20, 20));
	EXPECT_EQ(dragx->get_relative(), Vector2(2, 2));
	EXPECT_EQ(dragx->get_speed(), Vector2(0, 6));
	EXPECT_EQ(dragx->get_index(), 4);
	EXPECT_EQ(dragx->get_device(), 1);

	Ref<InputEventScreenTouch> touch;
	touch.instance();
	touch->set_index(2);
	touch->set_pressed(true);
	touch->set_position(Vector2(1, 2));
	Ref<InputEventScreenTouch> touchx = touch->xformed_by(scale, Vector2(1, 1));
	ASSERT_TRUE(touchx.is_valid());
	EXPECT_EQ(touchx->get_position(), Vector2(4, 6));
	EXPECT_EQ(touchx->get_index(), 2);
	EXPECT_TRUE(touchx->is_pressed());

	Ref<InputEventPanGesture> pan;
	pan.instance();
	pan->set_alt(true);
	pan->set_position(Vector2(3, 4));
	pan->set_delta(Vector2(1, -1));
	Ref<InputEventPanGesture> panx = pan->xformed_by(scale);
	ASSERT_TRUE(panx.is_valid());
	EXPECT_EQ(panx->get_position(), Vector2(6, 8));
	EXPECT_EQ(panx->get_delta(), Vector2(1, -1));
	EXPECT_TRUE(panx->get_alt());

	Ref<InputEventMagnifyGesture> magnify;
	magnify.instance();
	magnify->set_factor(1.5);
	magnify->set_position(Vector2(1, 0));
	Ref<InputEventMagnifyGesture> magnifyx = magnify->xformed_by(scale);
	ASSERT_TRUE(magnifyx.is_valid());
	EXPECT_EQ(magnifyx->get_position(), Vector2(2, 0));
	EXPECT_EQ(magnifyx->get_factor(), 1.5f);
}

TEST_F(InputEventTest, EventsWithoutPositionsTransformToThemselves) {
	Transform2D translate;
	translate.origin = Vector2(100, 0);
	Ref<InputEventAction> action;
	action.instance();
	Ref<InputEvent> events[] = { key(KEY_A), axis(0, 1), joy_button(1, true), action };
	for (const Ref<InputEvent> &ev : events) {
		SCOPED_TRACE(str(ev->get_class()));
		Ref<InputEvent> same = ev->xformed_by(translate, Vector2(5, 5));
		EXPECT_EQ(same.ptr(), ev.ptr());
		same->set_device(9);
		EXPECT_EQ(ev->get_device(), 9);
	}
}

// --- Script API ---

TEST_F(InputEventTest, ScriptCallsReachTheEventsOwnClass) {
	Ref<InputEvent> ev = make("InputEventKey");
	ev->call("set_scancode", KEY_A);
	ev->call("set_pressed", true);
	ev->call("set_control", true);
	EXPECT_EQ(str(ev->call("as_text")), "Control+A");
	EXPECT_TRUE(bool(ev->call("is_pressed")));
	EXPECT_EQ(int(ev->call("get_scancode_with_modifiers")), int(KEY_A | KEY_MASK_CTRL));
	EXPECT_TRUE(bool(ev->call("action_match", key(KEY_A, CTRL | SHIFT))));
	EXPECT_TRUE(bool(ev->call("is_action_type")));

	Ref<InputEventMouseButton> mb = make("InputEventMouseButton");
	mb->set("position", Vector2(1, 2));
	Transform2D translate;
	translate.origin = Vector2(10, 0);
	// local_ofs defaults to (0, 0).
	Ref<InputEventMouseButton> mbx = mb->call("xformed_by", translate);
	ASSERT_TRUE(mbx.is_valid());
	EXPECT_EQ(mbx->get_position(), Vector2(11, 2));

	Ref<InputEvent> action = make("InputEventAction");
	action->set("action", "jump");
	EXPECT_EQ(Variant(action->get("action")).get_type(), Variant::STRING);
	EXPECT_EQ(str(action->get("action")), "jump");
}
