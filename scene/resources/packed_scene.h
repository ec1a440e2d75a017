#ifndef PACKED_SCENE_H
#define PACKED_SCENE_H

// A scene held as data. SceneState flattens a node tree into tables that
// refer to each other by index: names (node, class, property, group, signal
// and method names), values (property values, bound arguments, instanced
// scenes), nodes and connections. pack() fills a state from a live tree,
// keeping only what the scenes it instances or inherits do not already
// supply; instance() builds a new tree from it. The bundle Dictionary is
// the form resource files store. PackedScene is the resource that holds one
// state.

#include "core/hash_map.h"
#include "core/map.h"
#include "core/node_path.h"
#include "core/resource.h"
#include "core/type_info.h"

class Node;
class PackedScene;

class SceneState : public Reference {
	ZVCLASS(SceneState, Reference);

public:
	enum {
		// In a node reference: the low bits index node_paths.
		FLAG_PATH_INDEX = 1 << 30,
		// In a node's instance: the value is a path to load later.
		FLAG_PLACEHOLDER = 1 << 30,
		FLAG_MASK = (1 << 24) - 1,
		// The node is not created from a class (see NodeData::type).
		TYPE_FROM_SCENE = 0x7FFFFFFF,
		// In parent and owner: no such node.
		PARENT_NOT_SAVED = 0x7FFFFFFF,
		// The name word keeps 18 bits of the name index.
		NAME_INDEX_BITS = 18,
		NAME_MASK = (1 << NAME_INDEX_BITS) - 1,
	};

	enum GenEditState {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
	};

	struct PackState {
		Ref<SceneState> state;
		int node = -1;
		PackState() {}
		PackState(const Ref<SceneState> &p_state, int p_node) :
				state(p_state), node(p_node) {}
	};

	struct NodeData {
		int parent = -1;
		int owner = -1;
		int type = -1;
		int name = -1;
		int instance = -1;
		int index = -1;

		struct Property {
			int name = -1;
			int value = -1;
		};
		Vector<Property> properties;
		Vector<int> groups;
	};

	struct ConnectionData {
		int from = -1;
		int to = -1;
		int signal = -1;
		int method = -1;
		int flags = 0;
		Vector<int> binds;
	};

private:
	Vector<StringName> names;
	Vector<Variant> variants;
	Vector<NodeData> nodes;
	Vector<ConnectionData> connections;
	Vector<NodePath> node_paths;
	Vector<NodePath> editable_instances;
	int base_scene_index = -1;
	// Filled by the first instancing in an edit state; never in a game
	// instance, so that threads may instance one state at once.
	mutable HashMap<NodePath, int> node_index_by_path;
	Map<int, int> base_node_remap;
	String path;
	uint64_t last_modified_time = 0;

	static bool disable_placeholders;

	// --- Packing (packed_scene_pack.cpp) ---
	Error _parse_node(Node *p_owner, Node *p_node, int p_parent_idx, Map<StringName, int> &name_map, HashMap<Variant, int, VariantHasher, VariantComparator> &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map);
	Error _parse_connections(Node *p_owner, Node *p_node, Map<StringName, int> &name_map, HashMap<Variant, int, VariantHasher, VariantComparator> &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map);

	// --- Instancing (packed_scene_instance.cpp); a false or null result
	// means the state cannot be instanced ---
	Node *_instance(GenEditState p_edit_state) const;
	bool _instance_parent(int p_idx, Node *const *ret_nodes, Node *&r_parent) const;
	// The node of entry p_idx: made, or found inside a scene above. r_skip
	// when the entry gives no node and instancing goes on.
	Node *_instance_node(int p_idx, Node *p_parent, Node *const *ret_nodes, GenEditState p_edit_state, bool &r_skip) const;
	// Properties (local-to-scene resources copied through r_local) and
	// groups.
	bool _instance_properties(Node *p_node, int p_idx, Node *p_base, GenEditState p_edit_state, Map<Ref<Resource>, Ref<Resource>> &r_local) const;
	bool _instance_owner(Node *p_node, int p_idx, Node *const *ret_nodes) const;
	bool _instance_connections(Node *const *ret_nodes) const;

	// The bundle checked in full before anything changes; false with the
	// fault in r_err when it is not sound.
	struct BundleTables;
	bool _check_bundle(const BundleTables &p_bundle, int p_name_count, String &r_err) const;
	// Fills the tables from a checked bundle; false when memory ran out,
	// with the tables part filled.
	bool _read_bundle(const BundleTables &p_bundle);

	PoolVector<String> _get_node_groups(int p_idx) const;

protected:
	static void _bind_methods();

public:
	static void set_disable_placeholders(bool p_disable);
	static bool is_disable_placeholders() { return disable_placeholders; }

