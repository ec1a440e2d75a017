#include "scene/main/node.h"

#include "core/error_macros.h"
#include "core/os/memory.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "core/safe_refcount.h"
#include "core/ustring.h"
#include "scene/main/node_checks.h"
#include "scene/main/viewport.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_string_names.h"

bool Node::node_hrcr = false;
uint32_t Node::node_hrcr_count = 0;

// --- Structure ---

void Node::add_child(Node *p_child, bool p_legible_unique_name) {
	ERR_FAIL_NULL(p_child);
	NODE_FAIL_COND_EXPLAINED(p_child == this, "Can't add child '" + String(p_child->get_name()) + "' to itself.");
	NODE_FAIL_COND_EXPLAINED(p_child->data.parent, "Can't add child '" + String(p_child->get_name()) + "' to '" + String(get_name()) + "', already has a parent '" + String(p_child->data.parent->get_name()) + "'.");
	// Adding an ancestor would close a cycle that every pass walks forever.
	NODE_FAIL_COND_EXPLAINED(p_child->is_a_parent_of(this), "Can't add child '" + String(p_child->get_name()) + "' to '" + String(get_name()) + "', it is an ancestor of it.");
	NODE_FAIL_COND_EXPLAINED(data.blocked > 0, "Parent node is busy setting up children, add_node() failed. Consider using call_deferred(\"add_child\", child) instead.");

	_validate_child_name(p_child, p_legible_unique_name);
	_add_child_nocheck(p_child, p_child->data.name);
}

bool Node::_add_child_nocheck(Node *p_child, const StringName &p_name) {
	if (data.children.push_back(p_child)) {
		return false;
	}
	p_child->data.name = p_name;
	p_child->data.position_in_parent = data.children.size() - 1;
	p_child->data.parent = this;
	p_child->notification(NOTIFICATION_PARENTED);

	if (data.tree) {
		p_child->_set_tree(data.tree);
	}

	p_child->data.owned_by_parent = data.constructing;
	add_child_notify(p_child);
	return true;
}

void Node::add_child_below_node(Node *p_node, Node *p_child, bool p_legible_unique_name) {
	add_child(p_child, p_legible_unique_name);

	if (is_a_parent_of(p_node)) {
		move_child(p_child, p_node->get_position_in_parent() + 1);
	} else if (p_node) {
		WARN_PRINT("Cannot move under node " + String(p_node->get_name()) + " as " + String(p_child->get_name()) + " does not share a parent.");
	}
}

void Node::remove_child(Node *p_child) {
	ERR_FAIL_NULL(p_child);
	NODE_FAIL_COND_EXPLAINED(data.blocked > 0, "Parent node is busy setting up children, remove_node() failed. Consider using call_deferred(\"remove_child\",child) instead.");

	int idx = data.children.find(p_child);
	ERR_FAIL_COND(idx == -1);

	p_child->_set_tree(nullptr);
	remove_child_notify(p_child);
	p_child->notification(NOTIFICATION_UNPARENTED);

	data.children.remove(idx);
	Node *const *children = data.children.ptr();
	for (int i = idx; i < data.children.size(); i++) {
		children[i]->data.position_in_parent = i;
	}

	p_child->data.parent = nullptr;
	p_child->data.position_in_parent = -1;
	p_child->_propagate_validate_owner();
}

void Node::move_child(Node *p_child, int p_pos) {
	ERR_FAIL_NULL(p_child);
	if (unlikely(p_pos < 0 || p_pos >= data.children.size() + 1)) {
		ERR_EXPLAIN("Invalid new child position: " + itos(p_pos));
		ERR_FAIL_INDEX(p_pos, data.children.size() + 1);
	}
	NODE_FAIL_COND_EXPLAINED(p_child->data.parent != this, "child is not a child of this node.");
	NODE_FAIL_COND_EXPLAINED(data.blocked > 0, "Parent node is busy setting up children, move_child() failed. Consider using call_deferred(\"move_child\") instead (or \"popup\" if this is from a popup).");

	if (p_pos == data.children.size()) {
		p_pos--;
	}
	int old_pos = p_child->data.position_in_parent;
	if (old_pos == p_pos) {
		return;
	}
	int motion_from = MIN(old_pos, p_pos);
	int motion_to = MAX(old_pos, p_pos);

	data.children.remove(old_pos);
	data.children.insert(p_pos, p_child);

	if (data.tree) {
		data.tree->tree_changed();
	}

	data.blocked++;
	Node *const *children = data.children.ptr();
	for (int i = motion_from; i <= motion_to; i++) {
		children[i]->data.position_in_parent = i;
	}
	move_child_notify(p_child);
	for (int i = motion_from; i <= motion_to; i++) {
		children[i]->notification(NOTIFICATION_MOVED_IN_PARENT);
	}
	// Every member of the moved subtree changed place in tree order, so
	// every group holding one must be re-sorted, not only the child's own.
	p_child->_mark_group_order_changed();
	data.blocked--;
}

