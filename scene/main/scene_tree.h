#ifndef SCENE_MAIN_SCENE_TREE_H
#define SCENE_MAIN_SCENE_TREE_H

// SceneTree: the main loop of a running game. It owns the root viewport,
// under which every node of the game lives, runs the physics steps and idle
// frames of its nodes, delivers input to the viewports, keeps the table of
// named groups that processing and input delivery run on, and deletes
// objects at safe points. Main thread only, except queue_delete.

#include "core/color.h"
#include "core/hash_map.h"
#include "core/io/networked_multiplayer_peer.h"
#include "core/list.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/node_path.h"
#include "core/os/main_loop.h"
#include "core/os/thread_safe.h"
#include "core/reference.h"
#include "core/self_list.h"
#include "core/set.h"
#include "core/type_info.h"
#include "core/vector.h"

class Node;
class Viewport;
class InputEvent;
class ArrayMesh;
class Material;
class PackedScene;

// A one-shot timer that needs no node: the tree holds it until it fires.
class SceneTreeTimer : public Reference {
	ZVCLASS(SceneTreeTimer, Reference);

	float time_left = 0;
	bool process_pause = true;

protected:
	static void _bind_methods();

public:
	void set_time_left(float p_time);
	float get_time_left() const;

	void set_pause_mode_process(bool p_pause_mode_process);
	bool is_pause_mode_process();

	SceneTreeTimer();
};

class SceneTree : public MainLoop {
	ZVCLASS(SceneTree, MainLoop);

public:
	enum GroupCallFlags {
		GROUP_CALL_DEFAULT = 0,
		GROUP_CALL_REVERSE = 1,
		GROUP_CALL_REALTIME = 2,
		GROUP_CALL_UNIQUE = 4,
		GROUP_CALL_MULTILEVEL = 8,
	};

	enum StretchMode {
		STRETCH_MODE_DISABLED,
		STRETCH_MODE_2D,
		STRETCH_MODE_VIEWPORT,
	};

	enum StretchAspect {
		STRETCH_ASPECT_IGNORE,
		STRETCH_ASPECT_KEEP,
		STRETCH_ASPECT_KEEP_WIDTH,
		STRETCH_ASPECT_KEEP_HEIGHT,
		STRETCH_ASPECT_EXPAND,
	};

	typedef void (*IdleCallback)();

	enum {
		MAX_IDLE_CALLBACKS = 256
	};

	// One group of the table. Members point at their entry, so entries keep
	// their address for as long as they exist.
	struct Group {
		Vector<Node *> nodes; // tree order unless `changed`
		bool changed = false;
	};

private:
	// Key of a pending merged call; compared by interned-name identity.
	struct UGCall {
		StringName group;
		StringName call;
		bool operator<(const UGCall &p_with) const { return group == p_with.group ? call < p_with.call : group < p_with.group; }
	};

	static SceneTree *singleton;
	static IdleCallback idle_callbacks[MAX_IDLE_CALLBACKS];
	static int idle_callback_count;

	ThreadSafe tree_lock; // serialises queue_delete with the deletion flush
	Viewport *root = nullptr;
	float physics_step_time = 1.0;
	float idle_step_time = 1.0;
	bool auto_accept_quit = true;
	bool quit_on_go_back = true;
	bool debug_collisions_hint = false;
	bool debug_navigation_hint = false;
	bool paused = false;
	Map<StringName, Group> group_map;
	bool quit_requested = false;
	bool input_handled = false;
	Size2 last_window_size;
	StringName tree_changed_signal;
	StringName node_added_signal;
	StringName node_removed_signal;
	bool use_font_oversampling = false;
	uint64_t frame_count = 0;
	uint64_t event_count = 0;
	int node_count = 0;
	int call_depth = 0;
	Set<Node *> call_skip; // nodes that left the tree during a group pass
	StretchMode stretch_mode = STRETCH_MODE_DISABLED;
	StretchAspect stretch_aspect = STRETCH_ASPECT_IGNORE;
	int stretch_min_width = 0;
	int stretch_min_height = 0;
	float stretch_shrink = 1.0;
	List<ObjectID> deletion_queue;
	Map<UGCall, Vector<Variant>> unique_group_calls;
	bool ugc_locked = false;
	Node *current_scene = nullptr;
	Color debug_collisions_color;
	Color debug_collision_contact_color;
	Color debug_navigation_color;
	Color debug_navigation_disabled_color;
	Ref<ArrayMesh> debug_contact_mesh;
	Ref<Material> debug_navigation_material;
	Ref<Material> debug_navigation_disabled_material;
	Ref<Material> debug_collision_material;
	int max_debug_contacts = 0;
	List<Ref<SceneTreeTimer>> timers;
	SelfList<Node>::List transform_change_list;

