#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// The scene and shadow passes: the fixed order of steps through which the
// visual server has one camera view, one probe face or one shadow map drawn.

typedef RasterizerStorageGLES3 Storage;

// Units counted back from the last one the context offers.
enum {
	UNIT_REFLECTION_ATLAS = 3,
	UNIT_SHADOW_ATLAS = 5,
	UNIT_SCREEN_TEXTURE = 7,
	UNIT_DEPTH_BUFFER = 8,
};

static void _bind_unit_from_last(const Storage *p_storage, int p_from_last, uint32_t p_target, uint32_t p_texture) {
	glActiveTexture(GL_TEXTURE0 + p_storage->config.max_texture_image_units - p_from_last);
	glBindTexture(p_target, p_texture);
}

static bool _has_chain(const Storage::RenderTarget *p_rt, int p_chain) {
	return p_rt && p_rt->effects.mip_maps[p_chain].sizes.size() > 0;
}

// --- Scene pass ---

void RasterizerSceneGLES3::render_scene(const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_ortogonal, InstanceBase **p_cull_result, int p_cull_count, RID *p_light_cull_result, int p_light_cull_count, RID *p_reflection_probe_cull_result, int p_reflection_probe_cull_count, RID p_environment, RID p_shadow_atlas, RID p_reflection_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	(void)p_cam_ortogonal; // the projection says it
	render_pass++;
	storage->info.render.object_count += p_cull_count;

	SceneView view;
	view.cam_transform = p_cam_transform;
	view.cam_projection = p_cam_projection;
	// A camera or scenario may still name an environment freed since: the
	// view is drawn without one, as the viewport treats it.
	view.env = environment_owner.owns_rid(p_environment) ? environment_owner.getornull(p_environment) : nullptr;
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.getornull(p_shadow_atlas);
	ReflectionAtlas *reflection_atlas = reflection_atlas_owner.getornull(p_reflection_atlas);
	view.shadows = shadow_atlas && shadow_atlas->size > 0;
	_ensure_directional_shadow();
	_ensure_shadow_atlas_texture(shadow_atlas);
	_ensure_reflection_atlas_texture(reflection_atlas);

	// Checked before anything is drawn.
	const bool probe = p_reflection_probe.is_valid();
	if (probe) {
		ReflectionProbeInstance *probe_instance = reflection_probe_instance_owner.getornull(p_reflection_probe);
		ERR_FAIL_COND(!probe_instance);
		ReflectionAtlas *ref_atlas = reflection_atlas_owner.getornull(probe_instance->atlas);
		ERR_FAIL_COND(!ref_atlas);
		_ensure_reflection_cubemaps();
		ERR_FAIL_COND(ref_atlas->subdiv <= 0 || reflection_cubemaps.empty());
		ERR_FAIL_INDEX(p_reflection_probe_pass, 6);
		_ensure_reflection_atlas_texture(ref_atlas);
		view.probe_atlas = ref_atlas;
		view.probe_face = p_reflection_probe_pass;
	} else {
		Storage::RenderTarget *rt = storage->frame.current_rt;
		ERR_FAIL_COND(!rt);
	}

	_scene_bind_atlases(shadow_atlas, reflection_atlas);
	_scene_fill_scene_data(p_cam_projection, probe);
	_setup_environment(view.env, p_cam_projection, p_cam_transform);
	glDepthFunc(GL_LEQUAL);
	state.used_contact_shadows = true;
	const bool depth_cleared = !probe && _scene_depth_prepass(p_cull_result, p_cull_count, p_cam_transform, p_cam_projection);

	const Transform cam_inverse = p_cam_transform.affine_inverse();
	_setup_lights(p_light_cull_result, p_light_cull_count, cam_inverse, p_cam_projection, p_shadow_atlas);
	_setup_reflections(p_reflection_probe_cull_result, p_reflection_probe_cull_count, cam_inverse, p_cam_projection, p_reflection_atlas, view.env);
	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, false, false);

	_scene_opaque(view, depth_cleared);
	_scene_sky_and_effects(view);
	_scene_transparent(view);
	if (probe) {
		return; // probe faces are filtered, not post-processed
	}
	_post_process(view.env, p_cam_projection);
}

