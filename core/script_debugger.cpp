#include "core/script_debugger.h"

ScriptDebugger *ScriptDebugger::singleton = nullptr;

void ScriptDebugger::set_lines_left(int p_left) {
	lines_left = p_left;
}

int ScriptDebugger::get_lines_left() const {
	return lines_left;
}

void ScriptDebugger::set_depth(int p_depth) {
	depth = p_depth;
}

int ScriptDebugger::get_depth() const {
	return depth;
}

void ScriptDebugger::insert_breakpoint(int p_line, const StringName &p_source) {
	breakpoints[p_line].insert(p_source);
}

void ScriptDebugger::remove_breakpoint(int p_line, const StringName &p_source) {
	Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	if (!E) {
		return;
	}
	E->get().erase(p_source);
	if (E->get().size() == 0) {
		breakpoints.erase(p_line);
	}
}

bool ScriptDebugger::is_breakpoint(int p_line, const StringName &p_source) const {
	const Map<int, Set<StringName>>::Element *E = breakpoints.find(p_line);
	return E && E->get().has(p_source);
}

bool ScriptDebugger::is_breakpoint_line(int p_line) const {
	return breakpoints.has(p_line);
}

void ScriptDebugger::clear_breakpoints() {
	breakpoints.clear();
}

String ScriptDebugger::breakpoint_find_source(const String &p_source) const {
	return p_source;
}

void ScriptDebugger::set_break_language(ScriptLanguage *p_lang) {
	break_language = p_lang;
}

ScriptLanguage *ScriptDebugger::get_break_language() const {
	return break_language;
}

bool ScriptDebugger::line_reached(int p_line, const StringName &p_source) {
	bool stop = false;
	if (lines_left > 0) {
		if (depth <= 0) {
			lines_left--;
		}
		stop = lines_left <= 0;
	}
	return stop || is_breakpoint(p_line, p_source);
}

void ScriptDebugger::function_entered() {
	if (lines_left > 0 && depth >= 0) {
		depth++;
	}
}

void ScriptDebugger::function_left() {
	if (lines_left > 0 && depth >= 0) {
		depth--;
	}
}

int ScriptDebugger::_gather_profiling_data(ScriptLanguage::ProfilingInfo *p_buffer, int p_size, bool p_accumulated) {
	int count = 0;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptLanguage *lang = ScriptServer::get_language(i);
		ScriptLanguage::ProfilingInfo *dst = p_buffer + count;
		int room = p_size - count;
		count += p_accumulated ? lang->profiling_get_accumulated_data(dst, room) : lang->profiling_get_frame_data(dst, room);
	}
	return count;
}

ScriptDebugger::ScriptDebugger() {
	singleton = this;
}

ScriptDebugger::~ScriptDebugger() {
	singleton = nullptr;
	breakpoints.clear();
}
