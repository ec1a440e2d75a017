#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/os/os.h"
#include "servers/visual/visual_server_raster.h"

#include <epoxy/gl.h>

// Post-processing of a finished 3D frame: depth of field, auto exposure,
// glow and tone mapping, and the blurred chain the effects sample.

using RenderTarget = RasterizerStorageGLES3::RenderTarget;

void RasterizerSceneGLES3::_blur_effect_buffer() {
	RenderTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);
	const RenderTarget::Effects::MipMaps &full = rt->effects.mip_maps[0];
	const RenderTarget::Effects::MipMaps &half = rt->effects.mip_maps[1];
	// Level i of the half chain feeds level i + 1 of the full one.
	const int levels = MIN(half.sizes.size(), full.sizes.size() - 1);
	for (int i = 0; i < levels; i++) {
		const float w = half.sizes[i].width;
		const float h = half.sizes[i].height;
		glViewport(0, 0, half.sizes[i].width, half.sizes[i].height);

		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_HORIZONTAL, true);
		state.effect_blur_shader.bind();
		state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / w, 1.0f / h));
		state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::LOD, float(i));
		_bind_effect_texture(0, full.color);
		glBindFramebuffer(GL_FRAMEBUFFER, half.sizes[i].fbo);
		_copy_screen();
		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_HORIZONTAL, false);

		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_VERTICAL, true);
		state.effect_blur_shader.bind();
		state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / w, 1.0f / h));
		state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::LOD, float(i));
		_bind_effect_texture(0, half.color);
		glBindFramebuffer(GL_FRAMEBUFFER, full.sizes[i + 1].fbo);
		_copy_screen();
		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_VERTICAL, false);
	}
}

void RasterizerSceneGLES3::_post_process(Environment *env, const CameraMatrix &p_cam_projection) {
	RenderTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);

	glDepthMask(GL_FALSE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glDepthFunc(GL_LEQUAL);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glViewport(0, 0, rt->width, rt->height);

	const uint32_t source = _post_process_source(rt);
	if (!source) {
		return;
	}
	if (!env || rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT]) {
		_post_process_srgb_copy(rt, source);
		return;
	}

	// Depth of field and glow need the level chains; without them the
	// image goes straight to exposure and tone mapping.
	const bool chains = !rt->effects.mip_maps[0].sizes.empty() && !rt->effects.mip_maps[1].sizes.empty();
	if (chains && (env->dof_blur_far_enabled || env->dof_blur_near_enabled)) {
		_post_process_dof(env, p_cam_projection, rt);
	}
	const bool auto_exposure = env->auto_exposure && rt->exposure.fbo && state.exposure_shrink.size() >= 2;
	if (auto_exposure) {
		_post_process_auto_exposure(env, rt, source);
	}
	int glow_levels = 0; // bit i: glow level i is used
	if (chains && env->glow_enabled) {
		glow_levels = _post_process_glow(env, rt, source, auto_exposure);
	}
	_post_process_tonemap(env, rt, source, auto_exposure, glow_levels);
}

uint32_t RasterizerSceneGLES3::_post_process_source(RenderTarget *rt) {
	const bool chain = !rt->effects.mip_maps[0].sizes.empty();
	if (chain) {
		if (rt->buffers.active) {
			_blit_buffer(rt->buffers.fbo, 0, rt->effects.mip_maps[0].sizes[0].fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		}
		return rt->effects.mip_maps[0].color;
	}
	// A target too small for chains: the effect copy stands in as source.
	if (rt->buffers.active && rt->buffers.effects_active) {
		_blit_buffer(rt->buffers.fbo, 0, rt->buffers.effect_fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		return rt->buffers.effect;
	}
	// Nothing to sample from: the image reaches the target unprocessed.
	if (rt->buffers.active) {
		_blit_buffer(rt->buffers.fbo, 0, rt->fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	}
	return 0;
}

void RasterizerSceneGLES3::_post_process_srgb_copy(RenderTarget *rt, uint32_t p_source) {
	CopyShaderGLES3 &copy = storage->copy;
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	_bind_effect_texture(0, p_source);
	copy.set_conditional(CopyShaderGLES3::LINEAR_TO_SRGB, true);
	copy.set_conditional(CopyShaderGLES3::V_FLIP, rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP]);
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, !rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT]);
	copy.bind();
	_copy_screen();
	copy.set_conditional(CopyShaderGLES3::LINEAR_TO_SRGB, false);
	copy.set_conditional(CopyShaderGLES3::V_FLIP, false);
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, false);
}

