#ifndef OS_X11_H
#define OS_X11_H

// The desktop OS under X11: one application window with its OpenGL context,
// the X event stream turned into engine input, the clipboard and drops,
// cursors, screens, the user's folders, and the audio, joypad and power
// back-ends. The program entry makes one on its stack.
//
// Xlib stays out of this header: it defines macros (None, Bool, Status) that
// collide with engine names. X ids are plain `unsigned long`, as Xlib's XID.

#include "core/map.h"
#include "core/vector.h"
#include "drivers/alsa/audio_driver_alsa.h"
#include "drivers/pulseaudio/audio_driver_pulseaudio.h"
#include "drivers/unix/os_unix.h"
#include "platform/x11/crash_handler_x11.h"

class ContextGL_X11;
class InputDefault;
class JoypadLinux;
class PowerX11;
class VisualServer;
class InputEventWithModifiers;

struct _XDisplay;
struct _XIC;
struct _XIM;
struct _XcursorImage;
union _XEvent;

class OS_X11 : public OS_Unix {
protected:
	typedef unsigned long XAtom;
	typedef unsigned long XWindow;
	typedef unsigned long XCursor;

	XAtom wm_delete = 0;
	XAtom xdnd_enter = 0;
	XAtom xdnd_position = 0;
	XAtom xdnd_status = 0;
	XAtom xdnd_action_copy = 0;
	XAtom xdnd_drop = 0;
	XAtom xdnd_finished = 0;
	XAtom xdnd_selection = 0;
	// Type chosen for the drop in progress; 0 when the source offers none we take.
	XAtom xdnd_requested = 0;
	int xdnd_version = 0;

	ContextGL_X11 *context_gl = nullptr;
	VisualServer *visual_server = nullptr;
	VideoMode current_videomode;
	XWindow x11_window = 0;
	XWindow xdnd_source_window = 0;
	MainLoop *main_loop = nullptr;
	_XDisplay *x11_display = nullptr;
	_XIC *xic = nullptr;
	_XIM *xim = nullptr;
	unsigned long xim_style = 0;

	Point2i last_mouse_pos;
	bool last_mouse_pos_valid = false;
	Point2i last_click_pos;
	uint64_t last_click_ms = 0;
	int last_button_state = 0;

	// 0 when XInput 2.2 is unusable.
	int xi_opcode = 0;
	Vector<int> touch_devices;
	Map<int, Vector2> touch_state;
	Vector2 mouse_pos_to_filter;

	MouseMode mouse_mode = MOUSE_MODE_VISIBLE;
	Point2i center;

	bool minimized = false;
	bool window_has_focus = false;
	bool do_mouse_warp = false;

	char cursor_theme[64] = {};
	int cursor_size = 0;
	_XcursorImage *cursor_images[CURSOR_MAX] = {};
	XCursor cursors[CURSOR_MAX] = {};
	XCursor null_cursor = 0;
	CursorShape current_cursor = CURSOR_ARROW;

	InputDefault *input = nullptr;
	JoypadLinux *joypad = nullptr;
	AudioDriverALSA alsa_driver;
	AudioDriverPulseAudio pulseaudio_driver;
	PowerX11 *power_manager = nullptr;
	CrashHandler crash_handler;

	// XRandR 1.5 monitor functions, looked up at run time; both set or both null.
	void *(*xrr_get_monitors)(_XDisplay *, XWindow, int, int *) = nullptr;
	void (*xrr_free_monitors)(void *) = nullptr;
	void *xrandr_handle = nullptr;
	bool xrandr_ext_ok = false;

	// --- Start-up steps (os_x11.cpp) ---
	Error _open_display();
	void _init_keyboard_repeat();
	void _init_xrandr();
	void _init_xinput();
	void _init_input_method();
	// Window-side set-up once the window exists: protocols, input context,
	// event selection, cursors, drop target.
	void _setup_window();
	void _apply_initial_window_state();
	void _drain_startup_events();
	// Closes the window, its GL context, the input method, XRandR and the
	// connection: the end of finalize, and all a start-up that failed at its
	// GL context has to undo, so no half-made window outlives the error.
	void _undo_display_setup();
	static void _xim_destroy_callback(_XIM *p_im, char *p_client_data, char *p_call_data);

