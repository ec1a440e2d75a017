#include "scene/resources/style_box.h"

#include "core/class_db.h"
#include "core/layout_enums_info.h"
#include "servers/visual_server.h"

#include <climits>
#include <cmath>

// --- Geometry ---

namespace {

Color transparent(const Color &p_color) {
	return Color(p_color.r, p_color.g, p_color.b, 0);
}

Rect2 grown(const Rect2 &p_rect, int p_by) {
	return Rect2(p_rect.position.x - p_by, p_rect.position.y - p_by, p_rect.size.x + 2 * p_by, p_rect.size.y + 2 * p_by);
}

Rect2 shrunk(const Rect2 &p_rect, const int p_widths[4]) {
	return Rect2(p_rect.position.x + p_widths[MARGIN_LEFT], p_rect.position.y + p_widths[MARGIN_TOP],
			p_rect.size.x - p_widths[MARGIN_LEFT] - p_widths[MARGIN_RIGHT], p_rect.size.y - p_widths[MARGIN_TOP] - p_widths[MARGIN_BOTTOM]);
}

// The corner radii left for a rectangle inside the style rectangle: each
// outer radius less the thinner of the two gaps meeting at that corner.
void radii_inside(const Rect2 &p_style, const int p_radius[4], const Rect2 &p_rect, int r_radius[4]) {
	const int dl = int(p_rect.position.x - p_style.position.x);
	const int dt = int(p_rect.position.y - p_style.position.y);
	const int db = int((p_style.size.y - p_rect.size.y) - dt);
	const int dr = int((p_style.size.x - p_rect.size.x) - dl);
	r_radius[CORNER_TOP_LEFT] = MAX(p_radius[CORNER_TOP_LEFT] - MIN(dt, dl), 0);
	r_radius[CORNER_TOP_RIGHT] = MAX(p_radius[CORNER_TOP_RIGHT] - MIN(dt, dr), 0);
	r_radius[CORNER_BOTTOM_RIGHT] = MAX(p_radius[CORNER_BOTTOM_RIGHT] - MIN(db, dr), 0);
	r_radius[CORNER_BOTTOM_LEFT] = MAX(p_radius[CORNER_BOTTOM_LEFT] - MIN(db, dl), 0);
}

void corner_centres(const Rect2 &p_rect, const int p_radius[4], Point2 r_centre[4]) {
	const float x = p_rect.position.x, y = p_rect.position.y, w = p_rect.size.x, h = p_rect.size.y;
	r_centre[CORNER_TOP_LEFT] = Point2(x + p_radius[CORNER_TOP_LEFT], y + p_radius[CORNER_TOP_LEFT]);
	r_centre[CORNER_TOP_RIGHT] = Point2(x + w - p_radius[CORNER_TOP_RIGHT], y + p_radius[CORNER_TOP_RIGHT]);
	r_centre[CORNER_BOTTOM_RIGHT] = Point2(x + w - p_radius[CORNER_BOTTOM_RIGHT], y + h - p_radius[CORNER_BOTTOM_RIGHT]);
	r_centre[CORNER_BOTTOM_LEFT] = Point2(x + p_radius[CORNER_BOTTOM_LEFT], y + h - p_radius[CORNER_BOTTOM_LEFT]);
}

struct Mesh {
	Vector<Vector2> points;
	Vector<int> indices;
	Vector<Color> colors;
};

// Appends one closed ring between p_outer and p_outer shrunk by p_widths:
// inner points at even offsets, outer at odd, clockwise from the left end
// of the top-left arc. Every triangle goes in twice, once per winding.
void draw_ring(Mesh &r_mesh, const Rect2 &p_style, const int p_radius[4], const Rect2 &p_outer, const int p_widths[4], const Color &p_inner_color, const Color &p_outer_color, int p_detail) {
	const int off = r_mesh.points.size();
	if (p_radius[0] == 0 && p_radius[1] == 0 && p_radius[2] == 0 && p_radius[3] == 0) {
		p_detail = 1;
	}

	int outer_radius[4], inner_radius[4];
	Point2 outer_centre[4], inner_centre[4];
	radii_inside(p_style, p_radius, p_outer, outer_radius);
	corner_centres(p_outer, outer_radius, outer_centre);
	const Rect2 inner = shrunk(p_outer, p_widths);
	radii_inside(p_style, p_radius, inner, inner_radius);
	corner_centres(inner, inner_radius, inner_centre);

	for (int c = 0; c < 4; c++) {
		for (int j = 0; j <= p_detail; j++) {
			const double angle = (c + j * (1.0 / p_detail)) * Math_PI / 2.0 + Math_PI;
			const Vector2 dir(float(std::cos(angle)), float(std::sin(angle)));
			r_mesh.points.push_back(inner_centre[c] + dir * float(inner_radius[c]));
			r_mesh.colors.push_back(p_inner_color);
			r_mesh.points.push_back(outer_centre[c] + dir * float(outer_radius[c]));
			r_mesh.colors.push_back(p_outer_color);
		}
	}

	const int n = 8 * (p_detail + 1);
	for (int i = 0; i < n; i++) {
		r_mesh.indices.push_back(off + i % n);
		r_mesh.indices.push_back(off + (i + 2) % n);
		r_mesh.indices.push_back(off + (i + 1) % n);
		r_mesh.indices.push_back(off + (i + 1) % n);
		r_mesh.indices.push_back(off + (i + 2) % n);
		r_mesh.indices.push_back(off + (i + 3) % n);
	}
}

// Shrinks a pair of values to fit p_size together, then caps each.
void fit_pair(int p_a, int p_b, int *r_result, const int *p_source, int p_size, int p_cap_a, int p_cap_b) {
	const int sum = p_source[p_a] + p_source[p_b];
	if (sum > p_size) {
		const float f = float(p_size) / float(sum);
		r_result[p_a] = MIN(r_result[p_a], int(p_source[p_a] * f));
		r_result[p_b] = MIN(r_result[p_b], int(p_source[p_b] * f));
	} else {
		r_result[p_a] = MIN(r_result[p_a], p_source[p_a]);
		r_result[p_b] = MIN(r_result[p_b], p_source[p_b]);
	}
	r_result[p_a] = MIN(r_result[p_a], p_cap_a);
	r_result[p_b] = MIN(r_result[p_b], p_cap_b);
}

bool any_nonzero(const int p_values[4]) {
	return p_values[0] != 0 || p_values[1] != 0 || p_values[2] != 0 || p_values[3] != 0;
}

} // namespace

