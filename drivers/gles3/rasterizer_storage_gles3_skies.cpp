#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

// Skies: a panorama turned into a radiance map, one dual-paraboloid image
// per roughness step (0, 0.2 ... 1.0), either as the levels of one mip
// chain or as the layers of a texture array. Cube maps get the same
// filtering into a new cube texture. The filter program draws the storage's
// quad once per hemisphere or face.

namespace {

struct RadianceFormat {
	GLenum internal_format;
	GLenum format;
	GLenum type;
};

RadianceFormat _radiance_format(bool p_hdr) {
	if (p_hdr) {
		return { GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT };
	}
	return { GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV };
}

// In the storage's face order: -X, +X, -Y, +Y, -Z, +Z.
const GLenum cube_face_targets[6] = {
	GL_TEXTURE_CUBE_MAP_NEGATIVE_X,
	GL_TEXTURE_CUBE_MAP_POSITIVE_X,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Y,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Y,
	GL_TEXTURE_CUBE_MAP_NEGATIVE_Z,
	GL_TEXTURE_CUBE_MAP_POSITIVE_Z,
};

void _disable_draw_state() {
	glBindVertexArray(0);
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_BLEND);
}

void _set_linear_mip_filtering(GLenum p_target) {
	glTexParameteri(p_target, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(p_target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(p_target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(p_target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

} // namespace

// Binds a source on unit 0; an sRGB texture is switched to decoding, so
// that the filter averages linear values.
static void _bind_filter_source(RasterizerStorageGLES3::Texture *p_texture, bool p_srgb_decode_supported) {
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(p_texture->target, p_texture->tex_id);
	if (p_srgb_decode_supported && p_texture->srgb && !p_texture->using_srgb) {
		glTexParameteri(p_texture->target, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
		p_texture->using_srgb = true;
	}
}

void RasterizerStorageGLES3::_draw_filter_hemispheres(int p_size) const {
	CubemapFilterShaderGLES3 &filter = shaders.cubemap_filter;
	glBindVertexArray(resources.quadie_array);
	glViewport(0, 0, p_size, p_size);
	filter.set_uniform(CubemapFilterShaderGLES3::Z_FLIP, false);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glViewport(0, p_size, p_size, p_size);
	filter.set_uniform(CubemapFilterShaderGLES3::Z_FLIP, true);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindVertexArray(0);
}

// --- Cube maps ---

// The texture record of a filtered radiance cube map: six levels of every
// face, all stored, nothing kept on the CPU side.
static RasterizerStorageGLES3::Texture *_new_radiance_cube_record(GLuint p_cube, int p_resolution, bool p_hdr) {
	RadianceFormat rf = _radiance_format(p_hdr);
	RasterizerStorageGLES3::Texture *ctex = memnew(RasterizerStorageGLES3::Texture);
	ctex->flags = VisualServer::TEXTURE_FLAG_CUBEMAP | VisualServer::TEXTURE_FLAG_FILTER | VisualServer::TEXTURE_FLAG_MIPMAPS;
	ctex->width = ctex->height = p_resolution;
	ctex->alloc_width = ctex->alloc_height = p_resolution;
	ctex->format = p_hdr ? Image::FORMAT_RGBAH : Image::FORMAT_RGBA8;
	ctex->target = GL_TEXTURE_CUBE_MAP;
	ctex->gl_format_cache = rf.format;
	ctex->gl_internal_format_cache = rf.internal_format;
	ctex->gl_type_cache = rf.type;
	ctex->mipmaps = 6;
	ctex->active = true;
	ctex->tex_id = p_cube;
	ctex->stored_cube_sides = 63;
	return ctex;
}

RID RasterizerStorageGLES3::texture_create_radiance_cubemap(RID p_source, int p_resolution) const {
	Texture *texture = texture_owner.get(p_source);
	ERR_FAIL_COND_V(!texture, RID());
	ERR_FAIL_COND_V(!(texture->flags & VisualServer::TEXTURE_FLAG_CUBEMAP), RID());
	if (p_resolution < 0) {
		p_resolution = texture->width;
	}
	RadianceFormat rf = _radiance_format(config.hdr_supported);

	_disable_draw_state();
	_bind_filter_source(texture, config.srgb_decode_supported);

	glActiveTexture(GL_TEXTURE1);
	GLuint cube = 0;
	glGenTextures(1, &cube);
	glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
	GLuint fbo = 0;
	glGenFramebuffers(1, &fbo);

	CubemapFilterShaderGLES3 &filter = shaders.cubemap_filter;
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID_ARRAY, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DIRECT_WRITE, false);
	filter.bind();

	for (int f = 0; f < 6; f++) {
		glTexStorage2DCustom(cube_face_targets[f], 6, rf.internal_format, p_resolution, p_resolution, rf.format, rf.type);
	}
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 5);

	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	glBindVertexArray(resources.quadie_array);
	int size = p_resolution;
	for (int level = 0; level < 6; level++) {
		filter.set_uniform(CubemapFilterShaderGLES3::ROUGHNESS, 0.2f * level);
		for (int f = 0; f < 6; f++) {
			glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, cube_face_targets[f], cube, level);
			glViewport(0, 0, size, size);
			filter.set_uniform(CubemapFilterShaderGLES3::FACE_ID, f);
			glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
			GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
			ERR_CONTINUE(status != GL_FRAMEBUFFER_COMPLETE);
		}
		size = MAX(1, size >> 1);
	}
	glBindVertexArray(0);

	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, 5);
	_set_linear_mip_filtering(GL_TEXTURE_CUBE_MAP);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	glDeleteFramebuffers(1, &fbo);

	return texture_owner.create_rid(_new_radiance_cube_record(cube, p_resolution, config.hdr_supported));
}

// --- Skies ---

RID RasterizerStorageGLES3::sky_create() {
	Sky *sky = memnew(Sky);
	return sky_owner.create_rid(sky);
}

void RasterizerStorageGLES3::_sky_clear(Sky *p_sky) {
	p_sky->panorama = RID();
	if (p_sky->radiance) {
		glDeleteTextures(1, &p_sky->radiance);
		p_sky->radiance = 0;
	}
}

void RasterizerStorageGLES3::sky_set_texture(RID p_sky, RID p_panorama, int p_radiance_size) {
	Sky *sky = sky_owner.get(p_sky);
	ERR_FAIL_COND(!sky);

	if (sky->panorama.is_valid()) {
		_sky_clear(sky);
	}
	sky->panorama = p_panorama;
	if (!sky->panorama.is_valid()) {
		return;
	}
	Texture *texture = texture_owner.get(sky->panorama);
	if (!texture) {
		sky->panorama = RID();
		ERR_FAIL_COND(!texture);
	}

	_disable_draw_state();
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(texture->target, texture->tex_id);
	glTexParameteri(texture->target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(texture->target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glTexParameteri(texture->target, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(texture->target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	_bind_filter_source(texture, config.srgb_decode_supported);

	glActiveTexture(GL_TEXTURE1);
	glGenTextures(1, &sky->radiance);
	if (config.use_texture_array_environment) {
		_sky_build_radiance_array(sky, texture, p_radiance_size);
	} else {
		_sky_build_radiance_chain(sky, p_radiance_size);
	}
}

void RasterizerStorageGLES3::_sky_build_radiance_array(Sky *p_sky, Texture *p_panorama, int p_size) {
	RadianceFormat rf = _radiance_format(config.hdr_supported);
	glBindTexture(GL_TEXTURE_2D_ARRAY, p_sky->radiance);
	glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, rf.internal_format, p_size, p_size * 2, 6, 0, rf.format, rf.type, nullptr);
	glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

	// Each layer is drawn into a temporary image (B) and blitted into the
	// array (through A): the array is sampled at the previous layer.
	GLuint fbos[2] = {};
	glGenFramebuffers(2, fbos);
	GLuint temp = 0;
	glGenTextures(1, &temp);
	glBindTexture(GL_TEXTURE_2D, temp);
	glTexImage2D(GL_TEXTURE_2D, 0, rf.internal_format, p_size, p_size * 2, 0, rf.format, rf.type, nullptr);
	glBindFramebuffer(GL_FRAMEBUFFER, fbos[1]);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, temp, 0);
	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		// Leave nothing bound or alive that only this build used.
		glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
		glDeleteFramebuffers(2, fbos);
		glDeleteTextures(1, &temp);
		ERR_FAIL_COND(status != GL_FRAMEBUFFER_COMPLETE);
	}

	CubemapFilterShaderGLES3 &filter = shaders.cubemap_filter;
	for (int i = 0; i < 6; i++) {
		glBindFramebuffer(GL_FRAMEBUFFER, fbos[1]);
		filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, true);
		filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, i == 0);
		filter.set_conditional(CubemapFilterShaderGLES3::USE_DIRECT_WRITE, i == 0);
		filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID_ARRAY, i > 0);
		filter.bind();
		glActiveTexture(GL_TEXTURE0);
		if (i == 0) {
			glBindTexture(p_panorama->target, p_panorama->tex_id);
		} else {
			glBindTexture(GL_TEXTURE_2D_ARRAY, p_sky->radiance);
			filter.set_uniform(CubemapFilterShaderGLES3::SOURCE_ARRAY_INDEX, i - 1);
		}
		filter.set_uniform(CubemapFilterShaderGLES3::ROUGHNESS, 0.2f * i);
		_draw_filter_hemispheres(p_size);

		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbos[0]);
		glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, p_sky->radiance, 0, i);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, fbos[1]);
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glBlitFramebuffer(0, 0, p_size, p_size * 2, 0, 0, p_size, p_size * 2, GL_COLOR_BUFFER_BIT, GL_NEAREST);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
	}

	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DIRECT_WRITE, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_DUAL_PARABOLOID_ARRAY, false);

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D_ARRAY, p_sky->radiance);
	glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
	_set_linear_mip_filtering(GL_TEXTURE_2D_ARRAY);

	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	glDeleteFramebuffers(2, fbos);
	glDeleteTextures(1, &temp);
}

