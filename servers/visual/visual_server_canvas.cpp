#include "servers/visual/visual_server_canvas.h"

#include "core/layout_enums.h"
#include "core/math/triangulate.h"
#include "servers/visual/visual_server_globals.h"

// --- Canvases ---

int VisualServerCanvas::Canvas::find_item(Item *p_item) const {
	for (int i = 0; i < child_items.size(); i++) {
		if (child_items[i].item == p_item) {
			return i;
		}
	}
	return -1;
}

void VisualServerCanvas::Canvas::erase_item(Item *p_item) {
	int idx = find_item(p_item);
	if (idx != -1) {
		child_items.remove(idx);
	}
}

RID VisualServerCanvas::canvas_create() {
	Canvas *canvas = memnew(Canvas);
	return canvas_owner.create_rid(canvas);
}

void VisualServerCanvas::canvas_set_item_mirroring(RID p_canvas, RID p_item, const Point2 &p_mirroring) {
	Canvas *canvas = canvas_owner.getornull(p_canvas);
	ERR_FAIL_COND(!canvas);
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	int idx = canvas->find_item(canvas_item);
	ERR_FAIL_COND(idx == -1);
	canvas->child_items[idx].mirror = p_mirroring;
}

void VisualServerCanvas::canvas_set_modulate(RID p_canvas, const Color &p_color) {
	Canvas *canvas = canvas_owner.get(p_canvas);
	ERR_FAIL_COND(!canvas);
	canvas->modulate = p_color;
}

// --- Canvas items: tree and plain state ---

RID VisualServerCanvas::canvas_item_create() {
	Item *canvas_item = memnew(Item);
	return canvas_item_owner.create_rid(canvas_item);
}

// Takes the item out of its parent's child list; its parent field stays.
void VisualServerCanvas::_detach_from_parent(Item *p_item) {
	if (canvas_owner.owns_rid(p_item->parent)) {
		canvas_owner.getornull(p_item->parent)->erase_item(p_item);
	} else if (canvas_item_owner.owns_rid(p_item->parent)) {
		canvas_item_owner.getornull(p_item->parent)->child_items.erase(p_item);
	}
}

// The tree stays acyclic because no item may join its own subtree; the
// walk up ends since every existing chain ends.
bool VisualServerCanvas::_is_ancestor_or_self(Item *p_item, Item *p_of) {
	for (Item *it = p_of; it; it = canvas_item_owner.owns_rid(it->parent) ? canvas_item_owner.getornull(it->parent) : nullptr) {
		if (it == p_item) {
			return true;
		}
	}
	return false;
}

void VisualServerCanvas::canvas_item_set_parent(RID p_item, RID p_parent) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);

	if (canvas_item->parent.is_valid()) {
		_detach_from_parent(canvas_item);
		canvas_item->parent = RID();
	}
	if (!p_parent.is_valid()) {
		return;
	}

	if (canvas_owner.owns_rid(p_parent)) {
		Canvas *canvas = canvas_owner.getornull(p_parent);
		Canvas::ChildItem ci;
		ci.item = canvas_item;
		canvas->child_items.push_back(ci);
		canvas->children_order_dirty = true;
	} else if (canvas_item_owner.owns_rid(p_parent) && !_is_ancestor_or_self(canvas_item, canvas_item_owner.getornull(p_parent))) {
		Item *item_owner = canvas_item_owner.getornull(p_parent);
		item_owner->child_items.push_back(canvas_item);
		item_owner->children_order_dirty = true;
	} else {
		ERR_EXPLAIN("Invalid parent");
		ERR_FAIL();
	}
	canvas_item->parent = p_parent;
}

void VisualServerCanvas::canvas_item_set_visible(RID p_item, bool p_visible) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->visible = p_visible;
}

void VisualServerCanvas::canvas_item_set_light_mask(RID p_item, int p_mask) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->light_mask = p_mask;
}

void VisualServerCanvas::canvas_item_set_transform(RID p_item, const Transform2D &p_transform) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->transform = p_transform;
}

void VisualServerCanvas::canvas_item_set_clip(RID p_item, bool p_clip) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->clip = p_clip;
}

void VisualServerCanvas::canvas_item_set_distance_field_mode(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->distance_field = p_enable;
}

// The rect is stored even when the flag goes off: while the cached rect is
// clean it serves as the item's bounds.
void VisualServerCanvas::canvas_item_set_custom_rect(RID p_item, bool p_custom_rect, const Rect2 &p_rect) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->use_custom_rect = p_custom_rect;
	canvas_item->rect = p_rect;
}

