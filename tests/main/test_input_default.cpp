#include "main/input_default.h"

#include "core/class_db.h"
#include "core/method_bind.h"
#include "core/os/keyboard.h"

#include "main/input_fixture.h"
#include "support/error_capture.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace {

Ref<InputEventMouseButton> mouse_button(int p_index, bool p_pressed, Vector2 p_pos = Vector2(), bool p_double = false) {
	Ref<InputEventMouseButton> mb;
	mb.instance();
	mb->set_button_index(p_index);
	mb->set_pressed(p_pressed);
	mb->set_position(p_pos);
	mb->set_global_position(p_pos);
	mb->set_doubleclick(p_double);
	return mb;
}

Ref<InputEventScreenTouch> touch(int p_index, bool p_pressed) {
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_index(p_index);
	st->set_pressed(p_pressed);
	st->set_position(Vector2(5, 6));
	return st;
}

Ref<InputEventKey> key(uint32_t p_scancode, bool p_pressed, bool p_echo = false) {
	Ref<InputEventKey> k;
	k.instance();
	k->set_scancode(p_scancode);
	k->set_pressed(p_pressed);
	k->set_echo(p_echo);
	return k;
}

Ref<InputEventMouseMotion> motion(Vector2 p_global, Vector2 p_relative) {
	Ref<InputEventMouseMotion> mm;
	mm.instance();
	mm->set_global_position(p_global);
	mm->set_relative(p_relative);
	return mm;
}

std::string class_of(const Ref<InputEvent> &p_event) {
	return p_event->get_class().utf8().get_data();
}

} // namespace

TEST_F(InputDefaultTest, MouseMaskFollowsButtonsAndSkipsDoubleClicks) {
	input->parse_input_event(mouse_button(BUTTON_LEFT, true, Vector2(3, 4)));
	EXPECT_EQ(input->get_mouse_button_mask(), 1);
	input->parse_input_event(mouse_button(BUTTON_RIGHT, true, Vector2(3, 4)));
	EXPECT_EQ(input->get_mouse_button_mask(), 3);

	input->parse_input_event(mouse_button(BUTTON_MIDDLE, true, Vector2(50, 60), true));
	EXPECT_EQ(input->get_mouse_button_mask(), 3);
	EXPECT_EQ(input->get_mouse_position(), Vector2(3, 4));
	EXPECT_EQ(take_events().size(), 3u);

	// Numbers without a bit leave the mask alone and read as not pressed.
	for (int index : { 0, -1, 33, 40 }) {
		SCOPED_TRACE(index);
		input->parse_input_event(mouse_button(index, true));
		EXPECT_EQ(input->get_mouse_button_mask(), 3);
		EXPECT_FALSE(input->is_mouse_button_pressed(index));
	}
	EXPECT_TRUE(input->is_mouse_button_pressed(BUTTON_RIGHT));
	input->parse_input_event(mouse_button(32, true));
	EXPECT_TRUE(input->is_mouse_button_pressed(32));
}

TEST_F(InputDefaultTest, NullEventIsRefused) {
	ErrorCapture capture;
	input->parse_input_event(Ref<InputEvent>());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_event.is_null() ' is true.");
	EXPECT_TRUE(loop->events.empty());
}

TEST_F(InputDefaultTest, KeyStateIgnoresEchoes) {
	input_map->add_action("act");
	input_map->action_add_event("act", key(KEY_A, false));

	// An echo neither holds the key nor stamps the action.
	input->parse_input_event(key(KEY_A, true, true));
	EXPECT_FALSE(input->is_key_pressed(KEY_A));
	EXPECT_FALSE(input->is_action_pressed("act"));

	input->parse_input_event(key(KEY_A, true));
	input->parse_input_event(key(KEY_A, false, true));
	EXPECT_TRUE(input->is_key_pressed(KEY_A));
	EXPECT_TRUE(input->is_action_pressed("act"));
	input->parse_input_event(key(KEY_A, false));
	EXPECT_FALSE(input->is_key_pressed(KEY_A));
	EXPECT_FALSE(input->is_action_pressed("act"));

	// Scancode 0 holds nothing, yet still reaches the main loop.
	input->parse_input_event(key(0, true));
	EXPECT_FALSE(input->is_key_pressed(0));
	EXPECT_EQ(take_events().size(), 5u);
}

