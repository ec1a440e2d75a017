#include "core/script_debugger_remote.h"

#include "core/engine.h"
#include "core/io/ip.h"
#include "core/io/marshalls.h"
#include "core/os/input.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/resource.h"

ScriptDebuggerRemote::ResourceUsageFunc ScriptDebuggerRemote::resource_usage_func = nullptr;

// The hint that tells the front end a value was too big to send; beyond
// the property hints, which never reach it.
static const int HINT_OBJECT_TOO_BIG = 33;

// --- Connection ---

Error ScriptDebuggerRemote::connect_to_host(const String &p_host, uint16_t p_port) {
	IP_Address ip;
	if (p_host.is_valid_ip_address()) {
		ip = IP_Address(p_host);
	} else if (IP::get_singleton()) {
		ip = IP::get_singleton()->resolve_hostname(p_host, IP::TYPE_ANY);
	}
	tcp_client->connect_to_host(ip, p_port);

	static const int waits_msec[6] = { 1, 10, 100, 1000, 1000, 1000 };
	for (int i = 0; i < 6; i++) {
		if (tcp_client->get_status() == StreamPeerTCP::STATUS_CONNECTED) {
			break;
		}
		OS::get_singleton()->delay_usec(waits_msec[i] * 1000);
		print_line("Remote Debugger: Connection failed with status: '" + String::num_int64(tcp_client->get_status()) + "', retrying in " + String::num_int64(waits_msec[i]) + " msec.");
	}

	if (tcp_client->get_status() != StreamPeerTCP::STATUS_CONNECTED) {
		print_line("Remote Debugger: Unable to connect");
		return FAILED;
	}
	packet_stream->set_stream_peer(tcp_client);
	return OK;
}

void ScriptDebuggerRemote::set_allow_focus_steal_pid(int64_t p_pid) {
	focus_steal_pid = p_pid;
}

void ScriptDebuggerRemote::_put_message(const String &p_name, int p_count) {
	packet_stream->put_var(p_name);
	packet_stream->put_var(p_count);
}

bool ScriptDebuggerRemote::_read_command(Array &r_cmd) {
	Variant var;
	Error err = packet_stream->get_var(var);
	ERR_FAIL_COND_V(err != OK, false);
	ERR_FAIL_COND_V(var.get_type() != Variant::ARRAY, false);
	r_cmd = var;
	ERR_FAIL_COND_V(r_cmd.size() == 0, false);
	ERR_FAIL_COND_V(r_cmd[0].get_type() != Variant::STRING, false);
	return true;
}

// --- Break loop ---

void ScriptDebuggerRemote::debug(ScriptLanguage *p_script, bool p_can_continue) {
	ERR_EXPLAIN("Script Debugger failed to connect, but being used anyway.");
	ERR_FAIL_COND(!tcp_client->is_connected_to_host());

	if (focus_steal_pid) {
		OS::get_singleton()->enable_for_stealing_focus(focus_steal_pid);
	}
	_put_message("debug_enter", 2);
	packet_stream->put_var(p_can_continue);
	packet_stream->put_var(p_script->debug_get_error());
	skip_next_profile_frame = true;

	// The user must see the pointer to work the front end.
	Input *input = Input::get_singleton();
	Input::MouseMode mouse_mode = Input::MOUSE_MODE_VISIBLE;
	if (input) {
		mouse_mode = input->get_mouse_mode();
		if (mouse_mode != Input::MOUSE_MODE_VISIBLE) {
			input->set_mouse_mode(Input::MOUSE_MODE_VISIBLE);
		}
	}

	while (true) {
		_get_output();
		if (packet_stream->get_available_packet_count() <= 0) {
			// A front end that went away can never let the game go on.
			if (!tcp_client->is_connected_to_host()) {
				set_depth(-1);
				set_lines_left(-1);
				break;
			}
			OS::get_singleton()->delay_usec(10000);
			continue;
		}
		Array cmd;
		if (_read_command(cmd) && _run_break_command(p_script, cmd)) {
			break;
		}
	}

	_put_message("debug_exit", 0);
	if (input && mouse_mode != Input::MOUSE_MODE_VISIBLE) {
		input->set_mouse_mode(mouse_mode);
	}
}

