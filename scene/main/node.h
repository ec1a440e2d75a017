#ifndef SCENE_MAIN_NODE_H
#define SCENE_MAIN_NODE_H

// Node: the element of every scene. A node owns its ordered children, has a
// name unique among its siblings, may have an owner (the ancestor standing
// for the scene it belongs to), keeps its own groups, and runs only while it
// is inside a SceneTree. Main thread only.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/object.h"
#include "core/reference.h"
#include "core/vector.h"
#include "scene/main/scene_tree.h"

class Resource;
class SceneState;
class Viewport;

class Node : public Object {
	ZVCLASS(Node, Object);

public:
	enum PauseMode {
		PAUSE_MODE_INHERIT,
		PAUSE_MODE_STOP,
		PAUSE_MODE_PROCESS,
	};

	// Who may call a method or set a property over the network. The values
	// are those of ScriptInstance::RPCMode; any int may be stored, so the
	// type is fixed and values outside the names stay defined.
	enum RPCMode : int {
		RPC_MODE_DISABLED,
		RPC_MODE_REMOTE,
		RPC_MODE_SYNC,
		RPC_MODE_MASTER,
		RPC_MODE_SLAVE,
	};

	enum {
		NOTIFICATION_ENTER_TREE = 10,
		NOTIFICATION_EXIT_TREE = 11,
		NOTIFICATION_MOVED_IN_PARENT = 12,
		NOTIFICATION_READY = 13,
		NOTIFICATION_PAUSED = 14,
		NOTIFICATION_UNPAUSED = 15,
		NOTIFICATION_PHYSICS_PROCESS = 16,
		NOTIFICATION_PROCESS = 17,
		NOTIFICATION_PARENTED = 18,
		NOTIFICATION_UNPARENTED = 19,
		NOTIFICATION_INSTANCED = 20,
		NOTIFICATION_DRAG_BEGIN = 21,
		NOTIFICATION_DRAG_END = 22,
		NOTIFICATION_PATH_CHANGED = 23,
		NOTIFICATION_TRANSLATION_CHANGED = 24,
		NOTIFICATION_INTERNAL_PROCESS = 25,
		NOTIFICATION_INTERNAL_PHYSICS_PROCESS = 26,
	};

	// Orders nodes of one tree in tree order (pre-order walk from the root).
	struct Comparator {
		bool operator()(const Node *p_a, const Node *p_b) const { return p_b->is_greater_than(p_a); }
	};

	// One of the node's groups; `group` points at the tree's entry while
	// the node is inside a tree.
	struct GroupData {
		bool persistent = false;
		SceneTree::Group *group = nullptr;
	};

	struct GroupInfo {
		StringName name;
		bool persistent = false;
	};

	enum DuplicateFlags {
		DUPLICATE_SIGNALS = 1,
		DUPLICATE_GROUPS = 2,
		DUPLICATE_SCRIPTS = 4,
		DUPLICATE_USE_INSTANCING = 8,
	};

private:
	struct Data {
		// Instanced-scene state (node_duplicate.cpp).
		String filename;
		Ref<SceneState> instance_state;
		Ref<SceneState> inherited_state;
		// Path from this node to a sub-scene root whose insides are editable,
		// mapped to 1.
		HashMap<NodePath, int> editable_instances;

		Node *parent = nullptr;
		Node *owner = nullptr;
		Vector<Node *> children;
		int position_in_parent = -1;
		int depth = -1;
		int blocked = 0; // raised while a children loop runs
		StringName name;
		SceneTree *tree = nullptr;
		bool inside_tree = false;
		bool ready_propagated = false;
		bool ready_pending = true;
		Viewport *viewport = nullptr;

		Map<StringName, GroupData> grouped;
		List<Node *>::Element *owned_entry = nullptr;
		List<Node *> owned;

		PauseMode pause_mode = PAUSE_MODE_INHERIT;
		Node *pause_owner = nullptr;

		int network_master = 1;
		Map<StringName, RPCMode> rpc_methods; // never holds RPC_MODE_DISABLED
		Map<StringName, RPCMode> rpc_properties;

		bool physics_processing = false;
		bool processing = false;
		bool physics_processing_internal = false;
		bool processing_internal = false;
		bool processing_input = false;
		bool processing_unhandled_input = false;
		bool processing_unhandled_key_input = false;

		bool owned_by_parent = false;
		bool constructing = true;
		bool scene_instance_load_placeholder = false;
		bool display_folded = false;

