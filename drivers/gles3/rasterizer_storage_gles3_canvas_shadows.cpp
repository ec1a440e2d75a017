#include "drivers/gles3/rasterizer_storage_gles3.h"

#include <epoxy/gl.h>

// Occluder indices are 16-bit: 4 vertices per 2 points.
static const int MAX_OCCLUDER_POINTS = 32768;

RID RasterizerStorageGLES3::canvas_light_shadow_buffer_create(int p_width) {
	CanvasLightShadow *cls = memnew(CanvasLightShadow);
	cls->size = MIN(p_width, config.max_texture_size);
	cls->height = 16;

	glActiveTexture(GL_TEXTURE0);
	glGenFramebuffers(1, &cls->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo);
	glGenRenderbuffers(1, &cls->depth);
	glBindRenderbuffer(GL_RENDERBUFFER, cls->depth);
	glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, cls->size, cls->height);
	glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, cls->depth);
	glBindRenderbuffer(GL_RENDERBUFFER, 0);

	glGenTextures(1, &cls->distance);
	glBindTexture(GL_TEXTURE_2D, cls->distance);
	if (config.use_rgba_2d_shadows) {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, cls->size, cls->height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
	} else {
		glTexImage2D(GL_TEXTURE_2D, 0, GL_R32F, cls->size, cls->height, 0, GL_RED, GL_FLOAT, nullptr);
	}
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, cls->distance, 0);

	GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
	glBindFramebuffer(GL_FRAMEBUFFER, system_fbo);
	if (status != GL_FRAMEBUFFER_COMPLETE) {
		// Nothing of a buffer that can't be drawn into is kept.
		glDeleteFramebuffers(1, &cls->fbo);
		glDeleteRenderbuffers(1, &cls->depth);
		glDeleteTextures(1, &cls->distance);
		memdelete(cls);
	}
	ERR_FAIL_COND_V(status != GL_FRAMEBUFFER_COMPLETE, RID());
	return canvas_light_shadow_owner.create_rid(cls);
}

RID RasterizerStorageGLES3::canvas_light_occluder_create() {
	CanvasOccluder *co = memnew(CanvasOccluder);
	glGenVertexArrays(1, &co->array_id);
	return canvas_occluder_owner.create_rid(co);
}

void RasterizerStorageGLES3::canvas_light_occluder_set_polylines(RID p_occluder, const PoolVector<Vector2> &p_lines) {
	CanvasOccluder *co = canvas_occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!co);
	ERR_FAIL_COND(p_lines.size() > MAX_OCCLUDER_POINTS);

	// Only whole segments are kept: a trailing odd point is dropped.
	const int count = p_lines.size() & ~1;
	co->lines = p_lines;
	if (count != co->len) {
		if (co->index_id) {
			glDeleteBuffers(1, &co->index_id);
		}
		if (co->vertex_id) {
			glDeleteBuffers(1, &co->vertex_id);
		}
		co->index_id = 0;
		co->vertex_id = 0;
		co->len = 0;
	}
	if (count == 0) {
		return;
	}

	Vector<float> geometry;
	Vector<uint16_t> indices;
	geometry.resize(count * 6);
	indices.resize(count * 3);
	{
		PoolVector<Vector2>::Read r = p_lines.read();
		float *vw = geometry.ptrw();
		uint16_t *iw = indices.ptrw();
		for (int i = 0; i < count; i += 2) {
			const Vector2 &a = r[i];
			const Vector2 &b = r[i + 1];
			const float quad[12] = { a.x, a.y, 16384, b.x, b.y, 16384, b.x, b.y, -16384, a.x, a.y, -16384 };
			for (int k = 0; k < 12; k++) {
				vw[i * 6 + k] = quad[k];
			}
			const uint16_t base = uint16_t(i * 2);
			const uint16_t tri[6] = { base, uint16_t(base + 1), uint16_t(base + 2), uint16_t(base + 2), uint16_t(base + 3), base };
			for (int k = 0; k < 6; k++) {
				iw[i * 3 + k] = tri[k];
			}
		}
	}

	if (co->vertex_id) {
		glBindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
		glBufferSubData(GL_ARRAY_BUFFER, 0, count * 6 * sizeof(float), geometry.ptr());
	} else {
		glGenBuffers(1, &co->vertex_id);
		glBindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
		glBufferData(GL_ARRAY_BUFFER, count * 6 * sizeof(float), geometry.ptr(), GL_STATIC_DRAW);
	}
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	if (co->index_id) {
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
		glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, count * 3 * sizeof(uint16_t), indices.ptr());
	} else {
		glGenBuffers(1, &co->index_id);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
		glBufferData(GL_ELEMENT_ARRAY_BUFFER, count * 3 * sizeof(uint16_t), indices.ptr(), GL_DYNAMIC_DRAW);
	}
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	co->len = count;
	glBindVertexArray(co->array_id);
	glBindBuffer(GL_ARRAY_BUFFER, co->vertex_id);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, co->index_id);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}
