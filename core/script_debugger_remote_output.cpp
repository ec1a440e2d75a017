// ScriptDebuggerRemote: forwarding of printed text, errors and messages,
// the profiler, and live editing.

#include "core/script_debugger_remote.h"

#include "core/engine.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/sort.h"

// Set on the thread that writes a flush: what it prints or raises while
// writing is dropped, while other threads keep queuing for the next flush.
static thread_local bool flushing_here = false;

// --- Queuing ---

bool ScriptDebuggerRemote::_is_queue_open() const {
	return !flushing_here && tcp_client->is_connected_to_host();
}

void ScriptDebuggerRemote::_print_handler(void *p_this, const String &p_string, bool p_error) {
	ScriptDebuggerRemote *sdr = (ScriptDebuggerRemote *)p_this;

	uint64_t now = OS::get_singleton()->get_ticks_usec() / 1000;
	sdr->print_window_msec += now - sdr->last_print_msec;
	sdr->last_print_msec = now;
	if (sdr->print_window_msec > 1000) {
		sdr->chars_this_second = 0;
		sdr->print_window_msec = 0;
	}

	int allowed = MIN(p_string.length(), MAX(sdr->chars_per_second_limit - sdr->chars_this_second, 0));
	if (allowed == 0) {
		return;
	}
	String s = allowed < p_string.length() ? p_string.substr(0, allowed) : p_string;
	sdr->chars_this_second += allowed;

	MutexLock lock(sdr->queue_mutex);
	if (!sdr->_is_queue_open()) {
		return;
	}
	bool overflowed = sdr->chars_this_second >= sdr->chars_per_second_limit;
	if (overflowed) {
		s += "[...]";
	}
	sdr->pending_output.push_back(s);
	if (overflowed) {
		sdr->pending_output.push_back("[output overflow, print less text!]");
	}
}

void ScriptDebuggerRemote::_err_handler(void *p_this, const char *p_func, const char *p_file, int p_line, const char *p_err, const char *p_descr, ErrorHandlerType p_type) {
	// Script errors stop the script and reach the front end as a break.
	if (p_type == ERR_HANDLER_SCRIPT) {
		return;
	}
	Vector<ScriptLanguage::StackInfo> si;
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		si = ScriptServer::get_language(i)->debug_get_current_stack_info();
		if (si.size()) {
			break;
		}
	}
	ScriptDebuggerRemote *sdr = (ScriptDebuggerRemote *)p_this;
	sdr->send_error(String::utf8(p_func), String::utf8(p_file), p_line, String::utf8(p_err), String::utf8(p_descr), p_type, si);
}

void ScriptDebuggerRemote::send_message(const String &p_message, const Array &p_args) {
	MutexLock lock(queue_mutex);
	if (!_is_queue_open()) {
		return;
	}
	if (pending_messages.size() >= message_limit) {
		messages_dropped++;
		return;
	}
	Message msg;
	msg.message_name = p_message;
	msg.arguments = p_args.duplicate();
	pending_messages.push_back(msg);
}

// The engine's running time, split as the front end shows it.
static void _set_error_time(int &r_hours, int &r_minutes, int &r_seconds, int &r_msec) {
	uint32_t time = (uint32_t)OS::get_singleton()->get_ticks_msec();
	r_hours = time / 3600000;
	r_minutes = (time / 60000) % 60;
	r_seconds = (time / 1000) % 60;
	r_msec = time % 1000;
}

void ScriptDebuggerRemote::send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) {
	OutputError oe;
	oe.error_file = p_file;
	oe.error_function = p_func;
	oe.error_line = p_line;
	oe.error_text = p_err;
	oe.description = p_descr;
	oe.is_warning = p_type == ERR_HANDLER_WARNING;
	_set_error_time(oe.hours, oe.minutes, oe.seconds, oe.milliseconds);
	for (int i = 0; i < p_stack_info.size(); i++) {
		oe.stack.push_back(p_stack_info[i].file);
		oe.stack.push_back(p_stack_info[i].func);
		oe.stack.push_back(p_stack_info[i].line);
	}

	MutexLock lock(queue_mutex);
	if (!_is_queue_open()) {
		return;
	}
	if (pending_errors.size() >= error_limit) {
		errors_dropped++;
		return;
	}
	pending_errors.push_back(oe);
}

// --- Flush ---

void ScriptDebuggerRemote::_put_error(const OutputError &p_error) {
	_put_message("error", p_error.stack.size() + 2);
	Array details;
	details.push_back(p_error.hours);
	details.push_back(p_error.minutes);
	details.push_back(p_error.seconds);
	details.push_back(p_error.milliseconds);
	details.push_back(p_error.error_function);
	details.push_back(p_error.error_file);
	details.push_back(p_error.error_line);
	details.push_back(p_error.error_text);
	details.push_back(p_error.description);
	details.push_back(p_error.is_warning);
	packet_stream->put_var(details);
	packet_stream->put_var(p_error.stack.size());
	for (int i = 0; i < p_error.stack.size(); i++) {
		packet_stream->put_var(p_error.stack[i]);
	}
}

