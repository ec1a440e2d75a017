#ifndef VECTOR3_H
#define VECTOR3_H

#include "core/error_macros.h"
#include "core/math/math_funcs.h"

class Basis;
class String;

// A 3D point or direction of three reals. A plain value: no heap, no shared
// state; only the text form allocates.
struct Vector3 {
	enum Axis {
		AXIS_X,
		AXIS_Y,
		AXIS_Z,
	};

	union {
		struct {
			real_t x;
			real_t y;
			real_t z;
		};
		real_t coord[3];
	};

	// constexpr so that constant tables of vectors and bases need no
	// run-time initialisation.
	constexpr Vector3() :
			coord{ 0, 0, 0 } {}
	constexpr Vector3(real_t p_x, real_t p_y, real_t p_z) :
			coord{ p_x, p_y, p_z } {}

	// Unchecked: hot path. Use get_axis for a checked read.
	const real_t &operator[](int p_axis) const { return coord[p_axis]; }
	real_t &operator[](int p_axis) { return coord[p_axis]; }

	// Component p_axis (0..2); an index error otherwise (get_axis gives 0).
	void set_axis(int p_axis, real_t p_value);
	real_t get_axis(int p_axis) const;

	// Index of the smallest / largest component; ties follow the comparisons
	// (all equal: min_axis 2, max_axis 0).
	int min_axis() const;
	int max_axis() const;

	real_t length() const;
	real_t length_squared() const;

	// The zero vector stays zero.
	void normalize();
	Vector3 normalized() const;
	// |length_squared - 1| < MATH_TOLERANCE, the difference taken in reals.
	bool is_normalized() const;
	// Component reciprocals; zero components give infinities.
	Vector3 inverse() const;

	void zero() { x = y = z = 0; }

	// Each component through Math::stepify with the matching step component.
	void snap(const Vector3 &p_step);
	Vector3 snapped(const Vector3 &p_step) const;

	// Rotation about a unit axis; a non-unit axis gives the zero vector.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Vector3 rotated(const Vector3 &p_axis, real_t p_phi) const;