void RasterizerSceneGLES3::_scene_opaque(SceneView &r_view, bool p_depth_cleared) {
	glEnable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);

	r_view.use_mrt = _scene_bind_target(r_view.env, r_view.probe_atlas, r_view.probe_face);
	_scene_clear(r_view.env, r_view.probe_atlas != nullptr, p_depth_cleared);
	r_view.radiance_tex = _scene_background(r_view.env, &r_view.sky);

	const Storage::RenderTarget *rt = storage->frame.current_rt;
	glBlendEquation(GL_FUNC_ADD);
	if (rt && rt->flags[Storage::RENDER_TARGET_TRANSPARENT]) {
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
		glEnable(GL_BLEND);
	} else {
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		glDisable(GL_BLEND);
	}

	render_list.sort_by_key(false);
	_scene_render_lit(false, r_view);

	state.scene_shader.set_conditional(SceneShaderGLES3::USE_MULTIPLE_RENDER_TARGETS, false);
	if (r_view.use_mrt) {
		GLenum only_first = GL_COLOR_ATTACHMENT0;
		glDrawBuffers(1, &only_first);
	}
}

void RasterizerSceneGLES3::_scene_sky_and_effects(const SceneView &p_view) {
	Storage::RenderTarget *rt = storage->frame.current_rt;
	const Environment *env = p_view.env;
	const bool overdraw = state.debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_OVERDRAW;
	const bool transparent_rt = rt && rt->flags[Storage::RENDER_TARGET_TRANSPARENT];
	if (env && env->bg_mode == VisualServer::ENV_BG_SKY && !transparent_rt && !overdraw && p_view.sky && p_view.sky->panorama.is_valid()) {
		_draw_sky(p_view.sky, p_view.cam_projection, p_view.cam_transform, false, env->sky_custom_fov, env->bg_energy);
	}

	// Only a view with a chain has a screen texture to give.
	const bool screen_texture = rt && rt->buffers.active && state.used_screen_texture && _has_chain(rt, 0);
	if (p_view.use_mrt) {
		_render_mrts(p_view.env, p_view.cam_projection);
	} else if (screen_texture) {
		_scene_copy_screen_texture();
	}
	if (screen_texture) {
		_bind_unit_from_last(storage, UNIT_SCREEN_TEXTURE, GL_TEXTURE_2D, rt->effects.mip_maps[0].color);
	}
}

void RasterizerSceneGLES3::_scene_transparent(const SceneView &p_view) {
	glEnable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	render_list.sort_by_reverse_depth_and_priority(true);
	_scene_render_lit(true, p_view);
}

void RasterizerSceneGLES3::_scene_bind_atlases(ShadowAtlas *p_shadow_atlas, ReflectionAtlas *p_reflection_atlas) {
	if (p_shadow_atlas && p_shadow_atlas->size > 0) {
		_bind_unit_from_last(storage, UNIT_SHADOW_ATLAS, GL_TEXTURE_2D, p_shadow_atlas->depth);
		// The scene program samples it with comparison.
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LESS);
		state.scene_data.shadow_atlas_pixel_size[0] = 1.0 / p_shadow_atlas->size;
		state.scene_data.shadow_atlas_pixel_size[1] = 1.0 / p_shadow_atlas->size;
	}
	if (p_reflection_atlas && p_reflection_atlas->size > 0) {
		_bind_unit_from_last(storage, UNIT_REFLECTION_ATLAS, GL_TEXTURE_2D, p_reflection_atlas->color);
	}
}

