#include "platform/x11/os_x11.h"

#include "core/os/main_loop.h"
#include "core/print_string.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "main/input_default.h"
#include "platform/x11/context_gl_x11.h"
#include "platform/x11/joypad_linux.h"
#include "platform/x11/power_x11.h"
#include "servers/audio_server.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_wrap_mt.h"

#include <X11/XKBlib.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

// XInput 2 touch events: begin, update, end and ownership (bits 18 to 21).
static unsigned char touch_mask_data[4] = {};
// Every core event the window listens to; the input context adds its own.
static const long WINDOW_EVENT_MASK = 0x1FBFF7F;

// --- Construction and the small operations ---

OS_X11::OS_X11() {
	AudioDriverManager::add_driver(&pulseaudio_driver);
	AudioDriverManager::add_driver(&alsa_driver);
}

OS_X11::~OS_X11() {
}

int OS_X11::get_video_driver_count() const {
	return 1;
}

const char *OS_X11::get_video_driver_name(int p_driver) const {
	return "GLES3";
}

int OS_X11::get_audio_driver_count() const {
	return AudioDriverManager::get_driver_count();
}

const char *OS_X11::get_audio_driver_name(int p_driver) const {
	AudioDriver *driver = AudioDriverManager::get_driver(p_driver);
	ERR_FAIL_COND_V(!driver, "");
	return driver->get_name();
}

void OS_X11::initialize_core() {
	crash_handler.initialize();
	OS_Unix::initialize_core();
}

String OS_X11::get_name() {
	return "X11";
}

bool OS_X11::_check_internal_feature_support(const String &p_feature) {
	return p_feature == "pc" || p_feature == "s3tc";
}

void OS_X11::set_main_loop(MainLoop *p_main_loop) {
	main_loop = p_main_loop;
	input->set_main_loop(p_main_loop);
}

MainLoop *OS_X11::get_main_loop() const {
	return main_loop;
}

void OS_X11::delete_main_loop() {
	if (main_loop) {
		memdelete(main_loop);
	}
	main_loop = nullptr;
}

void OS_X11::set_video_mode(const VideoMode &p_video_mode, int p_screen) {
}

OS::VideoMode OS_X11::get_video_mode(int p_screen) const {
	return current_videomode;
}

void OS_X11::get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const {
}

Size2 OS_X11::get_window_size() const {
	return Size2(current_videomode.width, current_videomode.height);
}

bool OS_X11::can_draw() const {
	return !minimized;
}

bool OS_X11::is_joy_known(int p_device) {
	return input->is_joy_mapped(p_device);
}

String OS_X11::get_joy_guid(int p_device) const {
	return input->get_joy_guid_remapped(p_device);
}

OS::PowerState OS_X11::get_power_state() {
	return power_manager->get_power_state();
}

int OS_X11::get_power_seconds_left() {
	return power_manager->get_power_seconds_left();
}

int OS_X11::get_power_percent_left() {
	return power_manager->get_power_percent_left();
}

void OS_X11::disable_crash_handler() {
	crash_handler.disable();
}

bool OS_X11::is_disable_crash_handler() const {
	return crash_handler.is_disabled();
}

void OS_X11::set_context(int p_context) {
	XClassHint *classHint = XAllocClassHint();
	if (!classHint) {
		return;
	}
	char class_name[] = "Zelvo";
	char editor_name[] = "Zelvo_Editor";
	char list_name[] = "Zelvo_ProjectList";
	classHint->res_class = class_name;
	classHint->res_name = nullptr;
	if (p_context == 0) {
		classHint->res_name = editor_name;
	} else if (p_context == 1) {
		classHint->res_name = list_name;
	}
	XSetClassHint(x11_display, x11_window, classHint);
	XFree(classHint);
}

void OS_X11::release_rendering_thread() {
	context_gl->release_current();
}

void OS_X11::make_rendering_thread() {
	context_gl->make_current();
}

void OS_X11::swap_buffers() {
	context_gl->swap_buffers();
}