TEST_F(InputDefaultTest, TouchEmulationSendsTouchBeforeTheLeftButton) {
	EXPECT_FALSE(OS::get_singleton()->has_touchscreen_ui_hint());
	input->set_emulate_touch(true);
	EXPECT_TRUE(OS::get_singleton()->has_touchscreen_ui_hint());

	input->parse_input_event(mouse_button(BUTTON_LEFT, true, Vector2(7, 8)));
	std::vector<Ref<InputEvent>> events = take_events();
	ASSERT_EQ(events.size(), 2u);
	Ref<InputEventScreenTouch> st = events[0];
	ASSERT_TRUE(st.is_valid());
	EXPECT_EQ(st->get_index(), 0);
	EXPECT_TRUE(st->is_pressed());
	EXPECT_EQ(st->get_position(), Vector2(7, 8));
	EXPECT_EQ(class_of(events[1]), "InputEventMouseButton");

	input->parse_input_event(mouse_button(BUTTON_RIGHT, true));
	events = take_events();
	ASSERT_EQ(events.size(), 1u);
	EXPECT_EQ(class_of(events[0]), "InputEventMouseButton");
}

TEST_F(InputDefaultTest, MouseFromTouchFollowsTheFirstTouchOnly) {
	input->set_emulate_mouse_from_touch(true);

	input->parse_input_event(touch(0, true));
	std::vector<Ref<InputEvent>> events = take_events();
	ASSERT_EQ(events.size(), 2u);
	Ref<InputEventMouseButton> mb = events[0];
	ASSERT_TRUE(mb.is_valid());
	EXPECT_EQ(mb->get_button_index(), BUTTON_LEFT);
	EXPECT_TRUE(mb->is_pressed());
	EXPECT_EQ(mb->get_global_position(), Vector2(5, 6));
	EXPECT_EQ(class_of(events[1]), "InputEventScreenTouch");
	EXPECT_EQ(input->get_mouse_button_mask(), 1);

	input->parse_input_event(touch(1, true));
	input->parse_input_event(touch(1, false));
	EXPECT_EQ(take_events().size(), 2u);

	input->ensure_touch_mouse_raised();
	events = take_events();
	ASSERT_EQ(events.size(), 1u);
	mb = events[0];
	ASSERT_TRUE(mb.is_valid());
	EXPECT_FALSE(mb->is_pressed());
	EXPECT_EQ(input->get_mouse_button_mask(), 0);
	input->ensure_touch_mouse_raised();
	EXPECT_TRUE(take_events().empty());
}

TEST_F(InputDefaultTest, DragsFollowTheirEmulation) {
	input->set_emulate_touch(true);
	input->set_emulate_mouse_from_touch(true);
	auto classes = [this]() {
		std::vector<std::string> out;
		for (const Ref<InputEvent> &event : take_events()) {
			out.push_back(class_of(event));
		}
		return out;
	};
	auto drag = [](int p_index, Vector2 p_pos) {
		Ref<InputEventScreenDrag> sd;
		sd.instance();
		sd->set_index(p_index);
		sd->set_position(p_pos);
		sd->set_relative(Vector2(1, 2));
		return sd;
	};

	// The emulated mouse events never make touch events of their own.
	input->parse_input_event(touch(0, true));
	EXPECT_EQ(classes(), std::vector<std::string>({ "InputEventMouseButton", "InputEventScreenTouch" }));
	input->parse_input_event(drag(0, Vector2(40, 50)));
	EXPECT_EQ(classes(), std::vector<std::string>({ "InputEventMouseMotion", "InputEventScreenDrag" }));
	EXPECT_EQ(input->get_mouse_position(), Vector2(40, 50));
	input->parse_input_event(drag(1, Vector2(90, 90)));
	EXPECT_EQ(classes(), std::vector<std::string>({ "InputEventScreenDrag" }));
	EXPECT_EQ(input->get_mouse_position(), Vector2(40, 50));

	// A real motion with the left button held drags touch 0 first.
	Ref<InputEventMouseMotion> mm = motion(Vector2(60, 70), Vector2(3, 4));
	mm->set_position(Vector2(6, 7));
	mm->set_button_mask(BUTTON_MASK_LEFT);
	input->parse_input_event(mm);
	std::vector<Ref<InputEvent>> events = take_events();
	ASSERT_EQ(events.size(), 2u);
	Ref<InputEventScreenDrag> sd = events[0];
	ASSERT_TRUE(sd.is_valid());
	EXPECT_EQ(sd->get_index(), 0);
	EXPECT_EQ(sd->get_position(), Vector2(6, 7));
	EXPECT_EQ(sd->get_relative(), Vector2(3, 4));
	mm->set_button_mask(0);
	input->parse_input_event(mm);
	EXPECT_EQ(classes(), std::vector<std::string>({ "InputEventMouseMotion" }));
}