void RasterizerSceneGLES3::_scene_fill_scene_data(const CameraMatrix &p_cam_projection, bool p_probe) {
	State::SceneDataUBO &sd = state.scene_data;
	sd.reflection_multiplier = p_probe ? 0.0 : 1.0;
	sd.subsurface_scatter_width = subsurface_scattering_size;
	sd.z_offset = 0;
	sd.z_slope_scale = 0;
	sd.shadow_dual_paraboloid_render_zfar = 0;
	sd.shadow_dual_paraboloid_render_side = 0;

	real_t vp_w = 0;
	real_t vp_h = 0;
	p_cam_projection.get_viewport_size(vp_w, vp_h);
	sd.viewport_size[0] = vp_w;
	sd.viewport_size[1] = vp_h;

	const Storage::RenderTarget *rt = storage->frame.current_rt;
	if (rt && rt->width > 0 && rt->height > 0) {
		sd.screen_pixel_size[0] = 1.0 / rt->width;
		sd.screen_pixel_size[1] = 1.0 / rt->height;
	}
}

bool RasterizerSceneGLES3::_scene_depth_prepass(InstanceBase **p_cull_result, int p_cull_count, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection) {
	Storage::RenderTarget *rt = storage->frame.current_rt;
	// The pre-pass draws into the 3D buffers: a target without them
	// clears and draws depth in the colour pass instead.
	if (storage->config.no_depth_prepass || !rt || !rt->buffers.active || state.debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_OVERDRAW) {
		return false;
	}

	glDisable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	glDrawBuffers(0, nullptr);
	glViewport(0, 0, rt->width, rt->height);
	glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
	glClearDepth(1.0);
	glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, true, false);
	render_list.sort_by_key(false);
	state.scene_shader.set_conditional(SceneShaderGLES3::RENDER_DEPTH, true);
	_render_list(render_list.elements, render_list.element_count, p_cam_transform, p_cam_projection, 0, false, false, true, false, false);
	state.scene_shader.set_conditional(SceneShaderGLES3::RENDER_DEPTH, false);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);

	if (state.used_contact_shadows) {
		glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->buffers.fbo);
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, rt->fbo);
		glBlitFramebuffer(0, 0, rt->width, rt->height, 0, 0, rt->width, rt->height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
		_bind_unit_from_last(storage, UNIT_DEPTH_BUFFER, GL_TEXTURE_2D, rt->depth);
	}

	render_pass++;
	return true;
}

bool RasterizerSceneGLES3::_scene_bind_target(Environment *p_env, ReflectionAtlas *p_probe_atlas, int p_face) {
	SceneShaderGLES3 &shader = state.scene_shader;
	if (p_probe_atlas) {
		int cube = _get_reflection_cubemap_index(p_probe_atlas->size / p_probe_atlas->subdiv);
		const ReflectionCubeMap &map = reflection_cubemaps[cube];
		glBindFramebuffer(GL_FRAMEBUFFER, map.fbo_id[p_face]);
		shader.set_conditional(SceneShaderGLES3::USE_MULTIPLE_RENDER_TARGETS, false);
		glViewport(0, 0, map.size, map.size);
		return false;
	}

	Storage::RenderTarget *rt = storage->frame.current_rt;
	const bool use_mrt = p_env && (state.used_sss || p_env->ssao_enabled || p_env->ssr_enabled) && !rt->flags[Storage::RENDER_TARGET_TRANSPARENT] && !rt->flags[Storage::RENDER_TARGET_NO_3D_EFFECTS] && rt->buffers.effects_active && state.debug_draw != VisualServer::VIEWPORT_DEBUG_DRAW_OVERDRAW && p_env->bg_mode != VisualServer::ENV_BG_CANVAS && p_env->bg_mode != VisualServer::ENV_BG_KEEP;

	glViewport(0, 0, rt->width, rt->height);
	if (use_mrt) {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
		shader.set_conditional(SceneShaderGLES3::USE_MULTIPLE_RENDER_TARGETS, true);
		const GLenum buffers[4] = { GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3 };
		const int count = state.used_sss ? 4 : 3;
		glDrawBuffers(count, buffers);
		const float black[4] = { 0, 0, 0, 0 };
		for (int i = 1; i < count; i++) {
			glClearBufferfv(GL_COLOR, i, black);
		}
		return true;
	}

	// A target too small for a mip chain draws straight into its own
	// framebuffer.
	if (rt->buffers.active) {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	} else if (_has_chain(rt, 0)) {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
	} else {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	}
	shader.set_conditional(SceneShaderGLES3::USE_MULTIPLE_RENDER_TARGETS, false);
	GLenum first = GL_COLOR_ATTACHMENT0;
	glDrawBuffers(1, &first);
	return false;
}