void VisualServerCanvas::canvas_item_set_modulate(RID p_item, const Color &p_color) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->modulate = p_color;
}

void VisualServerCanvas::canvas_item_set_self_modulate(RID p_item, const Color &p_color) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->self_modulate = p_color;
}

void VisualServerCanvas::canvas_item_set_draw_behind_parent(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->draw_behind_parent = p_enable;
}

void VisualServerCanvas::canvas_item_set_sort_children_by_y(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->sort_children_by_y = p_enable;
}

void VisualServerCanvas::canvas_item_set_z_index(RID p_item, int p_z) {
	ERR_FAIL_COND(p_z < VisualServer::CANVAS_ITEM_Z_MIN || p_z > VisualServer::CANVAS_ITEM_Z_MAX);
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->z_index = p_z;
}

void VisualServerCanvas::canvas_item_set_z_as_relative_to_parent(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->z_relative = p_enable;
}

void VisualServerCanvas::canvas_item_set_copy_to_backbuffer(RID p_item, bool p_enable, const Rect2 &p_rect) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	if ((canvas_item->copy_back_buffer != nullptr) != p_enable) {
		if (!p_enable) {
			memdelete(canvas_item->copy_back_buffer);
			canvas_item->copy_back_buffer = nullptr;
			return;
		}
		canvas_item->copy_back_buffer = memnew(RasterizerCanvas::Item::CopyBackBuffer);
	}
	if (p_enable) {
		canvas_item->copy_back_buffer->rect = p_rect;
		canvas_item->copy_back_buffer->full = p_rect.position.x == 0 && p_rect.position.y == 0 && p_rect.size.x == 0 && p_rect.size.y == 0;
	}
}

void VisualServerCanvas::canvas_item_clear(RID p_item) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->clear();
}

void VisualServerCanvas::canvas_item_set_draw_index(RID p_item, int p_index) {
	Item *canvas_item = canvas_item_owner.getornull(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->draw_index = p_index;
	if (canvas_item_owner.owns_rid(canvas_item->parent)) {
		canvas_item_owner.getornull(canvas_item->parent)->children_order_dirty = true;
	} else if (canvas_owner.owns_rid(canvas_item->parent)) {
		canvas_owner.getornull(canvas_item->parent)->children_order_dirty = true;
	}
}

void VisualServerCanvas::canvas_item_set_material(RID p_item, RID p_material) {
	Item *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->material = p_material;
}

void VisualServerCanvas::canvas_item_set_use_parent_material(RID p_item, bool p_enable) {
	Item *canvas_item = canvas_item_owner.get(p_item);
	ERR_FAIL_COND(!canvas_item);
	canvas_item->use_parent_material = p_enable;
}

// --- Canvas items: draw commands ---

VisualServerCanvas::Item *VisualServerCanvas::_lookup_item(RID p_item) {
	return canvas_item_owner.getornull(p_item);
}

void VisualServerCanvas::_add_command(Item *p_item, RasterizerCanvas::Item::Command *p_command, bool p_dirties_rect) {
	if (p_dirties_rect) {
		p_item->rect_dirty = true;
	}
	p_item->commands.push_back(p_command);
}

void VisualServerCanvas::canvas_item_add_line(RID p_item, const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width, bool p_antialiased) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandLine *line = memnew(RasterizerCanvas::Item::CommandLine);
	line->from = p_from;
	line->to = p_to;
	line->color = p_color;
	line->width = p_width;
	line->antialiased = p_antialiased;
	_add_command(canvas_item, line, true);
}

// A thin line keeps one colour per point or a single one.
static void _thin_line_colors(Vector<Color> &r_colors, int p_point_count) {
	if (r_colors.empty()) {
		r_colors.push_back(Color(1, 1, 1, 1));
	} else if (r_colors.size() > 1 && r_colors.size() != p_point_count) {
		r_colors.resize(1);
	}
}

