// The one application window and the screens: window-manager requests
// (EWMH state messages, ICCCM hints, Motif decorations), Xinerama screens
// and pixel densities.

#include "platform/x11/os_x11.h"

#include "core/image.h"
#include "platform/x11/context_gl_x11.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <string.h>

// How long set_window_maximized waits for the window manager to act.
static const int MAXIMIZE_WAIT_STEP_USEC = 10000;
static const int MAXIMIZE_WAIT_STEPS = 100;

// _MOTIF_WM_HINTS: flags, functions, decorations, input mode, status.
struct MotifHints {
	unsigned long flags;
	unsigned long functions;
	unsigned long decorations;
	long input_mode;
	unsigned long status;
};

// --- Window-manager messages and hints ---

void OS_X11::_send_wm_message(const char *p_type, long p_d0, long p_d1, long p_d2, long p_d3) {
	XEvent xev;
	memset(&xev, 0, sizeof(xev));
	xev.type = ClientMessage;
	xev.xclient.window = x11_window;
	xev.xclient.message_type = XInternAtom(x11_display, p_type, False);
	xev.xclient.format = 32;
	xev.xclient.data.l[0] = p_d0;
	xev.xclient.data.l[1] = p_d1;
	xev.xclient.data.l[2] = p_d2;
	xev.xclient.data.l[3] = p_d3;
	XSendEvent(x11_display, DefaultRootWindow(x11_display), False, SubstructureRedirectMask | SubstructureNotifyMask, &xev);
}

static long _atom(Display *p_display, const char *p_name) {
	return (long)XInternAtom(p_display, p_name, False);
}

void OS_X11::_set_size_hints(bool p_pin, int p_width, int p_height) {
	XSizeHints *xsh = XAllocSizeHints();
	xsh->flags = 0L;
	if (p_pin) {
		xsh->flags = PMinSize | PMaxSize;
		xsh->min_width = p_width;
		xsh->max_width = p_width;
		xsh->min_height = p_height;
		xsh->max_height = p_height;
	}
	XSetWMNormalHints(x11_display, x11_window, xsh);
	XFree(xsh);
}

void OS_X11::_set_wm_decorations(bool p_decorated) {
	Atom property = XInternAtom(x11_display, "_MOTIF_WM_HINTS", True);
	if (property == None) {
		return;
	}
	MotifHints hints = {};
	hints.flags = 2;
	hints.decorations = p_decorated ? 1 : 0;
	XChangeProperty(x11_display, x11_window, property, property, 32, PropModeReplace, (unsigned char *)&hints, 5);
}

static void _set_bypass_compositor(Display *p_display, Window p_window, long p_value) {
	Atom bypass = XInternAtom(p_display, "_NET_WM_BYPASS_COMPOSITOR", False);
	XChangeProperty(p_display, p_window, bypass, XA_CARDINAL, 32, PropModeReplace, (unsigned char *)&p_value, 1);
}

void OS_X11::set_wm_fullscreen(bool p_enabled) {
	if (p_enabled && !get_borderless_window()) {
		_set_wm_decorations(false);
	}
	if (p_enabled && !is_window_resizable()) {
		_set_size_hints(false, 0, 0);
	}
	_send_wm_message("_NET_WM_STATE", p_enabled ? 1 : 0, _atom(x11_display, "_NET_WM_STATE_FULLSCREEN"));
	_set_bypass_compositor(x11_display, x11_window, p_enabled ? 1 : 0);
	XFlush(x11_display);
	if (p_enabled) {
		return;
	}
	if (!is_window_resizable()) {
		Size2 size = get_window_size();
		_set_size_hints(true, size.x, size.y);
	}
	if (!get_borderless_window()) {
		_set_wm_decorations(true);
	}
}

void OS_X11::set_wm_above(bool p_enabled) {
	_send_wm_message("_NET_WM_STATE", p_enabled ? 1 : 0, _atom(x11_display, "_NET_WM_STATE_ABOVE"), 0, 1);
}

