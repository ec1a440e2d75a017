#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// Screen-space effects over the multiple-render-target buffers: ambient
// occlusion, subsurface scattering, reflections, and the specular resolve.

using RenderTarget = RasterizerStorageGLES3::RenderTarget;

void RasterizerSceneGLES3::_bind_effect_texture(int p_unit, uint32_t p_texture) {
	glActiveTexture(GL_TEXTURE0 + p_unit);
	glBindTexture(GL_TEXTURE_2D, p_texture);
}

void RasterizerSceneGLES3::_blit_buffer(uint32_t p_from, int p_attachment, uint32_t p_to, int p_width, int p_height, uint32_t p_mask, uint32_t p_filter) {
	glBindFramebuffer(GL_READ_FRAMEBUFFER, p_from);
	glReadBuffer(GL_COLOR_ATTACHMENT0 + p_attachment);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, p_to);
	glBlitFramebuffer(0, 0, p_width, p_height, 0, 0, p_width, p_height, p_mask, p_filter);
	glReadBuffer(GL_COLOR_ATTACHMENT0);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
}

void RasterizerSceneGLES3::_render_mrts(Environment *env, const CameraMatrix &p_cam_projection) {
	RenderTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);
	ERR_FAIL_COND(!env);
	ERR_FAIL_COND(!rt->buffers.effects_active);

	glDepthMask(GL_FALSE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glViewport(0, 0, rt->width, rt->height);

	// Targets of a pixel's width or height have no chains to compose into.
	if (rt->effects.mip_maps[0].sizes.empty() || rt->effects.mip_maps[1].sizes.empty()) {
		_mrts_resolve_without_chains(rt);
		return;
	}

	if (env->ssao_enabled || env->ssr_enabled) {
		_blit_buffer(rt->buffers.fbo, 2, rt->buffers.effect_fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	}
	if (env->ssao_enabled) {
		_mrts_ssao(env, p_cam_projection, rt);
	} else {
		// The level's depth attachment is the target's depth, which thereby
		// receives the scene depth the later passes read.
		_blit_buffer(rt->buffers.fbo, 0, rt->effects.mip_maps[0].sizes[0].fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
	}
	if (state.used_sss) {
		_mrts_subsurface_scattering(p_cam_projection, rt);
	}
	if (env->ssr_enabled) {
		_mrts_ssr(env, p_cam_projection, rt);
	}
	_mrts_resolve(env->ssr_enabled, rt);

	if (state.used_screen_texture) {
		_blur_effect_buffer();
		glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
		glViewport(0, 0, rt->width, rt->height);
	}
	_mrts_copy_back(rt);
}

void RasterizerSceneGLES3::_mrts_ssao(Environment *env, const CameraMatrix &p_cam_projection, RenderTarget *rt) {
	_blit_buffer(rt->buffers.fbo, 0, rt->fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT, GL_NEAREST);
	_ssao_minify(p_cam_projection, rt);

	// The occlusion and blur quads lie at the far plane: GL_GREATER keeps
	// them to pixels that geometry covered.
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_GREATER);
	_ssao_occlusion(env, p_cam_projection, rt);
	if (env->ssao_blur != VisualServer::ENV_SSAO_BLUR_DISABLED) {
		_ssao_blur(env, p_cam_projection, rt);
	}

	glDisable(GL_DEPTH_TEST);
	glDepthFunc(GL_LEQUAL);
	state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::SSAO_MERGE, true);
	state.effect_blur_shader.bind();
	state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::SSAO_COLOR, env->ssao_color);
	_bind_effect_texture(0, rt->color);
	_bind_effect_texture(1, rt->effects.ssao.blur_red[0]);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
	_copy_screen();
	state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::SSAO_MERGE, false);
}

