#ifndef SCENE_RESOURCES_RAY_SHAPE_H
#define SCENE_RESOURCES_RAY_SHAPE_H

#include "scene/resources/shape.h"

// A ray from the origin to (0, 0, length).
class RayShape : public Shape {
	ZVCLASS(RayShape, Shape);

	float length = 1.0;

protected:
	static void _bind_methods();

public:
	Vector<Vector3> _gen_debug_mesh_lines() override;
	virtual void _update_shape();

	void set_length(float p_length);
	float get_length() const;

	RayShape();
};

#endif // SCENE_RESOURCES_RAY_SHAPE_H