// A wide line becomes a triangle strip around it, each point offset along
// the mean of its segments' normals; the antialiased outline runs along one
// side and back along the other.
static void _build_wide_line(RasterizerCanvas::Item::CommandPolyLine *r_pline, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width) {
	const int pc = p_points.size();
	const bool aa = r_pline->antialiased;
	r_pline->triangles.resize(pc * 2);
	if (aa) {
		r_pline->lines.resize(pc * 2);
	}
	if (p_colors.size() == 0) {
		r_pline->triangle_colors.push_back(Color(1, 1, 1, 1));
		if (aa) {
			r_pline->line_colors.push_back(Color(1, 1, 1, 1));
		}
	} else if (p_colors.size() == 1) {
		r_pline->triangle_colors = p_colors;
		r_pline->line_colors = p_colors;
	} else if (p_colors.size() != pc) {
		r_pline->triangle_colors.push_back(p_colors[0]);
		r_pline->line_colors.push_back(p_colors[0]);
	} else {
		r_pline->triangle_colors.resize(r_pline->triangles.size());
		r_pline->line_colors.resize(r_pline->lines.size());
	}

	Vector2 prev_t;
	for (int i = 0; i < pc; i++) {
		Vector2 t;
		if (i == pc - 1) {
			t = prev_t;
		} else {
			t = (p_points[i + 1] - p_points[i]).normalized().tangent();
			if (i == 0) {
				prev_t = t;
			}
		}
		Vector2 offset = (t + prev_t).normalized() * p_width * 0.5;
		r_pline->triangles[i * 2] = p_points[i] + offset;
		r_pline->triangles[i * 2 + 1] = p_points[i] - offset;
		if (r_pline->triangle_colors.size() > 1) {
			r_pline->triangle_colors[i * 2] = p_colors[i];
			r_pline->triangle_colors[i * 2 + 1] = p_colors[i];
		}
		if (aa) {
			r_pline->lines[i] = p_points[i] + offset;
			r_pline->lines[pc * 2 - i - 1] = p_points[i] - offset;
			if (r_pline->line_colors.size() > 1) {
				r_pline->line_colors[i] = p_colors[i];
				r_pline->line_colors[pc * 2 - i - 1] = p_colors[i];
			}
		}
		prev_t = t;
	}
}

void VisualServerCanvas::canvas_item_add_polyline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(p_points.size() < 2);
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);

	RasterizerCanvas::Item::CommandPolyLine *pline = memnew(RasterizerCanvas::Item::CommandPolyLine);
	pline->antialiased = p_antialiased;
	pline->multiline = false;
	if (p_width <= 1) {
		pline->lines = p_points;
		pline->line_colors = p_colors;
		_thin_line_colors(pline->line_colors, p_points.size());
	} else {
		_build_wide_line(pline, p_points, p_colors, p_width);
	}
	_add_command(canvas_item, pline, true);
}

void VisualServerCanvas::canvas_item_add_multiline(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width, bool p_antialiased) {
	ERR_FAIL_COND(p_points.size() < 2);
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);

	// Separate segments are always drawn thin and without antialiasing.
	RasterizerCanvas::Item::CommandPolyLine *pline = memnew(RasterizerCanvas::Item::CommandPolyLine);
	pline->antialiased = false;
	pline->multiline = true;
	pline->lines = p_points;
	pline->line_colors = p_colors;
	_thin_line_colors(pline->line_colors, p_points.size());
	_add_command(canvas_item, pline, true);
}

void VisualServerCanvas::canvas_item_add_rect(RID p_item, const Rect2 &p_rect, const Color &p_color) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandRect *rect = memnew(RasterizerCanvas::Item::CommandRect);
	rect->modulate = p_color;
	rect->rect = p_rect;
	_add_command(canvas_item, rect, true);
}

void VisualServerCanvas::canvas_item_add_circle(RID p_item, const Point2 &p_pos, float p_radius, const Color &p_color) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandCircle *circle = memnew(RasterizerCanvas::Item::CommandCircle);
	circle->color = p_color;
	circle->pos = p_pos;
	circle->radius = p_radius;
	_add_command(canvas_item, circle, false);
}

// A negative side flips the texture on that axis; transposing swaps the
// rect's sides after that.
static void _orient_texture_rect(RasterizerCanvas::Item::CommandRect *r_rect, bool p_transpose) {
	if (r_rect->rect.size.x < 0) {
		r_rect->flags |= RasterizerCanvas::RECT_FLAG_FLIP_H;
		r_rect->rect.size.x = -r_rect->rect.size.x;
	}
	if (r_rect->rect.size.y < 0) {
		r_rect->flags |= RasterizerCanvas::RECT_FLAG_FLIP_V;
		r_rect->rect.size.y = -r_rect->rect.size.y;
	}
	if (p_transpose) {
		r_rect->flags |= RasterizerCanvas::RECT_FLAG_TRANSPOSE;
		SWAP(r_rect->rect.size.x, r_rect->rect.size.y);
	}
}

