// SceneTree: the group table and the passes over its groups.

#include "scene/main/scene_tree.h"

#include "core/array.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/sort.h"
#include "scene/main/node.h"

// --- Registration ---

SceneTree::Group *SceneTree::add_to_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E) {
		E = group_map.insert(p_group, Group());
	}
	if (unlikely(E->get().nodes.find(p_node) != -1)) {
		ERR_EXPLAIN("Already in group: " + String(p_group));
		ERR_FAIL_V(&E->get());
	}
	E->get().nodes.push_back(p_node);
	E->get().changed = true;
	return &E->get();
}

void SceneTree::remove_from_group(const StringName &p_group, Node *p_node) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	ERR_FAIL_COND(!E);
	E->get().nodes.erase(p_node);
	if (E->get().nodes.empty()) {
		group_map.erase(E);
	}
}

bool SceneTree::has_group(const StringName &p_identifier) const {
	return group_map.has(p_identifier);
}

void SceneTree::_update_group_order(Group &p_group) {
	if (!p_group.changed || p_group.nodes.empty()) {
		return;
	}
	SortArray<Node *, Node::Comparator> sorter;
	sorter.sort(p_group.nodes.ptrw(), p_group.nodes.size());
	p_group.changed = false;
}

void SceneTree::get_nodes_in_group(const StringName &p_group, List<Node *> *p_list) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E) {
		return;
	}
	_update_group_order(E->get());
	const Vector<Node *> &nodes = E->get().nodes;
	for (int i = 0; i < nodes.size(); i++) {
		p_list->push_back(nodes[i]);
	}
}

Array SceneTree::_get_nodes_in_group(const StringName &p_group) {
	List<Node *> nodes;
	get_nodes_in_group(p_group, &nodes);
	Array ret;
	for (List<Node *>::Element *E = nodes.front(); E; E = E->next()) {
		ret.push_back(E->get());
	}
	return ret;
}

// --- Passes ---

// A pass visits the members as they were when it started: the copy shares
// the group's storage until a member joins or leaves, and nodes that leave
// the tree meanwhile are skipped through call_skip.
bool SceneTree::_begin_pass(const StringName &p_group, Vector<Node *> &r_nodes) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E || E->get().nodes.empty()) {
		return false;
	}
	_update_group_order(E->get());
	r_nodes = E->get().nodes;
	call_depth++;
	return true;
}

void SceneTree::_end_pass() {
	call_depth--;
	if (call_depth == 0) {
		call_skip.clear();
	}
}

bool SceneTree::_skip_in_pass(Node *p_node) const {
	return call_depth > 0 && call_skip.has(p_node);
}

template <class F>
void SceneTree::_pass_group(uint32_t p_call_flags, const StringName &p_group, F p_each) {
	Vector<Node *> nodes;
	if (!_begin_pass(p_group, nodes)) {
		return;
	}
	const bool reverse = p_call_flags & GROUP_CALL_REVERSE;
	const int count = nodes.size();
	Node *const *members = nodes.ptr();
	for (int n = 0; n < count; n++) {
		Node *node = members[reverse ? count - 1 - n : n];
		if (_skip_in_pass(node)) {
			continue;
		}
		p_each(node);
	}
	_end_pass();
}

void SceneTree::call_group_flags(uint32_t p_call_flags, const StringName &p_group, const StringName &p_function, VARIANT_ARG_LIST) {
	Map<StringName, Group>::Element *E = group_map.find(p_group);
	if (!E || E->get().nodes.empty()) {
		return;
	}

	if ((p_call_flags & GROUP_CALL_UNIQUE) && !(p_call_flags & GROUP_CALL_REALTIME)) {
		ERR_FAIL_COND(ugc_locked);
		UGCall ug;
		ug.group = p_group;
		ug.call = p_function;
		if (unique_group_calls.has(ug)) {
			return;
		}
		VARIANT_ARGPTRS;
		Vector<Variant> args;
		for (int i = 0; i < VARIANT_ARG_MAX && argptr[i]->get_type() != Variant::NIL; i++) {
			args.push_back(*argptr[i]);
		}
		unique_group_calls[ug] = args;
		return;
	}

	_pass_group(p_call_flags, p_group, [&](Node *node) {
		if (!(p_call_flags & GROUP_CALL_REALTIME)) {
			MessageQueue::get_singleton()->push_call(node, p_function, VARIANT_ARG_PASS);
		} else if (p_call_flags & GROUP_CALL_MULTILEVEL) {
			node->call_multilevel(p_function, VARIANT_ARG_PASS);
		} else {
			node->call(p_function, VARIANT_ARG_PASS);
		}
	});
}