void OS_X11::_set_use_vsync(bool p_enable) {
	if (context_gl) {
		context_gl->set_use_vsync(p_enable);
	}
}

OS::LatinKeyboardVariant OS_X11::latin_variant_from_symbols(const String &p_symbols) {
	Vector<String> info = p_symbols.split("+");
	ERR_FAIL_INDEX_V(1, info.size(), LATIN_KEYBOARD_QWERTY);
	const String &part = info[1];
	struct Word {
		const char *text;
		LatinKeyboardVariant variant;
	};
	// The first word found decides, in this order.
	static const Word words[] = {
		{ "colemak", LATIN_KEYBOARD_COLEMAK },
		{ "qwertz", LATIN_KEYBOARD_QWERTZ },
		{ "azerty", LATIN_KEYBOARD_AZERTY },
		{ "qzerty", LATIN_KEYBOARD_QZERTY },
		{ "dvorak", LATIN_KEYBOARD_DVORAK },
		{ "neo", LATIN_KEYBOARD_NEO },
	};
	for (const Word &w : words) {
		if (part.find(w.text) != -1) {
			return w.variant;
		}
	}
	return LATIN_KEYBOARD_QWERTY;
}

OS::LatinKeyboardVariant OS_X11::get_latin_keyboard_variant() const {
	XkbDescRec *xkbdesc = XkbAllocKeyboard();
	ERR_FAIL_COND_V(!xkbdesc, LATIN_KEYBOARD_QWERTY);
	XkbGetNames(x11_display, XkbSymbolsNameMask, xkbdesc);
	LatinKeyboardVariant variant = LATIN_KEYBOARD_QWERTY;
	char *layout = nullptr;
	if (!xkbdesc->names) {
		ERR_PRINT("Condition ' !xkbdesc->names ' is true. returned: LATIN_KEYBOARD_QWERTY");
	} else if (!xkbdesc->names->symbols) {
		ERR_PRINT("Condition ' !xkbdesc->names->symbols ' is true. returned: LATIN_KEYBOARD_QWERTY");
	} else {
		layout = XGetAtomName(x11_display, xkbdesc->names->symbols);
		if (!layout) {
			ERR_PRINT("Condition ' !layout ' is true. returned: LATIN_KEYBOARD_QWERTY");
		} else {
			variant = latin_variant_from_symbols(String(layout));
			XFree(layout);
		}
	}
	XkbFreeKeyboard(xkbdesc, 0, True);
	return variant;
}

// --- Start-up ---

Error OS_X11::_open_display() {
	if (get_render_thread_mode() == RENDER_SEPARATE_THREAD) {
		XInitThreads();
	}
	x11_display = XOpenDisplay(nullptr);
	if (!x11_display) {
		ERR_PRINT("X11 Display is not available");
		return ERR_UNAVAILABLE;
	}
	return OK;
}

void OS_X11::_init_keyboard_repeat() {
	XAutoRepeatOn(x11_display);
	Bool supported = False;
	if (XkbSetDetectableAutoRepeat(x11_display, True, &supported) && supported) {
		if (XSetLocaleModifiers("")) {
			return;
		}
	}
	if (is_stdout_verbose()) {
		WARN_PRINT("IME is disabled");
	}
	XSetLocaleModifiers("@im=none");
	WARN_PRINT("Error setting locale modifiers");
}

void OS_X11::_init_xrandr() {
	xrr_get_monitors = nullptr;
	xrr_free_monitors = nullptr;
	int event_base, error_base;
	xrandr_ext_ok = XRRQueryExtension(x11_display, &event_base, &error_base);
	xrandr_handle = dlopen("libXrandr.so.2", RTLD_LAZY);
	if (!xrandr_handle) {
		fprintf(stderr, "could not load libXrandr.so.2, Error: %s\n", dlerror());
		return;
	}
	// Asking a server without the extension only warns and leaks.
	int major = 0, minor = 0;
	if (xrandr_ext_ok) {
		XRRQueryVersion(x11_display, &major, &minor);
	}
	if (major * 256 + minor <= 260) {
		return;
	}
	xrr_get_monitors = (void *(*)(_XDisplay *, XWindow, int, int *))dlsym(xrandr_handle, "XRRGetMonitors");
	if (!xrr_get_monitors) {
		fprintf(stderr, "could not find symbol XRRGetMonitors\nError: %s\n", dlerror());
		return;
	}
	xrr_free_monitors = (void (*)(void *))dlsym(xrandr_handle, "XRRFreeMonitors");
	if (!xrr_free_monitors) {
		fprintf(stderr, "could not find XRRFreeMonitors\nError: %s\n", dlerror());
		xrr_get_monitors = nullptr;
	}
}

