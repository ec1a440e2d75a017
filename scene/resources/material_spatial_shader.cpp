// SpatialMaterial: the shader text made from the settings in the key.

#include "scene/resources/material.h"

String SpatialMaterial::_generate_shader_code() const {
	// The render modes and the albedo only, so far: the full text (textures,
	// features, triplanar and the other modes) is still to come.
	static const char *const blend_names[] = { "blend_mix", "blend_add", "blend_sub", "blend_mul" };
	static const char *const depth_names[] = { "depth_draw_opaque", "depth_draw_always", "depth_draw_never", "depth_draw_alpha_prepass" };
	static const char *const cull_names[] = { "cull_back", "cull_front", "cull_disabled" };
	static const char *const diffuse_names[] = { "diffuse_burley", "diffuse_lambert", "diffuse_lambert_wrap", "diffuse_oren_nayar", "diffuse_toon" };
	static const char *const specular_names[] = { "specular_schlick_ggx", "specular_blinn", "specular_phong", "specular_toon", "specular_disabled" };

	String code = "shader_type spatial;\nrender_mode ";
	code += String(blend_names[blend_mode & 3]) + "," + depth_names[depth_draw_mode & 3] + "," + cull_names[cull_mode < 3 ? cull_mode : 0] + ",";
	code += String(diffuse_names[diffuse_mode < 5 ? diffuse_mode : 0]) + "," + specular_names[specular_mode < 5 ? specular_mode : 0];
	if (flags[FLAG_UNSHADED]) {
		code += ",unshaded";
	}
	code += ";\nuniform vec4 albedo : hint_color;\n\nvoid fragment() {\n\tALBEDO = albedo.rgb;\n";
	if (features[FEATURE_TRANSPARENT]) {
		code += "\tALPHA = albedo.a;\n";
	}
	code += "}\n";
	return code;
}
