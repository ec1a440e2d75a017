#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/project_settings.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

// The renderer as a whole: start-up, the per-frame settings, freeing,
// environments and GI probe instances.

// --- Lifecycle ---

// Takes p_rid out of p_owner and deletes its record.
template <class T>
static void _release_record(RID_Owner<T> &p_owner, RID p_rid) {
	T *record = p_owner.getornull(p_rid);
	p_owner.release_rid(p_rid);
	memdelete(record);
}

template <class T>
static void _delete_owned(RID_Owner<T> &p_owner) {
	List<RID> owned;
	p_owner.get_owned_list(&owned);
	for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
		_release_record(p_owner, E->get());
	}
}

// The shell deletes this renderer before the storage, so the default
// records can still leave the storage's lists. GL objects are left to the
// context, which goes away with them.
RasterizerSceneGLES3::~RasterizerSceneGLES3() {
	if (storage) {
		const RID materials[] = { default_material, default_material_two_sided, default_world_coords_material,
			default_world_coords_material_two_sided, overdraw_material };
		for (const RID &rid : materials) {
			if (storage->material_owner.owns_rid(rid)) {
				_release_record(storage->material_owner, rid);
			}
		}
		const RID shaders[] = { default_shader, default_shader_two_sided, default_world_coords_shader,
			default_world_coords_shader_two_sided, overdraw_shader };
		for (const RID &rid : shaders) {
			if (storage->shader_owner.owns_rid(rid)) {
				_release_record(storage->shader_owner, rid);
			}
		}
	}
	// Records nobody freed are ours alone to delete.
	_delete_owned(environment_owner);
	_delete_owned(gi_probe_instance_owner);
}

void RasterizerSceneGLES3::initialize() {
	render_pass = 0;
	state.scene_shader.init();

	_create_default_materials();

	state.scene_ubo = _create_buffer(GL_UNIFORM_BUFFER, SCENE_UBO_SIZE);
	state.env_radiance_ubo = _create_buffer(GL_UNIFORM_BUFFER, ENV_RADIANCE_UBO_SIZE);

	render_list.max_elements = CLAMP(int(GLOBAL_DEF("rendering/limits/rendering/max_renderable_elements", int(RenderList::DEFAULT_MAX_ELEMENTS))), 1024, 1000000);

	_create_sky_array();
	render_list.init();

	state.cube_to_dp_shader.init();
	shadow_atlas_realloc_tolerance_msec = 500;

	_create_directional_shadow();
	_create_uniform_arrays();
	shadow_filter_mode = 0;

	int64_t immediate_size = int64_t(int(GLOBAL_DEF("rendering/limits/buffers/immediate_buffer_size_kb", 2048))) * 1024;
	state.immediate_buffer = _create_buffer(GL_ARRAY_BUFFER, MAX(immediate_size, int64_t(0)));
	glGenVertexArrays(1, &state.immediate_array);

	glEnable(GL_PROGRAM_POINT_SIZE);

	state.resolve_shader.init();
	state.ssr_shader.init();
	state.effect_blur_shader.init();
	state.sss_shader.init();
	state.ssao_minify_shader.init();
	state.ssao_shader.init();
	state.ssao_blur_shader.init();
	state.exposure_shader.init();
	state.tonemap_shader.init();

	_register_quality_settings();
	_create_exposure_chain();

	state.debug_draw = VisualServer::VIEWPORT_DEBUG_DRAW_DISABLED;
	glFrontFace(GL_CW);
}

void RasterizerSceneGLES3::iteration() {
	shadow_filter_mode = int(GLOBAL_GET("rendering/quality/shadows/filter_mode"));
	subsurface_scattering_follow_surface = GLOBAL_GET("rendering/quality/subsurface_scattering/follow_surface");
	subsurface_scattering_weight_samples = GLOBAL_GET("rendering/quality/subsurface_scattering/weight_samples");
	subsurface_scattering_quality = GLOBAL_GET("rendering/quality/subsurface_scattering/quality");
	subsurface_scattering_size = GLOBAL_GET("rendering/quality/subsurface_scattering/scale");
	state.scene_shader.set_conditional(SceneShaderGLES3::VCT_QUALITY_HIGH, GLOBAL_GET("rendering/quality/voxel_cone_tracing/high_quality"));
}