// The first direct-touch class of a device, if any.
static bool _is_direct_touch_device(const XIDeviceInfo &p_dev) {
	for (int j = 0; j < p_dev.num_classes; j++) {
		if (p_dev.classes[j]->type != XITouchClass) {
			continue;
		}
		const XITouchClassInfo *touch = (const XITouchClassInfo *)p_dev.classes[j];
		if (touch->mode == XIDirectTouch) {
			return true;
		}
	}
	return false;
}

void OS_X11::_init_xinput() {
	int event, error;
	if (!XQueryExtension(x11_display, "XInputExtension", &xi_opcode, &event, &error)) {
		fprintf(stderr, "XInput extension not available");
		return;
	}
	int major = 2, minor = 2;
	if (XIQueryVersion(x11_display, &major, &minor) != Success) {
		fprintf(stderr, "XInput 2.2 not available (server supports %d.%d)\n", major, minor);
		xi_opcode = 0;
		return;
	}
	int dev_count = 0;
	XIDeviceInfo *info = XIQueryDevice(x11_display, XIAllDevices, &dev_count);
	for (int i = 0; i < dev_count; i++) {
		const XIDeviceInfo &dev = info[i];
		if (!dev.enabled || !(dev.use == XIMasterPointer || dev.use == XIFloatingSlave)) {
			continue;
		}
		if (_is_direct_touch_device(dev)) {
			touch_devices.push_back(dev.deviceid);
			fprintf(stderr, "Using touch device: %s\n", dev.name);
		}
	}
	XIFreeDeviceInfo(info);
	if (is_stdout_verbose() && touch_devices.size() == 0) {
		fprintf(stderr, "No touch devices found\n");
	}
}

void OS_X11::_xim_destroy_callback(_XIM *p_im, char *p_client_data, char *p_call_data) {
	WARN_PRINT("Input method stopped");
	OS_X11 *os = (OS_X11 *)p_client_data;
	os->xim = nullptr;
	os->xic = nullptr;
}

void OS_X11::_init_input_method() {
	xim = XOpenIM(x11_display, nullptr, nullptr, nullptr);
	if (!xim) {
		WARN_PRINT("XOpenIM failed");
		xim_style = 0;
		return;
	}
	::XIMCallback destroy_cb;
	destroy_cb.callback = (XIMProc)_xim_destroy_callback;
	destroy_cb.client_data = (XPointer)this;
	if (XSetIMValues(xim, XNDestroyCallback, &destroy_cb, NULL)) {
		WARN_PRINT("Error setting XIM destroy callback");
	}
	xim_style = 0;
	::XIMStyles *styles = nullptr;
	const char *imvalret = XGetIMValues(xim, XNQueryInputStyle, &styles, NULL);
	if (imvalret != nullptr || styles == nullptr) {
		fprintf(stderr, "Input method doesn't support any styles\n");
	}
	if (!styles) {
		return;
	}
	// Only the style without pre-edit and status areas: the engine draws no
	// composition text of its own.
	for (int i = 0; i < styles->count_styles; i++) {
		if (styles->supported_styles[i] == (XIMPreeditNothing | XIMStatusNothing)) {
			xim_style = styles->supported_styles[i];
			break;
		}
	}
	XFree(styles);
}

