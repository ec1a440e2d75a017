#include "os_x11_test_helpers.h"

#include "core/os/keyboard.h"

#include "support/error_capture.h"

#include <X11/XKBlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <algorithm>
#include <string.h>

class OSX11Events : public OSX11Test {
protected:
	void key(KeySym p_sym, bool p_press) {
		XTestFakeKeyEvent(client, XKeysymToKeycode(client, p_sym), p_press, CurrentTime);
		XSync(client, False);
	}
	// Points at the window so key focus (PointerRoot) lands on it.
	void point_inside() {
		XTestFakeMotionEvent(client, -1, 100, 100, CurrentTime);
		XSync(client, False);
		os->pump_a_little();
		os->loop->events.clear();
	}
	std::vector<Ref<InputEventKey>> keys() { return os->loop->events_of<InputEventKey>(); }
	// A touch event as XInput 2 hands it over; Xvfb has no touch device.
	void touch(int p_type, int p_index, double p_x, double p_y) {
		XIDeviceEvent de;
		memset(&de, 0, sizeof(de));
		de.evtype = p_type;
		de.detail = p_index;
		de.event_x = p_x;
		de.event_y = p_y;
		XEvent ev;
		memset(&ev, 0, sizeof(ev));
		ev.xcookie.type = GenericEvent;
		ev.xcookie.data = &de;
		os->_handle_touch_event(&ev);
	}
	// A key event sent straight to the window, with a server time we choose.
	void send_key(int p_type, KeySym p_sym, Time p_time) {
		XEvent ev;
		memset(&ev, 0, sizeof(ev));
		ev.xkey.type = p_type;
		ev.xkey.display = client;
		ev.xkey.window = os->x11_window;
		ev.xkey.root = DefaultRootWindow(client);
		ev.xkey.time = p_time;
		ev.xkey.keycode = XKeysymToKeycode(client, p_sym);
		ev.xkey.same_screen = True;
		XSendEvent(client, os->x11_window, False, p_type == KeyPress ? KeyPressMask : KeyReleaseMask, &ev);
	}
};

TEST_F(OSX11Events, ShiftTabArrivesAsTabWithShiftAndShiftReleaseClearsShift) {
	point_inside();
	key(XK_Shift_L, true);
	key(XK_Tab, true);
	key(XK_Tab, false);
	key(XK_Shift_L, false);
	ASSERT_TRUE(os->pump_until([&] { return keys().size() >= 4; }));
	std::vector<Ref<InputEventKey>> k = keys();
	EXPECT_EQ(k[0]->get_scancode(), (uint32_t)KEY_SHIFT);
	EXPECT_EQ(k[1]->get_scancode(), (uint32_t)KEY_TAB);
	EXPECT_TRUE(k[1]->get_shift());
	EXPECT_TRUE(k[1]->is_pressed());
	EXPECT_EQ(k[3]->get_scancode(), (uint32_t)KEY_SHIFT);
	EXPECT_FALSE(k[3]->is_pressed());
	EXPECT_FALSE(k[3]->get_shift());
}

TEST_F(OSX11Events, HeldKeyGivesEchoPressesAndOneRelease) {
	point_inside();
	// The server repeats a held key after 100 ms, every 20 ms.
	XkbSetAutoRepeatRate(client, XkbUseCoreKbd, 100, 20);
	key(XK_a, true);
	ASSERT_TRUE(os->pump_until([&] { return keys().size() >= 3; }));
	key(XK_a, false);
	ASSERT_TRUE(os->pump_until([&] { return !keys().back()->is_pressed(); }));
	std::vector<Ref<InputEventKey>> k = keys();
	for (size_t i = 0; i < k.size(); i++) {
		SCOPED_TRACE(i);
		bool last = i + 1 == k.size();
		EXPECT_EQ(k[i]->get_scancode(), (uint32_t)'A');
		EXPECT_EQ(k[i]->is_pressed(), !last);
		EXPECT_EQ(k[i]->is_echo(), i > 0 && !last);
	}
}

