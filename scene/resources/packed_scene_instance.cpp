// Instancing a SceneState: the stored nodes become live nodes, in index
// order (a parent before its children), then the connections are made and
// the editable instances marked. The loop over the nodes is iterative; only
// nested scenes recurse, and a scene that instances itself is refused.

#include "scene/resources/packed_scene.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/print_string.h"
#include "core/script_language.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"

namespace {

// The states being instanced on this thread, innermost first.
struct InstancingLink {
	const SceneState *state;
	const InstancingLink *outer;
};

thread_local const InstancingLink *instancing = nullptr;

// What one call made and has not handed over yet; freed unless the call
// succeeds. Children go with their parent, so only the unparented nodes
// are listed.
struct PartialTree {
	Node *root = nullptr;
	// Made by this call and not placed yet.
	Node *current = nullptr;
	Vector<Node *> strays;

	void delete_strays() {
		for (int i = 0; i < strays.size(); i++) {
			memdelete(strays[i]);
		}
		strays.clear();
	}
	Node *release() {
		Node *r = root;
		root = nullptr;
		return r;
	}
	~PartialTree() {
		if (current) {
			memdelete(current);
		}
		delete_strays();
		if (root) {
			memdelete(root);
		}
	}
};

// Bundles print their warnings as ASCII.
void warn(const String &p_text) {
	WARN_PRINT(p_text.ascii().get_data());
}

// The node at node_paths[p_index] from the root; none for a bad index.
Node *node_at_path(const Vector<NodePath> &p_paths, int p_index, Node *p_root) {
	if (!p_root || p_index >= p_paths.size()) {
		return nullptr;
	}
	return p_root->_get_node(p_paths[p_index]);
}

// Stands in for a node whose class cannot be made: a node of its parent's
// kind, so the children's properties still mostly apply.
Node *make_stand_by(Node *p_parent) {
	static const char *const kinds[] = { "Spatial", "Control", "Node2D" };
	if (p_parent) {
		for (const char *kind : kinds) {
			if (!p_parent->is_class(kind)) {
				continue;
			}
			// Created by name: the class may not be registered yet.
			Node *node = ClassDB::class_exists(kind) ? Object::cast_to<Node>(ClassDB::instance(kind)) : nullptr;
			if (node) {
				return node;
			}
			break;
		}
	}
	return memnew(Node);
}

// A new object of the class, only when the class is a Node: a bundle may
// name any class, and its constructor must not run for nothing. r_node_class
// tells a null of a node class (out of memory) from one of another name.
Node *make_node_of_class(const StringName &p_type, bool &r_node_class) {
	if (!ClassDB::class_exists(p_type) || !ClassDB::is_parent_class(p_type, "Node")) {
		r_node_class = false;
		return nullptr;
	}
	r_node_class = ClassDB::can_instance(p_type);
	Object *obj = ClassDB::instance(p_type);
	Node *node = Object::cast_to<Node>(obj);
	if (!node && obj) {
		memdelete(obj);
	}
	return node;
}

// Names a node made here and puts it under its parent at its stored
// position; without a parent it is a stray. The root is only named. False
// when memory ran out: the node stays r_made's current one, freed with it.
bool place(Node *p_node, const SceneState::NodeData &n, int p_idx, Node *p_parent, const StringName &p_name, PartialTree &r_made) {
	if (p_idx == 0) {
		p_node->_set_name_nocheck(p_name);
		r_made.root = p_node;
	} else if (p_parent) {
		if (!p_parent->_add_child_nocheck(p_node, p_name)) {
			return false;
		}
		if (n.index >= 0 && n.index < p_parent->get_child_count() - 1) {
			p_parent->move_child(p_node, n.index);
		}
	} else if (r_made.strays.push_back(p_node)) {
		return false;
	}
	r_made.current = nullptr;
	return true;
}

} // namespace

