#ifndef TESTS_RECORDING_DEBUGGER_H
#define TESTS_RECORDING_DEBUGGER_H

// RecordingDebugger: a script debugger that keeps what the scene tree hands
// it (the live-edit table and the tree-request function) and records the
// messages sent through it, so a test can play the editor's part.
//
//   RecordingDebugger *debugger = memnew(RecordingDebugger); // before the tree
//   ...
//   debugger->live_edit->root_entry(debugger->live_edit->table_user_data, "/root", "res://main.scn");
//   debugger->request_scene_tree();
//   EXPECT_EQ(debugger->messages.back().name, "scene_tree");

#include "core/array.h"
#include "core/script_debugger.h"

#include <string>
#include <vector>

class RecordingDebugger : public ScriptDebugger {
public:
	struct Message {
		String name;
		Array args;
	};

	LiveEditFuncs *live_edit = nullptr;
	RequestSceneTreeMessageFunc request_func = nullptr;
	void *request_user_data = nullptr;
	std::vector<Message> messages;

	// What the remote debugger does on the editor's "request_scene_tree".
	void request_scene_tree() {
		if (request_func) {
			request_func(request_user_data);
		}
	}

	bool is_remote() const override { return true; }
	void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) override {
		request_func = p_func;
		request_user_data = p_udata;
	}
	void set_live_edit_funcs(LiveEditFuncs *p_funcs) override { live_edit = p_funcs; }

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {}
	void send_message(const String &p_message, const Array &p_args) override { messages.push_back({ p_message, p_args }); }
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

#endif // TESTS_RECORDING_DEBUGGER_H