// --- Start-up steps ---

RasterizerSceneGLES3::UniformLimits RasterizerSceneGLES3::_uniform_limits(int64_t p_max_block_size) {
	UniformLimits limits;
	limits.lights = int(MIN(p_max_block_size / UBO_LIGHT_SIZE, int64_t(RenderList::MAX_LIGHTS)));
	limits.reflections = int(MIN(p_max_block_size / REFLECTION_UBO_RECORD_SIZE, int64_t(RenderList::MAX_REFLECTIONS)));
	limits.bones = int(MIN(p_max_block_size / SKELETON_BONE_SIZE, int64_t(MAX_SKELETON_BONES)));
	return limits;
}

uint32_t RasterizerSceneGLES3::_create_buffer(uint32_t p_target, int64_t p_size) {
	GLuint buffer = 0;
	glGenBuffers(1, &buffer);
	glBindBuffer(p_target, buffer);
	glBufferData(p_target, p_size, nullptr, GL_DYNAMIC_DRAW);
	glBindBuffer(p_target, 0);
	return buffer;
}

void RasterizerSceneGLES3::_create_default_materials() {
	struct Pair {
		RID *shader;
		RID *material;
		const char *code;
	};
	const Pair pairs[] = {
		{ &default_shader, &default_material, "shader_type spatial;\n" },
		{ &default_shader_two_sided, &default_material_two_sided, "shader_type spatial; render_mode cull_disabled;\n" },
		{ &default_world_coords_shader, &default_world_coords_material, "shader_type spatial; render_mode world_vertex_coords;\n" },
		{ &default_world_coords_shader_two_sided, &default_world_coords_material_two_sided, "shader_type spatial; render_mode cull_disabled,world_vertex_coords;\n" },
		{ &overdraw_shader, &overdraw_material, "shader_type spatial;\nrender_mode blend_add,unshaded;\n void fragment() { ALBEDO=vec3(0.4,0.8,0.8); ALPHA=0.2; }" },
	};
	for (const Pair &p : pairs) {
		*p.shader = storage->shader_create();
		storage->shader_set_code(*p.shader, p.code);
		*p.material = storage->material_create();
		storage->material_set_shader(*p.material, *p.shader);
	}
}

void RasterizerSceneGLES3::_create_sky_array() {
	state.sky_verts = _create_buffer(GL_ARRAY_BUFFER, 96);
	glGenVertexArrays(1, &state.sky_array);
	glBindVertexArray(state.sky_array);
	glBindBuffer(GL_ARRAY_BUFFER, state.sky_verts);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void *>(uintptr_t(12)));
	glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

static const GLenum _cube_faces[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X, GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, GL_TEXTURE_CUBE_MAP_POSITIVE_Z
};

