#ifndef OS_H
#define OS_H

// The operating-system layer: the process-wide singleton through which the
// engine reaches the host (window, screens, time, processes, environment,
// libraries, folders). The base keeps the state every platform shares and
// routes all printing and error reports to its loggers; the platform derives
// OS_Unix and OS_X11 from it, and the program entry creates exactly one.

#include "core/io/logger.h"
#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <cstdarg>

class MainLoop;
class Object;
class Resource;
class Image;
template <class T>
class Ref;

class OS {
	// Owned; every logger it holds goes with it.
	CompositeLogger *logger = nullptr;

protected:
	friend class Main;

	static OS *singleton;

	// The start-up sequence writes several of these directly.
	String executable_path;
	List<String> cmdline_args;
	bool keep_screen_on = true;
	bool low_processor_usage_mode = false;
	int low_processor_usage_mode_sleep_usec = 10000;
	bool stdout_verbose = false;
	String local_clipboard;
	// Tick of the boot splash in milliseconds.
	uint64_t splash_tick_msec = 0;
	bool no_window_mode = false;
	int exit_code = 0;
	int screen_orientation = 0;
	bool allow_hidpi = false;
	bool use_vsync = false;
	// 0 unsafe, 1 safe, 2 separate render thread.
	int render_thread_mode = 1;

	// Deletes the installed composite (and its loggers) and installs p_logger.
	void _set_logger(CompositeLogger *p_logger);

public:
	typedef void (*ImeCallback)(void *p_inp, String p_text, Vector2 p_selection);
	// When set, vsync changes go through it (the threaded visual server
	// queues them to its render thread).
	static void (*switch_vsync_function)(bool);

	enum RenderThreadMode {
		RENDER_THREAD_UNSAFE,
		RENDER_THREAD_SAFE,
		RENDER_SEPARATE_THREAD
	};

	struct VideoMode {
		int width = 1024;
		int height = 600;
		bool fullscreen = false;
		bool resizable = true;
		bool borderless_window = false;
		bool maximized = false;
		bool always_on_top = false;
		bool use_vsync = false;

		VideoMode(int p_width = 1024, int p_height = 600, bool p_fullscreen = false, bool p_resizable = true, bool p_borderless_window = false, bool p_maximized = false, bool p_always_on_top = false, bool p_use_vsync = false) :
				width(p_width), height(p_height), fullscreen(p_fullscreen), resizable(p_resizable), borderless_window(p_borderless_window), maximized(p_maximized), always_on_top(p_always_on_top), use_vsync(p_use_vsync) {}
	};

	enum ScreenOrientation {
		SCREEN_ORIENTATION_LANDSCAPE,
		SCREEN_ORIENTATION_PORTRAIT,
		SCREEN_ORIENTATION_REVERSE_LANDSCAPE,
		SCREEN_ORIENTATION_REVERSE_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR_LANDSCAPE,
		SCREEN_ORIENTATION_SENSOR_PORTRAIT,
		SCREEN_ORIENTATION_SENSOR,
	};

	enum MouseMode {
		MOUSE_MODE_VISIBLE,
		MOUSE_MODE_HIDDEN,
		MOUSE_MODE_CAPTURED,
		MOUSE_MODE_CONFINED
	};

	enum CursorShape {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX
	};

	enum SystemDir {
		SYSTEM_DIR_DESKTOP,
		SYSTEM_DIR_DCIM,
		SYSTEM_DIR_DOCUMENTS,
		SYSTEM_DIR_DOWNLOADS,
		SYSTEM_DIR_MOVIES,
		SYSTEM_DIR_MUSIC,
		SYSTEM_DIR_PICTURES,
		SYSTEM_DIR_RINGTONES,
	};

	enum PowerState {
		POWERSTATE_UNKNOWN,
		POWERSTATE_ON_BATTERY,
		POWERSTATE_NO_BATTERY,
		POWERSTATE_CHARGING,
		POWERSTATE_CHARGED
	};

	enum Weekday {
		DAY_SUNDAY,
		DAY_MONDAY,
		DAY_TUESDAY,
		DAY_WEDNESDAY,
		DAY_THURSDAY,
		DAY_FRIDAY,
		DAY_SATURDAY
	};

