#include "drivers/gles3/rasterizer_storage_gles3.h"

#include "core/print_string.h"

#include <epoxy/gl.h>

#include <cstdio>

namespace {

// A nearest-filtered, edge-clamped 2D texture of one level, left bound.
GLuint make_plain_texture(GLenum p_internal, int p_width, int p_height, GLenum p_format, GLenum p_type) {
	GLuint tex = 0;
	glGenTextures(1, &tex);
	glBindTexture(GL_TEXTURE_2D, tex);
	glTexImage2D(GL_TEXTURE_2D, 0, p_internal, p_width, p_height, 0, p_format, p_type, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	return tex;
}

GLuint make_renderbuffer(GLenum p_internal, int p_samples, int p_width, int p_height) {
	GLuint rb = 0;
	glGenRenderbuffers(1, &rb);
	glBindRenderbuffer(GL_RENDERBUFFER, rb);
	if (p_samples > 0) {
		glRenderbufferStorageMultisample(GL_RENDERBUFFER, p_samples, p_internal, p_width, p_height);
	} else {
		glRenderbufferStorage(GL_RENDERBUFFER, p_internal, p_width, p_height);
	}
	return rb;
}

void print_status(const char *p_text, GLenum p_status) {
	char hex[16];
	snprintf(hex, sizeof(hex), "%x", p_status);
	print_line(String(p_text) + hex);
}

int msaa_samples(VisualServer::ViewportMSAA p_msaa) {
	static const int samples[] = { 0, 2, 4, 8, 16 };
	return (p_msaa >= 0 && p_msaa < 5) ? samples[p_msaa] : 0;
}

} // namespace

// --- Allocation ---

void RasterizerStorageGLES3::_render_target_allocate(RenderTarget *rt) {
	if (rt->width <= 0 || rt->height <= 0) {
		return;
	}
	GLenum color_internal, color_format = GL_RGBA, color_type;
	Image::Format image_format;
	if (rt->flags[RENDER_TARGET_HDR] && config.hdr_supported && !rt->flags[RENDER_TARGET_NO_3D]) {
		color_internal = GL_RGBA16F;
		color_type = GL_HALF_FLOAT;
		image_format = Image::FORMAT_RGBAH;
	} else if (rt->flags[RENDER_TARGET_NO_3D_EFFECTS] && !rt->flags[RENDER_TARGET_TRANSPARENT]) {
		color_internal = GL_RGB10_A2;
		color_type = GL_UNSIGNED_INT_2_10_10_10_REV;
		image_format = Image::FORMAT_RGBA8;
	} else {
		color_internal = GL_RGBA8;
		color_type = GL_UNSIGNED_BYTE;
		image_format = Image::FORMAT_RGBA8;
	}
	glActiveTexture(GL_TEXTURE0);

	glGenFramebuffers(1, &rt->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	rt->depth = make_plain_texture(GL_DEPTH24_STENCIL8, rt->width, rt->height, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, rt->depth, 0);
	rt->color = make_plain_texture(color_internal, rt->width, rt->height, color_format, color_type);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->color, 0);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		print_status("framebuffer fail, status: ", status);
	}
	ERR_FAIL_COND(status != GL_FRAMEBUFFER_COMPLETE);

	Texture *tex = texture_owner.get(rt->texture);
	tex->format = image_format;
	tex->gl_format_cache = color_format;
	tex->gl_type_cache = color_type;
	tex->gl_internal_format_cache = color_internal;
	tex->tex_id = rt->color;
	tex->width = tex->alloc_width = rt->width;
	tex->height = tex->alloc_height = rt->height;
	tex->active = true;
	texture_set_flags(rt->texture, tex->flags);

	rt->buffers.active = false;
	if (!rt->flags[RENDER_TARGET_NO_3D] && (!rt->flags[RENDER_TARGET_NO_3D_EFFECTS] || rt->msaa != VisualServer::VIEWPORT_MSAA_DISABLED)) {
		_render_target_make_3d(rt, color_internal, color_format, color_type);
		if (!rt->fbo) {
			return; // a failed 3D buffer cleared the target
		}
	}
	if (!rt->flags[RENDER_TARGET_NO_SAMPLING] && rt->width > 1 && rt->height > 1) {
		_render_target_make_chains(rt, color_internal, color_format, color_type);
	}
}

