#include "main/input_default.h"

#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "main/default_controller_mappings.h"

// Held joypad buttons and axis values share one key space per device; ids
// 0-15 and numbers below 2^20 never collide. 64 bits keep any id a script
// passes from overflowing.
static int64_t _joy_key(int p_device, int p_index) {
	return (int64_t)p_device * (1 << 20) + p_index;
}

// --- Mouse speed ---

InputDefault::SpeedTrack::SpeedTrack() {
	reset();
}

void InputDefault::SpeedTrack::update(const Vector2 &p_delta) {
	uint64_t now = OS::get_singleton()->get_ticks_usec();
	// The elapsed count wraps at 32 bits.
	uint32_t elapsed = (uint32_t)(now - last_tick_usec);
	last_tick_usec = now;

	pending_motion += p_delta;
	pending_time += elapsed / 1000000.0;
	if (pending_time > blend_time * 10) {
		pending_time = blend_time * 10;
	}

	while (pending_time >= slice_time) {
		float fraction = slice_time / pending_time;
		Vector2 slice = pending_motion * fraction;
		pending_motion -= slice;
		pending_time -= slice_time;
		Vector2 instant = slice / slice_time;
		speed = instant + (speed - instant) * (slice_time / blend_time);
	}
}

void InputDefault::SpeedTrack::reset() {
	// No OS yet means no clock to read; the first update starts from 0.
	last_tick_usec = OS::get_singleton() ? OS::get_singleton()->get_ticks_usec() : 0;
	speed = Vector2();
	pending_time = 0;
}

// --- State queries ---

bool InputDefault::is_key_pressed(int p_scancode) const {
	_THREAD_SAFE_METHOD_
	return pressed_keys.has(p_scancode);
}

bool InputDefault::is_mouse_button_pressed(int p_button) const {
	_THREAD_SAFE_METHOD_
	if (p_button < 1 || p_button > 32) {
		return false;
	}
	return (mouse_button_mask & (1u << (p_button - 1))) != 0;
}

bool InputDefault::is_joy_button_pressed(int p_device, int p_button) const {
	_THREAD_SAFE_METHOD_
	return pressed_joy_buttons.has(_joy_key(p_device, p_button));
}

bool InputDefault::is_action_pressed(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = action_records.find(p_action);
	return E && E->get().pressed;
}

// Whether the record changed in the current physics step (inside one) or
// idle frame (outside).
static bool _is_stamp_current(const InputDefault::Action &p_action) {
	const Engine *engine = Engine::get_singleton();
	if (engine->is_in_physics_frame()) {
		return p_action.physics_frame_stamp == engine->get_physics_frames();
	}
	return p_action.idle_frame_stamp == engine->get_idle_frames();
}

bool InputDefault::is_action_just_pressed(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = action_records.find(p_action);
	if (!E || !E->get().pressed) {
		return false;
	}
	return _is_stamp_current(E->get());
}

bool InputDefault::is_action_just_released(const StringName &p_action) const {
	const Map<StringName, Action>::Element *E = action_records.find(p_action);
	if (!E || E->get().pressed) {
		return false;
	}
	return _is_stamp_current(E->get());
}

float InputDefault::get_joy_axis(int p_device, int p_axis) const {
	_THREAD_SAFE_METHOD_
	const Map<int64_t, float>::Element *E = joy_axis_values.find(_joy_key(p_device, p_axis));
	return E ? E->get() : 0;
}

void InputDefault::set_joy_axis(int p_device, int p_axis, float p_value) {
	_THREAD_SAFE_METHOD_
	joy_axis_values[_joy_key(p_device, p_axis)] = p_value;
}

Point2 InputDefault::get_mouse_position() const {
	return mouse_position;
}

Point2 InputDefault::get_last_mouse_speed() const {
	return mouse_speed_track.speed;
}

int InputDefault::get_mouse_button_mask() const {
	return mouse_button_mask;
}

void InputDefault::set_mouse_position(const Point2 &p_position) {
	mouse_speed_track.update(p_position - mouse_position);
	mouse_position = p_position;
}

// --- Actions ---

void InputDefault::_set_action(const StringName &p_action, bool p_pressed) {
	const Engine *engine = Engine::get_singleton();
	Action &action = action_records[p_action];
	action.physics_frame_stamp = engine->get_physics_frames();
	action.idle_frame_stamp = engine->get_idle_frames();
	action.pressed = p_pressed;
}