void StyleBoxFlat::draw(RID p_canvas_item, const Rect2 &p_rect) const {
	const bool rounded = corner_radius[0] > 0 || corner_radius[1] > 0 || corner_radius[2] > 0 || corner_radius[3] > 0;
	const bool aa_on = rounded && anti_aliased;

	Rect2 style_rect(p_rect.position.x - expand_margin[MARGIN_LEFT], p_rect.position.y - expand_margin[MARGIN_TOP],
			p_rect.size.x + expand_margin[MARGIN_LEFT] + expand_margin[MARGIN_RIGHT],
			p_rect.size.y + expand_margin[MARGIN_TOP] + expand_margin[MARGIN_BOTTOM]);
	if (aa_on) {
		style_rect = grown(style_rect, -((aa_size + 1) / 2));
	}
	const int width = int(MAX(style_rect.size.x, 0));
	const int height = int(MAX(style_rect.size.y, 0));

	int border[4], radius[4];
	for (int i = 0; i < 4; i++) {
		border[i] = INT_MAX;
		radius[i] = INT_MAX;
	}
	fit_pair(MARGIN_TOP, MARGIN_BOTTOM, border, border_width, height, height, height);
	fit_pair(MARGIN_LEFT, MARGIN_RIGHT, border, border_width, width, width, width);
	const int top = border[MARGIN_TOP], bottom = border[MARGIN_BOTTOM];
	const int left = border[MARGIN_LEFT], right = border[MARGIN_RIGHT];
	fit_pair(CORNER_TOP_RIGHT, CORNER_BOTTOM_RIGHT, radius, corner_radius, height, height - bottom, height - top);
	fit_pair(CORNER_TOP_LEFT, CORNER_BOTTOM_LEFT, radius, corner_radius, height, height - bottom, height - top);
	fit_pair(CORNER_TOP_LEFT, CORNER_TOP_RIGHT, radius, corner_radius, width, width - right, width - left);
	fit_pair(CORNER_BOTTOM_LEFT, CORNER_BOTTOM_RIGHT, radius, corner_radius, width, width - right, width - left);

	const Rect2 infill = shrunk(style_rect, border);
	const Color border_col = border_color.read()[MARGIN_LEFT];
	Mesh mesh;

	if (shadow_size > 0) {
		const int widths[4] = { shadow_size, shadow_size, shadow_size, shadow_size };
		draw_ring(mesh, style_rect, radius, grown(style_rect, shadow_size), widths, shadow_color, transparent(shadow_color), corner_detail);
	}

	draw_ring(mesh, style_rect, radius, style_rect, border, blend_border ? bg_color : border_col, border_col, corner_detail);

	if (draw_center) {
		const int o = mesh.points.size();
		const int none[4] = { 0, 0, 0, 0 };
		draw_ring(mesh, style_rect, radius, infill, none, bg_color, bg_color, corner_detail);
		const int m = mesh.points.size() - o;
		// Fills the outline from both ends toward the middle with the inner
		// points, so no hole is left.
		for (int k = 0; k <= m / 2; k += 2) {
			mesh.indices.push_back(o + k);
			mesh.indices.push_back(o + m - 4 - k);
			mesh.indices.push_back(o + k + 2);
			mesh.indices.push_back(o + k);
			mesh.indices.push_back(o + m - 2 - k);
			mesh.indices.push_back(o + m - 4 - k);
		}
	}

	if (aa_on) {
		const int a = aa_size;
		const int widths[4] = { a, a, a, a };
		// The stored widths decide, not the fitted ones.
		const bool bordered = any_nonzero(border_width);
		if (draw_center && !blend_border) {
			draw_ring(mesh, style_rect, radius, grown(infill, a), widths, bg_color, transparent(bg_color), corner_detail);
		}
		if (!draw_center && bordered) {
			draw_ring(mesh, style_rect, radius, infill, widths, transparent(border_col), border_col, corner_detail);
		}
		if (bordered) {
			draw_ring(mesh, style_rect, radius, grown(style_rect, a), widths, border_col, transparent(border_col), corner_detail);
		}
	}

	VisualServer::get_singleton()->canvas_item_add_triangle_array(p_canvas_item, mesh.indices, mesh.points, mesh.colors,
			Vector<Point2>(), RID(), -1, RID());
}