// --- Depth of field ---

float RasterizerSceneGLES3::_dof_radius(float p_amount, VisualServer::EnvironmentDOFBlurQuality p_quality) {
	static const float k[3] = { 4, 10, 20 };
	return p_amount * p_amount / k[_dof_quality_index(p_quality)];
}

int RasterizerSceneGLES3::_dof_quality_index(VisualServer::EnvironmentDOFBlurQuality p_quality) {
	// The setters store any value; the kernels only come in three sizes.
	return CLAMP(int(p_quality), 0, 2);
}

void RasterizerSceneGLES3::_dof_setup(const CameraMatrix &p_cam_projection, VisualServer::EnvironmentDOFBlurQuality p_quality, RenderTarget *rt) {
	EffectBlurShaderGLES3 &shader = state.effect_blur_shader;
	const int q = _dof_quality_index(p_quality);
	shader.set_conditional(EffectBlurShaderGLES3::USE_ORTHOGONAL_PROJECTION, p_cam_projection.is_orthogonal());
	shader.set_conditional(EffectBlurShaderGLES3::DOF_QUALITY_LOW, q == 0);
	shader.set_conditional(EffectBlurShaderGLES3::DOF_QUALITY_MEDIUM, q == 1);
	shader.set_conditional(EffectBlurShaderGLES3::DOF_QUALITY_HIGH, q == 2);
	_bind_effect_texture(1, rt->depth);
	_bind_effect_texture(0, rt->effects.mip_maps[0].color);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

void RasterizerSceneGLES3::_dof_uniforms(const CameraMatrix &p_cam_projection, float p_begin, float p_end, float p_radius, const Vector2 &p_dir, RenderTarget *rt) {
	EffectBlurShaderGLES3 &shader = state.effect_blur_shader;
	shader.bind();
	shader.set_uniform(EffectBlurShaderGLES3::DOF_BEGIN, p_begin);
	shader.set_uniform(EffectBlurShaderGLES3::DOF_END, p_end);
	shader.set_uniform(EffectBlurShaderGLES3::DOF_DIR, p_dir);
	shader.set_uniform(EffectBlurShaderGLES3::DOF_RADIUS, p_radius);
	shader.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / rt->width, 1.0f / rt->height));
	shader.set_uniform(EffectBlurShaderGLES3::CAMERA_Z_NEAR, float(p_cam_projection.get_z_near()));
	shader.set_uniform(EffectBlurShaderGLES3::CAMERA_Z_FAR, float(p_cam_projection.get_z_far()));
}

void RasterizerSceneGLES3::_dof_off() {
	const EffectBlurShaderGLES3::Conditionals all[] = {
		EffectBlurShaderGLES3::USE_ORTHOGONAL_PROJECTION,
		EffectBlurShaderGLES3::DOF_QUALITY_LOW,
		EffectBlurShaderGLES3::DOF_QUALITY_MEDIUM,
		EffectBlurShaderGLES3::DOF_QUALITY_HIGH,
		EffectBlurShaderGLES3::DOF_FAR_BLUR,
		EffectBlurShaderGLES3::DOF_NEAR_BLUR,
		EffectBlurShaderGLES3::DOF_NEAR_FIRST_TAP,
	};
	for (EffectBlurShaderGLES3::Conditionals c : all) {
		state.effect_blur_shader.set_conditional(c, false);
	}
}

