#include "scene/resources/color_ramp.h"

#include "core/class_db.h"

Gradient::Gradient() {
	points.resize(2);
	points[0].color = Color(0, 0, 0, 1);
	points[0].offset = 0;
	points[1].color = Color(1, 1, 1, 1);
	points[1].offset = 1;
}

void Gradient::_grow(int p_count) {
	int old = points.size();
	points.resize(p_count);
	for (int i = old; i < p_count; i++) {
		points[i].color = Color(0, 0, 0, 1);
	}
}

void Gradient::add_point(float p_offset, const Color &p_color) {
	Point p;
	p.offset = p_offset;
	p.color = p_color;
	points.push_back(p);
	is_sorted = false;
	emit_changed();
}

void Gradient::remove_point(int p_index) {
	ERR_FAIL_INDEX(p_index, points.size());
	ERR_FAIL_COND(points.size() <= 2);
	points.remove(p_index);
	emit_changed();
}

void Gradient::set_offset(int p_index, float p_offset) {
	ERR_FAIL_COND(p_index < 0);
	if (points.size() <= p_index) {
		_grow(p_index + 1);
	}
	points[p_index].offset = p_offset;
	is_sorted = false;
	emit_changed();
}

float Gradient::get_offset(int p_index) const {
	if (p_index < 0 || p_index >= points.size()) {
		return 0;
	}
	return points[p_index].offset;
}

void Gradient::set_color(int p_index, const Color &p_color) {
	ERR_FAIL_COND(p_index < 0);
	if (points.size() <= p_index) {
		_grow(p_index + 1);
		is_sorted = false;
	}
	points[p_index].color = p_color;
	emit_changed();
}

Color Gradient::get_color(int p_index) const {
	if (p_index < 0 || p_index >= points.size()) {
		return Color(0, 0, 0, 1);
	}
	return points[p_index].color;
}

void Gradient::set_offsets(const Vector<float> &p_offsets) {
	_grow(p_offsets.size());
	for (int i = 0; i < p_offsets.size(); i++) {
		points[i].offset = p_offsets[i];
	}
	is_sorted = false;
	emit_changed();
}

Vector<float> Gradient::get_offsets() const {
	Vector<float> offsets;
	offsets.resize(points.size());
	for (int i = 0; i < points.size(); i++) {
		offsets[i] = points[i].offset;
	}
	return offsets;
}

void Gradient::set_colors(const Vector<Color> &p_colors) {
	if (points.size() < p_colors.size()) {
		is_sorted = false;
	}
	_grow(p_colors.size());
	for (int i = 0; i < p_colors.size(); i++) {
		points[i].color = p_colors[i];
	}
	emit_changed();
}

Vector<Color> Gradient::get_colors() const {
	Vector<Color> colors;
	colors.resize(points.size());
	for (int i = 0; i < points.size(); i++) {
		colors[i] = points[i].color;
	}
	return colors;
}

void Gradient::set_points(Vector<Point> &p_points) {
	points = p_points;
	is_sorted = false;
	emit_changed();
}

Color Gradient::get_color_at_offset(float p_offset) {
	if (points.empty()) {
		return Color(0, 0, 0, 1);
	}
	if (!is_sorted) {
		points.sort();
		is_sorted = true;
	}

	// Bisect for the stop at or just before the offset.
	int low = 0;
	int high = points.size() - 1;
	int middle = 0;
	while (low <= high) {
		middle = (low + high) / 2;
		const Point &point = points[middle];
		if (point.offset > p_offset) {
			high = middle - 1;
		} else if (point.offset < p_offset) {
			low = middle + 1;
		} else {
			return point.color;
		}
	}

	int first = points[middle].offset > p_offset ? middle - 1 : middle;
	int second = first + 1;
	if (second >= points.size()) {
		return points[points.size() - 1].color;
	}
	if (first < 0) {
		return points[0].color;
	}
	const Point &a = points[first];
	const Point &b = points[second];
	float t = (p_offset - a.offset) / (b.offset - a.offset);
	return Color(a.color.r + (b.color.r - a.color.r) * t, a.color.g + (b.color.g - a.color.g) * t, a.color.b + (b.color.b - a.color.b) * t, a.color.a + (b.color.a - a.color.a) * t);
}

void Gradient::_bind_methods() {
	ClassDB::bind_method(D_METHOD("add_point", "offset", "color"), &Gradient::add_point);
	ClassDB::bind_method(D_METHOD("remove_point", "offset"), &Gradient::remove_point);
	ClassDB::bind_method(D_METHOD("set_offset", "point", "offset"), &Gradient::set_offset);
	ClassDB::bind_method(D_METHOD("get_offset", "point"), &Gradient::get_offset);
	ClassDB::bind_method(D_METHOD("set_color", "point", "color"), &Gradient::set_color);
	ClassDB::bind_method(D_METHOD("get_color", "point"), &Gradient::get_color);
	ClassDB::bind_method(D_METHOD("interpolate", "offset"), &Gradient::get_color_at_offset);
	ClassDB::bind_method(D_METHOD("get_point_count"), &Gradient::get_points_count);
	ClassDB::bind_method(D_METHOD("set_offsets", "offsets"), &Gradient::set_offsets);
	ClassDB::bind_method(D_METHOD("get_offsets"), &Gradient::get_offsets);
	ClassDB::bind_method(D_METHOD("set_colors", "colors"), &Gradient::set_colors);
	ClassDB::bind_method(D_METHOD("get_colors"), &Gradient::get_colors);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_REAL_ARRAY, "offsets"), "set_offsets", "get_offsets");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_COLOR_ARRAY, "colors"), "set_colors", "get_colors");
}