// --- Window state ---

void OS_X11::set_window_fullscreen(bool p_enabled) {
	if (current_videomode.fullscreen == p_enabled) {
		return;
	}
	if (p_enabled) {
		if (current_videomode.always_on_top) {
			set_window_maximized(true);
		}
		set_wm_fullscreen(true);
	} else {
		set_wm_fullscreen(false);
		if (!current_videomode.always_on_top) {
			set_window_maximized(false);
		}
	}
	current_videomode.fullscreen = p_enabled;
}

bool OS_X11::is_window_fullscreen() const {
	return current_videomode.fullscreen;
}

void OS_X11::set_window_always_on_top(bool p_enabled) {
	if (current_videomode.always_on_top == p_enabled) {
		return;
	}
	if (p_enabled) {
		if (current_videomode.fullscreen) {
			set_window_maximized(true);
		}
		set_wm_above(true);
	} else {
		set_wm_above(false);
		if (!current_videomode.fullscreen) {
			set_window_maximized(false);
		}
	}
	current_videomode.always_on_top = p_enabled;
}

bool OS_X11::is_window_always_on_top() const {
	return current_videomode.always_on_top;
}

// Whether an atom-list property of the window holds both (or either) atoms.
bool OS_X11::_window_has_state_atoms(const char *p_property, const char *p_a, const char *p_b, bool p_both) const {
	Atom property = XInternAtom(x11_display, p_property, False);
	Atom type;
	int format;
	unsigned long len, remaining;
	unsigned char *data = nullptr;
	int result = XGetWindowProperty(x11_display, x11_window, property, 0, 1024, False, XA_ATOM, &type, &format, &len, &remaining, &data);
	if (result != Success || !data) {
		return false;
	}
	Atom a = XInternAtom(x11_display, p_a, False);
	Atom b = XInternAtom(x11_display, p_b, False);
	const Atom *atoms = (const Atom *)data;
	bool found_a = false, found_b = false;
	for (unsigned long i = 0; i < len; i++) {
		found_a = found_a || atoms[i] == a;
		found_b = found_b || atoms[i] == b;
	}
	XFree(data);
	return p_both ? (found_a && found_b) : (found_a || found_b);
}

bool OS_X11::is_window_maximize_allowed() const {
	return _window_has_state_atoms("_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT", false);
}

bool OS_X11::is_window_maximized() const {
	return _window_has_state_atoms("_NET_WM_STATE", "_NET_WM_STATE_MAXIMIZED_HORZ", "_NET_WM_STATE_MAXIMIZED_VERT", true);
}

void OS_X11::set_window_maximized(bool p_enabled) {
	if (is_window_maximized() == p_enabled) {
		return;
	}
	_send_wm_message("_NET_WM_STATE", p_enabled ? 1 : 0, _atom(x11_display, "_NET_WM_STATE_MAXIMIZED_HORZ"), _atom(x11_display, "_NET_WM_STATE_MAXIMIZED_VERT"));
	if (!p_enabled || !is_window_maximize_allowed()) {
		return;
	}
	// A window manager may allow maximizing yet never report it: wait a
	// bounded time only.
	for (int i = 0; i < MAXIMIZE_WAIT_STEPS && !is_window_maximized(); i++) {
		delay_usec(MAXIMIZE_WAIT_STEP_USEC);
	}
}

void OS_X11::set_window_minimized(bool p_enabled) {
	_send_wm_message("WM_CHANGE_STATE", p_enabled ? IconicState : NormalState);
	_send_wm_message("_NET_WM_STATE", 1, _atom(x11_display, "_NET_WM_STATE_HIDDEN"));
}

bool OS_X11::is_window_minimized() const {
	Atom property = XInternAtom(x11_display, "WM_STATE", True);
	if (property == None) {
		return false;
	}
	Atom type;
	int format;
	unsigned long len, remaining;
	unsigned char *data = nullptr;
	int result = XGetWindowProperty(x11_display, x11_window, property, 0, 32, False, AnyPropertyType, &type, &format, &len, &remaining, &data);
	bool iconic = result == Success && data && len > 0 && ((const long *)data)[0] == IconicState;
	if (data) {
		XFree(data);
	}
	return iconic;
}

