#ifndef INPUT_EVENT_H
#define INPUT_EVENT_H

// Input events: one key, button, motion, touch, gesture or action each,
// passed around by reference and stored as the bindings of actions; and the
// mouse-button and joypad numbering. The numbers are published to scripts:
// never renumber. The property lists are the saved form of an event: their
// order is stored data.

#include "core/resource.h"

enum ButtonList {
	BUTTON_LEFT = 1,
	BUTTON_RIGHT = 2,
	BUTTON_MIDDLE = 3,
	BUTTON_WHEEL_UP = 4,
	BUTTON_WHEEL_DOWN = 5,
	BUTTON_WHEEL_LEFT = 6,
	BUTTON_WHEEL_RIGHT = 7,
	// The mask of button n is bit n - 1.
	BUTTON_MASK_LEFT = (1 << (BUTTON_LEFT - 1)),
	BUTTON_MASK_RIGHT = (1 << (BUTTON_RIGHT - 1)),
	BUTTON_MASK_MIDDLE = (1 << (BUTTON_MIDDLE - 1)),
};

enum JoystickList {
	JOY_BUTTON_0 = 0,
	JOY_BUTTON_1 = 1,
	JOY_BUTTON_2 = 2,
	JOY_BUTTON_3 = 3,
	JOY_BUTTON_4 = 4,
	JOY_BUTTON_5 = 5,
	JOY_BUTTON_6 = 6,
	JOY_BUTTON_7 = 7,
	JOY_BUTTON_8 = 8,
	JOY_BUTTON_9 = 9,
	JOY_BUTTON_10 = 10,
	JOY_BUTTON_11 = 11,
	JOY_BUTTON_12 = 12,
	JOY_BUTTON_13 = 13,
	JOY_BUTTON_14 = 14,
	JOY_BUTTON_15 = 15,
	JOY_BUTTON_MAX = 16,

	// Face buttons by controller family.
	JOY_SONY_CIRCLE = JOY_BUTTON_1,
	JOY_SONY_X = JOY_BUTTON_0,
	JOY_SONY_SQUARE = JOY_BUTTON_2,
	JOY_SONY_TRIANGLE = JOY_BUTTON_3,

	JOY_XBOX_B = JOY_BUTTON_1,
	JOY_XBOX_A = JOY_BUTTON_0,
	JOY_XBOX_X = JOY_BUTTON_2,
	JOY_XBOX_Y = JOY_BUTTON_3,

	JOY_DS_A = JOY_BUTTON_1,
	JOY_DS_B = JOY_BUTTON_0,
	JOY_DS_X = JOY_BUTTON_3,
	JOY_DS_Y = JOY_BUTTON_2,

	JOY_SELECT = JOY_BUTTON_10,
	JOY_START = JOY_BUTTON_11,
	JOY_DPAD_UP = JOY_BUTTON_12,
	JOY_DPAD_DOWN = JOY_BUTTON_13,
	JOY_DPAD_LEFT = JOY_BUTTON_14,
	JOY_DPAD_RIGHT = JOY_BUTTON_15,

	JOY_L = JOY_BUTTON_4,
	JOY_L2 = JOY_BUTTON_6,
	JOY_L3 = JOY_BUTTON_8,
	JOY_R = JOY_BUTTON_5,
	JOY_R2 = JOY_BUTTON_7,
	JOY_R3 = JOY_BUTTON_9,

	JOY_AXIS_0 = 0,
	JOY_AXIS_1 = 1,
	JOY_AXIS_2 = 2,
	JOY_AXIS_3 = 3,
	JOY_AXIS_4 = 4,
	JOY_AXIS_5 = 5,
	JOY_AXIS_6 = 6,
	JOY_AXIS_7 = 7,
	JOY_AXIS_8 = 8,
	JOY_AXIS_9 = 9,
	JOY_AXIS_MAX = 10,

	JOY_ANALOG_LX = JOY_AXIS_0,
	JOY_ANALOG_LY = JOY_AXIS_1,
	JOY_ANALOG_RX = JOY_AXIS_2,
	JOY_ANALOG_RY = JOY_AXIS_3,
	JOY_ANALOG_L2 = JOY_AXIS_6,
	JOY_ANALOG_R2 = JOY_AXIS_7,
};

// The root of the event family: the device that produced the event and the
// queries every event answers. Events are plain mutable records shared by
// reference; nothing marks one as handled.
class InputEvent : public Resource {
	ZVCLASS(InputEvent, Resource);

	int device = 0;

protected:
	static void _bind_methods();

public:
	void set_device(int p_device);
	int get_device() const;