// Every 3D framebuffer check: on failure the whole target is cleared.
#define RT_CHECK_STATUS(m_print)                                 \
	{                                                            \
		GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); \
		glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);           \
		if (status != GL_FRAMEBUFFER_COMPLETE) {                 \
			if (m_print) {                                       \
				print_status("err status: ", status);            \
			}                                                    \
			_render_target_clear(rt);                            \
		}                                                        \
		ERR_FAIL_COND(status != GL_FRAMEBUFFER_COMPLETE); \
	}

void RasterizerStorageGLES3::_render_target_make_3d(RenderTarget *rt, uint32_t p_color_internal, uint32_t p_color_format, uint32_t p_color_type) {
	rt->buffers.active = true;
	int samples = msaa_samples(rt->msaa);
	GLint max_samples = 0;
	glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
	if (samples > max_samples) {
		WARN_PRINT("MSAA must be <= GL_MAX_SAMPLES, falling-back to GL_MAX_SAMPLES = " + itos(max_samples));
		samples = max_samples;
	}
	const int w = rt->width, h = rt->height;
	glGenFramebuffers(1, &rt->buffers.fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	rt->buffers.depth = make_renderbuffer(GL_DEPTH24_STENCIL8, samples, w, h);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, rt->buffers.depth);
	rt->buffers.diffuse = make_renderbuffer(p_color_internal, samples, w, h);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, rt->buffers.diffuse);

	if (rt->flags[RENDER_TARGET_NO_3D_EFFECTS]) {
		rt->buffers.effects_active = false;
		glBindRenderbuffer(GL_RENDERBUFFER, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		return;
	}
	rt->buffers.effects_active = true;
	rt->buffers.specular = make_renderbuffer(p_color_internal, samples, w, h);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT1, GL_RENDERBUFFER, rt->buffers.specular);
	rt->buffers.normal_rough = make_renderbuffer(GL_RGBA8, samples, w, h);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT2, GL_RENDERBUFFER, rt->buffers.normal_rough);
	rt->buffers.sss = make_renderbuffer(GL_R8, samples, w, h);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT3, GL_RENDERBUFFER, rt->buffers.sss);
	RT_CHECK_STATUS(true);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);

	glGenFramebuffers(1, &rt->buffers.effect_fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.effect_fbo);
	rt->buffers.effect = make_plain_texture(p_color_internal, w, h, p_color_format, p_color_type);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->buffers.effect, 0);
	RT_CHECK_STATUS(true);

	for (int i = 0; i < 2; i++) {
		glGenFramebuffers(1, &rt->effects.ssao.blur_fbo[i]);
		glBindFramebuffer(GL_FRAMEBUFFER, rt->effects.ssao.blur_fbo[i]);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, rt->depth, 0);
		rt->effects.ssao.blur_red[i] = make_plain_texture(GL_R8, w, h, GL_RED, GL_UNSIGNED_BYTE);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->effects.ssao.blur_red[i], 0);
		RT_CHECK_STATUS(false);
	}

	// The depth pyramid has no lower bound: small targets get 0-sized levels
	// that nothing samples.
	glGenTextures(1, &rt->effects.ssao.linear_depth);
	glBindTexture(GL_TEXTURE_2D, rt->effects.ssao.linear_depth);
	int ssao_w = w / 2, ssao_h = h / 2;
	for (int i = 0; i < 4; i++) {
		glTexImage2D(GL_TEXTURE_2D, i, GL_R16UI, ssao_w, ssao_h, 0, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
		ssao_w >>= 1;
		ssao_h >>= 1;
	}
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 3);
	for (int i = 0; i < 4; i++) {
		GLuint fbo = 0;
		glGenFramebuffers(1, &fbo);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->effects.ssao.linear_depth, i);
		rt->effects.ssao.depth_mipmap_fbos.push_back(fbo);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);

	glGenFramebuffers(1, &rt->exposure.fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->exposure.fbo);
	rt->exposure.color = make_plain_texture(GL_R32F, 1, 1, GL_RED, GL_FLOAT);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, rt->exposure.color, 0);
	RT_CHECK_STATUS(false);
}

