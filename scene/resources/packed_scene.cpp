#include "scene/resources/packed_scene.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "scene/main/node.h"

// Bundles written by older versions read the same way; newer ones are
// refused.
#define PACKED_SCENE_VERSION 2

bool SceneState::disable_placeholders = false;

namespace {

// In parent and owner, a negative reference and PARENT_NOT_SAVED name no
// node. Test this before FLAG_PATH_INDEX: PARENT_NOT_SAVED has bit 30 too.
bool no_node(int p_ref) {
	return p_ref < 0 || p_ref == SceneState::PARENT_NOT_SAVED;
}

// The stored path of a node that is referred to but not stored; empty for
// an index no builder handed out.
NodePath path_at(const Vector<NodePath> &p_paths, int p_ref) {
	int idx = p_ref & SceneState::FLAG_MASK;
	return idx < p_paths.size() ? p_paths[idx] : NodePath();
}

} // namespace

// --- Building ---

int SceneState::find_name(const StringName &p_name) const {
	for (int i = 0; i < names.size(); i++) {
		if (names[i] == p_name) {
			return i;
		}
	}
	return -1;
}

int SceneState::add_name(const StringName &p_name) {
	names.push_back(p_name);
	return names.size() - 1;
}

int SceneState::add_value(const Variant &p_value) {
	variants.push_back(p_value);
	return variants.size() - 1;
}

int SceneState::add_node_path(const NodePath &p_path) {
	node_paths.push_back(p_path);
	return (node_paths.size() - 1) | FLAG_PATH_INDEX;
}

int SceneState::add_node(int p_parent, int p_owner, int p_type, int p_name, int p_instance, int p_index) {
	// The bundle keeps 18 bits of the name: a larger index would come back
	// as another name.
	ERR_FAIL_COND_V(p_name < 0 || p_name > NAME_MASK, -1);
	NodeData nd;
	nd.parent = p_parent;
	nd.owner = p_owner;
	nd.type = p_type;
	nd.name = p_name;
	nd.instance = p_instance;
	nd.index = p_index;
	nodes.push_back(nd);
	return nodes.size() - 1;
}

void SceneState::add_node_property(int p_node, int p_name, int p_value) {
	ERR_FAIL_INDEX(p_node, nodes.size());
	ERR_FAIL_INDEX(p_name, names.size());
	ERR_FAIL_INDEX(p_value, variants.size());
	NodeData::Property prop;
	prop.name = p_name;
	prop.value = p_value;
	nodes[p_node].properties.push_back(prop);
}

void SceneState::add_node_group(int p_node, int p_group) {
	ERR_FAIL_INDEX(p_node, nodes.size());
	ERR_FAIL_INDEX(p_group, names.size());
	nodes[p_node].groups.push_back(p_group);
}

void SceneState::set_base_scene(int p_idx) {
	ERR_FAIL_INDEX(p_idx, variants.size());
	base_scene_index = p_idx;
}

void SceneState::add_connection(int p_from, int p_to, int p_signal, int p_method, int p_flags, const Vector<int> &p_binds) {
	ERR_FAIL_INDEX(p_signal, names.size());
	ERR_FAIL_INDEX(p_method, names.size());
	for (int i = 0; i < p_binds.size(); i++) {
		ERR_FAIL_INDEX(p_binds[i], variants.size());
	}
	ConnectionData c;
	c.from = p_from;
	c.to = p_to;
	c.signal = p_signal;
	c.method = p_method;
	c.flags = p_flags;
	c.binds = p_binds;
	connections.push_back(c);
}

void SceneState::add_editable_instance(const NodePath &p_path) {
	editable_instances.push_back(p_path);
}

void SceneState::clear() {
	names.clear();
	variants.clear();
	nodes.clear();
	connections.clear();
	node_index_by_path.clear();
	node_paths.clear();
	editable_instances.clear();
	base_scene_index = -1;
}

void SceneState::set_disable_placeholders(bool p_disable) {
	disable_placeholders = p_disable;
}

void SceneState::set_path(const String &p_path) {
	path = p_path;
}

String SceneState::get_path() const {
	return path;
}

bool SceneState::can_instance() const {
	return nodes.size() > 0;
}

// --- Accessors ---

int SceneState::get_node_count() const {
	return nodes.size();
}

StringName SceneState::get_node_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	if (nodes[p_idx].type == TYPE_FROM_SCENE) {
		return StringName();
	}
	return names[nodes[p_idx].type];
}