static void _set_texture_params(GLenum p_target, GLint p_filter, bool p_wrap_r) {
	glTexParameteri(p_target, GL_TEXTURE_MIN_FILTER, p_filter);
	glTexParameteri(p_target, GL_TEXTURE_MAG_FILTER, p_filter);
	glTexParameteri(p_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(p_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	if (p_wrap_r) {
		glTexParameteri(p_target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	}
}

// A cube map of p_size texels a side, every face allocated, nearest and
// clamped; left bound on the active unit.
static GLuint _create_cubemap(int p_size, GLenum p_internal, GLenum p_format, GLenum p_type) {
	GLuint cubemap = 0;
	glGenTextures(1, &cubemap);
	glBindTexture(GL_TEXTURE_CUBE_MAP, cubemap);
	for (int i = 0; i < 6; i++) {
		glTexImage2D(_cube_faces[i], 0, p_internal, p_size, p_size, 0, p_format, p_type, nullptr);
	}
	_set_texture_params(GL_TEXTURE_CUBE_MAP, GL_NEAREST, true);
	return cubemap;
}

// One framebuffer a face of p_cubemap, attached at p_attachment, sharing
// the 2D depth texture p_depth when there is one; the last is left bound.
static void _create_face_fbos(GLuint p_cubemap, GLenum p_attachment, GLuint p_depth, uint32_t r_fbos[6]) {
	glGenFramebuffers(6, r_fbos);
	for (int i = 0; i < 6; i++) {
		glBindFramebuffer(GL_FRAMEBUFFER, r_fbos[i]);
		glFramebufferTexture2D(GL_FRAMEBUFFER, p_attachment, _cube_faces[i], p_cubemap, 0);
		if (p_depth) {
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, p_depth, 0);
		}
		GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
		ERR_CONTINUE(status != GL_FRAMEBUFFER_COMPLETE);
	}
}

void RasterizerSceneGLES3::_create_shadow_cubemaps() {
	glActiveTexture(GL_TEXTURE0);
	for (int size = 512; size >= 32; size >>= 1) {
		ShadowCubeMap cube;
		cube.size = size;
		cube.cubemap = _create_cubemap(size, GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT);
		_create_face_fbos(cube.cubemap, GL_DEPTH_ATTACHMENT, 0, cube.fbo_id);
		shadow_cubemaps.push_back(cube);
	}
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

void RasterizerSceneGLES3::_create_directional_shadow() {
	directional_shadow.light_count = 0;
	int size = int(GLOBAL_GET("rendering/quality/directional_shadow/size"));
	directional_shadow.size = int(next_power_of_2(uint32_t(MAX(size, 0))));
}

namespace {

// Storage made on first use is made in the middle of a frame: put back the
// bindings and viewport that making it changes. The write masks are opened
// meanwhile, so the clears that give new storage its first contents work
// whatever the frame had set.
struct KeptBindings {
	GLint framebuffer = 0;
	GLint active_unit = 0;
	GLint texture = 0;
	GLint cube_texture = 0;
	GLint viewport[4] = {};
	GLboolean scissor = GL_FALSE;
	GLfloat clear_color[4] = {};
	GLfloat clear_depth = 1.0f;
	GLboolean depth_mask = GL_TRUE;
	GLboolean color_mask[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };

	KeptBindings() {
		glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
		glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
		glDepthMask(GL_TRUE);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		scissor = glIsEnabled(GL_SCISSOR_TEST);
		glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
		glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear_depth);
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
		glGetIntegerv(GL_ACTIVE_TEXTURE, &active_unit);
		glActiveTexture(GL_TEXTURE0);
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
		glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &cube_texture);
		glActiveTexture(GLenum(active_unit));
		glGetIntegerv(GL_VIEWPORT, viewport);
	}
	~KeptBindings() {
		glBindFramebuffer(GL_FRAMEBUFFER, GLuint(framebuffer));
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, GLuint(texture));
		glBindTexture(GL_TEXTURE_CUBE_MAP, GLuint(cube_texture));
		glActiveTexture(GLenum(active_unit));
		glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
		if (scissor) {
			glEnable(GL_SCISSOR_TEST);
		} else {
			glDisable(GL_SCISSOR_TEST);
		}
		glClearColor(clear_color[0], clear_color[1], clear_color[2], clear_color[3]);
		glClearDepth(clear_depth);
		glDepthMask(depth_mask);
		glColorMask(color_mask[0], color_mask[1], color_mask[2], color_mask[3]);
	}
};

} // namespace

void RasterizerSceneGLES3::_ensure_shadow_atlas_texture(ShadowAtlas *p_atlas) {
	if (!p_atlas || p_atlas->fbo || p_atlas->size <= 0) {
		return;
	}
	KeptBindings kept;
	_make_atlas_texture(p_atlas);
}

void RasterizerSceneGLES3::_ensure_reflection_atlas_texture(ReflectionAtlas *p_atlas) {
	if (!p_atlas || p_atlas->color || p_atlas->size <= 0) {
		return;
	}
	KeptBindings kept;
	_reflection_atlas_allocate(p_atlas);
}

