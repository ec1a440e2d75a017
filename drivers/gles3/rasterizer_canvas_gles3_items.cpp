#include "drivers/gles3/rasterizer_canvas_gles3.h"

#include "core/layout_enums.h"
#include "core/math/math_funcs.h"
#include "core/os/os.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "servers/visual/visual_server_raster.h"

#include <epoxy/gl.h>

#include <cstddef>

// Item blend modes, as canvas material shaders name them.
enum {
	BLEND_MODE_MIX,
	BLEND_MODE_ADD,
	BLEND_MODE_SUB,
	BLEND_MODE_MUL,
	BLEND_MODE_PREMULT_ALPHA,
};

// Item light modes, as canvas material shaders name them.
enum {
	LIGHT_MODE_NORMAL,
	LIGHT_MODE_UNSHADED,
	LIGHT_MODE_LIGHT_ONLY,
};

static void _set_item_blend(int p_mode, bool p_transparent) {
	switch (p_mode) {
		case BLEND_MODE_MIX:
			glBlendEquation(GL_FUNC_ADD);
			if (p_transparent) {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			} else {
				glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
			}
			break;
		case BLEND_MODE_ADD:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, p_transparent ? GL_SRC_ALPHA : GL_ZERO, GL_ONE);
			break;
		case BLEND_MODE_SUB:
			glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, p_transparent ? GL_SRC_ALPHA : GL_ZERO, GL_ONE);
			break;
		case BLEND_MODE_MUL:
			glBlendEquation(GL_FUNC_ADD);
			if (p_transparent) {
				glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_DST_ALPHA, GL_ZERO);
			} else {
				glBlendFuncSeparate(GL_DST_COLOR, GL_ZERO, GL_ZERO, GL_ONE);
			}
			break;
		case BLEND_MODE_PREMULT_ALPHA:
			glBlendEquation(GL_FUNC_ADD);
			if (p_transparent) {
				glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
			} else {
				glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
			}
			break;
		default:
			break;
	}
}

static void _set_light_blend(VisualServer::CanvasLightMode p_mode) {
	switch (p_mode) {
		case VisualServer::CANVAS_LIGHT_MODE_ADD:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case VisualServer::CANVAS_LIGHT_MODE_SUB:
			glBlendEquation(GL_FUNC_REVERSE_SUBTRACT);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE);
			break;
		case VisualServer::CANVAS_LIGHT_MODE_MIX:
		case VisualServer::CANVAS_LIGHT_MODE_MASK:
			glBlendEquation(GL_FUNC_ADD);
			glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
			break;
		default:
			break;
	}
}

static const CanvasShaderGLES3::Conditionals shadow_filters[6] = {
	CanvasShaderGLES3::SHADOW_FILTER_NEAREST,
	CanvasShaderGLES3::SHADOW_FILTER_PCF3,
	CanvasShaderGLES3::SHADOW_FILTER_PCF5,
	CanvasShaderGLES3::SHADOW_FILTER_PCF7,
	CanvasShaderGLES3::SHADOW_FILTER_PCF9,
	CanvasShaderGLES3::SHADOW_FILTER_PCF13,
};

void RasterizerCanvasGLES3::_set_scissor(const Item *p_clip_owner) {
	int height = storage->frame.current_rt ? storage->frame.current_rt->height : int(OS::get_singleton()->get_window_size().y);
	const Rect2 &r = p_clip_owner->final_clip_rect;
	glScissor(int(r.position.x), int(height - (r.position.y + r.size.y)), int(r.size.x), int(r.size.y));
}

// A per-vertex array is used only when it holds one entry per vertex.
template <class T>
static const T *_per_vertex(const Vector<T> &p_array, int p_count) {
	return p_array.size() == p_count && p_count > 0 ? p_array.ptr() : nullptr;
}