void RasterizerStorageGLES3::_render_target_make_chains(RenderTarget *rt, uint32_t p_color_internal, uint32_t p_color_format, uint32_t p_color_type) {
	for (int i = 0; i < 2; i++) {
		RenderTarget::Effects::MipMaps &mm = rt->effects.mip_maps[i];
		ERR_FAIL_COND(rt->effects.mip_maps[i].sizes.size());
		int w = rt->width, h = rt->height;
		if (i > 0) {
			w >>= 1;
			h >>= 1;
		}
		while (true) {
			RenderTarget::Effects::MipMaps::Size size;
			size.width = w;
			size.height = h;
			mm.sizes.push_back(size);
			w >>= 1;
			h >>= 1;
			if (w < 2 || h < 2) {
				break;
			}
		}
		mm.levels = mm.sizes.size() - 1;

		glGenTextures(1, &mm.color);
		glBindTexture(GL_TEXTURE_2D, mm.color);
		glTexStorage2DCustom(GL_TEXTURE_2D, mm.sizes.size(), p_color_internal, mm.sizes[0].width, mm.sizes[0].height, p_color_format, p_color_type);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, mm.levels);
		glDisable(GL_SCISSOR_TEST);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		if (!rt->buffers.active) {
			glDepthMask(GL_TRUE);
		}

		for (int j = 0; j < mm.sizes.size(); j++) {
			RenderTarget::Effects::MipMaps::Size &size = mm.sizes[j];
			glGenFramebuffers(1, &size.fbo);
			glBindFramebuffer(GL_FRAMEBUFFER, size.fbo);
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mm.color, j);
			bool with_depth = i == 0 && j == 0;
			if (with_depth) {
				glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, rt->depth, 0);
			}
			GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
			if (status != GL_FRAMEBUFFER_COMPLETE) {
				glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
				_render_target_clear(rt);
			}
			ERR_FAIL_COND(status != GL_FRAMEBUFFER_COMPLETE);
			glViewport(0, 0, size.width, size.height);
			glClearColor(1.0, 0.0, 1.0, 0.0);
			glClear(GL_COLOR_BUFFER_BIT);
			if (with_depth) {
				glClearDepth(1.0);
				glClearStencil(0);
				glClear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
			}
		}
		glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
		glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	}
}

void RasterizerStorageGLES3::_render_target_clear(RenderTarget *rt) {
	if (rt->fbo) {
		glDeleteFramebuffers(1, &rt->fbo);
		glDeleteTextures(1, &rt->color);
		rt->fbo = 0;
		rt->color = 0;
	}
	if (rt->buffers.active) {
		glDeleteFramebuffers(1, &rt->buffers.fbo);
		glDeleteRenderbuffers(1, &rt->buffers.depth);
		glDeleteRenderbuffers(1, &rt->buffers.diffuse);
		if (rt->buffers.effects_active) {
			glDeleteRenderbuffers(1, &rt->buffers.specular);
			glDeleteRenderbuffers(1, &rt->buffers.normal_rough);
			glDeleteRenderbuffers(1, &rt->buffers.sss);
			glDeleteFramebuffers(1, &rt->buffers.effect_fbo);
			glDeleteTextures(1, &rt->buffers.effect);
		}
		rt->buffers = RenderTarget::Buffers();
	}
	if (rt->depth) {
		glDeleteTextures(1, &rt->depth);
		rt->depth = 0;
	}
	RenderTarget::Effects::SSAO &ssao = rt->effects.ssao;
	if (ssao.blur_fbo[0]) {
		glDeleteFramebuffers(2, ssao.blur_fbo);
		glDeleteTextures(2, ssao.blur_red);
		for (int i = 0; i < ssao.depth_mipmap_fbos.size(); i++) {
			glDeleteFramebuffers(1, &ssao.depth_mipmap_fbos[i]);
		}
		ssao.depth_mipmap_fbos.clear();
		glDeleteTextures(1, &ssao.linear_depth);
		ssao = RenderTarget::Effects::SSAO();
	}
	if (rt->exposure.fbo) {
		glDeleteFramebuffers(1, &rt->exposure.fbo);
		glDeleteTextures(1, &rt->exposure.color);
		rt->exposure = RenderTarget::Exposure();
	}
	Texture *tex = texture_owner.getornull(rt->texture);
	if (tex) {
		tex->width = tex->height = tex->alloc_width = tex->alloc_height = 0;
		tex->active = false;
		tex->tex_id = 0;
	}
	for (int i = 0; i < 2; i++) {
		RenderTarget::Effects::MipMaps &mm = rt->effects.mip_maps[i];
		if (!mm.color) {
			continue;
		}
		for (int j = 0; j < mm.sizes.size(); j++) {
			glDeleteFramebuffers(1, &mm.sizes[j].fbo);
		}
		glDeleteTextures(1, &mm.color);
		mm.sizes.clear();
		mm.levels = 0;
		mm.color = 0;
	}
}