void InputDefault::action_press(const StringName &p_action) {
	_set_action(p_action, true);
}

void InputDefault::action_release(const StringName &p_action) {
	_set_action(p_action, false);
}

void InputDefault::_stamp_actions(const Ref<InputEvent> &p_event) {
	const InputMap *input_map = InputMap::get_singleton();
	if (!input_map || p_event->is_echo()) {
		return;
	}
	bool pressed = p_event->is_pressed();
	const Map<StringName, InputMap::Action> &actions = input_map->get_action_map();
	for (const Map<StringName, InputMap::Action>::Element *E = actions.front(); E; E = E->next()) {
		if (!input_map->event_is_action(p_event, E->key())) {
			continue;
		}
		// A matching event that keeps the state leaves the stamps alone.
		if (is_action_pressed(E->key()) != pressed) {
			_set_action(E->key(), pressed);
		}
	}
}

// --- Event parsing ---

void InputDefault::parse_input_event(const Ref<InputEvent> &p_event) {
	ERR_FAIL_COND(p_event.is_null());
	_parse_input_event_impl(p_event, false);
}

void InputDefault::_parse_mouse_button(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	Ref<InputEventMouseButton> mb = p_event;
	if (mb.is_null() || mb->is_doubleclick()) {
		return;
	}
	int index = mb->get_button_index();
	// Buttons outside 1-32 have no bit to keep.
	if (index >= 1 && index <= 32) {
		uint32_t bit = 1u << (index - 1);
		mouse_button_mask = mb->is_pressed() ? (int)(mouse_button_mask | bit) : (int)(mouse_button_mask & ~bit);
	}
	Point2 pos = mb->get_global_position();
	if (mouse_position != pos) {
		set_mouse_position(pos);
	}
	if (main_loop && emulate_touchscreen && !p_is_emulated && index == BUTTON_LEFT) {
		Ref<InputEventScreenTouch> touch;
		touch.instance();
		touch->set_pressed(mb->is_pressed());
		touch->set_position(mb->get_position());
		main_loop->input_event(touch);
	}
}

void InputDefault::_parse_mouse_motion(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_null()) {
		return;
	}
	Point2 pos = mm->get_global_position();
	if (mouse_position != pos) {
		set_mouse_position(pos);
	}
	if (main_loop && emulate_touchscreen && !p_is_emulated && (mm->get_button_mask() & BUTTON_MASK_LEFT)) {
		Ref<InputEventScreenDrag> drag;
		drag.instance();
		drag->set_position(mm->get_position());
		drag->set_relative(mm->get_relative());
		drag->set_speed(mm->get_speed());
		main_loop->input_event(drag);
	}
}

// The emulated left button of the touch that drives the mouse.
static Ref<InputEventMouseButton> _touch_left_button(const Point2 &p_position, bool p_pressed, int p_mask) {
	Ref<InputEventMouseButton> button;
	button.instance();
	button->set_position(p_position);
	button->set_global_position(p_position);
	button->set_pressed(p_pressed);
	button->set_button_index(BUTTON_LEFT);
	button->set_button_mask(p_pressed ? (p_mask | BUTTON_MASK_LEFT) : (p_mask & ~BUTTON_MASK_LEFT));
	return button;
}

void InputDefault::_parse_touch_as_mouse(const Ref<InputEvent> &p_event) {
	Ref<InputEventScreenTouch> st = p_event;
	if (st.is_valid()) {
		bool pressed = st->is_pressed();
		if (pressed) {
			// Another touch already drives the mouse.
			if (mouse_touch_index != -1) {
				return;
			}
			mouse_touch_index = st->get_index();
		} else {
			if (st->get_index() != mouse_touch_index) {
				return;
			}
			mouse_touch_index = -1;
		}
		_parse_input_event_impl(_touch_left_button(st->get_position(), pressed, mouse_button_mask), true);
		return;
	}

	Ref<InputEventScreenDrag> sd = p_event;
	if (sd.is_null() || sd->get_index() != mouse_touch_index) {
		return;
	}
	Ref<InputEventMouseMotion> motion;
	motion.instance();
	motion->set_position(sd->get_position());
	motion->set_global_position(sd->get_position());
	motion->set_relative(sd->get_relative());
	motion->set_speed(sd->get_speed());
	motion->set_button_mask(mouse_button_mask);
	_parse_input_event_impl(motion, true);
}

