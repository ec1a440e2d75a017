#ifndef TESTS_TEST_OS_H
#define TESTS_TEST_OS_H

// The OS instance of the test programs: the base OS with its loggers, which
// print plainly to the standard streams, and remembers the last report its
// logger got. The platform operations answer neutrally; standard input is a
// script of lines and the date and time can be set. The test main() creates
// one for the whole run; reach it with TestOS::get().

#include "core/os/os.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class TestOS : public OS {
	std::mutex report_lock;
	std::string last_code;
	std::string last_rationale;
	int report_count = 0;

	std::deque<std::string> stdin_lines;
	Date date;
	Time time;

	Size2 window_size = Size2(1024, 600);
	VideoMode video_mode;
	bool ticks_set = false;
	uint64_t ticks = 0;
	mutable std::mutex tick_script_lock;
	mutable std::deque<uint64_t> tick_script;

public:
	// The pointer as the engine last set it.
	Vector2 last_warp;
	MouseMode mouse_mode = MOUSE_MODE_VISIBLE;
	CursorShape cursor_shape = CURSOR_ARROW;
	// The input method's position and composition callback as last set.
	Point2 ime_position;
	ImeCallback ime_callback = nullptr;
	void *ime_instance = nullptr;

	static TestOS *get() { return static_cast<TestOS *>(OS::get_singleton()); }

	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type) override {
		{
			std::lock_guard<std::mutex> guard(report_lock);
			last_code = p_code ? p_code : "";
			last_rationale = p_rationale ? p_rationale : "";
			report_count++;
		}
		OS::print_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}

	// What the logger received with the last report.
	std::string get_last_code() {
		std::lock_guard<std::mutex> guard(report_lock);
		return last_code;
	}
	std::string get_last_rationale() {
		std::lock_guard<std::mutex> guard(report_lock);
		return last_rationale;
	}
	int get_report_count() {
		std::lock_guard<std::mutex> guard(report_lock);
		return report_count;
	}

	void set_verbose(bool p_verbose) { stdout_verbose = p_verbose; }
	// Calls of the yield hook, which does nothing here either.
	int yield_count = 0;
	void yield() override { yield_count++; }

	// What get_window_size and get_video_mode answer; the defaults are
	// 1024x600 for both.
	void set_window_size(const Size2 &p_size) { window_size = p_size; }
	void set_test_video_mode(const VideoMode &p_mode) { video_mode = p_mode; }
	// A fixed tick count instead of the steady clock, until cleared.
	void set_ticks_usec(uint64_t p_ticks) {
		ticks_set = true;
		ticks = p_ticks;
	}
	void clear_ticks_usec() { ticks_set = false; }
	// Tick counts that get_ticks_usec answers one per read, before the
	// fixed or steady ones; left over ones are dropped by clearing.
	void set_ticks_script(const std::deque<uint64_t> &p_ticks) {
		std::lock_guard<std::mutex> guard(tick_script_lock);
		tick_script = p_ticks;
	}
	size_t get_ticks_script_left() const {
		std::lock_guard<std::mutex> guard(tick_script_lock);
		return tick_script.size();
	}

	// Lines that get_stdin_string hands out in order (give each its line
	// end); once they run out it reports the end of input with "".
	void set_stdin_lines(const std::deque<std::string> &p_lines) { stdin_lines = p_lines; }
	// The local and UTC date and time get_date and get_time answer.
	void set_date_time(const Date &p_date, const Time &p_time) {
		date = p_date;
		time = p_time;
	}

	int get_video_driver_count() const override { return 1; }
	const char *get_video_driver_name(int p_driver) const override { return "Test"; }
	int get_audio_driver_count() const override { return 1; }
	const char *get_audio_driver_name(int p_driver) const override { return "Test"; }

	void initialize_core() override {}
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	void finalize_core() override {}

	bool _check_internal_feature_support(const String &p_feature) override { return p_feature == "test_feature"; }

	// What the platform's vertical-sync hook was given last, and how often.
	int vsync_hook_calls = 0;
	bool vsync_hook_value = false;
	void _set_use_vsync(bool p_enable) override {
		vsync_hook_calls++;
		vsync_hook_value = p_enable;
	}

	void alert(const String &p_alert, const String &p_title) override {}
	String get_stdin_string(bool p_block) override {
		if (!p_block || stdin_lines.empty()) {
			return "";
		}
		String line = String::utf8(stdin_lines.front().c_str());
		stdin_lines.pop_front();
		return line;
	}

	Point2 get_mouse_position() const override { return Point2(); }
	void warp_mouse_position(const Vector2 &p_to) override { last_warp = p_to; }
	void set_ime_position(const Point2 &p_pos) override { ime_position = p_pos; }
	void set_ime_intermediate_text_callback(ImeCallback p_callback, void *p_instance) override {
		ime_callback = p_callback;
		ime_instance = p_instance;
	}
	void set_mouse_mode(MouseMode p_mode) override { mouse_mode = p_mode; }
	MouseMode get_mouse_mode() const override { return mouse_mode; }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}

	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	VideoMode get_video_mode(int p_screen) const override { return video_mode; }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	Size2 get_window_size() const override { return window_size; }

	Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) override { return ERR_UNAVAILABLE; }
	Error kill(const int64_t &p_pid) override { return ERR_UNAVAILABLE; }

	bool has_environment(const String &p_var) const override { return false; }
	String get_environment(const String &p_var) const override { return ""; }

	String get_name() override { return "Test"; }
	MainLoop *get_main_loop() const override { return nullptr; }

	Date get_date(bool p_utc) const override { return date; }
	Time get_time(bool p_utc) const override { return time; }
	TimeZoneInfo get_time_zone_info() const override { return TimeZoneInfo(); }

	void delay_usec(uint32_t p_usec) const override { std::this_thread::sleep_for(std::chrono::microseconds(p_usec)); }
	uint64_t get_ticks_usec() const override {
		{
			std::lock_guard<std::mutex> guard(tick_script_lock);
			if (!tick_script.empty()) {
				uint64_t t = tick_script.front();
				tick_script.pop_front();
				return t;
			}
		}
		if (ticks_set) {
			return ticks;
		}
		return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
	}

	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override { cursor_shape = p_shape; }
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}
};

#endif // TESTS_TEST_OS_H