	// --- Queries that reach into the base scene; node ids at or past the
	// node count are keys of base_node_remap ---

	int find_node_by_path(const NodePath &p_node);
	int _find_base_scene_node_remap_key(int p_idx) const;
	Variant get_property_value(int p_node, const StringName &p_property, bool &found) const;
	bool is_node_in_group(int p_node, const StringName &p_group) const;
	bool is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const;
	bool has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method);
	// The inherited scene's state; null when there is none.
	Ref<SceneState> _get_base_scene_state() const;

	// --- The bundle ("_bundled") ---

	// Refuses a damaged or too new bundle with one report and keeps the
	// state as it was.
	void set_bundled_scene(const Dictionary &p_dictionary);
	Dictionary get_bundled_scene() const;

	void clear();

	// Fills the state from the tree under p_scene (ERR_CANT_OPEN when an
	// instanced scene does not load, ERR_INVALID_DATA when a name index does
	// not fit the bundle).
	Error pack(Node *p_scene);
	// A new tree, owned by the caller; null with a report when the state
	// cannot give one.
	Node *instance(GenEditState p_edit_state) const;

	void set_path(const String &p_path);
	String get_path() const;

	bool can_instance() const;

	// --- Accessors ---

	int get_node_count() const;
	StringName get_node_type(int p_idx) const;
	StringName get_node_name(int p_idx) const;
	NodePath get_node_path(int p_idx, bool p_for_parent = false) const;
	NodePath get_node_owner_path(int p_idx) const;
	bool is_node_instance_placeholder(int p_idx) const;
	String get_node_instance_placeholder(int p_idx) const;
	Ref<PackedScene> get_node_instance(int p_idx) const;
	Vector<StringName> get_node_groups(int p_idx) const;
	int get_node_index(int p_idx) const;

	int get_node_property_count(int p_idx) const;
	StringName get_node_property_name(int p_idx, int p_prop) const;
	Variant get_node_property_value(int p_idx, int p_prop) const;

	int get_connection_count() const;
	NodePath get_connection_source(int p_idx) const;
	StringName get_connection_signal(int p_idx) const;
	NodePath get_connection_target(int p_idx) const;
	StringName get_connection_method(int p_idx) const;
	int get_connection_flags(int p_idx) const;
	Array get_connection_binds(int p_idx) const;

	Vector<NodePath> get_editable_instances() const;

	// --- Building (the text scene loader); each returns the new index ---

	int find_name(const StringName &p_name) const;
	int add_name(const StringName &p_name);
	int add_value(const Variant &p_value);
	// The index comes with FLAG_PATH_INDEX set.
	int add_node_path(const NodePath &p_path);
	// -1 without adding when the name index does not fit the bundle.
	int add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index);
	void add_node_property(int p_node, int p_name, int p_value);
	void add_node_group(int p_node, int p_group);
	void set_base_scene(int p_idx);
	void add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds);
	void add_editable_instance(const NodePath &p_path);

	virtual void set_last_modified_time(uint64_t p_time) { last_modified_time = p_time; }
	uint64_t get_last_modified_time() const { return last_modified_time; }

	SceneState();
};

VARIANT_ENUM_CAST(SceneState::GenEditState)

class PackedScene : public Resource {
	ZVCLASS(PackedScene, Resource);

	Ref<SceneState> state;

	void _set_bundled_scene(const Dictionary &p_scene);
	Dictionary _get_bundled_scene() const;

protected:
	static void _bind_methods();

public:
	enum GenEditState {
		GEN_EDIT_STATE_DISABLED,
		GEN_EDIT_STATE_INSTANCE,
		GEN_EDIT_STATE_MAIN,
	};

	Error pack(Node *p_scene);

	void clear();

	bool can_instance() const;
	// Only GEN_EDIT_STATE_DISABLED: the edit states need the editor. The
	// root gets the scene's file name and NOTIFICATION_INSTANCED.
	Node *instance(GenEditState p_edit_state = GEN_EDIT_STATE_DISABLED) const;

	// A null state is refused and the held one kept.
	void replace_state(Ref<SceneState> p_by);
	void recreate_state();

	virtual String get_base_extension() const override { return "scn"; }
	virtual bool editor_can_reload_from_file() override { return false; }
	// The held state's path follows the resource's.
	virtual void set_path(const String &p_path, bool p_take_over = false) override;

	// Null only when memory ran out as the scene was made.
	Ref<SceneState> get_state();

	PackedScene();
};

VARIANT_ENUM_CAST(PackedScene::GenEditState)

#endif // PACKED_SCENE_H
