#include "scene/gui/texture_progress.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

#include <algorithm>
#include <cmath>

Size2 TextureProgress::get_minimum_size() const {
	if (nine_patch_stretch) {
		return Size2(stretch_margin[MARGIN_LEFT] + stretch_margin[MARGIN_RIGHT], stretch_margin[MARGIN_TOP] + stretch_margin[MARGIN_BOTTOM]);
	}
	if (under.is_valid()) {
		return under->get_size();
	}
	if (over.is_valid()) {
		return over->get_size();
	}
	if (progress.is_valid()) {
		return progress->get_size();
	}
	return Size2(1, 1);
}

static bool _has_area(const Ref<Texture> &p_texture) {
	return p_texture->get_width() > 0 && p_texture->get_height() > 0;
}

Point2 TextureProgress::get_relative_center() const {
	if (progress.is_null() || !_has_area(progress)) {
		return Point2();
	}
	Point2 p = progress->get_size() * 0.5 + rad_center_off;
	p.x /= progress->get_width();
	p.y /= progress->get_height();
	p.x = CLAMP(p.x, 0, 1);
	p.y = CLAMP(p.y, 0, 1);
	return p;
}

Point2 TextureProgress::unit_val_to_uv(float p_val) const {
	if (progress.is_null()) {
		return Point2();
	}
	if (p_val < 0) {
		p_val += 1;
	}
	if (p_val > 1) {
		p_val -= 1;
	}
	const Point2 c = get_relative_center();
	const float angle = p_val * Math_PI * 2 - Math_PI / 2;
	const Point2 dir(std::cos(angle), std::sin(angle));
	float t = 1;
	const float candidates[4] = {
		dir.x > 0 ? NAN : c.x / -dir.x,
		dir.x < 0 ? NAN : (1 - c.x) / dir.x,
		dir.y > 0 ? NAN : c.y / -dir.y,
		dir.y < 0 ? NAN : (1 - c.y) / dir.y,
	};
	for (float candidate : candidates) {
		if (std::isfinite(candidate) && candidate >= 0 && candidate < t) {
			t = candidate;
		}
	}
	return c + dir * t;
}

void TextureProgress::draw_nine_patch_stretched(const Ref<Texture> &p_texture, double p_ratio) {
	const Size2 tex = p_texture->get_size();
	double topleft[2] = { double(stretch_margin[MARGIN_LEFT]), double(stretch_margin[MARGIN_TOP]) };
	double bottomright[2] = { double(stretch_margin[MARGIN_RIGHT]), double(stretch_margin[MARGIN_BOTTOM]) };
	double src_pos[2] = { 0, 0 };
	double src_size[2] = { tex.x, tex.y };
	double dst_pos[2] = { 0, 0 };
	double dst_size[2] = { get_size().x, get_size().y };

	if (p_ratio < 1 && mode <= FILL_BOTTOM_TO_TOP) {
		const int axis = (mode == FILL_LEFT_TO_RIGHT || mode == FILL_RIGHT_TO_LEFT) ? 0 : 1;
		const double total = dst_size[axis];
		const double texlen = src_size[axis];
		const double first = topleft[axis];
		const double last = bottomright[axis];
		const double filled = total * p_ratio;
		const double middle = std::max(0.0, texlen - first - last) * std::min(1.0, std::max(0.0, filled - first) / std::max(1.0, total - first - last));
		const double last_shown = std::max(0.0, last - (total - filled));
		const double texlen_shown = std::min(texlen, first + middle + last_shown);
		src_size[axis] = texlen_shown;
		dst_size[axis] = filled;
		if (mode == FILL_LEFT_TO_RIGHT || mode == FILL_TOP_TO_BOTTOM) {
			bottomright[axis] = last_shown;
		} else {
			src_pos[axis] += texlen - texlen_shown;
			dst_pos[axis] = total - filled;
			topleft[axis] = last_shown;
		}
	}
	VisualServer::get_singleton()->canvas_item_add_nine_patch(get_canvas_item(), Rect2(dst_pos[0], dst_pos[1], dst_size[0], dst_size[1]),
			Rect2(src_pos[0], src_pos[1], src_size[0], src_size[1]), p_texture->get_rid(),
			Vector2(topleft[0], topleft[1]), Vector2(bottomright[0], bottomright[1]));
}