void InputDefault::_parse_input_event_impl(const Ref<InputEvent> &p_event, bool p_is_emulated) {
	// Held while the main loop handles the event: script input handling runs
	// under this lock, and calls back in are fine as it is recursive.
	_THREAD_SAFE_METHOD_

	Ref<InputEventKey> k = p_event;
	if (k.is_valid() && !k->is_echo() && k->get_scancode() != 0) {
		if (k->is_pressed()) {
			pressed_keys.insert(k->get_scancode());
		} else {
			pressed_keys.erase(k->get_scancode());
		}
	}

	_parse_mouse_button(p_event, p_is_emulated);
	_parse_mouse_motion(p_event, p_is_emulated);
	if (emulate_mouse_from_touch) {
		_parse_touch_as_mouse(p_event);
	}

	Ref<InputEventJoypadButton> jb = p_event;
	if (jb.is_valid()) {
		int64_t key = _joy_key(jb->get_device(), jb->get_button_index());
		if (jb->is_pressed()) {
			pressed_joy_buttons.insert(key);
		} else {
			pressed_joy_buttons.erase(key);
		}
	}

	Ref<InputEventJoypadMotion> jm = p_event;
	if (jm.is_valid()) {
		set_joy_axis(jm->get_device(), jm->get_axis(), jm->get_axis_value());
	}

	_stamp_actions(p_event);

	if (main_loop) {
		main_loop->input_event(p_event);
	}
}

void InputDefault::ensure_touch_mouse_raised() {
	if (mouse_touch_index == -1) {
		return;
	}
	mouse_touch_index = -1;
	_parse_input_event_impl(_touch_left_button(mouse_position, false, mouse_button_mask), true);
}

// --- Platform side ---

void InputDefault::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
}

void InputDefault::iteration(float p_step) {
}

void InputDefault::set_emulate_touch(bool p_emulate) {
	emulate_touchscreen = p_emulate;
}

bool InputDefault::is_emulating_touchscreen() const {
	return emulate_touchscreen;
}

void InputDefault::set_emulate_mouse_from_touch(bool p_emulate) {
	emulate_mouse_from_touch = p_emulate;
}

bool InputDefault::is_emulating_mouse_from_touch() const {
	return emulate_mouse_from_touch;
}

// --- Cursors, warping and sensors ---

void InputDefault::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	if (last_custom_cursor == p_cursor) {
		return;
	}
	last_custom_cursor = p_cursor;
	OS::get_singleton()->set_custom_mouse_cursor(p_cursor, (OS::CursorShape)p_shape, p_hotspot);
}

void InputDefault::set_mouse_in_window(bool p_in_window) {
}

void InputDefault::warp_mouse_position(const Vector2 &p_to) {
	OS::get_singleton()->warp_mouse_position(p_to);
}

// The relative movement on one axis with a wrap's jump (a move longer than
// half the size) reduced modulo the size toward zero.
static int _unwrap_relative(float p_relative, float p_size) {
	float sign = p_relative >= 0 ? 1 : -1;
	int margin = (int)(p_size / 2);
	return (int)(Math::fmod(p_relative + sign * margin, p_size) - sign * margin);
}

Point2i InputDefault::warp_mouse_motion(const Ref<InputEventMouseMotion> &p_motion, const Rect2 &p_rect) {
	ERR_FAIL_COND_V(p_motion.is_null(), Point2i());
	Vector2 relative = p_motion->get_relative();
	// Nothing to wrap around, and the remainders below would divide by 0.
	if (p_rect.size.x <= 0 || p_rect.size.y <= 0) {
		return Point2i((int)relative.x, (int)relative.y);
	}
	Point2i result(_unwrap_relative(relative.x, p_rect.size.x), _unwrap_relative(relative.y, p_rect.size.y));

	Vector2 global = p_motion->get_global_position();
	Point2i local((int)(global.x - p_rect.position.x), (int)(global.y - p_rect.position.y));
	Point2i wrapped((int)Math::fposmod((float)local.x, p_rect.size.x), (int)Math::fposmod((float)local.y, p_rect.size.y));
	if (wrapped.x != local.x || wrapped.y != local.y) {
		Point2i origin((int)p_rect.position.x, (int)p_rect.position.y);
		OS::get_singleton()->warp_mouse_position(Vector2(wrapped.x + origin.x, wrapped.y + origin.y));
	}
	return result;
}

Vector3 InputDefault::get_gravity() const {
	_THREAD_SAFE_METHOD_
	return gravity;
}