StringName SceneState::get_node_name(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	return names[nodes[p_idx].name];
}

int SceneState::get_node_index(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].index;
}

NodePath SceneState::get_node_path(int p_idx, bool p_for_parent) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), NodePath());
	if (no_node(nodes[p_idx].parent)) {
		return p_for_parent ? NodePath() : NodePath(".");
	}

	Vector<StringName> sub_path;
	NodePath base_path;
	int nidx = p_idx;
	while (true) {
		const NodeData &n = nodes[nidx];
		// A parent stored at or after its child names no node: the walk
		// ends there as at a root, so a bad state cannot loop.
		if (no_node(n.parent) || (!(n.parent & FLAG_PATH_INDEX) && (n.parent & FLAG_MASK) >= nidx)) {
			sub_path.insert(0, ".");
			break;
		}
		if (!p_for_parent || nidx != p_idx) {
			sub_path.insert(0, names[n.name]);
		}
		if (n.parent & FLAG_PATH_INDEX) {
			base_path = path_at(node_paths, n.parent);
			break;
		}
		nidx = n.parent & FLAG_MASK;
	}

	for (int i = base_path.get_name_count() - 1; i >= 0; i--) {
		sub_path.insert(0, base_path.get_name(i));
	}
	if (sub_path.empty()) {
		return NodePath(".");
	}
	return NodePath(sub_path, false);
}

NodePath SceneState::get_node_owner_path(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), NodePath());
	int owner = nodes[p_idx].owner;
	if (no_node(owner)) {
		return NodePath();
	}
	if (owner & FLAG_PATH_INDEX) {
		return path_at(node_paths, owner);
	}
	return get_node_path(owner & FLAG_MASK);
}

bool SceneState::is_node_instance_placeholder(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), false);
	return nodes[p_idx].instance >= 0 && (nodes[p_idx].instance & FLAG_PLACEHOLDER);
}

String SceneState::get_node_instance_placeholder(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), String());
	if (nodes[p_idx].instance >= 0 && (nodes[p_idx].instance & FLAG_PLACEHOLDER)) {
		return variants[nodes[p_idx].instance & FLAG_MASK];
	}
	return String();
}

Ref<PackedScene> SceneState::get_node_instance(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Ref<PackedScene>());
	const NodeData &n = nodes[p_idx];
	if (n.instance >= 0) {
		if (n.instance & FLAG_PLACEHOLDER) {
			return Ref<PackedScene>();
		}
		return variants[n.instance & FLAG_MASK];
	}
	if (no_node(n.parent) && base_scene_index >= 0) {
		return variants[base_scene_index];
	}
	return Ref<PackedScene>();
}

Vector<StringName> SceneState::get_node_groups(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Vector<StringName>());
	Vector<StringName> groups;
	for (int i = 0; i < nodes[p_idx].groups.size(); i++) {
		groups.push_back(names[nodes[p_idx].groups[i]]);
	}
	return groups;
}

PoolVector<String> SceneState::_get_node_groups(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), PoolVector<String>());
	PoolVector<String> groups;
	for (int i = 0; i < nodes[p_idx].groups.size(); i++) {
		groups.push_back(names[nodes[p_idx].groups[i]]);
	}
	return groups;
}

int SceneState::get_node_property_count(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), -1);
	return nodes[p_idx].properties.size();
}

StringName SceneState::get_node_property_name(int p_idx, int p_prop) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), StringName());
	ERR_FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), StringName());
	return names[nodes[p_idx].properties[p_prop].name];
}

Variant SceneState::get_node_property_value(int p_idx, int p_prop) const {
	ERR_FAIL_INDEX_V(p_idx, nodes.size(), Variant());
	ERR_FAIL_INDEX_V(p_prop, nodes[p_idx].properties.size(), Variant());
	return variants[nodes[p_idx].properties[p_prop].value];
}

int SceneState::get_connection_count() const {
	return connections.size();
}

NodePath SceneState::get_connection_source(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	int from = connections[p_idx].from;
	if (from & FLAG_PATH_INDEX) {
		return path_at(node_paths, from);
	}
	return get_node_path(from & FLAG_MASK);
}

StringName SceneState::get_connection_signal(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), StringName());
	return names[connections[p_idx].signal];
}

NodePath SceneState::get_connection_target(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), NodePath());
	int to = connections[p_idx].to;
	if (to & FLAG_PATH_INDEX) {
		return path_at(node_paths, to);
	}
	return get_node_path(to & FLAG_MASK);
}