void RasterizerSceneGLES3::_post_process_dof(Environment *env, const CameraMatrix &p_cam_projection, RenderTarget *rt) {
	EffectBlurShaderGLES3 &shader = state.effect_blur_shader;
	const RenderTarget::Effects::MipMaps &full = rt->effects.mip_maps[0];
	if (env->dof_blur_far_enabled) {
		_dof_setup(p_cam_projection, env->dof_blur_far_quality, rt);
		shader.set_conditional(EffectBlurShaderGLES3::DOF_FAR_BLUR, true);
		const float begin = env->dof_blur_far_distance;
		const float end = begin + env->dof_blur_far_transition;
		const float radius = _dof_radius(env->dof_blur_far_amount, env->dof_blur_far_quality);
		_dof_uniforms(p_cam_projection, begin, end, radius, Vector2(1, 0), rt);
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
		_copy_screen();
		_dof_uniforms(p_cam_projection, begin, end, radius, Vector2(0, 1), rt);
		_bind_effect_texture(0, rt->color);
		glBindFramebuffer(GL_FRAMEBUFFER, full.sizes[0].fbo);
		_copy_screen();
		_dof_off();
	}
	if (env->dof_blur_near_enabled) {
		_dof_setup(p_cam_projection, env->dof_blur_near_quality, rt);
		shader.set_conditional(EffectBlurShaderGLES3::DOF_NEAR_BLUR, true);
		shader.set_conditional(EffectBlurShaderGLES3::DOF_NEAR_FIRST_TAP, true);
		const float begin = env->dof_blur_near_distance;
		const float end = begin - env->dof_blur_near_transition;
		const float radius = _dof_radius(env->dof_blur_near_amount, env->dof_blur_near_quality);
		_dof_uniforms(p_cam_projection, begin, end, radius, Vector2(1, 0), rt);
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
		_copy_screen();
		shader.set_conditional(EffectBlurShaderGLES3::DOF_NEAR_FIRST_TAP, false);
		_dof_uniforms(p_cam_projection, begin, end, radius, Vector2(0, 1), rt);
		_bind_effect_texture(0, rt->color);
		glBindFramebuffer(GL_FRAMEBUFFER, full.sizes[0].fbo);
		glEnable(GL_BLEND);
		glBlendEquation(GL_FUNC_ADD);
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
		_copy_screen();
		glDisable(GL_BLEND);
		_dof_off();
	}
	_bind_effect_texture(0, full.color);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

// --- Auto exposure ---

void RasterizerSceneGLES3::_exposure_reduce(RenderTarget *rt, uint32_t p_source) {
	ExposureShaderGLES3 &shader = state.exposure_shader;
	const int count = state.exposure_shrink.size();
	int size = state.exposure_shrink_size;

	shader.set_conditional(ExposureShaderGLES3::EXPOSURE_BEGIN, true);
	shader.bind();
	shader.set_uniform(ExposureShaderGLES3::SOURCE_RENDER_SIZE, Vector2(rt->width, rt->height));
	shader.set_uniform(ExposureShaderGLES3::TARGET_SIZE, Vector2(size, size));
	_bind_effect_texture(0, p_source);
	glBindFramebuffer(GL_FRAMEBUFFER, state.exposure_shrink[0].fbo);
	glViewport(0, 0, size, size);
	_copy_screen();

	shader.set_conditional(ExposureShaderGLES3::EXPOSURE_BEGIN, false);
	shader.bind();
	for (int i = 1; i < count - 1; i++) {
		size /= 3;
		_bind_effect_texture(0, state.exposure_shrink[i - 1].color);
		glBindFramebuffer(GL_FRAMEBUFFER, state.exposure_shrink[i].fbo);
		glViewport(0, 0, size, size);
		_copy_screen();
	}
}

void RasterizerSceneGLES3::_post_process_auto_exposure(Environment *env, RenderTarget *rt, uint32_t p_source) {
	_exposure_reduce(rt, p_source);

	ExposureShaderGLES3 &shader = state.exposure_shader;
	const int count = state.exposure_shrink.size();
	const uint64_t tick = OS::get_singleton()->get_ticks_usec();
	// A tick of 0 means no update yet; a long pause snaps like a first frame.
	const uint64_t step = rt->last_exposure_tick == 0 ? 0 : tick - rt->last_exposure_tick;
	rt->last_exposure_tick = tick;
	shader.set_conditional(ExposureShaderGLES3::EXPOSURE_END, true);
	shader.set_conditional(ExposureShaderGLES3::EXPOSURE_FORCE_SET, step == 0 || step > 1000000);
	shader.bind();
	shader.set_uniform(ExposureShaderGLES3::EXPOSURE_ADJUST, float(env->auto_exposure_speed * double(step) * 0.000001));
	shader.set_uniform(ExposureShaderGLES3::MAX_LUMINANCE, env->auto_exposure_max);
	shader.set_uniform(ExposureShaderGLES3::MIN_LUMINANCE, env->auto_exposure_min);
	_bind_effect_texture(0, state.exposure_shrink[count - 2].color);
	_bind_effect_texture(1, rt->exposure.color);
	glBindFramebuffer(GL_FRAMEBUFFER, state.exposure_shrink[count - 1].fbo);
	glViewport(0, 0, 1, 1);
	_copy_screen();
	shader.set_conditional(ExposureShaderGLES3::EXPOSURE_FORCE_SET, false);
	shader.set_conditional(ExposureShaderGLES3::EXPOSURE_END, false);

	// The target keeps the new value; the chain's last level the old one,
	// overwritten next frame.
	RenderTarget::Exposure &last = state.exposure_shrink.ptrw()[count - 1];
	SWAP(last.fbo, rt->exposure.fbo);
	SWAP(last.color, rt->exposure.color);

	glViewport(0, 0, rt->width, rt->height);
	// Keeps a low-processor-mode loop drawing while the exposure settles.
	VisualServerRaster::changes++;
}

// --- Glow ---

int RasterizerSceneGLES3::_glow_level_mask(int p_level_flags, int p_chain_size) {
	int mask = 0;
	for (int i = 0; i < VisualServer::MAX_GLOW_LEVELS; i++) {
		if (p_level_flags & (1 << i)) {
			mask |= 1 << MIN(i, p_chain_size - 1);
		}
	}
	return mask;
}

int RasterizerSceneGLES3::_post_process_glow(Environment *env, RenderTarget *rt, uint32_t p_source, bool p_auto_exposure) {
	const RenderTarget::Effects::MipMaps &full = rt->effects.mip_maps[0];
	const RenderTarget::Effects::MipMaps &half = rt->effects.mip_maps[1];
	const int mask = _glow_level_mask(env->glow_levels, MIN(half.sizes.size(), full.sizes.size() - 1));
	int highest = -1;
	for (int i = 0; i < VisualServer::MAX_GLOW_LEVELS; i++) {
		if (mask & (1 << i)) {
			highest = i;
		}
	}
	for (int i = 0; i <= highest; i++) {
		const Size2 size(half.sizes[i].width, half.sizes[i].height);
		glViewport(0, 0, half.sizes[i].width, half.sizes[i].height);
		_glow_horizontal(env, rt, i == 0 ? p_source : full.color, i, size, p_auto_exposure);
		glBindFramebuffer(GL_FRAMEBUFFER, half.sizes[i].fbo);
		_copy_screen();
		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GLOW_GAUSSIAN_HORIZONTAL, false);
		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GLOW_FIRST_PASS, false);
		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GLOW_USE_AUTO_EXPOSURE, false);

		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GLOW_GAUSSIAN_VERTICAL, true);
		state.effect_blur_shader.bind();
		state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / size.x, 1.0f / size.y));
		state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::LOD, float(i));
		state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::GLOW_STRENGTH, env->glow_strength);
		_bind_effect_texture(0, half.color);
		glBindFramebuffer(GL_FRAMEBUFFER, full.sizes[i + 1].fbo);
		_copy_screen();
		state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::GLOW_GAUSSIAN_VERTICAL, false);
	}
	glViewport(0, 0, rt->width, rt->height);
	return mask;
}

