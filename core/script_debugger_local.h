#ifndef SCRIPT_DEBUGGER_LOCAL_H
#define SCRIPT_DEBUGGER_LOCAL_H

// The debugger of a game started with the local debug option: a command
// console on the terminal when a script stops, and a profiler that prints
// one report a second and a summary at the end.

#include "core/script_debugger.h"

class ScriptDebuggerLocal : public ScriptDebugger {
	bool profiling_active = false;
	float frame_seconds = 0;
	float idle_seconds = 0;
	float physics_seconds = 0;
	float physics_frame_seconds = 0;
	uint64_t report_clock_usec = 0;
	Vector<ScriptLanguage::ProfilingInfo> local_profile_buffer;
	// Once standard input has ended, later breaks resume at once.
	bool input_closed = false;

	void _print_frame(ScriptLanguage *p_script, int p_level, bool p_current);
	void _print_break(ScriptLanguage *p_script, int p_frame);
	void _print_variables(const List<String> &p_names, const List<Variant> &p_values);
	void _print_help();
	// Inserts or removes the breakpoint a position word names.
	void _parse_breakpoint(const String &p_word, bool p_insert);
	// Runs one console line; false when it lets execution go on.
	bool _run_command(ScriptLanguage *p_script, const String &p_line, int &r_frame);
	// Fills the buffer from every language; how many entries it got,
	// ranked by descending total time.
	int _gather_profile(bool p_accumulated);

public:
	// The console; returns when a command lets execution go on.
	void debug(ScriptLanguage *p_script, bool p_can_continue = true) override;
	// Prints the profiler report, at most once a second.
	void idle_poll() override;

	void send_message(const String &p_message, const Array &p_args) override;
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;

	bool is_profiling() const override { return profiling_active; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override;
	// Prints the summary and stops the languages' profilers.
	void profiling_end() override;
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;

	ScriptDebuggerLocal();
};

#endif // SCRIPT_DEBUGGER_LOCAL_H
