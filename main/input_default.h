#ifndef INPUT_DEFAULT_H
#define INPUT_DEFAULT_H

// The one implementation of Input: the held keys, mouse buttons and joypad
// buttons and axes, action stamps, touch/mouse emulation, the mouse speed,
// the joypad records with the mapping database that turns raw pads into the
// engine's joypad layout, cursors, warping and the sensors. Every event is
// fully handled, main-loop delivery included, before parse_input_event
// returns, and all of it runs under one recursive lock.

#include "core/map.h"
#include "core/os/input.h"
#include "core/os/thread_safe.h"
#include "core/set.h"

class MainLoop;

class InputDefault : public Input {
	ZVCLASS(InputDefault, Input);
	_THREAD_SAFE_CLASS_

public:
	// Mouse speed estimate: motion is folded in 0.1 s slices, each slice
	// weighing two thirds against the previous estimate.
	struct SpeedTrack {
		uint64_t last_tick_usec = 0;
		Vector2 speed;
		Vector2 pending_motion;
		float pending_time = 0;
		float slice_time = 0.1;
		float blend_time = 0.3;

		void update(const Vector2 &p_delta);
		void reset();

		SpeedTrack();
	};

	// One raw axis sample: min 0 for a 0-to-1 axis (a trigger), anything
	// else (the driver sends -1) for a -1-to-1 axis.
	struct JoyAxis {
		int min = 0;
		float value = 0;
	};

	enum HatMask {
		HAT_MASK_CENTER = 0,
		HAT_MASK_UP = 1,
		HAT_MASK_RIGHT = 2,
		HAT_MASK_DOWN = 4,
		HAT_MASK_LEFT = 8,
	};

	enum HatDir {
		HAT_UP,
		HAT_RIGHT,
		HAT_DOWN,
		HAT_LEFT,
		HAT_MAX,
	};

	enum {
		JOYPADS_MAX = 16,
		// Raw buttons 0-34 have a remembered state.
		JOY_BUTTON_STATES = 35,
	};

	enum {
		TYPE_BUTTON = 0,
		TYPE_AXIS = 1,
	};

	// A mapping target. type -1 only answers a lookup of an unknown name.
	struct JoyEvent {
		int type = TYPE_BUTTON;
		int index = 0;
	};

	// One parsed mapping line.
	struct JoyDeviceMapping {
		String guid;
		String name;
		Map<int, JoyEvent> buttons;
		Map<int, JoyEvent> axes;
		// Directions the line does not name keep 1024 + direction.
		JoyEvent hats[HAT_MAX];
	};

	struct Action {
		uint64_t physics_frame_stamp = 0;
		uint64_t idle_frame_stamp = 0;
		bool pressed = false;
	};

	// The record of one device id.
	struct Joypad {
		StringName name;
		StringName guid;
		bool connected = false;
		bool button_states[JOY_BUTTON_STATES] = {};
		float axis_values[JOY_AXIS_MAX] = {};
		float axis_filter = 0.01;
		int hat_state = HAT_MASK_CENTER;
		// Position in the mapping database, -1 when unmapped.
		int mapping_index = -1;
	};

	struct VibrationInfo {
		float weak_magnitude = 0;
		float strong_magnitude = 0;
		float duration = 0;
		uint64_t timestamp = 0;
	};

private:
	int mouse_button_mask = 0;
	Set<int> pressed_keys;
	// Keys are device * 2^20 + button (or axis).
	Set<int64_t> pressed_joy_buttons;
	Map<int64_t, float> joy_axis_values;
	Vector3 gravity;
	Vector3 accelerometer;
	Vector3 magnetometer;
	Vector3 gyroscope;
	Vector2 mouse_position;
	MainLoop *main_loop = nullptr;
	Map<StringName, Action> action_records;
	bool emulate_touchscreen = false;
	bool emulate_mouse_from_touch = false;
	// The touch that drives the emulated mouse, -1 for none.
	int mouse_touch_index = -1;
	Map<int, VibrationInfo> vibrations;
	SpeedTrack mouse_speed_track;
	Map<int, Joypad> joy_names;
	int fallback_mapping_index = -1;
	Ref<Resource> last_custom_cursor;
	JoyEvent default_hat_map[HAT_MAX];
	Vector<JoyDeviceMapping> mappings;