// --- Operations ---

RID RasterizerStorageGLES3::render_target_create() {
	RenderTarget *rt = memnew(RenderTarget);
	Texture *t = memnew(Texture);
	t->render_target = rt;
	t->active = true;
	t->mipmaps = 1;
	t->format = Image::FORMAT_R8;
	t->target = GL_TEXTURE_2D;
	rt->texture = texture_owner.create_rid(t);
	return render_target_owner.create_rid(rt);
}

void RasterizerStorageGLES3::render_target_set_size(RID p_render_target, int p_width, int p_height) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND(!rt);
	if (rt->width == p_width && rt->height == p_height) {
		return;
	}
	_render_target_clear(rt);
	rt->width = p_width;
	rt->height = p_height;
	_render_target_allocate(rt);
}

RID RasterizerStorageGLES3::render_target_get_texture(RID p_render_target) const {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND_V(!rt, RID());
	return rt->texture;
}

void RasterizerStorageGLES3::render_target_set_flag(RID p_render_target, RenderTargetFlags p_flag, bool p_value) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND(!rt);
	ERR_FAIL_INDEX(p_flag, RENDER_TARGET_FLAG_MAX);
	bool changed = rt->flags[p_flag] != p_value;
	rt->flags[p_flag] = p_value;
	if (!changed && rt->fbo) {
		// The live buffers already match: a viewport's usage sets three
		// flags at once, and each rebuild clears every buffer of the target.
		return;
	}
	switch (p_flag) {
		case RENDER_TARGET_TRANSPARENT:
			// The colour format depends on it: a live target must follow.
			if (!changed || !rt->fbo) {
				break;
			}
			[[fallthrough]];
		case RENDER_TARGET_NO_3D_EFFECTS:
		case RENDER_TARGET_NO_3D:
		case RENDER_TARGET_NO_SAMPLING:
		case RENDER_TARGET_HDR:
			_render_target_clear(rt);
			_render_target_allocate(rt);
			break;
		default:
			break;
	}
}

bool RasterizerStorageGLES3::render_target_was_used(RID p_render_target) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND_V(!rt, false);
	return rt->used_in_frame;
}

void RasterizerStorageGLES3::render_target_clear_used(RID p_render_target) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND(!rt);
	rt->used_in_frame = false;
}

void RasterizerStorageGLES3::render_target_set_msaa(RID p_render_target, VisualServer::ViewportMSAA p_msaa) {
	RenderTarget *rt = render_target_owner.get(p_render_target);
	ERR_FAIL_COND(!rt);
	if (rt->msaa == p_msaa) {
		return;
	}
	_render_target_clear(rt);
	rt->msaa = p_msaa;
	_render_target_allocate(rt);
}
