#include "core/script_debugger_local.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "core/sort.h"

// --- Console ---

void ScriptDebuggerLocal::_print_frame(ScriptLanguage *p_script, int p_level, bool p_current) {
	print_line(String(p_current ? "*" : " ") + "Frame " + itos(p_level) + " - " + p_script->debug_get_stack_level_source(p_level) + ":" + itos(p_script->debug_get_stack_level_line(p_level)) + " in function '" + p_script->debug_get_stack_level_function(p_level) + "'");
}

void ScriptDebuggerLocal::_print_break(ScriptLanguage *p_script, int p_frame) {
	print_line("Debugger Break, Reason: '" + p_script->debug_get_error() + "'");
	_print_frame(p_script, p_frame, true);
	print_line("Enter \"help\" for assistance.");
}

void ScriptDebuggerLocal::_print_variables(const List<String> &p_names, const List<Variant> &p_values) {
	const List<Variant>::Element *V = p_values.front();
	for (const List<String>::Element *E = p_names.front(); E && V; E = E->next(), V = V->next()) {
		print_line(E->get() + ": " + String(V->get()));
	}
}

void ScriptDebuggerLocal::_print_help() {
	print_line("Built-In Debugger command list:\n");
	print_line("\tc,continue :\t\t Continue execution.");
	print_line("\tbt,backtrace :\t\t Show stack trace (frames).");
	print_line("\tfr,frame <frame>:\t Change current frame.");
	print_line("\tlv,locals :\t\t Show local variables for current frame.");
	print_line("\tmv,members :\t\t Show member variables for \"this\" in frame.");
	print_line("\tgv,globals :\t\t Show global variables.");
	print_line("\tp,print <expr> :\t Execute and print variable in expression.");
	print_line("\ts,step :\t\t Step to next line.");
	print_line("\tn,next :\t\t Next line.");
	print_line("\tbr,break source:line :\t Place a breakpoint.");
	print_line("\tdelete [source:line]:\t\t Delete one/all breakpoints.");
}

void ScriptDebuggerLocal::_parse_breakpoint(const String &p_word, bool p_insert) {
	// Split at the last ":" so a path keeps its "res://" scheme.
	String source = p_word;
	String line_text;
	int colon = p_word.rfind(":");
	if (colon >= 0) {
		source = p_word.substr(0, colon);
		line_text = p_word.substr(colon + 1, p_word.length());
	}
	source = breakpoint_find_source(source.strip_edges());
	int line = line_text.strip_edges().to_int();

	if (p_insert) {
		insert_breakpoint(line, source);
		print_line("BreakPoint at " + source + ":" + itos(line));
	} else {
		remove_breakpoint(line, source);
		print_line("Removed BreakPoint at " + source + ":" + itos(line));
	}
}

bool ScriptDebuggerLocal::_run_command(ScriptLanguage *p_script, const String &p_line, int &r_frame) {
	int total = p_script->debug_get_stack_level_count();
	Vector<String> words = p_line.split(" ");

	if (p_line.empty()) {
		_print_break(p_script, r_frame);
	} else if (p_line == "c" || p_line == "continue") {
		return false;
	} else if (p_line == "bt" || p_line == "breakpoint") {
		for (int i = 0; i < total; i++) {
			_print_frame(p_script, i, i == r_frame);
		}
	} else if (p_line.begins_with("fr")) {
		if (words.size() > 1) {
			int frame = words[1].to_int();
			if (frame < 0 || frame >= total) {
				print_line("Error: Invalid frame.");
				return true;
			}
			r_frame = frame;
		}
		_print_frame(p_script, r_frame, true);
	} else if (p_line == "lv" || p_line == "locals") {
		List<String> names;
		List<Variant> values;
		p_script->debug_get_stack_level_locals(r_frame, &names, &values, -1, -1);
		_print_variables(names, values);
	} else if (p_line == "gv" || p_line == "globals") {
		List<String> names;
		List<Variant> values;
		p_script->debug_get_globals(&names, &values, -1, -1);
		_print_variables(names, values);
	} else if (p_line == "mv" || p_line == "members") {
		List<String> names;
		List<Variant> values;
		p_script->debug_get_stack_level_members(r_frame, &names, &values, -1, -1);
		_print_variables(names, values);
	} else if (p_line.begins_with("p")) {
		if (words.size() < 2) {
			print_line("Usage: print <expre>");
		} else {
			print_line(p_script->debug_parse_stack_level_expression(r_frame, words[1], -1, -1));
		}
	} else if (p_line == "s" || p_line == "step") {
		set_depth(-1);
		set_lines_left(1);
		return false;
	} else if (p_line.begins_with("n")) {
		set_depth(0);
		set_lines_left(1);
		return false;
	} else if (p_line.begins_with("br")) {
		if (words.size() >= 2) {
			_parse_breakpoint(words[1], true);
		}
	} else if (p_line.begins_with("delete")) {
		if (words.size() >= 2) {
			_parse_breakpoint(words[1], false);
		} else {
			clear_breakpoints();
		}
	} else if (p_line == "h" || p_line == "help") {
		_print_help();
	} else {
		print_line("Error: Invalid command, enter \"help\" for assistance.");
	}
	return true;
}