Vector3 InputDefault::get_accelerometer() const {
	_THREAD_SAFE_METHOD_
	return accelerometer;
}

Vector3 InputDefault::get_magnetometer() const {
	_THREAD_SAFE_METHOD_
	return magnetometer;
}

Vector3 InputDefault::get_gyroscope() const {
	_THREAD_SAFE_METHOD_
	return gyroscope;
}

void InputDefault::set_gravity(const Vector3 &p_gravity) {
	_THREAD_SAFE_METHOD_
	gravity = p_gravity;
}

void InputDefault::set_accelerometer(const Vector3 &p_accel) {
	_THREAD_SAFE_METHOD_
	accelerometer = p_accel;
}

void InputDefault::set_magnetometer(const Vector3 &p_magnetometer) {
	_THREAD_SAFE_METHOD_
	magnetometer = p_magnetometer;
}

void InputDefault::set_gyroscope(const Vector3 &p_gyroscope) {
	_THREAD_SAFE_METHOD_
	gyroscope = p_gyroscope;
}

// --- Joypads ---

static const char *_joy_button_names[JOY_BUTTON_MAX] = {
	"Face Button Bottom",
	"Face Button Right",
	"Face Button Left",
	"Face Button Top",
	"L",
	"R",
	"L2",
	"R2",
	"L3",
	"R3",
	"Select",
	"Start",
	"DPAD Up",
	"DPAD Down",
	"DPAD Left",
	"DPAD Right",
};

// Axes 4 and 5 have no name; 8 and 9 none at all.
static const int _JOY_AXIS_NAMES = 8;
static const char *_joy_axis_names[_JOY_AXIS_NAMES] = {
	"Left Stick X",
	"Left Stick Y",
	"Right Stick X",
	"Right Stick Y",
	"",
	"",
	"L2",
	"R2",
};

void InputDefault::_button_event(int p_device, int p_index, bool p_pressed) {
	Ref<InputEventJoypadButton> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_button_index(p_index);
	ievent->set_pressed(p_pressed);
	parse_input_event(ievent);
}

void InputDefault::_axis_event(int p_device, int p_axis, float p_value) {
	Ref<InputEventJoypadMotion> ievent;
	ievent.instance();
	ievent->set_device(p_device);
	ievent->set_axis(p_axis);
	ievent->set_axis_value(p_value);
	parse_input_event(ievent);
}

// A pad without a GUID is known by the hex codes of its name's first 16
// characters.
static String _joy_uid_from_name(const String &p_name) {
	uint8_t codes[16];
	int count = MIN(p_name.length(), 16);
	for (int i = 0; i < count; i++) {
		codes[i] = p_name[i] & 0xFF;
	}
	return String::hex_encode_buffer(codes, count);
}

void InputDefault::joy_connection_changed(int p_idx, bool p_connected, String p_name, String p_guid) {
	_THREAD_SAFE_METHOD_
	Joypad js;
	if (p_connected) {
		js.connected = true;
		js.name = p_name;
		String uid = p_guid == "" ? _joy_uid_from_name(p_name) : p_guid;
		int mapping = fallback_mapping_index;
		// The last matching line wins.
		for (int i = 0; i < mappings.size(); i++) {
			if (mappings.get(i).guid == uid) {
				mapping = i;
				js.name = mappings.get(i).name;
			}
		}
		js.guid = uid;
		js.mapping_index = mapping;
	} else {
		_release_joypad(p_idx);
	}
	joy_names[p_idx] = js;
	emit_signal("joy_connection_changed", p_idx, p_connected);
}

void InputDefault::_release_joypad(int p_device) {
	// Held state of a removed pad would otherwise stay held for good;
	// released without events, as the pad is gone.
	for (int i = 0; i < JOY_AXIS_MAX; i++) {
		set_joy_axis(p_device, i, 0);
	}
	int64_t from = _joy_key(p_device, 0);
	int64_t to = from + (1 << 20);
	for (Map<int64_t, float>::Element *E = joy_axis_values.front(); E; E = E->next()) {
		if (E->key() >= from && E->key() < to) {
			E->get() = 0;
		}
	}
	Vector<int64_t> held;
	for (Set<int64_t>::Element *E = pressed_joy_buttons.front(); E; E = E->next()) {
		if (E->get() >= from && E->get() < to) {
			held.push_back(E->get());
		}
	}
	for (int i = 0; i < held.size(); i++) {
		pressed_joy_buttons.erase(held[i]);
	}
}