void OS_X11::set_window_resizable(bool p_enabled) {
	Size2 size = get_window_size();
	_set_size_hints(!p_enabled, size.x, size.y);
	current_videomode.resizable = p_enabled;
}

bool OS_X11::is_window_resizable() const {
	return current_videomode.resizable;
}

void OS_X11::set_borderless_window(bool p_borderless) {
	if (current_videomode.borderless_window == p_borderless) {
		return;
	}
	current_videomode.borderless_window = p_borderless;
	_set_wm_decorations(!p_borderless);
}

bool OS_X11::get_borderless_window() {
	return current_videomode.borderless_window;
}

void OS_X11::request_attention() {
	_send_wm_message("_NET_WM_STATE", 1, _atom(x11_display, "_NET_WM_STATE_DEMANDS_ATTENTION"));
}

void OS_X11::move_window_to_foreground() {
	XRaiseWindow(x11_display, x11_window);
}

void OS_X11::set_window_title(const String &p_title) {
	CharString utf8 = p_title.utf8();
	XStoreName(x11_display, x11_window, utf8.get_data());
	Atom net_wm_name = XInternAtom(x11_display, "_NET_WM_NAME", False);
	Atom utf8_string = XInternAtom(x11_display, "UTF8_STRING", False);
	XChangeProperty(x11_display, x11_window, net_wm_name, utf8_string, 8, PropModeReplace, (const unsigned char *)utf8.get_data(), utf8.length());
}

void OS_X11::set_icon(const Ref<Image> &p_icon) {
	Atom net_wm_icon = XInternAtom(x11_display, "_NET_WM_ICON", False);
	if (p_icon.is_null()) {
		XDeleteProperty(x11_display, x11_window, net_wm_icon);
		XFlush(x11_display);
		return;
	}
	Ref<Image> img = p_icon->duplicate();
	img->convert(Image::FORMAT_RGBA8);
	int w = img->get_width();
	int h = img->get_height();
	// A compressed image cannot be converted and keeps its shorter data:
	// reading it as RGBA8 would run past its end.
	ERR_FAIL_COND(img->get_data().size() < w * h * 4);
	// Format-32 property data travels as one C long per item.
	Vector<long> pd;
	pd.resize(2 + w * h);
	pd.set(0, w);
	pd.set(1, h);
	PoolVector<uint8_t>::Read r = img->get_data().read();
	const uint8_t *src = r.ptr();
	for (int i = 0; i < w * h; i++) {
		const uint8_t *px = src + i * 4;
		pd.set(2 + i, ((long)px[3] << 24) | ((long)px[0] << 16) | ((long)px[1] << 8) | (long)px[2]);
	}
	XChangeProperty(x11_display, x11_window, net_wm_icon, XA_CARDINAL, 32, PropModeReplace, (const unsigned char *)pd.ptr(), pd.size());
	XFlush(x11_display);
}

// --- Size and position ---

// X11 keeps window sizes and positions in 16 bits, and servers refuse sizes
// past the signed range; a request beyond them ends the program with
// BadValue, so none leaves here unclamped. NaN goes to the low end.
static int _fit_x11_range(real_t p_value, int p_min, int p_max) {
	if (!(p_value >= p_min)) {
		return p_min;
	}
	if (p_value > p_max) {
		return p_max;
	}
	return (int)p_value;
}

// "40000x300" or "80,-128": the forms of the command-line options.
static String _pair_text(const Vector2 &p_pair, const char *p_separator) {
	return String::num(p_pair.x) + p_separator + String::num(p_pair.y);
}

