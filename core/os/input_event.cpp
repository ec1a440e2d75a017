// The root of the event family, the modifier flags and key events. Mouse
// events are in input_event_mouse.cpp, joypad and action events in
// input_event_joypad.cpp, touches and gestures in input_event_touch.cpp.

#include "core/os/input_event.h"

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/os/keyboard.h"

// --- InputEvent ---

void InputEvent::set_device(int p_device) {
	device = p_device;
}

int InputEvent::get_device() const {
	return device;
}

bool InputEvent::is_pressed() const {
	return false;
}

bool InputEvent::is_action(const StringName &p_action) const {
	// The table holds the event by reference while it asks the bindings.
	return InputMap::get_singleton()->event_is_action(Ref<InputEvent>(const_cast<InputEvent *>(this)), p_action);
}

bool InputEvent::is_action_pressed(const StringName &p_action) const {
	if (!is_pressed() || is_echo()) {
		return false;
	}
	return is_action(p_action);
}

bool InputEvent::is_action_released(const StringName &p_action) const {
	if (is_pressed()) {
		return false;
	}
	return is_action(p_action);
}

bool InputEvent::is_echo() const {
	return false;
}

String InputEvent::as_text() const {
	return String();
}

Ref<InputEvent> InputEvent::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	return Ref<InputEvent>(const_cast<InputEvent *>(this));
}

bool InputEvent::action_match(const Ref<InputEvent> &p_event) const {
	return false;
}

bool InputEvent::shortcut_match(const Ref<InputEvent> &p_event) const {
	return false;
}

bool InputEvent::is_action_type() const {
	return false;
}

void InputEvent::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_device", "device"), &InputEvent::set_device);
	ClassDB::bind_method(D_METHOD("get_device"), &InputEvent::get_device);

	ClassDB::bind_method(D_METHOD("is_pressed"), &InputEvent::is_pressed);
	ClassDB::bind_method(D_METHOD("is_action", "action"), &InputEvent::is_action);
	ClassDB::bind_method(D_METHOD("is_action_pressed", "action"), &InputEvent::is_action_pressed);
	ClassDB::bind_method(D_METHOD("is_action_released", "action"), &InputEvent::is_action_released);
	ClassDB::bind_method(D_METHOD("is_echo"), &InputEvent::is_echo);
	ClassDB::bind_method(D_METHOD("as_text"), &InputEvent::as_text);

	ClassDB::bind_method(D_METHOD("action_match", "event"), &InputEvent::action_match);
	ClassDB::bind_method(D_METHOD("shortcut_match", "event"), &InputEvent::shortcut_match);
	ClassDB::bind_method(D_METHOD("is_action_type"), &InputEvent::is_action_type);

	ClassDB::bind_method(D_METHOD("xformed_by", "xform", "local_ofs"), &InputEvent::xformed_by, DEFVAL(Vector2()));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "device"), "set_device", "get_device");
}

// --- InputEventWithModifiers ---

void InputEventWithModifiers::set_shift(bool p_enabled) {
	shift = p_enabled;
}

bool InputEventWithModifiers::get_shift() const {
	return shift;
}

void InputEventWithModifiers::set_alt(bool p_enabled) {
	alt = p_enabled;
}

bool InputEventWithModifiers::get_alt() const {
	return alt;
}

void InputEventWithModifiers::set_control(bool p_enabled) {
	control = p_enabled;
}

bool InputEventWithModifiers::get_control() const {
	return control;
}

void InputEventWithModifiers::set_metakey(bool p_enabled) {
	meta = p_enabled;
}

bool InputEventWithModifiers::get_metakey() const {
	return meta;
}

void InputEventWithModifiers::set_command(bool p_enabled) {
	control = p_enabled;
}

bool InputEventWithModifiers::get_command() const {
	return control;
}

void InputEventWithModifiers::set_modifiers_from_event(const InputEventWithModifiers *p_event) {
	set_alt(p_event->get_alt());
	set_shift(p_event->get_shift());
	set_control(p_event->get_control());
	set_metakey(p_event->get_metakey());
}

