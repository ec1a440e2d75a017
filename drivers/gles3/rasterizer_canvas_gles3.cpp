#include "drivers/gles3/rasterizer_canvas_gles3.h"

#include "core/layout_enums.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

#include <cstring>

RasterizerCanvasGLES3::RasterizerCanvasGLES3() {
	memset(&item_block_data, 0, sizeof(item_block_data));
}

// Light records still owned belong to lights the visual server frees.
RasterizerCanvasGLES3::~RasterizerCanvasGLES3() {
}

void RasterizerCanvasGLES3::initialize() {
	static const float unit_quad[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
	glGenBuffers(1, &unit_quad_buffer);
	glBindBuffer(GL_ARRAY_BUFFER, unit_quad_buffer);
	glBufferData(GL_ARRAY_BUFFER, sizeof(unit_quad), unit_quad, GL_STATIC_DRAW);
	glGenVertexArrays(1, &unit_quad_layout);
	glBindVertexArray(unit_quad_layout);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, 8, nullptr);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	static const float particle_quad[16] = {
		-0.5f, -0.5f, 0, 0,
		-0.5f, 0.5f, 0, 1,
		0.5f, 0.5f, 1, 1,
		0.5f, -0.5f, 1, 0
	};
	glGenBuffers(1, &particle_quad_buffer);
	glBindBuffer(GL_ARRAY_BUFFER, particle_quad_buffer);
	glBufferData(GL_ARRAY_BUFFER, sizeof(particle_quad), particle_quad, GL_STATIC_DRAW);
	glGenVertexArrays(1, &particle_quad_layout);
	glBindVertexArray(particle_quad_layout);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 2, GL_FLOAT, GL_FALSE, 16, (const void *)uintptr_t(8));
	glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);

	int size_kb = GLOBAL_DEF("rendering/limits/buffers/canvas_polygon_buffer_size_kb", 128);
	stream_buffer_size = uint32_t(MAX(size_kb, 0)) * 1024;
	if (stream_buffer_size < 128) {
		stream_buffer_size = 128;
	}
	glGenBuffers(1, &stream_buffer);
	glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	glBufferData(GL_ARRAY_BUFFER, stream_buffer_size, nullptr, GL_DYNAMIC_DRAW);

	glGenVertexArrays(4, stream_layouts);
	for (int i = 0; i < 4; i++) {
		bool colors = i & 1;
		bool uvs = i & 2;
		int stride = 8 + (colors ? 16 : 0) + (uvs ? 8 : 0);
		glBindVertexArray(stream_layouts[i]);
		glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
		glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, stride, nullptr);
		glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
		if (colors) {
			glVertexAttribPointer(VisualServer::ARRAY_COLOR, 4, GL_FLOAT, GL_FALSE, stride, (const void *)uintptr_t(8));
			glEnableVertexAttribArray(VisualServer::ARRAY_COLOR);
		}
		if (uvs) {
			glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 2, GL_FLOAT, GL_FALSE, stride, (const void *)uintptr_t(colors ? 24 : 8));
			glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
		}
	}
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glGenVertexArrays(1, &stream_free_layout);

	int index_kb = GLOBAL_DEF("rendering/limits/buffers/canvas_polygon_index_buffer_size_kb", 128);
	stream_index_buffer_size = uint32_t(MAX(index_kb, 0)) * 1024;
	glGenBuffers(1, &stream_index_buffer);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer);
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer_size, nullptr, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	for (int i = 0; i < 16; i++) {
		item_block_data.projection_matrix[i] = (i % 5 == 0) ? 1.0f : 0.0f;
	}
	glGenBuffers(1, &item_block_buffer);
	glBindBuffer(GL_UNIFORM_BUFFER, item_block_buffer);
	glBufferData(GL_UNIFORM_BUFFER, sizeof(item_block_data), &item_block_data, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);

	item_program.init();
	item_program.set_base_material_tex_index(2);
	shadow_program.init();

	item_program.set_conditional(CanvasShaderGLES3::USE_RGBA_SHADOWS, storage->config.use_rgba_2d_shadows);
	shadow_program.set_conditional(CanvasShadowShaderGLES3::USE_RGBA_SHADOWS, storage->config.use_rgba_2d_shadows);
	item_program.set_conditional(CanvasShaderGLES3::USE_PIXEL_SNAP, GLOBAL_DEF("rendering/quality/2d/use_pixel_snap", false));
}

