#ifndef MATH_2D_H
#define MATH_2D_H

#include "core/math/math_funcs.h"

class String;
struct Transform2D;

// A 2D point, direction or size (x is the width of a size, y its height).
struct Vector2 {
	real_t x = 0;
	real_t y = 0;

	Vector2() = default;
	Vector2(real_t p_x, real_t p_y) :
			x(p_x), y(p_y) {}

	// Components by index: 0 is x, anything else y.
	real_t &operator[](int p_idx) { return p_idx ? y : x; }
	const real_t &operator[](int p_idx) const { return p_idx ? y : x; }

	// A zero vector stays zero.
	void normalize();
	Vector2 normalized() const;
	// Squared length within MATH_TOLERANCE of 1.
	bool is_normalized() const;

	real_t length() const;
	real_t length_squared() const { return x * x + y * y; }

	real_t distance_to(const Vector2 &p_to) const;
	real_t distance_squared_to(const Vector2 &p_to) const;
	// Angle of this vector, atan2(y, x).
	real_t angle() const;
	// Signed angle that turns this vector onto p_to.
	real_t angle_to(const Vector2 &p_to) const;
	// Angle of the direction from p_to to this point.
	real_t angle_to_point(const Vector2 &p_to) const;

	real_t dot(const Vector2 &p_other) const { return x * p_other.x + y * p_other.y; }
	real_t cross(const Vector2 &p_other) const { return x * p_other.y - y * p_other.x; }
	Vector2 cross(real_t p_other) const { return Vector2(p_other * y, -p_other * x); }

	// p_b projected onto the direction of this vector; NaN for a zero vector.
	Vector2 project(const Vector2 &p_b) const;

	Vector2 linear_interpolate(const Vector2 &p_b, real_t p_t) const { return Vector2(x + (p_b.x - x) * p_t, y + (p_b.y - y) * p_t); }
	// Catmull-Rom through p_pre_a, this, p_b and p_post_b.
	Vector2 cubic_interpolate(const Vector2 &p_b, const Vector2 &p_pre_a, const Vector2 &p_post_b, real_t p_t) const;

	// The three below need a unit normal; otherwise they report and give (0, 0).
	Vector2 slide(const Vector2 &p_normal) const;
	Vector2 reflect(const Vector2 &p_normal) const;
	// The negated reflection: the bounce off a surface with that normal.
	Vector2 bounce(const Vector2 &p_normal) const;

	Vector2 floor() const;
	Vector2 ceil() const;
	// Halves round away from zero.
	Vector2 round() const;
	Vector2 abs() const { return Vector2(Math::abs(x), Math::abs(y)); }
	Vector2 rotated(real_t p_by) const;
	Vector2 tangent() const { return Vector2(y, -x); }
	real_t aspect() const { return x / y; }
	// Each component stepified (in double) by the matching step component.
	Vector2 snapped(const Vector2 &p_by) const;
	// Shortened to p_len when longer; a zero vector stays zero.
	Vector2 clamped(real_t p_len) const;

