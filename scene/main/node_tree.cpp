// Node: entering and leaving the tree, notifications, processing switches,
// pause and recursive propagation.

#include "scene/main/node.h"

#include "core/message_queue.h"
#include "core/script_language.h"
#include "core/ustring.h"
#include "scene/main/node_checks.h"
#include "scene/main/viewport.h"
#include "scene/scene_string_names.h"

// --- Entering and leaving ---

void Node::_set_tree(SceneTree *p_tree) {
	// Descendants inherit the viewport of the root, so only a viewport can
	// stand at the top of a tree.
	bool orphan_root = p_tree && !data.parent && !Object::cast_to<Viewport>(this);
	NODE_FAIL_COND_EXPLAINED(orphan_root, "Only a Viewport can be the root of a scene tree.");

	if (data.tree) {
		_propagate_exit_tree();
	}
	data.tree = p_tree;
	if (!data.tree) {
		return;
	}
	_propagate_enter_tree();
	// Under a parent still in its own enter pass, the parent's ready pass
	// reaches this subtree later.
	if (!data.parent || data.parent->data.ready_propagated) {
		_propagate_ready();
	}
	data.tree->tree_changed();
}

void Node::_propagate_enter_tree() {
	if (data.parent) {
		data.tree = data.parent->data.tree;
		data.depth = data.parent->data.depth + 1;
	} else {
		data.depth = 1;
	}
	data.viewport = Object::cast_to<Viewport>(this);
	if (!data.viewport && data.parent) {
		data.viewport = data.parent->data.viewport;
	}
	data.inside_tree = true;

	for (Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		E->get().group = data.tree->add_to_group(E->key(), this);
	}

	const SceneStringNames *sn = SceneStringNames::get_singleton();
	notification(NOTIFICATION_ENTER_TREE);
	if (get_script_instance()) {
		get_script_instance()->call_multilevel_reversed(sn->_enter_tree, nullptr, 0);
	}
	emit_signal(sn->tree_entered);
	data.tree->node_added(this);

	data.blocked++;
	// A child added by the steps above has already entered.
	for (int i = 0; i < data.children.size(); i++) {
		Node *child = data.children[i];
		if (!child->data.inside_tree) {
			child->_propagate_enter_tree();
		}
	}
	data.blocked--;

	data.tree->_live_edit_node_entered(this);
}

void Node::_propagate_ready() {
	data.ready_propagated = true;
	data.blocked++;
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_ready();
	}
	data.blocked--;
	if (data.ready_pending) {
		data.ready_pending = false;
		notification(NOTIFICATION_READY);
	}
}

void Node::_propagate_exit_tree() {
	data.tree->_live_edit_node_exiting(this);

	data.blocked++;
	for (int i = data.children.size() - 1; i >= 0; i--) {
		data.children[i]->_propagate_exit_tree();
	}
	data.blocked--;

	const SceneStringNames *sn = SceneStringNames::get_singleton();
	if (get_script_instance()) {
		get_script_instance()->call_multilevel(sn->_exit_tree, nullptr, 0);
	}
	emit_signal(sn->tree_exiting);
	notification(NOTIFICATION_EXIT_TREE, true);
	data.tree->node_removed(this);

	// The memberships stay; only the tree's entries go.
	for (Map<StringName, GroupData>::Element *E = data.grouped.front(); E; E = E->next()) {
		data.tree->remove_from_group(E->key(), this);
		E->get().group = nullptr;
	}
	data.viewport = nullptr;
	data.tree->tree_changed();

	data.tree = nullptr;
	data.inside_tree = false;
	data.ready_propagated = false;
	data.depth = -1;
	emit_signal(sn->tree_exited);
}

// --- Notifications ---