	friend class Node;

	// Group passes (scene_tree_groups.cpp).
	void _update_group_order(Group &p_group);
	bool _begin_pass(const StringName &p_group, Vector<Node *> &r_nodes);
	void _end_pass();
	bool _skip_in_pass(Node *p_node) const;
	// One pass over the group in the order p_call_flags asks for.
	template <class F>
	void _pass_group(uint32_t p_call_flags, const StringName &p_group, F p_each);

	// Hooks called by Node as nodes enter and leave.
	void tree_changed();
	void node_added(Node *p_node);
	void node_removed(Node *p_node);

	// Idle-frame steps of their own files.
	void _count_timers(float p_delta); // scene_tree_timer.cpp
	void _update_font_oversampling();
	void _read_debug_settings(); // scene_tree_debug.cpp
	void _read_quality_settings();

protected:
	void _notification(int p_notification);
	static void _bind_methods();

public:
	// Registration of a member; only Node calls these, as nodes join and
	// leave groups inside the tree.
	Group *add_to_group(const StringName &p_group, Node *p_node);
	void remove_from_group(const StringName &p_group, Node *p_node);

	// The last tree constructed; null before the first and after it is gone.
	static SceneTree *get_singleton() { return singleton; }

	// --- Main-loop hooks ---

	// Enters the root, and everything already below it, into the tree.
	void init() override;
	bool iteration(float p_time) override;
	bool idle(float p_time) override;
	// Last flushes; the whole tree leaves and the root is deleted.
	void finish() override;
	void input_event(const Ref<InputEvent> &p_event) override;
	void input_text(const String &p_text) override;
	void drop_files(const Vector<String> &p_files, int p_from_screen = 0) override;

	Viewport *get_root() const { return root; }
	int get_node_count() const { return node_count; }
	uint64_t get_frame() const { return frame_count; }
	uint64_t get_event_count() const { return event_count; }

	float get_physics_step_time() const { return physics_step_time; }
	float get_idle_step_time() const { return idle_step_time; }

	// A latch: every later step and frame returns true.
	void quit() { quit_requested = true; }
	void set_auto_accept_quit(bool p_enable) { auto_accept_quit = p_enable; }
	void set_quit_on_go_back(bool p_enable) { quit_on_go_back = p_enable; }

	// Pausing stops the physics engines and notifies every node once per
	// change.
	void set_pause(bool p_enabled);
	bool is_paused() const { return paused; }

	void set_input_as_handled() { input_handled = true; }
	// Not const: scripts see it registered without the const flag.
	bool is_input_handled() { return input_handled; }

	// Safe from any thread; the object is deleted at the next flush.
	void queue_delete(Object *p_object);
	void _flush_delete_queue();

	// --- Scenes ---

	// The deferred half of a scene change: the current scene is deleted at
	// once and p_to, when given, takes its place under the root.
	void _change_scene(Node *p_to);
	// ERR_CANT_OPEN, silently, when the path gives no packed scene.
	Error change_scene(const String &p_path);
	// Instances now, switches at the next message-queue flush; a null scene
	// only deletes the current one.
	Error change_scene_to(const Ref<PackedScene> &p_scene);
	Error reload_current_scene();
	void set_current_scene(Node *p_scene);
	void add_current_scene(Node *p_current);
	Node *get_current_scene() const { return current_scene; }
	void set_edited_scene_root(Node *p_node) {}
	Node *get_edited_scene_root() const { return nullptr; }

	// Spatial and canvas-item nodes link in at the front when their global
	// transform changes; the flush sends each its transform notification.
	SelfList<Node>::List &get_transform_change_list() { return transform_change_list; }
	void flush_transform_notifications();

	// A fixed table with no removal; run at the end of every physics step,
	// idle frame and input event.
	static void add_idle_callback(IdleCallback p_callback);
	void _call_idle_callbacks();

	void set_use_font_oversampling(bool p_oversampling);
	bool is_using_font_oversampling() const { return use_font_oversampling; }

	// --- Timers (scene_tree_timer.cpp) ---

	Ref<SceneTreeTimer> create_timer(float p_delay_sec, bool p_process_pause = true);

	// --- Stretch (scene_tree_stretch.cpp) ---

	void set_screen_stretch(StretchMode p_mode, StretchAspect p_aspect, const Size2 &p_minsize, float p_shrink = 1);
	void _update_root_rect();

