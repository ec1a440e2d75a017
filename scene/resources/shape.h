#ifndef SCENE_RESOURCES_SHAPE_H
#define SCENE_RESOURCES_SHAPE_H

// Shape: the base of the 3D collision shape resources. Each kind owns one
// shape of the 3D physics server from construction to destruction and
// sends it its whole data on every change. For showing collision shapes
// the base turns the kind's debug lines into a cached line mesh, or
// appends them, transformed, to a caller's vertex array.

#include "core/math/transform.h"
#include "core/resource.h"

class ArrayMesh;
class PhysicsServer;

class Shape : public Resource {
	ZVCLASS(Shape, Resource);
	OBJ_SAVE_TYPE(Shape);

	RID shape; // empty when no 3D physics server ran at construction
	Ref<ArrayMesh> debug_mesh; // dropped on change, built again on demand

protected:
	static void _bind_methods() {}

	Shape(RID p_shape);
	// shape_set_data on the server shape, skipped without a server.
	void _send_data(const Variant &p_data);
	// Every change of the data goes through here: the shown mesh goes stale.
	void _drop_debug_mesh();

public:
	String get_base_extension() const override { return "shape"; }
	RID get_rid() const override { return shape; }

	// Segments as pairs of points, in the shape's own space.
	virtual Vector<Vector3> _gen_debug_mesh_lines() = 0;

	Ref<ArrayMesh> get_debug_mesh();
	void add_vertices_to_array(PoolVector<Vector3> &array, const Transform &p_xform);

	Shape();
	~Shape();
};

// The 3D physics server when one runs; null otherwise (unit tests, the
// shutdown order).
PhysicsServer *shape_server();
// A new server shape of that type, or an empty RID without a server.
RID shape_server_create(int p_type);

#endif // SCENE_RESOURCES_SHAPE_H