Node *SceneState::instance(GenEditState p_edit_state) const {
	for (const InstancingLink *l = instancing; l; l = l->outer) {
		if (l->state == this) {
			ERR_PRINT("Scene instances itself: " + path);
			return NULL;
		}
	}
	InstancingLink link = { this, instancing };
	instancing = &link;
	Node *root = _instance(p_edit_state);
	instancing = link.outer;
	return root;
}

bool SceneState::_instance_parent(int p_idx, Node *const *ret_nodes, Node *&r_parent) const {
	int nc = nodes.size();
	const NodeData &n = nodes[p_idx];
	r_parent = nullptr;
	if (p_idx == 0 || n.parent < 0 || n.parent == PARENT_NOT_SAVED) {
		// No usable parent: the node ends as a stray.
		return true;
	}
	if (n.parent & FLAG_PATH_INDEX) {
		r_parent = node_at_path(node_paths, n.parent & FLAG_MASK, ret_nodes[0]);
		if (!r_parent) {
			String parent_path = (n.parent & FLAG_MASK) < node_paths.size() ? String(node_paths[n.parent & FLAG_MASK]) : String();
			warn("Parent path '" + parent_path + "' for node '" + String(names[n.name]) + "' has vanished when instancing: '" + get_path() + "'.");
		}
		return true;
	}
	ERR_FAIL_INDEX_V(n.parent &FLAG_MASK, nc, false);
	// A parent stored at or after its child is not made yet.
	if ((n.parent & FLAG_MASK) < p_idx) {
		r_parent = ret_nodes[n.parent & FLAG_MASK];
	}
	return true;
}

Node *SceneState::_instance_node(int p_idx, Node *p_parent, Node *const *ret_nodes, GenEditState p_edit_state, bool &r_skip) const {
	const NodeData &n = nodes[p_idx];
	const Variant *props = variants.ptr();
	PackedScene::GenEditState nested = p_edit_state == GEN_EDIT_STATE_DISABLED ? PackedScene::GEN_EDIT_STATE_DISABLED : PackedScene::GEN_EDIT_STATE_INSTANCE;
	r_skip = false;

	if (p_idx == 0 && base_scene_index >= 0) {
		// The root of a scene that inherits another.
		Ref<PackedScene> sdata = props[base_scene_index];
		ERR_FAIL_COND_V(!sdata.is_valid(), NULL);
		Node *node = sdata->instance(nested);
		ERR_FAIL_COND_V(!node, NULL);
		if (p_edit_state != GEN_EDIT_STATE_DISABLED) {
			node->set_scene_inherited_state(sdata->get_state());
		}
		return node;
	}

	if (n.instance >= 0 && (n.instance & FLAG_PLACEHOLDER)) {
		String sub_path = props[n.instance & FLAG_MASK];
		if (!disable_placeholders) {
			InstancePlaceholder *ip = memnew(InstancePlaceholder);
			ip->set_instance_path(sub_path);
			ip->set_scene_instance_load_placeholder(true);
			return ip;
		}
		Ref<PackedScene> sdata = ResourceLoader::load(sub_path, "PackedScene");
		ERR_FAIL_COND_V(!sdata.is_valid(), NULL);
		Node *node = sdata->instance(nested);
		ERR_FAIL_COND_V(!node, NULL);
		node->set_scene_instance_load_placeholder(true);
		return node;
	}

	if (n.instance >= 0) {
		Ref<PackedScene> sdata = props[n.instance & FLAG_MASK];
		ERR_FAIL_COND_V(!sdata.is_valid(), NULL);
		Node *node = sdata->instance(nested);
		ERR_FAIL_COND_V(!node, NULL);
		return node;
	}

	if (n.type == TYPE_FROM_SCENE) {
		// A node of a scene instanced or inherited above: it exists already
		// and only takes the stored changes.
		Node *node = p_parent ? p_parent->_get_child_by_name(names[n.name]) : nullptr;
		if (!node && p_parent) {
			warn("Node '" + String(ret_nodes[0]->get_path_to(p_parent)) + "/" + String(names[n.name]) + "' was modified from inside an instance, but it has vanished.");
		}
		r_skip = !node;
		return node;
	}

	StringName type = names[n.type];
	if (ClassDB::class_exists(type) && !ClassDB::is_class_enabled(type)) {
		print_line("Class is disabled for: " + itos(n.type));
		print_line("name: " + String(type));
		r_skip = true;
		return NULL;
	}
	bool node_class = false;
	Node *node = make_node_of_class(type, node_class);
	if (!node && node_class) {
		return NULL;
	}
	if (!node) {
		warn("Warning node of type " + String(type) + " does not exist.");
		Node *standby_parent = n.parent >= 0 && n.parent < nodes.size() ? ret_nodes[n.parent] : nullptr;
		node = make_stand_by(standby_parent);
	}
	return node;
}