TEST_F(OSX11Events, ReleaseAndPressWithinFourMsAreOneRepeat) {
	struct Case {
		Time gap;
		int presses, releases;
		bool second_echo;
	};
	// The server clock is 32-bit: a gap across its wrap still counts.
	const Case cases[] = { { 0, 2, 0, true }, { 4, 2, 0, true }, { 5, 2, 1, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.gap);
		os->loop->events.clear();
		Time t0 = 0xFFFFFFFEu;
		send_key(KeyPress, XK_b, t0 - 10);
		send_key(KeyRelease, XK_b, t0);
		send_key(KeyPress, XK_b, (Time)(uint32_t)(t0 + c.gap));
		XSync(client, False);
		ASSERT_TRUE(os->pump_until([&] { return (int)keys().size() >= c.presses + c.releases; }));
		int presses = 0, releases = 0;
		for (const Ref<InputEventKey> &k : keys()) {
			(k->is_pressed() ? presses : releases)++;
		}
		EXPECT_EQ(presses, c.presses);
		EXPECT_EQ(releases, c.releases);
		EXPECT_EQ(keys().back()->is_echo(), c.second_echo);
		send_key(KeyRelease, XK_b, (Time)(uint32_t)(t0 + 100));
		XSync(client, False);
		os->pump_a_little();
	}
}

TEST_F(OSX11Events, ButtonsTwoAndThreeSwapAndWheelsKeepTheirNumbers) {
	point_inside();
	const int x_buttons[] = { 1, 2, 3, 4, 5, 6, 7 };
	const int engine_buttons[] = { 1, 3, 2, 4, 5, 6, 7 };
	for (int b : x_buttons) {
		XTestFakeButtonEvent(client, b, True, CurrentTime);
		XTestFakeButtonEvent(client, b, False, CurrentTime);
	}
	XSync(client, False);
	std::vector<Ref<InputEventMouseButton>> mb;
	ASSERT_TRUE(os->pump_until([&] { mb = os->loop->events_of<InputEventMouseButton>(); return mb.size() >= 14; }));
	for (int i = 0; i < 7; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(mb[i * 2]->get_button_index(), engine_buttons[i]);
		EXPECT_TRUE(mb[i * 2]->is_pressed());
		EXPECT_FALSE(mb[i * 2 + 1]->is_pressed());
	}
	// A right button held shows as mask bit 2 on the next event.
	XTestFakeButtonEvent(client, 3, True, CurrentTime);
	XTestFakeButtonEvent(client, 3, False, CurrentTime);
	XSync(client, False);
	ASSERT_TRUE(os->pump_until([&] { mb = os->loop->events_of<InputEventMouseButton>(); return mb.size() >= 16; }));
	EXPECT_EQ(mb[15]->get_button_mask(), 2);
}

TEST_F(OSX11Events, SecondClickWithin400MsAnd5PxIsDoubleThirdIsNot) {
	point_inside();
	struct Click {
		uint64_t ms;
		int x;
		bool doubleclick;
	};
	const Click clicks[] = { { 1000, 100, false }, { 1399, 104, true }, { 1450, 104, false }, { 1850, 104, false } };
	for (const Click &c : clicks) {
		SCOPED_TRACE(c.ms);
		os->loop->events.clear();
		os->fake_ticks_usec = c.ms * 1000;
		XTestFakeMotionEvent(client, -1, c.x, 100, CurrentTime);
		XTestFakeButtonEvent(client, 1, True, CurrentTime);
		XSync(client, False);
		std::vector<Ref<InputEventMouseButton>> mb;
		ASSERT_TRUE(os->pump_until([&] { mb = os->loop->events_of<InputEventMouseButton>(); return mb.size() >= 1; }));
		EXPECT_EQ(mb[0]->is_doubleclick(), c.doubleclick);
		XTestFakeButtonEvent(client, 1, False, CurrentTime);
		XSync(client, False);
		os->pump_a_little();
	}
}

