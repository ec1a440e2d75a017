// Exchanges with other X clients and the pointer's presentation: the
// selections we serve and read, files dropped on the window (XDND, as
// target only), cursors, the four mouse modes and the input method's spot.

#include "platform/x11/os_x11.h"

#include "core/image.h"
#include "core/os/main_loop.h"
#include "core/print_string.h"
#include "main/input_default.h"
#include "scene/resources/texture.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <string.h>

// X.h names a query class CursorShape; the engine names its shapes so.
#undef CursorShape

static const char *cursor_file[OS::CURSOR_MAX] = {
	"left_ptr",
	"xterm",
	"hand2",
	"cross",
	"watch",
	"left_ptr_watch",
	"fleur",
	"hand1",
	"X_cursor",
	"sb_v_double_arrow",
	"sb_h_double_arrow",
	"size_bdiag",
	"size_fdiag",
	"hand1",
	"sb_v_double_arrow",
	"sb_h_double_arrow",
	"question_arrow",
};

// How long a read of another client's selection waits for its answer.
static const int CLIPBOARD_WAIT_STEP_USEC = 5000;
static const int CLIPBOARD_WAIT_STEPS = 200;

// --- Other clients' windows and atoms ---

// A requestor or drag source may be gone by the time we answer it, and its
// messages may name atoms that do not exist; Xlib's default error handler
// would end the program over either. The requests made while a trap lives
// fail quietly instead.
static int _ignore_peer_error(Display *p_display, XErrorEvent *p_event) {
	return 0;
}

class PeerErrorTrap {
	Display *display;
	int (*previous)(Display *, XErrorEvent *);

public:
	explicit PeerErrorTrap(Display *p_display) :
			display(p_display) {
		// Earlier requests' errors still go to the handler they were made under.
		XSync(display, False);
		previous = XSetErrorHandler(_ignore_peer_error);
	}
	~PeerErrorTrap() {
		XSync(display, False);
		XSetErrorHandler(previous);
	}
};

// --- Property reads ---

// A whole window property; bytes is null when it could not be read. The
// caller frees bytes with XFree.
struct PropertyData {
	unsigned char *bytes = nullptr;
	Atom type = None;
	int format = 0;
	unsigned long items = 0;
};

static PropertyData _read_property(Display *p_display, Window p_window, Atom p_property, bool p_delete) {
	PropertyData p;
	long read_units = 1024;
	unsigned long remaining = 0;
	// Grow the read until nothing remains, so the delete (only done on a
	// complete read) takes effect.
	do {
		if (p.bytes) {
			XFree(p.bytes);
			p.bytes = nullptr;
		}
		int result = XGetWindowProperty(p_display, p_window, p_property, 0, read_units, p_delete, AnyPropertyType, &p.type, &p.format, &p.items, &remaining, &p.bytes);
		if (result != Success) {
			p.bytes = nullptr;
			return p;
		}
		read_units *= 2;
	} while (remaining != 0);
	return p;
}

static String _latin1_text(const unsigned char *p_bytes, unsigned long p_len) {
	String s;
	s.resize(p_len + 1);
	for (unsigned long i = 0; i < p_len; i++) {
		s.set(i, p_bytes[i]);
	}
	s.set(p_len, 0);
	return s;
}

// --- Clipboard ---

void OS_X11::set_clipboard(const String &p_text) {
	OS::set_clipboard(p_text);
	XSetSelectionOwner(x11_display, XA_PRIMARY, x11_window, CurrentTime);
	XSetSelectionOwner(x11_display, XInternAtom(x11_display, "CLIPBOARD", 0), x11_window, CurrentTime);
}

struct SelectionWait {
	Window window;
	Atom selection;
};

static Bool _is_our_selection_notify(Display *p_display, XEvent *p_event, XPointer p_arg) {
	const SelectionWait *wait = (const SelectionWait *)p_arg;
	return p_event->type == SelectionNotify && p_event->xselection.requestor == wait->window && p_event->xselection.selection == wait->selection;
}