		mutable NodePath *cached_path = nullptr; // built by get_path on first use
	} data;

	static bool node_hrcr;
	static uint32_t node_hrcr_count; // atomic; 0 until init_node_hrcr

	// Tree passes (node_tree.cpp).
	void _propagate_enter_tree();
	void _propagate_ready();
	void _propagate_exit_tree();
	void _propagate_pause_owner(Node *p_owner);
	void _join_input_groups();
	void _leave_input_groups();
	void _set_input_group(const char *p_prefix, bool p_join);

	// Remote calls (node_rpc.cpp).
	bool _is_locally_eligible(int p_peer_id) const;
	bool _rset_locally(const StringName &p_property, const Variant &p_value, bool &r_send);

	// Groups and ownership (node_groups.cpp).
	void _mark_group_order_changed();
	void _propagate_validate_owner();
	void _clear_owner();

	bool _has_other_child_named(const Node *p_child, const StringName &p_name) const;
	String _generate_serial_child_name(const Node *p_child) const;
	void _validate_child_name(Node *p_child, bool p_force_human_readable = false);
	Array _get_children() const;

	// Duplication and replacement (node_duplicate.cpp).
	Node *_duplicate(int p_flags) const;
	bool _duplicate_children(Node *p_copy, bool p_instanced, int p_flags) const;
	bool _duplicate_extra_roots(Node *p_copy, const List<const Node *> &p_extra_roots, int p_flags) const;
	void _duplicate_signals(const Node *p_original, Node *p_copy) const;
	void _duplicate_and_reown(Node *p_new_parent, const Map<Node *, Node *> &p_reown_map) const;
	void _replace_connections_target(Node *p_new_target);

	// Debugging aids (node_bind.cpp).
	void _print_tree(const Node *p_from);
	void _print_tree_pretty(const String &p_prefix, bool p_last);

protected:
	void _notification(int p_notification);
	static void _bind_methods();

	// Refuses changes to the child list while a walk over it runs.
	void _block() { data.blocked++; }
	void _unblock() { data.blocked--; }

	// Hooks for subclasses; nothing in Node.
	virtual void add_child_notify(Node *p_child);
	virtual void remove_child_notify(Node *p_child);
	virtual void move_child_notify(Node *p_child);

	void _propagate_replace_owner(Node *p_owner, Node *p_by_owner);

public:
	// --- Structure (node.cpp) ---