	// --- Debug visuals (scene_tree_debug.cpp) ---

	void set_debug_collisions_hint(bool p_enabled) { debug_collisions_hint = p_enabled; }
	bool is_debugging_collisions_hint() const { return debug_collisions_hint; }
	void set_debug_navigation_hint(bool p_enabled) { debug_navigation_hint = p_enabled; }
	bool is_debugging_navigation_hint() const { return debug_navigation_hint; }

	void set_debug_collisions_color(const Color &p_color) { debug_collisions_color = p_color; }
	Color get_debug_collisions_color() const { return debug_collisions_color; }
	void set_debug_collision_contact_color(const Color &p_color) { debug_collision_contact_color = p_color; }
	Color get_debug_collision_contact_color() const { return debug_collision_contact_color; }
	void set_debug_navigation_color(const Color &p_color) { debug_navigation_color = p_color; }
	Color get_debug_navigation_color() const { return debug_navigation_color; }
	void set_debug_navigation_disabled_color(const Color &p_color) { debug_navigation_disabled_color = p_color; }
	Color get_debug_navigation_disabled_color() const { return debug_navigation_disabled_color; }
	int get_max_debug_contacts() const { return max_debug_contacts; }

	// Built on first request and kept.
	Ref<Material> get_debug_navigation_material();
	Ref<Material> get_debug_navigation_disabled_material();
	Ref<Material> get_debug_collision_material();
	Ref<ArrayMesh> get_debug_contact_mesh();

	// --- Groups (scene_tree_groups.cpp) ---

	bool has_group(const StringName &p_identifier) const;
	// Appends the members in tree order.
	void get_nodes_in_group(const StringName &p_group, List<Node *> *p_list);
	Array _get_nodes_in_group(const StringName &p_group);