void Node::raise() {
	if (!data.parent) {
		return;
	}
	data.parent->move_child(this, data.parent->data.children.size() - 1);
}

Node *Node::get_child(int p_index) const {
	ERR_FAIL_INDEX_V(p_index, data.children.size(), NULL);
	return data.children[p_index];
}

Array Node::_get_children() const {
	Array arr;
	for (int i = 0; i < data.children.size(); i++) {
		arr.push_back(data.children[i]);
	}
	return arr;
}

Node *Node::_get_child_by_name(const StringName &p_name) const {
	for (int i = 0; i < data.children.size(); i++) {
		if (data.children[i]->data.name == p_name) {
			return data.children[i];
		}
	}
	return nullptr;
}

void Node::add_child_notify(Node *p_child) {
}

void Node::remove_child_notify(Node *p_child) {
}

void Node::move_child_notify(Node *p_child) {
}

// --- Names ---

void Node::set_name(const String &p_name) {
	String name = p_name.replace(":", "").replace("/", "").replace("@", "");
	ERR_FAIL_COND(name == "");

	data.name = name;
	if (data.parent) {
		data.parent->_validate_child_name(this);
	}
	propagate_notification(NOTIFICATION_PATH_CHANGED);

	if (is_inside_tree()) {
		emit_signal("renamed");
		data.tree->tree_changed();
	}
}

void Node::init_node_hrcr() {
	__atomic_store_n(&node_hrcr_count, 1u, __ATOMIC_SEQ_CST);
}

void Node::set_human_readable_collision_renaming(bool p_enabled) {
	node_hrcr = p_enabled;
}

String Node::_get_name_num_separator() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	int separator = settings ? int(settings->get("node/name_num_separator")) : 0;
	switch (separator) {
		case 0:
			return "";
		case 1:
			return " ";
		case 2:
			return "_";
		case 3:
			return "-";
	}
	return " ";
}

void Node::_validate_child_name(Node *p_child, bool p_force_human_readable) {
	if (p_force_human_readable || node_hrcr) {
		p_child->data.name = _generate_serial_child_name(p_child);
		return;
	}

	// "@" names are the serial's alone (set_name strips "@"), so they need
	// no comparison with the siblings.
	const StringName &name = p_child->data.name;
	bool unique = name != StringName() && name.operator String()[0] != '@' && !_has_other_child_named(p_child, name);
	if (unique) {
		return;
	}
	uint32_t serial = atomic_conditional_increment(&node_hrcr_count);
	p_child->data.name = "@" + String(p_child->get_name()) + "@" + itos(serial);
}

bool Node::_has_other_child_named(const Node *p_child, const StringName &p_name) const {
	for (int i = 0; i < data.children.size(); i++) {
		const Node *c = data.children[i];
		if (c != p_child && c->data.name == p_name) {
			return true;
		}
	}
	return false;
}

namespace {

String class_name_with_casing(const Node *p_node) {
	String name = p_node->get_class();
	ProjectSettings *settings = ProjectSettings::get_singleton();
	int casing = settings ? int(settings->get("node/name_casing")) : 0;
	switch (casing) {
		case 1: {
			String lowered = name.to_lower();
			if (name.length() > 0) {
				name[0] = lowered[0];
			}
		} break;
		case 2:
			name = name.camelcase_to_underscore(true);
			break;
	}
	return name;
}

} // namespace

