#ifndef TESTS_OS_X11_TEST_HELPERS_H
#define TESTS_OS_X11_TEST_HELPERS_H

// An X11 OS over a plain window of the fixture's Xvfb, with no GL context,
// visual server or audio: the window-side set-up of initialize, a real
// InputDefault over an Engine and an action table, and a main loop that
// records what it receives. A second connection plays the other clients.

#include "core/engine.h"
#include "core/input_map.h"
#include "core/os/input_event.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "platform/x11/os_x11.h"

#include "support/xvfb_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
// X.h names a query class CursorShape; the engine names its shapes so.
#undef CursorShape

#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class RecordingMainLoop : public MainLoop {
	ZVCLASS(RecordingMainLoop, MainLoop);

public:
	std::vector<Ref<InputEvent>> events;
	std::vector<int> notifications;
	std::vector<std::vector<std::string>> drops;

	void _notification(int p_what) { notifications.push_back(p_what); }
	void input_event(const Ref<InputEvent> &p_event) override { events.push_back(p_event); }
	void drop_files(const Vector<String> &p_files, int p_from_screen) override {
		std::vector<std::string> files;
		for (int i = 0; i < p_files.size(); i++) {
			files.push_back(p_files[i].utf8().get_data());
		}
		drops.push_back(files);
	}

	template <class T>
	std::vector<Ref<T>> events_of() const {
		std::vector<Ref<T>> out;
		for (const Ref<InputEvent> &e : events) {
			Ref<T> t = e;
			if (t.is_valid()) {
				out.push_back(t);
			}
		}
		return out;
	}
};

struct SavedOSSingletonX11 {
	OS *previous = OS::get_singleton();
};

class TestOSX11 : private SavedOSSingletonX11, public OS_X11 {
	Engine *engine = nullptr;
	InputMap *input_map = nullptr;

public:
	RecordingMainLoop *loop = nullptr;
	// When set, the clock the double-click rule reads.
	uint64_t fake_ticks_usec = 0;

	using OS_X11::_handle_focus_out;
	using OS_X11::_handle_touch_event;
	using OS_X11::center;
	using OS_X11::current_cursor;
	using OS_X11::cursors;
	using OS_X11::input;
	using OS_X11::last_mouse_pos;
	using OS_X11::process_xevents;
	using OS_X11::window_has_focus;
	using OS_X11::x11_display;
	using OS_X11::x11_window;

	uint64_t get_ticks_usec() const override { return fake_ticks_usec ? fake_ticks_usec : OS_X11::get_ticks_usec(); }

	// Opens DISPLAY and a mapped p_width x p_height window at (0, 0), then
	// does what initialize does once its window exists.
	bool open(int p_width = 640, int p_height = 480) {
		if (_open_display() != OK) {
			return false;
		}
		_init_keyboard_repeat();
		_init_xrandr();
		_init_xinput();
		_init_input_method();
		current_videomode.width = p_width;
		current_videomode.height = p_height;
		x11_window = XCreateSimpleWindow(x11_display, DefaultRootWindow(x11_display), 0, 0, p_width, p_height, 0, 0, 0);
		XMapWindow(x11_display, x11_window);
		_setup_window();
		engine = memnew(Engine);
		input_map = memnew(InputMap);
		input = memnew(InputDefault);
		window_has_focus = true;
		loop = memnew(RecordingMainLoop);
		set_main_loop(loop);
		XSync(x11_display, False);
		_drain_startup_events();
		return true;
	}

	// Pumps the event queue until p_done holds or about two seconds pass.
	bool pump_until(const std::function<bool()> &p_done) {
		for (int i = 0; i < 400; i++) {
			XSync(x11_display, False);
			process_xevents();
			if (p_done()) {
				return true;
			}
			delay_usec(5000);
		}
		return false;
	}
	// Pumps for a short while, for checks that nothing arrives.
	void pump_a_little() {
		for (int i = 0; i < 20; i++) {
			XSync(x11_display, False);
			process_xevents();
			delay_usec(5000);
		}
	}

	~TestOSX11() {
		if (x11_display) {
			finalize();
		}
		if (input_map) {
			memdelete(input_map);
		}
		if (engine) {
			memdelete(engine);
		}
		singleton = previous;
	}
};

// The fixture: a fresh OS window per test and a second connection.
class OSX11Test : public XvfbFixture {
protected:
	TestOSX11 *os = nullptr;
	Display *client = nullptr;

	void SetUp() override {
		XvfbFixture::SetUp();
		if (IsSkipped()) {
			return;
		}
		os = new TestOSX11;
		ASSERT_TRUE(os->open());
		client = XOpenDisplay(nullptr);
		ASSERT_NE(client, nullptr);
	}
	void TearDown() override {
		if (client) {
			XCloseDisplay(client);
		}
		delete os;
		XvfbFixture::TearDown();
	}

	Atom atom(const char *p_name) { return XInternAtom(client, p_name, False); }

	// Where the server has the pointer, in the OS window's coordinates.
	Point2i pointer_in_window() {
		Window root, child;
		int rx, ry, wx, wy;
		unsigned int mask;
		XQueryPointer(client, os->x11_window, &root, &child, &rx, &ry, &wx, &wy, &mask);
		return Point2i(wx, wy);
	}

	// Sends a format-32 client message of that type to the OS window from
	// the second connection, and waits until the server has it.
	void send_client_message(const char *p_type, std::initializer_list<long> p_words) {
		XEvent m;
		memset(&m, 0, sizeof(m));
		m.xclient.type = ClientMessage;
		m.xclient.window = os->x11_window;
		m.xclient.message_type = atom(p_type);
		m.xclient.format = 32;
		int i = 0;
		for (long w : p_words) {
			m.xclient.data.l[i++] = w;
		}
		XSendEvent(client, os->x11_window, False, NoEventMask, &m);
		XSync(client, False);
	}
};

#endif // TESTS_OS_X11_TEST_HELPERS_H