void ScriptDebuggerRemote::_get_output() {
	// Taken out under the lock and written without it: a report raised by
	// the stream takes the global print lock, which a printing thread may
	// hold while it waits for queue_mutex.
	List<String> output;
	List<Message> messages;
	List<OutputError> errors;
	queue_mutex->lock();
	SWAP(output, pending_output);
	if (messages_dropped > 0) {
		Message msg;
		msg.message_name = "Too many messages! " + String::num_int64(messages_dropped) + " messages were dropped.";
		pending_messages.push_back(msg);
		messages_dropped = 0;
	}
	SWAP(messages, pending_messages);
	if (errors_dropped > 0) {
		OutputError oe;
		oe.error_text = "TOO_MANY_ERRORS";
		oe.description = "Too many errors! " + String::num_int64(errors_dropped) + " errors were dropped.";
		_set_error_time(oe.hours, oe.minutes, oe.seconds, oe.milliseconds);
		pending_errors.push_back(oe);
		errors_dropped = 0;
	}
	SWAP(errors, pending_errors);
	queue_mutex->unlock();

	flushing_here = true;
	if (!output.empty()) {
		_put_message("output", output.size());
		for (List<String>::Element *E = output.front(); E; E = E->next()) {
			packet_stream->put_var(E->get());
		}
	}
	for (List<Message>::Element *E = messages.front(); E; E = E->next()) {
		_put_message("message:" + E->get().message_name, E->get().arguments.size());
		for (int i = 0; i < E->get().arguments.size(); i++) {
			packet_stream->put_var(E->get().arguments[i]);
		}
	}
	for (List<OutputError>::Element *E = errors.front(); E; E = E->next()) {
		_put_error(E->get());
	}
	flushing_here = false;
}

// --- Profiler ---

static float _usec_to_sec(uint64_t p_usec) {
	return p_usec / 1000000.0;
}

void ScriptDebuggerRemote::_start_profiling(int p_function_limit) {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_start();
	}
	frame_function_limit = p_function_limit;
	signature_ids.clear();
	frame_seconds = 0;
	idle_seconds = 0;
	physics_seconds = 0;
	physics_frame_seconds = 0;
	profiling_active = true;
	print_line("PROFILING ALRIGHT!");
}

void ScriptDebuggerRemote::_stop_profiling() {
	for (int i = 0; i < ScriptServer::get_language_count(); i++) {
		ScriptServer::get_language(i)->profiling_stop();
	}
	profiling_active = false;
	_send_profiling_data(false);
	print_line("PROFILING END!");
}

void ScriptDebuggerRemote::profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) {
	frame_seconds = p_frame_time;
	idle_seconds = p_idle_time;
	physics_seconds = p_physics_time;
	physics_frame_seconds = p_physics_frame_time;
}

void ScriptDebuggerRemote::add_profiling_frame_data(const StringName &p_name, const Array &p_data) {
	for (int i = 0; i < frame_data.size(); i++) {
		if (frame_data[i].data_name == p_name) {
			frame_data[i].data_name = p_name;
			frame_data[i].values = p_data;
			return;
		}
	}
	FrameData fd;
	fd.data_name = p_name;
	fd.values = p_data;
	frame_data.push_back(fd);
}

void ScriptDebuggerRemote::_send_profiling_data(bool p_for_frame) {
	int count = _gather_profiling_data(profile_buffer.ptrw(), profile_buffer.size(), !p_for_frame);
	for (int i = 0; i < count; i++) {
		profile_order[i] = &profile_buffer.ptrw()[i];
	}
	SortArray<ScriptLanguage::ProfilingInfo *, ProfileInfoSort> sa;
	sa.sort(profile_order.ptrw(), count);

	// The limit comes from the front end: never negative.
	int to_send = CLAMP(frame_function_limit, 0, count);
	uint64_t script_usec = 0;
	for (int i = 0; i < to_send; i++) {
		const ScriptLanguage::ProfilingInfo *pi = profile_order[i];
		if (!signature_ids.has(pi->signature)) {
			int id = signature_ids.size();
			_put_message("profile_sig", 2);
			packet_stream->put_var(pi->signature);
			packet_stream->put_var(id);
			signature_ids[pi->signature] = id;
		}
		script_usec += pi->self_time;
	}

	if (p_for_frame) {
		_put_message("profile_frame", 8 + frame_data.size() * 2 + to_send * 4);
	} else {
		_put_message("profile_total", 8 + to_send * 4);
	}
	packet_stream->put_var(Engine::get_singleton()->get_frames_drawn());
	packet_stream->put_var(frame_seconds);
	packet_stream->put_var(idle_seconds);
	packet_stream->put_var(physics_seconds);
	packet_stream->put_var(physics_frame_seconds);
	packet_stream->put_var(_usec_to_sec(script_usec));

	if (p_for_frame) {
		packet_stream->put_var(frame_data.size());
		packet_stream->put_var(to_send);
		for (int i = 0; i < frame_data.size(); i++) {
			packet_stream->put_var(frame_data[i].data_name);
			packet_stream->put_var(frame_data[i].values);
		}
	} else {
		packet_stream->put_var(0);
		packet_stream->put_var(to_send);
	}

	for (int i = 0; i < to_send; i++) {
		const ScriptLanguage::ProfilingInfo *pi = profile_order[i];
		const Map<StringName, int>::Element *E = signature_ids.find(pi->signature);
		packet_stream->put_var(E ? E->get() : -1);
		packet_stream->put_var(pi->call_count);
		packet_stream->put_var(_usec_to_sec(pi->total_time));
		packet_stream->put_var(_usec_to_sec(pi->self_time));
	}

	if (p_for_frame) {
		frame_data.clear();
	}
}