void InputDefault::joy_button(int p_device, int p_button, bool p_pressed) {
	_THREAD_SAFE_METHOD_
	ERR_FAIL_INDEX(p_button, JOY_BUTTON_STATES);
	Joypad &joy = joy_names[p_device];
	if (joy.button_states[p_button] == p_pressed) {
		return;
	}
	joy.button_states[p_button] = p_pressed;
	if (joy.mapping_index == -1) {
		_button_event(p_device, p_button, p_pressed);
		return;
	}
	const Map<int, JoyEvent>::Element *E = mappings.get(joy.mapping_index).buttons.find(p_button);
	if (!E) {
		return;
	}
	// Copied: a handler of the first event may change the database.
	JoyEvent target = E->get();
	if (target.type == TYPE_AXIS) {
		_axis_event(p_device, target.index, p_pressed ? 1.0 : 0.0);
		return;
	}
	if (target.index == JOY_L2 || target.index == JOY_R2) {
		_axis_event(p_device, target.index == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, p_pressed ? 1.0 : 0.0);
	}
	_button_event(p_device, target.index, p_pressed);
}

void InputDefault::joy_axis(int p_device, int p_axis, const JoyAxis &p_value) {
	_THREAD_SAFE_METHOD_
	ERR_FAIL_INDEX(p_axis, JOY_AXIS_MAX);
	Joypad &joy = joy_names[p_device];
	float last = joy.axis_values[p_axis];
	float v = p_value.value;

	// A change of exactly the filter passes.
	if (v == last) {
		return;
	}
	if (v > last && v < last + joy.axis_filter) {
		return;
	}
	if (v < last && v > last - joy.axis_filter) {
		return;
	}

	// A sample just on the old side of the centre first, so listeners see
	// the value pass the centre instead of jumping across it.
	float passed = v;
	if (p_value.min == 0) {
		if ((last < 0.25 || last > 0.75) && (v - 0.5) * (last - 0.5) < 0) {
			joy_axis(p_device, p_axis, JoyAxis{ 0, v < 0.5f ? 0.6f : 0.4f });
		} else if (Math::abs(last) > 0.5 && last * v < 0) {
			joy_axis(p_device, p_axis, JoyAxis{ 0, v < 0 ? 0.1f : -0.1f });
		}
		passed = v * 2 - 1;
	} else if (Math::abs(last) > 0.5 && last * v < 0) {
		joy_axis(p_device, p_axis, JoyAxis{ p_value.min, v < 0 ? 0.1f : -0.1f });
	}
	joy.axis_values[p_axis] = v;

	// Read after the recursion: its handlers may have changed the database.
	if (joy.mapping_index == -1) {
		_axis_event(p_device, p_axis, passed);
		return;
	}
	const Map<int, JoyEvent>::Element *E = mappings.get(joy.mapping_index).axes.find(p_axis);
	if (!E) {
		return;
	}
	JoyEvent target = E->get();
	if (target.type == TYPE_AXIS) {
		_axis_event(p_device, target.index, passed);
		return;
	}
	_axis_button_event(p_device, target.index, p_value);
}

// A raw axis driving a button target; works on the raw sample, not the
// stretched one.
void InputDefault::_axis_button_event(int p_device, int p_index, const JoyAxis &p_sample) {
	float v = p_sample.value;
	if (p_index == JOY_L2 || p_index == JOY_R2) {
		_axis_event(p_device, p_index == JOY_L2 ? JOY_ANALOG_L2 : JOY_ANALOG_R2, p_sample.min == 0 ? v : (v + 1) * 0.5);
	}
	if (p_index == JOY_DPAD_UP || p_index == JOY_DPAD_DOWN || p_index == JOY_DPAD_LEFT || p_index == JOY_DPAD_RIGHT) {
		bool vertical = p_index == JOY_DPAD_UP || p_index == JOY_DPAD_DOWN;
		int negative = vertical ? JOY_DPAD_UP : JOY_DPAD_LEFT;
		int positive = vertical ? JOY_DPAD_DOWN : JOY_DPAD_RIGHT;
		if (v < 0) {
			if (!is_joy_button_pressed(p_device, negative)) {
				_button_event(p_device, negative, true);
			}
		} else if (v > 0) {
			if (!is_joy_button_pressed(p_device, positive)) {
				_button_event(p_device, positive, true);
			}
		} else {
			if (is_joy_button_pressed(p_device, negative)) {
				_button_event(p_device, negative, false);
			}
			if (is_joy_button_pressed(p_device, positive)) {
				_button_event(p_device, positive, false);
			}
		}
		return;
	}
	float threshold = p_sample.min == 0 ? 0.5 : 0;
	bool pressed = v > threshold;
	if (pressed != is_joy_button_pressed(p_device, p_index)) {
		_button_event(p_device, p_index, pressed);
	}
}