TEST_F(OSX11Events, DeleteWindowMessageSendsQuitRequest) {
	send_client_message("WM_PROTOCOLS", { long(atom("WM_DELETE_WINDOW")) });
	auto quits = [&] { return std::count(os->loop->notifications.begin(), os->loop->notifications.end(), (int)MainLoop::NOTIFICATION_WM_QUIT_REQUEST); };
	EXPECT_TRUE(os->pump_until([&] { return quits() == 1; }));
	EXPECT_EQ(MainLoop::NOTIFICATION_WM_QUIT_REQUEST, 6);
}

TEST_F(OSX11Events, CapturedMotionReportsMovementAndSkipsTheWarp) {
	point_inside();
	os->set_mouse_mode(OS::MOUSE_MODE_CAPTURED);
	os->pump_a_little();
	os->loop->events.clear();
	const int moves[][2] = { { 10, 5 }, { -3, 7 }, { 4, 0 } };
	for (const auto &m : moves) {
		SCOPED_TRACE(m[0]);
		os->loop->events.clear();
		XTestFakeRelativeMotionEvent(client, m[0], m[1], CurrentTime);
		XSync(client, False);
		std::vector<Ref<InputEventMouseMotion>> mm;
		ASSERT_TRUE(os->pump_until([&] { mm = os->loop->events_of<InputEventMouseMotion>(); return !mm.empty(); }));
		os->pump_a_little();
		mm = os->loop->events_of<InputEventMouseMotion>();
		// The warp back to the centre brings no event of its own.
		ASSERT_EQ(mm.size(), 1u);
		EXPECT_EQ(mm[0]->get_relative(), Vector2(m[0], m[1]));
	}
	Point2i pointer = pointer_in_window();
	EXPECT_EQ(pointer.x, 320);
	EXPECT_EQ(pointer.y, 240);
}

TEST(OSX11Keyboard, VariantWordsOfTheSecondSymbolsPart) {
	struct Case {
		const char *symbols;
		OS::LatinKeyboardVariant variant;
	};
	const Case cases[] = {
		{ "pc+us(dvorak)+inet(evdev)", OS::LATIN_KEYBOARD_DVORAK },
		{ "pc+de+inet(evdev)", OS::LATIN_KEYBOARD_QWERTY },
		{ "pc+fr(azerty)", OS::LATIN_KEYBOARD_AZERTY },
		{ "pc+us(colemak_dvorak)", OS::LATIN_KEYBOARD_COLEMAK },
		{ "pc+de(neo)", OS::LATIN_KEYBOARD_NEO },
		{ "+ch(qwertz)", OS::LATIN_KEYBOARD_QWERTZ },
		// Only the second part counts.
		{ "dvorak+us", OS::LATIN_KEYBOARD_QWERTY },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.symbols);
		EXPECT_EQ(OS_X11::latin_variant_from_symbols(c.symbols), c.variant);
	}
	ErrorCapture capture;
	EXPECT_EQ(OS_X11::latin_variant_from_symbols("pc"), OS::LATIN_KEYBOARD_QWERTY);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index 1=1 out of size (info.size()=1)" }));
}

TEST_F(OSX11Events, LatinVariantFollowsTheServerLayout) {
	struct Case {
		const char *args;
		OS::LatinKeyboardVariant variant;
	};
	const Case cases[] = { { "-layout us -variant dvorak", OS::LATIN_KEYBOARD_DVORAK }, { "-layout de", OS::LATIN_KEYBOARD_QWERTY } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.args);
		std::string cmd = std::string("setxkbmap ") + c.args + " >/dev/null 2>&1";
		ASSERT_EQ(system(cmd.c_str()), 0);
		EXPECT_EQ(os->get_latin_keyboard_variant(), c.variant);
	}
	// Tests of one program share the server: leave it as it was.
	EXPECT_EQ(system("setxkbmap -layout us >/dev/null 2>&1"), 0);
}