void VisualServerCanvas::canvas_item_add_texture_rect(RID p_item, const Rect2 &p_rect, RID p_texture, bool p_tile, const Color &p_modulate, bool p_transpose, RID p_normal_map) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandRect *rect = memnew(RasterizerCanvas::Item::CommandRect);
	rect->modulate = p_modulate;
	rect->rect = p_rect;
	rect->flags = 0;
	if (p_tile) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_TILE | RasterizerCanvas::RECT_FLAG_REGION;
		rect->source = Rect2(0, 0, p_rect.size.x, p_rect.size.y);
	}
	_orient_texture_rect(rect, p_transpose);
	rect->texture = p_texture;
	rect->normal_map = p_normal_map;
	_add_command(canvas_item, rect, true);
}

void VisualServerCanvas::canvas_item_add_texture_rect_region(RID p_item, const Rect2 &p_rect, RID p_texture, const Rect2 &p_src_rect, const Color &p_modulate, bool p_transpose, RID p_normal_map, bool p_clip_uv) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandRect *rect = memnew(RasterizerCanvas::Item::CommandRect);
	rect->modulate = p_modulate;
	rect->rect = p_rect;
	rect->texture = p_texture;
	rect->normal_map = p_normal_map;
	rect->source = p_src_rect;
	rect->flags = RasterizerCanvas::RECT_FLAG_REGION;
	_orient_texture_rect(rect, p_transpose);
	if (p_clip_uv) {
		rect->flags |= RasterizerCanvas::RECT_FLAG_CLIP_UV;
	}
	_add_command(canvas_item, rect, true);
}

void VisualServerCanvas::canvas_item_add_nine_patch(RID p_item, const Rect2 &p_rect, const Rect2 &p_source, RID p_texture, const Vector2 &p_topleft, const Vector2 &p_bottomright, VisualServer::NinePatchAxisMode p_x_axis_mode, VisualServer::NinePatchAxisMode p_y_axis_mode, bool p_draw_center, const Color &p_modulate, RID p_normal_map) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandNinePatch *style = memnew(RasterizerCanvas::Item::CommandNinePatch);
	style->texture = p_texture;
	style->normal_map = p_normal_map;
	style->rect = p_rect;
	style->source = p_source;
	style->draw_center = p_draw_center;
	style->color = p_modulate;
	style->margin[MARGIN_LEFT] = p_topleft.x;
	style->margin[MARGIN_TOP] = p_topleft.y;
	style->margin[MARGIN_RIGHT] = p_bottomright.x;
	style->margin[MARGIN_BOTTOM] = p_bottomright.y;
	style->axis_x = p_x_axis_mode;
	style->axis_y = p_y_axis_mode;
	_add_command(canvas_item, style, true);
}

// The renderer reads these vectors by point count: bad sizes are refused
// here rather than read out of bounds there.
void VisualServerCanvas::canvas_item_add_primitive(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, float p_width, RID p_normal_map) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	int pointcount = p_points.size();
	ERR_FAIL_COND(pointcount < 1 || pointcount > 4);
	int color_size = p_colors.size();
	ERR_FAIL_COND(color_size != 0 && color_size != 1 && color_size != pointcount);
	int uv_size = p_uvs.size();
	ERR_FAIL_COND(uv_size != 0 && uv_size != pointcount);

	RasterizerCanvas::Item::CommandPrimitive *prim = memnew(RasterizerCanvas::Item::CommandPrimitive);
	prim->texture = p_texture;
	prim->normal_map = p_normal_map;
	prim->points = p_points;
	prim->uvs = p_uvs;
	prim->colors = p_colors;
	prim->width = p_width;
	_add_command(canvas_item, prim, true);
}

void VisualServerCanvas::canvas_item_add_polygon(RID p_item, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, RID p_normal_map, bool p_antialiased) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	int pointcount = p_points.size();
	ERR_FAIL_COND(pointcount < 3);
	int color_size = p_colors.size();
	ERR_FAIL_COND(color_size != 0 && color_size != 1 && color_size != pointcount);
	int uv_size = p_uvs.size();
	ERR_FAIL_COND(uv_size != 0 && (uv_size != pointcount || !p_texture.is_valid()));

	Vector<int> indices;
	if (!Triangulate::triangulate(p_points, indices) || indices.empty()) {
		ERR_EXPLAIN("Bad Polygon!");
		ERR_FAIL_V();
	}

	RasterizerCanvas::Item::CommandPolygon *polygon = memnew(RasterizerCanvas::Item::CommandPolygon);
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->indices = indices;
	polygon->count = indices.size();
	polygon->antialiased = p_antialiased;
	_add_command(canvas_item, polygon, true);
}

