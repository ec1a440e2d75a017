#include "scene/resources/plane_shape.h"

#include "core/class_db.h"
#include "servers/physics_server.h"

Vector<Vector3> PlaneShape::_gen_debug_mesh_lines() {
	Plane p = get_plane();
	Vector<Vector3> points;

	Vector3 n = p.normal;
	Vector3 c = n * p.d;
	Vector3 u = p.get_any_perpendicular_normal();
	Vector3 v = n.cross(u).normalized();

	Vector3 pts[4] = {
		c + u * 10 + v * 10,
		c + u * 10 - v * 10,
		c - u * 10 - v * 10,
		c - u * 10 + v * 10,
	};
	for (int i = 0; i < 4; i++) {
		points.push_back(pts[i]);
		points.push_back(pts[(i + 1) % 4]);
	}
	points.push_back(c);
	points.push_back(n * (p.d + 3));
	return points;
}

void PlaneShape::_update_shape() {
	_drop_debug_mesh();
	_send_data(plane);
}

void PlaneShape::set_plane(Plane p_plane) {
	plane = p_plane;
	_update_shape();
	notify_change_to_owners();
}

Plane PlaneShape::get_plane() const {
	return plane;
}

void PlaneShape::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_plane", "plane"), &PlaneShape::set_plane);
	ClassDB::bind_method(D_METHOD("get_plane"), &PlaneShape::get_plane);

	ADD_PROPERTY(PropertyInfo(Variant::PLANE, "plane"), "set_plane", "get_plane");
}

PlaneShape::PlaneShape() :
		Shape(shape_server_create(PhysicsServer::SHAPE_PLANE)) {
	_update_shape();
}