void InputDefault::joy_hat(int p_device, int p_val) {
	_THREAD_SAFE_METHOD_
	Joypad &joy = joy_names[p_device];
	const JoyEvent *targets = joy.mapping_index == -1 ? default_hat_map : mappings.get(joy.mapping_index).hats;
	int changed = p_val ^ joy.hat_state;
	joy.hat_state = p_val;

	static const int bits[HAT_MAX] = { HAT_MASK_UP, HAT_MASK_RIGHT, HAT_MASK_DOWN, HAT_MASK_LEFT };
	// Copied: a handler of the events may change the database.
	JoyEvent hats[HAT_MAX];
	for (int i = 0; i < HAT_MAX; i++) {
		hats[i] = targets[i];
	}
	for (int i = 0; i < HAT_MAX; i++) {
		if (changed & bits[i]) {
			_button_event(p_device, hats[i].index, (p_val & bits[i]) != 0);
		}
	}
}

int InputDefault::get_unused_joy_id() {
	for (int i = 0; i < JOYPADS_MAX; i++) {
		const Map<int, Joypad>::Element *E = joy_names.find(i);
		if (!E || !E->get().connected) {
			return i;
		}
	}
	return -1;
}

String InputDefault::get_joy_name(int p_idx) {
	_THREAD_SAFE_METHOD_
	return joy_names[p_idx].name;
}

Array InputDefault::get_connected_joypads() {
	Array ret;
	for (const Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().connected) {
			ret.push_back(E->key());
		}
	}
	return ret;
}

bool InputDefault::is_joy_known(int p_device) {
	return OS::get_singleton()->is_joy_known(p_device);
}

String InputDefault::get_joy_guid(int p_device) const {
	return OS::get_singleton()->get_joy_guid(p_device);
}

bool InputDefault::is_joy_mapped(int p_device) {
	int mapping = joy_names[p_device].mapping_index;
	return mapping != -1 && mapping != fallback_mapping_index;
}

String InputDefault::get_joy_guid_remapped(int p_device) const {
	ERR_FAIL_COND_V(!joy_names.has(p_device), "");
	return joy_names.find(p_device)->get().guid;
}

// --- Vibration ---

void InputDefault::start_joy_vibration(int p_device, float p_weak_magnitude, float p_strong_magnitude, float p_duration) {
	_THREAD_SAFE_METHOD_
	if (p_weak_magnitude < 0.f || p_weak_magnitude > 1.f || p_strong_magnitude < 0.f || p_strong_magnitude > 1.f) {
		return;
	}
	VibrationInfo vibration;
	vibration.weak_magnitude = p_weak_magnitude;
	vibration.strong_magnitude = p_strong_magnitude;
	vibration.duration = p_duration;
	vibration.timestamp = OS::get_singleton()->get_ticks_usec();
	vibrations[p_device] = vibration;
}

void InputDefault::stop_joy_vibration(int p_device) {
	_THREAD_SAFE_METHOD_
	VibrationInfo vibration;
	vibration.timestamp = OS::get_singleton()->get_ticks_usec();
	vibrations[p_device] = vibration;
}

Vector2 InputDefault::get_joy_vibration_strength(int p_device) {
	const Map<int, VibrationInfo>::Element *E = vibrations.find(p_device);
	if (!E) {
		return Vector2();
	}
	return Vector2(E->get().weak_magnitude, E->get().strong_magnitude);
}

float InputDefault::get_joy_vibration_duration(int p_device) {
	const Map<int, VibrationInfo>::Element *E = vibrations.find(p_device);
	return E ? E->get().duration : 0;
}

uint64_t InputDefault::get_joy_vibration_timestamp(int p_device) {
	const Map<int, VibrationInfo>::Element *E = vibrations.find(p_device);
	return E ? E->get().timestamp : 0;
}

// --- Name tables ---

