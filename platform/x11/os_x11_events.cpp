// The X event stream: keys, buttons, motion, touch, focus and window
// notifications, turned into engine input at once; and the frame loop.

#include "platform/x11/os_x11.h"

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/main_loop.h"
#include "main/input_default.h"
#include "main/main.h"
#include "platform/x11/joypad_linux.h"
#include "platform/x11/key_mapping_x11.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>

// A release followed this closely by a press of the same key is a repeat.
static const unsigned int KEY_REPEAT_GAP_MS = 4;
// Where the touch-to-pointer filter points when no touch sequence just began.
static const Vector2 FILTER_FAR_AWAY(1.0e10, 1.0e10);

void OS_X11::run() {
	if (!main_loop) {
		return;
	}
	main_loop->init();
	while (true) {
		process_xevents();
		joypad->process_joypads();
		if (Main::iteration()) {
			break;
		}
	}
	main_loop->finish();
}

void OS_X11::force_process_input() {
	process_xevents();
	joypad->process_joypads();
}

void OS_X11::get_key_modifier_state(unsigned int p_x11_state, InputEventWithModifiers *p_event) {
	p_event->set_shift(p_x11_state & ShiftMask);
	p_event->set_control(p_x11_state & ControlMask);
	p_event->set_alt(p_x11_state & Mod1Mask);
	p_event->set_metakey(p_x11_state & Mod4Mask);
}

int OS_X11::get_mouse_button_state(unsigned int p_x11_state) {
	int state = 0;
	if (p_x11_state & Button1Mask) {
		state |= 1 << 0;
	}
	if (p_x11_state & Button3Mask) {
		state |= 1 << 1;
	}
	if (p_x11_state & Button2Mask) {
		state |= 1 << 2;
	}
	if (p_x11_state & Button4Mask) {
		state |= 1 << 3;
	}
	if (p_x11_state & Button5Mask) {
		state |= 1 << 4;
	}
	last_button_state = state;
	return state;
}

int OS_X11::get_mouse_button_state() const {
	return last_button_state;
}

Point2 OS_X11::get_mouse_position() const {
	return Vector2(last_mouse_pos.x, last_mouse_pos.y);
}

OS::MouseMode OS_X11::get_mouse_mode() const {
	return mouse_mode;
}

void OS_X11::_notify_main_loop(int p_what) {
	if (main_loop) {
		main_loop->notification(p_what);
	}
}

void OS_X11::_window_changed(_XEvent *p_event) {
	if (xic) {
		set_ime_position(Point2(0, 1));
	}
	const XConfigureEvent &ev = p_event->xconfigure;
	if (ev.width != current_videomode.width || ev.height != current_videomode.height) {
		current_videomode.width = ev.width;
		current_videomode.height = ev.height;
	}
}

// --- Keys ---

static uint32_t _fold_letter(uint32_t p_keycode) {
	if (p_keycode >= 'a' && p_keycode <= 'z') {
		return p_keycode - ('a' - 'A');
	}
	return p_keycode;
}

static KeySym _plain_keysym(XKeyEvent *p_event) {
	char str[256 + 1];
	KeySym keysym = 0;
	XLookupString(p_event, str, 256, &keysym, nullptr);
	return keysym;
}

static void _fix_backtab(Ref<InputEventKey> &p_event) {
	if (p_event->get_scancode() == KEY_BACKTAB) {
		p_event->set_scancode(KEY_TAB);
		p_event->set_shift(true);
	}
}

// Looks the key up through the input method; r_text gets the text.
static Status _lookup_ime_text(XIC p_xic, XKeyEvent *p_event, KeySym *r_keysym, String &r_text) {
	int size = 8;
	Vector<char> buf;
	buf.resize(size);
	Status status = 0;
	int len = Xutf8LookupString(p_xic, p_event, buf.ptrw(), size - 1, r_keysym, &status);
	if (status == XBufferOverflow) {
		size = len + 1;
		buf.resize(size);
		len = Xutf8LookupString(p_xic, p_event, buf.ptrw(), size - 1, r_keysym, &status);
	}
	if (len < 0 || len >= size) {
		len = 0;
	}
	buf.set(len, 0);
	r_text.parse_utf8(buf.ptr(), len);
	return status;
}