String OS_X11::_get_clipboard_impl(XAtom p_selection, XAtom p_target) const {
	Window owner = XGetSelectionOwner(x11_display, p_selection);
	if (owner == x11_window) {
		return OS::get_clipboard();
	}
	if (owner == None) {
		return String();
	}
	XConvertSelection(x11_display, p_selection, p_target, XA_PRIMARY, x11_window, CurrentTime);
	XFlush(x11_display);

	// Only our answer is taken from the queue; an owner that never answers
	// costs a bounded wait, not the program.
	SelectionWait wait = { x11_window, p_selection };
	XEvent event;
	bool answered = false;
	for (int i = 0; i < CLIPBOARD_WAIT_STEPS && !answered; i++) {
		answered = XCheckIfEvent(x11_display, &event, _is_our_selection_notify, (XPointer)&wait);
		if (!answered) {
			delay_usec(CLIPBOARD_WAIT_STEP_USEC);
		}
	}
	// A refused conversion names no property: nothing to read, and data an
	// earlier answer left must not pass for this one.
	if (!answered || event.xselection.property == None) {
		return String();
	}
	PropertyData p = _read_property(x11_display, x11_window, XA_PRIMARY, true);
	if (!p.bytes) {
		print_line("FAIL");
		return String();
	}
	String ret;
	ret.parse_utf8((const char *)p.bytes, p.items * (p.format / 8));
	XFree(p.bytes);
	return ret;
}

String OS_X11::_get_clipboard(XAtom p_selection) const {
	String ret;
	Atom utf8_atom = XInternAtom(x11_display, "UTF8_STRING", True);
	if (utf8_atom != None) {
		ret = _get_clipboard_impl(p_selection, utf8_atom);
	}
	if (ret.empty()) {
		ret = _get_clipboard_impl(p_selection, XA_STRING);
	}
	return ret;
}

String OS_X11::get_clipboard() const {
	String ret = _get_clipboard(XInternAtom(x11_display, "CLIPBOARD", 0));
	if (ret.empty()) {
		ret = _get_clipboard(XA_PRIMARY);
	}
	return ret;
}

void OS_X11::_handle_selection_request(_XEvent *p_event) {
	PeerErrorTrap trap(x11_display);
	XSelectionRequestEvent *req = &p_event->xselectionrequest;
	// Old clients name no property: answer in the target's name instead.
	Atom property = req->property != None ? req->property : req->target;
	Atom text_targets[] = {
		XInternAtom(x11_display, "UTF8_STRING", 0),
		XInternAtom(x11_display, "COMPOUND_TEXT", 0),
		XInternAtom(x11_display, "TEXT", 0),
		XA_STRING,
		XInternAtom(x11_display, "text/plain;charset=utf-8", 0),
		XInternAtom(x11_display, "text/plain", 0),
	};
	Atom targets_atom = XInternAtom(x11_display, "TARGETS", 0);

	bool is_text = false;
	for (Atom a : text_targets) {
		is_text = is_text || req->target == a;
	}
	if (is_text) {
		CharString clip = OS::get_clipboard().utf8();
		XChangeProperty(x11_display, req->requestor, property, req->target, 8, PropModeReplace, (const unsigned char *)clip.get_data(), clip.length());
	} else if (req->target == targets_atom) {
		long data[7] = { (long)targets_atom };
		for (int i = 0; i < 6; i++) {
			data[i + 1] = (long)text_targets[i];
		}
		XChangeProperty(x11_display, req->requestor, property, XA_ATOM, 32, PropModeReplace, (const unsigned char *)data, 7);
	} else {
		char *name = XGetAtomName(x11_display, req->target);
		print_line("No Target '" + String(name ? name : "") + "'");
		if (name) {
			XFree(name);
		}
		property = None;
	}

	XEvent respond;
	memset(&respond, 0, sizeof(respond));
	respond.xselection.type = SelectionNotify;
	respond.xselection.display = req->display;
	respond.xselection.requestor = req->requestor;
	respond.xselection.selection = req->selection;
	respond.xselection.target = req->target;
	respond.xselection.time = req->time;
	respond.xselection.property = property;
	XSendEvent(x11_display, req->requestor, True, NoEventMask, &respond);
	XFlush(x11_display);
}

// --- Drops (XDND) ---

Vector<String> OS_X11::parse_uri_list(const String &p_text) {
	Vector<String> files = p_text.split("\n", false);
	for (int i = 0; i < files.size(); i++) {
		files.set(i, files[i].replace("file://", "").replace("%20", " ").strip_escapes());
	}
	return files;
}

void OS_X11::_send_xdnd_message(XWindow p_to, XAtom p_type, long p_d1, long p_d2, long p_d4) {
	PeerErrorTrap trap(x11_display);
	XEvent m;
	memset(&m, 0, sizeof(m));
	m.xclient.type = ClientMessage;
	m.xclient.display = x11_display;
	m.xclient.window = p_to;
	m.xclient.message_type = p_type;
	m.xclient.format = 32;
	m.xclient.data.l[0] = x11_window;
	m.xclient.data.l[1] = p_d1;
	m.xclient.data.l[2] = p_d2;
	m.xclient.data.l[3] = 0;
	m.xclient.data.l[4] = p_d4;
	XSendEvent(x11_display, p_to, False, NoEventMask, &m);
	XFlush(x11_display);
}