void RasterizerSceneGLES3::_scene_clear(Environment *p_env, bool p_probe, bool p_depth_cleared) {
	if (!p_depth_cleared) {
		glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0, 0);
	}

	const Storage::RenderTarget *rt = storage->frame.current_rt;
	const bool overdraw = state.debug_draw == VisualServer::VIEWPORT_DEBUG_DRAW_OVERDRAW;
	Color clear_color(0, 0, 0, 0);
	if (overdraw || (!p_probe && rt && rt->flags[Storage::RENDER_TARGET_TRANSPARENT])) {
		// stays transparent black
	} else if (!p_env || p_env->bg_mode == VisualServer::ENV_BG_CLEAR_COLOR) {
		if (storage->frame.clear_request) {
			clear_color = storage->frame.clear_request_color.to_linear();
		}
	} else if (p_env->bg_mode == VisualServer::ENV_BG_COLOR || p_env->bg_mode == VisualServer::ENV_BG_COLOR_SKY || p_env->bg_mode == VisualServer::ENV_BG_CANVAS) {
		clear_color = p_env->bg_color.to_linear();
	}
	storage->frame.clear_request = false;

	if (p_env && p_env->bg_mode == VisualServer::ENV_BG_KEEP) {
		return;
	}
	const float c[4] = { clear_color.r, clear_color.g, clear_color.b, clear_color.a };
	glClearBufferfv(GL_COLOR, 0, c);
}

uint32_t RasterizerSceneGLES3::_scene_background(Environment *p_env, Storage::Sky **r_sky) {
	*r_sky = nullptr;
	if (!p_env) {
		return 0;
	}
	if (p_env->bg_mode == VisualServer::ENV_BG_SKY || p_env->bg_mode == VisualServer::ENV_BG_COLOR_SKY) {
		*r_sky = storage->sky_owner.getornull(p_env->sky);
		return *r_sky ? (*r_sky)->radiance : 0;
	}

	const Storage::RenderTarget *rt = storage->frame.current_rt;
	if (p_env->bg_mode != VisualServer::ENV_BG_CANVAS || !rt) {
		return 0;
	}
	glDisable(GL_BLEND);
	glDepthMask(GL_FALSE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, rt->color);
	CopyShaderGLES3 &copy = storage->copy;
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, true);
	copy.set_conditional(CopyShaderGLES3::SRGB_TO_LINEAR, true);
	copy.bind();
	_copy_screen();
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, false);
	copy.set_conditional(CopyShaderGLES3::SRGB_TO_LINEAR, false);
	glEnable(GL_BLEND);
	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glEnable(GL_CULL_FACE);
	return 0;
}

void RasterizerSceneGLES3::_scene_render_lit(bool p_alpha, const SceneView &p_view) {
	RenderList::Element **elements = p_alpha ? render_list.elements + render_list.max_elements - render_list.alpha_element_count : render_list.elements;
	const int count = p_alpha ? render_list.alpha_element_count : render_list.element_count;

	if (state.directional_light_count == 0) {
		state.directional_light = nullptr;
		_render_list(elements, count, p_view.cam_transform, p_view.cam_projection, p_view.radiance_tex, false, p_alpha, false, false, p_view.shadows);
		return;
	}
	const Transform cam_inverse = p_view.cam_transform.affine_inverse();
	for (int i = 0; i < state.directional_light_count; i++) {
		state.directional_light = state.directional_lights[i];
		if (i > 0 && !p_alpha) {
			glEnable(GL_BLEND);
		}
		// A light whose shadow pass found no rectangle is drawn unshadowed.
		const bool shadowed = p_view.shadows && !state.directional_light->directional_rect.has_no_area();
		_setup_directional_light(i, cam_inverse, shadowed);
		_render_list(elements, count, p_view.cam_transform, p_view.cam_projection, p_view.radiance_tex, false, p_alpha, false, i > 0, shadowed);
	}
}