void OS_X11::handle_key_event(_XEvent *p_event, bool p_echo) {
	XKeyEvent *xkeyevent = &p_event->xkey;
	KeySym keysym_keycode = _plain_keysym(xkeyevent);
	KeySym keysym_unicode = keysym_keycode;

	if (xkeyevent->type == KeyPress && xic) {
		String text;
		Status status = _lookup_ime_text(xic, xkeyevent, &keysym_unicode, text);
		if (status == XLookupChars) {
			// Composed or committed text: one press per character.
			uint32_t keycode = _fold_letter(KeyMappingX11::get_keycode(keysym_keycode));
			for (int i = 0; i < text.length(); i++) {
				if (keycode == 0 && text[i] == 0) {
					continue;
				}
				Ref<InputEventKey> k;
				k.instance();
				get_key_modifier_state(xkeyevent->state, k.ptr());
				k->set_unicode(text[i]);
				k->set_pressed(true);
				k->set_scancode(keycode);
				k->set_echo(false);
				_fix_backtab(k);
				input->parse_input_event(k);
			}
			return;
		}
	}

	uint32_t keycode = KeyMappingX11::get_keycode(keysym_keycode);
	uint32_t unicode = keysym_unicode > 0 ? KeyMappingX11::get_unicode_from_keysym(keysym_unicode) : 0;
	if (keycode == 0 && unicode == 0) {
		return;
	}

	Ref<InputEventKey> k;
	k.instance();
	get_key_modifier_state(xkeyevent->state, k.ptr());

	bool echo = p_echo;
	if (xkeyevent->type == KeyRelease) {
		echo = false;
		if (XEventsQueued(x11_display, QueuedAlready)) {
			XEvent peek_event;
			XPeekEvent(x11_display, &peek_event);
			// Server times are 32-bit and wrap: compare the gap unsigned.
			unsigned int gap = (unsigned int)peek_event.xkey.time - (unsigned int)xkeyevent->time;
			if (peek_event.type == KeyPress && gap <= KEY_REPEAT_GAP_MS && _plain_keysym(&peek_event.xkey) == keysym_keycode) {
				XEvent press;
				XNextEvent(x11_display, &press);
				handle_key_event(&press, true);
				return;
			}
		}
	}

	k->set_pressed(xkeyevent->type == KeyPress);
	k->set_scancode(_fold_letter(keycode));
	k->set_unicode(unicode);
	k->set_echo(echo);
	_fix_backtab(k);

	// A modifier's own release no longer holds that modifier.
	if (!k->is_pressed()) {
		switch (k->get_scancode()) {
			case KEY_SHIFT:
				k->set_shift(false);
				break;
			case KEY_CONTROL:
				k->set_control(false);
				break;
			case KEY_ALT:
				k->set_alt(false);
				break;
			case KEY_META:
				k->set_metakey(false);
				break;
		}
	}

	bool last_is_pressed = input->is_key_pressed(k->get_scancode());
	if (k->is_pressed()) {
		if (last_is_pressed) {
			k->set_echo(true);
		}
	} else if (!last_is_pressed) {
		return;
	}
	input->parse_input_event(k);
}

// --- Pointer and touch ---

static Ref<InputEventScreenTouch> _screen_touch(int p_index, const Vector2 &p_position, bool p_pressed) {
	Ref<InputEventScreenTouch> st;
	st.instance();
	st->set_index(p_index);
	st->set_position(p_position);
	st->set_pressed(p_pressed);
	return st;
}

void OS_X11::_handle_touch_event(_XEvent *p_event) {
	XIDeviceEvent *event_data = (XIDeviceEvent *)p_event->xcookie.data;
	int index = event_data->detail;
	Vector2 pos = Vector2(event_data->event_x, event_data->event_y);

	switch (event_data->evtype) {
		case XI_TouchBegin: {
			if (touch_state.has(index)) {
				break;
			}
			touch_state[index] = pos;
			if (touch_state.size() == 1) {
				mouse_pos_to_filter = pos;
			}
			input->parse_input_event(_screen_touch(index, pos, true));
		} break;
		case XI_TouchEnd: {
			if (!touch_state.has(index)) {
				break;
			}
			touch_state.erase(index);
			input->parse_input_event(_screen_touch(index, pos, false));
		} break;
		case XI_TouchUpdate: {
			Map<int, Vector2>::Element *curr_pos_elem = touch_state.find(index);
			if (!curr_pos_elem || curr_pos_elem->value() == pos) {
				break;
			}
			Ref<InputEventScreenDrag> sd;
			sd.instance();
			sd->set_index(index);
			sd->set_position(pos);
			sd->set_relative(pos - curr_pos_elem->value());
			input->parse_input_event(sd);
			curr_pos_elem->value() = pos;
		} break;
	}
}