// --- Live editing ---

namespace {

typedef ScriptDebugger::LiveEditFuncs LEF;

// One "live_" command: the elements it reads (the name included) and how
// it calls its entry.
struct LiveEditCommand {
	const char *name;
	int size;
	void (*dispatch)(const LEF *p_t, const Array &p_c);
};

const LiveEditCommand live_edit_commands[] = {
	{ "live_set_root", 3, [](const LEF *t, const Array &c) { if (t->root_entry) t->root_entry(t->table_user_data, c[1], c[2]); } },
	{ "live_node_path", 3, [](const LEF *t, const Array &c) { if (t->node_path_entry) t->node_path_entry(t->table_user_data, c[1], c[2]); } },
	{ "live_res_path", 3, [](const LEF *t, const Array &c) { if (t->resource_path_entry) t->resource_path_entry(t->table_user_data, c[1], c[2]); } },
	{ "live_node_prop_res", 4, [](const LEF *t, const Array &c) { if (t->node_property_resource_entry) t->node_property_resource_entry(t->table_user_data, c[1], c[2], c[3]); } },
	{ "live_node_prop", 4, [](const LEF *t, const Array &c) { if (t->node_property_entry) t->node_property_entry(t->table_user_data, c[1], c[2], c[3]); } },
	{ "live_res_prop_res", 4, [](const LEF *t, const Array &c) { if (t->resource_property_resource_entry) t->resource_property_resource_entry(t->table_user_data, c[1], c[2], c[3]); } },
	{ "live_res_prop", 4, [](const LEF *t, const Array &c) { if (t->resource_property_entry) t->resource_property_entry(t->table_user_data, c[1], c[2], c[3]); } },
	{ "live_node_call", 8, [](const LEF *t, const Array &c) { if (t->node_method_entry) t->node_method_entry(t->table_user_data, c[1], c[2], c[3], c[4], c[5], c[6], c[7]); } },
	{ "live_res_call", 8, [](const LEF *t, const Array &c) { if (t->resource_method_entry) t->resource_method_entry(t->table_user_data, c[1], c[2], c[3], c[4], c[5], c[6], c[7]); } },
	{ "live_create_node", 4, [](const LEF *t, const Array &c) { if (t->create_node_entry) t->create_node_entry(t->table_user_data, c[1], c[2], c[3]); } },
	{ "live_instance_node", 4, [](const LEF *t, const Array &c) { if (t->instance_node_entry) t->instance_node_entry(t->table_user_data, c[1], c[2], c[3]); } },
	{ "live_remove_node", 2, [](const LEF *t, const Array &c) { if (t->remove_node_entry) t->remove_node_entry(t->table_user_data, c[1]); } },
	{ "live_remove_and_keep_node", 3, [](const LEF *t, const Array &c) { if (t->remove_and_keep_node_entry) t->remove_and_keep_node_entry(t->table_user_data, c[1], (uint64_t)c[2]); } },
	{ "live_restore_node", 4, [](const LEF *t, const Array &c) { if (t->restore_node_entry) t->restore_node_entry(t->table_user_data, (uint64_t)c[1], c[2], c[3]); } },
	{ "live_duplicate_node", 3, [](const LEF *t, const Array &c) { if (t->duplicate_node_entry) t->duplicate_node_entry(t->table_user_data, c[1], c[2]); } },
	{ "live_reparent_node", 5, [](const LEF *t, const Array &c) { if (t->reparent_node_entry) t->reparent_node_entry(t->table_user_data, c[1], c[2], c[3], c[4]); } },
};

} // namespace

void ScriptDebuggerRemote::set_live_edit_funcs(LiveEditFuncs *p_funcs) {
	live_edit_table = p_funcs;
}

bool ScriptDebuggerRemote::_parse_live_edit(const Array &p_command) {
	String cmdstr = p_command[0];
	if (!live_edit_table || !cmdstr.begins_with("live_")) {
		return false;
	}
	for (const LiveEditCommand &lec : live_edit_commands) {
		if (cmdstr != lec.name) {
			continue;
		}
		ERR_FAIL_COND_V(p_command.size() < lec.size, true);
		lec.dispatch(live_edit_table, p_command);
		return true;
	}
	return false;
}