Size2 OS_X11::fit_window_size(const Size2 &p_size) {
	Size2 fitted(_fit_x11_range(p_size.x, 1, X11_MAX_WINDOW_SIZE), _fit_x11_range(p_size.y, 1, X11_MAX_WINDOW_SIZE));
	if (fitted != p_size) {
		WARN_PRINT("Window size " + _pair_text(p_size, "x") + " is outside what X11 can hold, using " + _pair_text(fitted, "x") + ".");
	}
	return fitted;
}

Point2 OS_X11::fit_window_position(const Point2 &p_position) {
	Point2 fitted(_fit_x11_range(p_position.x, X11_MIN_WINDOW_POSITION, X11_MAX_WINDOW_POSITION), _fit_x11_range(p_position.y, X11_MIN_WINDOW_POSITION, X11_MAX_WINDOW_POSITION));
	if (fitted != p_position) {
		WARN_PRINT("Window position " + _pair_text(p_position, ",") + " is outside what X11 can hold, using " + _pair_text(fitted, ",") + ".");
	}
	return fitted;
}

void OS_X11::set_window_size(const Size2 p_size) {
	Size2 size = fit_window_size(p_size);
	int width = (int)size.x;
	int height = (int)size.y;
	if (!current_videomode.resizable) {
		_set_size_hints(true, width, height);
	}
	XResizeWindow(x11_display, x11_window, width, height);
	current_videomode.width = width;
	current_videomode.height = height;
}

Size2 OS_X11::get_real_window_size() const {
	XSync(x11_display, False);
	XWindowAttributes xwa;
	XGetWindowAttributes(x11_display, x11_window, &xwa);
	int w = xwa.width;
	int h = xwa.height;
	Atom prop = XInternAtom(x11_display, "_NET_FRAME_EXTENTS", True);
	if (prop == None) {
		return Size2(w, h);
	}
	Atom type;
	int format;
	unsigned long len, remaining;
	unsigned char *data = nullptr;
	if (XGetWindowProperty(x11_display, x11_window, prop, 0, 4, False, AnyPropertyType, &type, &format, &len, &remaining, &data) == Success) {
		if (format == 32 && len == 4 && data) {
			const long *extents = (const long *)data;
			w += extents[0] + extents[1];
			h += extents[2] + extents[3];
		}
	}
	if (data) {
		XFree(data);
	}
	return Size2(w, h);
}

Point2 OS_X11::get_window_position() const {
	int x, y;
	Window child;
	XTranslateCoordinates(x11_display, x11_window, DefaultRootWindow(x11_display), 0, 0, &x, &y, &child);
	int screen = get_current_screen();
	Point2 screen_position = get_screen_position(screen);
	return Point2(x - screen_position.x, y - screen_position.y);
}

void OS_X11::set_window_position(const Point2 &p_position) {
	Point2 position = fit_window_position(p_position);
	XMoveWindow(x11_display, x11_window, (int)position.x, (int)position.y);
}

// --- Screens ---

struct ScreenRect {
	int x, y, width, height;
};

// The Xinerama rectangle of every screen, from one query; none without
// Xinerama.
static Vector<ScreenRect> _query_screens(Display *p_display) {
	Vector<ScreenRect> screens;
	int event_base, error_base;
	if (!XineramaQueryExtension(p_display, &event_base, &error_base)) {
		return screens;
	}
	int count = 0;
	XineramaScreenInfo *xsi = XineramaQueryScreens(p_display, &count);
	if (!xsi) {
		return screens;
	}
	for (int i = 0; i < count; i++) {
		screens.push_back({ xsi[i].x_org, xsi[i].y_org, xsi[i].width, xsi[i].height });
	}
	XFree(xsi);
	return screens;
}

int OS_X11::get_screen_count() const {
	return _query_screens(x11_display).size();
}

int OS_X11::get_current_screen() const {
	int x, y;
	Window child;
	XTranslateCoordinates(x11_display, x11_window, DefaultRootWindow(x11_display), 0, 0, &x, &y, &child);
	Vector<ScreenRect> screens = _query_screens(x11_display);
	for (int i = 0; i < screens.size(); i++) {
		const ScreenRect &r = screens[i];
		if (x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height) {
			return i;
		}
	}
	return 0;
}