	enum Month {
		MONTH_JANUARY = 1,
		MONTH_FEBRUARY,
		MONTH_MARCH,
		MONTH_APRIL,
		MONTH_MAY,
		MONTH_JUNE,
		MONTH_JULY,
		MONTH_AUGUST,
		MONTH_SEPTEMBER,
		MONTH_OCTOBER,
		MONTH_NOVEMBER,
		MONTH_DECEMBER
	};

	// The script API names these "QWERTY" .. "COLEMAK".
	enum LatinKeyboardVariant {
		LATIN_KEYBOARD_QWERTY,
		LATIN_KEYBOARD_QWERTZ,
		LATIN_KEYBOARD_AZERTY,
		LATIN_KEYBOARD_QZERTY,
		LATIN_KEYBOARD_DVORAK,
		LATIN_KEYBOARD_NEO,
		LATIN_KEYBOARD_COLEMAK,
	};

	struct Date {
		int year = 0;
		Month month = MONTH_JANUARY;
		int day = 0;
		Weekday weekday = DAY_SUNDAY;
		bool dst = false;
	};

	struct Time {
		int hour = 0;
		int min = 0;
		int sec = 0;
	};

	struct TimeZoneInfo {
		// Minutes east of UTC.
		int bias = 0;
		String name;
	};

	static OS *get_singleton();

	// --- Printing and errors ---

	// Hands one error report to the loggers; the type takes the values of
	// Logger::ErrorType.
	virtual void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
	// Formatted text to standard output, or error output; no line end added.
	void print(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void printerr(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	// Appends to the composite logger, which takes ownership.
	void add_logger(Logger *p_logger);

	// --- Drivers and life cycle ---

	virtual int get_video_driver_count() const = 0;
	virtual const char *get_video_driver_name(int p_driver) const = 0;
	virtual int get_audio_driver_count() const = 0;
	virtual const char *get_audio_driver_name(int p_driver) const = 0;

	virtual void initialize_core() = 0;
	virtual Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) = 0;
	virtual void set_main_loop(MainLoop *p_main_loop) = 0;
	virtual void delete_main_loop() = 0;
	virtual void finalize() = 0;
	virtual void finalize_core() = 0;

	// Keeps the program path and a copy of the user's arguments.
	virtual void set_cmdline(const char *p_execpath, const List<String> &p_args);

	virtual bool _check_internal_feature_support(const String &p_feature) = 0;

	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") = 0;
	// One line of standard input with its line end; "" at the end of input.
	virtual String get_stdin_string(bool p_block = true) = 0;

	// The explanation for the next error report is kept per thread, like
	// the flag that announces it: each thread stores, reads and clears only
	// its own, so no lock is needed.
	// Stores a copy of the text (null reads "Unknown Error").
	virtual void set_last_error(const char *p_error);
	// The stored text, or "" when none; valid until this thread's next set
	// or clear.
	virtual const char *get_last_error() const;
	virtual void clear_last_error();

	// --- Mouse, window and screens ---

	virtual void set_mouse_mode(MouseMode p_mode);
	virtual MouseMode get_mouse_mode() const;
	virtual void warp_mouse_position(const Vector2 &p_to) {}
	virtual Point2 get_mouse_position() const = 0;
	virtual int get_mouse_button_state() const = 0;
	virtual void set_window_title(const String &p_title) = 0;

	virtual void set_clipboard(const String &p_text);
	virtual String get_clipboard() const;

	virtual void set_video_mode(const VideoMode &p_video_mode, int p_screen = 0) = 0;
	virtual VideoMode get_video_mode(int p_screen = 0) const = 0;
	virtual void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen = 0) const = 0;

