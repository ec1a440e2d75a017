#include "core/math/math_2d.h"

#include "core/error_macros.h"
#include "core/ustring.h"

// --- Vector2 ---

void Vector2::normalize() {
	real_t l = x * x + y * y;
	if (l != 0) {
		l = Math::sqrt(l);
		x /= l;
		y /= l;
	}
}

Vector2 Vector2::normalized() const {
	Vector2 v = *this;
	v.normalize();
	return v;
}

bool Vector2::is_normalized() const {
	// The difference is a real; the bound is compared as a double.
	return Math::abs(length_squared() - 1) < MATH_TOLERANCE;
}

real_t Vector2::length() const {
	return Math::sqrt(x * x + y * y);
}

real_t Vector2::distance_to(const Vector2 &p_to) const {
	return Math::sqrt((x - p_to.x) * (x - p_to.x) + (y - p_to.y) * (y - p_to.y));
}

real_t Vector2::distance_squared_to(const Vector2 &p_to) const {
	return (x - p_to.x) * (x - p_to.x) + (y - p_to.y) * (y - p_to.y);
}

real_t Vector2::angle() const {
	return Math::atan2(y, x);
}

real_t Vector2::angle_to(const Vector2 &p_to) const {
	return Math::atan2(cross(p_to), dot(p_to));
}

real_t Vector2::angle_to_point(const Vector2 &p_to) const {
	return Math::atan2(y - p_to.y, x - p_to.x);
}

Vector2 Vector2::project(const Vector2 &p_b) const {
	return *this * (dot(p_b) / dot(*this));
}

Vector2 Vector2::cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const {
	Vector2 p0 = p_pre_a;
	Vector2 p1 = *this;
	Vector2 p2 = p_b;
	Vector2 p3 = p_post_b;

	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;

	return 0.5f * ((p1 * 2.0f) +
						  (-p0 + p2) * t +
						  (p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3) * t2 +
						  (-p0 + p1 * 3.0f - p2 * 3.0f + p3) * t3);
}

Vector2 Vector2::slide(const Vector2 &p_normal) const {
	ERR_FAIL_COND_V(p_normal.is_normalized() == false, Vector2());
	return *this - p_normal * dot(p_normal);
}

Vector2 Vector2::reflect(const Vector2 &p_normal) const {
	ERR_FAIL_COND_V(p_normal.is_normalized() == false, Vector2());
	return 2.0f * p_normal * dot(p_normal) - *this;
}

Vector2 Vector2::bounce(const Vector2 &p_normal) const {
	return -reflect(p_normal);
}

Vector2 Vector2::floor() const {
	return Vector2(Math::floor(x), Math::floor(y));
}

Vector2 Vector2::ceil() const {
	return Vector2(Math::ceil(x), Math::ceil(y));
}

Vector2 Vector2::round() const {
	return Vector2(Math::round(x), Math::round(y));
}

Vector2 Vector2::rotated(real_t p_by) const {
	real_t a = angle() + p_by;
	real_t l = length();
	return Vector2(Math::cos(a) * l, Math::sin(a) * l);
}

Vector2 Vector2::snapped(const Vector2 &p_by) const {
	return Vector2(Math::stepify(x, p_by.x), Math::stepify(y, p_by.y));
}

Vector2 Vector2::clamped(real_t p_len) const {
	real_t l = length();
	if (l > 0 && p_len < l) {
		return *this / l * p_len;
	}
	return *this;
}

Vector2::operator String() const {
	return rtos(x) + ", " + rtos(y);
}

// --- Rect2 ---

bool Rect2::intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos, Point2 *r_normal) const {
	real_t min = 0, max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < 2; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = position[i];
		real_t box_end = box_begin + size[i];
		real_t cmin, cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1.0;
		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			real_t length = seg_to - seg_from;
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1.0;
		}

		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	if (r_normal) {
		Vector2 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}
	if (r_pos) {
		*r_pos = p_from + (p_to - p_from) * min;
	}
	return true;
}

// Smallest and largest projection of the points on an axis.
static void _project_range(const Vector2 *p_points, const Vector2 &p_axis, real_t &r_min, real_t &r_max) {
	r_min = r_max = p_axis.dot(p_points[0]);
	for (int i = 1; i < 4; i++) {
		real_t d = p_axis.dot(p_points[i]);
		r_min = MIN(r_min, d);
		r_max = MAX(r_max, d);
	}
}

// True when all four points lie on the far side of the line coord[axis] == p_limit.
static bool _all_at_or_below(const Vector2 *p_points, int p_axis, real_t p_limit) {
	for (int i = 0; i < 4; i++) {
		if (p_points[i][p_axis] > p_limit) {
			return false;
		}
	}
	return true;
}

static bool _all_at_or_above(const Vector2 *p_points, int p_axis, real_t p_limit) {
	for (int i = 0; i < 4; i++) {
		if (p_points[i][p_axis] < p_limit) {
			return false;
		}
	}
	return true;
}