// Indices that name no point, or a count beyond the data, would have the
// renderer read past the arrays: both are refused.
void VisualServerCanvas::canvas_item_add_triangle_array(RID p_item, const Vector<int> &p_indices, const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, RID p_texture, int p_count, RID p_normal_map) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	int ps = p_points.size();
	ERR_FAIL_COND(!p_colors.empty() && p_colors.size() != ps && p_colors.size() != 1);
	ERR_FAIL_COND(!p_uvs.empty() && p_uvs.size() != ps);

	const Vector<int> &indices = p_indices;
	int64_t count = int64_t(p_count) * 3;
	int64_t available = ps;
	if (indices.empty()) {
		ERR_FAIL_COND(ps % 3 != 0);
	} else {
		ERR_FAIL_COND(indices.size() % 3 != 0);
		for (int i = 0; i < indices.size(); i++) {
			int index = indices[i];
			ERR_FAIL_COND(index < 0 || index >= ps);
		}
		available = indices.size();
	}
	if (p_count == -1) {
		count = available;
	}
	ERR_FAIL_COND(count > available);

	RasterizerCanvas::Item::CommandPolygon *polygon = memnew(RasterizerCanvas::Item::CommandPolygon);
	polygon->texture = p_texture;
	polygon->normal_map = p_normal_map;
	polygon->points = p_points;
	polygon->uvs = p_uvs;
	polygon->colors = p_colors;
	polygon->indices = indices;
	polygon->count = int(count);
	polygon->antialiased = false;
	_add_command(canvas_item, polygon, true);
}

void VisualServerCanvas::canvas_item_add_mesh(RID p_item, RID p_mesh, RID p_skeleton) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandMesh *m = memnew(RasterizerCanvas::Item::CommandMesh);
	m->mesh = p_mesh;
	m->skeleton = p_skeleton;
	_add_command(canvas_item, m, false);
}

void VisualServerCanvas::canvas_item_add_multimesh(RID p_item, RID p_mesh, RID p_skeleton) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandMultiMesh *mm = memnew(RasterizerCanvas::Item::CommandMultiMesh);
	mm->multimesh = p_mesh;
	mm->skeleton = p_skeleton;
	_add_command(canvas_item, mm, true);
}

void VisualServerCanvas::canvas_item_add_particles(RID p_item, RID p_particles, RID p_texture, RID p_normal_map, int p_h_frames, int p_v_frames) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandParticles *part = memnew(RasterizerCanvas::Item::CommandParticles);
	part->particles = p_particles;
	part->texture = p_texture;
	part->normal_map = p_normal_map;
	part->h_frames = p_h_frames;
	part->v_frames = p_v_frames;
	// The particles are drawn from this frame on, so they move from it too.
	VisualServerGlobals::storage->particles_request_process(p_particles);
	_add_command(canvas_item, part, true);
}

void VisualServerCanvas::canvas_item_add_set_transform(RID p_item, const Transform2D &p_transform) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandTransform *tr = memnew(RasterizerCanvas::Item::CommandTransform);
	tr->transform = p_transform;
	_add_command(canvas_item, tr, false);
}

void VisualServerCanvas::canvas_item_add_clip_ignore(RID p_item, bool p_ignore) {
	Item *canvas_item = _lookup_item(p_item);
	ERR_FAIL_COND(!canvas_item);
	RasterizerCanvas::Item::CommandClipIgnore *ci = memnew(RasterizerCanvas::Item::CommandClipIgnore);
	ci->ignore = p_ignore;
	_add_command(canvas_item, ci, false);
}

// Lights and occluders belong to at most one canvas, listed in its set.
template <class T>
void VisualServerCanvas::_move_to_canvas(T *p_what, Set<T *> Canvas::*p_set, RID p_canvas) {
	if (canvas_owner.owns_rid(p_what->canvas)) {
		(canvas_owner.getornull(p_what->canvas)->*p_set).erase(p_what);
	}
	if (!canvas_owner.owns_rid(p_canvas)) {
		p_what->canvas = RID();
		return;
	}
	p_what->canvas = p_canvas;
	(canvas_owner.getornull(p_canvas)->*p_set).insert(p_what);
}

// --- Canvas lights ---

RID VisualServerCanvas::canvas_light_create() {
	RasterizerCanvas::Light *clight = memnew(RasterizerCanvas::Light);
	clight->light_internal = VisualServerGlobals::canvas_render->light_internal_create();
	return canvas_light_owner.create_rid(clight);
}