	// The virtual operations below keep this order: native libraries call
	// them by slot.
	virtual bool is_pressed() const;
	// Whether the action table counts this event as p_action; the table
	// reports an action it does not hold.
	virtual bool is_action(const StringName &p_action) const;
	// False for released and echo events without asking the action table.
	virtual bool is_action_pressed(const StringName &p_action) const;
	// False for pressed events without asking the action table.
	virtual bool is_action_released(const StringName &p_action) const;
	virtual bool is_echo() const;
	// A one-line readable description; empty here.
	virtual String as_text() const;
	// The event in another coordinate space: a new event for the classes
	// with positions, this very event for the others.
	virtual Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const;
	// Called on a stored binding: whether the incoming p_event triggers it.
	// Device ids are the action table's business, not this test's.
	virtual bool action_match(const Ref<InputEvent> &p_event) const;
	// Called on a shortcut's event: whether p_event is exactly it.
	virtual bool shortcut_match(const Ref<InputEvent> &p_event) const;
	// Whether events of the class can bind actions.
	virtual bool is_action_type() const;
};

// An event that records the modifier keys held with it. The command key has
// no flag of its own: it is Control on this platform.
class InputEventWithModifiers : public InputEvent {
	ZVCLASS(InputEventWithModifiers, InputEvent);

	bool shift = false;
	bool alt = false;
	bool control = false;
	bool meta = false;

protected:
	static void _bind_methods();

public:
	void set_shift(bool p_enabled);
	bool get_shift() const;
	void set_alt(bool p_enabled);
	bool get_alt() const;
	void set_control(bool p_enabled);
	bool get_control() const;
	void set_metakey(bool p_enabled);
	bool get_metakey() const;
	// The same flag as control.
	void set_command(bool p_enabled);
	bool get_command() const;

	// Copies the four flags; the positional events' transforms use it.
	void set_modifiers_from_event(const InputEventWithModifiers *p_event);
};

// One press, release or repeat of a key; the modifiers are in their flags,
// not in the scancode.
class InputEventKey : public InputEventWithModifiers {
	ZVCLASS(InputEventKey, InputEventWithModifiers);

	bool pressed = false;
	uint32_t scancode = 0;
	uint32_t unicode = 0;
	bool echo = false;

protected:
	static void _bind_methods();

public:
	void set_pressed(bool p_pressed);
	void set_scancode(uint32_t p_scancode);
	uint32_t get_scancode() const;
	// The character typed, 0 for none.
	void set_unicode(uint32_t p_unicode);
	uint32_t get_unicode() const;
	void set_echo(bool p_enable);
	// The scancode with the mask bits of the held modifiers.
	uint32_t get_scancode_with_modifiers() const;

	bool is_pressed() const override;
	bool is_echo() const override;
	// The held modifiers in the order Control, Shift, Alt, Meta, then the
	// key; empty when the key has no text.
	String as_text() const override;
	// Same scancode; a press must also hold every modifier the binding
	// needs, a release matches whatever is held.
	bool action_match(const Ref<InputEvent> &p_event) const override;
	// Same key and the same four modifiers; pressed and echo not compared.
	bool shortcut_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

// The pointer's place in local and window space and the buttons held.
class InputEventMouse : public InputEventWithModifiers {
	ZVCLASS(InputEventMouse, InputEventWithModifiers);

	int button_mask = 0;
	Vector2 pos;
	Vector2 global_pos;

protected:
	static void _bind_methods();

public:
	// A sum of BUTTON_MASK_* bits.
	void set_button_mask(int p_mask);
	int get_button_mask() const;
	void set_position(const Vector2 &p_pos);
	Vector2 get_position() const;
	void set_global_position(const Vector2 &p_global_pos);
	Vector2 get_global_position() const;
};

// A mouse button going down or up; the wheel counts as buttons.
class InputEventMouseButton : public InputEventMouse {
	ZVCLASS(InputEventMouseButton, InputEventMouse);

	float factor = 1;
	int button_index = 0;
	bool pressed = false;
	bool doubleclick = false;

protected:
	static void _bind_methods();

public:
	// The magnitude of the press; scrolling multiplies its wheel step by it.
	void set_factor(float p_factor);
	float get_factor() const;
	void set_button_index(int p_index);
	int get_button_index() const;
	void set_pressed(bool p_pressed);
	// Set on the press that completes a double click.
	void set_doubleclick(bool p_doubleclick);
	bool is_doubleclick() const;

	bool is_pressed() const override;
	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
	// Same button number; nothing else is compared.
	bool action_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

// A movement of the pointer.
class InputEventMouseMotion : public InputEventMouse {
	ZVCLASS(InputEventMouseMotion, InputEventMouse);