// --- Properties ---

float StyleBoxFlat::get_style_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	return border_width[p_margin];
}

void StyleBoxFlat::set_bg_color(const Color &p_color) {
	bg_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_border_color(Margin p_margin, const Color &p_color) {
	ERR_FAIL_INDEX(p_margin, 4);
	border_color.write()[p_margin] = p_color;
	emit_changed();
}

Color StyleBoxFlat::get_border_color(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, Color());
	return border_color.read()[p_margin];
}

void StyleBoxFlat::set_border_color_all(const Color &p_color) {
	{
		PoolVector<Color>::Write w = border_color.write();
		for (int i = 0; i < 4; i++) {
			w[i] = p_color;
		}
	}
	emit_changed();
}

Color StyleBoxFlat::get_border_color_all() const {
	return border_color.read()[MARGIN_TOP];
}

void StyleBoxFlat::set_border_width_all(int p_size) {
	for (int i = 0; i < 4; i++) {
		border_width[i] = p_size;
	}
	emit_changed();
}

int StyleBoxFlat::get_border_width_min() const {
	return MIN(MIN(border_width[0], border_width[1]), MIN(border_width[2], border_width[3]));
}

void StyleBoxFlat::set_border_width(Margin p_margin, int p_width) {
	ERR_FAIL_INDEX(p_margin, 4);
	border_width[p_margin] = p_width;
	emit_changed();
}

int StyleBoxFlat::get_border_width(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return border_width[p_margin];
}

void StyleBoxFlat::set_border_blend(bool p_blend) {
	blend_border = p_blend;
	emit_changed();
}

void StyleBoxFlat::set_corner_radius_all(int p_radius) {
	for (int i = 0; i < 4; i++) {
		corner_radius[i] = p_radius;
	}
	emit_changed();
}

void StyleBoxFlat::set_corner_radius_individual(int p_top_left, int p_top_right, int p_bottom_right, int p_bottom_left) {
	corner_radius[CORNER_TOP_LEFT] = p_top_left;
	corner_radius[CORNER_TOP_RIGHT] = p_top_right;
	corner_radius[CORNER_BOTTOM_RIGHT] = p_bottom_right;
	corner_radius[CORNER_BOTTOM_LEFT] = p_bottom_left;
	emit_changed();
}

