#ifndef SCENE_MAIN_SCENE_TREE_H
#define SCENE_MAIN_SCENE_TREE_H

// SceneTree: the main loop of a running game. It owns the root viewport,
// under which every node of the game lives, keeps the table of named groups
// that processing and input delivery run on, and deletes objects at safe
// points. Main thread only, except queue_delete.

#include "core/list.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/os/main_loop.h"
#include "core/os/thread_safe.h"
#include "core/set.h"
#include "core/vector.h"

class Node;
class Viewport;
class InputEvent;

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
	StringName tree_changed_signal;
	StringName node_added_signal;
	StringName node_removed_signal;
	int node_count = 0;
	int call_depth = 0;
	Set<Node *> call_skip; // nodes that left the tree during a group pass
	List<ObjectID> deletion_queue;
	Map<UGCall, Vector<Variant>> unique_group_calls;
	bool ugc_locked = false;
	Node *current_scene = nullptr;

	friend class Node;

	// Group passes (scene_tree_groups.cpp).
	void _update_group_order(Group &p_group);
	bool _begin_pass(const StringName &p_group, Vector<Node *> &r_nodes);
	void _end_pass();
	bool _skip_in_pass(Node *p_node) const;

	// Hooks called by Node as nodes enter and leave.
	void tree_changed();
	void node_added(Node *p_node);
	void node_removed(Node *p_node);

public:
	// Registration of a member; only Node calls these, as nodes join and
	// leave groups inside the tree.
	Group *add_to_group(const StringName &p_group, Node *p_node);
	void remove_from_group(const StringName &p_group, Node *p_node);

	// The last tree constructed; null before the first.
	static SceneTree *get_singleton() { return singleton; }

	// Enters the root, and everything already below it, into the tree.
	void init() override;
	// Last flushes; the whole tree leaves and the root is deleted.
	void finish() override;

	Viewport *get_root() const { return root; }
	int get_node_count() const { return node_count; }

	float get_physics_step_time() const { return physics_step_time; }
	float get_idle_step_time() const { return idle_step_time; }

	// Pausing notifies every node (PAUSED or UNPAUSED) once per change.
	void set_pause(bool p_enabled);
	bool is_paused() const { return paused; }

	void set_input_as_handled() { input_handled = true; }
	bool is_input_handled() const { return input_handled; }

	// Safe from any thread; the object is deleted at the next flush.
	void queue_delete(Object *p_object);
	void _flush_delete_queue();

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

#endif // SCENE_MAIN_SCENE_TREE_H
