#include "scene/main/node.h"

#include "core/error_macros.h"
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
