#include "scene/resources/shape.h"

#include "core/os/os.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/mesh.h"
#include "servers/physics_server.h"

PhysicsServer *shape_server() {
	return PhysicsServer::get_singleton();
}

RID shape_server_create(int p_type) {
	PhysicsServer *ps = shape_server();
	return ps ? ps->shape_create(PhysicsServer::ShapeType(p_type)) : RID();
}

void Shape::_send_data(const Variant &p_data) {
	if (PhysicsServer *ps = shape_server()) {
		ps->shape_set_data(get_rid(), p_data);
	}
}

void Shape::_drop_debug_mesh() {
	debug_mesh = Ref<ArrayMesh>();
}

void Shape::add_vertices_to_array(PoolVector<Vector3> &array, const Transform &p_xform) {
	Vector<Vector3> toadd = _gen_debug_mesh_lines();
	if (toadd.size()) {
		int base = array.size();
		array.resize(base + toadd.size());
		PoolVector<Vector3>::Write w = array.write();
		for (int i = 0; i < toadd.size(); i++) {
			w[i + base] = p_xform.xform(toadd[i]);
		}
	}
}

Ref<ArrayMesh> Shape::get_debug_mesh() {
	if (debug_mesh.is_valid()) {
		return debug_mesh;
	}
	Vector<Vector3> lines = _gen_debug_mesh_lines();
	debug_mesh = Ref<ArrayMesh>(memnew(ArrayMesh));
	if (!lines.empty()) {
		PoolVector<Vector3> array;
		array.resize(lines.size());
		{
			PoolVector<Vector3>::Write w = array.write();
			for (int i = 0; i < lines.size(); i++) {
				w[i] = lines[i];
			}
		}
		Array arr;
		arr.resize(Mesh::ARRAY_MAX);
		arr[Mesh::ARRAY_VERTEX] = array;

		SceneTree *st = Object::cast_to<SceneTree>(OS::get_singleton()->get_main_loop());
		debug_mesh->add_surface_from_arrays(Mesh::PRIMITIVE_LINES, arr, Array(), Mesh::ARRAY_COMPRESS_DEFAULT);
		if (st) {
			debug_mesh->surface_set_material(0, st->get_debug_collision_material());
		}
	}
	return debug_mesh;
}

Shape::Shape(RID p_shape) {
	shape = p_shape;
}

Shape::Shape() {
	ERR_PRINT("Constructor must not be called!");
}

Shape::~Shape() {
	PhysicsServer *ps = shape_server();
	if (ps && shape.is_valid()) {
		ps->free(shape);
	}
}