void RasterizerSceneGLES3::_ssao_minify(const CameraMatrix &p_cam_projection, RenderTarget *rt) {
	// A target below 16 pixels a side gets empty levels at the end of the
	// chain, which leave the texture incomplete and its framebuffers
	// unusable: stop the chain before them.
	int levels = 0;
	while (levels < rt->effects.ssao.depth_mipmap_fbos.size() && (rt->width >> (levels + 1)) > 0 && (rt->height >> (levels + 1)) > 0) {
		levels++;
	}
	if (levels == 0) {
		return;
	}
	_bind_effect_texture(0, rt->effects.ssao.linear_depth);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, levels - 1);

	int w = rt->width;
	int h = rt->height;
	for (int i = 0; i < levels; i++) {
		state.ssao_minify_shader.set_conditional(SsaoMinifyShaderGLES3::MINIFY_START, i == 0);
		state.ssao_minify_shader.set_conditional(SsaoMinifyShaderGLES3::USE_ORTHOGONAL_PROJECTION, p_cam_projection.is_orthogonal());
		state.ssao_minify_shader.bind();
		state.ssao_minify_shader.set_uniform(SsaoMinifyShaderGLES3::CAMERA_Z_FAR, float(p_cam_projection.get_z_far()));
		state.ssao_minify_shader.set_uniform(SsaoMinifyShaderGLES3::CAMERA_Z_NEAR, float(p_cam_projection.get_z_near()));
		state.ssao_minify_shader.set_uniform(SsaoMinifyShaderGLES3::SOURCE_MIPMAP, int32_t(MAX(i - 1, 0)));
		state.ssao_minify_shader.set_uniform(SsaoMinifyShaderGLES3::FROM_SIZE, Vector2(w, h));
		w >>= 1;
		h >>= 1;
		_bind_effect_texture(0, i == 0 ? rt->depth : rt->effects.ssao.linear_depth);
		glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.ssao.depth_mipmap_fbos[i]);
		glViewport(0, 0, w, h);
		_copy_screen();
	}
	state.ssao_minify_shader.set_conditional(SsaoMinifyShaderGLES3::MINIFY_START, false);
	state.ssao_minify_shader.set_conditional(SsaoMinifyShaderGLES3::USE_ORTHOGONAL_PROJECTION, false);
	glViewport(0, 0, rt->width, rt->height);
}

void RasterizerSceneGLES3::_ssao_occlusion(Environment *env, const CameraMatrix &p_cam_projection, RenderTarget *rt) {
	// Compared in double on purpose: a stored single-precision 0.001 counts
	// as above the threshold.
	const bool radius2 = double(env->ssao_radius2) > 0.001;
	SsaoShaderGLES3 &shader = state.ssao_shader;
	shader.set_conditional(SsaoShaderGLES3::ENABLE_RADIUS2, radius2);
	shader.set_conditional(SsaoShaderGLES3::USE_ORTHOGONAL_PROJECTION, p_cam_projection.is_orthogonal());
	shader.set_conditional(SsaoShaderGLES3::SSAO_QUALITY_LOW, env->ssao_quality == VisualServer::ENV_SSAO_QUALITY_LOW);
	shader.set_conditional(SsaoShaderGLES3::SSAO_QUALITY_HIGH, env->ssao_quality == VisualServer::ENV_SSAO_QUALITY_HIGH);
	shader.bind();

	const float w = rt->width;
	const float h = rt->height;
	const float r = env->ssao_radius;
	shader.set_uniform(SsaoShaderGLES3::CAMERA_Z_FAR, float(p_cam_projection.get_z_far()));
	shader.set_uniform(SsaoShaderGLES3::CAMERA_Z_NEAR, float(p_cam_projection.get_z_near()));
	shader.set_uniform(SsaoShaderGLES3::SCREEN_SIZE, Vector2(w, h));
	shader.set_uniform(SsaoShaderGLES3::RADIUS, r);
	shader.set_uniform(SsaoShaderGLES3::INTENSITY_DIV_R6, float(env->ssao_intensity / Math::pow(r, 6.0f)));
	if (radius2) {
		const float r2 = env->ssao_radius2;
		shader.set_uniform(SsaoShaderGLES3::RADIUS2, r2);
		shader.set_uniform(SsaoShaderGLES3::INTENSITY_DIV_R62, float(env->ssao_intensity2 / Math::pow(r2, 6.0f)));
	}
	const real_t(*m)[4] = p_cam_projection.columns;
	shader.set_uniform(SsaoShaderGLES3::PROJ_INFO, Color(-2.0f / (w * m[0][0]), -2.0f / (h * m[1][1]), (1.0f - m[0][2]) / m[0][0], (1.0f + m[1][2]) / m[1][1]));
	// An integer count of pixels, handed over as a float.
	shader.set_uniform(SsaoShaderGLES3::PROJ_SCALE, float(p_cam_projection.get_pixels_per_meter(rt->width)));
	shader.set_uniform(SsaoShaderGLES3::BIAS, env->ssao_bias);

	_bind_effect_texture(0, rt->depth);
	_bind_effect_texture(1, rt->effects.ssao.linear_depth);
	_bind_effect_texture(2, rt->buffers.effect);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.ssao.blur_fbo[0]);
	const float white[4] = { 1, 1, 1, 1 };
	glClearBufferfv(GL_COLOR, 0, white);
	_copy_screen();

	shader.set_conditional(SsaoShaderGLES3::ENABLE_RADIUS2, false);
	shader.set_conditional(SsaoShaderGLES3::USE_ORTHOGONAL_PROJECTION, false);
	shader.set_conditional(SsaoShaderGLES3::SSAO_QUALITY_LOW, false);
	shader.set_conditional(SsaoShaderGLES3::SSAO_QUALITY_HIGH, false);
}