void RasterizerCanvasGLES3::finalize() {
	glDeleteBuffers(1, &unit_quad_buffer);
	glDeleteVertexArrays(1, &unit_quad_layout);
	glDeleteVertexArrays(1, &stream_free_layout);
	glDeleteBuffers(1, &stream_buffer);
	glDeleteVertexArrays(4, stream_layouts);
	glDeleteBuffers(1, &stream_index_buffer);
	glDeleteBuffers(1, &particle_quad_buffer);
	glDeleteVertexArrays(1, &particle_quad_layout);
	glDeleteBuffers(1, &item_block_buffer);
	unit_quad_buffer = unit_quad_layout = stream_free_layout = stream_buffer = 0;
	memset(stream_layouts, 0, sizeof(stream_layouts));
	stream_index_buffer = particle_quad_buffer = particle_quad_layout = item_block_buffer = 0;
	item_program.finish();
	shadow_program.finish();
}

Vector2 RasterizerCanvasGLES3::_screen_pixel_size() const {
	const RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	if (!rt || rt->width <= 0 || rt->height <= 0) {
		return Vector2(1, 1);
	}
	return Vector2(1.0f / rt->width, 1.0f / rt->height);
}

void RasterizerCanvasGLES3::_upload_cached_uniforms() {
	item_program.set_uniform(CanvasShaderGLES3::FINAL_MODULATE, cached_modulate);
	item_program.set_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX, cached_modelview);
	item_program.set_uniform(CanvasShaderGLES3::EXTRA_MATRIX, cached_extra_matrix);
	item_program.set_uniform(CanvasShaderGLES3::SCREEN_PIXEL_SIZE, _screen_pixel_size());
}

void RasterizerCanvasGLES3::reset_canvas() {
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	if (rt) {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	}

	glBindVertexArray(0);
	glDisable(GL_CULL_FACE);
	glDisable(GL_DEPTH_TEST);
	glDisable(GL_SCISSOR_TEST);
	glDisable(GL_DITHER);
	glEnable(GL_BLEND);
	glBlendEquation(GL_FUNC_ADD);
	if (rt && rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT]) {
		glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
	} else {
		glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
	}

	glBindBuffer(GL_ARRAY_BUFFER, 0);
	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

	if (rt && !rt->flags[RasterizerStorage::RENDER_TARGET_NO_SAMPLING]) {
		glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 3);
		glBindTexture(GL_TEXTURE_2D, rt->effects.mip_maps[0].color);
	}

	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, storage->resources.white_tex);
	// The direct bind replaces whatever the cache remembers on unit 0.
	bound_texture = RID();
	bound_texture_record = nullptr;
	glVertexAttrib4f(VisualServer::ARRAY_COLOR, 1, 1, 1, 1);

	float w;
	float h;
	float s = -2;
	if (rt) {
		w = rt->width;
		h = rt->height;
		if (rt->flags[RasterizerStorage::RENDER_TARGET_VFLIP]) {
			s = 2;
		}
	} else {
		Size2 window = OS::get_singleton()->get_window_size();
		w = window.x;
		h = window.y;
	}
	const float projection[16] = {
		2.0f / w, 0, 0, 0,
		0, s / h, 0, 0,
		0, 0, 1, 0,
		-1, -s / 2, 0, 1
	};
	memcpy(item_block_data.projection_matrix, projection, sizeof(projection));
	item_block_data.time = storage->frame.time[0];

	glBindBuffer(GL_UNIFORM_BUFFER, item_block_buffer);
	glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(item_block_data), &item_block_data);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);

	screen_copied = false;
}

