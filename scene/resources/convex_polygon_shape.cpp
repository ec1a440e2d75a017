#include "scene/resources/convex_polygon_shape.h"

#include "core/class_db.h"
#include "core/math/quick_hull.h"
#include "servers/physics_server.h"

Vector<Vector3> ConvexPolygonShape::_gen_debug_mesh_lines() {
	PoolVector<Vector3> points = get_points();
	if (points.size() <= 3) {
		return Vector<Vector3>();
	}
	Vector<Vector3> varr;
	varr.resize(points.size());
	{
		PoolVector<Vector3>::Read r = points.read();
		for (int i = 0; i < points.size(); i++) {
			varr[i] = r[i];
		}
	}
	Geometry::MeshData md;
	if (QuickHull::build(varr, md) != OK) {
		return Vector<Vector3>();
	}
	Vector<Vector3> lines;
	lines.resize(md.edges.size() * 2);
	for (int i = 0; i < md.edges.size(); i++) {
		lines[i * 2 + 0] = md.vertices[md.edges[i].a];
		lines[i * 2 + 1] = md.vertices[md.edges[i].b];
	}
	return lines;
}

void ConvexPolygonShape::_update_shape() {
	_drop_debug_mesh();
	_send_data(points);
	emit_changed();
}

void ConvexPolygonShape::set_points(const PoolVector<Vector3> &p_points) {
	points = p_points;
	_update_shape();
	notify_change_to_owners();
}

PoolVector<Vector3> ConvexPolygonShape::get_points() const {
	return points;
}

void ConvexPolygonShape::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_points", "points"), &ConvexPolygonShape::set_points);
	ClassDB::bind_method(D_METHOD("get_points"), &ConvexPolygonShape::get_points);

	// Listed as a plain Array although the methods take a PoolVector3Array.
	ADD_PROPERTY(PropertyInfo(Variant::ARRAY, "points"), "set_points", "get_points");
}

ConvexPolygonShape::ConvexPolygonShape() :
		Shape(shape_server_create(PhysicsServer::SHAPE_CONVEX_POLYGON)) {
}
