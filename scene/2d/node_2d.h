#ifndef SCENE_2D_NODE_2D_H
#define SCENE_2D_NODE_2D_H

// Node2D: a canvas item with a position, rotation, scale and z index of its
// own, the base of every plain 2D node. The local transform is kept both as
// its three components and as a matrix; a matrix set directly is decomposed
// only when a component is next read or changed.

#include "scene/2d/canvas_item.h"

class Node2D : public CanvasItem {
	ZVCLASS(Node2D, CanvasItem);

	mutable Point2 pos;
	mutable float angle = 0;
	mutable Size2 _scale = Size2(1, 1);
	int z_index = 0;
	bool z_relative = true;

	Transform2D _mat;
	mutable bool _xform_dirty = false; // _mat was set directly

	// Derives the components from the matrix; no server call.
	void _update_xform_values() const;
	// Composes the matrix from the components and hands it on.
	void _update_transform();
	void _refresh() const {
		if (_xform_dirty) {
			_update_xform_values();
		}
	}

protected:
	static void _bind_methods();

public:
	// --- Editing hooks ---
	void _edit_set_state(const Dictionary &p_state) override;
	Dictionary _edit_get_state() const override;
	void _edit_set_position(const Point2 &p_position) override { pos = p_position; }
	Point2 _edit_get_position() const override { return pos; }
	void _edit_set_rect(const Rect2 &p_edit_rect) override;
	bool _edit_use_rect() const override { return true; }
	void _edit_set_rotation(float p_rotation) override;
	float _edit_get_rotation() const override { return angle; }
	bool _edit_use_rotation() const override { return true; }

	// --- Local components ---
	void set_position(const Point2 &p_pos);
	Point2 get_position() const;
	void set_rotation(float p_radians);
	float get_rotation() const;
	void set_rotation_degrees(float p_degrees);
	float get_rotation_degrees() const;
	// A zero (or NaN) component becomes 0.00001, so the matrix stays invertible.
	void set_scale(const Size2 &p_scale);
	Size2 get_scale() const;

	void rotate(float p_radians);
	void move_x(float p_delta, bool p_scaled = false);
	void move_y(float p_delta, bool p_scaled = false);
	void translate(const Vector2 &p_amount);
	void global_translate(const Vector2 &p_amount);
	void apply_scale(const Size2 &p_amount);

	// --- Global forms ---
	void set_global_position(const Point2 &p_pos);
	Point2 get_global_position() const;
	void set_global_rotation(float p_radians);
	float get_global_rotation() const;
	void set_global_rotation_degrees(float p_degrees);
	float get_global_rotation_degrees() const;
	void set_global_scale(const Size2 &p_scale);
	Size2 get_global_scale() const;

	// Stores the matrix as it is; the components follow on their next use.
	void set_transform(const Transform2D &p_transform);
	void set_global_transform(const Transform2D &p_transform);
	Transform2D get_transform() const override { return _mat; }

	void look_at(const Vector2 &p_pos);
	float get_angle_to(const Vector2 &p_pos) const;
	Point2 to_local(Point2 p_global) const;
	Point2 to_global(Point2 p_local) const;

	// --- Drawing order ---
	void set_z_index(int p_z);
	int get_z_index() const { return z_index; }
	void set_z_as_relative(bool p_enabled);
	bool is_z_relative() const { return z_relative; }

	// The product of the local transforms from p_parent down to this node.
	Transform2D get_relative_transform_to_parent(const Node *p_parent) const;

	Node2D() {}
};

#endif // SCENE_2D_NODE_2D_H