void RasterizerSceneGLES3::_ensure_shadow_cubemaps() {
	if (!shadow_cubemaps.empty()) {
		return;
	}
	KeptBindings kept;
	_create_shadow_cubemaps();
}

void RasterizerSceneGLES3::_ensure_reflection_cubemaps() {
	if (!reflection_cubemaps.empty()) {
		return;
	}
	KeptBindings kept;
	_create_reflection_cubemaps();
}

void RasterizerSceneGLES3::_ensure_directional_shadow() {
	if (directional_shadow.fbo) {
		return;
	}
	KeptBindings kept;
	glActiveTexture(GL_TEXTURE0);
	glGenFramebuffers(1, &directional_shadow.fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, directional_shadow.fbo);
	glGenTextures(1, &directional_shadow.depth);
	glBindTexture(GL_TEXTURE_2D, directional_shadow.depth);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, directional_shadow.size, directional_shadow.size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	_set_texture_params(GL_TEXTURE_2D, GL_LINEAR, true);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, directional_shadow.depth, 0);
	if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
		ERR_PRINT("Directional shadow framebuffer status invalid");
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

void RasterizerSceneGLES3::_create_uniform_arrays() {
	GLint64 max_block_size = 0;
	glGetInteger64v(GL_MAX_UNIFORM_BLOCK_SIZE, &max_block_size);
	UniformLimits limits = _uniform_limits(max_block_size);

	state.ubo_light_size = UBO_LIGHT_SIZE;
	state.max_ubo_lights = limits.lights;
	int light_bytes = state.max_ubo_lights * state.ubo_light_size;
	state.spot_array_tmp.resize(light_bytes);
	state.omni_array_tmp.resize(light_bytes);
	state.spot_array_ubo = _create_buffer(GL_UNIFORM_BUFFER, light_bytes);
	state.omni_array_ubo = _create_buffer(GL_UNIFORM_BUFFER, light_bytes);
	state.directional_ubo = _create_buffer(GL_UNIFORM_BUFFER, DIRECTIONAL_UBO_SIZE);
	state.max_forward_lights_per_object = MAX_FORWARD_LIGHTS;
	state.scene_shader.add_custom_define("#define MAX_LIGHT_DATA_STRUCTS " + itos(state.max_ubo_lights) + "\n");
	state.scene_shader.add_custom_define("#define MAX_FORWARD_LIGHTS " + itos(state.max_forward_lights_per_object) + "\n");

	state.max_ubo_reflections = limits.reflections;
	int reflection_bytes = state.max_ubo_reflections * REFLECTION_UBO_RECORD_SIZE;
	state.reflection_array_tmp.resize(reflection_bytes);
	state.reflection_array_ubo = _create_buffer(GL_UNIFORM_BUFFER, reflection_bytes);
	state.scene_shader.add_custom_define("#define MAX_REFLECTION_DATA_STRUCTS " + itos(state.max_ubo_reflections) + "\n");

	state.max_skeleton_bones = limits.bones;
	state.scene_shader.add_custom_define("#define MAX_SKELETON_BONES " + itos(state.max_skeleton_bones) + "\n");
}

