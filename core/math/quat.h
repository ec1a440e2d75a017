#ifndef QUAT_H
#define QUAT_H

#include "core/math/vector3.h"

class String;

// A rotation quaternion: vector part x, y, z and scalar part w. Products are
// Hamilton products; the unit quaternion of axis u and angle a is
// (u * sin(a / 2), cos(a / 2)).
class Quat {
public:
	real_t x = 0;
	real_t y = 0;
	real_t z = 0;
	real_t w = 1;

	Quat() {}
	Quat(real_t p_x, real_t p_y, real_t p_z, real_t p_w) :
			x(p_x), y(p_y), z(p_z), w(p_w) {}
	// The axis need not be of unit length; a zero axis gives (0, 0, 0, 0).
	Quat(const Vector3 &p_axis, real_t p_angle);

	real_t dot(const Quat &p_q) const { return x * p_q.x + y * p_q.y + z * p_q.z + w * p_q.w; }
	real_t length_squared() const { return dot(*this); }
	real_t length() const { return Math::sqrt(length_squared()); }

	// Nothing guards a zero length: the components become NaN.
	void normalize();
	Quat normalized() const;
	// |length - 1| < MATH_TOLERANCE (the length, not its square).
	bool is_normalized() const;
	// The conjugate: the inverse of a unit quaternion only.
	Quat inverse() const { return Quat(-x, -y, -z, w); }

	void set_euler_xyz(const Vector3 &p_euler);
	Vector3 get_euler_xyz() const;
	void set_euler_yxz(const Vector3 &p_euler);
	Vector3 get_euler_yxz() const;

	// Shortest-path spherical interpolation; nearly equal ends blend linearly
	// without renormalising.
	Quat slerp(const Quat &p_q, real_t p_t) const;
	// Without the shortest-path flip; nearly parallel ends return this.
	Quat slerpni(const Quat &p_q, real_t p_t) const;
	Quat cubic_slerp(const Quat &p_q, const Quat &p_prep, const Quat &p_postq, real_t p_t) const;

	// this = this * p_q.
	void operator*=(const Quat &p_q);
	Quat operator*(const Quat &p_q) const;

	void operator+=(const Quat &p_q);
	void operator-=(const Quat &p_q);
	void operator*=(real_t p_s);
	void operator/=(real_t p_s);
	Quat operator+(const Quat &p_q) const { return Quat(x + p_q.x, y + p_q.y, z + p_q.z, w + p_q.w); }
	Quat operator-(const Quat &p_q) const { return Quat(x - p_q.x, y - p_q.y, z - p_q.z, w - p_q.w); }
	Quat operator-() const { return Quat(-x, -y, -z, -w); }
	Quat operator*(real_t p_s) const { return Quat(x * p_s, y * p_s, z * p_s, w * p_s); }
	Quat operator/(real_t p_s) const { return *this * (1 / p_s); }

	bool operator==(const Quat &p_q) const { return x == p_q.x && y == p_q.y && z == p_q.z && w == p_q.w; }
	bool operator!=(const Quat &p_q) const { return !(*this == p_q); }

	// "x, y, z, w", each number by rtos.
	operator String() const;
};

inline void Quat::operator+=(const Quat &p_q) {
	x += p_q.x;
	y += p_q.y;
	z += p_q.z;
	w += p_q.w;
}

inline void Quat::operator-=(const Quat &p_q) {
	x -= p_q.x;
	y -= p_q.y;
	z -= p_q.z;
	w -= p_q.w;
}

inline void Quat::operator*=(real_t p_s) {
	x *= p_s;
	y *= p_s;
	z *= p_s;
	w *= p_s;
}

inline void Quat::operator/=(real_t p_s) {
	*this *= 1 / p_s;
}

#endif // QUAT_H