String InputDefault::get_joy_button_string(int p_button) {
	ERR_FAIL_INDEX_V(p_button, JOY_BUTTON_MAX, "");
	return _joy_button_names[p_button];
}

int InputDefault::get_joy_button_index_from_string(String p_button) {
	for (int i = 0; i < JOY_BUTTON_MAX; i++) {
		if (p_button == _joy_button_names[i]) {
			return i;
		}
	}
	ERR_FAIL_V(-1);
}

String InputDefault::get_joy_axis_string(int p_axis) {
	ERR_FAIL_INDEX_V(p_axis, JOY_AXIS_MAX, "");
	if (p_axis >= _JOY_AXIS_NAMES) {
		return "";
	}
	return _joy_axis_names[p_axis];
}

int InputDefault::get_joy_axis_index_from_string(String p_axis) {
	for (int i = 0; i < _JOY_AXIS_NAMES; i++) {
		if (p_axis == _joy_axis_names[i]) {
			return i;
		}
	}
	return -1;
}

// --- Mapping database ---

// The target names of a mapping line; anything else skips its field.
static const struct {
	const char *name;
	int type;
	int index;
} _joy_targets[] = {
	{ "a", InputDefault::TYPE_BUTTON, JOY_BUTTON_0 },
	{ "b", InputDefault::TYPE_BUTTON, JOY_BUTTON_1 },
	{ "x", InputDefault::TYPE_BUTTON, JOY_BUTTON_2 },
	{ "y", InputDefault::TYPE_BUTTON, JOY_BUTTON_3 },
	{ "leftshoulder", InputDefault::TYPE_BUTTON, JOY_L },
	{ "rightshoulder", InputDefault::TYPE_BUTTON, JOY_R },
	{ "lefttrigger", InputDefault::TYPE_BUTTON, JOY_L2 },
	{ "righttrigger", InputDefault::TYPE_BUTTON, JOY_R2 },
	{ "leftstick", InputDefault::TYPE_BUTTON, JOY_L3 },
	{ "rightstick", InputDefault::TYPE_BUTTON, JOY_R3 },
	{ "back", InputDefault::TYPE_BUTTON, JOY_SELECT },
	{ "start", InputDefault::TYPE_BUTTON, JOY_START },
	{ "dpup", InputDefault::TYPE_BUTTON, JOY_DPAD_UP },
	{ "dpdown", InputDefault::TYPE_BUTTON, JOY_DPAD_DOWN },
	{ "dpleft", InputDefault::TYPE_BUTTON, JOY_DPAD_LEFT },
	{ "dpright", InputDefault::TYPE_BUTTON, JOY_DPAD_RIGHT },
	// The guide button sits past the named buttons.
	{ "guide", InputDefault::TYPE_BUTTON, JOY_BUTTON_MAX },
	{ "leftx", InputDefault::TYPE_AXIS, JOY_ANALOG_LX },
	{ "lefty", InputDefault::TYPE_AXIS, JOY_ANALOG_LY },
	{ "rightx", InputDefault::TYPE_AXIS, JOY_ANALOG_RX },
	{ "righty", InputDefault::TYPE_AXIS, JOY_ANALOG_RY },
};

static InputDefault::JoyEvent _find_joy_target(const String &p_name) {
	InputDefault::JoyEvent ret;
	ret.type = -1;
	for (const auto &target : _joy_targets) {
		if (p_name == target.name) {
			ret.type = target.type;
			ret.index = target.index;
			break;
		}
	}
	return ret;
}

// The hat direction of a hat bit, -1 for anything else (0 included).
static int _hat_direction(int p_bit) {
	switch (p_bit) {
		case InputDefault::HAT_MASK_UP:
			return InputDefault::HAT_UP;
		case InputDefault::HAT_MASK_RIGHT:
			return InputDefault::HAT_RIGHT;
		case InputDefault::HAT_MASK_DOWN:
			return InputDefault::HAT_DOWN;
		case InputDefault::HAT_MASK_LEFT:
			return InputDefault::HAT_LEFT;
	}
	return -1;
}