TEST_F(InputDefaultTest, MainLoopHandlesEventsUnderTheLock) {
	std::atomic<bool> other_done(false);
	std::thread other;
	bool inner_seen = false;
	loop->on_event = [&](const Ref<InputEvent> &p_event) {
		Ref<InputEventKey> k = p_event;
		if (k.is_valid() && k->get_scancode() == KEY_B) {
			inner_seen = true;
			return;
		}
		// The same thread comes back in: the lock is recursive.
		EXPECT_TRUE(input->is_key_pressed(KEY_A));
		input->parse_input_event(key(KEY_B, true));
		// Another thread waits until the event is handled.
		other = std::thread([&]() {
			input->is_key_pressed(KEY_A);
			other_done = true;
		});
		std::this_thread::sleep_for(std::chrono::milliseconds(50));
		EXPECT_FALSE(other_done);
	};
	input->parse_input_event(key(KEY_A, true));
	ASSERT_TRUE(other.joinable());
	other.join();
	EXPECT_TRUE(other_done);
	EXPECT_TRUE(inner_seen);
	EXPECT_TRUE(input->is_key_pressed(KEY_B));
}

TEST_F(InputDefaultTest, ActionOfTwoKeysIsReleasedByEither) {
	input_map->add_action("jump");
	input_map->action_add_event("jump", key(KEY_A, false));
	input_map->action_add_event("jump", key(KEY_B, false));

	input->parse_input_event(key(KEY_A, true));
	input->parse_input_event(key(KEY_B, true));
	EXPECT_TRUE(input->is_action_pressed("jump"));
	input->parse_input_event(key(KEY_A, false));
	EXPECT_FALSE(input->is_action_pressed("jump"));
	EXPECT_TRUE(input->is_action_just_released("jump"));
}

TEST_F(InputDefaultTest, ActionIsJustPressedUntilItsFrameCountAdvances) {
	set_idle_frames(10);
	set_physics_frames(4);
	input->action_press("fire");
	EXPECT_TRUE(input->is_action_just_pressed("fire"));
	EXPECT_FALSE(input->is_action_just_released("fire"));

	set_in_physics_frame(true);
	EXPECT_TRUE(input->is_action_just_pressed("fire"));
	set_physics_frames(5);
	EXPECT_FALSE(input->is_action_just_pressed("fire"));

	set_in_physics_frame(false);
	set_idle_frames(11);
	EXPECT_FALSE(input->is_action_just_pressed("fire"));
	EXPECT_TRUE(input->is_action_pressed("fire"));
	EXPECT_FALSE(input->is_action_just_pressed("never"));
}