void SceneTree::call_group(const StringName &p_group, const StringName &p_function, VARIANT_ARG_LIST) {
	call_group_flags(GROUP_CALL_DEFAULT, p_group, p_function, VARIANT_ARG_PASS);
}

void SceneTree::notify_group_flags(uint32_t p_call_flags, const StringName &p_group, int p_notification) {
	_pass_group(p_call_flags, p_group, [&](Node *node) {
		if (p_call_flags & GROUP_CALL_REALTIME) {
			node->notification(p_notification);
		} else {
			MessageQueue::get_singleton()->push_notification(node, p_notification);
		}
	});
}

void SceneTree::notify_group(const StringName &p_group, int p_notification) {
	notify_group_flags(GROUP_CALL_DEFAULT, p_group, p_notification);
}

void SceneTree::set_group_flags(uint32_t p_call_flags, const StringName &p_group, const String &p_name, const Variant &p_value) {
	const StringName name = p_name;
	_pass_group(p_call_flags, p_group, [&](Node *node) {
		if (p_call_flags & GROUP_CALL_REALTIME) {
			node->set(name, p_value);
		} else {
			MessageQueue::get_singleton()->push_set(node, name, p_value);
		}
	});
}

void SceneTree::set_group(const StringName &p_group, const String &p_name, const Variant &p_value) {
	set_group_flags(GROUP_CALL_DEFAULT, p_group, p_name, p_value);
}

void SceneTree::_flush_ugc() {
	ugc_locked = true;
	// Key order, not call order; merged calls are refused meanwhile, so the
	// entry stays valid across the call.
	while (unique_group_calls.size()) {
		Map<UGCall, Vector<Variant>>::Element *E = unique_group_calls.front();
		Variant v[VARIANT_ARG_MAX];
		for (int i = 0; i < E->get().size(); i++) {
			v[i] = E->get()[i];
		}
		call_group_flags(GROUP_CALL_REALTIME, E->key().group, E->key().call, v[0], v[1], v[2], v[3], v[4]);
		unique_group_calls.erase(E);
	}
	ugc_locked = false;
}

void SceneTree::_call_input_pause(const StringName &p_group, const StringName &p_method, const Ref<InputEvent> &p_input) {
	Vector<Node *> nodes;
	if (!_begin_pass(p_group, nodes)) {
		return;
	}
	Variant event = p_input;
	const Variant *args[1] = { &event };
	Node *const *members = nodes.ptr();
	// The member latest in tree order gets the event first.
	for (int i = nodes.size() - 1; i >= 0; i--) {
		if (input_handled) {
			break;
		}
		Node *node = members[i];
		if (_skip_in_pass(node) || !node->can_process()) {
			continue;
		}
		node->call_multilevel(p_method, args, 1);
	}
	_end_pass();
}

void SceneTree::_notify_group_pause(const StringName &p_group, int p_notification) {
	Vector<Node *> nodes;
	if (!_begin_pass(p_group, nodes)) {
		return;
	}
	Node *const *members = nodes.ptr();
	for (int i = 0; i < nodes.size(); i++) {
		Node *node = members[i];
		if (_skip_in_pass(node) || !node->can_process()) {
			continue;
		}
		node->notification(p_notification);
	}
	_end_pass();
}

// --- Script entries ---

Variant SceneTree::_call_group_flags(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	ERR_FAIL_COND_V(p_argcount < 3, Variant());
	ERR_FAIL_COND_V(!p_args[0]->is_num(), Variant());
	ERR_FAIL_COND_V(p_args[1]->get_type() != Variant::STRING, Variant());
	ERR_FAIL_COND_V(p_args[2]->get_type() != Variant::STRING, Variant());

	int flags = *p_args[0];
	StringName group = *p_args[1];
	StringName method = *p_args[2];
	Variant v[VARIANT_ARG_MAX];
	for (int i = 0; i < MIN(p_argcount - 3, VARIANT_ARG_MAX); i++) {
		v[i] = *p_args[i + 3];
	}
	call_group_flags(flags, group, method, v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}

Variant SceneTree::_call_group(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_OK;
	ERR_FAIL_COND_V(p_argcount < 2, Variant());
	ERR_FAIL_COND_V(p_args[0]->get_type() != Variant::STRING, Variant());
	ERR_FAIL_COND_V(p_args[1]->get_type() != Variant::STRING, Variant());

	StringName group = *p_args[0];
	StringName method = *p_args[1];
	Variant v[VARIANT_ARG_MAX];
	for (int i = 0; i < MIN(p_argcount - 2, VARIANT_ARG_MAX); i++) {
		v[i] = *p_args[i + 2];
	}
	call_group_flags(GROUP_CALL_DEFAULT, group, method, v[0], v[1], v[2], v[3], v[4]);
	return Variant();
}
