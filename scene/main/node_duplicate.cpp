#include "scene/main/node.h"

#include "core/class_db.h"
#include "core/error_macros.h"
#include "core/io/resource_loader.h"
#include "core/print_string.h"
#include "core/script_language.h"
#include "scene/main/instance_placeholder.h"
#include "scene/resources/packed_scene.h"

// --- Instanced-scene state ---
// Scene instancing writes these and packing reads them back; here they are
// only stored.

void Node::set_scene_instance_state(const Ref<SceneState> &p_state) {
	data.instance_state = p_state;
}

Ref<SceneState> Node::get_scene_instance_state() const {
	return data.instance_state;
}

void Node::set_scene_inherited_state(const Ref<SceneState> &p_state) {
	data.inherited_state = p_state;
}

Ref<SceneState> Node::get_scene_inherited_state() const {
	return data.inherited_state;
}

void Node::set_editable_instance(Node *p_node, bool p_editable) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND(!is_a_parent_of(p_node));
	NodePath p = get_path_to(p_node);
	if (p_editable) {
		data.editable_instances[p] = 1;
	} else {
		data.editable_instances.erase(p);
		data.display_folded = false;
	}
}

bool Node::is_editable_instance(const Node *p_node) const {
	if (!p_node) {
		return false;
	}
	ERR_FAIL_COND_V(!is_a_parent_of(p_node), false);
	return data.editable_instances.has(get_path_to(p_node));
}

HashMap<NodePath, int> Node::get_editable_instances() const {
	return data.editable_instances;
}

void Node::set_editable_instances(const HashMap<NodePath, int> &p_editable_instances) {
	if (&p_editable_instances == &data.editable_instances) {
		return;
	}
	data.editable_instances = p_editable_instances;
}

void Node::set_scene_instance_load_placeholder(bool p_enable) {
	data.scene_instance_load_placeholder = p_enable;
}

bool Node::get_scene_instance_load_placeholder() const {
	return data.scene_instance_load_placeholder;
}

void Node::clear_internal_tree_resource_paths() {
	clear_internal_resource_paths();
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->clear_internal_tree_resource_paths();
	}
}

// --- Duplication ---

namespace {

// Containers are shared by value copies; a copy gets its own first level.
Variant unshared(const Variant &p_value) {
	if (p_value.get_type() == Variant::DICTIONARY) {
		return Dictionary(p_value).duplicate();
	}
	if (p_value.get_type() == Variant::ARRAY) {
		return Array(p_value).duplicate();
	}
	return p_value;
}

// What duplication copies of one node: the stored properties, containers
// unshared, and a resource marked for it duplicated; "script" is left to the
// caller.
void copy_for_duplicate(const Node *p_from, Node *p_to) {
	List<PropertyInfo> plist;
	p_from->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		const PropertyInfo &pi = E->get();
		if (!(pi.usage & PROPERTY_USAGE_STORAGE) || pi.name == "script") {
			continue;
		}
		Variant value = unshared(p_from->get(pi.name));
		if (!(pi.usage & PROPERTY_USAGE_COPY_RESOURCE_ON_DUPLICATE)) {
			p_to->set(pi.name, value);
			continue;
		}
		// Anything but a resource (null included) leaves the copy's default.
		Resource *res = Object::cast_to<Resource>(value.operator Object *());
		if (res) {
			p_to->set(pi.name, res->duplicate(false));
		}
	}
}

// Every stored property, the script included, containers unshared.
void copy_stored_properties(const Node *p_from, Node *p_to) {
	List<PropertyInfo> plist;
	p_from->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			p_to->set(E->get().name, unshared(p_from->get(E->get().name)));
		}
	}
}

// Adds p_copy to p_parent and moves it to p_index, unless it is there (or
// past the end) already.
void add_copy_at(Node *p_parent, Node *p_copy, int p_index) {
	p_parent->add_child(p_copy);
	if (p_index < p_parent->get_child_count() - 1) {
		p_parent->move_child(p_copy, p_index);
	}
}

