#ifndef SCENE_RESOURCES_CAPSULE_SHAPE_H
#define SCENE_RESOURCES_CAPSULE_SHAPE_H

#include "scene/resources/shape.h"

// A capsule along local Z: caps of the radius centred at z = ±height/2.
class CapsuleShape : public Shape {
	ZVCLASS(CapsuleShape, Shape);

	float radius = 1.0;
	float height = 1.0;

protected:
	static void _bind_methods();

public:
	Vector<Vector3> _gen_debug_mesh_lines() override;
	virtual void _update_shape();

	void set_radius(float p_radius);
	float get_radius() const;
	void set_height(float p_height);
	float get_height() const;

	CapsuleShape();
};

#endif // SCENE_RESOURCES_CAPSULE_SHAPE_H