void VisualServerCanvas::canvas_light_attach_to_canvas(RID p_light, RID p_canvas) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	_move_to_canvas(clight, &Canvas::lights, p_canvas);
}

void VisualServerCanvas::canvas_light_set_enabled(RID p_light, bool p_enabled) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->enabled = p_enabled;
}

void VisualServerCanvas::canvas_light_set_scale(RID p_light, float p_scale) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->scale = p_scale;
}

void VisualServerCanvas::canvas_light_set_transform(RID p_light, const Transform2D &p_transform) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->transform = p_transform;
}

void VisualServerCanvas::canvas_light_set_texture(RID p_light, RID p_texture) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->texture = p_texture;
}

void VisualServerCanvas::canvas_light_set_texture_offset(RID p_light, const Vector2 &p_offset) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->texture_offset = p_offset;
}

void VisualServerCanvas::canvas_light_set_color(RID p_light, const Color &p_color) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->color = p_color;
}

void VisualServerCanvas::canvas_light_set_height(RID p_light, float p_height) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->height = p_height;
}

void VisualServerCanvas::canvas_light_set_energy(RID p_light, float p_energy) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->energy = p_energy;
}

void VisualServerCanvas::canvas_light_set_z_range(RID p_light, int p_min_z, int p_max_z) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->z_min = p_min_z;
	clight->z_max = p_max_z;
}

void VisualServerCanvas::canvas_light_set_layer_range(RID p_light, int p_min_layer, int p_max_layer) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->layer_min = p_min_layer;
	clight->layer_max = p_max_layer;
}

void VisualServerCanvas::canvas_light_set_item_cull_mask(RID p_light, int p_mask) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->item_cull_mask = p_mask;
}

void VisualServerCanvas::canvas_light_set_item_shadow_cull_mask(RID p_light, int p_mask) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->item_shadow_cull_mask = p_mask;
}

void VisualServerCanvas::canvas_light_set_mode(RID p_light, VisualServer::CanvasLightMode p_mode) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->mode = p_mode;
}

void VisualServerCanvas::canvas_light_set_shadow_enabled(RID p_light, bool p_enabled) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	if (clight->shadow_buffer.is_valid() == p_enabled) {
		return;
	}
	if (p_enabled) {
		clight->shadow_buffer = VisualServerGlobals::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	} else {
		VisualServerGlobals::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = RID();
	}
}

void VisualServerCanvas::canvas_light_set_shadow_buffer_size(RID p_light, int p_size) {
	ERR_FAIL_COND(p_size < 32 || p_size > 16384);
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	int new_size = next_power_of_2(p_size);
	if (new_size == clight->shadow_buffer_size) {
		return;
	}
	clight->shadow_buffer_size = new_size;
	if (clight->shadow_buffer.is_valid()) {
		VisualServerGlobals::storage->free(clight->shadow_buffer);
		clight->shadow_buffer = VisualServerGlobals::storage->canvas_light_shadow_buffer_create(clight->shadow_buffer_size);
	}
}

void VisualServerCanvas::canvas_light_set_shadow_gradient_length(RID p_light, float p_length) {
	ERR_FAIL_COND(p_length < 0);
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->shadow_gradient_length = p_length;
}

void VisualServerCanvas::canvas_light_set_shadow_filter(RID p_light, VisualServer::CanvasLightShadowFilter p_filter) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->shadow_filter = p_filter;
}

void VisualServerCanvas::canvas_light_set_shadow_color(RID p_light, const Color &p_color) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->shadow_color = p_color;
}

void VisualServerCanvas::canvas_light_set_shadow_smooth(RID p_light, float p_smooth) {
	RasterizerCanvas::Light *clight = canvas_light_owner.get(p_light);
	ERR_FAIL_COND(!clight);
	clight->shadow_smooth = p_smooth;
}

// --- Light occluders ---

void VisualServerCanvas::_leave_polygon(RasterizerCanvas::LightOccluderInstance *p_occluder) {
	if (p_occluder->polygon.is_valid()) {
		LightOccluderPolygon *occluder_poly = occluder_polygon_owner.get(p_occluder->polygon);
		if (occluder_poly) {
			occluder_poly->owners.erase(p_occluder);
		}
	}
}

RID VisualServerCanvas::canvas_light_occluder_create() {
	RasterizerCanvas::LightOccluderInstance *occluder = memnew(RasterizerCanvas::LightOccluderInstance);
	return occluder_owner.create_rid(occluder);
}

