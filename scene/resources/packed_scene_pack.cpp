// Packing a live node tree into a SceneState. Only what belongs to the
// scene itself is stored: nodes, properties, groups and connections that a
// scene it instances or inherits already supplies are left out. Names and
// values get their indices in order of first use, so the order of the
// _nm_get_string and _vm_get_variant calls below fixes the table layout
// (and keeps saves byte-identical).

#include "scene/resources/packed_scene.h"

#include "core/error_macros.h"
#include "core/io/resource_loader.h"
#include "scene/main/node.h"

#include <cmath>

typedef HashMap<Variant, int, VariantHasher, VariantComparator> VariantMap;

namespace {

int _nm_get_string(const String &p_string, Map<StringName, int> &name_map) {
	StringName name = p_string;
	Map<StringName, int>::Element *E = name_map.find(name);
	if (E) {
		return E->get();
	}
	int idx = name_map.size();
	name_map[name] = idx;
	return idx;
}

int _vm_get_variant(const Variant &p_variant, VariantMap &variant_map) {
	const int *idx = variant_map.getptr(p_variant);
	if (idx) {
		return *idx;
	}
	int new_idx = variant_map.size();
	variant_map[p_variant] = new_idx;
	return new_idx;
}

// The index of a node that is referred to but not stored, flagged as such;
// entered with the next free index on first use.
int _node_path_ref(Node *p_node, Map<Node *, int> &nodepath_map) {
	Map<Node *, int>::Element *E = nodepath_map.find(p_node);
	if (E) {
		return E->get() | SceneState::FLAG_PATH_INDEX;
	}
	int idx = nodepath_map.size();
	nodepath_map[p_node] = idx;
	return idx | SceneState::FLAG_PATH_INDEX;
}

// Whether a property value equals the one a base state holds. Floats are
// compared as 32-bit floats, so a value that only went through a float
// does not count as changed.
bool _same_value(const Variant &p_value, const Variant &p_original) {
	if (p_value.get_type() == Variant::REAL && p_original.get_type() == Variant::REAL) {
		float a = p_value;
		float b = p_original;
		return std::fabs(a - b) < 0.00001f;
	}
	Variant result;
	bool valid = false;
	Variant::evaluate(Variant::OP_EQUAL, p_value, p_original, result, valid);
	return valid && bool(result);
}

// The node's property is already what the scene states below say (or a
// default no state has): nothing to store.
bool _property_is_inherited(const PropertyInfo &p_info, const Variant &p_value, bool p_default, const List<SceneState::PackState> &p_pack_states) {
	// The inherited state is last: it is asked first.
	for (const List<SceneState::PackState>::Element *F = p_pack_states.back(); F; F = F->prev()) {
		bool exists = false;
		Variant original = F->get().state->get_property_value(F->get().node, p_info.name, exists);
		if (exists) {
			return _same_value(p_value, original);
		}
	}
	return p_default;
}

// Every scene state p_node also exists in, innermost instance first and
// the inherited state last. False when the owner chain does not reach
// p_owner; r_new_in_scene turns false when the inherited scene has the node.
bool _collect_pack_states(Node *p_owner, Node *p_node, List<SceneState::PackState> &r_states, bool &r_new_in_scene) {
	for (Node *n = p_node; n; n = n->get_owner()) {
		if (n == p_owner) {
			Ref<SceneState> state = n->get_scene_inherited_state();
			int node = state.is_valid() ? state->find_node_by_path(n->get_path_to(p_node)) : -1;
			if (node >= 0) {
				r_states.push_back(SceneState::PackState(state, node));
				r_new_in_scene = false;
			}
			return true;
		}
		if (n->get_filename() != String()) {
			Ref<SceneState> state = n->get_scene_instance_state();
			int node = state.is_valid() ? state->find_node_by_path(n->get_path_to(p_node)) : -1;
			if (node >= 0) {
				r_states.push_back(SceneState::PackState(state, node));
			}
		}
	}
	return false;
}

// The stored properties that differ from what the states below supply;
// each name is entered before its value.
void _pack_properties(Node *p_node, const List<SceneState::PackState> &p_states, Map<StringName, int> &name_map, VariantMap &variant_map, Vector<SceneState::NodeData::Property> &r_properties) {
	List<PropertyInfo> plist;
	p_node->get_property_list(&plist);
	for (const List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &info = E->get();
		if (!(info.usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Variant value = p_node->get(info.name);

		bool is_default = false;
		if ((info.usage & PROPERTY_USAGE_STORE_IF_NONZERO) && value.is_zero()) {
			is_default = true;
		} else {
			is_default = (info.usage & PROPERTY_USAGE_STORE_IF_NONONE) && value.is_one();
		}
		bool at_script_default = info.usage & PROPERTY_USAGE_AT_SCRIPT_DEFAULT;
		if (at_script_default) {
			if (p_states.empty()) {
				continue;
			}
			is_default = true;
		}

		if (at_script_default || !p_states.empty()) {
			if ((info.usage & PROPERTY_USAGE_NO_INSTANCE_STATE) || info.name == "__meta__") {
				continue;
			}
			if (_property_is_inherited(info, value, is_default, p_states)) {
				continue;
			}
		} else if (is_default) {
			continue;
		}

		SceneState::NodeData::Property prop;
		prop.name = _nm_get_string(info.name, name_map);
		prop.value = _vm_get_variant(value, variant_map);
		r_properties.push_back(prop);
	}
}

// The persistent groups no state below has the node in.
void _pack_groups(Node *p_node, const List<SceneState::PackState> &p_states, Map<StringName, int> &name_map, Vector<int> &r_groups) {
	List<Node::GroupInfo> groups;
	p_node->get_groups(&groups);
	for (const List<Node::GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
		const Node::GroupInfo &gi = E->get();
		if (!gi.persistent) {
			continue;
		}
		bool inherited = false;
		for (const List<SceneState::PackState>::Element *F = p_states.front(); F && !inherited; F = F->next()) {
			inherited = F->get().state->is_node_in_group(F->get().node, gi.name);
		}
		if (!inherited) {
			r_groups.push_back(_nm_get_string(gi.name, name_map));
		}
	}
}

} // namespace

Error SceneState::_parse_node(Node *p_owner, Node *p_node, int p_parent_idx, Map<StringName, int> &name_map, VariantMap &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map) {
	// Another scene's nodes are packed only when that scene is marked
	// editable here.
	if (p_node != p_owner && p_node->get_owner() != p_owner && !p_owner->is_editable_instance(p_node->get_owner())) {
		return OK;
	}
	if (p_node != p_owner && p_node->get_filename() != String() && p_owner->is_editable_instance(p_node)) {
		editable_instances.push_back(p_owner->get_path_to(p_node));
	}

	NodeData nd;
	nd.name = _nm_get_string(p_node->get_name(), name_map);
	nd.instance = -1;
	nd.index = p_node->get_index();

	List<PackState> pack_state_stack;
	bool new_in_scene = true;
	bool reached_owner = _collect_pack_states(p_owner, p_node, pack_state_stack, new_in_scene);

	if (reached_owner && new_in_scene && p_node->get_filename() != String() && p_node->get_owner() == p_owner) {
		// The root of a scene this scene instances.
		if (p_node->get_scene_instance_load_placeholder()) {
			nd.instance = _vm_get_variant(p_node->get_filename(), variant_map) | FLAG_PLACEHOLDER;
		} else {
			Ref<PackedScene> instance = ResourceLoader::load(p_node->get_filename());
			if (instance.is_null()) {
				return ERR_CANT_OPEN;
			}
			nd.instance = _vm_get_variant(instance, variant_map);
		}
	}

	_pack_properties(p_node, pack_state_stack, name_map, variant_map, nd.properties);
	_pack_groups(p_node, pack_state_stack, name_map, nd.groups);

	nd.owner = (p_node != p_owner && p_node->get_owner() == p_owner) ? 0 : -1;
	// The class name comes after the property and group names.
	nd.type = pack_state_stack.empty() ? _nm_get_string(p_node->get_class(), name_map) : int(TYPE_FROM_SCENE);

	// A node that a base scene supplies unchanged is not stored; its stored
	// children then find their parent by path.
	bool save_node = nd.properties.size() || nd.groups.size() || p_node == p_owner || (p_node->get_owner() == p_owner && new_in_scene);
	int parent_node = PARENT_NOT_SAVED;
	if (save_node) {
		node_map[p_node] = nodes.size();
		if (p_parent_idx == PARENT_NOT_SAVED) {
			nd.parent = _node_path_ref(p_node->get_parent(), nodepath_map);
		} else {
			nd.parent = p_parent_idx;
		}
		parent_node = add_node(nd.parent, nd.owner, nd.type, nd.name, nd.instance, nd.index);
		if (parent_node < 0) {
			return ERR_INVALID_DATA;
		}
		nodes[parent_node].properties = nd.properties;
		nodes[parent_node].groups = nd.groups;
	}

	for (int i = 0; i < p_node->get_child_count(); i++) {
		Error err = _parse_node(p_owner, p_node->get_child(i), parent_node, name_map, variant_map, node_map, nodepath_map);
		if (err) {
			return err;
		}
	}
	return OK;
}

namespace {

// Whether a scene the common parent (or its owners) instances or inherits
// already has the connection, asked by path.
bool _connection_in_common_parent_scenes(Node *p_owner, Node *p_node, Node *p_target, Node *p_common, const Object::Connection &p_conn) {
	Node *common = p_common;
	if (common != p_owner && common->get_filename() == String()) {
		common = common->get_owner();
	}
	while (common) {
		Ref<SceneState> ps = common == p_owner ? common->get_scene_inherited_state() : common->get_scene_instance_state();
		if (ps.is_valid() && ps->has_connection(common->get_path_to(p_node), p_conn.signal, common->get_path_to(p_target), p_conn.method)) {
			return true;
		}
		if (common == p_owner) {
			break;
		}
		common = common->get_owner();
	}
	return false;
}

bool _connection_in_state(Ref<SceneState> p_state, Node *p_from, Node *p_node, Node *p_target, const Object::Connection &p_conn) {
	if (p_state.is_null()) {
		return false;
	}
	int from_node = p_state->find_node_by_path(p_from->get_path_to(p_node));
	int to_node = p_state->find_node_by_path(p_from->get_path_to(p_target));
	return from_node >= 0 && to_node >= 0 && p_state->is_connection(from_node, p_conn.signal, to_node, p_conn.method);
}

// Whether a scene the node's owners instance, or the one the root
// inherits, has the connection between the same two nodes.
bool _connection_in_owner_scenes(Node *p_owner, Node *p_node, Node *p_target, const Object::Connection &p_conn) {
	for (Node *nl = p_node; nl; nl = nl->get_owner()) {
		if (nl == p_owner) {
			return _connection_in_state(nl->get_scene_inherited_state(), nl, p_node, p_target, p_conn);
		}
		if (nl->get_filename() != String() && _connection_in_state(nl->get_scene_instance_state(), nl, p_node, p_target, p_conn)) {
			return true;
		}
	}
	return false;
}

} // namespace

Error SceneState::_parse_connections(Node *p_owner, Node *p_node, Map<StringName, int> &name_map, VariantMap &variant_map, Map<Node *, int> &node_map, Map<Node *, int> &nodepath_map) {
	// Unlike nodes, a node without owner is still examined.
	if (p_node != p_owner && p_node->get_owner() && p_node->get_owner() != p_owner && !p_owner->is_editable_instance(p_node->get_owner())) {
		return OK;
	}

	List<MethodInfo> signals;
	p_node->get_signal_list(&signals);
	signals.sort();

	for (const List<MethodInfo>::Element *E = signals.front(); E; E = E->next()) {
		List<Object::Connection> conns;
		p_node->get_signal_connection_list(E->get().name, &conns);
		conns.sort();

		for (const List<Object::Connection>::Element *F = conns.front(); F; F = F->next()) {
			const Object::Connection &c = F->get();
			if (!(c.flags & CONNECT_PERSIST)) {
				continue;
			}
			Node *target = Object::cast_to<Node>(c.target);
			if (!target) {
				continue;
			}
			Node *common_parent = target->find_common_parent_with(p_node);
			ERR_CONTINUE(!common_parent);

			if (_connection_in_common_parent_scenes(p_owner, p_node, target, common_parent, c) || _connection_in_owner_scenes(p_owner, p_node, target, c)) {
				continue;
			}

			ConnectionData cd;
			Map<Node *, int>::Element *from = node_map.find(p_node);
			cd.from = from ? from->get() : _node_path_ref(p_node, nodepath_map);
			Map<Node *, int>::Element *to = node_map.find(target);
			cd.to = to ? to->get() : _node_path_ref(target, nodepath_map);
			// The method name is entered before the signal name.
			cd.method = _nm_get_string(c.method, name_map);
			cd.signal = _nm_get_string(c.signal, name_map);
			cd.flags = c.flags;
			for (int i = 0; i < c.binds.size(); i++) {
				cd.binds.push_back(_vm_get_variant(c.binds[i], variant_map));
			}
			connections.push_back(cd);
		}
	}

	for (int i = 0; i < p_node->get_child_count(); i++) {
		Error err = _parse_connections(p_owner, p_node->get_child(i), name_map, variant_map, node_map, nodepath_map);
		if (err) {
			return err;
		}
	}
	return OK;
}

Error SceneState::pack(Node *p_scene) {
	ERR_FAIL_NULL_V(p_scene, ERR_INVALID_PARAMETER);
	clear();

	Map<StringName, int> name_map;
	VariantMap variant_map;
	Map<Node *, int> node_map;
	Map<Node *, int> nodepath_map;

	// The inherited scene is the first value entered: value 0.
	Ref<SceneState> inherited = p_scene->get_scene_inherited_state();
	if (inherited.is_valid()) {
		Ref<PackedScene> base = ResourceLoader::load(inherited->get_path());
		if (base.is_valid()) {
			base_scene_index = _vm_get_variant(base, variant_map);
		}
	}

	Error err = _parse_node(p_scene, p_scene, -1, name_map, variant_map, node_map, nodepath_map);
	if (err) {
		clear();
		ERR_FAIL_V(err);
	}
	err = _parse_connections(p_scene, p_scene, name_map, variant_map, node_map, nodepath_map);
	if (err) {
		clear();
		ERR_FAIL_V(err);
	}

	names.resize(name_map.size());
	for (const Map<StringName, int>::Element *E = name_map.front(); E; E = E->next()) {
		names[E->get()] = E->key();
	}
	variants.resize(variant_map.size());
	const Variant *K = nullptr;
	while ((K = variant_map.next(K))) {
		variants[variant_map[*K]] = *K;
	}
	node_paths.resize(nodepath_map.size());
	for (const Map<Node *, int>::Element *E = nodepath_map.front(); E; E = E->next()) {
		node_paths[E->get()] = p_scene->get_path_to(E->key());
	}
	return OK;
}
