// Mouse events: the common pointer state, buttons and motion.

#include "core/os/input_event.h"

#include "core/class_db.h"

// --- InputEventMouse ---

void InputEventMouse::set_button_mask(int p_mask) {
	button_mask = p_mask;
}

int InputEventMouse::get_button_mask() const {
	return button_mask;
}

void InputEventMouse::set_position(const Vector2 &p_pos) {
	pos = p_pos;
}

Vector2 InputEventMouse::get_position() const {
	return pos;
}

void InputEventMouse::set_global_position(const Vector2 &p_global_pos) {
	global_pos = p_global_pos;
}

Vector2 InputEventMouse::get_global_position() const {
	return global_pos;
}

void InputEventMouse::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_button_mask", "button_mask"), &InputEventMouse::set_button_mask);
	ClassDB::bind_method(D_METHOD("get_button_mask"), &InputEventMouse::get_button_mask);

	ClassDB::bind_method(D_METHOD("set_position", "position"), &InputEventMouse::set_position);
	ClassDB::bind_method(D_METHOD("get_position"), &InputEventMouse::get_position);

	ClassDB::bind_method(D_METHOD("set_global_position", "global_position"), &InputEventMouse::set_global_position);
	ClassDB::bind_method(D_METHOD("get_global_position"), &InputEventMouse::get_global_position);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "button_mask"), "set_button_mask", "get_button_mask");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "position"), "set_position", "get_position");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "global_position"), "set_global_position", "get_global_position");
}

// --- InputEventMouseButton ---

void InputEventMouseButton::set_factor(float p_factor) {
	factor = p_factor;
}

float InputEventMouseButton::get_factor() const {
	return factor;
}

void InputEventMouseButton::set_button_index(int p_index) {
	button_index = p_index;
}

int InputEventMouseButton::get_button_index() const {
	return button_index;
}

void InputEventMouseButton::set_pressed(bool p_pressed) {
	pressed = p_pressed;
}

bool InputEventMouseButton::is_pressed() const {
	return pressed;
}

void InputEventMouseButton::set_doubleclick(bool p_doubleclick) {
	doubleclick = p_doubleclick;
}

bool InputEventMouseButton::is_doubleclick() const {
	return doubleclick;
}

Ref<InputEvent> InputEventMouseButton::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_device(get_device());
	mb->set_modifiers_from_event(this);
	mb->set_position(p_xform.xform(get_position() + p_local_ofs));
	mb->set_global_position(p_xform.xform(get_global_position()));
	mb->set_button_mask(get_button_mask());
	mb->set_button_index(button_index);
	mb->set_pressed(pressed);
	mb->set_doubleclick(doubleclick);
	mb->set_factor(factor);
	return mb;
}

bool InputEventMouseButton::action_match(const Ref<InputEvent> &p_event) const {
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_null()) {
		return false;
	}
	return mb->button_index == button_index;
}

static String _button_index_text(int p_index) {
	static const char *names[] = {
		"BUTTON_LEFT",
		"BUTTON_RIGHT",
		"BUTTON_MIDDLE",
		"BUTTON_WHEEL_UP",
		"BUTTON_WHEEL_DOWN",
		"BUTTON_WHEEL_LEFT",
		"BUTTON_WHEEL_RIGHT",
	};
	if (p_index >= BUTTON_LEFT && p_index <= BUTTON_WHEEL_RIGHT) {
		return names[p_index - BUTTON_LEFT];
	}
	return itos(p_index);
}

static String _bool_text(bool p_value) {
	return p_value ? "true" : "false";
}

String InputEventMouseButton::as_text() const {
	return "InputEventMouseButton : button_index=" + _button_index_text(button_index) +
			", pressed=" + _bool_text(pressed) +
			", position=(" + String(get_position()) +
			"), button_mask=" + itos(get_button_mask()) +
			", doubleclick=" + _bool_text(doubleclick);
}

void InputEventMouseButton::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_factor", "factor"), &InputEventMouseButton::set_factor);
	ClassDB::bind_method(D_METHOD("get_factor"), &InputEventMouseButton::get_factor);

	ClassDB::bind_method(D_METHOD("set_button_index", "button_index"), &InputEventMouseButton::set_button_index);
	ClassDB::bind_method(D_METHOD("get_button_index"), &InputEventMouseButton::get_button_index);

	ClassDB::bind_method(D_METHOD("set_pressed", "pressed"), &InputEventMouseButton::set_pressed);

	ClassDB::bind_method(D_METHOD("set_doubleclick", "doubleclick"), &InputEventMouseButton::set_doubleclick);
	ClassDB::bind_method(D_METHOD("is_doubleclick"), &InputEventMouseButton::is_doubleclick);

	ADD_PROPERTY(PropertyInfo(Variant::REAL, "factor"), "set_factor", "get_factor");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "button_index"), "set_button_index", "get_button_index");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "pressed"), "set_pressed", "is_pressed");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "doubleclick"), "set_doubleclick", "is_doubleclick");
}

// --- InputEventMouseMotion ---

void InputEventMouseMotion::set_relative(const Vector2 &p_relative) {
	relative = p_relative;
}

Vector2 InputEventMouseMotion::get_relative() const {
	return relative;
}

void InputEventMouseMotion::set_speed(const Vector2 &p_speed) {
	speed = p_speed;
}

Vector2 InputEventMouseMotion::get_speed() const {
	return speed;
}

Ref<InputEvent> InputEventMouseMotion::xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs) const {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_device(get_device());
	mm->set_modifiers_from_event(this);
	mm->set_position(p_xform.xform(get_position() + p_local_ofs));
	mm->set_global_position(p_xform.xform(get_global_position()));
	mm->set_button_mask(get_button_mask());
	mm->set_relative(p_xform.basis_xform(relative));
	mm->set_speed(p_xform.basis_xform(speed));
	return mm;
}

static String _button_mask_text(int p_mask) {
	switch (p_mask) {
		case BUTTON_MASK_LEFT:
			return "BUTTON_MASK_LEFT";
		case BUTTON_MASK_RIGHT:
			return "BUTTON_MASK_RIGHT";
		case BUTTON_MASK_MIDDLE:
			return "BUTTON_MASK_MIDDLE";
		default:
			return itos(p_mask);
	}
}

String InputEventMouseMotion::as_text() const {
	return "InputEventMouseMotion : button_mask=" + _button_mask_text(get_button_mask()) +
			", position=(" + String(get_position()) +
			"), relative=(" + String(relative) +
			"), speed=(" + String(speed) + ")";
}

void InputEventMouseMotion::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_relative", "relative"), &InputEventMouseMotion::set_relative);
	ClassDB::bind_method(D_METHOD("get_relative"), &InputEventMouseMotion::get_relative);

	ClassDB::bind_method(D_METHOD("set_speed", "speed"), &InputEventMouseMotion::set_speed);
	ClassDB::bind_method(D_METHOD("get_speed"), &InputEventMouseMotion::get_speed);

	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "relative"), "set_relative", "get_relative");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "speed"), "set_speed", "get_speed");
}