TEST_F(OSX11Events, FocusOutReleasesTouchesInIndexOrder) {
	touch(XI_TouchBegin, 2, 10, 10);
	touch(XI_TouchBegin, 1, 20, 20);
	touch(XI_TouchBegin, 1, 30, 30);
	touch(XI_TouchEnd, 7, 30, 30);
	os->_handle_focus_out(false);
	std::vector<Ref<InputEventScreenTouch>> t = os->loop->events_of<InputEventScreenTouch>();
	ASSERT_EQ(t.size(), 4u);
	const int index[] = { 2, 1, 1, 2 };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(t[i]->get_index(), index[i]);
		EXPECT_EQ(t[i]->is_pressed(), i < 2);
	}
	EXPECT_EQ(t[2]->get_position(), Vector2(20, 20));
}

TEST_F(OSX11Events, TouchMovesAreDragsOfKnownTouchesOnly) {
	touch(XI_TouchBegin, 3, 10, 10);
	touch(XI_TouchUpdate, 3, 10, 10); // no movement
	touch(XI_TouchUpdate, 3, 14, 7);
	touch(XI_TouchUpdate, 4, 50, 50); // never began
	touch(XI_TouchEnd, 3, 14, 7);
	touch(XI_TouchUpdate, 3, 20, 20); // ended
	std::vector<Ref<InputEventScreenDrag>> drags = os->loop->events_of<InputEventScreenDrag>();
	ASSERT_EQ(drags.size(), 1u);
	EXPECT_EQ(drags[0]->get_index(), 3);
	EXPECT_EQ(drags[0]->get_position(), Vector2(14, 7));
	EXPECT_EQ(drags[0]->get_relative(), Vector2(4, -3));
	EXPECT_EQ(os->loop->events_of<InputEventScreenTouch>().size(), 2u);
}

TEST_F(OSX11Events, FocusAndPointerCrossingsNotifyTheMainLoop) {
	struct Step {
		const char *name;
		std::function<void()> act;
		int notification;
	};
	Window root = DefaultRootWindow(client);
	const Step steps[] = {
		{ "pointer in", [&] { XTestFakeMotionEvent(client, -1, 100, 100, CurrentTime); }, MainLoop::NOTIFICATION_WM_MOUSE_ENTER },
		{ "pointer out", [&] { XTestFakeMotionEvent(client, -1, 900, 700, CurrentTime); }, MainLoop::NOTIFICATION_WM_MOUSE_EXIT },
		{ "focus in", [&] { XSetInputFocus(client, os->x11_window, RevertToNone, CurrentTime); }, MainLoop::NOTIFICATION_WM_FOCUS_IN },
		{ "focus out", [&] { XSetInputFocus(client, root, RevertToNone, CurrentTime); }, MainLoop::NOTIFICATION_WM_FOCUS_OUT },
	};
	// Start outside the window, wherever earlier tests left the pointer.
	XTestFakeMotionEvent(client, -1, 900, 700, CurrentTime);
	XSync(client, False);
	for (const Step &step : steps) {
		SCOPED_TRACE(step.name);
		os->pump_a_little();
		os->loop->notifications.clear();
		step.act();
		XSync(client, False);
		EXPECT_TRUE(os->pump_until([&] { return std::count(os->loop->notifications.begin(), os->loop->notifications.end(), step.notification) == 1; }));
	}
	EXPECT_FALSE(os->window_has_focus);
	XSetInputFocus(client, PointerRoot, RevertToNone, CurrentTime);
	XSync(client, False);
}

TEST_F(OSX11Events, PointerEmulatedFromATouchIsDropped) {
	point_inside();
	touch(XI_TouchBegin, 0, 60, 60);
	XTestFakeMotionEvent(client, -1, 60, 60, CurrentTime);
	XSync(client, False);
	os->pump_a_little();
	EXPECT_TRUE(os->loop->events_of<InputEventMouseMotion>().empty());
	XTestFakeMotionEvent(client, -1, 61, 60, CurrentTime);
	XSync(client, False);
	EXPECT_TRUE(os->pump_until([&] { return os->loop->events_of<InputEventMouseMotion>().size() == 1; }));
}