	// --- Events (os_x11_events.cpp) ---
	void process_xevents();
	void _handle_touch_event(_XEvent *p_event);
	void _handle_button_event(_XEvent *p_event, bool p_captured);
	void _handle_motion_event(_XEvent *p_event, bool p_captured_like);
	void _handle_focus_in(bool p_captured_like);
	void _handle_focus_out(bool p_captured_like);
	void _handle_client_message(_XEvent *p_event);
	void _notify_main_loop(int p_what);
	void handle_key_event(_XEvent *p_event, bool p_echo = false);
	// Sets the four modifier flags of p_event from an X state.
	static void get_key_modifier_state(unsigned int p_x11_state, InputEventWithModifiers *p_event);
	// The engine button mask of an X state; also stored in last_button_state.
	int get_mouse_button_state(unsigned int p_x11_state);
	void _window_changed(_XEvent *p_event);

	// --- Window (os_x11_window.cpp) ---
	void _send_wm_message(const char *p_type, long p_d0, long p_d1 = 0, long p_d2 = 0, long p_d3 = 0);
	void _set_size_hints(bool p_pin, int p_width, int p_height);
	void _set_wm_decorations(bool p_decorated);
	void set_wm_fullscreen(bool p_enabled);
	void set_wm_above(bool p_enabled);
	bool is_window_maximize_allowed() const;
	bool _window_has_state_atoms(const char *p_property, const char *p_a, const char *p_b, bool p_both) const;

	// --- Clipboard, drops, cursors (os_x11_clipboard.cpp) ---
	String _get_clipboard(XAtom p_selection) const;
	String _get_clipboard_impl(XAtom p_selection, XAtom p_target) const;
	void _handle_selection_request(_XEvent *p_event);
	void _handle_selection_notify(_XEvent *p_event);
	void _handle_xdnd_enter(_XEvent *p_event);
	void _handle_xdnd_position(_XEvent *p_event);
	void _handle_xdnd_drop(_XEvent *p_event);
	void _send_xdnd_message(XWindow p_to, XAtom p_type, long p_d1, long p_d2, long p_d4);
	void _load_cursors();
	void _grab_pointer();

	// --- Desktop (os_x11_desktop.cpp) ---
	// The variable's folder, else the one under HOME, else p_fallback.
	String _xdg_path(const char *p_var, const char *p_home_suffix, const String &p_fallback) const;
	String _find_trash_folder(const String &p_path) const;

public:
	// The gap between two clicks that still makes a double click, and the
	// pixel distance.
	static const int DOUBLE_CLICK_MSEC = 400;
	static const int DOUBLE_CLICK_DISTANCE = 5;

	// The pixel density of a screen from its size in pixels and millimetres:
	// the mean of the horizontal and vertical densities, 96 when the
	// physical size is unknown. Pure so the rule can be checked alone.
	static int compute_dpi(int p_width, int p_height, int p_width_mm, int p_height_mm);
	// The DPI rule for a monitor record of XRandR: 96 when a size is 0.
	static int compute_monitor_dpi(int p_width, int p_height, int p_width_mm, int p_height_mm);
	// Splits the text of a "text/uri-list" drop into local paths.
	static Vector<String> parse_uri_list(const String &p_text);
	// The variant named by an XKB symbols name ("pc+us(dvorak)+inet(evdev)").
	static LatinKeyboardVariant latin_variant_from_symbols(const String &p_symbols);

	// The range X11 holds window sizes and positions in.
	static const int X11_MAX_WINDOW_SIZE = 32767;
	static const int X11_MIN_WINDOW_POSITION = -32768;
	static const int X11_MAX_WINDOW_POSITION = 32767;
	// p_size, or p_position, brought into that range, with a warning when it
	// was outside; every request to the server goes through these.
	static Size2 fit_window_size(const Size2 &p_size);
	static Point2 fit_window_position(const Point2 &p_position);