void RasterizerCanvasGLES3::_canvas_item_render_commands(Item *p_item, Item *p_clip_item, bool &r_clip_suspended) {
	int command_count = p_item->commands.size();
	Item::Command *const *commands = p_item->commands.ptr();

	for (int i = 0; i < command_count; i++) {
		Item::Command *c = commands[i];

		switch (c->type) {
			case Item::Command::TYPE_LINE: {
				Item::CommandLine *line = static_cast<Item::CommandLine *>(c);
				_set_texture_rect_mode(false);
				_bind_canvas_texture(RID(), RID());
				glVertexAttrib4f(VisualServer::ARRAY_COLOR, line->color.r, line->color.g, line->color.b, line->color.a);

				if (line->width <= 1) {
					Vector2 verts[2] = { line->from, line->to };
					if (line->antialiased) {
						glEnable(GL_LINE_SMOOTH);
					}
					_draw_gui_primitive(2, verts, nullptr, nullptr);
					if (line->antialiased) {
						glDisable(GL_LINE_SMOOTH);
					}
				} else {
					Vector2 dir = (line->from - line->to).normalized();
					Vector2 t = Vector2(dir.y, -dir.x) * line->width * 0.5f;
					Vector2 verts[4] = { line->from - t, line->from + t, line->to + t, line->to - t };
					_draw_gui_primitive(4, verts, nullptr, nullptr);
					if (line->antialiased) {
						glEnable(GL_LINE_SMOOTH);
						for (int j = 0; j < 4; j++) {
							Vector2 edge[2] = { verts[j], verts[(j + 1) % 4] };
							_draw_gui_primitive(2, edge, nullptr, nullptr);
						}
						glDisable(GL_LINE_SMOOTH);
					}
				}
			} break;

			case Item::Command::TYPE_POLYLINE: {
				Item::CommandPolyLine *pline = static_cast<Item::CommandPolyLine *>(c);
				_set_texture_rect_mode(false);
				_bind_canvas_texture(RID(), RID());

				int line_count = pline->lines.size();
				const Color *line_colors = nullptr;
				bool line_one_color = false;
				if (pline->line_colors.size() == 1) {
					line_colors = pline->line_colors.ptr();
					line_one_color = true;
				} else {
					line_colors = _per_vertex(pline->line_colors, line_count);
				}

				if (pline->triangles.size()) {
					int tri_count = pline->triangles.size();
					const Color *tri_colors = nullptr;
					bool tri_one_color = pline->triangle_colors.size() == 1;
					tri_colors = tri_one_color ? pline->triangle_colors.ptr() : _per_vertex(pline->triangle_colors, tri_count);
					_draw_generic(GL_TRIANGLE_STRIP, tri_count, pline->triangles.ptr(), nullptr, tri_colors, tri_one_color);
					glEnable(GL_LINE_SMOOTH);
					if (!pline->multiline) {
						_draw_generic(GL_LINE_LOOP, line_count, pline->lines.ptr(), nullptr, line_colors, line_one_color);
					}
					glDisable(GL_LINE_SMOOTH);
				} else {
					if (pline->antialiased) {
						glEnable(GL_LINE_SMOOTH);
					}
					if (!pline->multiline) {
						_draw_generic(GL_LINE_STRIP, line_count, pline->lines.ptr(), nullptr, line_colors, line_one_color);
					} else {
						// Chunks that fit the stream buffer as it was made.
						int pairs = line_count / 2;
						int chunk = int(stream_buffer_size / (line_one_color || !line_colors ? 16 : 48));
						for (int first = 0; first < pairs; first += chunk) {
							int count = MIN(chunk, pairs - first);
							const Color *colors = line_colors ? (line_one_color ? line_colors : line_colors + first * 2) : nullptr;
							_draw_generic(GL_LINES, count * 2, pline->lines.ptr() + first * 2, nullptr, colors, line_one_color);
						}
					}
					if (pline->antialiased) {
						glDisable(GL_LINE_SMOOTH);
					}
				}
			} break;

			case Item::Command::TYPE_RECT: {
				Item::CommandRect *rect = static_cast<Item::CommandRect *>(c);
				_set_texture_rect_mode(true);
				glVertexAttrib4f(VisualServer::ARRAY_COLOR, rect->modulate.r, rect->modulate.g, rect->modulate.b, rect->modulate.a);
				RasterizerStorageGLES3::Texture *texture = _bind_canvas_texture(rect->texture, rect->normal_map);

				Rect2 dst = rect->rect;
				if (dst.size.x < 0) {
					dst.position.x += dst.size.x;
					dst.size.x = -dst.size.x;
				}
				if (dst.size.y < 0) {
					dst.position.y += dst.size.y;
					dst.size.y = -dst.size.y;
				}

				if (!texture) {
					item_program.set_uniform(CanvasShaderGLES3::DST_RECT, Color(dst.position.x, dst.position.y, dst.size.x, dst.size.y));
					item_program.set_uniform(CanvasShaderGLES3::SRC_RECT, Color(0, 0, 1, 1));
					item_program.set_uniform(CanvasShaderGLES3::CLIP_RECT_UV, false);
					glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
					storage->frame.canvas_draw_commands++;
				} else {
					bool untile = false;
					if ((rect->flags & RECT_FLAG_TILE) && !(texture->flags & VisualServer::TEXTURE_FLAG_REPEAT)) {
						glActiveTexture(GL_TEXTURE0);
						glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
						glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
						untile = true;
					}

					Size2 texpixel_size(1.0f / texture->width, 1.0f / texture->height);
					item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, texpixel_size);

					Rect2 src = (rect->flags & RECT_FLAG_REGION) ? Rect2(rect->source.position * texpixel_size, rect->source.size * texpixel_size) : Rect2(0, 0, 1, 1);
					if (rect->flags & RECT_FLAG_FLIP_H) {
						src.size.x = -src.size.x;
					}
					if (rect->flags & RECT_FLAG_FLIP_V) {
						src.size.y = -src.size.y;
					}
					if (rect->flags & RECT_FLAG_TRANSPOSE) {
						dst.size.x = -dst.size.x;
					}

					item_program.set_uniform(CanvasShaderGLES3::DST_RECT, Color(dst.position.x, dst.position.y, dst.size.x, dst.size.y));
					item_program.set_uniform(CanvasShaderGLES3::SRC_RECT, Color(src.position.x, src.position.y, src.size.x, src.size.y));
					item_program.set_uniform(CanvasShaderGLES3::CLIP_RECT_UV, bool(rect->flags & RECT_FLAG_CLIP_UV));
					glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
					storage->frame.canvas_draw_commands++;

					if (untile) {
						glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
						glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
					}
				}
			} break;

			case Item::Command::TYPE_NINEPATCH: {
				Item::CommandNinePatch *np = static_cast<Item::CommandNinePatch *>(c);
				_set_texture_rect_mode(true, true);
				glVertexAttrib4f(VisualServer::ARRAY_COLOR, np->color.r, np->color.g, np->color.b, np->color.a);
				RasterizerStorageGLES3::Texture *texture = _bind_canvas_texture(np->texture, np->normal_map);

				if (!texture) {
					item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1, 1));
					item_program.set_uniform(CanvasShaderGLES3::SRC_RECT, Color(0, 0, 1, 1));
				} else if (np->source == Rect2()) {
					item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1.0f / texture->width, 1.0f / texture->height));
					item_program.set_uniform(CanvasShaderGLES3::SRC_RECT, Color(0, 0, 1, 1));
				} else {
					item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1.0f / np->source.size.x, 1.0f / np->source.size.y));
					item_program.set_uniform(CanvasShaderGLES3::SRC_RECT, Color(np->source.position.x / texture->width, np->source.position.y / texture->height, np->source.size.x / texture->width, np->source.size.y / texture->height));
				}

				item_program.set_uniform(CanvasShaderGLES3::CLIP_RECT_UV, false);
				item_program.set_uniform(CanvasShaderGLES3::NP_REPEAT_H, int32_t(np->axis_x));
				item_program.set_uniform(CanvasShaderGLES3::NP_REPEAT_V, int32_t(np->axis_y));
				item_program.set_uniform(CanvasShaderGLES3::NP_DRAW_CENTER, np->draw_center);
				item_program.set_uniform(CanvasShaderGLES3::NP_MARGINS, Color(np->margin[MARGIN_LEFT], np->margin[MARGIN_TOP], np->margin[MARGIN_RIGHT], np->margin[MARGIN_BOTTOM]));
				item_program.set_uniform(CanvasShaderGLES3::DST_RECT, Color(np->rect.position.x, np->rect.position.y, np->rect.size.x, np->rect.size.y));
				glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
				storage->frame.canvas_draw_commands++;
			} break;

			case Item::Command::TYPE_PRIMITIVE: {
				Item::CommandPrimitive *primitive = static_cast<Item::CommandPrimitive *>(c);
				_set_texture_rect_mode(false);
				ERR_CONTINUE(primitive->points.size() < 1);
				// A point, a line, a triangle or a quad: nothing more is drawn
				// as one primitive.
				ERR_CONTINUE(primitive->points.size() > 4);
				int count = primitive->points.size();

				RasterizerStorageGLES3::Texture *texture = _bind_canvas_texture(primitive->texture, primitive->normal_map);
				if (texture) {
					item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1.0f / texture->width, 1.0f / texture->height));
				}

				const Color *colors = nullptr;
				if (primitive->colors.size() == 1 && count > 1) {
					Color color = primitive->colors[0];
					glVertexAttrib4f(VisualServer::ARRAY_COLOR, color.r, color.g, color.b, color.a);
				} else if ((colors = _per_vertex(primitive->colors, count)) == nullptr) {
					glVertexAttrib4f(VisualServer::ARRAY_COLOR, 1, 1, 1, 1);
				}
				_draw_gui_primitive(count, primitive->points.ptr(), colors, _per_vertex(primitive->uvs, count));
			} break;

			case Item::Command::TYPE_POLYGON: {
				Item::CommandPolygon *polygon = static_cast<Item::CommandPolygon *>(c);
				_set_texture_rect_mode(false);
				RasterizerStorageGLES3::Texture *texture = _bind_canvas_texture(polygon->texture, polygon->normal_map);
				if (texture) {
					item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1.0f / texture->width, 1.0f / texture->height));
				}

				int point_count = polygon->points.size();
				bool one_color = polygon->colors.size() == 1;
				const Color *colors = one_color ? polygon->colors.ptr() : _per_vertex(polygon->colors, point_count);
				const Vector2 *uvs = _per_vertex(polygon->uvs, point_count);

				if (polygon->indices.size()) {
					ERR_CONTINUE(polygon->count < 0 || polygon->count > polygon->indices.size());
					bool indices_valid = true;
					const int *indices = polygon->indices.ptr();
					for (int j = 0; j < polygon->count; j++) {
						if (indices[j] < 0 || indices[j] >= point_count) {
							indices_valid = false;
							break;
						}
					}
					if (!indices_valid) {
						ERR_PRINT("A polygon index is outside its points; the polygon is not drawn.");
						continue;
					}
					_draw_polygon(indices, polygon->count, point_count, polygon->points.ptr(), uvs, colors, one_color);
				} else {
					ERR_CONTINUE(polygon->count < 0 || polygon->count > point_count);
					_draw_generic(GL_TRIANGLES, polygon->count, polygon->points.ptr(), uvs, colors, one_color);
				}

				if (polygon->antialiased) {
					glEnable(GL_LINE_SMOOTH);
					_draw_generic(GL_LINE_LOOP, point_count, polygon->points.ptr(), uvs, colors, one_color);
					glDisable(GL_LINE_SMOOTH);
				}
			} break;

			case Item::Command::TYPE_MESH:
			case Item::Command::TYPE_MULTIMESH:
				break;

			case Item::Command::TYPE_PARTICLES: {
				_draw_particles(static_cast<Item::CommandParticles *>(c));
			} break;

			case Item::Command::TYPE_CIRCLE: {
				Item::CommandCircle *circle = static_cast<Item::CommandCircle *>(c);
				_set_texture_rect_mode(false);

				static const int points = 32;
				Vector2 vertices[points + 1];
				int indices[points * 3];
				for (int j = 0; j < points; j++) {
					float angle = j * Math_PI * 2.0 / points;
					vertices[j] = circle->pos + Vector2(Math::sin(angle), Math::cos(angle)) * circle->radius;
					indices[j * 3 + 0] = j;
					indices[j * 3 + 1] = (j + 1) % points;
					indices[j * 3 + 2] = points;
				}
				vertices[points] = circle->pos;

				_bind_canvas_texture(RID(), RID());
				_draw_polygon(indices, points * 3, points + 1, vertices, nullptr, &circle->color, true);
			} break;

			case Item::Command::TYPE_TRANSFORM: {
				Item::CommandTransform *transform = static_cast<Item::CommandTransform *>(c);
				cached_extra_matrix = transform->transform;
				item_program.set_uniform(CanvasShaderGLES3::EXTRA_MATRIX, cached_extra_matrix);
			} break;

			case Item::Command::TYPE_CLIP_IGNORE: {
				Item::CommandClipIgnore *ci = static_cast<Item::CommandClipIgnore *>(c);
				if (p_clip_item && ci->ignore != r_clip_suspended) {
					if (ci->ignore) {
						glDisable(GL_SCISSOR_TEST);
						r_clip_suspended = true;
					} else {
						glEnable(GL_SCISSOR_TEST);
						_set_scissor(p_clip_item);
						r_clip_suspended = false;
					}
				}
			} break;
		}
	}
}

