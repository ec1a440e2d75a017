#ifndef FACE3_H
#define FACE3_H

#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"

class String;
class Transform;

// A triangle of three corners. A plain value: no heap, no shared state.
class Face3 {
public:
	enum Side {
		SIDE_OVER,
		SIDE_UNDER,
		SIDE_SPANNING,
		SIDE_COPLANAR,
	};

	Vector3 vertices[3];

	Face3() {}
	Face3(const Vector3 &p_v1, const Vector3 &p_v2, const Vector3 &p_v3) :
			vertices{ p_v1, p_v2, p_v3 } {}

	// Splits by the plane into up to three faces, written to r_faces with
	// their side in r_is_over (both must hold 3 entries). Returns the count;
	// a degenerate face or an impossible split reports and returns 0 with
	// nothing written.
	int split_by_plane(const Plane &p_plane, Face3 *r_faces, bool *r_is_over) const;

	// The plane through the corners with that winding; zero when degenerate.
	Plane get_plane(ClockDirection p_dir = CLOCKWISE) const;
	// Uniform over the triangle, from the global random generator.
	Vector3 get_random_point_inside() const;

	// Where p_face lies against this face's plane (corners within
	// MATH_TOLERANCE of it do not count).
	Side get_side_of(const Face3 &p_face, ClockDirection p_clock_dir = CLOCKWISE) const;

	bool is_degenerate() const;
	// Twice the triangle's area: the parallelogram of two edges.
	real_t get_area() const;
	Vector3 get_median_point() const;
	// The triangle point nearest to p_point.
	Vector3 get_closest_point_to(const Vector3 &p_point) const;

	// Hits strictly in front of the start (beyond MATH_TOLERANCE); for the
	// segment also not past its end. r_intersection is optional.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection = nullptr) const;
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection = nullptr) const;

	// The winding as seen from the coordinate origin.
	ClockDirection get_clock_dir() const;

	// Range of axis . transform.xform(vertex) over the three corners.
	void project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const;
	// The support feature along p_normal for collision: the face (3 points),
	// an edge (2) or a vertex (1), at most p_max points, transformed.
	void get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *r_vertices, int *r_count, int p_max) const;

	// Separating-axis test against the box.
	bool intersects_aabb(const AABB &p_aabb) const;

	// The three corners' texts joined by ", ".
	operator String() const;
};

#endif // FACE3_H