bool ScriptDebuggerRemote::_run_break_command(ScriptLanguage *p_script, const Array &p_cmd) {
	String command = p_cmd[0];
	if (command == "get_stack_dump") {
		_send_stack_dump(p_script);
	} else if (command == "get_stack_frame_vars") {
		_send_stack_frame_vars(p_script, p_cmd);
	} else if (command == "step") {
		set_depth(-1);
		set_lines_left(1);
		return true;
	} else if (command == "next") {
		set_depth(0);
		set_lines_left(1);
		return true;
	} else if (command == "continue") {
		set_depth(-1);
		set_lines_left(-1);
		OS::get_singleton()->move_window_to_foreground();
		return true;
	} else if (command == "break") {
		ERR_PRINT("Got break when already broke!");
		return true;
	} else if (!_parse_shared_command(command, p_cmd)) {
		_parse_live_edit(p_cmd);
	}
	return false;
}

void ScriptDebuggerRemote::_send_stack_dump(ScriptLanguage *p_script) {
	int slc = p_script->debug_get_stack_level_count();
	_put_message("stack_dump", slc);
	for (int i = 0; i < slc; i++) {
		Dictionary d;
		d["file"] = p_script->debug_get_stack_level_source(i);
		d["line"] = p_script->debug_get_stack_level_line(i);
		d["function"] = p_script->debug_get_stack_level_function(i);
		d["id"] = 0;
		packet_stream->put_var(d);
	}
}

void ScriptDebuggerRemote::_send_stack_frame_vars(ScriptLanguage *p_script, Array p_cmd) {
	p_cmd.remove(0);
	ERR_FAIL_COND(p_cmd.size() != 1);
	int lv = p_cmd[0];

	List<String> members;
	List<Variant> member_vals;
	ScriptInstance *inst = p_script->debug_get_stack_level_instance(lv);
	if (inst) {
		members.push_back("self");
		member_vals.push_back(inst->get_owner());
	}
	p_script->debug_get_stack_level_members(lv, &members, &member_vals);
	ERR_FAIL_COND(members.size() != member_vals.size());

	List<String> locals;
	List<Variant> local_vals;
	p_script->debug_get_stack_level_locals(lv, &locals, &local_vals);
	ERR_FAIL_COND(locals.size() != local_vals.size());

	List<String> globals;
	List<Variant> global_vals;
	p_script->debug_get_globals(&globals, &global_vals);
	ERR_FAIL_COND(globals.size() != global_vals.size());

	_put_message("stack_frame_vars", 3 + (locals.size() + members.size() + globals.size()) * 2);
	const List<String> *names[3] = { &locals, &members, &globals };
	const List<Variant> *values[3] = { &local_vals, &member_vals, &global_vals };
	for (int i = 0; i < 3; i++) {
		packet_stream->put_var(names[i]->size());
		const List<Variant>::Element *V = values[i]->front();
		for (const List<String>::Element *E = names[i]->front(); E; E = E->next(), V = V->next()) {
			_put_variable(E->get(), V->get());
		}
	}
}

void ScriptDebuggerRemote::_put_variable(const String &p_name, const Variant &p_variable) {
	packet_stream->put_var(p_name);

	Variant var = p_variable;
	if (p_variable.get_type() == Variant::OBJECT && !ObjectDB::instance_validate(p_variable)) {
		var = Variant();
	}
	// Measured in full, though objects travel as ids.
	int len = 0;
	Error err = encode_variant(var, nullptr, len, false);
	if (err != OK) {
		ERR_PRINT("Failed to encode variant");
	}
	if (len > packet_stream->get_output_buffer_max_size()) {
		packet_stream->put_var(Variant());
	} else {
		packet_stream->put_var(var);
	}
}

// --- Commands while running ---

bool ScriptDebuggerRemote::_parse_shared_command(const String &p_command, const Array &p_cmd) {
	if (p_command == "request_scene_tree") {
		if (scene_tree_request_func) {
			scene_tree_request_func(scene_tree_request_userdata);
		}
	} else if (p_command == "request_video_mem") {
		_send_video_memory();
	} else if (p_command == "inspect_object") {
		ERR_FAIL_COND_V(p_cmd.size() < 2, true);
		_send_object_id((uint64_t)p_cmd[1]);
	} else if (p_command == "set_object_property") {
		ERR_FAIL_COND_V(p_cmd.size() < 4, true);
		_set_object_property((uint64_t)p_cmd[1], p_cmd[2], p_cmd[3]);
	} else if (p_command == "reload_scripts") {
		reload_requested = true;
	} else if (p_command == "breakpoint") {
		ERR_FAIL_COND_V(p_cmd.size() < 4, true);
		if ((bool)p_cmd[3]) {
			insert_breakpoint(p_cmd[2], String(p_cmd[1]));
		} else {
			remove_breakpoint(p_cmd[2], String(p_cmd[1]));
		}
	} else {
		return false;
	}
	return true;
}