	// Calls p_function on every member: deferred through the message queue
	// unless REALTIME; UNIQUE without REALTIME merges repeated calls until
	// the next _flush_ugc.
	void call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, VARIANT_ARG_DECLARE);
	void call_group(const StringName &p_group, const StringName &p_function, VARIANT_ARG_DECLARE);
	void notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification);
	void notify_group(const StringName &p_group, int p_notification);
	void set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value);
	void set_group(const StringName &p_group, const String &p_name, const Variant &p_value);

	// Runs the merged calls, each at once and first member to last.
	void _flush_ugc();
	// Input delivery: last member first, stopping once the input is handled;
	// members that cannot process are passed over.
	void _call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input);
	// Processing delivery: first member to last, only members that can process.
	void _notify_group_pause(const StringName &p_group, int p_notification);

	Variant _call_group_flags(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// --- Networking (scene_tree_network.cpp) ---
	// The tree holds the transport, forwards its connection signals, and
	// carries the remote calls and sets of its nodes. A node path is sent in
	// full until the receiving peer confirms the id announced for it; later
	// packets carry the id alone.

	// Most node paths one peer may announce; more would let a peer grow the
	// cache without bound.
	enum {
		MAX_ANNOUNCED_PATHS_PER_PEER = 4096,
	};

	enum NetworkCommand {
		NETWORK_COMMAND_CALL,
		NETWORK_COMMAND_SET,
		NETWORK_COMMAND_SIMPLIFY_PATH,
		NETWORK_COMMAND_CONFIRM_PATH,
	};

private:
	// Sending side, per node path: no entry for a peer means never announced,
	// false announced, true confirmed.
	struct PathSentCache {
		Map<int, bool> confirmed_peers;
		int id = 0;
	};

	struct NodeInfo {
		NodePath path;
		ObjectID instance = 0; // not consulted: nodes are found by path
	};

	// Receiving side, per sending peer: the ids it announced.
	struct PathGetCache {
		Map<int, NodeInfo> nodes;
	};

	Ref<NetworkedMultiplayerPeer> network_peer;
	Set<int> connected_peers;
	int rpc_sender_id = 0;
	HashMap<NodePath, PathSentCache> path_sent_cache;
	int next_path_cache_id = 1;
	Map<int, PathGetCache> path_get_cache;
	Vector<uint8_t> packet_cache; // reused by every send; only grows

	void _ensure_packet_cache(int p_size);
	void _append_value(const Variant &p_value, int &r_ofs);
	int _write_call_or_set(int p_path_id, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount);
	void _send_path_announcement(int p_peer, int p_path_id, const CharString &p_path);
	void _send_packet(const NodePath &p_path, PathSentCache &r_psc, int p_to, bool p_unreliable, int p_len);
	void _process_simplify_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_confirm_path(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_call_or_set(int p_from, const uint8_t *p_packet, int p_packet_len);
	void _process_rpc(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);
	void _process_rset(Node *p_node, const StringName &p_name, int p_from, const uint8_t *p_packet, int p_packet_len, int p_offset);

public:
	// Installs the transport (null: networking off). Any replacement empties
	// the path caches and the connected peers; a disconnected transport is
	// refused.
	void set_network_peer(const Ref<NetworkedMultiplayerPeer> &p_network_peer);
	Ref<NetworkedMultiplayerPeer> get_network_peer() const;
	bool has_network_peer() const { return network_peer.is_valid(); }
	bool is_network_server() const;
	// 0 with a report when there is no transport.
	int get_network_unique_id() const;
	// Ascending.
	Vector<int> get_network_connected_peers() const;
	void set_refuse_new_network_connections(bool p_refuse);
	bool is_refusing_new_network_connections() const;
	// The peer whose packet is being handled; 0 at all other times.
	int get_rpc_sender_id() const { return rpc_sender_id; }

	// Handlers of the transport's signals, connected by name.
	void _network_peer_connected(int p_id);
	void _network_peer_disconnected(int p_id);
	void _connected_to_server();
	void _connection_failed();
	void _server_disconnected();

	// Sends one call (p_set false) or set of p_from; a set passes its value
	// as the one argument. Called by Node.
	void _rpc(Node *p_from, int p_to, bool p_unreliable, bool p_set, const StringName &p_name, const Variant **p_arg, int p_argcount);
	// Polls the transport and handles every waiting packet; once per idle
	// frame, before "idle_frame".
	void _network_poll();
	// Handles one received packet; bad packets are reported and dropped.
	void _network_process_packet(int p_from, const uint8_t *p_packet, int p_packet_len);
	// --- Live editing (scene_tree_live_edit.cpp) ---
	// A connected editor changes every instance of the scene it edits that
	// lies under a base node, and asks for the whole tree. The callbacks are
	// handed to the script debugger when the tree is made, if one exists.
private:
	struct LiveEdit;
	LiveEdit *live_edit = nullptr;
	void _live_edit_register();
	void _live_edit_unregister();
	// The enter and exit passes keep the cache of scene roots with these.
	void _live_edit_node_entered(Node *p_node);
	void _live_edit_node_exiting(Node *p_node);
	template <class F>
	void _live_edit_for_each(const NodePath &p_path, F p_func);

public:
	// Sends "scene_tree": depth, name, class and id of every node, depth first.
	static void _debugger_request_tree(void *p_ud);

	void _live_edit_node_path_func(const NodePath &p_path, int p_id);
	void _live_edit_res_path_func(const String &p_path, int p_id);
	void _live_edit_node_set_func(int p_id, const StringName &p_prop, const Variant &p_value);
	void _live_edit_node_set_res_func(int p_id, const StringName &p_prop, const String &p_value);
	void _live_edit_node_call_func(int p_id, const StringName &p_method, VARIANT_ARG_LIST);
	void _live_edit_res_set_func(int p_id, const StringName &p_prop, const Variant &p_value);
	void _live_edit_res_set_res_func(int p_id, const StringName &p_prop, const String &p_value);
	void _live_edit_res_call_func(int p_id, const StringName &p_method, VARIANT_ARG_LIST);
	void _live_edit_root_func(const NodePath &p_scene_path, const String &p_scene_from);
	void _live_edit_create_node_func(const NodePath &p_parent, const String &p_type, const String &p_name);
	void _live_edit_instance_node_func(const NodePath &p_parent, const String &p_path, const String &p_name);
	void _live_edit_remove_node_func(const NodePath &p_at);
	void _live_edit_remove_and_keep_node_func(const NodePath &p_at, ObjectID p_keep_id);
	void _live_edit_restore_node_func(ObjectID p_id, const NodePath &p_at, int p_at_pos);
	void _live_edit_duplicate_node_func(const NodePath &p_at, const String &p_new_name);
	void _live_edit_reparent_node_func(const NodePath &p_at, const NodePath &p_new_place, const String &p_new_name, int p_at_pos);

	SceneTree();
	~SceneTree();
};

VARIANT_ENUM_CAST(SceneTree::GroupCallFlags)
VARIANT_ENUM_CAST(SceneTree::StretchMode)
VARIANT_ENUM_CAST(SceneTree::StretchAspect)

#endif // SCENE_MAIN_SCENE_TREE_H
