#include "core/math/plane.h"

#include "core/ustring.h"

Plane::Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3, ClockDirection p_dir) {
	if (p_dir == CLOCKWISE) {
		normal = (p_point1 - p_point3).cross(p_point1 - p_point2);
	} else {
		normal = (p_point1 - p_point2).cross(p_point1 - p_point3);
	}
	normal.normalize();
	d = normal.dot(p_point1);
}

void Plane::normalize() {
	real_t lsq = normal.length_squared();
	if (lsq == 0) {
		*this = Plane(0, 0, 0, 0);
		return;
	}
	real_t inv = 1 / Math::sqrt(lsq);
	normal *= inv;
	d *= inv;
}

Plane Plane::normalized() const {
	Plane p = *this;
	p.normalize();
	return p;
}

Vector3 Plane::get_any_perpendicular_normal() const {
	// Function-level constants: initialised once, safe on concurrent first use.
	static const Vector3 p1 = Vector3(1, 0, 0);
	static const Vector3 p2 = Vector3(0, 1, 0);

	// Avoid a candidate nearly parallel to the normal.
	Vector3 p = (Math::abs(normal.dot(p1)) > 0.99) ? p2 : p1;
	p -= normal * normal.dot(p);
	p.normalize();
	return p;
}

bool Plane::intersect_3(const Plane &p_plane2, const Plane &p_plane3, Vector3 *r_result) const {
	const Vector3 &n1 = normal;
	const Vector3 &n2 = p_plane2.normal;
	const Vector3 &n3 = p_plane3.normal;

	real_t denom = n1.cross(n2).dot(n3);
	if (Math::abs(denom) <= MATH_TOLERANCE) {
		return false;
	}
	if (r_result) {
		real_t inv = (real_t)1 / denom;
		*r_result = (n2.cross(n3) * d + n3.cross(n1) * p_plane2.d + n1.cross(n2) * p_plane3.d) * inv;
	}
	return true;
}

bool Plane::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection) const {
	real_t den = normal.dot(p_dir);
	if (Math::abs(den) <= MATH_TOLERANCE) {
		return false; // Parallel.
	}
	real_t dist = (normal.dot(p_from) - d) / den;
	if (dist > MATH_TOLERANCE) {
		return false; // The crossing lies behind the start.
	}
	*r_intersection = p_from + p_dir * -dist;
	return true;
}

bool Plane::intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *r_intersection) const {
	Vector3 segment = p_begin - p_end;
	real_t den = normal.dot(segment);
	if (Math::abs(den) <= MATH_TOLERANCE) {
		return false; // Parallel.
	}
	real_t dist = (normal.dot(p_begin) - d) / den;
	if (dist < -MATH_TOLERANCE || dist > (1.0 + MATH_TOLERANCE)) {
		return false;
	}
	*r_intersection = p_begin + segment * -dist;
	return true;
}

bool Plane::is_almost_like(const Plane &p_plane) const {
	return normal.dot(p_plane.normal) > 0.999 && Math::abs(d - p_plane.d) < 0.0001;
}

Plane::operator String() const {
	return String(normal) + ", " + rtos(d);
}
