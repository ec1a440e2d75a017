#include "drivers/gles3/rasterizer_storage_gles3.h"

// Meshes and surfaces are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::mesh_create() {
	return _report_missing_family("mesh");
}

void RasterizerStorageGLES3::mesh_add_surface(RID p_mesh, uint32_t p_format, VisualServer::PrimitiveType p_primitive, const PoolVector<uint8_t> &p_array, int p_vertex_count, const PoolVector<uint8_t> &p_index_array, int p_index_count, const AABB &p_aabb, const Vector<PoolVector<uint8_t>> &p_blend_shapes, const Vector<AABB> &p_bone_aabbs) {
}

void RasterizerStorageGLES3::mesh_set_blend_shape_count(RID p_mesh, int p_amount) {
}

int RasterizerStorageGLES3::mesh_get_blend_shape_count(RID p_mesh) const {
	return {};
}

void RasterizerStorageGLES3::mesh_set_blend_shape_mode(RID p_mesh, VisualServer::BlendShapeMode p_mode) {
}

VisualServer::BlendShapeMode RasterizerStorageGLES3::mesh_get_blend_shape_mode(RID p_mesh) const {
	return {};
}

void RasterizerStorageGLES3::mesh_surface_update_region(RID p_mesh, int p_surface, int p_offset, const PoolVector<uint8_t> &p_data) {
}

void RasterizerStorageGLES3::mesh_surface_set_material(RID p_mesh, int p_surface, RID p_material) {
}

RID RasterizerStorageGLES3::mesh_surface_get_material(RID p_mesh, int p_surface) const {
	return {};
}

int RasterizerStorageGLES3::mesh_surface_get_array_len(RID p_mesh, int p_surface) const {
	return {};
}

int RasterizerStorageGLES3::mesh_surface_get_array_index_len(RID p_mesh, int p_surface) const {
	return {};
}

PoolVector<uint8_t> RasterizerStorageGLES3::mesh_surface_get_array(RID p_mesh, int p_surface) const {
	return {};
}

PoolVector<uint8_t> RasterizerStorageGLES3::mesh_surface_get_index_array(RID p_mesh, int p_surface) const {
	return {};
}

uint32_t RasterizerStorageGLES3::mesh_surface_get_format(RID p_mesh, int p_surface) const {
	return {};
}

VisualServer::PrimitiveType RasterizerStorageGLES3::mesh_surface_get_primitive_type(RID p_mesh, int p_surface) const {
	return {};
}

AABB RasterizerStorageGLES3::mesh_surface_get_aabb(RID p_mesh, int p_surface) const {
	return {};
}

Vector<PoolVector<uint8_t>> RasterizerStorageGLES3::mesh_surface_get_blend_shapes(RID p_mesh, int p_surface) const {
	return {};
}

Vector<AABB> RasterizerStorageGLES3::mesh_surface_get_skeleton_aabb(RID p_mesh, int p_surface) const {
	return {};
}

void RasterizerStorageGLES3::mesh_remove_surface(RID p_mesh, int p_index) {
}

int RasterizerStorageGLES3::mesh_get_surface_count(RID p_mesh) const {
	return {};
}

void RasterizerStorageGLES3::mesh_set_custom_aabb(RID p_mesh, const AABB &p_aabb) {
}

AABB RasterizerStorageGLES3::mesh_get_custom_aabb(RID p_mesh) const {
	return {};
}

AABB RasterizerStorageGLES3::mesh_get_aabb(RID p_mesh, RID p_skeleton) const {
	return {};
}

void RasterizerStorageGLES3::mesh_clear(RID p_mesh) {
}