StringName SceneState::get_connection_method(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), StringName());
	return names[connections[p_idx].method];
}

int SceneState::get_connection_flags(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), -1);
	return connections[p_idx].flags;
}

Array SceneState::get_connection_binds(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, connections.size(), Array());
	Array binds;
	for (int i = 0; i < connections[p_idx].binds.size(); i++) {
		binds.push_back(variants[connections[p_idx].binds[i]]);
	}
	return binds;
}

Vector<NodePath> SceneState::get_editable_instances() const {
	return editable_instances;
}

// --- Queries that reach into the base scene ---

Ref<SceneState> SceneState::_get_base_scene_state() const {
	if (base_scene_index < 0) {
		return Ref<SceneState>();
	}
	Ref<PackedScene> ps = variants[base_scene_index];
	if (ps.is_valid()) {
		return ps->get_state();
	}
	return Ref<SceneState>();
}

int SceneState::find_node_by_path(const NodePath &p_node) {
	if (!node_index_by_path.has(p_node)) {
		Ref<SceneState> base = _get_base_scene_state();
		if (base.is_null()) {
			return -1;
		}
		int base_idx = base->find_node_by_path(p_node);
		if (base_idx < 0) {
			return -1;
		}
		int key = _find_base_scene_node_remap_key(base_idx);
		if (key == -1) {
			key = nodes.size() + base_node_remap.size();
			base_node_remap[key] = base_idx;
		}
		return key;
	}

	int nid = node_index_by_path[p_node];
	Ref<SceneState> base = _get_base_scene_state();
	if (base.is_valid() && !base_node_remap.has(nid)) {
		int base_idx = base->find_node_by_path(p_node);
		if (base_idx != -1) {
			base_node_remap[nid] = base_idx;
		}
	}
	return nid;
}

int SceneState::_find_base_scene_node_remap_key(int p_idx) const {
	for (const Map<int, int>::Element *E = base_node_remap.front(); E; E = E->next()) {
		if (E->value() == p_idx) {
			return E->key();
		}
	}
	return -1;
}

Variant SceneState::get_property_value(int p_node, const StringName &p_property, bool &found) const {
	found = false;
	ERR_FAIL_COND_V(p_node < 0, Variant());
	if (p_node < nodes.size()) {
		const Vector<NodeData::Property> &props = nodes[p_node].properties;
		for (int i = 0; i < props.size(); i++) {
			if (names[props[i].name] == p_property) {
				found = true;
				return variants[props[i].value];
			}
		}
	}
	const Map<int, int>::Element *E = base_node_remap.find(p_node);
	if (E) {
		Ref<SceneState> base = _get_base_scene_state();
		if (base.is_valid()) {
			return base->get_property_value(E->value(), p_property, found);
		}
	}
	return Variant();
}

bool SceneState::is_node_in_group(int p_node, const StringName &p_group) const {
	ERR_FAIL_COND_V(p_node < 0, false);
	if (p_node < nodes.size()) {
		const Vector<int> &groups = nodes[p_node].groups;
		for (int i = 0; i < groups.size(); i++) {
			if (names[groups[i]] == p_group) {
				return true;
			}
		}
	}
	const Map<int, int>::Element *E = base_node_remap.find(p_node);
	if (E) {
		Ref<SceneState> base = _get_base_scene_state();
		if (base.is_valid()) {
			return base->is_node_in_group(E->value(), p_group);
		}
	}
	return false;
}

bool SceneState::is_connection(int p_node, const StringName &p_signal, int p_to_node, const StringName &p_to_method) const {
	ERR_FAIL_COND_V(p_node < 0, false);
	ERR_FAIL_COND_V(p_to_node < 0, false);

	if (p_node < nodes.size() && p_to_node < nodes.size()) {
		int signal_idx = -1;
		int method_idx = -1;
		for (int i = 0; i < names.size(); i++) {
			if (names[i] == p_signal) {
				signal_idx = i;
			} else if (names[i] == p_to_method) {
				method_idx = i;
			}
		}
		if (signal_idx >= 0 && method_idx >= 0) {
			for (int i = 0; i < connections.size(); i++) {
				const ConnectionData &c = connections[i];
				if (c.from == p_node && c.to == p_to_node && c.signal == signal_idx && c.method == method_idx) {
					return true;
				}
			}
		}
	}

	const Map<int, int>::Element *from = base_node_remap.find(p_node);
	const Map<int, int>::Element *to = base_node_remap.find(p_to_node);
	if (from && to) {
		Ref<SceneState> base = _get_base_scene_state();
		if (base.is_valid()) {
			return base->is_connection(from->value(), p_signal, to->value(), p_to_method);
		}
	}
	return false;
}

