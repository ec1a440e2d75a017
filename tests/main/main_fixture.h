#ifndef TESTS_MAIN_MAIN_FIXTURE_H
#define TESTS_MAIN_MAIN_FIXTURE_H

// Start-up under test. Main keeps module-level state for the whole process,
// so every scenario runs in a forked child that starts from the parent's
// clean state; the child writes what happened as lines of text and the
// parent compares them. The child's OS is a FakeOS: a fake clock, fake
// physics servers and a log of every window, alert, sleep and print. The
// visual server is the real one over the recording back end; the back-end
// calls the tests read join the log as they happen (see fake_log_line).

#include "support/fake_physics.h"
#include "support/test_os.h"

#include "core/io/logger.h"
#include "core/os/main_loop.h"

#include <functional>
#include <string>
#include <vector>

class InputDefault;

// The log every fake writes to; one per child.
std::string &fake_log();
// Appends p_line after the back-end calls made since the last line, so
// that they stand in call order with the fakes' lines: "boot image <colour>
// plain|full", "begin frame", "end frame" and "clear target <colour>".
void fake_log_line(const std::string &p_line);

// Whether p_part stands anywhere in p_text (a child's log, mostly).
inline bool contains(const std::string &p_text, const std::string &p_part) {
	return p_text.find(p_part) != std::string::npos;
}

// Draws one frame with an always-updated viewport of its own, so that the
// back end's log shows the colour viewports are cleared with.
void draw_test_viewport();

// A main loop that logs its calls; iteration answers true on the slice
// numbered quit_on_iteration (from 1).
class FakeMainLoop : public MainLoop {
	ZVCLASS(FakeMainLoop, MainLoop);

public:
	int iterations = 0;
	int quit_on_iteration = 0;
	bool iteration(float p_time) override;
	bool idle(float p_time) override;
};

class FakeOS : public TestOS {
	OS *previous = nullptr;
	MainLoop *main_loop = nullptr;
	InputDefault *input = nullptr;
	Logger *print_logger = nullptr;

public:
	uint64_t now_usec = 5000000;
	bool drawable = true;
	bool log_sleeps = true;
	// Sleeps also pass real time, for waits on real sockets.
	bool real_sleeps = false;

	FakeOS();
	~FakeOS();

	// Where each fake gets its state from.
	static FakeOS *get() { return static_cast<FakeOS *>(OS::get_singleton()); }

	void initialize_core() override;
	Error initialize(const VideoMode &p_desired, int p_video_driver, int p_audio_driver) override;
	void finalize() override;
	void alert(const String &p_alert, const String &p_title) override;
	Error set_cwd(const String &p_cwd) override;
	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type) override;

	int get_audio_driver_count() const override { return 2; }
	const char *get_audio_driver_name(int p_driver) const override { return p_driver == 0 ? "FirstAudio" : "SecondAudio"; }

	void set_window_position(const Point2 &p_position) override;
	void set_window_fullscreen(bool p_enabled) override { fake_log_line("fullscreen"); }
	void set_window_maximized(bool p_enabled) override { fake_log_line("maximized"); }
	void set_window_always_on_top(bool p_enabled) override { fake_log_line("always on top"); }
	// The size tells the built-in icon from a project's own.
	void set_icon(const Ref<Image> &p_icon) override;
	void set_window_title(const String &p_title) override { fake_log_line("title " + std::string(p_title.utf8().get_data())); }

	void set_main_loop(MainLoop *p_main_loop) override;
	void delete_main_loop() override;
	MainLoop *get_main_loop() const override { return main_loop; }

	void delay_usec(uint32_t p_usec) const override;
	uint64_t get_ticks_usec() const override { return now_usec; }
	bool can_draw() const override { return drawable; }
};

// Runs p_scenario in a forked child under a fresh FakeOS and returns the
// child's log; "exit N" ends it when the child returned normally.
std::string run_in_child(const std::function<void()> &p_scenario);

// Main::setup with the arguments (the program name comes first, as in argv)
// without the second stage; logs "setup N" with the error number.
int run_setup(const std::vector<std::string> &p_args, bool p_second_phase = false);

// A folder with a project.zelvo holding p_settings, removed by the parent.
class TempProject {
	std::string path;

public:
	explicit TempProject(const std::string &p_settings);
	~TempProject();
	const std::string &get_path() const { return path; }
};

#endif // TESTS_MAIN_MAIN_FIXTURE_H