void TextureProgress::_draw_radial() {
	// A texture with an empty side has no centre to sweep around.
	if (!_has_area(progress)) {
		return;
	}
	const Size2 s = progress->get_size();
	const double val_d = get_as_ratio() * rad_max_degrees / 360;
	if (val_d == 1) {
		draw_texture_rect_region(progress, Rect2(Point2(), s), Rect2(Point2(), s), Color(1, 1, 1, 1), false, Ref<Texture>(), false);
		return;
	}
	if (val_d == 0) {
		return;
	}
	const float val = val_d;
	const float direction = mode == FILL_CLOCKWISE ? 1 : -1;
	const float start = rad_init_angle / 360;
	const float end = start + direction * val;
	Vector<float> fractions;
	fractions.push_back(start);
	fractions.push_back(end);
	const float from = MIN(start, end);
	const float to = MAX(start, end);
	for (int i = 0; i < 12; i++) {
		const float corner = (i * 2 - 7) / 8.0f;
		if (corner > from && corner < to) {
			fractions.push_back(corner);
		}
	}
	fractions.sort();

	Vector<Point2> uvs;
	Vector<Point2> points;
	const Point2 c = get_relative_center();
	uvs.push_back(c);
	points.push_back(Point2(s.x * c.x, s.y * c.y));
	for (int i = 0; i < fractions.size(); i++) {
		const Point2 uv = unit_val_to_uv(fractions[i]);
		if (uvs.find(uv) >= 0) {
			continue;
		}
		uvs.push_back(uv);
		points.push_back(Point2(uv.x * s.x, uv.y * s.y));
	}
	draw_polygon(points, Vector<Color>(), uvs, progress);
}

void TextureProgress::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	if (nine_patch_stretch && mode <= FILL_BOTTOM_TO_TOP) {
		if (under.is_valid()) {
			draw_nine_patch_stretched(under, 1.0);
		}
		if (progress.is_valid()) {
			draw_nine_patch_stretched(progress, get_as_ratio());
		}
		if (over.is_valid()) {
			draw_nine_patch_stretched(over, 1.0);
		}
		return;
	}
	if (under.is_valid()) {
		draw_texture(under, Point2());
	}
	if (progress.is_valid()) {
		const Size2 s = progress->get_size();
		const float r = get_as_ratio();
		Rect2 region;
		switch (mode) {
			case FILL_LEFT_TO_RIGHT:
				region = Rect2(0, 0, s.x * r, s.y);
				break;
			case FILL_RIGHT_TO_LEFT:
				region = Rect2(s.x * (1 - r), 0, s.x * r, s.y);
				break;
			case FILL_TOP_TO_BOTTOM:
				region = Rect2(0, 0, s.x, s.y * r);
				break;
			case FILL_BOTTOM_TO_TOP:
				region = Rect2(0, s.y * (1 - r), s.x, s.y * r);
				break;
			default:
				break;
		}
		if (mode <= FILL_BOTTOM_TO_TOP) {
			draw_texture_rect_region(progress, region, region, Color(1, 1, 1, 1), false, Ref<Texture>(), false);
		} else {
			_draw_radial();
		}
	}
	if (over.is_valid()) {
		draw_texture(over, Point2());
	}
}

void TextureProgress::set_under_texture(const Ref<Texture> &p_texture) {
	under = p_texture;
	update();
	minimum_size_changed();
}

void TextureProgress::set_progress_texture(const Ref<Texture> &p_texture) {
	progress = p_texture;
	update();
	minimum_size_changed();
}

void TextureProgress::set_over_texture(const Ref<Texture> &p_texture) {
	over = p_texture;
	update();
	if (under.is_null()) {
		minimum_size_changed();
	}
}

void TextureProgress::set_fill_mode(int p_fill) {
	ERR_FAIL_INDEX(p_fill, 6);
	mode = p_fill;
	update();
}

// Reduced to [0, 360] the way repeated turns would be, without looping on
// huge values; 360 itself stays 360.
void TextureProgress::set_radial_initial_angle(float p_angle) {
	ERR_FAIL_COND(!std::isfinite(p_angle));
	if (p_angle > 360) {
		p_angle = std::fmod(p_angle, 360.0f);
		if (p_angle == 0) {
			p_angle = 360;
		}
	} else if (p_angle < 0) {
		p_angle = std::fmod(p_angle, 360.0f);
		if (p_angle < 0) {
			p_angle += 360;
		}
		p_angle += 0.0f;
	}
	rad_init_angle = p_angle;
	update();
}

void TextureProgress::set_fill_degrees(float p_degrees) {
	rad_max_degrees = CLAMP(p_degrees, 0, 360);
	update();
}

void TextureProgress::set_radial_center_offset(const Point2 &p_offset) {
	rad_center_off = p_offset;
	update();
}

void TextureProgress::set_stretch_margin(Margin p_margin, int p_size) {
	ERR_FAIL_INDEX(p_margin, 4);
	stretch_margin[p_margin] = p_size;
	update();
	minimum_size_changed();
}

int TextureProgress::get_stretch_margin(Margin p_margin) const {
	ERR_FAIL_INDEX_V(p_margin, 4, 0);
	return stretch_margin[p_margin];
}

void TextureProgress::set_nine_patch_stretch(bool p_stretch) {
	nine_patch_stretch = p_stretch;
	update();
	minimum_size_changed();
}