void RasterizerSceneGLES3::_create_reflection_cubemaps() {
	glActiveTexture(GL_TEXTURE0);
	for (int size = 512; size >= 32; size >>= 1) {
		ReflectionCubeMap cube;
		cube.size = size;
		glGenTextures(1, &cube.depth);
		glBindTexture(GL_TEXTURE_2D, cube.depth);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		_set_texture_params(GL_TEXTURE_2D, GL_NEAREST, false);

		cube.cubemap = _create_cubemap(size, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT);
		_create_face_fbos(cube.cubemap, GL_COLOR_ATTACHMENT0, cube.depth, cube.fbo_id);
		reflection_cubemaps.push_back(cube);
	}
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

void RasterizerSceneGLES3::_register_quality_settings() {
	ProjectSettings *settings = ProjectSettings::get_singleton();
	GLOBAL_DEF("rendering/quality/subsurface_scattering/quality", 1);
	settings->set_custom_property_info("rendering/quality/subsurface_scattering/quality", PropertyInfo(Variant::INT, "rendering/quality/subsurface_scattering/quality", PROPERTY_HINT_ENUM, "Low,Medium,High"));
	GLOBAL_DEF("rendering/quality/subsurface_scattering/scale", 1.0);
	settings->set_custom_property_info("rendering/quality/subsurface_scattering/scale", PropertyInfo(Variant::REAL, "rendering/quality/subsurface_scattering/scale", PROPERTY_HINT_RANGE, "0.01,8,0.01"));
	GLOBAL_DEF("rendering/quality/subsurface_scattering/follow_surface", false);
	GLOBAL_DEF("rendering/quality/subsurface_scattering/weight_samples", true);
	GLOBAL_DEF("rendering/quality/voxel_cone_tracing/high_quality", true);
}

void RasterizerSceneGLES3::_create_exposure_chain() {
	for (int size = 243; size >= 1; size /= 3) {
		RasterizerStorageGLES3::RenderTarget::Exposure level;
		glGenFramebuffers(1, &level.fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, level.fbo);
		glGenTextures(1, &level.color);
		glBindTexture(GL_TEXTURE_2D, level.color);
		glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, size, size, 0, GL_RED, GL_FLOAT, nullptr);
		_set_texture_params(GL_TEXTURE_2D, GL_NEAREST, false);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, level.color, 0);
		state.exposure_shrink.push_back(level);
		GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
		ERR_CONTINUE(status != GL_FRAMEBUFFER_COMPLETE);
	}
	state.exposure_shrink_size = 243;
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
}

// --- Generic operations ---

// Every record type this renderer makes is released here; environments
// come last, as the visual server offers a RID to us after its own owners.
void RasterizerSceneGLES3::_free_light_instance(RID p_rid) {
	_light_instance_release_shadow_slots(p_rid);
	_release_record(light_instance_owner, p_rid);
}

bool RasterizerSceneGLES3::free(RID p_rid) {
	if (light_instance_owner.owns_rid(p_rid)) {
		_free_light_instance(p_rid);
		return true;
	}
	if (shadow_atlas_owner.owns_rid(p_rid)) {
		shadow_atlas_set_size(p_rid, 0);
		_release_record(shadow_atlas_owner, p_rid);
		return true;
	}
	if (reflection_atlas_owner.owns_rid(p_rid)) {
		reflection_atlas_set_size(p_rid, 0);
		_release_record(reflection_atlas_owner, p_rid);
		return true;
	}
	if (reflection_probe_instance_owner.owns_rid(p_rid)) {
		reflection_probe_release_atlas_index(p_rid);
		_release_record(reflection_probe_instance_owner, p_rid);
		return true;
	}
	if (gi_probe_instance_owner.owns_rid(p_rid)) {
		_release_record(gi_probe_instance_owner, p_rid);
		return true;
	}
	if (environment_owner.owns_rid(p_rid)) {
		_release_record(environment_owner, p_rid);
		return true;
	}
	return false;
}

void RasterizerSceneGLES3::set_scene_pass(uint64_t p_pass) {
	scene_pass = p_pass;
}

void RasterizerSceneGLES3::set_debug_draw_mode(VisualServer::ViewportDebugDraw p_debug_draw) {
	state.debug_draw = p_debug_draw;
}

// --- Environments ---

RID RasterizerSceneGLES3::environment_create() {
	Environment *env = memnew(Environment);
	return environment_owner.create_rid(env);
}

void RasterizerSceneGLES3::environment_set_background(RID p_env, VisualServer::EnvironmentBG p_bg) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->bg_mode = p_bg;
}

void RasterizerSceneGLES3::environment_set_sky(RID p_env, RID p_sky) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->sky = p_sky;
}

void RasterizerSceneGLES3::environment_set_sky_custom_fov(RID p_env, float p_scale) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->sky_custom_fov = p_scale;
}

void RasterizerSceneGLES3::environment_set_bg_color(RID p_env, const Color &p_color) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->bg_color = p_color;
}

void RasterizerSceneGLES3::environment_set_bg_energy(RID p_env, float p_energy) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->bg_energy = p_energy;
}