bool SceneState::has_connection(const NodePath &p_node_from, const StringName &p_signal, const NodePath &p_node_to, const StringName &p_method) {
	// Walks the chain of base scenes; each base is held while it is read.
	const SceneState *ss = this;
	Ref<SceneState> held;
	while (ss) {
		for (int i = 0; i < ss->connections.size(); i++) {
			const ConnectionData &c = ss->connections[i];
			if (ss->get_connection_source(i) == p_node_from && ss->names[c.signal] == p_signal && ss->get_connection_target(i) == p_node_to && ss->names[c.method] == p_method) {
				return true;
			}
		}
		Ref<SceneState> base = ss->_get_base_scene_state();
		held = base;
		ss = held.ptr();
	}
	return false;
}

// --- The bundle ---

namespace {

Vector<int> write_nodes(const Vector<SceneState::NodeData> &p_nodes) {
	Vector<int> out;
	for (int i = 0; i < p_nodes.size(); i++) {
		const SceneState::NodeData &nd = p_nodes[i];
		out.push_back(nd.parent);
		out.push_back(nd.owner);
		out.push_back(nd.type);
		// Built unsigned: the index sits in the top bits of a signed array.
		uint32_t word = uint32_t(nd.name) & SceneState::NAME_MASK;
		if (nd.index >= -1 && nd.index < (1 << (32 - SceneState::NAME_INDEX_BITS)) - 1) {
			word |= uint32_t(nd.index + 1) << SceneState::NAME_INDEX_BITS;
		}
		out.push_back(int(word));
		out.push_back(nd.instance);
		out.push_back(nd.properties.size());
		for (int j = 0; j < nd.properties.size(); j++) {
			out.push_back(nd.properties[j].name);
			out.push_back(nd.properties[j].value);
		}
		out.push_back(nd.groups.size());
		for (int j = 0; j < nd.groups.size(); j++) {
			out.push_back(nd.groups[j]);
		}
	}
	return out;
}

Vector<int> write_connections(const Vector<SceneState::ConnectionData> &p_connections) {
	Vector<int> out;
	for (int i = 0; i < p_connections.size(); i++) {
		const SceneState::ConnectionData &cd = p_connections[i];
		out.push_back(cd.from);
		out.push_back(cd.to);
		out.push_back(cd.signal);
		out.push_back(cd.method);
		out.push_back(cd.flags);
		out.push_back(cd.binds.size());
		for (int j = 0; j < cd.binds.size(); j++) {
			out.push_back(cd.binds[j]);
		}
	}
	return out;
}

template <class T>
Array to_array(const Vector<T> &p_values) {
	Array out;
	for (int i = 0; i < p_values.size(); i++) {
		out.push_back(p_values[i]);
	}
	return out;
}

} // namespace

Dictionary SceneState::get_bundled_scene() const {
	PoolVector<String> rnames;
	for (int i = 0; i < names.size(); i++) {
		rnames.push_back(names[i]);
	}

	Dictionary d;
	d["names"] = rnames;
	d["variants"] = to_array(variants);
	d["node_count"] = nodes.size();
	d["nodes"] = write_nodes(nodes);
	d["conn_count"] = connections.size();
	d["conns"] = write_connections(connections);
	d["node_paths"] = to_array(node_paths);
	d["editable_instances"] = to_array(editable_instances);
	if (base_scene_index >= 0) {
		d["base_scene"] = base_scene_index;
	}
	d["version"] = PACKED_SCENE_VERSION;
	return d;
}

namespace {

// Reads a bundle's integer arrays front to back, never past their end.
struct IntReader {
	PoolVector<int>::Read r;
	int size = 0;
	int at = 0;