	Vector2 relative;
	Vector2 speed;

protected:
	static void _bind_methods();

public:
	// The movement since the previous motion event.
	void set_relative(const Vector2 &p_relative);
	Vector2 get_relative() const;
	void set_speed(const Vector2 &p_speed);
	Vector2 get_speed() const;

	String as_text() const override;
	// Positions are moved; relative and speed only rotated and scaled.
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

// One joypad axis position; no range is enforced.
class InputEventJoypadMotion : public InputEvent {
	ZVCLASS(InputEventJoypadMotion, InputEvent);

	int axis = 0;
	float axis_value = 0;

protected:
	static void _bind_methods();

public:
	void set_axis(int p_axis);
	int get_axis() const;
	void set_axis_value(float p_value);
	float get_axis_value() const;

	// Beyond half deflection either way; exactly 0.5 is not pressed.
	bool is_pressed() const override;
	String as_text() const override;
	// Same axis and the same side of zero, a binding value of 0 counting as
	// positive; an incoming 0 matches both sides.
	bool action_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

// One press or release of a joypad button.
class InputEventJoypadButton : public InputEvent {
	ZVCLASS(InputEventJoypadButton, InputEvent);

	int button_index = 0;
	bool pressed = false;
	float pressure = 0;

protected:
	static void _bind_methods();

public:
	void set_button_index(int p_index);
	int get_button_index() const;
	void set_pressed(bool p_pressed);
	void set_pressure(float p_pressure);
	float get_pressure() const;

	bool is_pressed() const override;
	String as_text() const override;
	// Same button number; pressed state and pressure not compared.
	bool action_match(const Ref<InputEvent> &p_event) const override;
	bool is_action_type() const override { return true; }
};

// A finger going down or lifting from a touch screen.
class InputEventScreenTouch : public InputEvent {
	ZVCLASS(InputEventScreenTouch, InputEvent);

	int index = 0;
	Vector2 pos;
	bool pressed = false;

protected:
	static void _bind_methods();

public:
	// Which touch point the event is about.
	void set_index(int p_index);
	int get_index() const;
	void set_position(const Vector2 &p_pos);
	Vector2 get_position() const;
	void set_pressed(bool p_pressed);

	bool is_pressed() const override;
	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

// A touch point moving on a touch screen.
class InputEventScreenDrag : public InputEvent {
	ZVCLASS(InputEventScreenDrag, InputEvent);

	int index = 0;
	Vector2 pos;
	Vector2 relative;
	Vector2 speed;

protected:
	static void _bind_methods();

public:
	void set_index(int p_index);
	int get_index() const;
	void set_position(const Vector2 &p_pos);
	Vector2 get_position() const;
	// The movement since this touch point's previous drag event.
	void set_relative(const Vector2 &p_relative);
	Vector2 get_relative() const;
	void set_speed(const Vector2 &p_speed);
	Vector2 get_speed() const;

	String as_text() const override;
	// The position is moved; relative and speed only rotated and scaled.
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

// A named action as a whole, pressed or released, standing in for the
// physical input that would trigger it.
class InputEventAction : public InputEvent {
	ZVCLASS(InputEventAction, InputEvent);

	StringName action;
	bool pressed = false;

protected:
	static void _bind_methods();

public:
	void set_action(const StringName &p_action);
	StringName get_action() const;
	void set_pressed(bool p_pressed);

	bool is_pressed() const override;
	// Compares the names alone: the action table is not consulted and
	// nothing is reported for a name it does not hold.
	bool is_action(const StringName &p_action) const override;
	String as_text() const override;
	bool is_action_type() const override { return true; }
};

// A trackpad gesture at a position.
class InputEventGesture : public InputEventWithModifiers {
	ZVCLASS(InputEventGesture, InputEventWithModifiers);

	Vector2 pos;

protected:
	static void _bind_methods();

public:
	void set_position(const Vector2 &p_pos);
	Vector2 get_position() const;
};

// One step of a zoom gesture.
class InputEventMagnifyGesture : public InputEventGesture {
	ZVCLASS(InputEventMagnifyGesture, InputEventGesture);

	float factor = 1;

protected:
	static void _bind_methods();

public:
	void set_factor(float p_factor);
	float get_factor() const;

	String as_text() const override;
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

// One step of a scroll gesture.
class InputEventPanGesture : public InputEventGesture {
	ZVCLASS(InputEventPanGesture, InputEventGesture);

	Vector2 delta;

protected:
	static void _bind_methods();

public:
	void set_delta(const Vector2 &p_delta);
	Vector2 get_delta() const;

	String as_text() const override;
	// The position is moved; the delta is kept as it is.
	Ref<InputEvent> xformed_by(const Transform2D &p_xform, const Vector2 &p_local_ofs = Vector2()) const override;
};

#endif // INPUT_EVENT_H