void RasterizerSceneGLES3::_ssao_blur(Environment *env, const CameraMatrix &p_cam_projection, RenderTarget *rt) {
	for (int p = 0; p < 2; p++) {
		SsaoBlurShaderGLES3 &shader = state.ssao_blur_shader;
		shader.bind();
		shader.set_uniform(SsaoBlurShaderGLES3::CAMERA_Z_FAR, float(p_cam_projection.get_z_far()));
		shader.set_uniform(SsaoBlurShaderGLES3::CAMERA_Z_NEAR, float(p_cam_projection.get_z_near()));
		shader.set_uniform(SsaoBlurShaderGLES3::EDGE_SHARPNESS, env->ssao_edge_sharpness);
		shader.set_uniform(SsaoBlurShaderGLES3::FILTER_SCALE, int32_t(env->ssao_blur));
		shader.set_uniform(SsaoBlurShaderGLES3::AXIS, Vector2(p, 1 - p));
		shader.set_uniform(SsaoBlurShaderGLES3::SCREEN_SIZE, Vector2(rt->width, rt->height));
		_bind_effect_texture(0, rt->effects.ssao.blur_red[p]);
		_bind_effect_texture(1, rt->depth);
		_bind_effect_texture(2, rt->buffers.effect);
		glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.ssao.blur_fbo[1 - p]);
		if (p == 0) {
			const float white[4] = { 1, 1, 1, 1 };
			glClearBufferfv(GL_COLOR, 0, white);
		}
		_copy_screen();
	}
}

void RasterizerSceneGLES3::_mrts_subsurface_scattering(const CameraMatrix &p_cam_projection, RenderTarget *rt) {
	const Plane unit = p_cam_projection.xform4(Plane(1, 0, -1, 1));
	const float unit_size = unit.normal.x / unit.d;
	_blit_buffer(rt->buffers.fbo, 3, rt->effects.ssao.blur_fbo[0], rt->width, rt->height, GL_COLOR_BUFFER_BIT, GL_LINEAR);

	SubsurfScatteringShaderGLES3 &shader = state.sss_shader;
	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_ORTHOGONAL_PROJECTION, p_cam_projection.is_orthogonal());
	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_11_SAMPLES, subsurface_scattering_quality == 0);
	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_17_SAMPLES, subsurface_scattering_quality == 1);
	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_25_SAMPLES, subsurface_scattering_quality == 2);
	shader.set_conditional(SubsurfScatteringShaderGLES3::ENABLE_FOLLOW_SURFACE, subsurface_scattering_follow_surface);
	shader.set_conditional(SubsurfScatteringShaderGLES3::ENABLE_STRENGTH_WEIGHTING, subsurface_scattering_weight_samples);
	shader.bind();
	shader.set_uniform(SubsurfScatteringShaderGLES3::MAX_RADIUS, subsurface_scattering_size);
	shader.set_uniform(SubsurfScatteringShaderGLES3::UNIT_SIZE, unit_size);
	shader.set_uniform(SubsurfScatteringShaderGLES3::CAMERA_Z_NEAR, float(p_cam_projection.get_z_near()));
	shader.set_uniform(SubsurfScatteringShaderGLES3::CAMERA_Z_FAR, float(p_cam_projection.get_z_far()));

	shader.set_uniform(SubsurfScatteringShaderGLES3::DIR, Vector2(1, 0));
	_bind_effect_texture(0, rt->effects.mip_maps[0].color);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	_bind_effect_texture(1, rt->effects.ssao.blur_red[0]);
	_bind_effect_texture(2, rt->depth);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	_copy_screen();

	shader.set_uniform(SubsurfScatteringShaderGLES3::DIR, Vector2(0, 1));
	_bind_effect_texture(0, rt->color);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
	_copy_screen();

	_bind_effect_texture(0, rt->effects.mip_maps[0].color);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);

	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_ORTHOGONAL_PROJECTION, false);
	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_11_SAMPLES, false);
	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_17_SAMPLES, false);
	shader.set_conditional(SubsurfScatteringShaderGLES3::USE_25_SAMPLES, false);
	shader.set_conditional(SubsurfScatteringShaderGLES3::ENABLE_FOLLOW_SURFACE, false);
	shader.set_conditional(SubsurfScatteringShaderGLES3::ENABLE_STRENGTH_WEIGHTING, false);
}