void VisualServerCanvas::canvas_light_occluder_attach_to_canvas(RID p_occluder, RID p_canvas) {
	RasterizerCanvas::LightOccluderInstance *occluder = occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	_move_to_canvas(occluder, &Canvas::occluders, p_canvas);
}

void VisualServerCanvas::canvas_light_occluder_set_enabled(RID p_occluder, bool p_enabled) {
	RasterizerCanvas::LightOccluderInstance *occluder = occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->enabled = p_enabled;
}

void VisualServerCanvas::canvas_light_occluder_set_polygon(RID p_occluder, RID p_polygon) {
	RasterizerCanvas::LightOccluderInstance *occluder = occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	_leave_polygon(occluder);
	occluder->polygon = p_polygon;
	occluder->polygon_buffer = RID();
	if (!p_polygon.is_valid()) {
		return;
	}
	LightOccluderPolygon *occluder_poly = occluder_polygon_owner.get(p_polygon);
	if (!occluder_poly) {
		occluder->polygon = RID();
		ERR_FAIL_COND(!occluder_poly);
	}
	occluder_poly->owners.insert(occluder);
	occluder->polygon_buffer = occluder_poly->occluder;
	occluder->aabb_cache = occluder_poly->aabb;
	occluder->cull_cache = occluder_poly->cull_mode;
}

void VisualServerCanvas::canvas_light_occluder_set_transform(RID p_occluder, const Transform2D &p_xform) {
	RasterizerCanvas::LightOccluderInstance *occluder = occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->transform = p_xform;
}

void VisualServerCanvas::canvas_light_occluder_set_light_mask(RID p_occluder, int p_mask) {
	RasterizerCanvas::LightOccluderInstance *occluder = occluder_owner.get(p_occluder);
	ERR_FAIL_COND(!occluder);
	occluder->light_mask = p_mask;
}

// --- Occluder polygons ---

RID VisualServerCanvas::canvas_occluder_polygon_create() {
	LightOccluderPolygon *occluder_poly = memnew(LightOccluderPolygon);
	occluder_poly->occluder = VisualServerGlobals::storage->canvas_light_occluder_create();
	return occluder_polygon_owner.create_rid(occluder_poly);
}

void VisualServerCanvas::canvas_occluder_polygon_set_shape(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape, bool p_closed) {
	const int n = p_shape.size();
	if (n < 3) {
		canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, p_shape);
		return;
	}
	PoolVector<Vector2> lines;
	const int segments = p_closed ? n : n - 1;
	lines.resize(segments * 2);
	{
		PoolVector<Vector2>::Write w = lines.write();
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < segments; i++) {
			w[i * 2 + 0] = r[i];
			w[i * 2 + 1] = r[(i + 1) % n];
		}
	}
	canvas_occluder_polygon_set_shape_as_lines(p_occluder_polygon, lines);
}

void VisualServerCanvas::canvas_occluder_polygon_set_shape_as_lines(RID p_occluder_polygon, const PoolVector<Vector2> &p_shape) {
	LightOccluderPolygon *occluder_poly = occluder_polygon_owner.get(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	ERR_FAIL_COND(p_shape.size() & 1);

	const int lc = p_shape.size();
	occluder_poly->aabb = Rect2();
	{
		PoolVector<Vector2>::Read r = p_shape.read();
		for (int i = 0; i < lc; i++) {
			if (i == 0) {
				occluder_poly->aabb.position = r[i];
			} else {
				occluder_poly->aabb.expand_to(r[i]);
			}
		}
	}
	VisualServerGlobals::storage->canvas_light_occluder_set_polylines(occluder_poly->occluder, p_shape);
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next()) {
		E->get()->aabb_cache = occluder_poly->aabb;
	}
}

void VisualServerCanvas::canvas_occluder_polygon_set_cull_mode(RID p_occluder_polygon, VisualServer::CanvasOccluderPolygonCullMode p_mode) {
	LightOccluderPolygon *occluder_poly = occluder_polygon_owner.get(p_occluder_polygon);
	ERR_FAIL_COND(!occluder_poly);
	occluder_poly->cull_mode = p_mode;
	for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = occluder_poly->owners.front(); E; E = E->next()) {
		E->get()->cull_cache = p_mode;
	}
}

// --- Freeing ---