void RasterizerCanvasGLES3::canvas_begin() {
	if (storage->frame.current_rt && storage->frame.clear_request) {
		const Color &c = storage->frame.clear_request_color;
		glBindFramebuffer(GL_FRAMEBUFFER, storage->frame.current_rt->fbo);
		glClearColor(c.r, c.g, c.b, c.a);
		glClear(GL_COLOR_BUFFER_BIT);
		storage->frame.clear_request = false;
	}

	reset_canvas();

	item_program.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, true);
	item_program.set_conditional(CanvasShaderGLES3::USE_LIGHTING, false);
	item_program.set_conditional(CanvasShaderGLES3::USE_SHADOWS, false);
	item_program.set_conditional(CanvasShaderGLES3::SHADOW_FILTER_NEAREST, false);
	item_program.set_conditional(CanvasShaderGLES3::SHADOW_FILTER_PCF5, false);
	item_program.set_conditional(CanvasShaderGLES3::SHADOW_FILTER_PCF13, false);
	item_program.set_conditional(CanvasShaderGLES3::USE_DISTANCE_FIELD, false);
	item_program.set_conditional(CanvasShaderGLES3::USE_NINEPATCH, false);
	item_program.set_custom_shader(0);
	item_program.bind();

	item_program.set_uniform(CanvasShaderGLES3::FINAL_MODULATE, Color(1, 1, 1, 1));
	item_program.set_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX, Transform2D());
	item_program.set_uniform(CanvasShaderGLES3::EXTRA_MATRIX, Transform2D());
	item_program.set_uniform(CanvasShaderGLES3::SCREEN_PIXEL_SIZE, _screen_pixel_size());

	glBindBufferBase(GL_UNIFORM_BUFFER, 0, item_block_buffer);
	glBindVertexArray(unit_quad_layout);

	rect_mode = true;
	ninepatch_mode = false;
}

void RasterizerCanvasGLES3::canvas_end() {
	glBindVertexArray(0);
	glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0);
	rect_mode = false;
	ninepatch_mode = false;
}

RasterizerStorageGLES3::Texture *RasterizerCanvasGLES3::_bind_canvas_texture(const RID &p_texture, const RID &p_normal_map) {
	RasterizerStorageGLES3::Texture *result = bound_texture_record;

	if (p_texture != bound_texture) {
		RasterizerStorageGLES3::Texture *texture = p_texture.is_valid() ? storage->texture_owner.getornull(p_texture) : nullptr;
		glActiveTexture(GL_TEXTURE0);
		if (texture) {
			texture = texture->get_ptr();
			if (texture->render_target) {
				texture->render_target->used_in_frame = true;
			}
			glBindTexture(GL_TEXTURE_2D, texture->tex_id);
			bound_texture = p_texture;
			bound_texture_record = texture;
		} else {
			glBindTexture(GL_TEXTURE_2D, storage->resources.white_tex);
			bound_texture = RID();
			bound_texture_record = nullptr;
		}
		result = bound_texture_record;
	}

	if (p_normal_map == bound_normal_map) {
		item_program.set_uniform(CanvasShaderGLES3::USE_DEFAULT_NORMAL, p_normal_map.is_valid());
	} else {
		RasterizerStorageGLES3::Texture *normal_map = p_normal_map.is_valid() ? storage->texture_owner.getornull(p_normal_map) : nullptr;
		glActiveTexture(GL_TEXTURE1);
		if (normal_map) {
			normal_map = normal_map->get_ptr();
			glBindTexture(GL_TEXTURE_2D, normal_map->tex_id);
			bound_normal_map = p_normal_map;
			item_program.set_uniform(CanvasShaderGLES3::USE_DEFAULT_NORMAL, true);
		} else {
			glBindTexture(GL_TEXTURE_2D, storage->resources.normal_tex);
			bound_normal_map = RID();
			item_program.set_uniform(CanvasShaderGLES3::USE_DEFAULT_NORMAL, false);
		}
	}

	return result;
}