int StyleBoxFlat::get_corner_radius_min() const {
	return MIN(MIN(corner_radius[0], corner_radius[1]), MIN(corner_radius[2], corner_radius[3]));
}

void StyleBoxFlat::set_corner_radius(Corner p_corner, int p_radius) {
	ERR_FAIL_INDEX(p_corner, 4);
	corner_radius[p_corner] = p_radius;
	emit_changed();
}

int StyleBoxFlat::get_corner_radius(Corner p_corner) const {
	ERR_FAIL_INDEX_V(p_corner, 4, 0);
	return corner_radius[p_corner];
}

void StyleBoxFlat::set_expand_margin_size(Margin p_margin, float p_size) {
	ERR_FAIL_INDEX(p_margin, 4);
	expand_margin[p_margin] = int(p_size);
	emit_changed();
}

void StyleBoxFlat::set_expand_margin_size_all(float p_size) {
	for (int i = 0; i < 4; i++) {
		expand_margin[i] = int(p_size);
	}
	emit_changed();
}

void StyleBoxFlat::set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom) {
	expand_margin[MARGIN_LEFT] = int(p_left);
	expand_margin[MARGIN_TOP] = int(p_top);
	expand_margin[MARGIN_RIGHT] = int(p_right);
	expand_margin[MARGIN_BOTTOM] = int(p_bottom);
	emit_changed();
}

float StyleBoxFlat::get_expand_margin_size(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0.0);
	return expand_margin[p_margin];
}

void StyleBoxFlat::set_draw_center(bool p_enabled) {
	draw_center = p_enabled;
	emit_changed();
}

void StyleBoxFlat::set_shadow_color(const Color &p_color) {
	shadow_color = p_color;
	emit_changed();
}

void StyleBoxFlat::set_shadow_size(int p_size) {
	shadow_size = p_size;
	emit_changed();
}

void StyleBoxFlat::set_anti_aliased(bool p_anti_aliased) {
	anti_aliased = p_anti_aliased;
	emit_changed();
}

void StyleBoxFlat::set_aa_size(int p_aa_size) {
	aa_size = CLAMP(p_aa_size, 1, 5);
	emit_changed();
}

void StyleBoxFlat::set_corner_detail(int p_corner_detail) {
	corner_detail = CLAMP(p_corner_detail, 1, 128);
	emit_changed();
}