bool SceneState::_instance_properties(Node *p_node, int p_idx, Node *p_base, GenEditState p_edit_state, Map<Ref<Resource>, Ref<Resource>> &r_local) const {
	const NodeData &n = nodes[p_idx];
	const StringName *snames = names.ptr();
	int sname_count = names.size();
	const Variant *props = variants.ptr();
	int prop_count = variants.size();
	const NodeData::Property *nprops = n.properties.ptr();

	for (int j = 0; j < n.properties.size(); j++) {
		ERR_FAIL_INDEX_V(nprops[j].name, sname_count, false);
		ERR_FAIL_INDEX_V(nprops[j].value, prop_count, false);
		const StringName &prop_name = snames[nprops[j].name];

		if (prop_name == CoreStringNames::get_singleton()->_script) {
			// The new script's instance takes the old one's values.
			List<Pair<StringName, Variant>> old_state;
			if (p_node->get_script_instance()) {
				p_node->get_script_instance()->get_property_state(old_state);
			}
			p_node->set(prop_name, props[nprops[j].value]);
			for (const List<Pair<StringName, Variant>>::Element *E = old_state.front(); E; E = E->next()) {
				p_node->set(E->get().first, E->get().second);
			}
			continue;
		}

		Variant value = props[nprops[j].value];
		Ref<Resource> res = value.get_type() == Variant::OBJECT ? Ref<Resource>(value) : Ref<Resource>();
		if (res.is_valid() && res->is_local_to_scene()) {
			// One copy per instance, shared by its nodes.
			Map<Ref<Resource>, Ref<Resource>>::Element *E = r_local.find(res);
			if (E) {
				value = E->get();
			} else if (p_edit_state == GEN_EDIT_STATE_MAIN) {
				res->configure_for_local_scene(p_base, r_local);
				r_local[res] = res;
			} else {
				Ref<Resource> local_dupe = res->duplicate_for_local_scene(p_base, r_local);
				r_local[res] = local_dupe;
				value = local_dupe;
			}
		}
		p_node->set(prop_name, value);
	}

	for (int j = 0; j < n.groups.size(); j++) {
		ERR_FAIL_INDEX_V(n.groups[j], sname_count, false);
		p_node->add_to_group(snames[n.groups[j]], true);
	}
	return true;
}

bool SceneState::_instance_owner(Node *p_node, int p_idx, Node *const *ret_nodes) const {
	int nc = nodes.size();
	const NodeData &n = nodes[p_idx];
	if (n.owner < 0 || n.owner == PARENT_NOT_SAVED) {
		return true;
	}
	Node *owner = nullptr;
	if (n.owner & FLAG_PATH_INDEX) {
		owner = node_at_path(node_paths, n.owner & FLAG_MASK, ret_nodes[0]);
	} else {
		ERR_FAIL_INDEX_V(n.owner &FLAG_MASK, nc, false);
		owner = ret_nodes[n.owner & FLAG_MASK];
	}
	if (owner) {
		p_node->_set_owner_nocheck(owner);
	}
	return true;
}