// Points the per-instance attributes at the particle records from p_first on.
static void _set_particle_attributes(int p_first) {
	typedef RasterizerStorageGLES3::Particles::Record Record;
	const uintptr_t base = uintptr_t(p_first) * sizeof(Record);
	const struct {
		int location;
		uintptr_t offset;
	} attributes[5] = {
		{ 8, offsetof(Record, xform_rows[0]) },
		{ 9, offsetof(Record, xform_rows[1]) },
		{ 10, offsetof(Record, xform_rows[2]) },
		{ 11, offsetof(Record, color) },
		{ 12, offsetof(Record, custom) },
	};
	for (const auto &a : attributes) {
		glEnableVertexAttribArray(a.location);
		glVertexAttribPointer(a.location, 4, GL_FLOAT, GL_FALSE, sizeof(Record), (const void *)(base + a.offset));
		glVertexAttribDivisor(a.location, 1);
	}
}

void RasterizerCanvasGLES3::_draw_particles(Item::CommandParticles *p_command) {
	if (!p_command->particles.is_valid()) {
		return;
	}
	RasterizerStorageGLES3::Particles *particles = storage->particles_owner.getornull(p_command->particles);
	if (!particles) {
		return;
	}

	glVertexAttrib4f(VisualServer::ARRAY_COLOR, 1, 1, 1, 1);
	// Particles move on their own: the next frame must be drawn too.
	VisualServerRaster::changes++;
	storage->particles_request_process(p_command->particles);

	item_program.set_conditional(CanvasShaderGLES3::USE_INSTANCE_CUSTOM, true);
	item_program.set_conditional(CanvasShaderGLES3::USE_PARTICLES, true);
	item_program.set_conditional(CanvasShaderGLES3::USE_INSTANCING, true);
	rect_mode = true;
	_set_texture_rect_mode(false);

	_bind_particle_frames(p_command);

	if (!particles->use_local_coords) {
		const Transform &e = particles->emission_transform;
		Transform2D emission(e.basis.rows[0][0], e.basis.rows[1][0], e.basis.rows[0][1], e.basis.rows[1][1], e.origin.x, e.origin.y);
		item_program.set_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX, cached_modelview * emission.affine_inverse());
	}

	_draw_particle_records(particles);

	item_program.set_conditional(CanvasShaderGLES3::USE_INSTANCE_CUSTOM, false);
	item_program.set_conditional(CanvasShaderGLES3::USE_PARTICLES, false);
	item_program.set_conditional(CanvasShaderGLES3::USE_INSTANCING, false);
	// Rebinding also puts back the item's own modelview matrix.
	rect_mode = true;
	_set_texture_rect_mode(false);
}