	virtual int get_screen_count() const { return 1; }
	virtual int get_current_screen() const { return 0; }
	virtual void set_current_screen(int p_screen) {}
	virtual Point2 get_screen_position(int p_screen = -1) const { return Point2(); }
	virtual Size2 get_screen_size(int p_screen = -1) const { return get_window_size(); }
	virtual int get_screen_dpi(int p_screen = -1) const { return 72; }
	virtual Point2 get_window_position() const { return Vector2(); }
	virtual void set_window_position(const Point2 &p_position) {}
	virtual Size2 get_window_size() const = 0;
	virtual Size2 get_real_window_size() const { return get_window_size(); }
	virtual void set_window_size(const Size2 p_size) {}
	virtual void set_window_fullscreen(bool p_enabled) {}
	virtual bool is_window_fullscreen() const { return true; }
	virtual void set_window_resizable(bool p_enabled) {}
	virtual bool is_window_resizable() const { return false; }
	virtual void set_window_minimized(bool p_enabled) {}
	virtual bool is_window_minimized() const { return false; }
	virtual void set_window_maximized(bool p_enabled) {}
	virtual bool is_window_maximized() const { return true; }
	virtual void set_window_always_on_top(bool p_enabled) {}
	virtual bool is_window_always_on_top() const { return false; }
	virtual void request_attention() {}
	// Centres the window on the current screen; a fullscreen window stays.
	virtual void center_window();
	virtual Rect2 get_window_safe_area() const;

	virtual void set_borderless_window(bool p_borderless) {}
	virtual bool get_borderless_window() { return false; }

	virtual void set_ime_position(const Point2 &p_pos) {}
	virtual void set_ime_intermediate_text_callback(ImeCallback p_callback, void *p_inp) {}

	// --- Libraries and processes ---