	virtual int get_video_driver_count() const override;
	virtual const char *get_video_driver_name(int p_driver) const override;
	virtual int get_audio_driver_count() const override;
	virtual const char *get_audio_driver_name(int p_driver) const override;

	virtual void initialize_core() override;
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	virtual void set_main_loop(MainLoop *p_main_loop) override;
	virtual void delete_main_loop() override;
	virtual void finalize() override;

	virtual bool _check_internal_feature_support(const String &p_feature) override;

	// Runs xmessage and waits until the user dismisses it.
	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") override;

	virtual void set_mouse_mode(MouseMode p_mode) override;
	virtual MouseMode get_mouse_mode() const override;
	virtual void warp_mouse_position(const Point2 &p_to) override;
	virtual Point2 get_mouse_position() const override;
	virtual int get_mouse_button_state() const override;
	virtual void set_window_title(const String &p_title) override;

	virtual void set_clipboard(const String &p_text) override;
	virtual String get_clipboard() const override;

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) override;
	virtual VideoMode get_video_mode(int p_screen = 0) const override;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const override;

	virtual int get_screen_count() const override;
	virtual int get_current_screen() const override;
	virtual void set_current_screen(int p_screen) override;
	virtual Point2 get_screen_position(int p_screen = -1) const override;
	virtual Size2 get_screen_size(int p_screen = -1) const override;
	virtual int get_screen_dpi(int p_screen = -1) const override;
	virtual Point2 get_window_position() const override;
	virtual void set_window_position(const Point2 &p_position) override;
	virtual Size2 get_window_size() const override;
	virtual Size2 get_real_window_size() const override;
	virtual void set_window_size(const Size2 p_size) override;
	virtual void set_window_fullscreen(bool p_enabled) override;
	virtual bool is_window_fullscreen() const override;
	virtual void set_window_resizable(bool p_enabled) override;
	virtual bool is_window_resizable() const override;
	virtual void set_window_minimized(bool p_enabled) override;
	virtual bool is_window_minimized() const override;
	virtual void set_window_maximized(bool p_enabled) override;
	virtual bool is_window_maximized() const override;
	virtual void set_window_always_on_top(bool p_enabled) override;
	virtual bool is_window_always_on_top() const override;
	virtual void request_attention() override;

	virtual void set_borderless_window(bool p_borderless) override;
	virtual bool get_borderless_window() override;

	virtual void set_ime_position(const Point2 &p_pos) override;

	// xdg-open, then gnome-open, then kde-open; does not wait.
	virtual Error shell_open(String p_uri) override;

	virtual String get_name() override;
	virtual MainLoop *get_main_loop() const override;
	virtual bool can_draw() const override;

	virtual void disable_crash_handler() override;
	virtual bool is_disable_crash_handler() const override;

	virtual void set_cursor_shape(CursorShape p_shape) override;
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override;

	virtual String get_data_path() const override;
	virtual String get_config_path() const override;
	virtual String get_cache_path() const override;
	// Asks xdg-user-dir; "." when it cannot run.
	virtual String get_system_dir(SystemDir p_dir) const override;
	// Moves the file into the user's trash under a name not yet taken there.
	virtual Error move_to_trash(const String &p_path) override;

	virtual void move_window_to_foreground() override;
	virtual void release_rendering_thread() override;
	virtual void make_rendering_thread() override;
	virtual void swap_buffers() override;
	virtual void set_icon(const Ref<Image> &p_icon) override;

	virtual LatinKeyboardVariant get_latin_keyboard_variant() const override;
	virtual bool is_joy_known(int p_device) override;
	virtual String get_joy_guid(int p_device) const override;
	virtual void set_context(int p_context) override;
	virtual void _set_use_vsync(bool p_enable) override;

	virtual PowerState get_power_state() override;
	virtual int get_power_seconds_left() override;
	virtual int get_power_percent_left() override;

	virtual void force_process_input() override;

	// The frame loop: returns when the main loop asks to quit, or at once
	// when none is set.
	void run();

	OS_X11();
	virtual ~OS_X11();
};

#endif // OS_X11_H
