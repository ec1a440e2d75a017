#ifndef SCRIPT_DEBUGGER_REMOTE_H
#define SCRIPT_DEBUGGER_REMOTE_H

// The debugger of a game started with a remote debug address: it connects
// once over TCP to a listening front end and exchanges values with it, one
// packet per value. The game sends a message as its name, a value count and
// that many values; the front end sends each command as one Array that
// starts with the command's name.

#include "core/io/packet_peer.h"
#include "core/io/stream_peer_tcp.h"
#include "core/list.h"
#include "core/print_string.h"
#include "core/rid.h"
#include "core/script_debugger.h"

class Mutex;

class ScriptDebuggerRemote : public ScriptDebugger {
public:
	// One resource that uses video memory, for the video-memory report.
	struct ResourceUsage {
		String resource_path;
		String format_text;
		String type_name;
		RID rid;
		int video_bytes = 0;

		// More memory first; equal amounts by ascending RID.
		bool operator<(const ResourceUsage &p_other) const {
			return video_bytes == p_other.video_bytes ? rid < p_other.rid : video_bytes > p_other.video_bytes;
		}
	};

	typedef void (*ResourceUsageFunc)(List<ResourceUsage> *);
	// Set by the server registration; while null the report is empty.
	static ResourceUsageFunc resource_usage_func;

private:
	struct Message {
		String message_name;
		Array arguments;
	};

	struct OutputError {
		int hours = 0;
		int minutes = 0;
		int seconds = 0;
		int milliseconds = 0;
		String error_file;
		String error_function;
		int error_line = 0;
		String error_text;
		String description;
		bool is_warning = false;
		// Source, function and line per script frame, innermost first.
		Array stack;
	};

	struct FrameData {
		StringName data_name;
		Array values;
	};

	// Ranks by total time, largest first, as the console profiler does.
	struct ProfileInfoSort {
		bool operator()(const ScriptLanguage::ProfilingInfo *p_a, const ScriptLanguage::ProfilingInfo *p_b) const {
			return p_a->total_time > p_b->total_time;
		}
	};

	Vector<ScriptLanguage::ProfilingInfo> profile_buffer;
	Vector<ScriptLanguage::ProfilingInfo *> profile_order;
	Map<StringName, int> signature_ids;
	float frame_seconds = 0;
	float idle_seconds = 0;
	float physics_seconds = 0;
	float physics_frame_seconds = 0;
	bool profiling_active = false;
	int frame_function_limit = 16;
	bool skip_next_profile_frame = false;
	bool reload_requested = false;

	Ref<StreamPeerTCP> tcp_client;
	Ref<PacketPeerStream> packet_stream;

	uint64_t last_monitor_report_msec = 0;
	Object *performance_monitor = nullptr;
	bool quit_requested = false;

	// Recursive; guards the three queues and the two dropped counters. The
	// print and error callbacks take it under the global print lock, so it
	// is never held while writing to the stream.
	Mutex *queue_mutex = nullptr;
	List<String> pending_output;
	List<Message> pending_messages;
	int message_limit = 0;
	int messages_dropped = 0;
	List<OutputError> pending_errors;
	int error_limit = 0;
	int errors_dropped = 0;

	// Guarded by the global print lock, under which every print arrives.
	int chars_per_second_limit = 0;
	int chars_this_second = 0;
	uint64_t last_print_msec = 0;
	uint64_t print_window_msec = 0;

	int64_t focus_steal_pid = 0;

	PrintHandlerList print_handler;
	// Unsigned: a long-running game passes 2^31 lines.
	uint32_t line_poll_counter = 0;

	RequestSceneTreeMessageFunc scene_tree_request_func = nullptr;
	void *scene_tree_request_userdata = nullptr;
	LiveEditFuncs *live_edit_table = nullptr;

	ErrorHandlerList error_handler;
	Vector<FrameData> frame_data;

	static void _print_handler(void *p_this, const String &p_string, bool p_error);
	static void _err_handler(void *p_this, const char *p_func, const char *p_file, int p_line, const char *p_err, const char *p_descr, ErrorHandlerType p_type);

	bool _is_queue_open() const;
	// Writes the queued output, messages and errors, in that order.
	void _get_output();
	void _put_message(const String &p_name, int p_count);
	void _put_error(const OutputError &p_error);
	// Reads one command; false, reported, when it is no Array that starts
	// with a String.
	bool _read_command(Array &r_cmd);
	// The commands answered the same while running and while stopped.
	bool _parse_shared_command(const String &p_command, const Array &p_cmd);
	// One command of the break loop; true when it lets execution go on.
	bool _run_break_command(ScriptLanguage *p_script, const Array &p_cmd);
	void _poll_events();
	void _send_stack_dump(ScriptLanguage *p_script);
	void _send_stack_frame_vars(ScriptLanguage *p_script, Array p_cmd);
	void _put_variable(const String &p_name, const Variant &p_variable);
	void _send_object_id(ObjectID p_id);
	void _set_object_property(ObjectID p_id, const String &p_property, const Variant &p_value);
	void _send_video_memory();
	void _send_performance();
	void _start_profiling(int p_function_limit);
	void _stop_profiling();
	void _send_profiling_data(bool p_for_frame);

public:
	// Tries for about 3.1 seconds; FAILED when no front end answered.
	Error connect_to_host(const String &p_host, uint16_t p_port);
	// The process allowed to take the window focus at a break; 0 for none.
	void set_allow_focus_steal_pid(int64_t p_pid);

	// The break loop: returns when the front end lets execution go on.
	void debug(ScriptLanguage *p_script, bool p_can_continue = true) override;
	void idle_poll() override;
	// Reads the front end's commands once every 2048 lines.
	void line_poll() override;

	// Queued, within the per-frame limits, while connected.
	void send_message(const String &p_message, const Array &p_args) override;
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override;

	bool is_remote() const override { return true; }
	// A "kill_me" message goes out at the next idle poll.
	void request_quit() override;

	void set_request_scene_tree_message_func(RequestSceneTreeMessageFunc p_func, void *p_udata) override;
	void set_live_edit_funcs(LiveEditFuncs *p_funcs) override;
	// True for a "live_" command of the table; the rest are left alone.
	bool _parse_live_edit(const Array &p_command);

	bool is_profiling() const override { return profiling_active; }
	// Replaces the data of the same name for the next profiler frame.
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override;
	// Only the front end's commands start and stop profiling here.
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override;

	int get_profile_buffer_size() const { return profile_buffer.size(); }
	Ref<PacketPeerStream> get_packet_stream() const { return packet_stream; }

	ScriptDebuggerRemote();
	~ScriptDebuggerRemote();
};

#endif // SCRIPT_DEBUGGER_REMOTE_H