void Node::_notification(int p_notification) {
	switch (p_notification) {
		case NOTIFICATION_POSTINITIALIZE: {
			data.constructing = false;
		} break;
		case NOTIFICATION_PREDELETE: {
			set_owner(nullptr);
			while (data.owned.size()) {
				data.owned.front()->get()->set_owner(nullptr);
			}
			if (data.parent) {
				data.parent->remove_child(this);
			}
			while (data.children.size()) {
				Node *child = data.children[0];
				remove_child(child);
				memdelete(child);
			}
		} break;
		case NOTIFICATION_ENTER_TREE: {
			if (data.pause_mode != PAUSE_MODE_INHERIT) {
				data.pause_owner = this;
			} else {
				data.pause_owner = data.parent ? data.parent->data.pause_owner : nullptr;
			}
			_join_input_groups();
			data.tree->node_count++;
		} break;
		case NOTIFICATION_EXIT_TREE: {
			data.tree->node_count--;
			_leave_input_groups();
			data.pause_owner = nullptr;
			if (data.cached_path) {
				memdelete(data.cached_path);
				data.cached_path = nullptr;
			}
		} break;
		case NOTIFICATION_PATH_CHANGED: {
			if (data.cached_path) {
				memdelete(data.cached_path);
				data.cached_path = nullptr;
			}
		} break;
		case NOTIFICATION_READY: {
			ScriptInstance *si = get_script_instance();
			if (!si) {
				break;
			}
			const SceneStringNames *sn = SceneStringNames::get_singleton();
			if (si->has_method(sn->_input)) {
				set_process_input(true);
			}
			if (si->has_method(sn->_unhandled_input)) {
				set_process_unhandled_input(true);
			}
			if (si->has_method(sn->_unhandled_key_input)) {
				set_process_unhandled_key_input(true);
			}
			if (si->has_method(sn->_process)) {
				set_process(true);
			}
			if (si->has_method(sn->_physics_process)) {
				set_physics_process(true);
			}
			si->call_multilevel_reversed(sn->_ready, nullptr, 0);
		} break;
		case NOTIFICATION_PHYSICS_PROCESS: {
			if (get_script_instance()) {
				Variant time = get_physics_process_delta_time();
				const Variant *args[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_physics_process, args, 1);
			}
		} break;
		case NOTIFICATION_PROCESS: {
			if (get_script_instance()) {
				Variant time = get_process_delta_time();
				const Variant *args[1] = { &time };
				get_script_instance()->call_multilevel(SceneStringNames::get_singleton()->_process, args, 1);
			}
		} break;
	}
}

// --- Propagation ---

void Node::propagate_notification(int p_notification) {
	data.blocked++;
	notification(p_notification);
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->propagate_notification(p_notification);
	}
	data.blocked--;
}

void Node::_propagate_reverse_notification(int p_notification) {
	data.blocked++;
	for (int i = data.children.size() - 1; i >= 0; i--) {
		data.children[i]->_propagate_reverse_notification(p_notification);
	}
	notification(p_notification, true);
	data.blocked--;
}

void Node::_propagate_deferred_notification(int p_notification, bool p_reverse) {
	ERR_FAIL_COND(!is_inside_tree());
	data.blocked++;
	if (!p_reverse) {
		MessageQueue::get_singleton()->push_notification(this, p_notification);
	}
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_deferred_notification(p_notification, p_reverse);
	}
	if (p_reverse) {
		MessageQueue::get_singleton()->push_notification(this, p_notification);
	}
	data.blocked--;
}

void Node::propagate_call(const StringName &p_method, const Array &p_args, bool p_parent_first) {
	data.blocked++;
	if (p_parent_first && has_method(p_method)) {
		callv(p_method, p_args);
	}
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->propagate_call(p_method, p_args, p_parent_first);
	}
	if (!p_parent_first && has_method(p_method)) {
		callv(p_method, p_args);
	}
	data.blocked--;
}

// --- Processing ---

namespace {

const char *const INPUT_PREFIX = "_vp_input";
const char *const UNHANDLED_INPUT_PREFIX = "_vp_unhandled_input";
const char *const UNHANDLED_KEY_INPUT_PREFIX = "_vp_unhandled_key_input";

} // namespace

void Node::_set_input_group(const char *p_prefix, bool p_join) {
	ERR_FAIL_NULL(data.viewport);
	StringName group = String(p_prefix) + itos(data.viewport->get_instance_id());
	if (p_join) {
		add_to_group(group);
	} else {
		remove_from_group(group);
	}
}

void Node::_join_input_groups() {
	if (data.processing_input) {
		_set_input_group(INPUT_PREFIX, true);
	}
	if (data.processing_unhandled_input) {
		_set_input_group(UNHANDLED_INPUT_PREFIX, true);
	}
	if (data.processing_unhandled_key_input) {
		_set_input_group(UNHANDLED_KEY_INPUT_PREFIX, true);
	}
}

