#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

RasterizerSceneGLES3::~RasterizerSceneGLES3() {
}

void RasterizerSceneGLES3::initialize() {
	state.effect_blur_shader.init();
}

void RasterizerSceneGLES3::iteration() {
}

RID RasterizerSceneGLES3::_report_missing_family(const char *p_family) const {
	ERR_PRINT(String("The GLES3 scene renderer has no ") + p_family + " records yet; nothing was created.");
	return RID();
}

bool RasterizerSceneGLES3::free(RID) {
	// Nothing of the scene renderer's own is made yet.
	return false;
}

void RasterizerSceneGLES3::set_scene_pass(uint64_t p_pass) {
	scene_pass = p_pass;
}

// The 3D operations below answer with nothing until their records exist.

RID RasterizerSceneGLES3::environment_create() {
	return _report_missing_family("environment");
}

void RasterizerSceneGLES3::environment_set_background(RID, VisualServer::EnvironmentBG) {
}

void RasterizerSceneGLES3::environment_set_sky(RID, RID) {
}

void RasterizerSceneGLES3::environment_set_sky_custom_fov(RID, float) {
}

void RasterizerSceneGLES3::environment_set_bg_color(RID, const Color &) {
}

void RasterizerSceneGLES3::environment_set_bg_energy(RID, float) {
}

void RasterizerSceneGLES3::environment_set_canvas_max_layer(RID, int) {
}

void RasterizerSceneGLES3::environment_set_ambient_light(RID, const Color &, float, float) {
}

void RasterizerSceneGLES3::environment_set_dof_blur_near(RID, bool, float, float, float, VisualServer::EnvironmentDOFBlurQuality) {
}

void RasterizerSceneGLES3::environment_set_dof_blur_far(RID, bool, float, float, float, VisualServer::EnvironmentDOFBlurQuality) {
}

void RasterizerSceneGLES3::environment_set_glow(RID, bool, int, float, float, float, VisualServer::EnvironmentGlowBlendMode, float, float, bool) {
}

void RasterizerSceneGLES3::environment_set_fog(RID, bool, float, float, RID) {
}

void RasterizerSceneGLES3::environment_set_ssr(RID, bool, int, float, float, float, bool) {
}

void RasterizerSceneGLES3::environment_set_ssao(RID, bool, float, float, float, float, float, float, const Color &, VisualServer::EnvironmentSSAOQuality, VisualServer::EnvironmentSSAOBlur, float) {
}

void RasterizerSceneGLES3::environment_set_tonemap(RID, VisualServer::EnvironmentToneMapper, float, float, bool, float, float, float, float) {
}

void RasterizerSceneGLES3::environment_set_adjustment(RID, bool, float, float, float, RID) {
}

void RasterizerSceneGLES3::environment_set_fog(RID, bool, const Color &, const Color &, float) {
}

void RasterizerSceneGLES3::environment_set_fog_depth(RID, bool, float, float, bool, float) {
}

void RasterizerSceneGLES3::environment_set_fog_height(RID, bool, float, float, float) {
}

bool RasterizerSceneGLES3::is_environment(RID) {
	return false;
}

VisualServer::EnvironmentBG RasterizerSceneGLES3::environment_get_background(RID) {
	return VisualServer::ENV_BG_CLEAR_COLOR;
}

int RasterizerSceneGLES3::environment_get_canvas_max_layer(RID) {
	return 0;
}

RID RasterizerSceneGLES3::gi_probe_instance_create() {
	return _report_missing_family("GI probe instance");
}

void RasterizerSceneGLES3::gi_probe_instance_set_light_data(RID, RID, RID) {
}

void RasterizerSceneGLES3::gi_probe_instance_set_transform_to_data(RID, const Transform &) {
}

void RasterizerSceneGLES3::gi_probe_instance_set_bounds(RID, const Vector3 &) {
}

void RasterizerSceneGLES3::set_debug_draw_mode(VisualServer::ViewportDebugDraw) {
}