// A new node of p_class, or null with the report of what failed.
Node *instance_node_class(const StringName &p_class, bool p_print_failure) {
	Object *obj = ClassDB::instance(p_class);
	if (!obj && p_print_failure) {
		print_line("could not duplicate: " + String(p_class));
	}
	ERR_FAIL_COND_V(!obj, NULL);
	Node *node = Object::cast_to<Node>(obj);
	if (!node) {
		memdelete(obj);
	}
	ERR_FAIL_COND_V(!node, NULL);
	return node;
}

// The scene file instanced again, or null with the report of what failed.
Node *instance_scene_file(const String &p_path) {
	Ref<PackedScene> res = ResourceLoader::load(p_path);
	ERR_FAIL_COND_V(res.is_null(), NULL);
	Node *node = res->instance(PackedScene::GEN_EDIT_STATE_DISABLED);
	ERR_FAIL_COND_V(!node, NULL);
	return node;
}

} // namespace

Node *Node::duplicate(int p_flags) const {
	Node *dupe = _duplicate(p_flags);
	if (dupe && (p_flags & DUPLICATE_SIGNALS)) {
		_duplicate_signals(this, dupe);
	}
	return dupe;
}

// The copy's root, without anything copied yet; r_instanced tells whether
// the scene file was instanced again.
static Node *make_copy_root(const Node *p_source, int p_flags, bool &r_instanced) {
	r_instanced = false;
	Node *node = nullptr;
	if (const InstancePlaceholder *ip = Object::cast_to<const InstancePlaceholder>(p_source)) {
		InstancePlaceholder *nip = memnew(InstancePlaceholder);
		nip->set_instance_path(ip->get_instance_path());
		node = nip;
	} else if ((p_flags & Node::DUPLICATE_USE_INSTANCING) && p_source->get_filename() != "") {
		node = instance_scene_file(p_source->get_filename());
		r_instanced = node != nullptr;
	} else {
		node = instance_node_class(p_source->get_class(), false);
	}
	if (node && p_source->get_filename() != "") {
		node->set_filename(p_source->get_filename());
	}
	return node;
}

// The nodes of an instanced scene below p_source, breadth first, after
// p_source itself; nodes added below its inner nodes go to r_extra_roots.
static void collect_scene_nodes(const Node *p_source, List<const Node *> &r_nodes, List<const Node *> &r_extra_roots) {
	r_nodes.push_back(p_source);
	for (List<const Node *>::Element *N = r_nodes.front(); N; N = N->next()) {
		const Node *n = N->get();
		for (int i = 0; i < n->get_child_count(); i++) {
			Node *child = n->get_child(i);
			if (child->get_owner() == p_source) {
				r_nodes.push_back(child);
			} else if (n != p_source) {
				r_extra_roots.push_back(child);
			}
		}
	}
}

Node *Node::_duplicate(int p_flags) const {
	bool instanced = false;
	Node *node = make_copy_root(this, p_flags, instanced);
	if (!node) {
		return nullptr;
	}

	List<const Node *> node_tree;
	List<const Node *> extra_roots;
	if (instanced) {
		collect_scene_nodes(this, node_tree, extra_roots);
	} else {
		node_tree.push_back(this);
	}

	for (List<const Node *>::Element *N = node_tree.front(); N; N = N->next()) {
		Node *current_node = node->get_node(get_path_to(N->get()));
		ERR_CONTINUE(!current_node);
		if (p_flags & DUPLICATE_SCRIPTS) {
			bool is_valid = false;
			Variant script = N->get()->get("script", &is_valid);
			if (is_valid) {
				current_node->set("script", script);
			}
		}
		copy_for_duplicate(N->get(), current_node);
	}

	node->set_name(get_name());

	if (p_flags & DUPLICATE_GROUPS) {
		List<GroupInfo> gi;
		get_groups(&gi);
		for (List<GroupInfo>::Element *E = gi.front(); E; E = E->next()) {
			node->add_to_group(E->get().name, E->get().persistent);
		}
	}

	if (!_duplicate_children(node, instanced, p_flags) || !_duplicate_extra_roots(node, extra_roots, p_flags)) {
		memdelete(node);
		return nullptr;
	}
	return node;
}

