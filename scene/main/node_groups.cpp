// Node: groups and ownership.

#include "scene/main/node.h"

#include "core/array.h"
#include "core/error_macros.h"

// --- Groups ---

void Node::add_to_group(const StringName &p_identifier, bool p_persistent) {
	ERR_FAIL_COND(!p_identifier.operator String().length());
	// A second call keeps the first membership, persistent flag included.
	if (data.grouped.has(p_identifier)) {
		return;
	}
	GroupData gd;
	gd.persistent = p_persistent;
	if (data.inside_tree) {
		gd.group = data.tree->add_to_group(p_identifier, this);
	}
	data.grouped[p_identifier] = gd;
}

void Node::remove_from_group(const StringName &p_identifier) {
	ERR_FAIL_COND(!data.grouped.has(p_identifier));
	Map<StringName, GroupData>::Element *E = data.grouped.find(p_identifier);
	if (data.inside_tree) {
		data.tree->remove_from_group(p_identifier, this);
	}
	data.grouped.erase(E);
}

bool Node::is_in_group(const StringName &p_identifier) const {
	return data.grouped.has(p_identifier);
}

void Node::get_groups(List<GroupInfo> *p_groups) const {
	for (const Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		GroupInfo gi;
		gi.name = E->key();
		gi.persistent = E->get().persistent;
		p_groups->push_back(gi);
	}
}

Array Node::_get_groups() const {
	Array groups;
	for (const Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		groups.push_back(String(E->key()));
	}
	return groups;
}

bool Node::has_persistent_groups() const {
	for (const Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		if (E->get().persistent) {
			return true;
		}
	}
	return false;
}

void Node::_mark_group_order_changed() {
	for (Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		if (E->get().group) {
			E->get().group->changed = true;
		}
	}
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_mark_group_order_changed();
	}
}

// --- Ownership ---

void Node::_clear_owner() {
	if (!data.owner) {
		return;
	}
	data.owner->data.owned.erase(data.owned_entry);
	data.owned_entry = nullptr;
	data.owner = nullptr;
}

void Node::set_owner(Node *p_owner) {
	// Checked before anything changes: a refused owner must not cost the
	// node the one it had, or it would drop out of the next scene save.
	ERR_FAIL_COND(p_owner == this);
	if (!p_owner) {
		_clear_owner();
		return;
	}
	bool owner_valid = false;
	for (const Node *check = data.parent; check; check = check->data.parent) {
		if (check == p_owner) {
			owner_valid = true;
			break;
		}
	}
	ERR_FAIL_COND(!owner_valid);

	_clear_owner();
	_set_owner_nocheck(p_owner);
}

void Node::_set_owner_nocheck(Node *p_owner) {
	if (data.owner == p_owner) {
		return;
	}
	ERR_FAIL_COND(data.owner);
	data.owner = p_owner;
	data.owned_entry = p_owner->data.owned.push_back(this);
}

void find_owned_by(Node *p_by, Node *p_node, List<Node *> *p_owned) {
	if (p_node->get_owner() == p_by) {
		p_owned->push_back(p_node);
	}
	for (int i = 0; i < p_node->get_child_count(); i++) {
		find_owned_by(p_by, p_node->get_child(i), p_owned);
	}
}

void Node::get_owned_by(Node *p_by, List<Node *> *p_owned) {
	find_owned_by(p_by, this, p_owned);
}

void Node::_propagate_validate_owner() {
	if (data.owner) {
		bool found = false;
		for (const Node *parent = data.parent; parent; parent = parent->data.parent) {
			if (parent == data.owner) {
				found = true;
				break;
			}
		}
		if (!found) {
			_clear_owner();
		}
	}
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_validate_owner();
	}
}

void Node::_propagate_replace_owner(Node *p_owner, Node *p_by_owner) {
	if (get_owner() == p_owner) {
		set_owner(p_by_owner);
	}
	data.blocked++;
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_replace_owner(p_owner, p_by_owner);
	}
	data.blocked--;
}