void RasterizerSceneGLES3::_glow_horizontal(Environment *env, RenderTarget *rt, uint32_t p_source, int p_level, const Size2 &p_size, bool p_auto_exposure) {
	EffectBlurShaderGLES3 &shader = state.effect_blur_shader;
	const bool first = p_level == 0;
	shader.set_conditional(EffectBlurShaderGLES3::GLOW_GAUSSIAN_HORIZONTAL, true);
	shader.set_conditional(EffectBlurShaderGLES3::GLOW_FIRST_PASS, first);
	shader.set_conditional(EffectBlurShaderGLES3::GLOW_USE_AUTO_EXPOSURE, first && p_auto_exposure);
	shader.bind();
	shader.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / p_size.x, 1.0f / p_size.y));
	shader.set_uniform(EffectBlurShaderGLES3::LOD, float(p_level));
	shader.set_uniform(EffectBlurShaderGLES3::GLOW_STRENGTH, env->glow_strength);
	_bind_effect_texture(0, p_source);
	if (!first) {
		return;
	}
	shader.set_uniform(EffectBlurShaderGLES3::EXPOSURE, env->tone_mapper_exposure);
	if (p_auto_exposure) {
		shader.set_uniform(EffectBlurShaderGLES3::AUTO_EXPOSURE_GREY, env->auto_exposure_grey);
		_bind_effect_texture(1, rt->exposure.color);
	}
	shader.set_uniform(EffectBlurShaderGLES3::GLOW_BLOOM, env->glow_bloom);
	shader.set_uniform(EffectBlurShaderGLES3::GLOW_HDR_THRESHOLD, env->glow_hdr_bleed_threshold);
	shader.set_uniform(EffectBlurShaderGLES3::GLOW_HDR_SCALE, env->glow_hdr_bleed_scale);
}