void ScriptDebuggerRemote::_poll_events() {
	while (packet_stream->get_available_packet_count() > 0) {
		_get_output();
		Array cmd;
		if (!_read_command(cmd)) {
			continue;
		}
		String command = cmd[0];
		if (command == "break") {
			if (get_break_language()) {
				debug(get_break_language(), true);
			}
		} else if (_parse_shared_command(command, cmd)) {
			continue;
		} else if (command == "start_profiling") {
			ERR_CONTINUE(cmd.size() < 2);
			_start_profiling(cmd[1]);
		} else if (command == "stop_profiling") {
			_stop_profiling();
		} else {
			// Stepping and stack queries land here too, and are ignored.
			_parse_live_edit(cmd);
		}
	}
}

void ScriptDebuggerRemote::line_poll() {
	if ((line_poll_counter & 2047) == 0) {
		_poll_events();
	}
	line_poll_counter++;
}

void ScriptDebuggerRemote::idle_poll() {
	_get_output();
	if (quit_requested) {
		_put_message("kill_me", 0);
		quit_requested = false;
	}
	_send_performance();
	if (profiling_active) {
		if (skip_next_profile_frame) {
			skip_next_profile_frame = false;
		} else {
			_send_profiling_data(true);
		}
	}
	if (reload_requested) {
		for (int i = 0; i < ScriptServer::get_language_count(); i++) {
			ScriptServer::get_language(i)->reload_all_scripts();
		}
		reload_requested = false;
	}
	_poll_events();
}

void ScriptDebuggerRemote::_send_performance() {
	if (!performance_monitor) {
		return;
	}
	uint32_t now = (uint32_t)OS::get_singleton()->get_ticks_msec();
	// The gap in 32 bits: reports go on when the ticks wrap after 49 days.
	if ((uint32_t)(now - (uint32_t)last_monitor_report_msec) <= 1000) {
		return;
	}
	last_monitor_report_msec = now;
	int max = performance_monitor->get("MONITOR_MAX");
	Array arr;
	arr.resize(MAX(max, 0));
	for (int i = 0; i < arr.size(); i++) {
		arr[i] = performance_monitor->call("get_monitor", i);
	}
	_put_message("performance", 1);
	packet_stream->put_var(arr);
}

void ScriptDebuggerRemote::request_quit() {
	quit_requested = true;
}

void ScriptDebuggerRemote::set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) {
	scene_tree_request_func = p_func;
	scene_tree_request_userdata = p_udata;
}

// --- Inspection ---

typedef Pair<PropertyInfo, Variant> PropertyDesc;

// The script's members, then its constants, as the inspector lists them.
static void _add_script_properties(Object *p_obj, List<PropertyDesc> &r_properties) {
	ScriptInstance *si = p_obj->get_script_instance();
	Ref<Script> s = si ? Ref<Script>(si->get_script()) : Ref<Script>();
	if (s.is_null()) {
		return;
	}
	Set<StringName> members;
	s->get_members(&members);
	for (Set<StringName>::Element *E = members.front(); E; E = E->next()) {
		Variant m;
		if (si->get(E->get(), m)) {
			r_properties.push_back(PropertyDesc(PropertyInfo(m.get_type(), "Members/" + String(E->get())), m));
		}
	}
	Map<StringName, Variant> constants;
	s->get_constants(&constants);
	for (Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		r_properties.push_back(PropertyDesc(PropertyInfo(E->value().get_type(), "Constants/" + String(E->key())), E->value()));
	}
}

// A node's path, or a script resource's constants, go before the rest.
static void _add_leading_properties(Object *p_obj, List<PropertyDesc> &r_properties) {
	if (p_obj->is_class("Node")) {
		// Scene classes sit above the core: reach the path by name.
		r_properties.push_front(PropertyDesc(PropertyInfo(Variant::NODE_PATH, "Node/path"), p_obj->call("get_path")));
		return;
	}
	Script *script = Object::cast_to<Script>(p_obj);
	if (!script) {
		return;
	}
	Map<StringName, Variant> constants;
	script->get_constants(&constants);
	for (Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		r_properties.push_front(PropertyDesc(PropertyInfo(E->value().get_type(), "Constants/" + String(E->key())), E->value()));
	}
}