void RasterizerSceneGLES3::_scene_copy_screen_texture() {
	Storage::RenderTarget *rt = storage->frame.current_rt;
	glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->buffers.fbo);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
	glBlitFramebuffer(0, 0, rt->width, rt->height, 0, 0, rt->width, rt->height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	_blur_effect_buffer();
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	glViewport(0, 0, rt->width, rt->height);
}

// --- Shadow pass ---

void RasterizerSceneGLES3::render_shadow(RID p_light, RID p_shadow_atlas, int p_pass, InstanceBase **p_cull_result, int p_cull_count) {
	render_pass++;
	state.directional_light = nullptr;

	LightInstance *light_instance = light_instance_owner.getornull(p_light);
	ERR_FAIL_COND(!light_instance);
	Storage::Light *light = storage->light_owner.getornull(light_instance->light);
	ERR_FAIL_COND(!light);

	ShadowPass pass;
	if (light->type == VisualServer::LIGHT_DIRECTIONAL) {
		ERR_FAIL_INDEX(p_pass, 4);
		if (!_shadow_pass_directional(light_instance, p_pass, pass)) {
			return;
		}
	} else {
		ShadowAtlas *shadow_atlas = shadow_atlas_owner.getornull(p_shadow_atlas);
		ERR_FAIL_COND(!shadow_atlas);
		ERR_FAIL_COND(!shadow_atlas->shadow_owners.has(p_light));
		const uint32_t key = shadow_atlas->shadow_owners[p_light];
		const uint32_t quadrant = (key >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
		const uint32_t shadow = key & ShadowAtlas::SHADOW_INDEX_MASK;
		ERR_FAIL_INDEX((int)shadow, shadow_atlas->quadrants[quadrant].shadows.size());
		if (light->type == VisualServer::LIGHT_OMNI) {
			// Six cube faces, or two halves of the slot.
			const bool cube = light->omni_shadow_mode == VisualServer::LIGHT_OMNI_SHADOW_CUBE;
			ERR_FAIL_INDEX(p_pass, cube ? 6 : 2);
			if (cube) {
				_ensure_shadow_cubemaps();
			}
			ERR_FAIL_COND(cube && shadow_cubemaps.empty());
		}
		_ensure_shadow_atlas_texture(shadow_atlas);
		_shadow_pass_atlas(light_instance, shadow_atlas, quadrant, shadow, p_pass, pass);
	}

	_shadow_pass_draw(light, pass, p_cull_result, p_cull_count);

	if (pass.cube && p_pass == 5) {
		_shadow_pass_cube_to_dp(light, pass);
	}
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

int RasterizerSceneGLES3::_directional_shadow_capacity(int p_light_count) {
	if (p_light_count <= 1) {
		return 1;
	}
	return p_light_count == 2 ? 2 : 4;
}

Rect2 RasterizerSceneGLES3::_directional_shadow_rect(int p_index, int p_light_count, int p_size) {
	const int half = p_size / 2;
	if (p_light_count <= 1) {
		return Rect2(0, 0, p_size, p_size);
	}
	if (p_light_count == 2) {
		return Rect2(0, p_index == 1 ? half : 0, p_size, half);
	}
	return Rect2((p_index & 1) ? half : 0, p_index >= 2 ? half : 0, half, half);
}

int RasterizerSceneGLES3::_get_shadow_cubemap_index(int p_slot_size) const {
	// Stored largest first: walk from the smallest up.
	int index = shadow_cubemaps.size() - 1;
	for (int i = shadow_cubemaps.size() - 1; i >= 0; i--) {
		if (shadow_cubemaps[i].size > p_slot_size * 2) {
			break;
		}
		index = i;
	}
	return index;
}

bool RasterizerSceneGLES3::_shadow_pass_directional(LightInstance *p_light_instance, int p_pass, ShadowPass &r_pass) {
	if (p_light_instance->last_scene_shadow_pass != scene_pass) {
		if (directional_shadow.current_light >= _directional_shadow_capacity(directional_shadow.light_count)) {
			// Its rectangle would overlap another light's.
			p_light_instance->directional_rect = Rect2();
			return false;
		}
		p_light_instance->light_directional_index = directional_shadow.current_light++;
		p_light_instance->last_scene_shadow_pass = scene_pass;
		p_light_instance->directional_rect = _directional_shadow_rect(p_light_instance->light_directional_index, directional_shadow.light_count, directional_shadow.size);
	}

	const Rect2 &rect = p_light_instance->directional_rect;
	r_pass.x = int(rect.position.x);
	r_pass.y = int(rect.position.y);
	r_pass.width = int(rect.size.x);
	r_pass.height = int(rect.size.y);
	const LightInstance::ShadowTransform &st = p_light_instance->shadow_transforms[p_pass];
	r_pass.projection = st.projection;
	r_pass.transform = st.transform;

	const Storage::Light *light = p_light_instance->light_ptr;
	if (light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS) {
		r_pass.width /= 2;
		r_pass.height /= 2;
		r_pass.x += (p_pass & 1) ? r_pass.width : 0;
		r_pass.y += (p_pass >= 2) ? r_pass.height : 0;
	} else if (light->directional_shadow_mode == VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS) {
		r_pass.height /= 2;
		r_pass.y += p_pass != 0 ? r_pass.height : 0;
	}

	const float m = (st.bias_scale - 1.0) * light->param[VisualServer::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE] + 1.0;
	r_pass.bias = light->param[VisualServer::LIGHT_PARAM_SHADOW_BIAS] * m;
	r_pass.normal_bias = light->param[VisualServer::LIGHT_PARAM_SHADOW_NORMAL_BIAS] * m;
	r_pass.zfar = light->param[VisualServer::LIGHT_PARAM_RANGE];
	_ensure_directional_shadow();
	r_pass.fbo = directional_shadow.fbo;
	return true;
}

void RasterizerSceneGLES3::_shadow_pass_atlas(LightInstance *p_light_instance, const ShadowAtlas *p_shadow_atlas, uint32_t p_quadrant, uint32_t p_shadow, int p_pass, ShadowPass &r_pass) {
	const int q = p_shadow_atlas->size / 2;
	const int subdiv = p_shadow_atlas->quadrants[p_quadrant].subdivision;
	const int c = q / subdiv;
	r_pass.x = (p_quadrant & 1) * q + (p_shadow % subdiv) * c;
	r_pass.y = (p_quadrant >> 1) * q + (p_shadow / subdiv) * c;
	r_pass.width = c;
	r_pass.height = c;
	r_pass.fbo = p_shadow_atlas->fbo;
	r_pass.atlas_fbo = p_shadow_atlas->fbo;

	const Storage::Light *light = p_light_instance->light_ptr;
	const LightInstance::ShadowTransform &st = p_light_instance->shadow_transforms[0];
	r_pass.projection = st.projection;
	r_pass.transform = st.transform;
	r_pass.zfar = light->param[VisualServer::LIGHT_PARAM_RANGE];

	if (light->type == VisualServer::LIGHT_SPOT) {
		r_pass.dp_direction = 1.0;
		r_pass.bias = light->param[VisualServer::LIGHT_PARAM_SHADOW_BIAS];
		r_pass.normal_bias = light->param[VisualServer::LIGHT_PARAM_SHADOW_NORMAL_BIAS];
		return;
	}

	if (light->omni_shadow_mode == VisualServer::LIGHT_OMNI_SHADOW_CUBE) {
		r_pass.cube = &shadow_cubemaps.ptrw()[_get_shadow_cubemap_index(c)];
		r_pass.fbo = r_pass.cube->fbo_id[p_pass];
		r_pass.custom_size = r_pass.cube->size;
		return;
	}

	if (light->omni_shadow_detail == VisualServer::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL) {
		r_pass.height /= 2;
		r_pass.y += r_pass.height * p_pass;
	} else {
		r_pass.width /= 2;
		r_pass.x += r_pass.width * p_pass;
	}
	r_pass.dp_direction = p_pass == 0 ? 1.0 : -1.0;
	r_pass.flip_facing = p_pass == 1;
	r_pass.bias = light->param[VisualServer::LIGHT_PARAM_SHADOW_BIAS];
	state.scene_shader.set_conditional(SceneShaderGLES3::RENDER_DEPTH_DUAL_PARABOLOID, true);
}

void RasterizerSceneGLES3::_shadow_pass_draw(const Storage::Light *p_light, const ShadowPass &p_pass, InstanceBase **p_cull_result, int p_cull_count) {
	render_list.clear();
	_fill_render_list(p_cull_result, p_cull_count, true, true);
	render_list.sort_by_depth(false);

	glDisable(GL_BLEND);
	glDisable(GL_DITHER);
	glEnable(GL_DEPTH_TEST);
	glBindFramebuffer(GL_FRAMEBUFFER, p_pass.fbo);
	glDepthMask(GL_TRUE);
	glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);

	if (p_pass.custom_size > 0) {
		glViewport(0, 0, p_pass.custom_size, p_pass.custom_size);
		glScissor(0, 0, p_pass.custom_size, p_pass.custom_size);
	} else {
		glViewport(p_pass.x, p_pass.y, p_pass.width, p_pass.height);
		glScissor(p_pass.x, p_pass.y, p_pass.width, p_pass.height);
	}
	glEnable(GL_SCISSOR_TEST);
	glClearDepth(1.0);
	glClear(GL_DEPTH_BUFFER_BIT);
	glDisable(GL_SCISSOR_TEST);

	State::SceneDataUBO &sd = state.scene_data;
	sd.z_offset = p_pass.bias;
	sd.z_slope_scale = p_pass.normal_bias;
	sd.shadow_dual_paraboloid_render_side = p_pass.dp_direction;
	sd.shadow_dual_paraboloid_render_zfar = p_pass.zfar;
	_setup_environment(nullptr, p_pass.projection, p_pass.transform);

	SceneShaderGLES3 &shader = state.scene_shader;
	shader.set_conditional(SceneShaderGLES3::RENDER_DEPTH, true);
	const bool reverse_cull = p_light->reverse_cull ? !p_pass.flip_facing : p_pass.flip_facing;
	_render_list(render_list.elements, render_list.element_count, p_pass.transform, p_pass.projection, 0, reverse_cull, false, true, false, false);
	shader.set_conditional(SceneShaderGLES3::RENDER_DEPTH, false);
	shader.set_conditional(SceneShaderGLES3::RENDER_DEPTH_DUAL_PARABOLOID, false);
}

void RasterizerSceneGLES3::_shadow_pass_cube_to_dp(const Storage::Light *p_light, const ShadowPass &p_pass) {
	glBindFramebuffer(GL_FRAMEBUFFER, p_pass.atlas_fbo);
	CubeToDpShaderGLES3 &shader = state.cube_to_dp_shader;
	shader.bind();
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, p_pass.cube->cubemap);
	// Read as plain depth values, not compared.
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_COMPARE_MODE, GL_NONE);
	glDisable(GL_CULL_FACE);

	const bool horizontal = p_light->omni_shadow_detail == VisualServer::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL;
	for (int i = 0; i < 2; i++) {
		shader.set_uniform(CubeToDpShaderGLES3::Z_FLIP, i == 1);
		shader.set_uniform(CubeToDpShaderGLES3::Z_NEAR, p_pass.projection.get_z_near());
		shader.set_uniform(CubeToDpShaderGLES3::Z_FAR, p_pass.projection.get_z_far());
		shader.set_uniform(CubeToDpShaderGLES3::BIAS, p_light->param[VisualServer::LIGHT_PARAM_SHADOW_BIAS]);

		int x = p_pass.x;
		int y = p_pass.y;
		int w = p_pass.width;
		int h = p_pass.height;
		if (horizontal) {
			y += i * h / 2;
			h /= 2;
		} else {
			x += i * w / 2;
			w /= 2;
		}
		glViewport(x, y, w, h);
		glScissor(x, y, w, h);
		glEnable(GL_SCISSOR_TEST);
		glClearDepth(1.0);
		glClear(GL_DEPTH_BUFFER_BIT);
		glDisable(GL_SCISSOR_TEST);
		glDisable(GL_BLEND);
		_copy_screen();
	}
}