void ScriptDebuggerLocal::debug(ScriptLanguage *p_script, bool p_can_continue) {
	if (input_closed) {
		return;
	}
	_print_break(p_script, 0);

	int frame = 0;
	while (true) {
		OS::get_singleton()->print("debug> ");
		String line = OS::get_singleton()->get_stdin_string(true);
		// A read line keeps its line end: only the end of input is empty.
		if (line.empty()) {
			input_closed = true;
			return;
		}
		if (!_run_command(p_script, line.strip_edges(), frame)) {
			return;
		}
	}
}

void ScriptDebuggerLocal::send_message(const String &p_message, const Array &p_args) {
	print_line("MESSAGE: '" + p_message + "' - " + String(Variant(p_args)));
}

void ScriptDebuggerLocal::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) {
	print_line("ERROR: '" + (p_descr.empty() ? p_err : p_descr) + "'");
}

// --- Profiler ---

namespace {

struct _ScriptDebuggerLocalProfileInfoSort {
	bool operator()(const ScriptLanguage::ProfilingInfo &p_a, const ScriptLanguage::ProfilingInfo &p_b) const {
		return p_a.total_time > p_b.total_time;
	}
};

// Whole percent of p_part in p_whole; 0 while there is no whole to share.
int _percent(float p_part, float p_whole) {
	return p_whole > 0 ? int(p_part * 100 / p_whole) : 0;
}

float _usec_to_sec(uint64_t p_usec) {
	return p_usec / 1000000.0;
}

} // namespace

int ScriptDebuggerLocal::_gather_profile(bool p_accumulated) {
	int count = _gather_profiling_data(local_profile_buffer.ptrw(), local_profile_buffer.size(), p_accumulated);
	SortArray<ScriptLanguage::ProfilingInfo, _ScriptDebuggerLocalProfileInfoSort> sort;
	sort.sort(local_profile_buffer.ptrw(), count);
	return count;
}

void ScriptDebuggerLocal::profiling_start() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_start();
	}
	print_line("BEGIN PROFILING");
	profiling_active = true;
	local_profile_buffer.resize(32768);
	frame_seconds = 0;
	idle_seconds = 0;
	physics_seconds = 0;
	physics_frame_seconds = 0;
}

void ScriptDebuggerLocal::profiling_end() {
	int count = _gather_profile(true);
	float all = 0;
	for (int i = 0; i < count; i++) {
		all += _usec_to_sec(local_profile_buffer[i].self_time);
	}
	for (int i = 0; i < count; i++) {
		const ScriptLanguage::ProfilingInfo &pi = local_profile_buffer[i];
		float total = _usec_to_sec(pi.total_time);
		float self = _usec_to_sec(pi.self_time);
		print_line(itos(i) + ":" + pi.signature);
		print_line("\ttotal_ms: " + rtos(total) + "\tself_ms: " + rtos(self) + "total%: " + itos(_percent(total, all)) + "\tself%: " + itos(_percent(self, all)) + "\tcalls: " + itos(pi.call_count));
	}
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_stop();
	}
	profiling_active = false;
}

void ScriptDebuggerLocal::idle_poll() {
	if (!profiling_active) {
		return;
	}
	uint64_t now = OS::get_singleton()->get_ticks_usec();
	if (now - report_clock_usec < 1000000) {
		return;
	}
	report_clock_usec = now;

	int count = _gather_profile(false);
	float script = 0;
	for (int i = 0; i < count; i++) {
		script += _usec_to_sec(local_profile_buffer[i].self_time);
	}
	print_line("FRAME: total: " + rtos(frame_seconds) + " script: " + rtos(script) + "/" + itos(_percent(script, frame_seconds)) + " %");
	for (int i = 0; i < count; i++) {
		const ScriptLanguage::ProfilingInfo &pi = local_profile_buffer[i];
		float total = _usec_to_sec(pi.total_time);
		float self = _usec_to_sec(pi.self_time);
		print_line(itos(i) + ":" + pi.signature);
		print_line("\ttotal: " + rtos(total) + "/" + itos(_percent(total, frame_seconds)) + " % \tself: " + rtos(self) + "/" + itos(_percent(self, frame_seconds)) + " % tcalls: " + itos(pi.call_count));
	}
}

void ScriptDebuggerLocal::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_seconds = p_frame_time;
	idle_seconds = p_idle_time;
	physics_seconds = p_physics_time;
	physics_frame_seconds = p_physics_frame_time;
}

ScriptDebuggerLocal::ScriptDebuggerLocal() {
	report_clock_usec = OS::get_singleton()->get_ticks_usec();
}