void RasterizerCanvasGLES3::_set_texture_rect_mode(bool p_enable, bool p_ninepatch) {
	if (p_enable == rect_mode && p_ninepatch == ninepatch_mode) {
		return;
	}

	if (p_enable) {
		glBindVertexArray(unit_quad_layout);
	} else {
		glBindVertexArray(0);
		glBindBuffer(GL_ARRAY_BUFFER, 0);
		glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
	}

	item_program.set_conditional(CanvasShaderGLES3::USE_NINEPATCH, p_ninepatch && p_enable);
	item_program.set_conditional(CanvasShaderGLES3::USE_TEXTURE_RECT, p_enable);
	item_program.bind();
	_upload_cached_uniforms();

	rect_mode = p_enable;
	ninepatch_mode = p_ninepatch;
}

void RasterizerCanvasGLES3::_reserve_stream(uint32_t p_bytes) {
	if (p_bytes <= stream_buffer_size) {
		return;
	}
	// The fixed layouts point into this buffer by name, so it is re-specified
	// (orphaning the old storage) rather than replaced.
	stream_buffer_size = p_bytes;
	glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	glBufferData(GL_ARRAY_BUFFER, stream_buffer_size, nullptr, GL_DYNAMIC_DRAW);
}

void RasterizerCanvasGLES3::_reserve_index_stream(uint32_t p_bytes) {
	if (p_bytes <= stream_index_buffer_size) {
		return;
	}
	stream_index_buffer_size = p_bytes;
	glBufferData(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer_size, nullptr, GL_DYNAMIC_DRAW);
}

// Streams the separate position, colour and uv arrays of one draw and points
// the free layout at them.
static void _stream_arrays(int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_one_color) {
	uint32_t offset = 0;
	glBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(Vector2) * p_vertex_count, p_vertices);
	glEnableVertexAttribArray(VisualServer::ARRAY_VERTEX);
	glVertexAttribPointer(VisualServer::ARRAY_VERTEX, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), (const void *)uintptr_t(offset));
	offset += sizeof(Vector2) * p_vertex_count;

	if (p_one_color && p_colors) {
		glDisableVertexAttribArray(VisualServer::ARRAY_COLOR);
		glVertexAttrib4fv(VisualServer::ARRAY_COLOR, (const float *)p_colors);
	} else if (p_colors) {
		glBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(Color) * p_vertex_count, p_colors);
		glEnableVertexAttribArray(VisualServer::ARRAY_COLOR);
		glVertexAttribPointer(VisualServer::ARRAY_COLOR, 4, GL_FLOAT, GL_FALSE, sizeof(Color), (const void *)uintptr_t(offset));
		offset += sizeof(Color) * p_vertex_count;
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_COLOR);
		glVertexAttrib4f(VisualServer::ARRAY_COLOR, 1, 1, 1, 1);
	}

	if (p_uvs) {
		glBufferSubData(GL_ARRAY_BUFFER, offset, sizeof(Vector2) * p_vertex_count, p_uvs);
		glEnableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
		glVertexAttribPointer(VisualServer::ARRAY_TEX_UV, 2, GL_FLOAT, GL_FALSE, sizeof(Vector2), (const void *)uintptr_t(offset));
	} else {
		glDisableVertexAttribArray(VisualServer::ARRAY_TEX_UV);
	}
}

static uint32_t _stream_bytes(int p_vertex_count, bool p_uvs, bool p_colors, bool p_one_color) {
	uint32_t per_vertex = sizeof(Vector2) + (p_uvs ? sizeof(Vector2) : 0) + ((p_colors && !p_one_color) ? sizeof(Color) : 0);
	return per_vertex * uint32_t(p_vertex_count);
}

void RasterizerCanvasGLES3::_draw_generic(uint32_t p_primitive, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_one_color) {
	if (p_vertex_count <= 0) {
		return;
	}
	glBindVertexArray(stream_free_layout);
	_reserve_stream(_stream_bytes(p_vertex_count, p_uvs, p_colors, p_one_color));
	glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	_stream_arrays(p_vertex_count, p_vertices, p_uvs, p_colors, p_one_color);
	glDrawArrays(p_primitive, 0, p_vertex_count);
	storage->frame.canvas_draw_commands++;
	glBindVertexArray(0);
}