void RasterizerStorageGLES3::_sky_build_radiance_chain(Sky *p_sky, int p_size) {
	RadianceFormat rf = _radiance_format(config.hdr_supported);
	glBindTexture(GL_TEXTURE_2D, p_sky->radiance);
	GLuint fbo = 0;
	glGenFramebuffers(1, &fbo);
	glTexStorage2DCustom(GL_TEXTURE_2D, 6, rf.internal_format, p_size, p_size * 2, rf.format, rf.type);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);

	CubemapFilterShaderGLES3 &filter = shaders.cubemap_filter;
	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, true);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, true);
	filter.bind();

	glBindFramebuffer(GL_FRAMEBUFFER, fbo);
	int size = p_size;
	for (int level = 0; level < 6; level++) {
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, p_sky->radiance, level);
		GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
		if (status == GL_FRAMEBUFFER_COMPLETE) {
			filter.set_uniform(CubemapFilterShaderGLES3::ROUGHNESS, 0.2f * level);
			_draw_filter_hemispheres(size);
		}
		size = MAX(1, size >> 1);
		ERR_CONTINUE(status != GL_FRAMEBUFFER_COMPLETE);
	}

	filter.set_conditional(CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID, false);
	filter.set_conditional(CubemapFilterShaderGLES3::USE_SOURCE_PANORAMA, false);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 5);
	_set_linear_mip_filtering(GL_TEXTURE_2D);

	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	glDeleteFramebuffers(1, &fbo);
}