void OS_X11::set_current_screen(int p_screen) {
	if (p_screen >= get_screen_count()) {
		return;
	}
	if (current_videomode.fullscreen) {
		Point2 position = get_screen_position(p_screen);
		Size2 size = get_screen_size(p_screen);
		XMoveResizeWindow(x11_display, x11_window, position.x, position.y, size.x, size.y);
		return;
	}
	if (p_screen != get_current_screen()) {
		Point2 position = get_screen_position(p_screen);
		XMoveWindow(x11_display, x11_window, position.x, position.y);
	}
}

Point2 OS_X11::get_screen_position(int p_screen) const {
	if (p_screen == -1) {
		p_screen = get_current_screen();
	}
	Vector<ScreenRect> screens = _query_screens(x11_display);
	if (p_screen < 0 || p_screen >= screens.size()) {
		return Point2(0, 0);
	}
	return Point2(screens[p_screen].x, screens[p_screen].y);
}

Size2 OS_X11::get_screen_size(int p_screen) const {
	if (p_screen == -1) {
		p_screen = get_current_screen();
	}
	Vector<ScreenRect> screens = _query_screens(x11_display);
	if (p_screen < 0 || p_screen >= screens.size()) {
		return Size2(0, 0);
	}
	return Size2(screens[p_screen].width, screens[p_screen].height);
}

int OS_X11::compute_monitor_dpi(int p_width, int p_height, int p_width_mm, int p_height_mm) {
	if (p_width_mm == 0 || p_height_mm == 0) {
		return 96;
	}
	// The mean of both densities, at 25.4 mm per inch.
	return (int)(((double)p_width / p_width_mm + (double)p_height / p_height_mm) * 12.7);
}

int OS_X11::compute_dpi(int p_width, int p_height, int p_width_mm, int p_height_mm) {
	if (p_width_mm == 0) {
		return 96;
	}
	double xdpi = (double)p_width / p_width_mm * 25.4;
	if (p_height_mm == 0) {
		return xdpi ? (int)xdpi : 96;
	}
	double ydpi = (double)p_height / p_height_mm * 25.4;
	if (xdpi == 0) {
		return 96;
	}
	if (ydpi == 0) {
		return (int)xdpi;
	}
	return (int)((xdpi + ydpi) / 2);
}

int OS_X11::get_screen_dpi(int p_screen) const {
	if (p_screen == -1) {
		p_screen = get_current_screen();
	}
	ERR_FAIL_INDEX_V(p_screen, get_screen_count(), 0);
	Size2 sc = get_screen_size(p_screen);
	int w = sc.x, h = sc.y;

	if (xrandr_ext_ok && xrr_get_monitors) {
		int count = 0;
		XRRMonitorInfo *monitors = (XRRMonitorInfo *)xrr_get_monitors(x11_display, x11_window, true, &count);
		if (p_screen < count) {
			int dpi = compute_monitor_dpi(w, h, monitors[p_screen].mwidth, monitors[p_screen].mheight);
			xrr_free_monitors(monitors);
			return dpi;
		}
		xrr_free_monitors(monitors);
	} else if (xrandr_ext_ok && p_screen == 0) {
		int count = 0;
		XRRScreenSize *sizes = XRRSizes(x11_display, 0, &count);
		if (sizes && count > 0) {
			return compute_monitor_dpi(w, h, sizes[0].mwidth, sizes[0].mheight);
		}
	}

	// A Xinerama desktop has one X screen for all its screens: read the
	// default one when the number names no X screen of its own.
	int x_screen = p_screen < ScreenCount(x11_display) ? p_screen : DefaultScreen(x11_display);
	return compute_dpi(w, h, DisplayWidthMM(x11_display, x_screen), DisplayHeightMM(x11_display, x_screen));
}