bool SceneState::_instance_connections(Node *const *ret_nodes) const {
	int nc = nodes.size();
	for (int i = 0; i < connections.size(); i++) {
		const ConnectionData &c = connections[i];

		Node *cfrom = nullptr;
		if (c.from & FLAG_PATH_INDEX) {
			cfrom = node_at_path(node_paths, c.from & FLAG_MASK, ret_nodes[0]);
		} else {
			ERR_FAIL_INDEX_V(c.from &FLAG_MASK, nc, false);
			cfrom = ret_nodes[c.from & FLAG_MASK];
		}
		Node *cto = nullptr;
		if (c.to & FLAG_PATH_INDEX) {
			cto = node_at_path(node_paths, c.to & FLAG_MASK, ret_nodes[0]);
		} else {
			ERR_FAIL_INDEX_V(c.to &FLAG_MASK, nc, false);
			cto = ret_nodes[c.to & FLAG_MASK];
		}
		if (!cfrom || !cto) {
			continue;
		}

		Vector<Variant> binds;
		for (int j = 0; j < c.binds.size(); j++) {
			binds.push_back(variants[c.binds[j]]);
		}
		cfrom->connect(names[c.signal], cto, names[c.method], binds, CONNECT_PERSIST | c.flags);
	}
	return true;
}

Node *SceneState::_instance(GenEditState p_edit_state) const {
	int nc = nodes.size();
	ERR_FAIL_COND_V(nc == 0, NULL);

	Vector<Node *> created;
	if (created.resize(nc) != OK) {
		return NULL;
	}
	Node **ret_nodes = created.ptrw();
	for (int i = 0; i < nc; i++) {
		ret_nodes[i] = nullptr;
	}
	// Only the edit states write the state: a game instance may run on two
	// threads at once.
	bool gen_node_path_cache = p_edit_state != GEN_EDIT_STATE_DISABLED && node_index_by_path.empty();
	Map<Ref<Resource>, Ref<Resource>> resources_local_to_scene;
	PartialTree made;

	// Nothing can be found by path without a root.
	for (int i = 0; i < nc && (i == 0 || ret_nodes[0]); i++) {
		const NodeData &n = nodes[i];
		Node *parent = nullptr;
		if (!_instance_parent(i, ret_nodes, parent)) {
			return NULL;
		}
		bool skip = false;
		Node *node = _instance_node(i, parent, ret_nodes, p_edit_state, skip);
		if (skip) {
			continue;
		}
		if (!node) {
			return NULL;
		}
		// A node found inside an instance keeps its own name and place.
		bool made_here = n.instance >= 0 || n.type != TYPE_FROM_SCENE || i == 0;
		made.current = made_here ? node : nullptr;
		if (!_instance_properties(node, i, i == 0 ? node : ret_nodes[0], p_edit_state, resources_local_to_scene)) {
			return NULL;
		}
		if (made_here && !place(node, n, i, parent, names[n.name], made)) {
			return NULL;
		}
		if (!_instance_owner(node, i, ret_nodes)) {
			return NULL;
		}
		ret_nodes[i] = node;
		if (gen_node_path_cache && ret_nodes[0]) {
			node_index_by_path[ret_nodes[0]->get_path_to(node)] = i;
		}
	}
	ERR_FAIL_COND_V(!ret_nodes[0], NULL);

	for (Map<Ref<Resource>, Ref<Resource>>::Element *E = resources_local_to_scene.front(); E; E = E->next()) {
		E->get()->setup_local_to_scene();
	}
	if (!_instance_connections(ret_nodes)) {
		return NULL;
	}
	// Strays go only now: connections may have named them.
	made.delete_strays();

	for (int i = 0; i < editable_instances.size(); i++) {
		Node *ei = ret_nodes[0]->_get_node(editable_instances[i]);
		if (ei) {
			ret_nodes[0]->set_editable_instance(ei, true);
		}
	}
	return made.release();
}