String Node::_generate_serial_child_name(const Node *p_child) const {
	String name = p_child->data.name;
	if (name == "") {
		name = class_name_with_casing(p_child);
	}

	String digits;
	for (int i = name.length() - 1; i >= 0; i--) {
		CharType c = name[i];
		if (c < '0' || c > '9') {
			break;
		}
		digits = String::chr(c) + digits;
	}

	String separator = _get_name_num_separator();
	int number = 0;
	bool explicit_zero = false;
	int digits_at = name.length() - digits.length();
	if (digits.length() > 0 && digits_at >= separator.length() && name.substr(digits_at - separator.length(), separator.length()) == separator) {
		number = digits.to_int();
		name = name.substr(0, digits_at - separator.length());
		explicit_zero = number == 0;
	}
	int places = digits.length();

	while (true) {
		String candidate = name;
		if (number > 0 || explicit_zero) {
			candidate += separator + String::num_int64(number).pad_zeros(places);
		}
		candidate = candidate.strip_edges();
		if (!_has_other_child_named(p_child, candidate)) {
			return candidate;
		}
		if (number == 0) {
			number = explicit_zero ? 1 : 2;
		} else {
			number++;
		}
	}
}

// --- Look-ups ---

Node *Node::_get_node(const NodePath &p_path) const {
	if (!data.inside_tree && p_path.is_absolute()) {
		ERR_EXPLAIN("Can't use get_node() with absolute paths from outside the active scene tree.");
		ERR_FAIL_V(NULL);
	}

	const SceneStringNames *sn = SceneStringNames::get_singleton();
	const Node *current = nullptr;
	const Node *root = nullptr;
	if (p_path.is_absolute()) {
		root = this;
		while (root->data.parent) {
			root = root->data.parent;
		}
	} else {
		current = this;
	}

	for (int i = 0; i < p_path.get_name_count(); i++) {
		StringName name = p_path.get_name(i);
		if (name == sn->dot) {
			continue;
		}
		if (name == sn->doubledot) {
			if (!current || !current->data.parent) {
				return nullptr;
			}
			current = current->data.parent;
		} else if (!current) {
			// An absolute path starts with the root's own name.
			if (name != root->get_name()) {
				return nullptr;
			}
			current = root;
		} else {
			current = current->_get_child_by_name(name);
			if (!current) {
				return nullptr;
			}
		}
	}
	return const_cast<Node *>(current);
}

Node *Node::get_node(const NodePath &p_path) const {
	Node *node = _get_node(p_path);
	if (unlikely(!node)) {
		ERR_EXPLAIN("Node not found: " + String(p_path));
		ERR_FAIL_COND_V(!node, NULL);
	}
	return node;
}

bool Node::has_node(const NodePath &p_path) const {
	return _get_node(p_path) != nullptr;
}

Node *Node::get_node_and_resource(const NodePath &p_path, Ref<Resource> &r_res, Vector<StringName> &r_leftover_subpath, bool p_last_is_property) const {
	r_res = Ref<Resource>();
	r_leftover_subpath = Vector<StringName>();
	Node *node = get_node(p_path);
	if (!node) {
		return nullptr;
	}

	int j = 0;
	const int followed = p_path.get_subname_count() - (p_last_is_property ? 1 : 0);
	for (; j < followed; j++) {
		const Object *from = j == 0 ? static_cast<const Object *>(node) : r_res.ptr();
		Ref<Resource> next = from->get(p_path.get_subname(j));
		if (next.is_null()) {
			break;
		}
		r_res = next;
	}
	for (; j < p_path.get_subname_count(); j++) {
		r_leftover_subpath.push_back(p_path.get_subname(j));
	}
	return node;
}

Array Node::_get_node_and_resource(const NodePath &p_path) {
	Ref<Resource> res;
	Vector<StringName> leftover;
	Node *node = get_node_and_resource(p_path, res, leftover, true);
	Array result;
	result.push_back(node ? Variant(node) : Variant());
	result.push_back(res.is_valid() ? Variant(res) : Variant());
	result.push_back(NodePath(Vector<StringName>(), leftover, false));
	return result;
}

bool Node::has_node_and_resource(const NodePath &p_path) const {
	Node *node = _get_node(p_path);
	if (!node) {
		return false;
	}
	bool valid = false;
	node->get_indexed(p_path.get_subnames(), &valid);
	return valid;
}

Node *Node::find_node(const String &p_mask, bool p_recursive, bool p_owned) const {
	for (int i = 0; i < data.children.size(); i++) {
		Node *child = data.children[i];
		if (p_owned && !child->data.owner) {
			continue;
		}
		if (String(child->data.name).match(p_mask)) {
			return child;
		}
		if (!p_recursive) {
			continue;
		}
		Node *found = child->find_node(p_mask, true, p_owned);
		if (found) {
			return found;
		}
	}
	return nullptr;
}

