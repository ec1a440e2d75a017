#ifndef SCENE_RESOURCES_SPHERE_SHAPE_H
#define SCENE_RESOURCES_SPHERE_SHAPE_H

#include "scene/resources/shape.h"

class SphereShape : public Shape {
	ZVCLASS(SphereShape, Shape);

	float radius = 1.0;

protected:
	static void _bind_methods();

public:
	Vector<Vector3> _gen_debug_mesh_lines() override;
	virtual void _update_shape();

	void set_radius(float p_radius);
	float get_radius() const;

	SphereShape();
};

#endif // SCENE_RESOURCES_SPHERE_SHAPE_H
