#include "scene/main/scene_tree.h"

#include "core/object.h"
#include "core/os/memory.h"
#include "scene/main/node.h"
#include "scene/main/viewport.h"

SceneTree *SceneTree::singleton = nullptr;

// --- Main-loop hooks ---

void SceneTree::init() {
	input_handled = false;
	paused = false;
	root->_set_tree(this);
	MainLoop::init();
}

void SceneTree::finish() {
	_flush_delete_queue();
	_flush_ugc();
	MainLoop::finish();
	if (root) {
		// The whole tree leaves first, so every exit notification finds it.
		root->_set_tree(nullptr);
		memdelete(root);
		root = nullptr;
	}
}

// --- Pause ---

void SceneTree::set_pause(bool p_enabled) {
	if (p_enabled == paused) {
		return;
	}
	paused = p_enabled;
	if (root) {
		root->propagate_notification(p_enabled ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
	}
}

// --- Deferred deletion ---

void SceneTree::queue_delete(Object *p_object) {
	ThreadSafeMethod lock(&tree_lock);
	ERR_FAIL_NULL(p_object);
	p_object->queued_for_deletion = true;
	deletion_queue.push_back(p_object->get_instance_id());
}

void SceneTree::_flush_delete_queue() {
	ThreadSafeMethod lock(&tree_lock);
	// Deleting an object may queue more; they go in this same flush.
	while (deletion_queue.size()) {
		Object *obj = ObjectDB::get_instance(deletion_queue.front()->get());
		if (obj) {
			memdelete(obj);
		}
		deletion_queue.erase(deletion_queue.front());
	}
}

// --- Hooks called by Node ---

void SceneTree::tree_changed() {
	emit_signal(tree_changed_signal);
}

void SceneTree::node_added(Node *p_node) {
	emit_signal(node_added_signal, p_node);
}

void SceneTree::node_removed(Node *p_node) {
	if (current_scene == p_node) {
		current_scene = nullptr;
	}
	emit_signal(node_removed_signal, p_node);
	// The passes running now must not reach it again.
	if (call_depth > 0) {
		call_skip.insert(p_node);
	}
}

// --- Life ---

SceneTree::SceneTree() {
	singleton = this;

	tree_changed_signal = "tree_changed";
	node_added_signal = "node_added";
	node_removed_signal = "node_removed";

	root = memnew(Viewport);
	root->set_name("root");
	current_scene = nullptr;

	_live_edit_register();
}

SceneTree::~SceneTree() {
	_live_edit_unregister();
	// Nodes outside any tree ask for the singleton when they queue their
	// deletion; it must not outlive the tree.
	if (singleton == this) {
		singleton = nullptr;
	}
}