bool VisualServerCanvas::free(RID p_rid) {
	if (canvas_owner.owns_rid(p_rid)) {
		Canvas *canvas = canvas_owner.get(p_rid);
		ERR_FAIL_COND_V(!canvas, false);

		// Both sides of every viewport attachment go together.
		while (canvas->viewports.size()) {
			RID vp_rid = canvas->viewports.front()->get();
			VisualServerViewport::Viewport *vp = VisualServerGlobals::viewport->viewport_owner.get(vp_rid);
			ERR_FAIL_COND_V(!vp, true);
			Map<RID, VisualServerViewport::Viewport::CanvasData>::Element *E = vp->canvas_map.find(p_rid);
			ERR_FAIL_COND_V(!E, true);
			vp->canvas_map.erase(E);
			canvas->viewports.erase(vp_rid);
		}

		for (int i = 0; i < canvas->child_items.size(); i++) {
			canvas->child_items[i].item->parent = RID();
		}
		for (Set<RasterizerCanvas::Light *>::Element *E = canvas->lights.front(); E; E = E->next()) {
			E->get()->canvas = RID();
		}
		for (Set<RasterizerCanvas::LightOccluderInstance *>::Element *E = canvas->occluders.front(); E; E = E->next()) {
			E->get()->canvas = RID();
		}
		canvas_owner.release_rid(p_rid);
		memdelete(canvas);

	} else if (canvas_item_owner.owns_rid(p_rid)) {
		Item *canvas_item = canvas_item_owner.get(p_rid);
		ERR_FAIL_COND_V(!canvas_item, true);
		_detach_from_parent(canvas_item);
		for (int i = 0; i < canvas_item->child_items.size(); i++) {
			canvas_item->child_items[i]->parent = RID();
		}
		canvas_item_owner.release_rid(p_rid);
		memdelete(canvas_item);

	} else if (canvas_light_owner.owns_rid(p_rid)) {
		RasterizerCanvas::Light *canvas_light = canvas_light_owner.get(p_rid);
		ERR_FAIL_COND_V(!canvas_light, true);
		if (canvas_light->canvas.is_valid()) {
			Canvas *canvas = canvas_owner.get(canvas_light->canvas);
			if (canvas) {
				canvas->lights.erase(canvas_light);
			}
		}
		if (canvas_light->shadow_buffer.is_valid()) {
			VisualServerGlobals::storage->free(canvas_light->shadow_buffer);
		}
		VisualServerGlobals::canvas_render->light_internal_free(canvas_light->light_internal);
		canvas_light_owner.release_rid(p_rid);
		memdelete(canvas_light);

	} else if (occluder_owner.owns_rid(p_rid)) {
		RasterizerCanvas::LightOccluderInstance *occluder = occluder_owner.get(p_rid);
		ERR_FAIL_COND_V(!occluder, true);
		_leave_polygon(occluder);
		if (canvas_owner.owns_rid(occluder->canvas)) {
			canvas_owner.getornull(occluder->canvas)->occluders.erase(occluder);
		}
		occluder_owner.release_rid(p_rid);
		memdelete(occluder);

	} else if (occluder_polygon_owner.owns_rid(p_rid)) {
		LightOccluderPolygon *occluder_poly = occluder_polygon_owner.get(p_rid);
		ERR_FAIL_COND_V(!occluder_poly, true);
		VisualServerGlobals::storage->free(occluder_poly->occluder);
		while (occluder_poly->owners.size()) {
			RasterizerCanvas::LightOccluderInstance *occluder = occluder_poly->owners.front()->get();
			occluder->polygon = RID();
			occluder->polygon_buffer = RID();
			occluder_poly->owners.erase(occluder);
		}
		occluder_polygon_owner.release_rid(p_rid);
		memdelete(occluder_poly);

	} else {
		return false;
	}
	return true;
}

// --- Lifecycle ---

VisualServerCanvas::VisualServerCanvas() {
	_clear_lists();
}

template <class T>
static void _delete_records(RID_Owner<T> &p_owner) {
	List<RID> owned;
	p_owner.get_owned_list(&owned);
	for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
		T *record = p_owner.getornull(E->get());
		p_owner.release_rid(E->get());
		memdelete(record);
	}
}

// Records still held at shutdown only give back their memory: the back end
// releases its own objects when it is deleted.
VisualServerCanvas::~VisualServerCanvas() {
	_delete_records(canvas_item_owner);
	_delete_records(canvas_owner);
	_delete_records(canvas_light_owner);
	_delete_records(occluder_owner);
	_delete_records(occluder_polygon_owner);
	if (child_stack) {
		memfree(child_stack);
	}
}