TEST_F(InputDefaultTest, SpeedTrackFoldsMotionInSlices) {
	InputDefault::SpeedTrack track;
	os->ticks += 100000;
	track.update(Vector2(10, 0));
	EXPECT_NEAR(track.speed.x, 66.667, 0.01);
	EXPECT_EQ(track.speed.y, 0);

	// Less than a slice pending: the estimate waits.
	os->ticks += 50000;
	track.update(Vector2(100, 0));
	EXPECT_NEAR(track.speed.x, 66.667, 0.01);

	// The elapsed microseconds are counted modulo 2^32: a jump of 2^32 plus
	// 0.1 s reads as 0.1 s, not as the 3 s cap.
	InputDefault::SpeedTrack wrapped;
	os->ticks += (uint64_t(1) << 32) + 100000;
	wrapped.update(Vector2(10, 0));
	EXPECT_NEAR(wrapped.speed.x, 66.667, 0.01);
}

TEST_F(InputDefaultTest, WarpMouseMotionWrapsAroundTheRect) {
	struct Case {
		Rect2 rect;
		Vector2 global, relative;
		Point2i result;
		bool warps;
		Vector2 warp_to;
	};
	const Case cases[] = {
		{ Rect2(0, 0, 100, 100), Vector2(150, 20), Vector2(30, 0), Point2i(30, 0), true, Vector2(50, 20) },
		{ Rect2(0, 0, 100, 100), Vector2(10, 20), Vector2(-90, 0), Point2i(10, 0), false, Vector2() },
		{ Rect2(0, 0, 100, 100), Vector2(-100, 20), Vector2(0, 0), Point2i(0, 0), true, Vector2(100, 20) },
		{ Rect2(10, 10, 100, 100), Vector2(50, 5), Vector2(0, -2.5), Point2i(0, -2), true, Vector2(50, 105) },
		// No size to wrap around: the movement comes back truncated.
		{ Rect2(0, 0, 0, 100), Vector2(150, 20), Vector2(12.7, -3.2), Point2i(12, -3), false, Vector2() },
		{ Rect2(0, 0, 100, -5), Vector2(150, 20), Vector2(1, 1), Point2i(1, 1), false, Vector2() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.global.x << "," << c.global.y);
		os->warps.clear();
		Point2i result = input->warp_mouse_motion(motion(c.global, c.relative), c.rect);
		EXPECT_EQ(result.x, c.result.x);
		EXPECT_EQ(result.y, c.result.y);
		ASSERT_EQ(os->warps.size(), c.warps ? 1u : 0u);
		if (c.warps) {
			EXPECT_EQ(os->warps[0], c.warp_to);
		}
	}
}

TEST_F(InputDefaultTest, SensorsAndWarpsGoThroughAsGiven) {
	EXPECT_EQ(input->get_gravity(), Vector3());
	EXPECT_EQ(input->get_gyroscope(), Vector3());
	input->set_gravity(Vector3(0, -9.8, 0));
	input->set_accelerometer(Vector3(1, 0, 0));
	input->set_magnetometer(Vector3(0, 0, 2));
	input->set_gyroscope(Vector3(3, 0, 0));
	EXPECT_EQ(input->get_gravity(), Vector3(0, -9.8, 0));
	EXPECT_EQ(input->get_accelerometer(), Vector3(1, 0, 0));
	EXPECT_EQ(input->get_magnetometer(), Vector3(0, 0, 2));
	EXPECT_EQ(input->get_gyroscope(), Vector3(3, 0, 0));

	input->warp_mouse_position(Vector2(12.5, 7));
	ASSERT_EQ(os->warps.size(), 1u);
	EXPECT_EQ(os->warps[0], Vector2(12.5, 7));
}

TEST_F(InputDefaultTest, CustomCursorIgnoresTheImageAlreadySet) {
	Ref<Resource> a;
	a.instance();
	Ref<Resource> b;
	b.instance();

	input->set_custom_mouse_cursor(a);
	input->set_custom_mouse_cursor(a, Input::CURSOR_IBEAM);
	input->set_custom_mouse_cursor(b, Input::CURSOR_IBEAM, Vector2(2, 3));
	input->set_custom_mouse_cursor(Ref<Resource>());
	input->set_custom_mouse_cursor(b);

	ASSERT_EQ(os->cursor_calls.size(), 4u);
	EXPECT_EQ(os->cursor_calls[0].image, a);
	EXPECT_EQ(os->cursor_calls[0].shape, OS::CURSOR_ARROW);
	EXPECT_EQ(os->cursor_calls[1].image, b);
	EXPECT_EQ(os->cursor_calls[1].shape, OS::CURSOR_IBEAM);
	EXPECT_EQ(os->cursor_calls[1].hotspot, Vector2(2, 3));
	EXPECT_TRUE(os->cursor_calls[2].image.is_null());
	EXPECT_EQ(os->cursor_calls[3].image, b);
	os->cursor_calls.clear();
}

