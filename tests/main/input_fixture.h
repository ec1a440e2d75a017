#ifndef TESTS_MAIN_INPUT_FIXTURE_H
#define TESTS_MAIN_INPUT_FIXTURE_H

// A fresh InputDefault per test over a test OS whose clock, environment,
// cursor and pointer warps the test controls, with an Engine, an action
// table and a main loop that records every event it receives.

#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"

#include "support/test_os.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

// Replaces the program's test OS while it lives.
class InputTestOS : public TestOS {
	OS *previous;

public:
	struct CursorCall {
		Ref<Resource> image;
		CursorShape shape;
		Vector2 hotspot;
	};

	std::map<std::string, std::string> env;
	uint64_t ticks = 5000000;
	std::vector<CursorCall> cursor_calls;
	std::vector<Vector2> warps;

	bool has_environment(const String &p_var) const override { return env.count(p_var.utf8().get_data()) > 0; }
	String get_environment(const String &p_var) const override {
		auto it = env.find(p_var.utf8().get_data());
		return it == env.end() ? String() : String::utf8(it->second.c_str());
	}
	uint64_t get_ticks_usec() const override { return ticks; }
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {
		cursor_calls.push_back({ p_cursor, p_shape, p_hotspot });
	}
	void warp_mouse_position(const Vector2 &p_to) override { warps.push_back(p_to); }
	MouseMode mouse_mode = MOUSE_MODE_VISIBLE;
	void set_mouse_mode(MouseMode p_mode) override { mouse_mode = p_mode; }
	MouseMode get_mouse_mode() const override { return mouse_mode; }

	InputTestOS() :
			previous(TestOS::get()) {}
	// The base destructor leaves a singleton that is not itself alone.
	~InputTestOS() { singleton = previous; }
};

class RecordingLoop : public MainLoop {
	ZVCLASS(RecordingLoop, MainLoop);

public:
	std::vector<Ref<InputEvent>> events;
	// Runs on each event after it is recorded, while the input lock is held.
	std::function<void(const Ref<InputEvent> &)> on_event;
	void input_event(const Ref<InputEvent> &p_event) override {
		events.push_back(p_event);
		if (on_event) {
			on_event(p_event);
		}
	}
};

// The frame loop owns the engine's counters; these set them for the tests.
void set_engine_idle_frames(Engine *p_engine, uint64_t p_frames);
void set_engine_physics_frames(Engine *p_engine, uint64_t p_frames);
void set_engine_in_physics_frame(Engine *p_engine, bool p_in);

class InputDefaultTest : public testing::Test {
protected:
	InputTestOS *os = nullptr;
	Engine *engine = nullptr;
	InputMap *input_map = nullptr;
	RecordingLoop *loop = nullptr;
	InputDefault *input = nullptr;

	void SetUp() override {
		os = new InputTestOS;
		engine = memnew(Engine);
		input_map = memnew(InputMap);
		loop = memnew(RecordingLoop);
		input = memnew(InputDefault);
		input->set_main_loop(loop);
	}
	void TearDown() override {
		memdelete(input);
		memdelete(loop);
		memdelete(input_map);
		memdelete(engine);
		delete os;
	}

	void set_idle_frames(uint64_t p_frames) { set_engine_idle_frames(engine, p_frames); }
	void set_physics_frames(uint64_t p_frames) { set_engine_physics_frames(engine, p_frames); }
	void set_in_physics_frame(bool p_in) { set_engine_in_physics_frame(engine, p_in); }

	// The events the loop got since the last call, then forgets them.
	std::vector<Ref<InputEvent>> take_events() {
		std::vector<Ref<InputEvent>> out;
		out.swap(loop->events);
		return out;
	}
};

#endif // TESTS_MAIN_INPUT_FIXTURE_H