NodePath Node::get_path() const {
	ERR_FAIL_COND_V(!is_inside_tree(), NodePath());
	if (data.cached_path) {
		return *data.cached_path;
	}

	Vector<StringName> path;
	for (const Node *n = this; n; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	path.invert();
	data.cached_path = memnew(NodePath(path, true));
	return *data.cached_path;
}

NodePath Node::get_path_to(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, NodePath());
	if (this == p_node) {
		return NodePath(".");
	}

	Set<const Node *> visited;
	for (const Node *n = this; n; n = n->data.parent) {
		visited.insert(n);
	}
	const Node *common_parent = p_node;
	while (common_parent && !visited.has(common_parent)) {
		common_parent = common_parent->data.parent;
	}
	ERR_FAIL_COND_V(!common_parent, NodePath());

	Vector<StringName> path;
	for (const Node *n = p_node; n != common_parent; n = n->data.parent) {
		path.push_back(n->get_name());
	}
	StringName up = SceneStringNames::get_singleton()->doubledot;
	for (const Node *n = this; n != common_parent; n = n->data.parent) {
		path.push_back(up);
	}
	path.invert();
	return NodePath(path, false);
}

Node *Node::find_common_parent_with(const Node *p_node) const {
	if (this == p_node) {
		return const_cast<Node *>(p_node);
	}
	Set<const Node *> ancestors;
	for (const Node *n = this; n; n = n->data.parent) {
		ancestors.insert(n);
	}
	for (const Node *n = p_node; n; n = n->data.parent) {
		if (ancestors.has(n)) {
			return const_cast<Node *>(n);
		}
	}
	return nullptr;
}

bool Node::is_a_parent_of(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	for (const Node *p = p_node->data.parent; p; p = p->data.parent) {
		if (p == this) {
			return true;
		}
	}
	return false;
}

namespace {

// The positions along a node's path from the root: on the stack for usual
// depths, on the heap for very deep trees.
class PathPositions {
	static constexpr int LOCAL = 64;
	int local[LOCAL];
	int *heap = nullptr;

public:
	int *ptr;

	explicit PathPositions(int p_depth) {
		if (p_depth > LOCAL) {
			heap = static_cast<int *>(memalloc(sizeof(int) * p_depth));
		}
		ptr = heap ? heap : local;
	}
	~PathPositions() {
		if (heap) {
			memfree(heap);
		}
	}
	PathPositions(const PathPositions &) = delete;
	PathPositions &operator=(const PathPositions &) = delete;
};

} // namespace

bool Node::is_greater_than(const Node *p_node) const {
	ERR_FAIL_NULL_V(p_node, false);
	ERR_FAIL_COND_V(!data.inside_tree, false);
	ERR_FAIL_COND_V(!p_node->data.inside_tree, false);
	ERR_FAIL_COND_V(data.depth < 0, false);
	ERR_FAIL_COND_V(p_node->data.depth < 0, false);

	PathPositions this_positions(data.depth);
	int idx = data.depth - 1;
	for (const Node *n = this; n; n = n->data.parent) {
		ERR_FAIL_INDEX_V(idx, data.depth, false);
		this_positions.ptr[idx] = n->data.position_in_parent;
		idx--;
	}
	ERR_FAIL_COND_V(idx != -1, false);

	PathPositions that_positions(p_node->data.depth);
	idx = p_node->data.depth - 1;
	for (const Node *n = p_node; n; n = n->data.parent) {
		ERR_FAIL_INDEX_V(idx, p_node->data.depth, false);
		that_positions.ptr[idx] = n->data.position_in_parent;
		idx--;
	}
	ERR_FAIL_COND_V(idx != -1, false);

	// Past the end of a path counts as -2, before any position.
	for (int i = 0;; i++) {
		int this_idx = i >= data.depth ? -2 : this_positions.ptr[i];
		int that_idx = i >= p_node->data.depth ? -2 : that_positions.ptr[i];
		if (this_idx != that_idx) {
			return this_idx > that_idx;
		}
		if (this_idx == -2) {
			return false;
		}
	}
}

SceneTree *Node::get_tree() const {
	ERR_FAIL_COND_V(!data.tree, NULL);
	return data.tree;
}

// --- Life ---

Node::Node() {
}

Node::~Node() {
	if (data.cached_path) {
		memdelete(data.cached_path);
	}
	data.grouped.clear();
	data.owned.clear();
	data.children.clear();
	ERR_FAIL_COND(data.parent);
}