static bool _is_uri_list(Display *p_display, Atom p_atom) {
	if (p_atom == None) {
		return false;
	}
	char *name = XGetAtomName(p_display, p_atom);
	bool match = name && strcmp(name, "text/uri-list") == 0;
	if (name) {
		XFree(name);
	}
	return match;
}

void OS_X11::_handle_xdnd_enter(_XEvent *p_event) {
	PeerErrorTrap trap(x11_display);
	const XClientMessageEvent &cm = p_event->xclient;
	xdnd_version = (int)(cm.data.l[1] >> 24);
	xdnd_requested = None;
	Window source = cm.data.l[0];
	if (!(cm.data.l[1] & 1)) {
		for (int i = 2; i <= 4 && xdnd_requested == None; i++) {
			if (_is_uri_list(x11_display, cm.data.l[i])) {
				xdnd_requested = cm.data.l[i];
			}
		}
		return;
	}
	// More than three types: the source lists them in a property.
	PropertyData p = _read_property(x11_display, source, XInternAtom(x11_display, "XdndTypeList", False), false);
	if (!p.bytes) {
		return;
	}
	const Atom *atoms = (const Atom *)p.bytes;
	for (unsigned long i = 0; p.format == 32 && i < p.items && xdnd_requested == None; i++) {
		if (_is_uri_list(x11_display, atoms[i])) {
			xdnd_requested = atoms[i];
		}
	}
	XFree(p.bytes);
}

void OS_X11::_handle_xdnd_position(_XEvent *p_event) {
	Window source = p_event->xclient.data.l[0];
	_send_xdnd_message(source, xdnd_status, xdnd_requested != None ? 1 : 0, 0, xdnd_action_copy);
}

void OS_X11::_handle_xdnd_drop(_XEvent *p_event) {
	const XClientMessageEvent &cm = p_event->xclient;
	if (xdnd_requested == None) {
		_send_xdnd_message(cm.data.l[0], xdnd_finished, 0, 0, 0);
		return;
	}
	xdnd_source_window = cm.data.l[0];
	::Time time = xdnd_version >= 1 ? (::Time)cm.data.l[2] : CurrentTime;
	XConvertSelection(x11_display, xdnd_selection, xdnd_requested, XA_PRIMARY, x11_window, time);
}

void OS_X11::_handle_selection_notify(_XEvent *p_event) {
	if (p_event->xselection.target != xdnd_requested || xdnd_requested == None) {
		return;
	}
	PropertyData p = _read_property(x11_display, x11_window, XA_PRIMARY, true);
	Vector<String> files;
	if (p.bytes) {
		files = parse_uri_list(_latin1_text(p.bytes, p.items * (p.format / 8)));
		XFree(p.bytes);
	}
	if (main_loop) {
		main_loop->drop_files(files, 0);
	}
	_send_xdnd_message(xdnd_source_window, xdnd_finished, 1, xdnd_action_copy, 0);
}

// --- Cursors ---

void OS_X11::_load_cursors() {
	cursor_size = XcursorGetDefaultSize(x11_display);
	const char *theme = XcursorGetTheme(x11_display);
	if (!theme) {
		if (is_stdout_verbose()) {
			print_line("XcursorGetTheme could not get cursor theme");
		}
		theme = "default";
	}
	strncpy(cursor_theme, theme, sizeof(cursor_theme) - 1);
	cursor_theme[sizeof(cursor_theme) - 1] = 0;

	for (int i = 0; i < CURSOR_MAX; i++) {
		cursors[i] = None;
		cursor_images[i] = XcursorLibraryLoadImage(cursor_file[i], cursor_theme, cursor_size);
		if (cursor_images[i]) {
			cursors[i] = XcursorImageLoadCursor(x11_display, cursor_images[i]);
		} else if (is_stdout_verbose()) {
			print_line(String("failed cursor: ") + cursor_file[i]);
		}
	}

	// An invisible cursor: a cleared 1x1 bitmap as source and mask.
	Pixmap cursormask = XCreatePixmap(x11_display, RootWindow(x11_display, DefaultScreen(x11_display)), 1, 1, 1);
	XGCValues xgc;
	xgc.function = GXclear;
	GC gc = XCreateGC(x11_display, cursormask, GCFunction, &xgc);
	XFillRectangle(x11_display, cursormask, gc, 0, 0, 1, 1);
	XColor col = {};
	null_cursor = XCreatePixmapCursor(x11_display, cursormask, cursormask, &col, &col, 0, 0);
	XFreePixmap(x11_display, cursormask);
	XFreeGC(x11_display, gc);
	if (null_cursor == None) {
		ERR_PRINT("FAILED CREATING CURSOR");
	}

	// The first set must take effect, whatever the field held.
	current_cursor = CURSOR_MAX;
	set_cursor_shape(CURSOR_BUSY);
}