void RasterizerCanvasGLES3::_bind_particle_frames(const Item::CommandParticles *p_command) {
	// Zero frames would divide by zero, and a frame narrower than a texel
	// draws nothing: both count as one.
	int h_frames = MAX(p_command->h_frames, 1);
	int v_frames = MAX(p_command->v_frames, 1);
	RasterizerStorageGLES3::Texture *texture = _bind_canvas_texture(p_command->texture, p_command->normal_map);
	if (texture) {
		int frame_w = MAX(texture->width / h_frames, 1);
		int frame_h = MAX(texture->height / v_frames, 1);
		item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1.0f / frame_w, 1.0f / frame_h));
	} else {
		item_program.set_uniform(CanvasShaderGLES3::COLOR_TEXPIXEL_SIZE, Vector2(1, 1));
	}
	item_program.set_uniform(CanvasShaderGLES3::H_FRAMES, int32_t(h_frames));
	item_program.set_uniform(CanvasShaderGLES3::V_FRAMES, int32_t(v_frames));
}

void RasterizerCanvasGLES3::_draw_particle_records(const RasterizerStorageGLES3::Particles *p_particles) {
	int amount = p_particles->amount;
	if (amount > 0 && p_particles->particle_buffers[0]) {
		glBindVertexArray(particle_quad_layout);
		glBindBuffer(GL_ARRAY_BUFFER, p_particles->particle_buffers[0]);
		if (p_particles->draw_order == VisualServer::PARTICLES_DRAW_ORDER_LIFETIME) {
			// Oldest first: the records from the current phase's slot on.
			int split = CLAMP(int(Math::floor(p_particles->phase * amount)), 0, amount);
			if (amount - split > 0) {
				_set_particle_attributes(split);
				glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, amount - split);
				storage->frame.canvas_draw_commands++;
			}
			if (split > 0) {
				_set_particle_attributes(0);
				glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, split);
				storage->frame.canvas_draw_commands++;
			}
		} else {
			_set_particle_attributes(0);
			glDrawArraysInstanced(GL_TRIANGLE_FAN, 0, 4, amount);
			storage->frame.canvas_draw_commands++;
		}
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}
	glBindVertexArray(0);
}