void RasterizerSceneGLES3::environment_set_canvas_max_layer(RID p_env, int p_max_layer) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->canvas_max_layer = p_max_layer;
}

void RasterizerSceneGLES3::environment_set_ambient_light(RID p_env, const Color &p_color, float p_energy, float p_sky_contribution) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->ambient_color = p_color;
	env->ambient_energy = p_energy;
	env->ambient_sky_contribution = p_sky_contribution;
}

void RasterizerSceneGLES3::environment_set_dof_blur_near(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VisualServer::EnvironmentDOFBlurQuality p_quality) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->dof_blur_near_enabled = p_enable;
	env->dof_blur_near_distance = p_distance;
	env->dof_blur_near_transition = p_transition;
	env->dof_blur_near_amount = p_far_amount;
	env->dof_blur_near_quality = p_quality;
}

void RasterizerSceneGLES3::environment_set_dof_blur_far(RID p_env, bool p_enable, float p_distance, float p_transition, float p_far_amount, VisualServer::EnvironmentDOFBlurQuality p_quality) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->dof_blur_far_enabled = p_enable;
	env->dof_blur_far_distance = p_distance;
	env->dof_blur_far_transition = p_transition;
	env->dof_blur_far_amount = p_far_amount;
	env->dof_blur_far_quality = p_quality;
}

void RasterizerSceneGLES3::environment_set_glow(RID p_env, bool p_enable, int p_level_flags, float p_intensity, float p_strength, float p_bloom_threshold, VisualServer::EnvironmentGlowBlendMode p_blend_mode, float p_hdr_bleed_threshold, float p_hdr_bleed_scale, bool p_bicubic_upscale) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->glow_enabled = p_enable;
	env->glow_levels = p_level_flags;
	env->glow_intensity = p_intensity;
	env->glow_strength = p_strength;
	env->glow_bloom = p_bloom_threshold;
	env->glow_blend_mode = p_blend_mode;
	env->glow_hdr_bleed_threshold = p_hdr_bleed_threshold;
	env->glow_hdr_bleed_scale = p_hdr_bleed_scale;
	env->glow_bicubic_upscale = p_bicubic_upscale;
}

// The gradient-texture form is kept for the interface only; fog is set
// through the colour form.
void RasterizerSceneGLES3::environment_set_fog(RID, bool, float, float, RID) {
}

void RasterizerSceneGLES3::environment_set_ssr(RID p_env, bool p_enable, int p_max_steps, float p_fade_in, float p_fade_out, float p_depth_tolerance, bool p_roughness) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->ssr_enabled = p_enable;
	env->ssr_max_steps = p_max_steps;
	env->ssr_fade_in = p_fade_in;
	env->ssr_fade_out = p_fade_out;
	env->ssr_depth_tolerance = p_depth_tolerance;
	env->ssr_roughness = p_roughness;
}

void RasterizerSceneGLES3::environment_set_ssao(RID p_env, bool p_enable, float p_radius, float p_intensity, float p_radius2, float p_intensity2, float p_bias, float p_light_affect, const Color &p_color, VisualServer::EnvironmentSSAOQuality p_quality, VisualServer::EnvironmentSSAOBlur p_blur, float p_bilateral_sharpness) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->ssao_enabled = p_enable;
	env->ssao_radius = p_radius;
	env->ssao_intensity = p_intensity;
	env->ssao_radius2 = p_radius2;
	env->ssao_intensity2 = p_intensity2;
	env->ssao_bias = p_bias;
	env->ssao_light_affect = p_light_affect;
	env->ssao_color = p_color;
	env->ssao_quality = p_quality;
	env->ssao_blur = p_blur;
	env->ssao_edge_sharpness = p_bilateral_sharpness;
}

