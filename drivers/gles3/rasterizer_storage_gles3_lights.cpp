#include "drivers/gles3/rasterizer_storage_gles3.h"

// Lights are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::light_create(VisualServer::LightType p_type) {
	return _report_missing_family("light");
}

void RasterizerStorageGLES3::light_set_color(RID p_light, const Color &p_color) {
}

void RasterizerStorageGLES3::light_set_param(RID p_light, VisualServer::LightParam p_param, float p_value) {
}

void RasterizerStorageGLES3::light_set_shadow(RID p_light, bool p_enabled) {
}

void RasterizerStorageGLES3::light_set_shadow_color(RID p_light, const Color &p_color) {
}

void RasterizerStorageGLES3::light_set_projector(RID p_light, RID p_texture) {
}

void RasterizerStorageGLES3::light_set_negative(RID p_light, bool p_enable) {
}

void RasterizerStorageGLES3::light_set_cull_mask(RID p_light, uint32_t p_mask) {
}

void RasterizerStorageGLES3::light_set_reverse_cull_face_mode(RID p_light, bool p_enabled) {
}

void RasterizerStorageGLES3::light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) {
}

void RasterizerStorageGLES3::light_omni_set_shadow_detail(RID p_light, VisualServer::LightOmniShadowDetail p_detail) {
}

void RasterizerStorageGLES3::light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) {
}

void RasterizerStorageGLES3::light_directional_set_blend_splits(RID p_light, bool p_enable) {
}

bool RasterizerStorageGLES3::light_directional_get_blend_splits(RID p_light) const {
	return {};
}

void RasterizerStorageGLES3::light_directional_set_shadow_depth_range_mode(RID p_light, VisualServer::LightDirectionalShadowDepthRangeMode p_range_mode) {
}

VisualServer::LightDirectionalShadowDepthRangeMode RasterizerStorageGLES3::light_directional_get_shadow_depth_range_mode(RID p_light) const {
	return {};
}

VisualServer::LightDirectionalShadowMode RasterizerStorageGLES3::light_directional_get_shadow_mode(RID p_light) {
	return {};
}

VisualServer::LightOmniShadowMode RasterizerStorageGLES3::light_omni_get_shadow_mode(RID p_light) {
	return {};
}

bool RasterizerStorageGLES3::light_has_shadow(RID p_light) const {
	return {};
}

VisualServer::LightType RasterizerStorageGLES3::light_get_type(RID p_light) const {
	return {};
}

AABB RasterizerStorageGLES3::light_get_aabb(RID p_light) const {
	return {};
}

float RasterizerStorageGLES3::light_get_param(RID p_light, VisualServer::LightParam p_param) {
	return {};
}

Color RasterizerStorageGLES3::light_get_color(RID p_light) {
	return {};
}

uint64_t RasterizerStorageGLES3::light_get_version(RID p_light) const {
	return {};
}