void RasterizerCanvasGLES3::_bind_light_texture(const RID &p_texture) {
	RasterizerStorageGLES3::Texture *texture = p_texture.is_valid() ? storage->texture_owner.getornull(p_texture) : nullptr;
	glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 1);
	if (texture) {
		glBindTexture(texture->target, texture->tex_id);
	} else {
		glBindTexture(GL_TEXTURE_2D, storage->resources.white_tex);
	}
}

RasterizerStorageGLES3::Shader *RasterizerCanvasGLES3::_bind_item_material(const RID &p_material, RasterizerStorageGLES3::Shader *p_shader_cache) {
	RasterizerStorageGLES3::Material *material = p_material.is_valid() ? storage->material_owner.getornull(p_material) : nullptr;
	RasterizerStorageGLES3::Shader *shader = nullptr;
	if (material && material->shader && material->shader->mode == VisualServer::SHADER_CANVAS_ITEM) {
		shader = material->shader;
	}

	if (!shader) {
		item_program.set_custom_shader(0);
		item_program.bind();
		return nullptr;
	}

	if (shader->canvas_item.uses_screen_texture && !screen_copied) {
		_copy_texscreen(Rect2());
	}

	if (shader != p_shader_cache) {
		if (shader->canvas_item.uses_time) {
			// Keep frames coming while the shader animates.
			VisualServerRaster::changes++;
		}
		item_program.set_custom_shader(shader->custom_code_id);
		item_program.bind();
	}

	if (material->ubo_id) {
		glBindBufferBase(GL_UNIFORM_BUFFER, 2, material->ubo_id);
	}
	_bind_material_textures(material, shader);
	return shader;
}