	void _parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated);
	void _parse_mouse_button(const Ref<InputEvent> &p_event, bool p_is_emulated);
	void _parse_mouse_motion(const Ref<InputEvent> &p_event, bool p_is_emulated);
	void _parse_touch_as_mouse(const Ref<InputEvent> &p_event);
	void _stamp_actions(const Ref<InputEvent> &p_event);
	void _set_action(const StringName &p_action, bool p_pressed);

	void _button_event(int p_device, int p_index, bool p_pressed);
	void _axis_event(int p_device, int p_axis, float p_value);
	void _axis_button_event(int p_device, int p_index, const JoyAxis &p_sample);
	// Releases the device's held buttons and clears its axes, without events.
	void _release_joypad(int p_device);
	void _load_mappings();
	// Points each record and the fallback at their entry's new position
	// after entries were removed; p_new_index maps old positions to new.
	void _remap_positions(const Vector<int> &p_new_index);

public:
	// --- Input ---

	bool is_key_pressed(int p_scancode) const override;
	// Buttons outside 1-32 have no bit and read as not pressed.
	bool is_mouse_button_pressed(int p_button) const override;
	bool is_joy_button_pressed(int p_device, int p_button) const override;
	bool is_action_pressed(const StringName &p_action) const override;
	// Compared with the physics-step count inside a physics step, with the
	// idle-frame count outside.
	bool is_action_just_pressed(const StringName &p_action) const override;
	bool is_action_just_released(const StringName &p_action) const override;

	// 0 for an axis never recorded.
	float get_joy_axis(int p_device, int p_axis) const override;
	String get_joy_name(int p_idx) override;
	Array get_connected_joypads() override;
	void joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid = "") override;
	void add_joy_mapping(String p_mapping, bool p_update_existing = false) override;
	void remove_joy_mapping(String p_guid) override;
	bool is_joy_known(int p_device) override;
	String get_joy_guid(int p_device) const override;
	Vector2 get_joy_vibration_strength(int p_device) override;
	float get_joy_vibration_duration(int p_device) override;
	uint64_t get_joy_vibration_timestamp(int p_device) override;
	// Magnitudes outside 0-1 are ignored silently.
	void start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration = 0) override;
	void stop_joy_vibration(int p_device) override;

	Point2 get_mouse_position() const override;
	Point2 get_last_mouse_speed() const override;
	int get_mouse_button_mask() const override;

	void warp_mouse_position(const Vector2 &p_to) override;
	// A rect of zero or negative size returns the relative movement
	// truncated and warps nothing.
	Point2i warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) override;

	Vector3 get_gravity() const override;
	Vector3 get_accelerometer() const override;
	Vector3 get_magnetometer() const override;
	Vector3 get_gyroscope() const override;

	void action_press(const StringName &p_action) override;
	void action_release(const StringName &p_action) override;

	bool is_emulating_touchscreen() const override;
	bool is_emulating_mouse_from_touch() const override;

	// The image already set is ignored, whatever the shape and hotspot.
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape = CURSOR_ARROW, const Vector2 &p_hotspot = Vector2()) override;
	void set_mouse_in_window(bool p_in_window) override;

	String get_joy_button_string(int p_button) override;
	String get_joy_axis_string(int p_axis) override;
	int get_joy_button_index_from_string(String p_button) override;
	int get_joy_axis_index_from_string(String p_axis) override;

	// A null event is refused with a report.
	void parse_input_event(const Ref<InputEvent> &p_event) override;

	// --- Platform side ---

	void set_main_loop(MainLoop *p_main_loop);
	void iteration(float p_step);
	// Releases an emulated left button a touch left down.
	void ensure_touch_mouse_raised() override;

	void set_emulate_touch(bool p_emulate);
	void set_emulate_mouse_from_touch(bool p_emulate);

	// Feeds the mouse speed tracker with the move, then stores p_position.
	void set_mouse_position(const Point2 &p_position);
	void set_joy_axis(int p_device, int p_axis, float p_value);

	void set_gravity(const Vector3 &p_gravity);
	void set_accelerometer(const Vector3 &p_accel);
	void set_magnetometer(const Vector3 &p_magnetometer);
	void set_gyroscope(const Vector3 &p_gyroscope);

	// --- Joypad driver entry points ---

	// Raw buttons outside 0-34 are refused with a report.
	void joy_button(int p_device, int p_button, bool p_pressed);
	void joy_axis(int p_device, int p_axis, const JoyAxis &p_value);
	void joy_hat(int p_device, int p_val);
	// The lowest id 0-15 not connected, -1 when all are.
	int get_unused_joy_id();

	// --- Mapping database ---

	// Appends one line; unusable fields are skipped silently.
	void parse_mapping(String p_mapping);
	void set_fallback_mapping(String p_guid);
	bool is_joy_mapped(int p_device);
	String get_joy_guid_remapped(int p_device) const;

	InputDefault();
	~InputDefault();
};

#endif // INPUT_DEFAULT_H
