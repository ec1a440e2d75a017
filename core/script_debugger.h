#ifndef SCRIPT_DEBUGGER_H
#define SCRIPT_DEBUGGER_H

// The base of the remote and the local debugger: what the script languages
// consult while they run (breakpoints, the stepping counters, the language
// to stop in when a pause is asked for). At most one debugger exists.

#include "core/script_language.h"

class NodePath;

class ScriptDebugger {
public:
	// The live-edit entry points, filled by the scene tree and kept alive by
	// it for the debugger's lifetime. Each entry gets table_user_data first;
	// a null entry is skipped.
	struct LiveEditFuncs {
		void *table_user_data;

		void (*node_path_entry)(void *p_ud, const NodePath &p_path, int p_id);
		void (*resource_path_entry)(void *p_ud, const String &p_path, int p_id);

		void (*node_property_entry)(void *p_ud, int p_id, const StringName &p_prop, const Variant &p_value);
		void (*node_property_resource_entry)(void *p_ud, int p_id, const StringName &p_prop, const String &p_resource);
		void (*node_method_entry)(void *p_ud, int p_id, const StringName &p_method, VARIANT_ARG_LIST);
		void (*resource_property_entry)(void *p_ud, int p_id, const StringName &p_prop, const Variant &p_value);
		void (*resource_property_resource_entry)(void *p_ud, int p_id, const StringName &p_prop, const String &p_resource);
		void (*resource_method_entry)(void *p_ud, int p_id, const StringName &p_method, VARIANT_ARG_LIST);
		void (*root_entry)(void *p_ud, const NodePath &p_scene_path, const String &p_scene_from);

		void (*create_node_entry)(void *p_ud, const NodePath &p_parent, const String &p_type, const String &p_name);
		void (*instance_node_entry)(void *p_ud, const NodePath &p_parent, const String &p_path, const String &p_name);
		void (*remove_node_entry)(void *p_ud, const NodePath &p_at);
		void (*remove_and_keep_node_entry)(void *p_ud, const NodePath &p_at, uint64_t p_keep_id);
		void (*restore_node_entry)(void *p_ud, uint64_t p_id, const NodePath &p_at, int p_at_pos);
		void (*duplicate_node_entry)(void *p_ud, const NodePath &p_at, const String &p_new_name);
		void (*reparent_node_entry)(void *p_ud, const NodePath &p_at, const NodePath &p_new_place, const String &p_new_name, int p_at_pos);
	};

	// Asks the scene tree to send its node list; the argument is the user
	// data given with the callback.
	typedef void (*RequestSceneTreeMessageFunc)(void *p_ud);

private:
	static ScriptDebugger *singleton;

	int lines_left = -1;
	int depth = -1;
	// A line has an entry only while some source has a breakpoint on it.
	Map<int, Set<StringName>> breakpoints;
	ScriptLanguage *break_language = nullptr;

protected:
	// Fills p_buffer, p_size entries at most, from every language in index
	// order, with the last frame's data or the accumulated data; returns how
	// many entries were filled.
	static int _gather_profiling_data(ScriptLanguage::ProfilingInfo *p_buffer, int p_size, bool p_accumulated);

public:
	// The running debugger, or null.
	static ScriptDebugger *get_singleton() { return singleton; }

	// Lines still to run before a step stops; -1 when not stepping.
	void set_lines_left(int p_left);
	int get_lines_left() const;
	// Call depth of a step over; -1 when calls are not counted.
	void set_depth(int p_depth);
	int get_depth() const;

	// Sources are compared as names: by exact text.
	void insert_breakpoint(int p_line, const StringName &p_source);
	// Silent when the line or the source has no breakpoint.
	void remove_breakpoint(int p_line, const StringName &p_source);
	bool is_breakpoint(int p_line, const StringName &p_source) const;
	bool is_breakpoint_line(int p_line) const;
	void clear_breakpoints();
	// The form in which a user-given source becomes a breakpoint key.
	String breakpoint_find_source(const String &p_source) const;

	// The language a requested pause stops in: the one of the script
	// created last.
	void set_break_language(ScriptLanguage *p_lang);
	ScriptLanguage *get_break_language() const;

	// The stepping rule, for the languages' executors. Before a line runs:
	// counts the line down while stepping at the stepped call level, and
	// answers whether execution must stop there (the step ended or a
	// breakpoint is set); the executor then calls debug, and line_poll.
	bool line_reached(int p_line, const StringName &p_source);
	// Around every script function: while stepping with counted depth, the
	// lines of deeper calls are not counted.
	void function_entered();
	void function_left();

	// Stops in p_script until the user lets execution go on; the languages
	// call it on the thread that runs the script.
	virtual void debug(ScriptLanguage *p_script, bool p_can_continue = true) = 0;
	// Once per frame.
	virtual void idle_poll() {}
	// At every executed line.
	virtual void line_poll() {}

	virtual void send_message(const String &p_message, const Array &p_args) = 0;
	virtual void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) = 0;

	virtual bool is_remote() const { return false; }
	virtual void request_quit() {}

	virtual void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) {}
	virtual void set_live_edit_funcs(LiveEditFuncs *p_funcs) {}

	virtual bool is_profiling() const = 0;
	virtual void add_profiling_frame_data(const StringName &p_name, const Array &p_data) = 0;
	virtual void profiling_start() = 0;
	virtual void profiling_end() = 0;
	virtual void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) = 0;

	ScriptDebugger();
	virtual ~ScriptDebugger();
	ScriptDebugger(const ScriptDebugger &) = delete;
	ScriptDebugger &operator=(const ScriptDebugger &) = delete;
};

#endif // SCRIPT_DEBUGGER_H