// Children made by the copy's own construction or by its scene file are
// there already; the others are copied to their source index.
bool Node::_duplicate_children(Node *p_copy, bool p_instanced, int p_flags) const {
	for (int i = 0; i < get_child_count(); i++) {
		Node *child = get_child(i);
		if (child->data.owned_by_parent || (p_instanced && child->data.owner == this)) {
			continue;
		}
		Node *dup = child->_duplicate(p_flags);
		if (!dup) {
			return false;
		}
		add_copy_at(p_copy, dup, i);
	}
	return true;
}

bool Node::_duplicate_extra_roots(Node *p_copy, const List<const Node *> &p_extra_roots, int p_flags) const {
	for (const List<const Node *>::Element *E = p_extra_roots.front(); E; E = E->next()) {
		const Node *extra = E->get();
		Node *parent = p_copy->get_node(get_path_to(extra->data.parent));
		if (!parent) {
			return false;
		}
		Node *dup = extra->_duplicate(p_flags);
		if (!dup) {
			return false;
		}
		add_copy_at(parent, dup, extra->get_position_in_parent());
	}
	return true;
}

void Node::_duplicate_signals(const Node *p_original, Node *p_copy) const {
	if (this != p_original && get_owner() != p_original && get_owner() != p_original->get_owner()) {
		return;
	}

	List<Connection> conns;
	get_all_signal_connections(&conns);
	for (List<Connection>::Element *E = conns.front(); E; E = E->next()) {
		const Connection &c = E->get();
		if (!(c.flags & CONNECT_PERSIST)) {
			continue;
		}
		NodePath p = p_original->get_path_to(this);
		Node *copy = p_copy->_get_node(p);

		Node *target = Object::cast_to<Node>(c.target);
		if (!target) {
			continue;
		}
		NodePath ptarget = p_original->get_path_to(target);
		// A target outside the copied subtree stays the same node.
		Node *copytarget = p_copy->get_node(ptarget);
		if (!copytarget) {
			copytarget = target;
		}
		if (copy) {
			copy->connect(c.signal, copytarget, c.method, c.binds, c.flags);
		}
	}

	for (int i = 0; i < get_child_count(); i++) {
		get_child(i)->_duplicate_signals(p_original, p_copy);
	}
}

Node *Node::duplicate_and_reown(const Map<Node *, Node *> &p_reown_map) const {
	ERR_FAIL_COND_V(get_filename() != "", NULL);

	Node *node = instance_node_class(get_class(), true);
	if (!node) {
		return nullptr;
	}
	node->set_name(get_name());
	// The root's containers are unshared too, as its descendants' are.
	copy_stored_properties(this, node);

	for (int i = 0; i < get_child_count(); i++) {
		get_child(i)->_duplicate_and_reown(node, p_reown_map);
	}
	_duplicate_signals(this, node);
	return node;
}

void Node::_duplicate_and_reown(Node *p_new_parent, const Map<Node *, Node *> &p_reown_map) const {
	if (get_owner() != get_parent()->get_owner()) {
		return;
	}

	Node *node = nullptr;
	if (get_filename() != "") {
		node = instance_scene_file(get_filename());
	} else {
		node = instance_node_class(get_class(), true);
	}
	if (!node) {
		return;
	}

	copy_stored_properties(this, node);
	node->set_name(get_name());
	p_new_parent->add_child(node);

	Node *owner = get_owner();
	if (p_reown_map.has(owner)) {
		owner = p_reown_map[owner];
	}
	if (owner) {
		NodePath p = get_path_to(owner);
		if (owner != this) {
			Node *new_owner = node->get_node(p);
			if (new_owner) {
				node->set_owner(new_owner);
			}
		}
	}

	for (int i = 0; i < get_child_count(); i++) {
		get_child(i)->_duplicate_and_reown(node, p_reown_map);
	}
}