// --- Tone mapping ---

void RasterizerSceneGLES3::_tonemap_conditionals(Environment *env, RenderTarget *rt, bool p_auto_exposure, int p_glow_levels) {
	TonemapShaderGLES3 &shader = state.tonemap_shader;
	shader.set_conditional(TonemapShaderGLES3::USE_REINDHART_TONEMAPPER, env->tone_mapper == VisualServer::ENV_TONE_MAPPER_REINHARDT);
	shader.set_conditional(TonemapShaderGLES3::USE_FILMIC_TONEMAPPER, env->tone_mapper == VisualServer::ENV_TONE_MAPPER_FILMIC);
	shader.set_conditional(TonemapShaderGLES3::USE_ACES_TONEMAPPER, env->tone_mapper == VisualServer::ENV_TONE_MAPPER_ACES);
	shader.set_conditional(TonemapShaderGLES3::USE_AUTO_EXPOSURE, p_auto_exposure);
	shader.set_conditional(TonemapShaderGLES3::USE_GLOW_FILTER_BICUBIC, env->glow_bicubic_upscale);
	for (int i = 0; i < VisualServer::MAX_GLOW_LEVELS; i++) {
		shader.set_conditional(TonemapShaderGLES3::Conditionals(TonemapShaderGLES3::USE_GLOW_LEVEL1 + i), (p_glow_levels & (1 << i)) != 0);
	}
	const bool glow = p_glow_levels != 0;
	shader.set_conditional(TonemapShaderGLES3::USE_GLOW_SCREEN, glow && env->glow_blend_mode == VisualServer::GLOW_BLEND_MODE_SCREEN);
	shader.set_conditional(TonemapShaderGLES3::USE_GLOW_SOFTLIGHT, glow && env->glow_blend_mode == VisualServer::GLOW_BLEND_MODE_SOFTLIGHT);
	shader.set_conditional(TonemapShaderGLES3::USE_GLOW_REPLACE, glow && env->glow_blend_mode == VisualServer::GLOW_BLEND_MODE_REPLACE);
	shader.set_conditional(TonemapShaderGLES3::USE_BCS, env->adjustments_enabled);
	shader.set_conditional(TonemapShaderGLES3::V_FLIP, rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP]);
}

void RasterizerSceneGLES3::_post_process_tonemap(Environment *env, RenderTarget *rt, uint32_t p_source, bool p_auto_exposure, int p_glow_levels) {
	TonemapShaderGLES3 &shader = state.tonemap_shader;
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	_bind_effect_texture(0, p_source);
	_tonemap_conditionals(env, rt, p_auto_exposure, p_glow_levels);
	if (p_glow_levels) {
		_bind_effect_texture(2, rt->effects.mip_maps[0].color);
	}
	RasterizerStorageGLES3::Texture *ramp = nullptr;
	if (env->adjustments_enabled && storage->texture_owner.owns_rid(env->color_correction)) {
		ramp = storage->texture_owner.get(env->color_correction)->get_ptr();
		glActiveTexture(GL_TEXTURE3);
		glBindTexture(ramp->target, ramp->tex_id);
	}
	shader.set_conditional(TonemapShaderGLES3::USE_COLOR_CORRECTION, ramp != nullptr);

	shader.bind();
	shader.set_uniform(TonemapShaderGLES3::EXPOSURE, env->tone_mapper_exposure);
	shader.set_uniform(TonemapShaderGLES3::WHITE, env->tone_mapper_exposure_white);
	if (p_glow_levels) {
		shader.set_uniform(TonemapShaderGLES3::GLOW_INTENSITY, env->glow_intensity);
		shader.set_uniform(TonemapShaderGLES3::GLOW_TEXTURE_SIZE, Vector2(rt->width, rt->height));
	}
	if (p_auto_exposure) {
		_bind_effect_texture(1, rt->exposure.color);
		shader.set_uniform(TonemapShaderGLES3::AUTO_EXPOSURE_GREY, env->auto_exposure_grey);
	}
	if (env->adjustments_enabled) {
		shader.set_uniform(TonemapShaderGLES3::BCS, Vector3(env->adjustments_brightness, env->adjustments_contrast, env->adjustments_saturation));
	}
	_copy_screen();

	for (int i = 0; i <= TonemapShaderGLES3::USE_GLOW_SOFTLIGHT; i++) {
		shader.set_conditional(TonemapShaderGLES3::Conditionals(i), false);
	}
}