	explicit IntReader(const PoolVector<int> &p_ints) :
			r(p_ints.read()), size(p_ints.size()) {}
	bool has(int p_count) const { return p_count >= 0 && p_count <= size - at; }
	int next() { return r[at++]; }
};

// The tables a bundle's indices point into.
struct BundleSizes {
	int names = 0;
	int variants = 0;
	int nodes = 0;
	int node_paths = 0;
};

// A node reference of a parent or an owner: none, a path or a node.
bool parent_ref_ok(int p_ref, const BundleSizes &p_sizes) {
	if (no_node(p_ref)) {
		return true;
	}
	if (p_ref & SceneState::FLAG_PATH_INDEX) {
		return (p_ref & SceneState::FLAG_MASK) < p_sizes.node_paths;
	}
	return (p_ref & SceneState::FLAG_MASK) < p_sizes.nodes;
}

// A connection end must name a node.
bool connection_ref_ok(int p_ref, const BundleSizes &p_sizes) {
	return p_ref >= 0 && p_ref != SceneState::PARENT_NOT_SAVED && parent_ref_ok(p_ref, p_sizes);
}

bool check_bundle_nodes(IntReader &p_in, const BundleSizes &p_sizes, String &r_err) {
	for (int i = 0; i < p_sizes.nodes; i++) {
		if (!p_in.has(6)) {
			r_err = "\"nodes\" ends inside node " + itos(i);
			return false;
		}
		int parent = p_in.next();
		int owner = p_in.next();
		int type = p_in.next();
		int name = int(uint32_t(p_in.next()) & SceneState::NAME_MASK);
		int instance = p_in.next();
		int prop_count = p_in.next();
		if (!parent_ref_ok(parent, p_sizes) || !parent_ref_ok(owner, p_sizes)) {
			r_err = "node " + itos(i) + " has a parent or owner outside the tables";
			return false;
		}
		if ((type != SceneState::TYPE_FROM_SCENE && (type < 0 || type >= p_sizes.names)) || name >= p_sizes.names) {
			r_err = "node " + itos(i) + " has a type or name outside \"names\"";
			return false;
		}
		if (instance >= 0 && (instance & SceneState::FLAG_MASK) >= p_sizes.variants) {
			r_err = "node " + itos(i) + " instances a value outside \"variants\"";
			return false;
		}
		// The first test keeps the doubling from overflowing.
		if (!p_in.has(prop_count) || !p_in.has(prop_count * 2 + 1)) {
			r_err = "\"nodes\" ends inside the properties of node " + itos(i);
			return false;
		}
		for (int j = 0; j < prop_count; j++) {
			int prop_name = p_in.next();
			int prop_value = p_in.next();
			if (prop_name < 0 || prop_name >= p_sizes.names || prop_value < 0 || prop_value >= p_sizes.variants) {
				r_err = "a property of node " + itos(i) + " is outside the tables";
				return false;
			}
		}
		int group_count = p_in.next();
		if (!p_in.has(group_count)) {
			r_err = "\"nodes\" ends inside the groups of node " + itos(i);
			return false;
		}
		for (int j = 0; j < group_count; j++) {
			int group = p_in.next();
			if (group < 0 || group >= p_sizes.names) {
				r_err = "a group of node " + itos(i) + " is outside \"names\"";
				return false;
			}
		}
	}
	return true;
}

bool check_bundle_connections(IntReader &p_in, int p_count, const BundleSizes &p_sizes, String &r_err) {
	for (int i = 0; i < p_count; i++) {
		if (!p_in.has(6)) {
			r_err = "\"conns\" ends inside connection " + itos(i);
			return false;
		}
		int from = p_in.next();
		int to = p_in.next();
		int signal = p_in.next();
		int method = p_in.next();
		p_in.next(); // flags
		int bind_count = p_in.next();
		if (!connection_ref_ok(from, p_sizes) || !connection_ref_ok(to, p_sizes)) {
			r_err = "connection " + itos(i) + " has an end outside the tables";
			return false;
		}
		if (signal < 0 || signal >= p_sizes.names || method < 0 || method >= p_sizes.names) {
			r_err = "connection " + itos(i) + " has a signal or method outside \"names\"";
			return false;
		}
		if (!p_in.has(bind_count)) {
			r_err = "\"conns\" ends inside the binds of connection " + itos(i);
			return false;
		}
		for (int j = 0; j < bind_count; j++) {
			int bind = p_in.next();
			if (bind < 0 || bind >= p_sizes.variants) {
				r_err = "a bind of connection " + itos(i) + " is outside \"variants\"";
				return false;
			}
		}
	}
	return true;
}

} // namespace

// A bundle's tables, each read from the dictionary once, so that what is
// checked is what is read.
struct SceneState::BundleTables {
	PoolVector<String> names;
	Array variants;
	int node_count = 0;
	PoolVector<int> nodes;
	int conn_count = 0;
	PoolVector<int> conns;
	Array node_paths;
	Array editable_instances;
	bool has_base = false;
	int base_scene = -1;
};