bool Rect2::intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const {
	const Vector2 xf_points[4] = {
		p_xform.xform(p_rect.position),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y)),
		p_xform.xform(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		p_xform.xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
	};

	// This rectangle's own axes first; touching counts as apart here.
	Point2 end = position + size;
	if (_all_at_or_below(xf_points, 1, position.y) || _all_at_or_above(xf_points, 1, end.y) ||
			_all_at_or_below(xf_points, 0, position.x) || _all_at_or_above(xf_points, 0, end.x)) {
		return false;
	}

	const Vector2 own_points[4] = {
		position,
		Vector2(position.x + size.x, position.y),
		Vector2(position.x, position.y + size.y),
		end,
	};
	// Then the transform's basis axes themselves (not their perpendiculars),
	// where touching counts as overlap.
	for (int i = 0; i < 2; i++) {
		const Vector2 &axis = i == 0 ? p_xform.x : p_xform.y;
		real_t own_min, own_max, xf_min, xf_max;
		_project_range(own_points, axis, own_min, own_max);
		_project_range(xf_points, axis, xf_min, xf_max);
		if (own_min > xf_max || xf_min > own_max) {
			return false;
		}
	}
	return true;
}

Rect2 Rect2::clip(const Rect2 &p_rect) const {
	if (!intersects(p_rect)) {
		return Rect2();
	}
	Rect2 new_rect;
	new_rect.position.x = MAX(p_rect.position.x, position.x);
	new_rect.position.y = MAX(p_rect.position.y, position.y);
	Point2 p_rect_end = p_rect.position + p_rect.size;
	Point2 end = position + size;
	new_rect.size.x = MIN(p_rect_end.x, end.x) - new_rect.position.x;
	new_rect.size.y = MIN(p_rect_end.y, end.y) - new_rect.position.y;
	return new_rect;
}

Rect2i Rect2i::clip(const Rect2i &p_rect) const {
	Point2i end = position + size;
	Point2i other_end = p_rect.position + p_rect.size;
	if (position.x > other_end.x || end.x < p_rect.position.x || position.y > other_end.y || end.y < p_rect.position.y) {
		return Rect2i();
	}
	Rect2i new_rect;
	new_rect.position.x = MAX(p_rect.position.x, position.x);
	new_rect.position.y = MAX(p_rect.position.y, position.y);
	new_rect.size.x = MIN(other_end.x, end.x) - new_rect.position.x;
	new_rect.size.y = MIN(other_end.y, end.y) - new_rect.position.y;
	return new_rect;
}

Rect2 Rect2::merge(const Rect2 &p_rect) const {
	Rect2 new_rect;
	new_rect.position.x = MIN(p_rect.position.x, position.x);
	new_rect.position.y = MIN(p_rect.position.y, position.y);
	new_rect.size.x = MAX(p_rect.position.x + p_rect.size.x, position.x + size.x);
	new_rect.size.y = MAX(p_rect.position.y + p_rect.size.y, position.y + size.y);
	new_rect.size = new_rect.size - new_rect.position;
	return new_rect;
}

void Rect2::expand_to(const Point2 &p_vector) {
	Point2 begin = position;
	Point2 end = position + size;
	begin.x = MIN(begin.x, p_vector.x);
	begin.y = MIN(begin.y, p_vector.y);
	end.x = MAX(end.x, p_vector.x);
	end.y = MAX(end.y, p_vector.y);
	position = begin;
	size = end - begin;
}

Rect2::operator String() const {
	return String(position) + ", " + String(size);
}

// --- Transform2D ---

Transform2D::Transform2D(real_t p_rot, const Vector2 &p_origin) {
	real_t cr = Math::cos(p_rot);
	real_t sr = Math::sin(p_rot);
	x = Vector2(cr, sr);
	y = Vector2(-sr, cr);
	origin = p_origin;
}

void Transform2D::invert() {
	SWAP(x.y, y.x);
	origin = basis_xform(-origin);
}

Transform2D Transform2D::inverse() const {
	Transform2D inv = *this;
	inv.invert();
	return inv;
}

void Transform2D::affine_invert() {
	real_t det = basis_determinant();
	ERR_FAIL_COND(det == 0);
	real_t idet = 1.0f / det;

	Vector2 new_x(y.y * idet, -x.y * idet);
	Vector2 new_y(-y.x * idet, x.x * idet);
	x = new_x;
	y = new_y;
	origin = basis_xform(-origin);
}

Transform2D Transform2D::affine_inverse() const {
	Transform2D inv = *this;
	inv.affine_invert();
	return inv;
}

void Transform2D::set_rotation(real_t p_rot) {
	real_t cr = Math::cos(p_rot);
	real_t sr = Math::sin(p_rot);
	x = Vector2(cr, sr);
	y = Vector2(-sr, cr);
}

real_t Transform2D::get_rotation() const {
	real_t det = basis_determinant();
	Transform2D m = orthonormalized();
	if (det < 0) {
		// The reflection lives in the y scale, so the x axis is mirrored back.
		return Math::atan2(-m.x.y, m.x.x);
	}
	return Math::atan2(m.x.y, m.x.x);
}