void TextureProgress::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_under_texture", "tex"), &TextureProgress::set_under_texture);
	ClassDB::bind_method(D_METHOD("get_under_texture"), &TextureProgress::get_under_texture);
	ClassDB::bind_method(D_METHOD("set_progress_texture", "tex"), &TextureProgress::set_progress_texture);
	ClassDB::bind_method(D_METHOD("get_progress_texture"), &TextureProgress::get_progress_texture);
	ClassDB::bind_method(D_METHOD("set_over_texture", "tex"), &TextureProgress::set_over_texture);
	ClassDB::bind_method(D_METHOD("get_over_texture"), &TextureProgress::get_over_texture);
	ClassDB::bind_method(D_METHOD("set_fill_mode", "mode"), &TextureProgress::set_fill_mode);
	ClassDB::bind_method(D_METHOD("get_fill_mode"), &TextureProgress::get_fill_mode);
	ClassDB::bind_method(D_METHOD("set_radial_initial_angle", "mode"), &TextureProgress::set_radial_initial_angle);
	ClassDB::bind_method(D_METHOD("get_radial_initial_angle"), &TextureProgress::get_radial_initial_angle);
	ClassDB::bind_method(D_METHOD("set_radial_center_offset", "mode"), &TextureProgress::set_radial_center_offset);
	ClassDB::bind_method(D_METHOD("get_radial_center_offset"), &TextureProgress::get_radial_center_offset);
	ClassDB::bind_method(D_METHOD("set_fill_degrees", "mode"), &TextureProgress::set_fill_degrees);
	ClassDB::bind_method(D_METHOD("get_fill_degrees"), &TextureProgress::get_fill_degrees);
	ClassDB::bind_method(D_METHOD("set_stretch_margin", "margin", "value"), &TextureProgress::set_stretch_margin);
	ClassDB::bind_method(D_METHOD("get_stretch_margin", "margin"), &TextureProgress::get_stretch_margin);
	ClassDB::bind_method(D_METHOD("set_nine_patch_stretch", "stretch"), &TextureProgress::set_nine_patch_stretch);
	ClassDB::bind_method(D_METHOD("get_nine_patch_stretch"), &TextureProgress::get_nine_patch_stretch);

	const uint32_t nonzero = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	ADD_GROUP("Textures", "texture_");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_under", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_under_texture", "get_under_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_over", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_over_texture", "get_over_texture");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "texture_progress", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_progress_texture", "get_progress_texture");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "fill_mode", PROPERTY_HINT_ENUM, "Left to Right,Right to Left,Top to Bottom,Bottom to Top,Clockwise,Counter Clockwise", nonzero), "set_fill_mode", "get_fill_mode");
	ADD_GROUP("Radial Fill", "radial_");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radial_initial_angle", PROPERTY_HINT_RANGE, "0.0,360.0,0.1,slider", nonzero), "set_radial_initial_angle", "get_radial_initial_angle");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "radial_fill_degrees", PROPERTY_HINT_RANGE, "0.0,360.0,0.1,slider", nonzero), "set_fill_degrees", "get_fill_degrees");
	ADD_PROPERTY(PropertyInfo(Variant::VECTOR2, "radial_center_offset"), "set_radial_center_offset", "get_radial_center_offset");
	ADD_GROUP("Stretch", "stretch_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "nine_patch_stretch"), "set_nine_patch_stretch", "get_nine_patch_stretch");
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_left", PROPERTY_HINT_RANGE, "0,16384,1", nonzero), "set_stretch_margin", "get_stretch_margin", MARGIN_LEFT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_top", PROPERTY_HINT_RANGE, "0,16384,1", nonzero), "set_stretch_margin", "get_stretch_margin", MARGIN_TOP);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_right", PROPERTY_HINT_RANGE, "0,16384,1", nonzero), "set_stretch_margin", "get_stretch_margin", MARGIN_RIGHT);
	ADD_PROPERTYI(PropertyInfo(Variant::INT, "stretch_margin_bottom", PROPERTY_HINT_RANGE, "0,16384,1", nonzero), "set_stretch_margin", "get_stretch_margin", MARGIN_BOTTOM);

	BIND_ENUM_CONSTANT(FILL_LEFT_TO_RIGHT);
	BIND_ENUM_CONSTANT(FILL_RIGHT_TO_LEFT);
	BIND_ENUM_CONSTANT(FILL_TOP_TO_BOTTOM);
	BIND_ENUM_CONSTANT(FILL_BOTTOM_TO_TOP);
	BIND_ENUM_CONSTANT(FILL_CLOCKWISE);
	BIND_ENUM_CONSTANT(FILL_COUNTER_CLOCKWISE);
}

TextureProgress::TextureProgress() {
	set_mouse_filter(MOUSE_FILTER_PASS);
}