void OS_X11::_handle_button_event(_XEvent *p_event, bool p_captured) {
	XButtonEvent &xb = p_event->xbutton;
	Point2i pos(xb.x, xb.y);
	if (p_captured) {
		pos = last_mouse_pos;
	}
	Ref<InputEventMouseButton> mb;
	mb.instance();
	get_key_modifier_state(xb.state, mb.ptr());
	mb->set_button_mask(get_mouse_button_state(xb.state));
	mb->set_position(Vector2(pos.x, pos.y));
	mb->set_global_position(mb->get_position());
	int button = xb.button;
	if (button == 2) {
		button = 3;
	} else if (button == 3) {
		button = 2;
	}
	mb->set_button_index(button);
	mb->set_pressed(p_event->type == ButtonPress);

	if (p_event->type == ButtonPress && xb.button == 1) {
		uint64_t now = get_ticks_usec() / 1000;
		if (now - last_click_ms < DOUBLE_CLICK_MSEC && Vector2(last_click_pos.x, last_click_pos.y).distance_to(Vector2(pos.x, pos.y)) < DOUBLE_CLICK_DISTANCE) {
			mb->set_doubleclick(true);
			last_click_ms = 0;
			last_click_pos = Point2i(-100, -100);
		} else {
			last_click_ms = now;
			last_click_pos = pos;
		}
	}
	input->parse_input_event(mb);
}

void OS_X11::_handle_motion_event(_XEvent *p_event, bool p_captured_like) {
	// Only the newest of the queued motions matters, except that a
	// captured pointer's warp back to the centre must be seen to be skipped.
	while (true) {
		if (mouse_mode == MOUSE_MODE_CAPTURED && p_event->xmotion.x == current_videomode.width / 2 && p_event->xmotion.y == current_videomode.height / 2) {
			center = Point2i(p_event->xmotion.x, p_event->xmotion.y);
			break;
		}
		if (!XEventsQueued(x11_display, QueuedAlready)) {
			break;
		}
		XEvent tevent;
		XPeekEvent(x11_display, &tevent);
		if (tevent.type != MotionNotify) {
			break;
		}
		XNextEvent(x11_display, p_event);
	}

	Point2i pos(p_event->xmotion.x, p_event->xmotion.y);

	if (touch_state.size()) {
		Vector2 d = Vector2(pos.x, pos.y) - mouse_pos_to_filter;
		bool filtered = d.length_squared() < 2.0;
		mouse_pos_to_filter = FILTER_FAR_AWAY;
		if (filtered) {
			return;
		}
	} else {
		mouse_pos_to_filter = FILTER_FAR_AWAY;
	}

	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		if (pos == Point2i(current_videomode.width / 2, current_videomode.height / 2)) {
			center = pos;
			return;
		}
		Point2i new_center = pos;
		pos = last_mouse_pos + (pos - center);
		center = new_center;
		do_mouse_warp = window_has_focus;
	}

	if (!last_mouse_pos_valid) {
		last_mouse_pos = pos;
		last_mouse_pos_valid = true;
	}

	Ref<InputEventMouseMotion> mm;
	mm.instance();
	get_key_modifier_state(p_event->xmotion.state, mm.ptr());
	mm->set_button_mask(get_mouse_button_state(p_event->xmotion.state));
	mm->set_position(Vector2(pos.x, pos.y));
	mm->set_global_position(mm->get_position());
	input->set_mouse_position(mm->get_position());
	mm->set_speed(input->get_last_mouse_speed());
	Point2i rel = pos - last_mouse_pos;
	mm->set_relative(Vector2(rel.x, rel.y));
	last_mouse_pos = pos;

	if (window_has_focus || !p_captured_like) {
		input->parse_input_event(mm);
	}
}

