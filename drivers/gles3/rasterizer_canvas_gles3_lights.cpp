#include "drivers/gles3/rasterizer_canvas_gles3.h"

#include <epoxy/gl.h>

#include <cstring>

static void _fill_matrix(float *r_out, const Transform2D &p_xform) {
	const float m[16] = {
		p_xform.x.x, p_xform.x.y, 0, 0,
		p_xform.y.x, p_xform.y.y, 0, 0,
		0, 0, 1, 0,
		p_xform.origin.x, p_xform.origin.y, 0, 1
	};
	memcpy(r_out, m, sizeof(m));
}

RID RasterizerCanvasGLES3::light_internal_create() {
	LightInternal *li = memnew(LightInternal);
	memset(&li->block_data, 0, sizeof(li->block_data));
	glGenBuffers(1, &li->block_buffer);
	glBindBuffer(GL_UNIFORM_BUFFER, li->block_buffer);
	glBufferData(GL_UNIFORM_BUFFER, sizeof(LightUBO), nullptr, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	return light_record_owner.create_rid(li);
}

void RasterizerCanvasGLES3::light_internal_update(RID p_rid, Light *p_light) {
	LightInternal *li = light_record_owner.getornull(p_rid);
	ERR_FAIL_COND(!li);

	LightUBO &b = li->block_data;
	_fill_matrix(b.light_matrix, p_light->light_shader_xform);
	_fill_matrix(b.light_local_matrix, p_light->xform_cache.affine_inverse());
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			b.shadow_matrix[i * 4 + j] = p_light->shadow_matrix_cache.columns[i][j];
		}
	}
	const Color color = p_light->color * p_light->energy;
	const float light_color[4] = { color.r, color.g, color.b, color.a };
	const Color &shadow = p_light->shadow_color;
	const float shadow_color[4] = { shadow.r, shadow.g, shadow.b, shadow.a };
	memcpy(b.light_color, light_color, sizeof(light_color));
	memcpy(b.light_shadow_color, shadow_color, sizeof(shadow_color));
	b.light_pos[0] = p_light->light_shader_pos.x;
	b.light_pos[1] = p_light->light_shader_pos.y;
	b.shadowpixel_size = (1.0f / p_light->shadow_buffer_size) * (1.0f + p_light->shadow_smooth);
	b.shadow_gradient = p_light->radius_cache != 0 ? float(p_light->shadow_gradient_length * 0.9090909090909091 / p_light->radius_cache) : 0.0f;
	b.light_height = p_light->height;
	b.light_outside_alpha = p_light->mode == VisualServer::CANVAS_LIGHT_MODE_MASK ? 1.0f : 0.0f;
	b.shadow_distance_mult = p_light->radius_cache * 1.1f;

	glBindBuffer(GL_UNIFORM_BUFFER, li->block_buffer);
	glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(LightUBO), &b);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
}

void RasterizerCanvasGLES3::light_internal_free(RID p_rid) {
	LightInternal *li = light_record_owner.getornull(p_rid);
	ERR_FAIL_COND(!li);
	glDeleteBuffers(1, &li->block_buffer);
	light_record_owner.release_rid(p_rid);
	memdelete(li);
}

void RasterizerCanvasGLES3::canvas_light_shadow_buffer_update(RID p_buffer, const Transform2D &p_light_xform, int p_light_mask, float p_near, float p_far, LightOccluderInstance *p_occluders, CameraMatrix *p_xform_cache) {
	RasterizerStorageGLES3::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.getornull(p_buffer);
	ERR_FAIL_COND(!cls);

	glDisable(GL_BLEND);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_DITHER);
	glDisable(GL_CULL_FACE);
	glDepthFunc(GL_LEQUAL);
	glEnable(GL_DEPTH_TEST);
	glDepthMask(GL_TRUE);

	glBindFramebuffer(GL_FRAMEBUFFER, cls->fbo);
	shadow_program.bind();
	glViewport(0, 0, cls->size, cls->height);
	glClearDepth(1.0f);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

	Transform light;
	light.basis.set_axis(0, Vector3(p_light_xform.x.x, p_light_xform.x.y, 0));
	light.basis.set_axis(1, Vector3(p_light_xform.y.x, p_light_xform.y.y, 0));
	light.basis.set_axis(2, Vector3(0, 0, 1));
	light.origin = Vector3(p_light_xform.origin.x, p_light_xform.origin.y, 0);

	VisualServer::CanvasOccluderPolygonCullMode cull = VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED;

	for (int i = 0; i < 4; i++) {
		CameraMatrix projection;
		float n = p_near * Math::tan(Math::deg2rad(45.0));
		projection.set_frustum(-n, n, -n, n, p_near, p_far);

		Basis rotation;
		rotation.set_euler_yxz(Vector3(0, 0, i * Math_PI * 0.5));
		Vector3 dir = rotation.get_axis(1);
		projection = projection * CameraMatrix(Transform().looking_at(dir, Vector3(0, 0, -1)).affine_inverse());

		shadow_program.set_uniform(CanvasShadowShaderGLES3::PROJECTION_MATRIX, projection);
		shadow_program.set_uniform(CanvasShadowShaderGLES3::LIGHT_MATRIX, light);
		shadow_program.set_uniform(CanvasShadowShaderGLES3::DISTANCE_NORM, 1.0f / p_far);

		if (i == 0 && p_xform_cache) {
			*p_xform_cache = projection;
		}

		glViewport(0, (cls->height / 4) * i, cls->size, cls->height / 4);

		for (LightOccluderInstance *instance = p_occluders; instance; instance = instance->next) {
			RasterizerStorageGLES3::CanvasOccluder *cc = storage->canvas_occluder_owner.getornull(instance->polygon_buffer);
			if (!cc || cc->len == 0 || !(p_light_mask & instance->light_mask)) {
				continue;
			}

			shadow_program.set_uniform(CanvasShadowShaderGLES3::WORLD_MATRIX, instance->xform_cache);
			if (instance->cull_cache != cull) {
				cull = instance->cull_cache;
				switch (cull) {
					case VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_DISABLED:
						glDisable(GL_CULL_FACE);
						break;
					case VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_CLOCKWISE:
						glEnable(GL_CULL_FACE);
						glCullFace(GL_FRONT);
						break;
					case VisualServer::CANVAS_OCCLUDER_POLYGON_CULL_COUNTER_CLOCKWISE:
						glEnable(GL_CULL_FACE);
						glCullFace(GL_BACK);
						break;
				}
			}

			glBindVertexArray(cc->array_id);
			glDrawElements(GL_TRIANGLES, cc->len * 3, GL_UNSIGNED_SHORT, nullptr);
			storage->frame.canvas_draw_commands++;
		}
	}

	glBindVertexArray(0);
}

void RasterizerCanvasGLES3::canvas_debug_viewport_shadows(Light *p_lights_with_shadow) {
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);
	canvas_begin();
	glVertexAttrib4f(VisualServer::ARRAY_COLOR, 1, 1, 1, 1);
	int w = rt->width;
	glDisable(GL_BLEND);

	int y = 10;
	for (Light *light = p_lights_with_shadow; light; light = light->shadows_next) {
		if (!light->shadow_buffer.is_valid()) {
			continue;
		}
		RasterizerStorageGLES3::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.getornull(light->shadow_buffer);
		if (!cls) {
			continue;
		}
		glBindTexture(GL_TEXTURE_2D, cls->distance);
		draw_generic_textured_rect(Rect2(10, y, w - 20, 10), Rect2(0, 0, 1, 1));
		y += 20;
	}
}