void RasterizerSceneGLES3::_mrts_ssr(Environment *env, const CameraMatrix &p_cam_projection, RenderTarget *rt) {
	_blur_effect_buffer();

	ScreenSpaceReflectionShaderGLES3 &shader = state.ssr_shader;
	shader.set_conditional(ScreenSpaceReflectionShaderGLES3::REFLECT_ROUGHNESS, env->ssr_roughness);
	shader.set_conditional(ScreenSpaceReflectionShaderGLES3::USE_ORTHOGONAL_PROJECTION, p_cam_projection.is_orthogonal());
	shader.bind();
	const RenderTarget::Effects::MipMaps::Size &half = rt->effects.mip_maps[1].sizes[0];
	const float w = half.width;
	const float h = half.height;
	// The march steps two texels of this level at a time, so its positions
	// span half the level; the clip and edge fade use that same span.
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::PIXEL_SIZE, Vector2(2.0f / w, 2.0f / h));
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::VIEWPORT_SIZE, Vector2(w * 0.5f, h * 0.5f));
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::CAMERA_Z_NEAR, float(p_cam_projection.get_z_near()));
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::CAMERA_Z_FAR, float(p_cam_projection.get_z_far()));
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::PROJECTION, p_cam_projection);
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::INVERSE_PROJECTION, p_cam_projection.inverse());
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::FILTER_MIPMAP_LEVELS, float(rt->effects.mip_maps[0].sizes.size()));
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::NUM_STEPS, int32_t(env->ssr_max_steps));
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::DEPTH_TOLERANCE, env->ssr_depth_tolerance);
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::DISTANCE_FADE, env->ssr_fade_out);
	shader.set_uniform(ScreenSpaceReflectionShaderGLES3::CURVE_FADE_IN, env->ssr_fade_in);

	_bind_effect_texture(0, rt->effects.mip_maps[0].color);
	_bind_effect_texture(1, rt->buffers.effect);
	_bind_effect_texture(2, rt->depth);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_NONE);
	glBindFramebuffer(GL_FRAMEBUFFER, half.fbo);
	glViewport(0, 0, half.width, half.height);
	_copy_screen();
	glViewport(0, 0, rt->width, rt->height);

	shader.set_conditional(ScreenSpaceReflectionShaderGLES3::REFLECT_ROUGHNESS, false);
	shader.set_conditional(ScreenSpaceReflectionShaderGLES3::USE_ORTHOGONAL_PROJECTION, false);
}

void RasterizerSceneGLES3::_mrts_resolve(bool p_use_ssr, RenderTarget *rt) {
	_blit_buffer(rt->buffers.fbo, 1, rt->fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);

	state.resolve_shader.set_conditional(ResolveShaderGLES3::USE_SSR, p_use_ssr);
	state.resolve_shader.bind();
	state.resolve_shader.set_uniform(ResolveShaderGLES3::PIXEL_SIZE, Vector2(1.0f / rt->width, 1.0f / rt->height));
	_bind_effect_texture(0, rt->color);
	if (p_use_ssr) {
		_bind_effect_texture(1, rt->effects.mip_maps[1].color);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.mip_maps[0].sizes[0].fbo);
	glEnable(GL_BLEND);
	glBlendEquation(GL_FUNC_ADD);
	glBlendFunc(GL_ONE, GL_ONE);
	_copy_screen();
	glDisable(GL_BLEND);
	state.resolve_shader.set_conditional(ResolveShaderGLES3::USE_SSR, false);
}

void RasterizerSceneGLES3::_mrts_copy_back(RenderTarget *rt) {
	state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::SIMPLE_COPY, true);
	state.effect_blur_shader.bind();
	state.effect_blur_shader.set_uniform(EffectBlurShaderGLES3::LOD, 0.0f);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	// The transparent pass goes on drawing into attachment 0 only.
	const GLenum attachment = GL_COLOR_ATTACHMENT0;
	glDrawBuffers(1, &attachment);
	_bind_effect_texture(0, rt->effects.mip_maps[0].color);
	_copy_screen();
	state.effect_blur_shader.set_conditional(EffectBlurShaderGLES3::SIMPLE_COPY, false);
}

void RasterizerSceneGLES3::_mrts_resolve_without_chains(RenderTarget *rt) {
	// Only the specular light can still be added, straight onto the diffuse
	// buffer through the target's own colour texture.
	_blit_buffer(rt->buffers.fbo, 1, rt->fbo, rt->width, rt->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
	state.resolve_shader.set_conditional(ResolveShaderGLES3::USE_SSR, false);
	state.resolve_shader.bind();
	state.resolve_shader.set_uniform(ResolveShaderGLES3::PIXEL_SIZE, Vector2(1.0f / rt->width, 1.0f / rt->height));
	_bind_effect_texture(0, rt->color);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	const GLenum attachment = GL_COLOR_ATTACHMENT0;
	glDrawBuffers(1, &attachment);
	glEnable(GL_BLEND);
	glBlendEquation(GL_FUNC_ADD);
	glBlendFunc(GL_ONE, GL_ONE);
	_copy_screen();
	glDisable(GL_BLEND);
}