void RasterizerCanvasGLES3::_draw_polygon(const int *p_indices, int p_index_count, int p_vertex_count, const Vector2 *p_vertices, const Vector2 *p_uvs, const Color *p_colors, bool p_one_color) {
	if (p_vertex_count <= 0 || p_index_count <= 0) {
		return;
	}
	glBindVertexArray(stream_free_layout);
	_reserve_stream(_stream_bytes(p_vertex_count, p_uvs, p_colors, p_one_color));
	glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	_stream_arrays(p_vertex_count, p_vertices, p_uvs, p_colors, p_one_color);

	glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, stream_index_buffer);
	_reserve_index_stream(sizeof(int) * uint32_t(p_index_count));
	glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, sizeof(int) * p_index_count, p_indices);
	glDrawElements(GL_TRIANGLES, p_index_count, GL_UNSIGNED_INT, nullptr);
	storage->frame.canvas_draw_commands++;
	glBindVertexArray(0);
}

void RasterizerCanvasGLES3::_draw_gui_primitive(int p_points, const Vector2 *p_vertices, const Color *p_colors, const Vector2 *p_uvs) {
	static const GLenum primitives[5] = { GL_POINTS, GL_POINTS, GL_LINES, GL_TRIANGLES, GL_TRIANGLE_FAN };
	ERR_FAIL_COND(p_points < 1 || p_points > 4);

	int stride = 2 + (p_colors ? 4 : 0) + (p_uvs ? 2 : 0);
	float data[4 * 8];
	float *write = data;
	for (int i = 0; i < p_points; i++) {
		*write++ = p_vertices[i].x;
		*write++ = p_vertices[i].y;
		if (p_colors) {
			*write++ = p_colors[i].r;
			*write++ = p_colors[i].g;
			*write++ = p_colors[i].b;
			*write++ = p_colors[i].a;
		}
		if (p_uvs) {
			*write++ = p_uvs[i].x;
			*write++ = p_uvs[i].y;
		}
	}

	glBindBuffer(GL_ARRAY_BUFFER, stream_buffer);
	glBufferSubData(GL_ARRAY_BUFFER, 0, p_points * stride * sizeof(float), data);
	glBindVertexArray(stream_layouts[(p_colors ? 1 : 0) + (p_uvs ? 2 : 0)]);
	glDrawArrays(primitives[p_points], 0, p_points);
	storage->frame.canvas_draw_commands++;
	glBindVertexArray(0);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void RasterizerCanvasGLES3::draw_generic_textured_rect(const Rect2 &p_rect, const Rect2 &p_src) {
	item_program.set_uniform(CanvasShaderGLES3::DST_RECT, Color(p_rect.position.x, p_rect.position.y, p_rect.size.x, p_rect.size.y));
	item_program.set_uniform(CanvasShaderGLES3::SRC_RECT, Color(p_src.position.x, p_src.position.y, p_src.size.x, p_src.size.y));
	item_program.set_uniform(CanvasShaderGLES3::CLIP_RECT_UV, false);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	storage->frame.canvas_draw_commands++;
}

void RasterizerCanvasGLES3::draw_window_margins(int *p_margins, RID *p_margin_textures) {
	Size2 window = OS::get_singleton()->get_window_size();
	int window_w = int(window.x);
	int window_h = int(window.y);

	glBindFramebuffer(GL_FRAMEBUFFER, RasterizerStorageGLES3::system_fbo);
	glViewport(0, 0, window_w, window_h);
	canvas_begin();

	// Left, right, top, bottom.
	static const int order[4] = { MARGIN_LEFT, MARGIN_RIGHT, MARGIN_TOP, MARGIN_BOTTOM };
	for (int side : order) {
		int m = p_margins[side];
		Rect2 rect;
		switch (side) {
			case MARGIN_LEFT: rect = Rect2(0, 0, m, window_h); break;
			case MARGIN_RIGHT: rect = Rect2(window_w - m, 0, m, window_h); break;
			case MARGIN_TOP: rect = Rect2(0, 0, window_w, m); break;
			default: rect = Rect2(0, window_h - m, window_w, m); break;
		}
		if (p_margin_textures[side].is_valid()) {
			_bind_canvas_texture(p_margin_textures[side], RID());
			draw_generic_textured_rect(rect, Rect2(0, 0, 1, 1));
		} else if (m != 0) {
			glActiveTexture(GL_TEXTURE0);
			glBindTexture(GL_TEXTURE_2D, storage->resources.black_tex);
			// A later bind of the remembered texture must really bind it.
			bound_texture = RID();
			bound_texture_record = nullptr;
			draw_generic_textured_rect(rect, Rect2(0, 0, 1, 1));
		}
	}
	canvas_end();
}

void RasterizerCanvasGLES3::_copy_texscreen(const Rect2 &p_rect) {
	RasterizerStorageGLES3::RenderTarget *rt = storage->frame.current_rt;
	ERR_FAIL_COND(!rt);

	glDisable(GL_BLEND);
	screen_copied = true;

	EffectBlurShaderGLES3 &blur = scene_renderer->state.effect_blur_shader;
	float w = rt->width;
	float h = rt->height;
	Color section(p_rect.position.x / w, p_rect.position.y / h, p_rect.size.x / w, p_rect.size.y / h);
	bool use_section = p_rect != Rect2();
	if (use_section) {
		blur.set_conditional(EffectBlurShaderGLES3::USE_BLUR_SECTION, true);
		storage->copy.set_conditional(CopyShaderGLES3::USE_COPY_SECTION, true);
	}

	const RasterizerStorageGLES3::RenderTarget::Effects::MipMaps &chain0 = rt->effects.mip_maps[0];
	const RasterizerStorageGLES3::RenderTarget::Effects::MipMaps &chain1 = rt->effects.mip_maps[1];
	if (chain0.sizes.size() > 0) {
		glBindFramebuffer(GL_FRAMEBUFFER, chain0.sizes[0].fbo);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, rt->color);
		storage->copy.bind();
		storage->copy.set_uniform(CopyShaderGLES3::COPY_SECTION, section);
		scene_renderer->_copy_screen();

		for (int i = 0; i < chain1.sizes.size() && i + 1 < chain0.sizes.size(); i++) {
			int vp_w = chain1.sizes[i].width;
			int vp_h = chain1.sizes[i].height;
			glViewport(0, 0, vp_w, vp_h);

			blur.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_HORIZONTAL, true);
			blur.bind();
			blur.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / vp_w, 1.0f / vp_h));
			blur.set_uniform(EffectBlurShaderGLES3::LOD, float(i));
			blur.set_uniform(EffectBlurShaderGLES3::BLUR_SECTION, section);
			glBindTexture(GL_TEXTURE_2D, chain0.color);
			glBindFramebuffer(GL_FRAMEBUFFER, chain1.sizes[i].fbo);
			scene_renderer->_copy_screen();
			blur.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_HORIZONTAL, false);

			blur.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_VERTICAL, true);
			blur.bind();
			blur.set_uniform(EffectBlurShaderGLES3::PIXEL_SIZE, Vector2(1.0f / vp_w, 1.0f / vp_h));
			blur.set_uniform(EffectBlurShaderGLES3::LOD, float(i));
			blur.set_uniform(EffectBlurShaderGLES3::BLUR_SECTION, section);
			glBindTexture(GL_TEXTURE_2D, chain1.color);
			glBindFramebuffer(GL_FRAMEBUFFER, chain0.sizes[i + 1].fbo);
			scene_renderer->_copy_screen();
			blur.set_conditional(EffectBlurShaderGLES3::GAUSSIAN_VERTICAL, false);
		}
	}

	blur.set_conditional(EffectBlurShaderGLES3::USE_BLUR_SECTION, false);
	storage->copy.set_conditional(CopyShaderGLES3::USE_COPY_SECTION, false);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	glViewport(0, 0, rt->width, rt->height);

	rect_mode = true;
	_set_texture_rect_mode(false);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, bound_texture_record ? bound_texture_record->tex_id : storage->resources.white_tex);
	item_program.set_uniform(CanvasShaderGLES3::USE_DEFAULT_NORMAL, bound_normal_map.is_valid());
	glEnable(GL_BLEND);
}