	Vector3 linear_interpolate(const Vector3 &p_b, real_t p_t) const;
	// Catmull-Rom between this (t = 0) and p_b (t = 1).
	Vector3 cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const;
	// The same with the outer points first moved to the middle segment's length.
	Vector3 cubic_interpolaten(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const;

	Vector3 cross(const Vector3 &p_b) const;
	real_t dot(const Vector3 &p_b) const;
	// The basis whose rows are x * b, y * b and z * b.
	Basis outer(const Vector3 &p_b) const;
	Basis to_diagonal_matrix() const;

	Vector3 abs() const;
	Vector3 floor() const;
	Vector3 ceil() const;
	// Halves away from zero.
	Vector3 round() const;

	real_t distance_to(const Vector3 &p_b) const;
	real_t distance_squared_to(const Vector3 &p_b) const;
	real_t angle_to(const Vector3 &p_b) const;

	// p_normal must be a unit vector; otherwise a report and the zero vector.
	Vector3 slide(const Vector3 &p_normal) const;
	Vector3 bounce(const Vector3 &p_normal) const;
	Vector3 reflect(const Vector3 &p_normal) const;

	Vector3 &operator+=(const Vector3 &p_v);
	Vector3 operator+(const Vector3 &p_v) const;
	Vector3 &operator-=(const Vector3 &p_v);
	Vector3 operator-(const Vector3 &p_v) const;
	Vector3 &operator*=(const Vector3 &p_v);
	Vector3 operator*(const Vector3 &p_v) const;
	Vector3 &operator/=(const Vector3 &p_v);
	Vector3 operator/(const Vector3 &p_v) const;

	Vector3 &operator*=(real_t p_scalar);
	Vector3 operator*(real_t p_scalar) const;
	Vector3 &operator/=(real_t p_scalar);
	Vector3 operator/(real_t p_scalar) const;

	Vector3 operator-() const;

	// Exact comparisons; the ordering is by x, then y, then z.
	bool operator==(const Vector3 &p_v) const;
	bool operator!=(const Vector3 &p_v) const;
	bool operator<(const Vector3 &p_v) const;
	bool operator<=(const Vector3 &p_v) const;
	bool operator>(const Vector3 &p_v) const;
	bool operator>=(const Vector3 &p_v) const;

	// "x, y, z", each number by rtos.
	operator String() const;
};

inline Vector3 Vector3::cross(const Vector3 &p_b) const {
	return Vector3(
			(y * p_b.z) - (z * p_b.y),
			(z * p_b.x) - (x * p_b.z),
			(x * p_b.y) - (y * p_b.x));
}

inline real_t Vector3::dot(const Vector3 &p_b) const {
	return x * p_b.x + y * p_b.y + z * p_b.z;
}

inline Vector3 Vector3::abs() const {
	return Vector3(Math::abs(x), Math::abs(y), Math::abs(z));
}

inline Vector3 Vector3::floor() const {
	return Vector3(Math::floor(x), Math::floor(y), Math::floor(z));
}

inline Vector3 Vector3::ceil() const {
	return Vector3(Math::ceil(x), Math::ceil(y), Math::ceil(z));
}

inline Vector3 Vector3::round() const {
	return Vector3(Math::round(x), Math::round(y), Math::round(z));
}

inline Vector3 Vector3::linear_interpolate(const Vector3 &p_b, real_t p_t) const {
	return Vector3(x + (p_t * (p_b.x - x)), y + (p_t * (p_b.y - y)), z + (p_t * (p_b.z - z)));
}

inline real_t Vector3::distance_to(const Vector3 &p_b) const {
	return (p_b - *this).length();
}

inline real_t Vector3::distance_squared_to(const Vector3 &p_b) const {
	return (p_b - *this).length_squared();
}

inline real_t Vector3::angle_to(const Vector3 &p_b) const {
	return Math::atan2(cross(p_b).length(), dot(p_b));
}

inline Vector3 &Vector3::operator+=(const Vector3 &p_v) {
	x += p_v.x;
	y += p_v.y;
	z += p_v.z;
	return *this;
}

inline Vector3 Vector3::operator+(const Vector3 &p_v) const {
	return Vector3(x + p_v.x, y + p_v.y, z + p_v.z);
}

inline Vector3 &Vector3::operator-=(const Vector3 &p_v) {
	x -= p_v.x;
	y -= p_v.y;
	z -= p_v.z;
	return *this;
}

inline Vector3 Vector3::operator-(const Vector3 &p_v) const {
	return Vector3(x - p_v.x, y - p_v.y, z - p_v.z);
}

inline Vector3 &Vector3::operator*=(const Vector3 &p_v) {
	x *= p_v.x;
	y *= p_v.y;
	z *= p_v.z;
	return *this;
}

inline Vector3 Vector3::operator*(const Vector3 &p_v) const {
	return Vector3(x * p_v.x, y * p_v.y, z * p_v.z);
}

inline Vector3 &Vector3::operator/=(const Vector3 &p_v) {
	x /= p_v.x;
	y /= p_v.y;
	z /= p_v.z;
	return *this;
}

inline Vector3 Vector3::operator/(const Vector3 &p_v) const {
	return Vector3(x / p_v.x, y / p_v.y, z / p_v.z);
}

inline Vector3 &Vector3::operator*=(real_t p_scalar) {
	x *= p_scalar;
	y *= p_scalar;
	z *= p_scalar;
	return *this;
}

inline Vector3 Vector3::operator*(real_t p_scalar) const {
	return Vector3(x * p_scalar, y * p_scalar, z * p_scalar);
}

inline Vector3 operator*(real_t p_scalar, const Vector3 &p_vec) {
	return p_vec * p_scalar;
}

inline Vector3 &Vector3::operator/=(real_t p_scalar) {
	x /= p_scalar;
	y /= p_scalar;
	z /= p_scalar;
	return *this;
}

inline Vector3 Vector3::operator/(real_t p_scalar) const {
	return Vector3(x / p_scalar, y / p_scalar, z / p_scalar);
}

inline Vector3 Vector3::operator-() const {
	return Vector3(-x, -y, -z);
}

inline bool Vector3::operator==(const Vector3 &p_v) const {
	return x == p_v.x && y == p_v.y && z == p_v.z;
}

inline bool Vector3::operator!=(const Vector3 &p_v) const {
	return x != p_v.x || y != p_v.y || z != p_v.z;
}

inline bool Vector3::operator<(const Vector3 &p_v) const {
	if (x != p_v.x) {
		return x < p_v.x;
	}
	if (y != p_v.y) {
		return y < p_v.y;
	}
	return z < p_v.z;
}

inline bool Vector3::operator<=(const Vector3 &p_v) const {
	if (x != p_v.x) {
		return x < p_v.x;
	}
	if (y != p_v.y) {
		return y < p_v.y;
	}
	return z <= p_v.z;
}

inline bool Vector3::operator>(const Vector3 &p_v) const {
	return p_v < *this;
}

inline bool Vector3::operator>=(const Vector3 &p_v) const {
	return p_v <= *this;
}

inline real_t Vector3::length_squared() const {
	return x * x + y * y + z * z;
}

inline real_t Vector3::length() const {
	return Math::sqrt(length_squared());
}

inline void Vector3::normalize() {
	real_t lsq = length_squared();
	if (lsq == 0) {
		x = y = z = 0;
		return;
	}
	real_t inv = 1 / Math::sqrt(lsq);
	x *= inv;
	y *= inv;
	z *= inv;
}

inline Vector3 Vector3::normalized() const {
	Vector3 v = *this;
	v.normalize();
	return v;
}

inline bool Vector3::is_normalized() const {
	// The difference is rounded to a real before the double comparison.
	return Math::abs((real_t)(length_squared() - 1)) < MATH_TOLERANCE;
}

inline Vector3 Vector3::inverse() const {
	return Vector3(1 / x, 1 / y, 1 / z);
}

// The checks below sit in this header on purpose: their reports name
// "core/math/vector3.h", which callers and tests rely on.

inline Vector3 Vector3::slide(const Vector3 &p_normal) const {
	ERR_FAIL_COND_V(p_normal.is_normalized() == false, Vector3());
	return *this - p_normal * dot(p_normal);
}

inline Vector3 Vector3::reflect(const Vector3 &p_normal) const {
	ERR_FAIL_COND_V(p_normal.is_normalized() == false, Vector3());
	return (real_t)2 * p_normal * dot(p_normal) - *this;
}

// Runs reflect's check, so a bad normal is reported under "reflect".
inline Vector3 Vector3::bounce(const Vector3 &p_normal) const {
	return -reflect(p_normal);
}

#endif // VECTOR3_H
