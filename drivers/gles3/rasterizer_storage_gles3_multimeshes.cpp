#include "drivers/gles3/rasterizer_storage_gles3.h"

// Multimeshes are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::multimesh_create() {
	return _report_missing_family("multimesh");
}

void RasterizerStorageGLES3::multimesh_allocate(RID p_multimesh, int p_instances, VisualServer::MultimeshTransformFormat p_transform_format, VisualServer::MultimeshColorFormat p_color_format) {
}

int RasterizerStorageGLES3::multimesh_get_instance_count(RID p_multimesh) const {
	return {};
}

void RasterizerStorageGLES3::multimesh_set_mesh(RID p_multimesh, RID p_mesh) {
}

void RasterizerStorageGLES3::multimesh_instance_set_transform(RID p_multimesh, int p_index, const Transform &p_transform) {
}

void RasterizerStorageGLES3::multimesh_instance_set_transform_2d(RID p_multimesh, int p_index, const Transform2D &p_transform) {
}

void RasterizerStorageGLES3::multimesh_instance_set_color(RID p_multimesh, int p_index, const Color &p_color) {
}

RID RasterizerStorageGLES3::multimesh_get_mesh(RID p_multimesh) const {
	return {};
}

Transform RasterizerStorageGLES3::multimesh_instance_get_transform(RID p_multimesh, int p_index) const {
	return {};
}

Transform2D RasterizerStorageGLES3::multimesh_instance_get_transform_2d(RID p_multimesh, int p_index) const {
	return {};
}

Color RasterizerStorageGLES3::multimesh_instance_get_color(RID p_multimesh, int p_index) const {
	return {};
}

void RasterizerStorageGLES3::multimesh_set_visible_instances(RID p_multimesh, int p_visible) {
}

int RasterizerStorageGLES3::multimesh_get_visible_instances(RID p_multimesh) const {
	return {};
}

AABB RasterizerStorageGLES3::multimesh_get_aabb(RID p_multimesh) const {
	return {};
}