void OS_X11::_apply_initial_window_state() {
	if (current_videomode.maximized) {
		current_videomode.maximized = false;
		set_window_maximized(true);
	} else if (current_videomode.fullscreen) {
		current_videomode.fullscreen = false;
		set_window_fullscreen(true);
	} else if (current_videomode.borderless_window) {
		_set_wm_decorations(false);
	}
	if (!current_videomode.resizable) {
		int width = current_videomode.width;
		int height = current_videomode.height;
		if (current_videomode.fullscreen) {
			width = DisplayWidth(x11_display, DefaultScreen(x11_display));
			height = DisplayHeight(x11_display, DefaultScreen(x11_display));
		} else {
			XWindowAttributes xwa;
			XGetWindowAttributes(x11_display, x11_window, &xwa);
			width = xwa.width;
			height = xwa.height;
		}
		_set_size_hints(true, width, height);
	}
	if (current_videomode.always_on_top) {
		current_videomode.always_on_top = false;
		set_window_always_on_top(true);
	}
}

void OS_X11::_setup_window() {
	if (touch_devices.size()) {
		XIEventMask mask;
		memset(touch_mask_data, 0, sizeof(touch_mask_data));
		XISetMask(touch_mask_data, XI_TouchBegin);
		XISetMask(touch_mask_data, XI_TouchUpdate);
		XISetMask(touch_mask_data, XI_TouchEnd);
		XISetMask(touch_mask_data, XI_TouchOwnership);
		mask.deviceid = XIAllDevices;
		mask.mask_len = sizeof(touch_mask_data);
		mask.mask = touch_mask_data;
		XISelectEvents(x11_display, x11_window, &mask, 1);
	}

	XStoreName(x11_display, x11_window, "Zelvo");
	// Created when missing: on a server where no client named it yet, an
	// "only if exists" lookup gives None and the window could not be closed.
	wm_delete = XInternAtom(x11_display, "WM_DELETE_WINDOW", False);
	XSetWMProtocols(x11_display, x11_window, &wm_delete, 1);

	long im_event_mask = 0;
	if (xim && xim_style) {
		xic = XCreateIC(xim, XNInputStyle, xim_style, XNClientWindow, x11_window, XNFocusWindow, x11_window, (char *)NULL);
		if (xic && XGetICValues(xic, XNFilterEvents, &im_event_mask, NULL) != nullptr) {
			WARN_PRINT("XGetICValues couldn't obtain XNFilterEvents value");
			XDestroyIC(xic);
			xic = nullptr;
			im_event_mask = 0;
		}
		if (xic) {
			XSetICFocus(xic);
		} else {
			WARN_PRINT("XCreateIC couldn't create xic");
		}
	} else {
		xic = nullptr;
		WARN_PRINT("XCreateIC couldn't create xic");
	}

	XSetWindowAttributes new_attr;
	new_attr.event_mask = WINDOW_EVENT_MASK | im_event_mask;
	XChangeWindowAttributes(x11_display, x11_window, CWEventMask, &new_attr);

	_load_cursors();

	// This window takes drops of XDND version 5.
	Atom xdnd_aware = XInternAtom(x11_display, "XdndAware", False);
	long xdnd_version_5 = 5;
	XChangeProperty(x11_display, x11_window, xdnd_aware, XA_ATOM, 32, PropModeReplace, (unsigned char *)&xdnd_version_5, 1);
	xdnd_enter = XInternAtom(x11_display, "XdndEnter", False);
	xdnd_position = XInternAtom(x11_display, "XdndPosition", False);
	xdnd_status = XInternAtom(x11_display, "XdndStatus", False);
	xdnd_action_copy = XInternAtom(x11_display, "XdndActionCopy", False);
	xdnd_drop = XInternAtom(x11_display, "XdndDrop", False);
	xdnd_finished = XInternAtom(x11_display, "XdndFinished", False);
	xdnd_selection = XInternAtom(x11_display, "XdndSelection", False);
	xdnd_requested = None;
}

