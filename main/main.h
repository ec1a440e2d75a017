#ifndef MAIN_MAIN_H
#define MAIN_MAIN_H

// Start-up, the frame loop and shutdown: the program entry calls setup,
// start, the platform's run loop (which calls iteration once per frame) and
// cleanup. All state is module-level, one instance per process.

#include "core/error_list.h"
#include "core/os/thread.h"
#include "core/typedefs.h"

struct SetupOptions;

class Main {
	static void _read_startup_settings(SetupOptions &r_opts);
	static void _report_second();
	static uint64_t last_ticks;
	static uint64_t target_ticks;
	static uint32_t frames;
	static uint32_t frame;
	static float time_accum;
	static bool force_redraw_requested;

public:
	// The help text of the command line.
	static void print_help(const char *p_binary);
	// Always false: there is no project manager.
	static bool is_project_manager();

	// The first stage: core, command line, project, debugger, settings.
	// ERR_INVALID_PARAMETER for every failure and for help and version;
	// with p_second_phase, the result of setup2.
	static Error setup(const char *p_execpath, int p_argc, char *p_argv[], bool p_second_phase = true);
	// The second stage: window, servers, splash, every class family.
	static Error setup2(Thread::ID p_main_tid_override = 0);
	// Chooses and installs the main loop; false when none could be made.
	static bool start();
	// One frame; true asks the run loop to end.
	static bool iteration();
	// The next frame draws even in low-processor mode.
	static void force_redraw();
	// Mirrors both stages; only after a successful second stage.
	static void cleanup();
};

#endif // MAIN_MAIN_H
