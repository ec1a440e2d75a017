#ifndef SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_H
#define SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_H

#include "scene/resources/shape.h"

// A triangle soup, three points per face. The faces live only in the
// server shape.
class ConcavePolygonShape : public Shape {
	ZVCLASS(ConcavePolygonShape, Shape);

public:
	// An undirected edge: a is never less than b, so either order of the
	// ends gives the same edge.
	struct DrawEdge {
		Vector3 a;
		Vector3 b;
		bool operator<(const DrawEdge &p_edge) const {
			if (a == p_edge.a) {
				return b < p_edge.b;
			}
			return a < p_edge.a;
		}

		DrawEdge(const Vector3 &p_a = Vector3(), const Vector3 &p_b = Vector3()) {
			a = p_a;
			b = p_b;
			if (a < b) {
				SWAP(a, b);
			}
		}
	};

protected:
	static void _bind_methods();

public:
	Vector<Vector3> _gen_debug_mesh_lines() override;
	virtual void _update_shape() {}

	void set_faces(const PoolVector<Vector3> &p_faces);
	PoolVector<Vector3> get_faces() const;

	ConcavePolygonShape();
};

#endif // SCENE_RESOURCES_CONCAVE_POLYGON_SHAPE_H
