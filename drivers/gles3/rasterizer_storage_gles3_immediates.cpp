#include "drivers/gles3/rasterizer_storage_gles3.h"

// Immediate geometry are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::immediate_create() {
	return _report_missing_family("immediate geometry");
}

void RasterizerStorageGLES3::immediate_begin(RID p_immediate, VisualServer::PrimitiveType p_primitive, RID p_texture) {
}

void RasterizerStorageGLES3::immediate_vertex(RID p_immediate, const Vector3 &p_vertex) {
}

void RasterizerStorageGLES3::immediate_normal(RID p_immediate, const Vector3 &p_normal) {
}

void RasterizerStorageGLES3::immediate_tangent(RID p_immediate, const Plane &p_tangent) {
}

void RasterizerStorageGLES3::immediate_color(RID p_immediate, const Color &p_color) {
}

void RasterizerStorageGLES3::immediate_uv(RID p_immediate, const Vector2 &p_tex_uv) {
}

void RasterizerStorageGLES3::immediate_uv2(RID p_immediate, const Vector2 &p_tex_uv) {
}

void RasterizerStorageGLES3::immediate_end(RID p_immediate) {
}

void RasterizerStorageGLES3::immediate_clear(RID p_immediate) {
}

void RasterizerStorageGLES3::immediate_set_material(RID p_immediate, RID p_material) {
}

RID RasterizerStorageGLES3::immediate_get_material(RID p_immediate) const {
	return {};
}

AABB RasterizerStorageGLES3::immediate_get_aabb(RID p_immediate) const {
	return {};
}