void Node::_leave_input_groups() {
	if (data.processing_input) {
		_set_input_group(INPUT_PREFIX, false);
	}
	if (data.processing_unhandled_input) {
		_set_input_group(UNHANDLED_INPUT_PREFIX, false);
	}
	if (data.processing_unhandled_key_input) {
		_set_input_group(UNHANDLED_KEY_INPUT_PREFIX, false);
	}
}

namespace {

// Processing is membership of a group, kept outside a tree as well.
void set_process_group(Node *p_node, bool &r_flag, bool p_enable, const char *p_group) {
	if (r_flag == p_enable) {
		return;
	}
	r_flag = p_enable;
	if (p_enable) {
		p_node->add_to_group(p_group, false);
	} else {
		p_node->remove_from_group(p_group);
	}
}

} // namespace

void Node::set_process(bool p_enable) {
	set_process_group(this, data.processing, p_enable, "idle_process");
}

void Node::set_physics_process(bool p_enable) {
	set_process_group(this, data.physics_processing, p_enable, "physics_process");
}

void Node::set_process_internal(bool p_enable) {
	set_process_group(this, data.processing_internal, p_enable, "idle_process_internal");
}

void Node::set_physics_process_internal(bool p_enable) {
	set_process_group(this, data.physics_processing_internal, p_enable, "physics_process_internal");
}

void Node::set_process_input(bool p_enable) {
	if (data.processing_input == p_enable) {
		return;
	}
	data.processing_input = p_enable;
	if (is_inside_tree()) {
		_set_input_group(INPUT_PREFIX, p_enable);
	}
}

void Node::set_process_unhandled_input(bool p_enable) {
	if (data.processing_unhandled_input == p_enable) {
		return;
	}
	data.processing_unhandled_input = p_enable;
	if (is_inside_tree()) {
		_set_input_group(UNHANDLED_INPUT_PREFIX, p_enable);
	}
}

void Node::set_process_unhandled_key_input(bool p_enable) {
	if (data.processing_unhandled_key_input == p_enable) {
		return;
	}
	data.processing_unhandled_key_input = p_enable;
	if (is_inside_tree()) {
		_set_input_group(UNHANDLED_KEY_INPUT_PREFIX, p_enable);
	}
}

float Node::get_process_delta_time() const {
	return data.tree ? data.tree->get_idle_step_time() : 0;
}

float Node::get_physics_process_delta_time() const {
	return data.tree ? data.tree->get_physics_step_time() : 0;
}

// --- Pause ---

void Node::set_pause_mode(PauseMode p_mode) {
	if (data.pause_mode == p_mode) {
		return;
	}
	bool was_inheriting = data.pause_mode == PAUSE_MODE_INHERIT;
	data.pause_mode = p_mode;
	// Between STOP and PROCESS nothing moves: inheriting nodes read their
	// owner's mode when asked.
	if (!is_inside_tree() || was_inheriting == (p_mode == PAUSE_MODE_INHERIT)) {
		return;
	}
	Node *owner = this;
	if (p_mode == PAUSE_MODE_INHERIT) {
		owner = data.parent ? data.parent->data.pause_owner : nullptr;
	}
	_propagate_pause_owner(owner);
}

void Node::_propagate_pause_owner(Node *p_owner) {
	if (this != p_owner && data.pause_mode != PAUSE_MODE_INHERIT) {
		return;
	}
	data.pause_owner = p_owner;
	for (int i = 0; i < data.children.size(); i++) {
		data.children[i]->_propagate_pause_owner(p_owner);
	}
}

bool Node::can_process() const {
	ERR_FAIL_COND_V(!is_inside_tree(), false);
	if (!data.tree->is_paused()) {
		return true;
	}
	switch (data.pause_mode) {
		case PAUSE_MODE_STOP:
			return false;
		case PAUSE_MODE_PROCESS:
			return true;
		case PAUSE_MODE_INHERIT:
			break;
	}
	if (!data.pause_owner) {
		return false;
	}
	return data.pause_owner->data.pause_mode != PAUSE_MODE_STOP;
}

// --- Deletion and readiness ---

void Node::queue_delete() {
	if (is_inside_tree()) {
		data.tree->queue_delete(this);
		return;
	}
	// Before the first tree or after shutdown there is none to ask.
	SceneTree *tree = SceneTree::get_singleton();
	ERR_FAIL_NULL(tree);
	tree->queue_delete(this);
}

void Node::request_ready() {
	data.ready_pending = true;
}

String Node::get_configuration_warning() const {
	return String();
}

void Node::update_configuration_warning() {
}
