#ifndef TESTS_OS_UNIX_TEST_HELPERS_H
#define TESTS_OS_UNIX_TEST_HELPERS_H

// A POSIX OS for tests: OS_Unix with the window-side operations answering
// neutrally. It is the singleton while it lives; the test program's OS takes
// over again when it ends.

#include "drivers/unix/os_unix.h"

struct SavedOSSingleton {
	OS *previous = OS::get_singleton();
};

class TestOSUnix : private SavedOSSingleton, public OS_Unix {
public:
	String data_path = ".";
	// When set, get_user_data_dir answers it instead of the project's folder.
	String user_data_dir;

	using OS_Unix::_get_user_data_dir_for;

	// For a crash test's child process: as if no OS existed.
	static void forget_singleton() { singleton = nullptr; }

	int get_video_driver_count() const override { return 1; }
	const char *get_video_driver_name(int p_driver) const override { return "Test"; }
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override { return OK; }
	void set_main_loop(MainLoop *p_main_loop) override {}
	void delete_main_loop() override {}
	void finalize() override {}
	bool _check_internal_feature_support(const String &p_feature) override { return false; }
	Point2 get_mouse_position() const override { return Point2(); }
	int get_mouse_button_state() const override { return 0; }
	void set_window_title(const String &p_title) override {}
	void set_video_mode(const VideoMode &p_video_mode, int p_screen) override {}
	VideoMode get_video_mode(int p_screen) const override { return VideoMode(); }
	void get_fullscreen_mode_list(List<VideoMode> *p_list, int p_screen) const override {}
	Size2 get_window_size() const override { return Size2(1024, 600); }
	MainLoop *get_main_loop() const override { return nullptr; }
	bool can_draw() const override { return false; }
	void set_cursor_shape(CursorShape p_shape) override {}
	void set_custom_mouse_cursor(const Ref<Resource> &p_cursor, CursorShape p_shape, const Vector2 &p_hotspot) override {}

	String get_data_path() const override { return data_path; }
	String get_user_data_dir() const override { return user_data_dir.empty() ? OS_Unix::get_user_data_dir() : user_data_dir; }

	~TestOSUnix() { singleton = previous; }
};

#endif // TESTS_OS_UNIX_TEST_HELPERS_H
