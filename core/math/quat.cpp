#include "core/math/quat.h"

#include "core/math/matrix3.h"
#include "core/ustring.h"

Quat::Quat(const Vector3 &p_axis, real_t p_angle) {
	real_t lsq = p_axis.length_squared();
	if (lsq == 0) {
		x = y = z = w = 0;
		return;
	}
	real_t s = Math::sin(p_angle * (real_t)0.5) / Math::sqrt(lsq);
	x = p_axis.x * s;
	y = p_axis.y * s;
	z = p_axis.z * s;
	w = Math::cos(p_angle * (real_t)0.5);
}

void Quat::normalize() {
	*this *= 1 / length();
}

Quat Quat::normalized() const {
	return *this * (1 / length());
}

bool Quat::is_normalized() const {
	return Math::abs((real_t)(length() - 1)) < MATH_TOLERANCE;
}

void Quat::set_euler_xyz(const Vector3 &p_euler) {
	real_t half_a1 = p_euler.x * (real_t)0.5;
	real_t half_a2 = p_euler.y * (real_t)0.5;
	real_t half_a3 = p_euler.z * (real_t)0.5;

	real_t c1 = Math::cos(half_a1);
	real_t s1 = Math::sin(half_a1);
	real_t c2 = Math::cos(half_a2);
	real_t s2 = Math::sin(half_a2);
	real_t c3 = Math::cos(half_a3);
	real_t s3 = Math::sin(half_a3);

	// X(x) * Y(y) * Z(z).
	x = s1 * c2 * c3 + s2 * s3 * c1;
	y = -s1 * s3 * c2 + s2 * c1 * c3;
	z = s1 * s2 * c3 + s3 * c1 * c2;
	w = -s1 * s2 * s3 + c1 * c2 * c3;
}

Vector3 Quat::get_euler_xyz() const {
	return Basis(*this).get_euler_xyz();
}

void Quat::set_euler_yxz(const Vector3 &p_euler) {
	real_t half_a1 = p_euler.y * (real_t)0.5;
	real_t half_a2 = p_euler.x * (real_t)0.5;
	real_t half_a3 = p_euler.z * (real_t)0.5;

	real_t c1 = Math::cos(half_a1);
	real_t s1 = Math::sin(half_a1);
	real_t c2 = Math::cos(half_a2);
	real_t s2 = Math::sin(half_a2);
	real_t c3 = Math::cos(half_a3);
	real_t s3 = Math::sin(half_a3);

	// Y(y) * X(x) * Z(z).
	x = s1 * c2 * s3 + c1 * s2 * c3;
	y = s1 * c2 * c3 - c1 * s2 * s3;
	z = -s1 * s2 * c3 + c1 * c2 * s3;
	w = s1 * s2 * s3 + c1 * c2 * c3;
}

Vector3 Quat::get_euler_yxz() const {
	return Basis(*this).get_euler_yxz();
}

Quat Quat::slerp(const Quat &p_q, real_t p_t) const {
	real_t cosom = dot(p_q);
	Quat to = p_q;
	if (cosom < 0) {
		// q and -q are the same rotation: take the shorter arc.
		cosom = -cosom;
		to = -p_q;
	}

	real_t scale0;
	real_t scale1;
	if (cosom < (1.0 - MATH_TOLERANCE)) {
		real_t omega = Math::acos(cosom);
		real_t sinom = Math::sin(omega);
		scale0 = Math::sin((1 - p_t) * omega) / sinom;
		scale1 = Math::sin(p_t * omega) / sinom;
	} else {
		// Nearly equal: sin(omega) is too small to divide by.
		scale0 = 1 - p_t;
		scale1 = p_t;
	}
	return Quat(
			scale0 * x + scale1 * to.x,
			scale0 * y + scale1 * to.y,
			scale0 * z + scale1 * to.z,
			scale0 * w + scale1 * to.w);
}

Quat Quat::slerpni(const Quat &p_q, real_t p_t) const {
	real_t d = dot(p_q);
	if (Math::abs(d) > 0.9999) {
		return *this;
	}
	real_t theta = Math::acos(d);
	real_t sin_t = 1 / Math::sin(theta);
	real_t new_factor = Math::sin(p_t * theta) * sin_t;
	real_t inv_factor = Math::sin((1 - p_t) * theta) * sin_t;
	return Quat(
			inv_factor * x + new_factor * p_q.x,
			inv_factor * y + new_factor * p_q.y,
			inv_factor * z + new_factor * p_q.z,
			inv_factor * w + new_factor * p_q.w);
}

Quat Quat::cubic_slerp(const Quat &p_q, const Quat &p_prep, const Quat &p_postq, real_t p_t) const {
	real_t t2 = (1 - p_t) * p_t * 2;
	Quat sp = slerp(p_q, p_t);
	Quat sq = p_prep.slerpni(p_postq, p_t);
	return sp.slerpni(sq, t2);
}

void Quat::operator*=(const Quat &p_q) {
	real_t nx = w * p_q.x + x * p_q.w + y * p_q.z - z * p_q.y;
	real_t ny = w * p_q.y + y * p_q.w + z * p_q.x - x * p_q.z;
	real_t nz = w * p_q.z + z * p_q.w + x * p_q.y - y * p_q.x;
	real_t nw = w * p_q.w - x * p_q.x - y * p_q.y - z * p_q.z;
	x = nx;
	y = ny;
	z = nz;
	w = nw;
}

Quat Quat::operator*(const Quat &p_q) const {
	Quat r = *this;
	r *= p_q;
	return r;
}

Quat::operator String() const {
	return rtos(x) + ", " + rtos(y) + ", " + rtos(z) + ", " + rtos(w);
}
