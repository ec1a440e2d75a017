#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// Sky drawing and the screen copies every screen pass uses.

void RasterizerSceneGLES3::_copy_screen(bool, bool) {
	glBindVertexArray(storage->resources.quadie_array);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindVertexArray(0);
}

// The sky quad's corners (position, then uvw) before the view directions
// replace the uvw; p_flip is 1 with vflip, else -1.
static void _sky_quad(float p_flip, float r_verts[24]) {
	const float corners[4][6] = {
		{ -1, p_flip, 1, 0, 1, 0 },
		{ 1, p_flip, 1, 1, 1, 0 },
		{ 1, -p_flip, 1, 1, 0, 0 },
		{ -1, -p_flip, 1, 0, 0, 0 },
	};
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 6; j++) {
			r_verts[i * 6 + j] = corners[i][j];
		}
	}
}

void RasterizerSceneGLES3::_draw_sky(RasterizerStorageGLES3::Sky *p_sky, const CameraMatrix &p_projection, const Transform &p_transform, bool p_vflip, float p_custom_fov, float p_energy) {
	ERR_FAIL_COND(!p_sky);
	RasterizerStorageGLES3::Texture *tex = storage->texture_owner.get(p_sky->panorama);
	ERR_FAIL_COND(!tex);

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(tex->target, tex->tex_id);
	// Switched once: the texture keeps decoding from then on.
	if (storage->config.srgb_decode_supported && tex->srgb && !tex->using_srgb) {
		glTexParameteri(tex->target, GL_TEXTURE_SRGB_DECODE_EXT, GL_DECODE_EXT);
		tex->using_srgb = true;
	}

	glDepthMask(GL_TRUE);
	glEnable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glDepthFunc(GL_LEQUAL);
	glColorMask(1, 1, 1, 1);

	CameraMatrix camera;
	if (p_custom_fov != 0) {
		camera.set_perspective(p_custom_fov, p_projection.get_aspect(), p_projection.get_z_near(), p_projection.get_z_far());
	} else {
		camera = p_projection;
	}
	// An off-axis camera (stereo, tiled) can't use the per-corner
	// directions: the shader unprojects each pixel instead.
	bool asymmetrical = camera.columns[2][0] != 0 || camera.columns[2][1] != 0;

	float verts[24];
	_sky_quad(p_vflip ? 1 : -1, verts);
	if (!asymmetrical) {
		real_t half_width;
		real_t half_height;
		camera.get_viewport_size(half_width, half_height);
		real_t near = p_projection.get_z_near();
		for (int i = 0; i < 4; i++) {
			float *uvw = &verts[i * 6 + 3];
			Vector3 view((2 * uvw[0] - 1) * half_width, (1 - 2 * uvw[1]) * half_height, -near);
			Vector3 dir = p_transform.basis.xform(view);
			if (dir != Vector3()) {
				dir.normalize();
			}
			uvw[0] = dir.x;
			uvw[1] = dir.y;
			uvw[2] = -dir.z;
		}
	}

	glBindBuffer(GL_ARRAY_BUFFER, state.sky_verts);
	glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(verts), verts);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindVertexArray(state.sky_array);

	CopyShaderGLES3 &copy = storage->copy;
	copy.set_conditional(CopyShaderGLES3::USE_ASYM_PANO, asymmetrical);
	copy.set_conditional(CopyShaderGLES3::USE_PANORAMA, !asymmetrical);
	copy.set_conditional(CopyShaderGLES3::USE_MULTIPLIER, true);
	copy.bind();
	copy.set_uniform(CopyShaderGLES3::MULTIPLIER, p_energy);
	if (asymmetrical) {
		copy.set_uniform(CopyShaderGLES3::ASYM_PROJ, Color(camera.columns[2][0], camera.columns[0][0], camera.columns[2][1], camera.columns[1][1]));
		copy.set_uniform(CopyShaderGLES3::PANO_TRANSFORM, CameraMatrix(p_transform));
	}

	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindVertexArray(0);
	glColorMask(1, 1, 1, 1);
	copy.set_conditional(CopyShaderGLES3::USE_ASYM_PANO, false);
	copy.set_conditional(CopyShaderGLES3::USE_MULTIPLIER, false);
	copy.set_conditional(CopyShaderGLES3::USE_PANORAMA, false);
}

void RasterizerSceneGLES3::_copy_texture_to_front_buffer(uint32_t p_texture) {
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);

	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	glDepthMask(GL_FALSE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_CULL_FACE);
	glDisable(GL_BLEND);
	glDepthFunc(GL_LEQUAL);
	glColorMask(1, 1, 1, 1);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, p_texture);
	glViewport(0, 0, int(rt->width * 0.5), int(rt->height * 0.5));

	CopyShaderGLES3 &copy = storage->copy;
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, true);
	copy.bind();
	_copy_screen();
	copy.set_conditional(CopyShaderGLES3::LINEAR_TO_SRGB, false);
	copy.set_conditional(CopyShaderGLES3::DISABLE_ALPHA, false);
}
