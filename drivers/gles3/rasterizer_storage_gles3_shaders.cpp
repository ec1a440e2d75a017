#include "drivers/gles3/rasterizer_storage_gles3.h"

// Shaders are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::shader_create() {
	return _report_missing_family("shader");
}

void RasterizerStorageGLES3::shader_set_code(RID p_shader, const String &p_code) {
}

String RasterizerStorageGLES3::shader_get_code(RID p_shader) const {
	return {};
}

void RasterizerStorageGLES3::shader_get_param_list(RID p_shader, List<PropertyInfo> *p_param_list) const {
}

void RasterizerStorageGLES3::shader_set_default_texture_param(RID p_shader, const StringName &p_name, RID p_texture) {
}

RID RasterizerStorageGLES3::shader_get_default_texture_param(RID p_shader, const StringName &p_name) const {
	return {};
}