void OS_X11::_handle_focus_in(bool p_captured_like) {
	minimized = false;
	window_has_focus = true;
	_notify_main_loop(MainLoop::NOTIFICATION_WM_FOCUS_IN);
	if (p_captured_like) {
		if (mouse_mode == MOUSE_MODE_CONFINED) {
			XUndefineCursor(x11_display, x11_window);
		} else if (mouse_mode == MOUSE_MODE_CAPTURED) {
			XDefineCursor(x11_display, x11_window, null_cursor);
		}
		XGrabPointer(x11_display, x11_window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, x11_window, None, CurrentTime);
	}
	if (xic) {
		XSetICFocus(xic);
	}
}

void OS_X11::_handle_focus_out(bool p_captured_like) {
	window_has_focus = false;
	_notify_main_loop(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
	if (p_captured_like) {
		if (mouse_mode == MOUSE_MODE_CAPTURED) {
			XUndefineCursor(x11_display, x11_window);
		}
		XUngrabPointer(x11_display, CurrentTime);
	}
	// Touches still down would stay pressed forever: release them.
	for (Map<int, Vector2>::Element *E = touch_state.front(); E; E = E->next()) {
		input->parse_input_event(_screen_touch(E->key(), E->get(), false));
	}
	touch_state.clear();
	if (xic) {
		XUnsetICFocus(xic);
	}
}

void OS_X11::_handle_client_message(_XEvent *p_event) {
	const XClientMessageEvent &cm = p_event->xclient;
	if ((unsigned long)cm.data.l[0] == wm_delete) {
		_notify_main_loop(MainLoop::NOTIFICATION_WM_QUIT_REQUEST);
	} else if (cm.message_type == xdnd_enter) {
		_handle_xdnd_enter(p_event);
	} else if (cm.message_type == xdnd_position) {
		_handle_xdnd_position(p_event);
	} else if (cm.message_type == xdnd_drop) {
		_handle_xdnd_drop(p_event);
	}
}

void OS_X11::process_xevents() {
	bool captured_like = mouse_mode == MOUSE_MODE_CAPTURED || mouse_mode == MOUSE_MODE_CONFINED;
	do_mouse_warp = false;

	while (XPending(x11_display) > 0) {
		XEvent event;
		XNextEvent(x11_display, &event);
		if (XFilterEvent(&event, None)) {
			continue;
		}
		if (XGetEventData(x11_display, &event.xcookie)) {
			if (event.xcookie.type == GenericEvent && event.xcookie.extension == xi_opcode) {
				_handle_touch_event(&event);
			}
		}
		XFreeEventData(x11_display, &event.xcookie);

		switch (event.type) {
			case KeyPress:
			case KeyRelease:
				handle_key_event(&event);
				break;
			case ButtonPress:
			case ButtonRelease:
				_handle_button_event(&event, mouse_mode == MOUSE_MODE_CAPTURED);
				break;
			case MotionNotify:
				_handle_motion_event(&event, captured_like);
				break;
			case EnterNotify:
				if (main_loop && !captured_like) {
					main_loop->notification(MainLoop::NOTIFICATION_WM_MOUSE_ENTER);
				}
				input->set_mouse_in_window(true);
				break;
			case LeaveNotify:
				if (main_loop && !captured_like) {
					main_loop->notification(MainLoop::NOTIFICATION_WM_MOUSE_EXIT);
				}
				input->set_mouse_in_window(false);
				break;
			case FocusIn:
				_handle_focus_in(captured_like);
				break;
			case FocusOut:
				_handle_focus_out(captured_like);
				break;
			case Expose:
				Main::force_redraw();
				break;
			case NoExpose:
				minimized = true;
				break;
			case VisibilityNotify:
				minimized = (event.xvisibility.state == VisibilityFullyObscured);
				break;
			case ConfigureNotify:
				_window_changed(&event);
				break;
			case SelectionRequest:
				_handle_selection_request(&event);
				break;
			case SelectionNotify:
				_handle_selection_notify(&event);
				break;
			case ClientMessage:
				_handle_client_message(&event);
				break;
			default:
				break;
		}
	}

	XFlush(x11_display);
	if (do_mouse_warp) {
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, current_videomode.width / 2, current_videomode.height / 2);
	}
}