TEST_F(InputDefaultTest, ScriptApiLeavesNativeOnlyMembersUnbound) {
	EXPECT_EQ(std::string(input->get_class().utf8().get_data()), "InputDefault");
	EXPECT_EQ(Input::get_singleton(), input);
	for (const char *name : { "get_mouse_position", "get_joy_vibration_timestamp", "warp_mouse_motion",
				 "is_emulating_touchscreen", "is_emulating_mouse_from_touch", "set_mouse_in_window" }) {
		SCOPED_TRACE(name);
		EXPECT_FALSE(ClassDB::has_method("Input", name));
	}
	EXPECT_TRUE(ClassDB::has_method("Input", "parse_input_event"));
	EXPECT_TRUE(ClassDB::has_signal("Input", "joy_connection_changed"));

	MethodBind *vibrate = ClassDB::get_method("Input", "start_joy_vibration");
	ASSERT_NE(vibrate, nullptr);
	Variant duration = vibrate->get_default_argument(3);
	EXPECT_EQ(duration.get_type(), Variant::INT);
	EXPECT_EQ((int)duration, 0);

	MethodBind *mode = ClassDB::get_method("Input", "get_mouse_mode");
	ASSERT_NE(mode, nullptr);
	EXPECT_EQ(std::string(mode->get_return_info().class_name.operator String().utf8().get_data()), "Input.MouseMode");
}

TEST_F(InputDefaultTest, ScriptCallsReachTheImplementation) {
	auto call = [this](const char *p_method, std::vector<Variant> p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> argptrs;
		for (const Variant &arg : p_args) {
			argptrs.push_back(&arg);
		}
		return input->call(p_method, argptrs.data(), (int)argptrs.size(), r_error);
	};
	Variant::CallError error;

	input->parse_input_event(key(KEY_A, true));
	EXPECT_TRUE((bool)call("is_key_pressed", { KEY_A }, error));
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);

	for (const char *name : { "get_mouse_position", "warp_mouse_motion", "get_joy_vibration_timestamp" }) {
		SCOPED_TRACE(name);
		call(name, {}, error);
		EXPECT_EQ(error.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	}

	// Three arguments: the duration is the default 0.
	input->start_joy_vibration(0, 1, 1, 5);
	call("start_joy_vibration", { 0, 0.5, 0.25 }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(input->get_joy_vibration_duration(0), 0);
	EXPECT_EQ(input->get_joy_vibration_strength(0), Vector2(0.5, 0.25));

	// Only an image: the arrow with its hotspot at the corner.
	Ref<Resource> image;
	image.instance();
	call("set_custom_mouse_cursor", { image }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(os->cursor_calls.size(), 1u);
	EXPECT_EQ(os->cursor_calls[0].shape, OS::CURSOR_ARROW);
	EXPECT_EQ(os->cursor_calls[0].hotspot, Vector2());
	os->cursor_calls.clear();
}

TEST_F(InputDefaultTest, MouseModeOutsideTheFourIsRefused) {
	input->set_mouse_mode(Input::MOUSE_MODE_CAPTURED);
	EXPECT_EQ(input->get_mouse_mode(), Input::MOUSE_MODE_CAPTURED);
	ErrorCapture capture;
	input->set_mouse_mode((Input::MouseMode)4);
	input->set_mouse_mode((Input::MouseMode)-1);
	EXPECT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(input->get_mouse_mode(), Input::MOUSE_MODE_CAPTURED);
}
