#include "drivers/gles3/rasterizer_storage_gles3.h"

// Materials are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::material_create() {
	return _report_missing_family("material");
}

void RasterizerStorageGLES3::material_set_render_priority(RID p_material, int p_priority) {
}

void RasterizerStorageGLES3::material_set_shader(RID p_shader_material, RID p_shader) {
}

RID RasterizerStorageGLES3::material_get_shader(RID p_shader_material) const {
	return {};
}

void RasterizerStorageGLES3::material_set_param(RID p_material, const StringName &p_param, const Variant &p_value) {
}

Variant RasterizerStorageGLES3::material_get_param(RID p_material, const StringName &p_param) const {
	return {};
}

void RasterizerStorageGLES3::material_set_line_width(RID p_material, float p_width) {
}

void RasterizerStorageGLES3::material_set_next_pass(RID p_material, RID p_next_material) {
}

bool RasterizerStorageGLES3::material_is_animated(RID p_material) {
	return {};
}

bool RasterizerStorageGLES3::material_casts_shadows(RID p_material) {
	return {};
}

void RasterizerStorageGLES3::material_add_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
}

void RasterizerStorageGLES3::material_remove_instance_owner(RID p_material, RasterizerScene::InstanceBase *p_instance) {
}