bool SceneState::_check_bundle(const BundleTables &p_bundle, int p_name_count, String &r_err) const {
	BundleSizes sizes;
	sizes.names = p_name_count;
	sizes.variants = p_bundle.variants.size();
	sizes.node_paths = p_bundle.node_paths.size();
	const PoolVector<int> &p_nodes = p_bundle.nodes;
	const PoolVector<int> &p_conns = p_bundle.conns;
	int node_count = p_bundle.node_count;
	int conn_count = p_bundle.conn_count;
	// Each node takes at least 7 integers and each connection 6.
	if (node_count < 0 || node_count > p_nodes.size() / 7) {
		r_err = "\"node_count\" does not match \"nodes\"";
		return false;
	}
	if (conn_count < 0 || conn_count > p_conns.size() / 6) {
		r_err = "\"conn_count\" does not match \"conns\"";
		return false;
	}
	sizes.nodes = node_count;

	IntReader node_in(p_nodes);
	if (!check_bundle_nodes(node_in, sizes, r_err)) {
		return false;
	}
	IntReader conn_in(p_conns);
	if (!check_bundle_connections(conn_in, conn_count, sizes, r_err)) {
		return false;
	}

	if (p_bundle.has_base) {
		int base = p_bundle.base_scene;
		if (base < 0 || base >= sizes.variants) {
			r_err = "\"base_scene\" is outside \"variants\"";
			return false;
		}
		Ref<PackedScene> ps = p_bundle.variants[base];
		if (ps.is_null()) {
			r_err = "\"base_scene\" is not a PackedScene";
			return false;
		}
	}
	return true;
}

namespace {

// Reads checked data: every count fits what follows. False when memory ran
// out.
bool read_nodes(const PoolVector<int> &p_ints, Vector<SceneState::NodeData> &r_nodes) {
	IntReader in(p_ints);
	for (int i = 0; i < r_nodes.size(); i++) {
		SceneState::NodeData &nd = r_nodes[i];
		nd.parent = in.next();
		nd.owner = in.next();
		nd.type = in.next();
		uint32_t word = uint32_t(in.next());
		nd.name = int(word & SceneState::NAME_MASK);
		nd.index = int(word >> SceneState::NAME_INDEX_BITS) - 1;
		nd.instance = in.next();
		if (nd.properties.resize(in.next()) != OK) {
			return false;
		}
		for (int j = 0; j < nd.properties.size(); j++) {
			nd.properties[j].name = in.next();
			nd.properties[j].value = in.next();
		}
		if (nd.groups.resize(in.next()) != OK) {
			return false;
		}
		for (int j = 0; j < nd.groups.size(); j++) {
			nd.groups[j] = in.next();
		}
	}
	return true;
}

bool read_connections(const PoolVector<int> &p_ints, Vector<SceneState::ConnectionData> &r_connections) {
	IntReader in(p_ints);
	for (int i = 0; i < r_connections.size(); i++) {
		SceneState::ConnectionData &cd = r_connections[i];
		cd.from = in.next();
		cd.to = in.next();
		cd.signal = in.next();
		cd.method = in.next();
		cd.flags = in.next();
		if (cd.binds.resize(in.next()) != OK) {
			return false;
		}
		for (int j = 0; j < cd.binds.size(); j++) {
			cd.binds[j] = in.next();
		}
	}
	return true;
}

// The entries of an Array of paths; false when memory ran out.
bool read_paths(const Array &p_paths, Vector<NodePath> &r_paths) {
	if (r_paths.resize(p_paths.size()) != OK) {
		return false;
	}
	for (int i = 0; i < p_paths.size(); i++) {
		NodePath path = p_paths[i];
		// A path text that gives no path is one that could not be made.
		if (path.is_empty() && p_paths[i].get_type() == Variant::STRING && String(p_paths[i]) != "") {
			return false;
		}
		r_paths[i] = path;
	}
	return true;
}

// The value under p_key, left as it is when the key is optional and not
// there; false when memory ran out on the way (a key text that could not
// be made would otherwise read as a missing key).
template <class T>
bool take(const Dictionary &p_dictionary, const char *p_key, T &r_value, bool p_optional = false) {
	const String key = p_key;
	if (key.empty()) {
		return false;
	}
	const Variant *v = p_dictionary.getptr(key);
	if (!v) {
		return p_optional && !p_dictionary.has(key);
	}
	r_value = *v;
	return true;
}

} // namespace

