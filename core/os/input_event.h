#ifndef INPUT_EVENT_H
#define INPUT_EVENT_H

// Input events: one key, button, motion or action each, passed around by
// reference and stored as the bindings of actions; and the mouse-button and
// joypad numbering. The numbers are published to scripts: never renumber.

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

// The root of the event family: the device that produced the event.
class InputEvent : public Resource {
	ZVCLASS(InputEvent, Resource);

	int device = 0;

public:
	void set_device(int p_device);
	int get_device() const;
};

// An event that records the modifier keys held with it. The command key has
// no flag of its own: it is Control on this platform.
class InputEventWithModifiers : public InputEvent {
	ZVCLASS(InputEventWithModifiers, InputEvent);

	bool shift = false;
	bool alt = false;
	bool control = false;
	bool meta = false;

public:
	void set_shift(bool p_enabled);
	bool get_shift() const;
	void set_alt(bool p_enabled);
	bool get_alt() const;
	void set_control(bool p_enabled);
	bool get_control() const;
	void set_metakey(bool p_enabled);
	bool get_metakey() const;
};

// One press, release or repeat of a key; the modifiers are in their flags,
// not in the scancode.
class InputEventKey : public InputEventWithModifiers {
	ZVCLASS(InputEventKey, InputEventWithModifiers);

	uint32_t scancode = 0;

public:
	void set_scancode(uint32_t p_scancode);
	uint32_t get_scancode() const;
};

// One press or release of a joypad button.
class InputEventJoypadButton : public InputEvent {
	ZVCLASS(InputEventJoypadButton, InputEvent);

	int button_index = 0;

public:
	void set_button_index(int p_index);
	int get_button_index() const;
};

#endif // INPUT_EVENT_H
