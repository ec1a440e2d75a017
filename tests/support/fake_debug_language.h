#ifndef TESTS_FAKE_DEBUG_LANGUAGE_H
#define TESTS_FAKE_DEBUG_LANGUAGE_H

// A script language for the debugger tests: the stack it reports, its
// variables and its profiler figures are whatever the test puts in; it
// counts what the debuggers ask of it.

#include "support/stub_script_language.h"

#include <string>
#include <vector>

class FakeDebugLanguage : public StubScriptLanguage {
public:
	struct Frame {
		String source;
		int line = 0;
		String function;
		std::vector<std::pair<String, Variant>> locals;
		std::vector<std::pair<String, Variant>> members;
		ScriptInstance *instance = nullptr;
	};

	String error_text;
	std::vector<Frame> stack;
	std::vector<std::pair<String, Variant>> globals;
	// Appended to the members of every level: a language whose lists differ.
	bool broken_member_values = false;
	Vector<StackInfo> current_stack_info;

	std::vector<ProfilingInfo> frame_profile;
	std::vector<ProfilingInfo> total_profile;
	int profiling_starts = 0;
	int profiling_stops = 0;
	int reloads = 0;

	// Registered for the object's lifetime.
	FakeDebugLanguage() { ScriptServer::register_language(this); }
	~FakeDebugLanguage() { ScriptServer::unregister_language(this); }

	static ProfilingInfo profiled(const char *p_signature, uint64_t p_calls, uint64_t p_total_usec, uint64_t p_self_usec) {
		ProfilingInfo pi;
		pi.signature = p_signature;
		pi.call_count = p_calls;
		pi.total_time = p_total_usec;
		pi.self_time = p_self_usec;
		return pi;
	}

	String debug_get_error() const override { return error_text; }
	int debug_get_stack_level_count() const override { return (int)stack.size(); }
	int debug_get_stack_level_line(int p_level) const override { return stack[p_level].line; }
	String debug_get_stack_level_function(int p_level) const override { return stack[p_level].function; }
	String debug_get_stack_level_source(int p_level) const override { return stack[p_level].source; }
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		_fill(stack[p_level].locals, p_locals, p_values);
	}
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		_fill(stack[p_level].members, p_members, p_values);
		if (broken_member_values) {
			p_values->push_back(Variant());
		}
	}
	ScriptInstance *debug_get_stack_level_instance(int p_level) override { return stack[p_level].instance; }
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) override {
		_fill(globals, p_globals, p_values);
	}
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) override {
		return "eval " + p_expression + " at " + itos(p_level);
	}
	Vector<StackInfo> debug_get_current_stack_info() override { return current_stack_info; }

	void reload_all_scripts() override { reloads++; }
	void profiling_start() override { profiling_starts++; }
	void profiling_stop() override { profiling_stops++; }
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override { return _copy(total_profile, p_info_arr, p_info_max); }
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override { return _copy(frame_profile, p_info_arr, p_info_max); }

	String get_name() const override { return "FakeDebug"; }
	String get_type() const override { return "FakeDebugScript"; }
	String get_extension() const override { return "fdbg"; }

private:
	static void _fill(const std::vector<std::pair<String, Variant>> &p_vars, List<String> *r_names, List<Variant> *r_values) {
		for (const std::pair<String, Variant> &v : p_vars) {
			r_names->push_back(v.first);
			r_values->push_back(v.second);
		}
	}
	static int _copy(const std::vector<ProfilingInfo> &p_from, ProfilingInfo *r_to, int p_max) {
		int n = 0;
		for (; n < (int)p_from.size() && n < p_max; n++) {
			r_to[n] = p_from[n];
		}
		return n;
	}
};

#endif // TESTS_FAKE_DEBUG_LANGUAGE_H