void SceneState::set_bundled_scene(const Dictionary &p_dictionary) {
	ERR_FAIL_COND(!p_dictionary.has("names"));
	ERR_FAIL_COND(!p_dictionary.has("variants"));
	ERR_FAIL_COND(!p_dictionary.has("node_count"));
	ERR_FAIL_COND(!p_dictionary.has("nodes"));
	ERR_FAIL_COND(!p_dictionary.has("conn_count"));
	ERR_FAIL_COND(!p_dictionary.has("conns"));

	int version = 1;
	if (p_dictionary.has("version")) {
		version = p_dictionary.get_valid("version");
	}
	if (version > PACKED_SCENE_VERSION) {
		ERR_EXPLAIN("Save format version too new!");
		ERR_FAIL_COND(version > PACKED_SCENE_VERSION);
	}

	BundleTables bundle;
	bool taken = take(p_dictionary, "names", bundle.names) && take(p_dictionary, "variants", bundle.variants) &&
			take(p_dictionary, "node_count", bundle.node_count) && take(p_dictionary, "nodes", bundle.nodes) &&
			take(p_dictionary, "conn_count", bundle.conn_count) && take(p_dictionary, "conns", bundle.conns);
	taken = taken && take(p_dictionary, "node_paths", bundle.node_paths, true);
	taken = taken && take(p_dictionary, "editable_instances", bundle.editable_instances, true);
	taken = taken && take(p_dictionary, "base_scene", bundle.base_scene, true);
	bundle.has_base = bundle.base_scene != -1 || p_dictionary.has("base_scene");
	if (!taken) {
		ERR_PRINT("Out of memory while reading a scene bundle.");
		return;
	}

	// An empty name table keeps the names the state has. A failure is told
	// by the result, never by the text, which may come out empty when
	// memory runs out.
	String err;
	if (!_check_bundle(bundle, bundle.names.size() ? bundle.names.size() : names.size(), err)) {
		ERR_PRINT("Corrupt scene bundle: " + err);
		return;
	}
	if (!_read_bundle(bundle)) {
		// Half a scene would instance wrongly: none at all refuses to.
		clear();
		ERR_PRINT("Out of memory while reading a scene bundle.");
	}
}

bool SceneState::_read_bundle(const BundleTables &p_bundle) {
	if (p_bundle.names.size()) {
		if (names.resize(p_bundle.names.size()) != OK) {
			return false;
		}
		for (int i = 0; i < names.size(); i++) {
			String name = p_bundle.names[i];
			names[i] = name;
			if (names[i] == StringName() && name != "") {
				return false;
			}
		}
	}
	if (variants.resize(p_bundle.variants.size()) != OK) {
		return false;
	}
	for (int i = 0; i < p_bundle.variants.size(); i++) {
		variants[i] = p_bundle.variants[i];
	}
	if (nodes.resize(p_bundle.node_count) != OK || !read_nodes(p_bundle.nodes, nodes)) {
		return false;
	}
	if (connections.resize(p_bundle.conn_count) != OK || !read_connections(p_bundle.conns, connections)) {
		return false;
	}
	if (p_bundle.has_base) {
		base_scene_index = p_bundle.base_scene;
	}
	return read_paths(p_bundle.node_paths, node_paths) && read_paths(p_bundle.editable_instances, editable_instances);
}

// --- Script interface ---

void SceneState::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_node_count"), &SceneState::get_node_count);
	ClassDB::bind_method(D_METHOD("get_node_type", "idx"), &SceneState::get_node_type);
	ClassDB::bind_method(D_METHOD("get_node_name", "idx"), &SceneState::get_node_name);
	ClassDB::bind_method(D_METHOD("get_node_path", "idx", "for_parent"), &SceneState::get_node_path, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_node_owner_path", "idx"), &SceneState::get_node_owner_path);
	ClassDB::bind_method(D_METHOD("is_node_instance_placeholder", "idx"), &SceneState::is_node_instance_placeholder);
	ClassDB::bind_method(D_METHOD("get_node_instance_placeholder", "idx"), &SceneState::get_node_instance_placeholder);
	ClassDB::bind_method(D_METHOD("get_node_instance", "idx"), &SceneState::get_node_instance);
	ClassDB::bind_method(D_METHOD("get_node_groups", "idx"), &SceneState::_get_node_groups);
	ClassDB::bind_method(D_METHOD("get_node_index", "idx"), &SceneState::get_node_index);
	ClassDB::bind_method(D_METHOD("get_node_property_count", "idx"), &SceneState::get_node_property_count);
	ClassDB::bind_method(D_METHOD("get_node_property_name", "idx", "prop_idx"), &SceneState::get_node_property_name);
	ClassDB::bind_method(D_METHOD("get_node_property_value", "idx", "prop_idx"), &SceneState::get_node_property_value);
	ClassDB::bind_method(D_METHOD("get_connection_count"), &SceneState::get_connection_count);
	ClassDB::bind_method(D_METHOD("get_connection_source", "idx"), &SceneState::get_connection_source);
	ClassDB::bind_method(D_METHOD("get_connection_signal", "idx"), &SceneState::get_connection_signal);
	ClassDB::bind_method(D_METHOD("get_connection_target", "idx"), &SceneState::get_connection_target);
	ClassDB::bind_method(D_METHOD("get_connection_method", "idx"), &SceneState::get_connection_method);
	ClassDB::bind_method(D_METHOD("get_connection_flags", "idx"), &SceneState::get_connection_flags);
	ClassDB::bind_method(D_METHOD("get_connection_binds", "idx"), &SceneState::get_connection_binds);

	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_MAIN);
}

