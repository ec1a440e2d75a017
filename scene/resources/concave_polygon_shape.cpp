#include "scene/resources/concave_polygon_shape.h"

#include "core/class_db.h"
#include "core/set.h"
#include "servers/physics_server.h"

Vector<Vector3> ConcavePolygonShape::_gen_debug_mesh_lines() {
	Set<DrawEdge> edges;

	PoolVector<Vector3> data = get_faces();
	int datalen = data.size();
	ERR_FAIL_COND_V((datalen % 3) != 0, Vector<Vector3>());

	PoolVector<Vector3>::Read r = data.read();
	for (int i = 0; i < datalen; i += 3) {
		for (int j = 0; j < 3; j++) {
			DrawEdge de(r[i + j], r[i + ((j + 1) % 3)]);
			edges.insert(de);
		}
	}

	Vector<Vector3> points;
	points.resize(edges.size() * 2);
	int idx = 0;
	for (Set<DrawEdge>::Element *E = edges.front(); E; E = E->next()) {
		points[idx + 0] = E->get().a;
		points[idx + 1] = E->get().b;
		idx += 2;
	}
	return points;
}

void ConcavePolygonShape::set_faces(const PoolVector<Vector3> &p_faces) {
	_drop_debug_mesh();
	_send_data(p_faces);
	notify_change_to_owners();
}

PoolVector<Vector3> ConcavePolygonShape::get_faces() const {
	PhysicsServer *ps = shape_server();
	if (!ps) {
		return PoolVector<Vector3>();
	}
	return ps->shape_get_data(get_rid());
}

void ConcavePolygonShape::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_faces", "faces"), &ConcavePolygonShape::set_faces);
	ClassDB::bind_method(D_METHOD("get_faces"), &ConcavePolygonShape::get_faces);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_VECTOR3_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK | PROPERTY_USAGE_INTERNAL), "set_faces", "get_faces");
}

ConcavePolygonShape::ConcavePolygonShape() :
		Shape(shape_server_create(PhysicsServer::SHAPE_CONCAVE_POLYGON)) {
}