void StyleBoxFlat::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_bg_color", "color"), &StyleBoxFlat::set_bg_color);
	ClassDB::bind_method(D_METHOD("get_bg_color"), &StyleBoxFlat::get_bg_color);
	ClassDB::bind_method(D_METHOD("set_border_color", "color"), &StyleBoxFlat::set_border_color_all);
	ClassDB::bind_method(D_METHOD("get_border_color"), &StyleBoxFlat::get_border_color_all);
	ClassDB::bind_method(D_METHOD("set_border_width_all", "width"), &StyleBoxFlat::set_border_width_all);
	ClassDB::bind_method(D_METHOD("get_border_width_min"), &StyleBoxFlat::get_border_width_min);
	ClassDB::bind_method(D_METHOD("set_border_width", "margin", "width"), &StyleBoxFlat::set_border_width);
	ClassDB::bind_method(D_METHOD("get_border_width", "margin"), &StyleBoxFlat::get_border_width);
	ClassDB::bind_method(D_METHOD("set_border_blend", "blend"), &StyleBoxFlat::set_border_blend);
	ClassDB::bind_method(D_METHOD("get_border_blend"), &StyleBoxFlat::get_border_blend);
	ClassDB::bind_method(D_METHOD("set_corner_radius_individual", "radius_top_left", "radius_top_right", "radius_bottom_right", "radius_bottom_left"), &StyleBoxFlat::set_corner_radius_individual);
	ClassDB::bind_method(D_METHOD("set_corner_radius_all", "radius"), &StyleBoxFlat::set_corner_radius_all);
	ClassDB::bind_method(D_METHOD("set_corner_radius", "corner", "radius"), &StyleBoxFlat::set_corner_radius);
	ClassDB::bind_method(D_METHOD("get_corner_radius", "corner"), &StyleBoxFlat::get_corner_radius);
	ClassDB::bind_method(D_METHOD("set_expand_margin", "margin", "size"), &StyleBoxFlat::set_expand_margin_size);
	ClassDB::bind_method(D_METHOD("set_expand_margin_all", "size"), &StyleBoxFlat::set_expand_margin_size_all);
	ClassDB::bind_method(D_METHOD("set_expand_margin_individual", "size_left", "size_top", "size_right", "size_bottom"), &StyleBoxFlat::set_expand_margin_size_individual);
	ClassDB::bind_method(D_METHOD("get_expand_margin", "margin"), &StyleBoxFlat::get_expand_margin_size);
	ClassDB::bind_method(D_METHOD("set_draw_center", "draw_center"), &StyleBoxFlat::set_draw_center);
	ClassDB::bind_method(D_METHOD("is_draw_center_enabled"), &StyleBoxFlat::is_draw_center_enabled);
	ClassDB::bind_method(D_METHOD("set_shadow_color", "color"), &StyleBoxFlat::set_shadow_color);
	ClassDB::bind_method(D_METHOD("get_shadow_color"), &StyleBoxFlat::get_shadow_color);
	ClassDB::bind_method(D_METHOD("set_shadow_size", "size"), &StyleBoxFlat::set_shadow_size);
	ClassDB::bind_method(D_METHOD("get_shadow_size"), &StyleBoxFlat::get_shadow_size);
	ClassDB::bind_method(D_METHOD("set_anti_aliased", "anti_aliased"), &StyleBoxFlat::set_anti_aliased);
	ClassDB::bind_method(D_METHOD("is_anti_aliased"), &StyleBoxFlat::is_anti_aliased);
	ClassDB::bind_method(D_METHOD("set_aa_size", "size"), &StyleBoxFlat::set_aa_size);
	ClassDB::bind_method(D_METHOD("get_aa_size"), &StyleBoxFlat::get_aa_size);
	ClassDB::bind_method(D_METHOD("set_corner_detail", "detail"), &StyleBoxFlat::set_corner_detail);
	ClassDB::bind_method(D_METHOD("get_corner_detail"), &StyleBoxFlat::get_corner_detail);

	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "bg_color"), "set_bg_color", "get_bg_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "draw_center"), "set_draw_center", "is_draw_center_enabled");
	ADD_GROUP("Border Width", "border_width_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_top", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "border_width_bottom", PROPERTY_HINT_RANGE, "0,1024,1"), "set_border_width", "get_border_width", MARGIN_BOTTOM);
	ADD_GROUP("Border", "border_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "border_color"), "set_border_color", "get_border_color");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "border_blend"), "set_border_blend", "get_border_blend");
	ADD_GROUP("Corner Radius", "corner_radius_");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_top_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_TOP_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_right", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "corner_radius_bottom_left", PROPERTY_HINT_RANGE, "0,1024,1"), "set_corner_radius", "get_corner_radius", CORNER_BOTTOM_LEFT);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "corner_detail", PROPERTY_HINT_RANGE, "1,128,1"), "set_corner_detail", "get_corner_detail");
	ADD_GROUP("Expand Margin", "expand_margin_");
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_left", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_right", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_top", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::REAL, "expand_margin_bottom", PROPERTY_HINT_RANGE, "0,2048,1"), "set_expand_margin", "get_expand_margin", MARGIN_BOTTOM);
	ADD_GROUP("Shadow", "shadow_");
	ADD_PROPERTY(PropertyInfo(Variant::COLOR, "shadow_color"), "set_shadow_color", "get_shadow_color");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "shadow_size"), "set_shadow_size", "get_shadow_size");
	ADD_GROUP("Anti Aliasing", "anti_aliasing_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "anti_aliasing"), "set_anti_aliased", "is_anti_aliased");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "anti_aliasing_size", PROPERTY_HINT_RANGE, "1,5,1"), "set_aa_size", "get_aa_size");
}

StyleBoxFlat::StyleBoxFlat() {
	border_color.resize(4);
	PoolVector<Color>::Write w = border_color.write();
	for (int i = 0; i < 4; i++) {
		w[i] = Color(0.8, 0.8, 0.8);
	}
}