// One "target:source" field into p_mapping; unusable fields are skipped.
static void _parse_mapping_field(const String &p_field, InputDefault::JoyDeviceMapping &p_mapping) {
	String output = p_field.get_slice(":", 0).replace(" ", "");
	String input = p_field.get_slice(":", 1).replace(" ", "");
	InputDefault::JoyEvent target = _find_joy_target(output);
	if (target.type == -1 || input.length() < 1) {
		return;
	}
	switch (input[0]) {
		case 'a':
			p_mapping.axes[input.substr(1, input.length() - 1).to_int()] = target;
			break;
		case 'b':
			p_mapping.buttons[input.substr(1, input.length() - 1).to_int()] = target;
			break;
		case 'h': {
			// The hat number before the "." is not looked at.
			int dir = _hat_direction(input.get_slice(".", 1).to_int());
			if (dir != -1) {
				p_mapping.hats[dir].type = target.type;
				p_mapping.hats[dir].index = target.index;
			}
		} break;
		default:
			break;
	}
}

void InputDefault::parse_mapping(String p_mapping) {
	_THREAD_SAFE_METHOD_
	JoyDeviceMapping mapping;
	for (int i = 0; i < HAT_MAX; i++) {
		mapping.hats[i].index = 1024 + i;
	}
	Vector<String> entry = p_mapping.split(",");
	mapping.guid = entry.size() > 0 ? entry[0] : String();
	mapping.name = entry.size() > 1 ? entry[1] : String();
	for (int i = 2; i < entry.size(); i++) {
		if (entry[i].empty()) {
			continue;
		}
		_parse_mapping_field(entry[i], mapping);
	}
	mappings.push_back(mapping);
}

void InputDefault::add_joy_mapping(String p_mapping, bool p_update_existing) {
	parse_mapping(p_mapping);
	if (!p_update_existing) {
		return;
	}
	String uid = p_mapping.get_slice(",", 0);
	// Only the records there are: looking ids up from 0 until the count is
	// reached never ends past a negative id, and fills every gap below a
	// huge one that a script asked about.
	for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().guid == uid) {
			E->get().mapping_index = mappings.size() - 1;
		}
	}
}

void InputDefault::remove_joy_mapping(String p_guid) {
	// Old position -> new position, -1 for the removed entries.
	Vector<int> new_index;
	new_index.resize(mappings.size());
	int kept = 0;
	for (int i = 0; i < mappings.size(); i++) {
		new_index.set(i, mappings.get(i).guid == p_guid ? -1 : kept++);
	}
	for (int i = mappings.size() - 1; i >= 0; i--) {
		if (mappings.get(i).guid == p_guid) {
			mappings.remove(i);
		}
	}
	// Every record there is, as add_joy_mapping walks them.
	for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		if (E->get().guid == p_guid) {
			E->get().mapping_index = -1;
		}
	}
	_remap_positions(new_index);
}

void InputDefault::_remap_positions(const Vector<int> &p_new_index) {
	// Removal shifts the entries behind; every position follows its entry
	// so that none names another pad's line or lies past the end.
	for (Map<int, Joypad>::Element *E = joy_names.front(); E; E = E->next()) {
		int &index = E->get().mapping_index;
		if (index >= 0 && index < p_new_index.size()) {
			index = p_new_index[index];
		}
	}
	if (fallback_mapping_index >= 0 && fallback_mapping_index < p_new_index.size()) {
		fallback_mapping_index = p_new_index[fallback_mapping_index];
	}
}

void InputDefault::set_fallback_mapping(String p_guid) {
	for (int i = 0; i < mappings.size(); i++) {
		if (mappings.get(i).guid == p_guid) {
			fallback_mapping_index = i;
			return;
		}
	}
}

void InputDefault::_load_mappings() {
	// Lines from the environment come first, so a built-in line for the same
	// pad wins at connection.
	String env_mapping = OS::get_singleton()->get_environment("SDL_GAMECONTROLLERCONFIG");
	if (env_mapping != "") {
		Vector<String> entries = env_mapping.split("\n");
		for (int i = 0; i < entries.size(); i++) {
			if (entries[i] == "") {
				continue;
			}
			parse_mapping(entries[i]);
		}
	}
	for (int i = 0; DefaultControllerMappings::mappings[i]; i++) {
		parse_mapping(DefaultControllerMappings::mappings[i]);
	}
}

// --- Life cycle ---

InputDefault::InputDefault() {
	default_hat_map[HAT_UP].index = JOY_DPAD_UP;
	default_hat_map[HAT_RIGHT].index = JOY_DPAD_RIGHT;
	default_hat_map[HAT_DOWN].index = JOY_DPAD_DOWN;
	default_hat_map[HAT_LEFT].index = JOY_DPAD_LEFT;
	_load_mappings();
}

InputDefault::~InputDefault() {
}