void RasterizerSceneGLES3::environment_set_tonemap(RID p_env, VisualServer::EnvironmentToneMapper p_tone_mapper, float p_exposure, float p_white, bool p_auto_exposure, float p_min_luminance, float p_max_luminance, float p_auto_exp_speed, float p_auto_exp_grey) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->tone_mapper = p_tone_mapper;
	env->tone_mapper_exposure = p_exposure;
	env->tone_mapper_exposure_white = p_white;
	env->auto_exposure = p_auto_exposure;
	env->auto_exposure_min = p_min_luminance;
	env->auto_exposure_max = p_max_luminance;
	env->auto_exposure_speed = p_auto_exp_speed;
	env->auto_exposure_grey = p_auto_exp_grey;
}

void RasterizerSceneGLES3::environment_set_adjustment(RID p_env, bool p_enable, float p_brightness, float p_contrast, float p_saturation, RID p_ramp) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->adjustments_enabled = p_enable;
	env->adjustments_brightness = p_brightness;
	env->adjustments_contrast = p_contrast;
	env->adjustments_saturation = p_saturation;
	env->color_correction = p_ramp;
}

void RasterizerSceneGLES3::environment_set_fog(RID p_env, bool p_enable, const Color &p_color, const Color &p_sun_color, float p_sun_amount) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->fog_enabled = p_enable;
	env->fog_color = p_color;
	env->fog_sun_color = p_sun_color;
	env->fog_sun_amount = p_sun_amount;
}

void RasterizerSceneGLES3::environment_set_fog_depth(RID p_env, bool p_enable, float p_depth_begin, float p_depth_curve, bool p_transmit, float p_transmit_curve) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->fog_depth_enabled = p_enable;
	env->fog_depth_begin = p_depth_begin;
	env->fog_depth_curve = p_depth_curve;
	env->fog_transmit_enabled = p_transmit;
	env->fog_transmit_curve = p_transmit_curve;
}

void RasterizerSceneGLES3::environment_set_fog_height(RID p_env, bool p_enable, float p_min_height, float p_max_height, float p_height_curve) {
	Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND(!env);
	env->fog_height_enabled = p_enable;
	env->fog_height_min = p_min_height;
	env->fog_height_max = p_max_height;
	env->fog_height_curve = p_height_curve;
}

bool RasterizerSceneGLES3::is_environment(RID p_env) {
	return environment_owner.owns_rid(p_env);
}

VisualServer::EnvironmentBG RasterizerSceneGLES3::environment_get_background(RID p_env) {
	const Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND_V(!env, VisualServer::ENV_BG_MAX);
	return env->bg_mode;
}

int RasterizerSceneGLES3::environment_get_canvas_max_layer(RID p_env) {
	const Environment *env = environment_owner.getornull(p_env);
	ERR_FAIL_COND_V(!env, -1);
	return env->canvas_max_layer;
}

// --- GI probe instances ---

RID RasterizerSceneGLES3::gi_probe_instance_create() {
	GIProbeInstance *gipi = memnew(GIProbeInstance);
	return gi_probe_instance_owner.create_rid(gipi);
}

void RasterizerSceneGLES3::gi_probe_instance_set_light_data(RID p_probe, RID p_base, RID p_data) {
	GIProbeInstance *gipi = gi_probe_instance_owner.getornull(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->data = p_data;
	gipi->probe = storage->gi_probe_owner.getornull(p_base);
	if (!p_data.is_valid()) {
		// The cached texture values stay as they were.
		return;
	}
	const RasterizerStorageGLES3::GIProbeData *gipd = storage->gi_probe_data_owner.getornull(p_data);
	ERR_FAIL_COND(!gipd);
	gipi->texture = gipd->tex_id;
	gipi->texel_size = Vector3(1.0 / gipd->width, 1.0 / gipd->height, 1.0 / gipd->depth);
}

void RasterizerSceneGLES3::gi_probe_instance_set_transform_to_data(RID p_probe, const Transform &p_xform) {
	GIProbeInstance *gipi = gi_probe_instance_owner.getornull(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->transform_to_data = p_xform;
}

void RasterizerSceneGLES3::gi_probe_instance_set_bounds(RID p_probe, const Vector3 &p_bounds) {
	GIProbeInstance *gipi = gi_probe_instance_owner.getornull(p_probe);
	ERR_FAIL_COND(!gipi);
	gipi->bounds = p_bounds;
}
