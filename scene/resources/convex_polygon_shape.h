#ifndef SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_H
#define SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_H

#include "scene/resources/shape.h"

// The convex hull of a point list; the engine builds the hull itself.
class ConvexPolygonShape : public Shape {
	ZVCLASS(ConvexPolygonShape, Shape);

	PoolVector<Vector3> points;

protected:
	static void _bind_methods();

public:
	Vector<Vector3> _gen_debug_mesh_lines() override;
	virtual void _update_shape();

	void set_points(const PoolVector<Vector3> &p_points);
	PoolVector<Vector3> get_points() const;

	ConvexPolygonShape();
};

#endif // SCENE_RESOURCES_CONVEX_POLYGON_SHAPE_H
