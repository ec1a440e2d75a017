#ifndef PLANE_H
#define PLANE_H

#include "core/math/vector3.h"

// Winding of the three points a plane is built from. The triangles the
// geometry code produces run clockwise seen from outside, so CLOCKWISE gives
// their outward normal.
enum ClockDirection {
	CLOCKWISE,
	COUNTERCLOCKWISE,
};

// The oriented plane of the points p with normal . p = d. A point is over the
// plane when normal . p > d. Nothing normalises the normal unless asked.
class Plane {
public:
	Vector3 normal;
	real_t d = 0;

	Plane() {}
	Plane(real_t p_a, real_t p_b, real_t p_c, real_t p_d) :
			normal(p_a, p_b, p_c), d(p_d) {}
	Plane(const Vector3 &p_normal, real_t p_d) :
			normal(p_normal), d(p_d) {}
	// Through three points with the given winding; collinear points give
	// the zero plane.
	Plane(const Vector3 &p_point1, const Vector3 &p_point2, const Vector3 &p_point3, ClockDirection p_dir = CLOCKWISE);

	void set_normal(const Vector3 &p_normal) { normal = p_normal; }
	const Vector3 &get_normal() const { return normal; }

	// A zero normal turns the whole plane (d included) into zeros.
	void normalize();
	Plane normalized() const;

	// normal * d: the point of the plane nearest the origin for a unit normal.
	Vector3 center() const { return normal * d; }
	Vector3 get_any_point() const { return normal * d; }
	// A unit vector perpendicular to the (unit) normal.
	Vector3 get_any_perpendicular_normal() const;

	bool is_point_over(const Vector3 &p_point) const { return normal.dot(p_point) > d; }
	real_t distance_to(const Vector3 &p_point) const { return normal.dot(p_point) - d; }
	bool has_point(const Vector3 &p_point, real_t p_tolerance = (real_t)MATH_TOLERANCE) const;

	// The single point common to this plane and two others; false when they
	// have none. A null r_result only asks whether there is one.
	bool intersect_3(const Plane &p_plane2, const Plane &p_plane3, Vector3 *r_result = nullptr) const;
	// r_intersection is required. A crossing up to MATH_TOLERANCE behind the
	// ray's start still counts.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection) const;
	// r_intersection is required. Both ends count, with the tolerance.
	bool intersects_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 *r_intersection) const;

	Vector3 project(const Vector3 &p_point) const { return p_point - normal * distance_to(p_point); }

	// Nearly the same plane: normals within about 2.6 degrees, d within 0.0001.
	bool is_almost_like(const Plane &p_plane) const;

	bool operator==(const Plane &p_plane) const { return normal == p_plane.normal && d == p_plane.d; }
	bool operator!=(const Plane &p_plane) const { return normal != p_plane.normal || d != p_plane.d; }

	// The normal's text, ", ", then d.
	operator String() const;
};

inline bool Plane::has_point(const Vector3 &p_point, real_t p_tolerance) const {
	real_t dist = Math::abs(normal.dot(p_point) - d);
	return dist <= p_tolerance;
}

#endif // PLANE_H