// --- Replacement ---

namespace {

struct NodeReplaceByPair {
	String name;
	Variant value;
};

void stored_values_of(const Node *p_node, List<NodeReplaceByPair> &r_values) {
	List<PropertyInfo> plist;
	p_node->get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (E->get().usage & PROPERTY_USAGE_STORAGE) {
			r_values.push_back({ E->get().name, p_node->get(E->get().name) });
		}
	}
}

} // namespace

void Node::replace_by(Node *p_node, bool p_keep_data) {
	ERR_FAIL_NULL(p_node);
	ERR_FAIL_COND(p_node->data.parent);

	List<Node *> owned = data.owned;
	List<Node *> owned_by_owner;
	Node *owner = data.owner;

	List<NodeReplaceByPair> replace_data;
	if (p_keep_data) {
		stored_values_of(this, replace_data);
		List<GroupInfo> groups;
		get_groups(&groups);
		for (List<GroupInfo>::Element *E = groups.front(); E; E = E->next()) {
			p_node->add_to_group(E->get().name, E->get().persistent);
		}
	}

	_replace_connections_target(p_node);

	// Detaching the children below clears their owners; collect the nodes
	// owned by this node's owner first to give them back.
	if (data.owner) {
		for (int i = 0; i < get_child_count(); i++) {
			find_owned_by(data.owner, get_child(i), &owned_by_owner);
		}
	}

	Node *parent = data.parent;
	int pos_in_parent = data.position_in_parent;
	if (data.parent) {
		parent->remove_child(this);
		parent->add_child(p_node);
		parent->move_child(p_node, pos_in_parent);
	}

	while (get_child_count()) {
		Node *child = get_child(0);
		remove_child(child);
		p_node->add_child(child);
	}

	p_node->set_owner(owner);
	for (List<Node *>::Element *E = owned.front(); E; E = E->next()) {
		E->get()->set_owner(p_node);
	}
	for (List<Node *>::Element *E = owned_by_owner.front(); E; E = E->next()) {
		E->get()->set_owner(owner);
	}

	p_node->set_filename(get_filename());

	for (List<NodeReplaceByPair>::Element *E = replace_data.front(); E; E = E->next()) {
		p_node->set(E->get().name, E->get().value);
	}
}

void Node::_replace_connections_target(Node *p_new_target) {
	List<Connection> cl;
	get_signals_connected_to_this(&cl);

	for (List<Connection>::Element *E = cl.front(); E; E = E->next()) {
		Connection &c = E->get();
		if (!(c.flags & CONNECT_PERSIST)) {
			continue;
		}
		c.source->disconnect(c.signal, this, c.method);

		Ref<Script> script = p_new_target->get_script();
		bool valid = p_new_target->has_method(c.method) || script.is_null() || script->has_method(c.method);
		ERR_EXPLAIN("Attempt to connect signal '" + c.source->get_class() + "." + c.signal + "' to nonexistent method '" + get_class() + "." + c.method + "'");
		ERR_CONTINUE(!valid);
		c.source->connect(c.signal, p_new_target, c.method, c.binds, c.flags);
	}
}

void Node::remove_and_skip() {
	ERR_FAIL_COND(!data.parent);

	Node *new_owner = get_owner();
	List<Node *> children;

	while (true) {
		bool clear = true;
		for (int i = 0; i < data.children.size(); i++) {
			Node *c_node = data.children[i];
			if (!c_node->get_owner()) {
				continue;
			}
			remove_child(c_node);
			c_node->_propagate_replace_owner(this, nullptr);
			children.push_back(c_node);
			clear = false;
			break;
		}
		if (clear) {
			break;
		}
	}

	for (List<Node *>::Element *E = children.front(); E; E = E->next()) {
		Node *c_node = E->get();
		data.parent->add_child(c_node);
		c_node->_propagate_replace_owner(nullptr, new_owner);
	}

	data.parent->remove_child(this);
}
