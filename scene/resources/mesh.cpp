#include "scene/resources/mesh.h"

#include "servers/visual_server.h"

void ArrayMesh::add_surface_from_arrays(PrimitiveType p_primitive, const Array &p_arrays, const Array &p_blend_shapes, uint32_t p_flags) {
	ERR_FAIL_COND(p_arrays.size() != ARRAY_MAX);

	Surface s;
	s.primitive = p_primitive;
	s.arrays = p_arrays;
	// The format word: a presence bit per filled slot, then the asked
	// compression bits.
	s.format = p_flags;
	for (int i = 0; i < ARRAY_MAX; i++) {
		if (p_arrays[i].get_type() != Variant::NIL) {
			s.format |= 1 << i;
		}
	}

	Variant vertices = p_arrays[ARRAY_VERTEX];
	if (vertices.get_type() == Variant::POOL_VECTOR3_ARRAY) {
		PoolVector<Vector3> points = vertices;
		for (int i = 0; i < points.size(); i++) {
			if (i == 0) {
				s.aabb.position = points[i];
			} else {
				s.aabb.expand_to(points[i]);
			}
		}
	} else if (vertices.get_type() == Variant::POOL_VECTOR2_ARRAY) {
		s.is_2d = true;
	}

	if (surfaces.size() == 0) {
		aabb = s.aabb;
	} else {
		aabb.merge_with(s.aabb);
	}
	surfaces.push_back(s);
	emit_changed();
}

Array ArrayMesh::surface_get_arrays(int p_surface) const {
	ERR_FAIL_INDEX_V(p_surface, surfaces.size(), Array());
	return surfaces[p_surface].arrays;
}

uint32_t ArrayMesh::surface_get_format(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), 0);
	return surfaces[p_idx].format;
}

Mesh::PrimitiveType ArrayMesh::surface_get_primitive_type(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), PRIMITIVE_LINES);
	return surfaces[p_idx].primitive;
}

void ArrayMesh::surface_set_material(int p_idx, const Ref<Material> &p_material) {
	ERR_FAIL_INDEX(p_idx, surfaces.size());
	if (surfaces[p_idx].material == p_material) {
		return;
	}
	surfaces[p_idx].material = p_material;
}

Ref<Material> ArrayMesh::surface_get_material(int p_idx) const {
	ERR_FAIL_INDEX_V(p_idx, surfaces.size(), Ref<Material>());
	return surfaces[p_idx].material;
}

ArrayMesh::ArrayMesh() {
	mesh = VisualServer::get_singleton()->mesh_create();
}

ArrayMesh::~ArrayMesh() {
	VisualServer::get_singleton()->free(mesh);
}