SceneState::SceneState() {
}

// --- PackedScene ---

// The state is null only when memory ran out while it was made: every use
// checks, so such a scene refuses to load or instance instead of crashing.

void PackedScene::_set_bundled_scene(const Dictionary &p_scene) {
	ERR_FAIL_COND(state.is_null());
	state->set_bundled_scene(p_scene);
}

Dictionary PackedScene::_get_bundled_scene() const {
	ERR_FAIL_COND_V(state.is_null(), Dictionary());
	return state->get_bundled_scene();
}

Error PackedScene::pack(Node *p_scene) {
	ERR_FAIL_COND_V(state.is_null(), ERR_OUT_OF_MEMORY);
	return state->pack(p_scene);
}

void PackedScene::clear() {
	if (state.is_valid()) {
		state->clear();
	}
}

bool PackedScene::can_instance() const {
	return state.is_valid() && state->can_instance();
}

Node *PackedScene::instance(GenEditState p_edit_state) const {
	if (p_edit_state != GEN_EDIT_STATE_DISABLED) {
		ERR_EXPLAIN("Edit state is only for editors, does not work without tools compiled");
		ERR_FAIL_COND_V(p_edit_state != GEN_EDIT_STATE_DISABLED, NULL);
	}
	ERR_FAIL_COND_V(state.is_null(), NULL);
	Node *s = state->instance(SceneState::GEN_EDIT_STATE_DISABLED);
	if (!s) {
		return NULL;
	}
	// A scene built into another file has no file of its own.
	if (get_path() != "" && get_path().find("::") == -1) {
		s->set_filename(get_path());
	}
	s->notification(Node::NOTIFICATION_INSTANCED);
	return s;
}

void PackedScene::replace_state(Ref<SceneState> p_by) {
	ERR_FAIL_COND(p_by.is_null());
	state = p_by;
	state->set_path(get_path());
}

void PackedScene::recreate_state() {
	state = Ref<SceneState>(memnew(SceneState));
	if (state.is_valid()) {
		state->set_path(get_path());
	}
}

void PackedScene::set_path(const String &p_path, bool p_take_over) {
	if (state.is_valid()) {
		state->set_path(p_path);
	}
	Resource::set_path(p_path, p_take_over);
}

Ref<SceneState> PackedScene::get_state() {
	return state;
}

void PackedScene::_bind_methods() {
	ClassDB::bind_method(D_METHOD("pack", "path"), &PackedScene::pack);
	ClassDB::bind_method(D_METHOD("instance", "edit_state"), &PackedScene::instance, DEFVAL(GEN_EDIT_STATE_DISABLED));
	ClassDB::bind_method(D_METHOD("can_instance"), &PackedScene::can_instance);
	ClassDB::bind_method(D_METHOD("_set_bundled_scene"), &PackedScene::_set_bundled_scene);
	ClassDB::bind_method(D_METHOD("_get_bundled_scene"), &PackedScene::_get_bundled_scene);
	ClassDB::bind_method(D_METHOD("get_state"), &PackedScene::get_state);

	ADD_PROPERTY(PropertyInfo(Variant::DICTIONARY, "_bundled"), "_set_bundled_scene", "_get_bundled_scene");

	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_DISABLED);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_INSTANCE);
	BIND_ENUM_CONSTANT(GEN_EDIT_STATE_MAIN);
}

PackedScene::PackedScene() {
	state = Ref<SceneState>(memnew(SceneState));
}