void OS_X11::set_cursor_shape(CursorShape p_shape) {
	ERR_FAIL_INDEX(p_shape, CURSOR_MAX);
	if (p_shape == current_cursor) {
		return;
	}
	if (mouse_mode == MOUSE_MODE_VISIBLE) {
		if (cursors[p_shape] != None) {
			XDefineCursor(x11_display, x11_window, cursors[p_shape]);
		} else if (cursors[CURSOR_ARROW] != None) {
			XDefineCursor(x11_display, x11_window, cursors[CURSOR_ARROW]);
		}
	}
	current_cursor = p_shape;
}

void OS_X11::set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) {
	if (p_cursor.is_null()) {
		return;
	}
	Ref<Texture> texture = p_cursor;
	if (texture.is_null() || p_shape < 0 || p_shape >= CURSOR_MAX) {
		return;
	}
	ERR_FAIL_COND(texture->get_width() != 32 || texture->get_height() != 32);

	Ref<Image> image = texture->get_data();
	// A texture without pixel data (not yet uploaded, or held only by the
	// renderer) has nothing to show.
	ERR_FAIL_COND(image.is_null());
	XcursorImage *cursor_image = XcursorImageCreate(32, 32);
	ERR_FAIL_COND(cursor_image == NULL);
	cursor_image->version = 1;
	cursor_image->xhot = (XcursorDim)p_hotspot.x;
	cursor_image->yhot = (XcursorDim)p_hotspot.y;
	// The pixels share the image's allocation: no second block to free.
	ERR_FAIL_COND(cursor_image->pixels == NULL);

	image->lock();
	for (int index = 0; index < 32 * 32; index++) {
		cursor_image->pixels[index] = image->get_pixel(index % 32, index / 32).to_argb32();
	}
	image->unlock();

	if (cursors[p_shape] != None) {
		XFreeCursor(x11_display, cursors[p_shape]);
	}
	cursors[p_shape] = XcursorImageLoadCursor(x11_display, cursor_image);
	XcursorImageDestroy(cursor_image);
	if (p_shape == CURSOR_ARROW) {
		XDefineCursor(x11_display, x11_window, cursors[p_shape]);
	}
}

// --- Mouse modes ---

void OS_X11::_grab_pointer() {
	int result = XGrabPointer(x11_display, x11_window, True, ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync, GrabModeAsync, x11_window, None, CurrentTime);
	if (result != GrabSuccess) {
		ERR_PRINT("NO GRAB");
	}
}

void OS_X11::set_mouse_mode(MouseMode p_mode) {
	if (p_mode == mouse_mode) {
		return;
	}
	if (mouse_mode == MOUSE_MODE_CAPTURED || mouse_mode == MOUSE_MODE_CONFINED) {
		XUngrabPointer(x11_display, CurrentTime);
	}
	if (p_mode == MOUSE_MODE_HIDDEN || p_mode == MOUSE_MODE_CAPTURED) {
		XDefineCursor(x11_display, x11_window, null_cursor);
	} else {
		XUndefineCursor(x11_display, x11_window);
	}
	mouse_mode = p_mode;

	if (mouse_mode == MOUSE_MODE_CAPTURED || mouse_mode == MOUSE_MODE_CONFINED) {
		// Motions queued before the grab describe the free pointer.
		while (XEventsQueued(x11_display, QueuedAlready)) {
			XEvent event;
			XPeekEvent(x11_display, &event);
			if (event.type != MotionNotify) {
				break;
			}
			XNextEvent(x11_display, &event);
		}
		_grab_pointer();
		center = Point2i(current_videomode.width / 2, current_videomode.height / 2);
		XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, center.x, center.y);
		input->set_mouse_position(Point2(center.x, center.y));
	} else {
		do_mouse_warp = false;
	}
	XFlush(x11_display);
}

void OS_X11::warp_mouse_position(const Point2 &p_to) {
	if (mouse_mode == MOUSE_MODE_CAPTURED) {
		last_mouse_pos = Point2i((int)p_to.x, (int)p_to.y);
		return;
	}
	XWarpPointer(x11_display, None, x11_window, 0, 0, 0, 0, (int)p_to.x, (int)p_to.y);
}

void OS_X11::set_ime_position(const Point2 &p_pos) {
	if (!xic) {
		return;
	}
	::XPoint spot;
	spot.x = short(p_pos.x);
	spot.y = short(p_pos.y);
	XVaNestedList preedit_attr = XVaCreateNestedList(0, XNSpotLocation, &spot, NULL);
	XSetICValues(xic, XNPreeditAttributes, preedit_attr, NULL);
	XFree(preedit_attr);
}