	// Adds at the end; legible names resolve a clash as "Name2" rather than
	// with an "@" serial.
	void add_child(Node *p_child, bool p_legible_unique_name = false);
	void add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name = false);
	// No checks and no name validation: for callers that know the name is
	// unique (scene instancing). False when memory ran out: the child is
	// left as it was, unparented.
	bool _add_child_nocheck(Node *p_child, const StringName &p_name);
	// Detaches; the caller owns the child afterwards.
	void remove_child(Node *p_child);
	void move_child(Node *p_child, int p_pos);
	void raise();

	Node *get_child(int p_index) const;
	int get_child_count() const { return data.children.size(); }
	Node *get_parent() const { return data.parent; }
	int get_index() const { return data.position_in_parent; }
	int get_position_in_parent() const { return data.position_in_parent; }
	Node *_get_child_by_name(const StringName &p_name) const;

	// --- Names ---

	StringName get_name() const { return data.name; }
	// Drops ":", "/" and "@"; an empty result is refused.
	void set_name(const String &p_name);
	// Assigns without validation or notification (scene instancing).
	void _set_name_nocheck(const StringName &p_name) { data.name = p_name; }
	static String _get_name_num_separator();
	// Starts the serial of "@" names; start-up calls it once.
	static void init_node_hrcr();
	static void set_human_readable_collision_renaming(bool p_enabled);

	// Mark a child added after construction as internal to its parent, as
	// children made while the parent is constructed are.
	void _set_owned_by_parent(bool p_owned) { data.owned_by_parent = p_owned; }

	// --- Look-ups ---

	// Null with a report when missing; has_node is the silent form.
	Node *get_node(const NodePath &p_path) const;
	bool has_node(const NodePath &p_path) const;
	Node *_get_node(const NodePath &p_path) const;
	Node *find_node(const String &p_mask, bool p_recursive = true, bool p_owned = true) const;

	// The node of the path and the last resource its sub-names lead to; the
	// sub-names past that resource go to r_leftover_subpath. With
	// p_last_is_property the last sub-name is never followed.
	Node *get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftover_subpath, bool p_last_is_property = true) const;
	// [node or nil, resource or nil, NodePath of the leftover sub-names].
	Array _get_node_and_resource(const NodePath &p_path);
	// Whether the node exists and the sub-names are a valid indexed property.
	bool has_node_and_resource(const NodePath &p_path) const;

	NodePath get_path() const;
	NodePath get_path_to(const Node *p_node) const;
	Node *find_common_parent_with(const Node *p_node) const;
	bool is_a_parent_of(const Node *p_node) const;
	// True when this node comes after p_node in tree order.
	bool is_greater_than(const Node *p_node) const;

	SceneTree *get_tree() const;
	Viewport *get_viewport() const { return data.viewport; }
	bool is_inside_tree() const { return data.inside_tree; }

	// --- Instanced-scene state (node_duplicate.cpp) ---

	// The scene file this node is the root of; empty for other nodes.
	void set_filename(const String &p_filename) { data.filename = p_filename; }
	String get_filename() const { return data.filename; }
	// The state this node was instanced from, and the state of the scene its
	// own scene inherits; null when none.
	void set_scene_instance_state(const Ref<SceneState> &p_state);
	Ref<SceneState> get_scene_instance_state() const;
	void set_scene_inherited_state(const Ref<SceneState> &p_state);
	Ref<SceneState> get_scene_inherited_state() const;
	// Marks the insides of the sub-scene rooted at p_node, a descendant, as
	// editable; unmarking also unfolds this node.
	void set_editable_instance(Node *p_node, bool p_editable);
	bool is_editable_instance(const Node *p_node) const;
	HashMap<NodePath, int> get_editable_instances() const;
	void set_editable_instances(const HashMap<NodePath, int> &p_editable_instances);
	// The node stands for a sub-scene that is loaded later.
	void set_scene_instance_load_placeholder(bool p_enable);
	bool get_scene_instance_load_placeholder() const;
	// Folding mark of the node in a tree view.
	void set_display_folded(bool p_folded) { data.display_folded = p_folded; }
	bool is_displayed_folded() const { return data.display_folded; }
	// Kept for scripts; import paths are an editor matter, none is stored.
	void set_import_path(const NodePath &p_import_path) {}
	NodePath get_import_path() const { return NodePath(); }
	void clear_internal_tree_resource_paths();

	// --- Duplication and replacement (node_duplicate.cpp) ---

	// A free copy of the subtree (no parent, no owner), or null; the caller
	// owns it. p_flags: DuplicateFlags.
	Node *duplicate(int p_flags = DUPLICATE_GROUPS | DUPLICATE_SIGNALS | DUPLICATE_SCRIPTS | DUPLICATE_USE_INSTANCING) const;
	// Copies the part of the subtree that belongs to this node's scene;
	// owners are mapped through p_reown_map. Refused for a scene root.
	Node *duplicate_and_reown(const Map<Node *, Node *> &p_reown_map) const;
	// p_node takes this node's place, children, owned nodes and persistent
	// incoming connections; with p_keep_data also its groups and stored
	// properties. This node stays alive, detached and childless.
	void replace_by(Node *p_node, bool p_keep_data = false);
	// Leaves the parent; the owned children move up to it, the others stay.
	void remove_and_skip();

	// --- Tree passes, processing and pause (node_tree.cpp) ---

	// Moves the node and its subtree into p_tree (null: out of any tree).
	void _set_tree(SceneTree *p_tree);

	void propagate_notification(int p_notification);
	void _propagate_reverse_notification(int p_notification);
	void _propagate_deferred_notification(int p_notification, bool p_reverse);
	void propagate_call(const StringName &p_method, const Array &p_args = Array(), bool p_parent_first = false);

	void set_process(bool p_enable);
	bool is_processing() const { return data.processing; }
	void set_physics_process(bool p_enable);
	bool is_physics_processing() const { return data.physics_processing; }
	void set_process_internal(bool p_enable);
	bool is_processing_internal() const { return data.processing_internal; }
	void set_physics_process_internal(bool p_enable);
	bool is_physics_processing_internal() const { return data.physics_processing_internal; }
	// Input switches join their viewport's group only inside a tree.
	void set_process_input(bool p_enable);
	bool is_processing_input() const { return data.processing_input; }
	void set_process_unhandled_input(bool p_enable);
	bool is_processing_unhandled_input() const { return data.processing_unhandled_input; }
	void set_process_unhandled_key_input(bool p_enable);
	bool is_processing_unhandled_key_input() const { return data.processing_unhandled_key_input; }

	// The tree's step times; 0 outside a tree.
	float get_process_delta_time() const;
	float get_physics_process_delta_time() const;

	void set_pause_mode(PauseMode p_mode);
	PauseMode get_pause_mode() const { return data.pause_mode; }
	// Whether the node may process now, given the tree's pause state.
	bool can_process() const;

	// Deletes the node at the end of the current frame step.
	void queue_delete();
	// READY comes again at the next ready pass.
	void request_ready();

	virtual String get_configuration_warning() const;
	void update_configuration_warning();

	// --- Remote calls and the network master (node_rpc.cpp) ---

	// With p_recursive, every descendant gets the same master.
	void set_network_master(int p_peer_id, bool p_recursive = true);
	int get_network_master() const { return data.network_master; }
	// Whether this peer's id is the master's; false with a report outside a
	// tree.
	bool is_network_master() const;

	// RPC_MODE_DISABLED removes the name's entry, so the script decides again.
	void rpc_config(const StringName &p_method, RPCMode p_mode);
	void rset_config(const StringName &p_property, RPCMode p_mode);

	// Sends a call or set to p_peer_id (0: every peer, negative: every peer
	// but that one) and performs it here too when its mode says so.
	void rpcp(int p_peer_id, bool p_unreliable, const StringName &p_method, const Variant **p_arg, int p_argcount);
	void rsetp(int p_peer_id, bool p_unreliable, const StringName &p_property, const Variant &p_value);

	// The arguments end at the first Nil.
	void rpc(const StringName &p_method, VARIANT_ARG_DECLARE);
	void rpc_unreliable(const StringName &p_method, VARIANT_ARG_DECLARE);
	void rpc_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_DECLARE);
	void rpc_unreliable_id(int p_peer_id, const StringName &p_method, VARIANT_ARG_DECLARE);
	void rset(const StringName &p_property, const Variant &p_value);
	void rset_id(int p_peer_id, const StringName &p_property, const Variant &p_value);
	void rset_unreliable(const StringName &p_property, const Variant &p_value);
	void rset_unreliable_id(int p_peer_id, const StringName &p_property, const Variant &p_value);

	// Asked for every received call or set: whether peer p_from may do it.
	// Only a name without any rule is reported.
	bool can_call_rpc(const StringName &p_method, int p_from) const;
	bool can_call_rset(const StringName &p_property, int p_from) const;

	// Script forms: the method name first (a String), the target before it
	// in the id forms (an int); they return Nil.
	Variant _rpc_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _rpc_unreliable_id_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// --- Groups and ownership (node_groups.cpp) ---

	void add_to_group(const StringName &p_identifier, bool p_persistent = false);
	void remove_from_group(const StringName &p_identifier);
	bool is_in_group(const StringName &p_identifier) const;
	void get_groups(List<GroupInfo> *p_groups) const;
	Array _get_groups() const;
	bool has_persistent_groups() const;

	// The owner must be a proper ancestor or null; a refused call keeps the
	// previous owner.
	void set_owner(Node *p_owner);
	Node *get_owner() const { return data.owner; }
	void _set_owner_nocheck(Node *p_owner);
	bool is_owned_by_parent() const { return data.owned_by_parent; }
	// Appends the subtree's nodes owned by p_by (null: the unowned ones).
	void get_owned_by(Node *p_by, List<Node *> *p_owned);

	// --- Script interface and debugging aids (node_bind.cpp) ---

	// The subtree as paths from this node, "." first, in pre-order.
	void print_tree();
	// The subtree as an indented outline.
	void print_tree_pretty();
	// One line for every node that lives outside the scene tree.
	static void print_stray_nodes();
	void _print_stray_nodes();
	// Quoted paths to this node's owned subtree for the first argument of
	// "get_node" and "has_node".
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;
	// The extra arguments of a signal connection, up to the first Nil.
	static Vector<Variant> make_binds(VARIANT_ARG_DECLARE);

	Node();
	~Node();
};

VARIANT_ENUM_CAST(Node::PauseMode)
VARIANT_ENUM_CAST(Node::RPCMode)
VARIANT_ENUM_CAST(Node::DuplicateFlags)

// The walk of Node::get_owned_by from any start node.
void find_owned_by(Node *p_by, Node *p_node, List<Node *> *p_owned);

#endif // SCENE_MAIN_NODE_H