void RasterizerCanvasGLES3::_bind_material_textures(const RasterizerStorageGLES3::Material *p_material, const RasterizerStorageGLES3::Shader *p_shader) {
	int texture_count = p_material->textures.size();
	const RID *textures = p_material->textures.ptr();
	for (int i = 0; i < texture_count; i++) {
		glActiveTexture(GL_TEXTURE2 + i);
		RasterizerStorageGLES3::Texture *t = textures[i].is_valid() ? storage->texture_owner.getornull(textures[i]) : nullptr;
		if (t) {
			t = t->get_ptr();
			glBindTexture(t->target, t->tex_id);
			if (storage->config.srgb_decode_supported && t->using_srgb) {
				glTexParameteri(t->target, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
				t->using_srgb = false;
			}
		} else {
			ShaderLanguage::ShaderNode::Uniform::Hint hint = i < p_shader->texture_hints.size() ? p_shader->texture_hints[i] : ShaderLanguage::ShaderNode::Uniform::HINT_NONE;
			glBindTexture(GL_TEXTURE_2D, storage->resources.hint_texture(hint));
		}
	}
	glActiveTexture(GL_TEXTURE0);
}

void RasterizerCanvasGLES3::canvas_render_items(Item *p_item_list, int p_z, const Color &p_modulate, Light *p_light) {
	item_program.set_conditional(CanvasShaderGLES3::USE_DISTANCE_FIELD, false);
	glBindBuffer(GL_UNIFORM_BUFFER, item_block_buffer);
	glBufferData(GL_UNIFORM_BUFFER, sizeof(item_block_data), &item_block_data, GL_DYNAMIC_DRAW);
	glBindBuffer(GL_UNIFORM_BUFFER, 0);

	bound_texture = RID();
	bound_normal_map = RID();
	bound_texture_record = nullptr;
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_2D, storage->resources.white_tex);

	if (!p_item_list) {
		return;
	}

	bool transparent = storage->frame.current_rt && storage->frame.current_rt->flags[RasterizerStorage::RENDER_TARGET_TRANSPARENT];
	Item *current_clip = nullptr;
	RID last_material;
	RasterizerStorageGLES3::Shader *shader_cache = nullptr;
	int last_blend_mode = -1;
	bool distance_field = false;
	bool rebind_shader = true;

	for (Item *ci = p_item_list; ci; ci = ci->next) {
		if (ci->distance_field != distance_field) {
			item_program.set_conditional(CanvasShaderGLES3::USE_DISTANCE_FIELD, ci->distance_field);
			distance_field = ci->distance_field;
			rebind_shader = true;
		}

		if (ci->final_clip_owner != current_clip) {
			current_clip = ci->final_clip_owner;
			if (current_clip) {
				glEnable(GL_SCISSOR_TEST);
				_set_scissor(current_clip);
			} else {
				glDisable(GL_SCISSOR_TEST);
			}
		}

		if (ci->copy_back_buffer) {
			_copy_texscreen(ci->copy_back_buffer->full ? Rect2() : ci->copy_back_buffer->screen_rect);
		}

		RID material = ci->material_owner ? ci->material_owner->material : ci->material;
		if (material != last_material || rebind_shader) {
			shader_cache = _bind_item_material(material, shader_cache);
			last_material = material;
		}

		int blend_mode = shader_cache ? shader_cache->canvas_item.blend_mode : BLEND_MODE_MIX;
		bool unshaded = shader_cache && (shader_cache->canvas_item.light_mode == LIGHT_MODE_UNSHADED || blend_mode != BLEND_MODE_MIX);
		bool light_only = shader_cache && shader_cache->canvas_item.light_mode == LIGHT_MODE_LIGHT_ONLY;

		if (unshaded) {
			if (blend_mode != last_blend_mode) {
				_set_item_blend(blend_mode, transparent);
				last_blend_mode = blend_mode;
			}
			cached_modulate = ci->final_modulate;
		} else {
			if (last_blend_mode != BLEND_MODE_MIX) {
				_set_item_blend(BLEND_MODE_MIX, transparent);
				last_blend_mode = BLEND_MODE_MIX;
			}
			cached_modulate = Color(ci->final_modulate.r * p_modulate.r, ci->final_modulate.g * p_modulate.g, ci->final_modulate.b * p_modulate.b, ci->final_modulate.a * p_modulate.a);
		}

		cached_modelview = ci->final_transform;
		cached_extra_matrix = Transform2D();
		_upload_cached_uniforms();

		bool reclip = false;
		if (unshaded || (cached_modulate.a > 0.001f && !light_only && !ci->light_masked)) {
			_canvas_item_render_commands(ci, current_clip, reclip);
		}

		if (p_light && !unshaded) {
			cached_modulate = ci->final_modulate;
			bool light_used = false;
			VisualServer::CanvasLightMode mode = VisualServer::CANVAS_LIGHT_MODE_ADD;

			for (Light *light = p_light; light; light = light->next) {
				if (!(ci->light_mask & light->item_cull_mask) || p_z < light->z_min || p_z > light->z_max || !ci->global_rect_cache.intersects_transformed(light->xform_cache, light->rect_cache)) {
					continue;
				}
				LightInternal *li = light_record_owner.getornull(light->light_internal);
				if (!li) {
					continue;
				}

				if (!light_used || light->mode != mode) {
					_set_light_blend(light->mode);
					mode = light->mode;
				}
				if (!light_used) {
					item_program.set_conditional(CanvasShaderGLES3::USE_LIGHTING, true);
					light_used = true;
				}

				// A shadow buffer the storage doesn't hold draws the light
				// without shadows rather than with an undefined map.
				RasterizerStorageGLES3::CanvasLightShadow *cls = nullptr;
				if (light->shadow_buffer.is_valid() && (ci->light_mask & light->item_shadow_cull_mask)) {
					cls = storage->canvas_light_shadow_owner.getornull(light->shadow_buffer);
				}
				item_program.set_conditional(CanvasShaderGLES3::USE_SHADOWS, cls != nullptr);
				if (cls) {
					item_program.set_conditional(CanvasShaderGLES3::SHADOW_USE_GRADIENT, light->shadow_gradient_length > 0);
					for (int j = 0; j < 6; j++) {
						item_program.set_conditional(shadow_filters[j], int(light->shadow_filter) == j);
					}
				}

				if (item_program.bind()) {
					item_program.set_uniform(CanvasShaderGLES3::FINAL_MODULATE, cached_modulate);
					item_program.set_uniform(CanvasShaderGLES3::MODELVIEW_MATRIX, cached_modelview);
					item_program.set_uniform(CanvasShaderGLES3::EXTRA_MATRIX, Transform2D());
				}

				glBindBufferBase(GL_UNIFORM_BUFFER, 1, li->block_buffer);

				if (cls) {
					glActiveTexture(GL_TEXTURE0 + storage->config.max_texture_image_units - 2);
					glBindTexture(GL_TEXTURE_2D, cls->distance);
				}

				_bind_light_texture(light->texture);
				glActiveTexture(GL_TEXTURE0);
				_canvas_item_render_commands(ci, current_clip, reclip);
			}

			if (light_used) {
				item_program.set_conditional(CanvasShaderGLES3::USE_LIGHTING, false);
				item_program.set_conditional(CanvasShaderGLES3::USE_SHADOWS, false);
				for (int j = 0; j < 6; j++) {
					item_program.set_conditional(shadow_filters[j], false);
				}
				item_program.bind();
				// The next item sets its blend again, and its uniforms go to the
				// program it binds.
				last_blend_mode = -1;
			}
		}

		if (reclip) {
			glEnable(GL_SCISSOR_TEST);
			_set_scissor(current_clip);
		}

		rebind_shader = false;
	}

	if (current_clip) {
		glDisable(GL_SCISSOR_TEST);
	}
}
