#ifndef SCENE_RESOURCES_PLANE_SHAPE_H
#define SCENE_RESOURCES_PLANE_SHAPE_H

#include "core/math/plane.h"
#include "scene/resources/shape.h"

// An endless plane.
class PlaneShape : public Shape {
	ZVCLASS(PlaneShape, Shape);

	Plane plane = Plane(0, 1, 0, 0);

protected:
	static void _bind_methods();

public:
	Vector<Vector3> _gen_debug_mesh_lines() override;
	virtual void _update_shape();

	void set_plane(Plane p_plane);
	Plane get_plane() const;

	PlaneShape();
};

#endif // SCENE_RESOURCES_PLANE_SHAPE_H