void InputEventWithModifiers::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_alt", "enable"), &InputEventWithModifiers::set_alt);
	ClassDB::bind_method(D_METHOD("get_alt"), &InputEventWithModifiers::get_alt);

	ClassDB::bind_method(D_METHOD("set_shift", "enable"), &InputEventWithModifiers::set_shift);
	ClassDB::bind_method(D_METHOD("get_shift"), &InputEventWithModifiers::get_shift);

	ClassDB::bind_method(D_METHOD("set_control", "enable"), &InputEventWithModifiers::set_control);
	ClassDB::bind_method(D_METHOD("get_control"), &InputEventWithModifiers::get_control);

	ClassDB::bind_method(D_METHOD("set_metakey", "enable"), &InputEventWithModifiers::set_metakey);
	ClassDB::bind_method(D_METHOD("get_metakey"), &InputEventWithModifiers::get_metakey);

	ClassDB::bind_method(D_METHOD("set_command", "enable"), &InputEventWithModifiers::set_command);
	ClassDB::bind_method(D_METHOD("get_command"), &InputEventWithModifiers::get_command);

	// "command" comes last and writes the control flag: a saved event's
	// command value is the one that stays.
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "alt"), "set_alt", "get_alt");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "shift"), "set_shift", "get_shift");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "control"), "set_control", "get_control");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "meta"), "set_metakey", "get_metakey");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "command"), "set_command", "get_command");
}

// --- InputEventKey ---

void InputEventKey::set_pressed(bool p_pressed) {
	pressed = p_pressed;
}

bool InputEventKey::is_pressed() const {
	return pressed;
}

void InputEventKey::set_scancode(uint32_t p_scancode) {
	scancode = p_scancode;
}

uint32_t InputEventKey::get_scancode() const {
	return scancode;
}

void InputEventKey::set_unicode(uint32_t p_unicode) {
	unicode = p_unicode;
}

uint32_t InputEventKey::get_unicode() const {
	return unicode;
}

void InputEventKey::set_echo(bool p_enable) {
	echo = p_enable;
}

bool InputEventKey::is_echo() const {
	return echo;
}

uint32_t InputEventKey::get_scancode_with_modifiers() const {
	uint32_t sc = scancode;
	if (get_control()) {
		sc |= KEY_MASK_CTRL;
	}
	if (get_alt()) {
		sc |= KEY_MASK_ALT;
	}
	if (get_shift()) {
		sc |= KEY_MASK_SHIFT;
	}
	if (get_metakey()) {
		sc |= KEY_MASK_META;
	}
	return sc;
}

String InputEventKey::as_text() const {
	String kc = keycode_get_string(scancode);
	if (kc.empty()) {
		return kc;
	}
	// Each name goes in front, so the last one added reads first.
	if (get_metakey()) {
		kc = find_keycode_name(KEY_META) + "+" + kc;
	}
	if (get_alt()) {
		kc = find_keycode_name(KEY_ALT) + "+" + kc;
	}
	if (get_shift()) {
		kc = find_keycode_name(KEY_SHIFT) + "+" + kc;
	}
	if (get_control()) {
		kc = find_keycode_name(KEY_CONTROL) + "+" + kc;
	}
	return kc;
}

bool InputEventKey::action_match(const Ref<InputEvent> &p_event) const {
	Ref<InputEventKey> key = p_event;
	if (key.is_null()) {
		return false;
	}
	if (key->scancode != scancode) {
		return false;
	}
	if (!key->is_pressed()) {
		return true;
	}
	uint32_t code = get_scancode_with_modifiers();
	return (code & key->get_scancode_with_modifiers()) == code;
}

bool InputEventKey::shortcut_match(const Ref<InputEvent> &p_event) const {
	Ref<InputEventKey> key = p_event;
	if (key.is_null()) {
		return false;
	}
	return get_scancode_with_modifiers() == key->get_scancode_with_modifiers();
}

void InputEventKey::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_pressed", "pressed"), &InputEventKey::set_pressed);

	ClassDB::bind_method(D_METHOD("set_scancode", "scancode"), &InputEventKey::set_scancode);
	ClassDB::bind_method(D_METHOD("get_scancode"), &InputEventKey::get_scancode);

	ClassDB::bind_method(D_METHOD("set_unicode", "unicode"), &InputEventKey::set_unicode);
	ClassDB::bind_method(D_METHOD("get_unicode"), &InputEventKey::get_unicode);

	ClassDB::bind_method(D_METHOD("set_echo", "echo"), &InputEventKey::set_echo);

	ClassDB::bind_method(D_METHOD("get_scancode_with_modifiers"), &InputEventKey::get_scancode_with_modifiers);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "scancode"), "set_scancode", "get_scancode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "unicode"), "set_unicode", "get_unicode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "echo"), "set_echo", "is_echo");
}