// One entry: name, type, hint, hint string, usage and value.
static Array _inspector_entry(const PropertyInfo &p_info, Variant p_value, int p_max_size) {
	Resource *res = nullptr;
	if (p_value.get_type() == Variant::OBJECT && ObjectDB::instance_validate(p_value)) {
		if (WeakRef *ref = Object::cast_to<WeakRef>((Object *)p_value)) {
			p_value = ref->get_ref();
		}
		res = Object::cast_to<Resource>((Object *)p_value);
	}

	Array prop;
	prop.push_back(p_info.name);
	prop.push_back(p_info.type);
	// Measured in full, though objects travel as ids.
	int len = 0;
	encode_variant(p_value, nullptr, len, false);
	if (len > p_max_size) {
		// Too big for one packet: the front end shows it as such.
		prop.push_back(HINT_OBJECT_TOO_BIG);
		prop.push_back("");
		prop.push_back(p_info.usage);
		prop.push_back(Variant());
		return prop;
	}
	prop.push_back(p_info.hint);
	prop.push_back(res ? "RES:" + res->get_path() : p_info.hint_string);
	prop.push_back(p_info.usage);
	prop.push_back(p_value);
	return prop;
}

void ScriptDebuggerRemote::_send_object_id(ObjectID p_id) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj) {
		return;
	}

	List<PropertyDesc> properties;
	_add_script_properties(obj, properties);
	_add_leading_properties(obj, properties);
	List<PropertyInfo> pinfo;
	obj->get_property_list(&pinfo, true);
	for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		if (E->get().usage & (PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_CATEGORY)) {
			properties.push_back(PropertyDesc(E->get(), obj->get(E->get().name)));
		}
	}

	Array send_props;
	for (List<PropertyDesc>::Element *E = properties.front(); E; E = E->next()) {
		send_props.push_back(_inspector_entry(E->get().first, E->get().second, packet_stream->get_output_buffer_max_size()));
	}

	_put_message("message:inspect_object", 3);
	packet_stream->put_var(p_id);
	packet_stream->put_var(obj->get_class());
	packet_stream->put_var(send_props);
}

void ScriptDebuggerRemote::_set_object_property(ObjectID p_id, const String &p_property, const Variant &p_value) {
	Object *obj = ObjectDB::get_instance(p_id);
	if (!obj) {
		return;
	}
	String prop_name = p_property;
	if (p_property.begins_with("Members/")) {
		prop_name = p_property.substr(8, p_property.length());
	}
	obj->set(prop_name, p_value);
}

void ScriptDebuggerRemote::_send_video_memory() {
	List<ResourceUsage> usage;
	if (resource_usage_func) {
		resource_usage_func(&usage);
	}
	usage.sort();

	_put_message("message:video_mem", usage.size() * 4);
	for (List<ResourceUsage>::Element *E = usage.front(); E; E = E->next()) {
		packet_stream->put_var(E->get().resource_path);
		packet_stream->put_var(E->get().type_name);
		packet_stream->put_var(E->get().format_text);
		packet_stream->put_var(E->get().video_bytes);
	}
}

// --- Life cycle ---

ScriptDebuggerRemote::ScriptDebuggerRemote() {
	tcp_client = StreamPeerTCP::create_ref();
	packet_stream.instance();
	performance_monitor = Engine::get_singleton()->get_singleton_object("Performance");
	queue_mutex = Mutex::create(true);

	message_limit = GLOBAL_GET("network/limits/debugger_stdout/max_messages_per_frame");
	error_limit = GLOBAL_GET("network/limits/debugger_stdout/max_errors_per_frame");
	chars_per_second_limit = GLOBAL_GET("network/limits/debugger_stdout/max_chars_per_second");

	packet_stream->set_stream_peer(tcp_client);
	packet_stream->set_output_buffer_max_size(1024 * 1024 * 8);

	print_handler.handler = _print_handler;
	print_handler.user_data = this;
	add_print_handler(&print_handler);
	error_handler.handler = _err_handler;
	error_handler.user_data = this;
	add_error_handler(&error_handler);

	int max_functions = GLOBAL_GET("debug/settings/profiler/max_functions");
	profile_buffer.resize(CLAMP(max_functions, 128, 65535));
	profile_order.resize(profile_buffer.size());
}

ScriptDebuggerRemote::~ScriptDebuggerRemote() {
	remove_print_handler(&print_handler);
	remove_error_handler(&error_handler);
	memdelete(queue_mutex);
}
