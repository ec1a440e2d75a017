#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/math/math_funcs.h"

// Lights own no GL object: the scene renderer reads the record when it
// draws and when it renders shadows.

namespace {

// Parameters that change a light's extent or shadow, by index: setting
// one raises the version so the shadow map is redrawn. Index 14 (the
// split bias scale) never does.
const uint32_t LIGHT_PARAM_VERSION_BITS = 0x3F28;

const float LIGHT_PARAM_DEFAULTS[VisualServer::LIGHT_PARAM_MAX] = {
	1.0f, // energy
	1.0f, // indirect energy
	0.5f, // specular
	1.0f, // range
	1.0f, // attenuation: a light made without its node still falls off
	45.0f, // spot angle
	1.0f, // spot attenuation
	45.0f, // contact shadow size
	0.0f, // shadow max distance
	0.1f, // split 1 offset
	0.3f, // split 2 offset
	0.6f, // split 3 offset
	0.1f, // shadow normal bias
	0.0f, // shadow bias
	0.1f, // shadow bias split scale
};

} // namespace

RID RasterizerStorageGLES3::light_create(VisualServer::LightType p_type) {
	Light *light = memnew(Light);
	light->type = p_type;
	for (int i = 0; i < VisualServer::LIGHT_PARAM_MAX; i++) {
		light->param[i] = LIGHT_PARAM_DEFAULTS[i];
	}
	return light_owner.create_rid(light);
}

void RasterizerStorageGLES3::light_set_color(RID p_light, const Color &p_color) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->color = p_color;
}

void RasterizerStorageGLES3::light_set_param(RID p_light, VisualServer::LightParam p_param, float p_value) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	ERR_FAIL_INDEX(p_param, VisualServer::LIGHT_PARAM_MAX);
	// No equality check: setting the same value still redraws the shadow.
	if (LIGHT_PARAM_VERSION_BITS & (1u << p_param)) {
		light->version++;
		light->instance_change_notify();
	}
	light->param[p_param] = p_value;
}

void RasterizerStorageGLES3::light_set_shadow(RID p_light, bool p_enabled) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->shadow = p_enabled;
	light->version++;
	light->instance_change_notify();
}

void RasterizerStorageGLES3::light_set_shadow_color(RID p_light, const Color &p_color) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->shadow_color = p_color;
}

void RasterizerStorageGLES3::light_set_projector(RID p_light, RID p_texture) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->projector = p_texture;
}

void RasterizerStorageGLES3::light_set_negative(RID p_light, bool p_enable) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->negative = p_enable;
}

void RasterizerStorageGLES3::light_set_cull_mask(RID p_light, uint32_t p_mask) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->cull_mask = p_mask;
	light->version++;
	light->instance_change_notify();
}

void RasterizerStorageGLES3::light_set_reverse_cull_face_mode(RID p_light, bool p_enabled) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->reverse_cull = p_enabled;
}

void RasterizerStorageGLES3::light_omni_set_shadow_mode(RID p_light, VisualServer::LightOmniShadowMode p_mode) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->omni_shadow_mode = p_mode;
	light->version++;
	light->instance_change_notify();
}

void RasterizerStorageGLES3::light_omni_set_shadow_detail(RID p_light, VisualServer::LightOmniShadowDetail p_detail) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->omni_shadow_detail = p_detail;
	light->version++;
	light->instance_change_notify();
}

void RasterizerStorageGLES3::light_directional_set_shadow_mode(RID p_light, VisualServer::LightDirectionalShadowMode p_mode) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->directional_shadow_mode = p_mode;
	light->version++;
	light->instance_change_notify();
}

void RasterizerStorageGLES3::light_directional_set_blend_splits(RID p_light, bool p_enable) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->directional_blend_splits = p_enable;
	light->version++;
	light->instance_change_notify();
}

bool RasterizerStorageGLES3::light_directional_get_blend_splits(RID p_light) const {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, false);
	return light->directional_blend_splits;
}

void RasterizerStorageGLES3::light_directional_set_shadow_depth_range_mode(RID p_light, VisualServer::LightDirectionalShadowDepthRangeMode p_range_mode) {
	Light *light = light_owner.get(p_light);
	ERR_FAIL_COND(!light);
	light->directional_range_mode = p_range_mode;
}

VisualServer::LightDirectionalShadowDepthRangeMode RasterizerStorageGLES3::light_directional_get_shadow_depth_range_mode(RID p_light) const {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, VisualServer::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_STABLE);
	return light->directional_range_mode;
}

VisualServer::LightDirectionalShadowMode RasterizerStorageGLES3::light_directional_get_shadow_mode(RID p_light) {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	return light->directional_shadow_mode;
}

VisualServer::LightOmniShadowMode RasterizerStorageGLES3::light_omni_get_shadow_mode(RID p_light) {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, VisualServer::LIGHT_OMNI_SHADOW_CUBE);
	return light->omni_shadow_mode;
}

bool RasterizerStorageGLES3::light_has_shadow(RID p_light) const {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, false);
	return light->shadow;
}

VisualServer::LightType RasterizerStorageGLES3::light_get_type(RID p_light) const {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, VisualServer::LIGHT_DIRECTIONAL);
	return light->type;
}

AABB RasterizerStorageGLES3::light_get_aabb(RID p_light) const {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, AABB());

	switch (light->type) {
		case VisualServer::LIGHT_OMNI: {
			float r = light->param[VisualServer::LIGHT_PARAM_RANGE];
			return AABB(Vector3(-r, -r, -r), Vector3(r, r, r) * 2);
		}
		case VisualServer::LIGHT_SPOT: {
			// The cone points down -Z.
			float len = light->param[VisualServer::LIGHT_PARAM_RANGE];
			float size = Math::tan(Math::deg2rad(light->param[VisualServer::LIGHT_PARAM_SPOT_ANGLE])) * len;
			return AABB(Vector3(-size, -size, -len), Vector3(size * 2, size * 2, len));
		}
		case VisualServer::LIGHT_DIRECTIONAL:
			// Lights everything: no box culls it.
			return AABB();
		default:
			break;
	}
	ERR_FAIL_V(AABB());
}

float RasterizerStorageGLES3::light_get_param(RID p_light, VisualServer::LightParam p_param) {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, 0);
	ERR_FAIL_INDEX_V(p_param, VisualServer::LIGHT_PARAM_MAX, 0);
	return light->param[p_param];
}

Color RasterizerStorageGLES3::light_get_color(RID p_light) {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, Color());
	return light->color;
}

uint64_t RasterizerStorageGLES3::light_get_version(RID p_light) const {
	const Light *light = light_owner.get(p_light);
	ERR_FAIL_COND_V(!light, 0);
	return light->version;
}
