#ifndef SCENE_2D_REMOTE_TRANSFORM_2D_H
#define SCENE_2D_REMOTE_TRANSFORM_2D_H

// RemoteTransform2D: pushes its own position, rotation and scale, global or
// local, onto another Node2D named by a path whenever its global transform
// changes. The target is remembered by instance id, so a freed one is
// skipped.

#include "scene/2d/node_2d.h"

class RemoteTransform2D : public Node2D {
	ZVCLASS(RemoteTransform2D, Node2D);

	NodePath remote_node;
	ObjectID cache = 0; // never this node, an ancestor or a descendant
	bool use_global_coordinates = true;
	bool update_remote_position = true;
	bool update_remote_rotation = true;
	bool update_remote_scale = true;

	void _update_remote();
	void _update_cache();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// Resolves the target inside the tree; the target follows at the next
	// transform change.
	void set_remote_node(const NodePath &p_remote_node);
	NodePath get_remote_node() const { return remote_node; }

	void set_use_global_coordinates(bool p_enable) { use_global_coordinates = p_enable; }
	bool get_use_global_coordinates() const { return use_global_coordinates; }
	// The three below push at once inside the tree.
	void set_update_position(bool p_update);
	bool get_update_position() const { return update_remote_position; }
	void set_update_rotation(bool p_update);
	bool get_update_rotation() const { return update_remote_rotation; }
	void set_update_scale(bool p_update);
	bool get_update_scale() const { return update_remote_scale; }

	String get_configuration_warning() const override { return String(); }

	RemoteTransform2D();
};

#endif // SCENE_2D_REMOTE_TRANSFORM_2D_H