Size2 Transform2D::get_scale() const {
	real_t det_sign = basis_determinant() > 0 ? 1 : -1;
	return Size2(x.length(), det_sign * y.length());
}

void Transform2D::scale(const Size2 &p_scale) {
	scale_basis(p_scale);
	origin *= p_scale;
}

void Transform2D::scale_basis(const Size2 &p_scale) {
	x.x *= p_scale.x;
	x.y *= p_scale.y;
	y.x *= p_scale.x;
	y.y *= p_scale.y;
}

void Transform2D::rotate(real_t p_phi) {
	*this = Transform2D(p_phi, Vector2()) * (*this);
}

Transform2D Transform2D::scaled(const Size2 &p_scale) const {
	Transform2D copy = *this;
	copy.scale(p_scale);
	return copy;
}

Transform2D Transform2D::basis_scaled(const Size2 &p_scale) const {
	Transform2D copy = *this;
	copy.scale_basis(p_scale);
	return copy;
}

Transform2D Transform2D::translated(const Vector2 &p_offset) const {
	Transform2D copy = *this;
	copy.translate(p_offset);
	return copy;
}

Transform2D Transform2D::rotated(real_t p_phi) const {
	Transform2D copy = *this;
	copy.rotate(p_phi);
	return copy;
}

Transform2D Transform2D::untranslated() const {
	Transform2D copy = *this;
	copy.origin = Vector2();
	return copy;
}

void Transform2D::orthonormalize() {
	// Gram-Schmidt: x keeps its direction, y loses its x component.
	x.normalize();
	y = (y - x * (x.dot(y)));
	y.normalize();
}

Transform2D Transform2D::orthonormalized() const {
	Transform2D on = *this;
	on.orthonormalize();
	return on;
}

Transform2D Transform2D::interpolate_with(const Transform2D &p_transform, real_t p_c) const {
	Vector2 p1 = origin;
	Vector2 p2 = p_transform.origin;

	real_t r1 = get_rotation();
	real_t r2 = p_transform.get_rotation();

	Size2 s1 = get_scale();
	Size2 s2 = p_transform.get_scale();

	Vector2 v1(Math::cos(r1), Math::sin(r1));
	Vector2 v2(Math::cos(r2), Math::sin(r2));

	real_t dot = v1.dot(v2);
	dot = CLAMP(dot, (real_t)-1.0, (real_t)1.0);

	Vector2 v;
	if (dot > 0.9995) {
		// Nearly parallel: a linear blend avoids dividing by a tiny sine.
		v = v1.linear_interpolate(v2, p_c).normalized();
	} else {
		real_t angle = p_c * Math::acos(dot);
		Vector2 v3 = (v2 - v1 * dot).normalized();
		v = v1 * Math::cos(angle) + v3 * Math::sin(angle);
	}

	Transform2D res(Math::atan2(v.y, v.x), p1.linear_interpolate(p2, p_c));
	res.scale_basis(s1.linear_interpolate(s2, p_c));
	return res;
}

void Transform2D::operator*=(const Transform2D &p_transform) {
	origin = xform(p_transform.origin);
	Vector2 new_x = basis_xform(p_transform.x);
	Vector2 new_y = basis_xform(p_transform.y);
	x = new_x;
	y = new_y;
}

Transform2D Transform2D::operator*(const Transform2D &p_transform) const {
	Transform2D t = *this;
	t *= p_transform;
	return t;
}

bool Transform2D::operator==(const Transform2D &p_transform) const {
	return x == p_transform.x && y == p_transform.y && origin == p_transform.origin;
}

bool Transform2D::operator!=(const Transform2D &p_transform) const {
	return !(*this == p_transform);
}

Rect2 Transform2D::xform(const Rect2 &p_rect) const {
	const Vector2 ends[4] = {
		xform(p_rect.position),
		xform(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y)),
		xform(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		xform(p_rect.position + p_rect.size),
	};
	Rect2 new_rect;
	new_rect.position = ends[0];
	new_rect.expand_to(ends[1]);
	new_rect.expand_to(ends[2]);
	new_rect.expand_to(ends[3]);
	return new_rect;
}

Rect2 Transform2D::xform_inv(const Rect2 &p_rect) const {
	const Vector2 ends[4] = {
		xform_inv(p_rect.position),
		xform_inv(Vector2(p_rect.position.x, p_rect.position.y + p_rect.size.y)),
		xform_inv(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y + p_rect.size.y)),
		xform_inv(Vector2(p_rect.position.x + p_rect.size.x, p_rect.position.y)),
	};
	Rect2 new_rect;
	new_rect.position = ends[0];
	new_rect.expand_to(ends[1]);
	new_rect.expand_to(ends[2]);
	new_rect.expand_to(ends[3]);
	return new_rect;
}

Transform2D::operator String() const {
	return String(x) + ", " + String(y) + ", " + String(origin);
}
