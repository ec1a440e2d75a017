#include "scene/2d/remote_transform_2d.h"

#include "core/class_db.h"

void RemoteTransform2D::_update_cache() {
	cache = 0;
	if (!has_node(remote_node)) {
		return;
	}
	Node *node = get_node(remote_node);
	// Pushing onto itself or its own line of nodes would feed back.
	if (!node || node == this || node->is_a_parent_of(this) || is_a_parent_of(node)) {
		return;
	}
	cache = node->get_instance_id();
}

void RemoteTransform2D::_update_remote() {
	if (!is_inside_tree() || !cache) {
		return;
	}
	Node2D *n = Object::cast_to<Node2D>(ObjectDB::get_instance(cache));
	if (!n || !n->is_inside_tree()) {
		return;
	}

	if (use_global_coordinates) {
		if (update_remote_position && update_remote_rotation && update_remote_scale) {
			n->set_global_transform(get_global_transform());
			return;
		}
		Transform2D n_trans = n->get_global_transform();
		Transform2D our_trans = get_global_transform();
		Vector2 n_scale = n->get_global_scale();
		if (!update_remote_position) {
			our_trans.set_origin(n_trans.get_origin());
		}
		if (!update_remote_rotation) {
			our_trans.set_rotation(n_trans.get_rotation());
		}
		n->set_global_transform(our_trans);
		n->set_global_scale(update_remote_scale ? get_global_scale() : n_scale);
		return;
	}

	if (update_remote_position && update_remote_rotation && update_remote_scale) {
		n->set_transform(get_transform());
		return;
	}
	Transform2D n_trans = n->get_transform();
	Transform2D our_trans = get_transform();
	Vector2 n_scale = n->get_scale();
	if (!update_remote_position) {
		our_trans.set_origin(n_trans.get_origin());
	}
	if (!update_remote_rotation) {
		our_trans.set_rotation(n_trans.get_rotation());
	}
	n->set_transform(our_trans);
	n->set_scale(update_remote_scale ? get_scale() : n_scale);
}

void RemoteTransform2D::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_READY:
			_update_cache();
			break;
		case NOTIFICATION_TRANSFORM_CHANGED:
			if (is_inside_tree() && cache) {
				_update_remote();
			}
			break;
	}
}

void RemoteTransform2D::set_remote_node(const NodePath &p_remote_node) {
	remote_node = p_remote_node;
	if (is_inside_tree()) {
		_update_cache();
	}
	update_configuration_warning();
}

void RemoteTransform2D::set_update_position(bool p_update) {
	update_remote_position = p_update;
	_update_remote();
}

void RemoteTransform2D::set_update_rotation(bool p_update) {
	update_remote_rotation = p_update;
	_update_remote();
}

void RemoteTransform2D::set_update_scale(bool p_update) {
	update_remote_scale = p_update;
	_update_remote();
}

void RemoteTransform2D::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_remote_node", "path"), &RemoteTransform2D::set_remote_node);
	ClassDB::bind_method(D_METHOD("get_remote_node"), &RemoteTransform2D::get_remote_node);
	ClassDB::bind_method(D_METHOD("set_use_global_coordinates", "use_global_coordinates"), &RemoteTransform2D::set_use_global_coordinates);
	ClassDB::bind_method(D_METHOD("get_use_global_coordinates"), &RemoteTransform2D::get_use_global_coordinates);
	ClassDB::bind_method(D_METHOD("set_update_position", "update_remote_position"), &RemoteTransform2D::set_update_position);
	ClassDB::bind_method(D_METHOD("get_update_position"), &RemoteTransform2D::get_update_position);
	ClassDB::bind_method(D_METHOD("set_update_rotation", "update_remote_rotation"), &RemoteTransform2D::set_update_rotation);
	ClassDB::bind_method(D_METHOD("get_update_rotation"), &RemoteTransform2D::get_update_rotation);
	ClassDB::bind_method(D_METHOD("set_update_scale", "update_remote_scale"), &RemoteTransform2D::set_update_scale);
	ClassDB::bind_method(D_METHOD("get_update_scale"), &RemoteTransform2D::get_update_scale);

	ADD_PROPERTY(PropertyInfo(Variant::NODE_PATH, "remote_path"), "set_remote_node", "get_remote_node");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_global_coordinates"), "set_use_global_coordinates", "get_use_global_coordinates");
	ADD_GROUP("Update", "update_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_position"), "set_update_position", "get_update_position");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_rotation"), "set_update_rotation", "get_update_rotation");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "update_scale"), "set_update_scale", "get_update_scale");
}

RemoteTransform2D::RemoteTransform2D() {
	set_notify_transform(true);
}
