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

void RasterizerSceneGLES3::_copy_screen(bool, bool) {
	glBindVertexArray(storage->resources.quadie_array);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindVertexArray(0);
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

RID RasterizerSceneGLES3::shadow_atlas_create() {
	// Every viewport and scenario asks for one; none is needed before 3D lights.
	return RID();
}

void RasterizerSceneGLES3::shadow_atlas_set_size(RID, int) {
}

void RasterizerSceneGLES3::shadow_atlas_set_quadrant_subdivision(RID, int, int) {
}

bool RasterizerSceneGLES3::shadow_atlas_update_light(RID, RID, float, uint64_t) {
	return false;
}

int RasterizerSceneGLES3::get_directional_light_shadow_size(RID) {
	return 0;
}

void RasterizerSceneGLES3::set_directional_shadow_count(int) {
}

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

RID RasterizerSceneGLES3::light_instance_create(RID) {
	return _report_missing_family("light instance");
}

void RasterizerSceneGLES3::light_instance_set_transform(RID, const Transform &) {
}

void RasterizerSceneGLES3::light_instance_set_shadow_transform(RID, const CameraMatrix &, const Transform &, float, float, int, float) {
}

void RasterizerSceneGLES3::light_instance_mark_visible(RID) {
}

RID RasterizerSceneGLES3::reflection_atlas_create() {
	// Every viewport and scenario asks for one; none is needed before 3D lights.
	return RID();
}

void RasterizerSceneGLES3::reflection_atlas_set_size(RID, int) {
}

void RasterizerSceneGLES3::reflection_atlas_set_subdivision(RID, int) {
}

RID RasterizerSceneGLES3::reflection_probe_instance_create(RID) {
	return _report_missing_family("reflection probe instance");
}

void RasterizerSceneGLES3::reflection_probe_instance_set_transform(RID, const Transform &) {
}

void RasterizerSceneGLES3::reflection_probe_release_atlas_index(RID) {
}

bool RasterizerSceneGLES3::reflection_probe_instance_needs_redraw(RID) {
	return false;
}

bool RasterizerSceneGLES3::reflection_probe_instance_has_reflection(RID) {
	return false;
}

bool RasterizerSceneGLES3::reflection_probe_instance_begin_render(RID, RID) {
	return false;
}

bool RasterizerSceneGLES3::reflection_probe_instance_postprocess_step(RID) {
	return false;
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

void RasterizerSceneGLES3::render_scene(const Transform &, const CameraMatrix &, bool, InstanceBase **, int, RID *, int, RID *, int, RID, RID, RID, RID, int) {
}

void RasterizerSceneGLES3::render_shadow(RID, RID, int, InstanceBase **, int) {
}

void RasterizerSceneGLES3::set_debug_draw_mode(VisualServer::ViewportDebugDraw) {
}
