#ifndef SCENE_RESOURCES_BOX_SHAPE_H
#define SCENE_RESOURCES_BOX_SHAPE_H

#include "scene/resources/shape.h"

// A box from -extents to +extents.
class BoxShape : public Shape {
	ZVCLASS(BoxShape, Shape);

	Vector3 extents;

protected:
	static void _bind_methods();

public:
	Vector<Vector3> _gen_debug_mesh_lines() override;
	virtual void _update_shape();

	void set_extents(const Vector3 &p_extents);
	Vector3 get_extents() const;

	BoxShape();
};

#endif // SCENE_RESOURCES_BOX_SHAPE_H