void OS_X11::_drain_startup_events() {
	while (XPending(x11_display) > 0) {
		XEvent xevent;
		XNextEvent(x11_display, &xevent);
		if (xevent.type == ConfigureNotify) {
			_window_changed(&xevent);
		}
	}
}

void OS_X11::_undo_display_setup() {
	if (x11_window) {
		XDestroyWindow(x11_display, x11_window);
		x11_window = 0;
	}
	if (context_gl) {
		memdelete(context_gl);
		context_gl = nullptr;
	}
	if (xim) {
		XCloseIM(xim);
		xim = nullptr;
	}
	if (xrandr_handle) {
		dlclose(xrandr_handle);
		xrandr_handle = nullptr;
	}
	touch_devices.clear();
	XCloseDisplay(x11_display);
	x11_display = nullptr;
}

Error OS_X11::initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) {
	last_button_state = 0;
	x11_window = 0;
	last_click_ms = 0;
	current_videomode = p_desired;
	// The size from the settings or the command line creates the window.
	Size2 size = fit_window_size(Size2(p_desired.width, p_desired.height));
	current_videomode.width = (int)size.x;
	current_videomode.height = (int)size.y;
	main_loop = nullptr;
	last_mouse_pos_valid = false;
	xdnd_version = 0;

	Error err = _open_display();
	if (err != OK) {
		return err;
	}
	_init_keyboard_repeat();
	_init_xrandr();
	_init_xinput();
	_init_input_method();

	context_gl = memnew(ContextGL_X11(x11_display, x11_window, current_videomode, true));
	if (context_gl->initialize() != OK) {
		// Stop here: nothing may run against a window without a context.
		_undo_display_setup();
		return ERR_UNAVAILABLE;
	}

	RasterizerGLES3::register_config();
	RasterizerGLES3::make_current();
	if (!RasterizerGLES3::check_gl_version()) {
		// The renderer can't run on this context: stop as with no context.
		_undo_display_setup();
		return ERR_UNAVAILABLE;
	}
	context_gl->set_use_vsync(current_videomode.use_vsync);

	visual_server = memnew(VisualServerRaster);
	if (get_render_thread_mode() != RENDER_THREAD_UNSAFE) {
		visual_server = memnew(VisualServerWrapMT(visual_server, get_render_thread_mode() == RENDER_SEPARATE_THREAD));
	}

	_apply_initial_window_state();

	AudioDriverManager::initialize(p_audio_driver);

	if (!visual_server || x11_window == 0) {
		// The mixing thread runs by now: stop it before giving up.
		if (AudioDriver::get_singleton()) {
			AudioDriver::get_singleton()->finish();
		}
		ERR_FAIL_COND_V(!visual_server, ERR_UNAVAILABLE);
		ERR_FAIL_COND_V(x11_window == 0, ERR_UNAVAILABLE);
	}

	_setup_window();

	visual_server->init();

	input = memnew(InputDefault);
	window_has_focus = true;
	joypad = memnew(JoypadLinux(input));
	_ensure_user_data_dir();
	power_manager = memnew(PowerX11);

	_drain_startup_events();
	return OK;
}

// --- Shutdown ---

void OS_X11::finalize() {
	delete_main_loop();

	if (joypad) {
		memdelete(joypad);
		joypad = nullptr;
	}
	touch_state.clear();
	if (input) {
		memdelete(input);
		input = nullptr;
	}

	if (visual_server) {
		visual_server->finish();
		memdelete(visual_server);
		visual_server = nullptr;
	}

	if (power_manager) {
		memdelete(power_manager);
		power_manager = nullptr;
	}

	XUnmapWindow(x11_display, x11_window);
	for (int i = 0; i < CURSOR_MAX; i++) {
		if (cursors[i] != None) {
			XFreeCursor(x11_display, cursors[i]);
			cursors[i] = None;
		}
		if (cursor_images[i] != nullptr) {
			XcursorImageDestroy(cursor_images[i]);
			cursor_images[i] = nullptr;
		}
	}
	if (xic) {
		XDestroyIC(xic);
		xic = nullptr;
	}
	_undo_display_setup();
}
