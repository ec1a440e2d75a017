#include "core/math/vector3.h"

#include "core/math/matrix3.h"
#include "core/ustring.h"

void Vector3::set_axis(int p_axis, real_t p_value) {
	ERR_FAIL_INDEX(p_axis, 3);
	coord[p_axis] = p_value;
}

real_t Vector3::get_axis(int p_axis) const {
	ERR_FAIL_INDEX_V(p_axis, 3, 0);
	return coord[p_axis];
}

int Vector3::min_axis() const {
	if (x < y) {
		return x < z ? 0 : 2;
	}
	return y < z ? 1 : 2;
}

int Vector3::max_axis() const {
	if (x < y) {
		return y < z ? 2 : 1;
	}
	return x < z ? 2 : 0;
}

void Vector3::snap(const Vector3 &p_step) {
	x = Math::stepify(x, p_step.x);
	y = Math::stepify(y, p_step.y);
	z = Math::stepify(z, p_step.z);
}

Vector3 Vector3::snapped(const Vector3 &p_step) const {
	Vector3 v = *this;
	v.snap(p_step);
	return v;
}

void Vector3::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = Basis(p_axis, p_phi).xform(*this);
}

Vector3 Vector3::rotated(const Vector3 &p_axis, real_t p_phi) const {
	Vector3 v = *this;
	v.rotate(p_axis, p_phi);
	return v;
}

// The Catmull-Rom polynomial through p0..p3, evaluated between p1 and p2.
static Vector3 _catmull_rom(const Vector3 &p0, const Vector3 &p1, const Vector3 &p2, const Vector3 &p3, real_t p_t) {
	real_t t = p_t;
	real_t t2 = t * t;
	real_t t3 = t2 * t;
	return (real_t)0.5 * ((p1 * (real_t)2) + (-p0 + p2) * t + ((real_t)2 * p0 - (real_t)5 * p1 + (real_t)4 * p2 - p3) * t2 + (-p0 + (real_t)3 * p1 - (real_t)3 * p2 + p3) * t3);
}

Vector3 Vector3::cubic_interpolate(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	return _catmull_rom(p_pre_a, *this, p_b, p_post_b, p_t);
}

Vector3 Vector3::cubic_interpolaten(const Vector3 &p_b, const Vector3 &p_pre_a, const Vector3 &p_post_b, real_t p_t) const {
	Vector3 p0 = p_pre_a;
	Vector3 p1 = *this;
	Vector3 p2 = p_b;
	Vector3 p3 = p_post_b;

	// Bring the outer control points to the middle segment's length, so an
	// uneven spacing does not overshoot.
	real_t bc = p1.distance_to(p2);
	if (p0.distance_squared_to(p1) > 0) {
		p0 = p1 + (p0 - p1) * (bc / p0.distance_to(p1));
	}
	if (p3.distance_squared_to(p2) > 0) {
		p3 = p2 + (p3 - p2) * (bc / p3.distance_to(p2));
	}
	return _catmull_rom(p0, p1, p2, p3, p_t);
}

Basis Vector3::outer(const Vector3 &p_b) const {
	return Basis(
			x * p_b.x, x * p_b.y, x * p_b.z,
			y * p_b.x, y * p_b.y, y * p_b.z,
			z * p_b.x, z * p_b.y, z * p_b.z);
}

Basis Vector3::to_diagonal_matrix() const {
	return Basis(
			x, 0, 0,
			0, y, 0,
			0, 0, z);
}

Vector3::operator String() const {
	return rtos(x) + ", " + rtos(y) + ", " + rtos(z);
}