	Vector2 operator+(const Vector2 &p_v) const { return Vector2(x + p_v.x, y + p_v.y); }
	void operator+=(const Vector2 &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	Vector2 operator-(const Vector2 &p_v) const { return Vector2(x - p_v.x, y - p_v.y); }
	void operator-=(const Vector2 &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	Vector2 operator*(const Vector2 &p_v) const { return Vector2(x * p_v.x, y * p_v.y); }
	Vector2 operator*(real_t p_s) const { return Vector2(x * p_s, y * p_s); }
	void operator*=(const Vector2 &p_v) {
		x *= p_v.x;
		y *= p_v.y;
	}
	void operator*=(real_t p_s) {
		x *= p_s;
		y *= p_s;
	}
	Vector2 operator/(const Vector2 &p_v) const { return Vector2(x / p_v.x, y / p_v.y); }
	Vector2 operator/(real_t p_s) const { return Vector2(x / p_s, y / p_s); }
	void operator/=(const Vector2 &p_v) {
		x /= p_v.x;
		y /= p_v.y;
	}
	void operator/=(real_t p_s) {
		x /= p_s;
		y /= p_s;
	}
	Vector2 operator-() const { return Vector2(-x, -y); }

	bool operator==(const Vector2 &p_v) const { return x == p_v.x && y == p_v.y; }
	bool operator!=(const Vector2 &p_v) const { return x != p_v.x || y != p_v.y; }
	// By x, then by y: the order used to sort points.
	bool operator<(const Vector2 &p_v) const { return x == p_v.x ? (y < p_v.y) : (x < p_v.x); }
	bool operator<=(const Vector2 &p_v) const { return x == p_v.x ? (y <= p_v.y) : (x < p_v.x); }

	// "x, y", each number as rtos writes it.
	operator String() const;
};

inline Vector2 operator*(real_t p_scalar, const Vector2 &p_vec) {
	return p_vec * p_scalar;
}

typedef Vector2 Size2;
typedef Vector2 Point2;

// An integer point: pixel and grid positions, integer sizes.
struct Point2i {
	int32_t x = 0;
	int32_t y = 0;

	Point2i() = default;
	Point2i(int32_t p_x, int32_t p_y) :
			x(p_x), y(p_y) {}
	// Each coordinate truncated toward zero.
	Point2i(const Vector2 &p_vec) :
			x((int32_t)p_vec.x), y((int32_t)p_vec.y) {}

	int32_t &operator[](int p_idx) { return p_idx ? y : x; }
	const int32_t &operator[](int p_idx) const { return p_idx ? y : x; }

	Point2i operator+(const Point2i &p_v) const { return Point2i(x + p_v.x, y + p_v.y); }
	void operator+=(const Point2i &p_v) {
		x += p_v.x;
		y += p_v.y;
	}
	Point2i operator-(const Point2i &p_v) const { return Point2i(x - p_v.x, y - p_v.y); }
	void operator-=(const Point2i &p_v) {
		x -= p_v.x;
		y -= p_v.y;
	}
	Point2i operator*(const Point2i &p_v) const { return Point2i(x * p_v.x, y * p_v.y); }
	Point2i operator*(int32_t p_s) const { return Point2i(x * p_s, y * p_s); }
	void operator*=(int32_t p_s) {
		x *= p_s;
		y *= p_s;
	}
	// Quotients truncate toward zero. A zero divisor gives 0 for that
	// component instead of trapping.
	Point2i operator/(const Point2i &p_v) const { return Point2i(_div(x, p_v.x), _div(y, p_v.y)); }
	Point2i operator/(int32_t p_s) const { return Point2i(_div(x, p_s), _div(y, p_s)); }
	void operator/=(int32_t p_s) {
		x = _div(x, p_s);
		y = _div(y, p_s);
	}
	Point2i operator-() const { return Point2i(-x, -y); }

	bool operator==(const Point2i &p_v) const { return x == p_v.x && y == p_v.y; }
	bool operator!=(const Point2i &p_v) const { return x != p_v.x || y != p_v.y; }

	operator Vector2() const { return Vector2((real_t)x, (real_t)y); }

private:
	// Integer division that never traps: x86 faults on a zero divisor and on
	// INT32_MIN / -1, so those two cases are answered without dividing.
	static int32_t _div(int32_t p_a, int32_t p_b) {
		if (p_b == 0) {
			return 0;
		}
		if (p_b == -1) {
			return (int32_t)(0u - (uint32_t)p_a);
		}
		return p_a / p_b;
	}
};

typedef Point2i Size2i;

// Axis-aligned rectangle: position is the corner with the smallest
// coordinates, end = position + size.
struct Rect2 {
	Point2 position;
	Size2 size;

	Rect2() = default;
	Rect2(real_t p_x, real_t p_y, real_t p_width, real_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
	Rect2(const Point2 &p_pos, const Size2 &p_size) :
			position(p_pos), size(p_size) {}

	const Point2 &get_position() const { return position; }
	void set_position(const Point2 &p_pos) { position = p_pos; }
	const Size2 &get_size() const { return size; }
	void set_size(const Size2 &p_size) { size = p_size; }
	Point2 get_end() const { return position + size; }
	void set_end(const Point2 &p_end) { size = p_end - position; }

	real_t get_area() const { return size.x * size.y; }
	bool has_no_area() const { return size.x <= 0 || size.y <= 0; }

	// Rectangles that only touch along an edge do not intersect.
	bool intersects(const Rect2 &p_rect) const {
		if (position.x >= p_rect.position.x + p_rect.size.x || p_rect.position.x >= position.x + size.x) {
			return false;
		}
		if (position.y >= p_rect.position.y + p_rect.size.y || p_rect.position.y >= position.y + size.y) {
			return false;
		}
		return true;
	}
	// Strictly inside at the far edges: a rectangle does not enclose itself.
	bool encloses(const Rect2 &p_rect) const {
		return p_rect.position.x >= position.x && p_rect.position.y >= position.y &&
				p_rect.position.x + p_rect.size.x < position.x + size.x &&
				p_rect.position.y + p_rect.size.y < position.y + size.y;
	}
	// The start edges belong to the rectangle, the end edges do not.
	bool has_point(const Point2 &p_point) const {
		return p_point.x >= position.x && p_point.y >= position.y &&
				p_point.x < position.x + size.x && p_point.y < position.y + size.y;
	}

	// Slab test of the segment. On a hit, r_pos is where it enters and r_normal
	// the normal of the entered side ((0, 0) when it starts inside); on a miss
	// neither is written.
	bool intersects_segment(const Point2 &p_from, const Point2 &p_to, Point2 *r_pos = nullptr, Point2 *r_normal = nullptr) const;
	// Whether p_rect carried by p_xform overlaps this rectangle. Separates along
	// the transform's own axes, so it is exact only for perpendicular axes.
	bool intersects_transformed(const Transform2D &p_xform, const Rect2 &p_rect) const;
	// The overlap, or the zero rectangle when the two do not intersect.
	Rect2 clip(const Rect2 &p_rect) const;

	// The smallest rectangle holding both.
	Rect2 merge(const Rect2 &p_rect) const;
	// Grows to the smallest rectangle holding the point too.
	void expand_to(const Point2 &p_vector);
	Rect2 expand(const Point2 &p_vector) const {
		Rect2 r = *this;
		r.expand_to(p_vector);
		return r;
	}
	Rect2 grow(real_t p_by) const {
		return Rect2(position.x - p_by, position.y - p_by, size.x + p_by * 2, size.y + p_by * 2);
	}
	Rect2 grow_individual(real_t p_left, real_t p_top, real_t p_right, real_t p_bottom) const {
		return Rect2(position.x - p_left, position.y - p_top, size.x + p_left + p_right, size.y + p_top + p_bottom);
	}
	// The same area with a non-negative size.
	Rect2 abs() const {
		return Rect2(Point2(position.x + MIN(size.x, (real_t)0), position.y + MIN(size.y, (real_t)0)), size.abs());
	}

	bool operator==(const Rect2 &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2 &p_rect) const { return position != p_rect.position || size != p_rect.size; }

	// "x, y, width, height".
	operator String() const;
};

// An integer rectangle: pixel regions of images and controls. Only clip
// is offered; ends are position + size.
struct Rect2i {
	Point2i position;
	Size2i size;

	Rect2i() = default;
	Rect2i(int32_t p_x, int32_t p_y, int32_t p_width, int32_t p_height) :
			position(p_x, p_y), size(p_width, p_height) {}
	Rect2i(const Point2i &p_pos, const Size2i &p_size) :
			position(p_pos), size(p_size) {}
	// Each component truncated toward zero.
	Rect2i(const Rect2 &p_rect) :
			position(p_rect.position), size(p_rect.size) {}

	// The overlap. Rectangles that only touch give a zero-sized overlap at
	// the touching edge; ones that are apart give (0, 0, 0, 0).
	Rect2i clip(const Rect2i &p_rect) const;

	bool operator==(const Rect2i &p_rect) const { return position == p_rect.position && size == p_rect.size; }
	bool operator!=(const Rect2i &p_rect) const { return !(*this == p_rect); }
};

// 2D affine transform: the basis columns x and y, then the origin. A point p
// maps to p.x * x + p.y * y + origin; (A * B) applies B first.
struct Transform2D {
	Vector2 x = Vector2(1, 0);
	Vector2 y = Vector2(0, 1);
	Vector2 origin;

	Transform2D() = default;
	Transform2D(real_t p_xx, real_t p_xy, real_t p_yx, real_t p_yy, real_t p_ox, real_t p_oy) :
			x(p_xx, p_xy), y(p_yx, p_yy), origin(p_ox, p_oy) {}
	// Pure rotation by p_rot radians, then the given origin.
	Transform2D(real_t p_rot, const Vector2 &p_origin);

	// Columns by index: 0 is x, 1 is y, anything else the origin.
	Vector2 &operator[](int p_idx) { return p_idx == 0 ? x : (p_idx == 1 ? y : origin); }
	const Vector2 &operator[](int p_idx) const { return p_idx == 0 ? x : (p_idx == 1 ? y : origin); }

	Vector2 get_axis(int p_axis) const { return (*this)[p_axis]; }
	void set_axis(int p_axis, const Vector2 &p_vec) { (*this)[p_axis] = p_vec; }
	const Vector2 &get_origin() const { return origin; }
	void set_origin(const Vector2 &p_origin) { origin = p_origin; }

	// Inverse for a pure rotation basis (transposes the basis).
	void invert();
	Transform2D inverse() const;
	// General inverse; a zero determinant reports and changes nothing.
	void affine_invert();
	Transform2D affine_inverse() const;

	// Replaces the basis by a pure rotation, dropping scale and skew.
	void set_rotation(real_t p_rot);
	real_t get_rotation() const;
	// A reflection shows up as a negative y scale.
	Size2 get_scale() const;
	real_t basis_determinant() const { return x.x * y.y - x.y * y.x; }

	// Scales in the parent's axes, origin included.
	void scale(const Size2 &p_scale);
	// As scale(), leaving the origin alone.
	void scale_basis(const Size2 &p_scale);
	// Moves along the transform's own axes.
	void translate(real_t p_tx, real_t p_ty) { translate(Vector2(p_tx, p_ty)); }
	void translate(const Vector2 &p_offset) { origin += basis_xform(p_offset); }
	// Rotates after the transform, about the parent's origin.
	void rotate(real_t p_phi);

	Transform2D scaled(const Size2 &p_scale) const;
	Transform2D basis_scaled(const Size2 &p_scale) const;
	Transform2D translated(const Vector2 &p_offset) const;
	Transform2D rotated(real_t p_phi) const;
	Transform2D untranslated() const;

	void orthonormalize();
	Transform2D orthonormalized() const;

	// Interpolates origin, rotation (spherically) and scale separately.
	Transform2D interpolate_with(const Transform2D &p_transform, real_t p_c) const;

	void operator*=(const Transform2D &p_transform);
	Transform2D operator*(const Transform2D &p_transform) const;

	bool operator==(const Transform2D &p_transform) const;
	bool operator!=(const Transform2D &p_transform) const;

	Vector2 basis_xform(const Vector2 &p_vec) const { return Vector2(x.x * p_vec.x + y.x * p_vec.y, x.y * p_vec.x + y.y * p_vec.y); }
	// The transposed basis: the inverse only for an orthonormal one.
	Vector2 basis_xform_inv(const Vector2 &p_vec) const { return Vector2(x.dot(p_vec), y.dot(p_vec)); }
	Vector2 xform(const Vector2 &p_vec) const { return basis_xform(p_vec) + origin; }
	Vector2 xform_inv(const Vector2 &p_vec) const { return basis_xform_inv(p_vec - origin); }
	// The smallest rectangle holding the four carried corners.
	Rect2 xform(const Rect2 &p_rect) const;
	Rect2 xform_inv(const Rect2 &p_rect) const;

	// The six numbers x.x, x.y, y.x, y.y, origin.x, origin.y joined by ", ".
	operator String() const;
};

#endif // MATH_2D_H