	virtual Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) { return ERR_UNAVAILABLE; }
	virtual Error close_dynamic_library(void *p_library_handle) { return ERR_UNAVAILABLE; }
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) { return ERR_UNAVAILABLE; }

	virtual void set_keep_screen_on(bool p_enabled);
	virtual bool is_keep_screen_on() const;
	virtual void set_low_processor_usage_mode(bool p_enabled);
	virtual bool is_in_low_processor_usage_mode() const;
	virtual void set_low_processor_usage_mode_sleep_usec(int p_usec);
	virtual int get_low_processor_usage_mode_sleep_usec() const;

	virtual String get_executable_path() const;
	// Runs a program; see the platform for the blocking and pipe modes.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false) = 0;
	virtual Error kill(const int64_t &p_pid) = 0;
	virtual int get_process_id() const { return -1; }

	virtual Error shell_open(String p_uri) { return ERR_UNAVAILABLE; }
	virtual Error set_cwd(const String &p_cwd) { return ERR_CANT_OPEN; }

	virtual bool has_environment(const String &p_var) const = 0;
	virtual String get_environment(const String &p_var) const = 0;

	virtual String get_name() = 0;
	virtual List<String> get_cmdline_args() const { return cmdline_args; }
	virtual String get_model_name() const { return "GenericDevice"; }

	// Null until a main loop is set.
	virtual MainLoop *get_main_loop() const = 0;

	virtual void yield() {}

	// --- Time ---

	virtual Date get_date(bool p_utc = false) const = 0;
	virtual Time get_time(bool p_utc = false) const = 0;
	virtual TimeZoneInfo get_time_zone_info() const = 0;
	virtual uint64_t get_unix_time() const { return 0; }
	virtual uint64_t get_system_time_secs() const { return 0; }

	virtual void delay_usec(uint32_t p_usec) const = 0;
	virtual uint64_t get_ticks_usec() const = 0;
	uint64_t get_ticks_msec() const;
	uint64_t get_splash_tick_msec() const { return splash_tick_msec; }

	virtual bool can_draw() const = 0;

	virtual bool is_userfs_persistent() const { return true; }

	virtual void disable_crash_handler() {}
	virtual bool is_disable_crash_handler() const { return false; }

	bool is_stdout_verbose() const;

	// --- Virtual keyboard and cursor ---

	virtual bool has_virtual_keyboard() const { return false; }
	virtual void show_virtual_keyboard(const String &p_existing_text, const Rect2 &p_screen_rect = Rect2()) {}
	virtual void hide_virtual_keyboard() {}
	virtual int get_virtual_keyboard_height() const { return 0; }

	virtual void set_cursor_shape(CursorShape p_shape) = 0;
	virtual void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) = 0;

	virtual bool get_swap_ok_cancel() { return false; }

	// --- Diagnostics ---

	virtual void dump_memory_to_file(const char *p_file) {}
	virtual void dump_resources_to_file(const char *p_file);
	virtual void print_resources_in_use(bool p_short = false);
	// Lists every live resource, to p_to_file or through print_line.
	virtual void print_all_resources(String p_to_file = "");

	virtual uint64_t get_static_memory_usage() const;
	virtual uint64_t get_static_memory_peak_usage() const;
	virtual size_t get_dynamic_memory_usage() const;
	virtual uint64_t get_free_static_memory() const;

	// --- Locale and folders ---

	// The user's locale code; the base answers "en".
	virtual String get_locale() const;

	// The name trimmed, with "\\" as "/" and the characters folders can't
	// hold (and ".." or "/") replaced by "-".
	String get_safe_dir_name(const String &p_dir_name, bool p_allow_dir_separator = false) const;
	// The product's short name in lower case.
	virtual String get_zelvo_dir_name() const;

	virtual String get_data_path() const;
	virtual String get_config_path() const;
	virtual String get_cache_path() const;

	// The folder behind "user://".
	virtual String get_user_data_dir() const;
	virtual String get_resource_dir() const;

	virtual String get_system_dir(SystemDir p_dir) const;

	virtual Error move_to_trash(const String &p_path) { return FAILED; }

	virtual void set_no_window_mode(bool p_enable);
	virtual bool is_no_window_mode_enabled() const;

	virtual bool has_touchscreen_ui_hint() const;

	virtual void set_screen_orientation(ScreenOrientation p_orientation);
	ScreenOrientation get_screen_orientation() const;

	virtual void enable_for_stealing_focus(int64_t p_pid) {}
	virtual void move_window_to_foreground() {}

	virtual void debug_break() {}

	virtual void release_rendering_thread() {}
	virtual void make_rendering_thread() {}
	virtual void swap_buffers() {}

	virtual void set_icon(const Ref<Image> &p_icon) {}

	virtual int get_exit_code() const;
	virtual void set_exit_code(int p_code);

	virtual int get_processor_count() const { return 1; }

	// The base has no stable id to offer: reports and returns "".
	virtual String get_unique_id() const;

	virtual Error native_video_play(String p_path, float p_volume, String p_audio_track, String p_subtitle_track) { return FAILED; }
	virtual bool native_video_is_playing() const { return false; }
	virtual void native_video_pause() {}
	virtual void native_video_unpause() {}
	virtual void native_video_stop() {}

	virtual bool can_use_threads() const { return true; }

	// Console fall-backs: the chosen button index, or the typed text, goes
	// to p_callback on p_obj through a deferred call.
	virtual Error dialog_show(String p_title, String p_description, Vector<String> p_buttons, Object *p_obj, String p_callback);
	virtual Error dialog_input_text(String p_title, String p_description, String p_partial, Object *p_obj, String p_callback);

	virtual LatinKeyboardVariant get_latin_keyboard_variant() const { return LATIN_KEYBOARD_QWERTY; }

	virtual bool is_joy_known(int p_device) { return true; }
	virtual String get_joy_guid(int p_device) const { return "Default Joypad"; }

	virtual void set_context(int p_context) {}

	virtual void _set_use_vsync(bool p_enable) {}

	virtual PowerState get_power_state() { return POWERSTATE_UNKNOWN; }
	virtual int get_power_seconds_left() { return -1; }
	virtual int get_power_percent_left() { return -1; }

	virtual void force_process_input() {}

	// --- Non-virtual state ---

	void set_use_vsync(bool p_enable);
	bool is_vsync_enabled() const;

	// The name, "debug", "64" and "x86_64" first, then the platform's own
	// answer.
	bool has_feature(const String &p_feature);

	// Creates the user data folder when it is missing; called by the
	// platform's initialize.
	void _ensure_user_data_dir();

	bool is_hidpi_allowed() const { return allow_hidpi; }
	int get_render_thread_mode() const { return render_thread_mode; }

	OS();
	virtual ~OS();
};

#endif // OS_H
