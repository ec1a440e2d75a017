#include "core/math/face3.h"

#include "core/math/transform.h"
#include "core/ustring.h"

int Face3::split_by_plane(const Plane &p_plane, Face3 *r_faces, bool *r_is_over) const {
	ERR_FAIL_COND_V(is_degenerate(), 0);

	// A corner on the plane goes to both lists, and each edge crossing too.
	Vector3 above[4];
	int above_count = 0;
	Vector3 below[4];
	int below_count = 0;

	for (int i = 0; i < 3; i++) {
		if (p_plane.has_point(vertices[i])) {
			ERR_FAIL_COND_V(above_count >= 4, 0);
			above[above_count++] = vertices[i];
			ERR_FAIL_COND_V(below_count >= 4, 0);
			below[below_count++] = vertices[i];
			continue;
		}

		if (p_plane.is_point_over(vertices[i])) {
			ERR_FAIL_COND_V(above_count >= 4, 0);
			above[above_count++] = vertices[i];
		} else {
			ERR_FAIL_COND_V(below_count >= 4, 0);
			below[below_count++] = vertices[i];
		}

		Vector3 crossing;
		if (p_plane.intersects_segment(vertices[i], vertices[(i + 1) % 3], &crossing)) {
			ERR_FAIL_COND_V(above_count >= 4, 0);
			above[above_count++] = crossing;
			ERR_FAIL_COND_V(below_count >= 4, 0);
			below[below_count++] = crossing;
		}
	}

	// A quad on each side cannot come from one triangle.
	ERR_FAIL_COND_V(above_count >= 4 && below_count >= 4, 0);

	int count = 0;
	if (above_count >= 3) {
		r_faces[count] = Face3(above[0], above[1], above[2]);
		r_is_over[count++] = true;
		if (above_count == 4) {
			r_faces[count] = Face3(above[2], above[3], above[0]);
			r_is_over[count++] = true;
		}
	}
	if (below_count >= 3) {
		r_faces[count] = Face3(below[0], below[1], below[2]);
		r_is_over[count++] = false;
		if (below_count == 4) {
			r_faces[count] = Face3(below[2], below[3], below[0]);
			r_is_over[count++] = false;
		}
	}
	return count;
}

// Moller-Trumbore. p_segment limits the hit to the far end of p_dir.
static bool _intersects(const Vector3 *p_vertices, const Vector3 &p_from, const Vector3 &p_dir, bool p_segment, Vector3 *r_intersection) {
	Vector3 e1 = p_vertices[1] - p_vertices[0];
	Vector3 e2 = p_vertices[2] - p_vertices[0];
	Vector3 h = p_dir.cross(e2);
	real_t a = e1.dot(h);
	if (a > -MATH_TOLERANCE && a < MATH_TOLERANCE) {
		return false; // Parallel.
	}

	real_t f = 1 / a;
	Vector3 s = p_from - p_vertices[0];
	real_t u = f * s.dot(h);
	if (u < 0 || u > 1) {
		return false;
	}

	Vector3 q = s.cross(e1);
	real_t w = f * p_dir.dot(q);
	if (w < 0 || u + w > 1) {
		return false;
	}

	real_t t = f * e2.dot(q);
	if (!(t > MATH_TOLERANCE) || (p_segment && t > 1)) {
		return false;
	}
	if (r_intersection) {
		*r_intersection = p_from + p_dir * t;
	}
	return true;
}

bool Face3::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_intersection) const {
	return _intersects(vertices, p_from, p_dir, false, r_intersection);
}

bool Face3::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_intersection) const {
	return _intersects(vertices, p_from, p_to - p_from, true, r_intersection);
}

bool Face3::is_degenerate() const {
	Vector3 normal = (vertices[0] - vertices[1]).cross(vertices[0] - vertices[2]);
	return normal.length_squared() < MATH_TOLERANCE_SQUARED;
}

Face3::Side Face3::get_side_of(const Face3 &p_face, ClockDirection p_clock_dir) const {
	int over = 0;
	int under = 0;
	Plane plane = get_plane(p_clock_dir);

	for (int i = 0; i < 3; i++) {
		const Vector3 &v = p_face.vertices[i];
		if (plane.has_point(v)) {
			continue;
		}
		if (plane.is_point_over(v)) {
			over++;
		} else {
			under++;
		}
	}

	if (over > 0 && under == 0) {
		return SIDE_OVER;
	}
	if (under > 0 && over == 0) {
		return SIDE_UNDER;
	}
	if (under == 0 && over == 0) {
		return SIDE_COPLANAR;
	}
	return SIDE_SPANNING;
}

Vector3 Face3::get_random_point_inside() const {
	real_t a = Math::random((real_t)0, (real_t)1);
	real_t b = Math::random((real_t)0, (real_t)1);
	if (a > b) {
		SWAP(a, b);
	}
	return vertices[0] * a + vertices[1] * (b - a) + vertices[2] * (1 - b);
}

Plane Face3::get_plane(ClockDirection p_dir) const {
	return Plane(vertices[0], vertices[1], vertices[2], p_dir);
}

Vector3 Face3::get_median_point() const {
	return (vertices[0] + vertices[1] + vertices[2]) * (real_t)(1.0 / 3.0);
}

real_t Face3::get_area() const {
	return (vertices[0] - vertices[1]).cross(vertices[0] - vertices[2]).length();
}

ClockDirection Face3::get_clock_dir() const {
	Vector3 normal = (vertices[0] - vertices[1]).cross(vertices[0] - vertices[2]);
	return (normal.dot(vertices[0]) < 0) ? COUNTERCLOCKWISE : CLOCKWISE;
}

bool Face3::intersects_aabb(const AABB &p_aabb) const {
	if (!p_aabb.intersects_plane(get_plane())) {
		return false;
	}

	// The box's own axes.
	for (int i = 0; i < 3; i++) {
		real_t box_min = p_aabb.position[i];
		real_t box_max = p_aabb.position[i] + p_aabb.size[i];
		real_t tri_min = MIN(MIN(vertices[0][i], vertices[1][i]), vertices[2][i]);
		real_t tri_max = MAX(MAX(vertices[0][i], vertices[1][i]), vertices[2][i]);
		if (tri_min > box_max || box_min > tri_max) {
			return false;
		}
	}

	// The cross products of box edges and triangle edges.
	const Vector3 edges[3] = {
		vertices[0] - vertices[1],
		vertices[1] - vertices[2],
		vertices[2] - vertices[0],
	};
	Vector3 half = p_aabb.size * (real_t)0.5;
	Vector3 center = p_aabb.position + half;

	for (int i = 0; i < 12; i++) {
		Vector3 from;
		Vector3 to;
		p_aabb.get_edge(i, from, to);
		Vector3 box_edge = from - to;

		for (int j = 0; j < 3; j++) {
			Vector3 axis = box_edge.cross(edges[j]);
			if (axis.length_squared() < 0.0001) {
				continue; // Nearly parallel edges: no usable axis.
			}
			axis.normalize();

			real_t radius = Math::abs(axis.x) * half.x + Math::abs(axis.y) * half.y + Math::abs(axis.z) * half.z;
			real_t box_center = center.dot(axis);
			real_t box_min = box_center - radius;
			real_t box_max = box_center + radius;

			real_t tri_min;
			real_t tri_max;
			project_range(axis, Transform(), tri_min, tri_max);
			if (tri_min > box_max || box_min > tri_max) {
				return false;
			}
		}
	}
	return true;
}

void Face3::project_range(const Vector3 &p_normal, const Transform &p_transform, real_t &r_min, real_t &r_max) const {
	for (int i = 0; i < 3; i++) {
		real_t d = p_normal.dot(p_transform.xform(vertices[i]));
		if (i == 0 || d > r_max) {
			r_max = d;
		}
		if (i == 0 || d < r_min) {
			r_min = d;
		}
	}
}

void Face3::get_support(const Vector3 &p_normal, const Transform &p_transform, Vector3 *r_vertices, int *r_count, int p_max) const {
	const double face_threshold = 0.98;
	const double edge_threshold = 0.05;

	if (p_max <= 0) {
		return;
	}

	Vector3 n = p_transform.basis.xform_inv(p_normal);

	if (get_plane().normal.dot(n) > face_threshold) {
		*r_count = MIN(3, p_max);
		for (int i = 0; i < *r_count; i++) {
			r_vertices[i] = p_transform.xform(vertices[i]);
		}
		return;
	}

	int support = 0;
	real_t support_max = n.dot(vertices[0]);
	for (int i = 1; i < 3; i++) {
		real_t d = n.dot(vertices[i]);
		if (d > support_max) {
			support_max = d;
			support = i;
		}
	}

	// Only the edges that start or end at the support vertex, in order (the
	// closing edge 2-0 is tried for vertex 2 only).
	for (int i = 0; i < 3; i++) {
		if (i != support && i + 1 != support) {
			continue;
		}
		real_t dot = (vertices[i] - vertices[(i + 1) % 3]).normalized().dot(n);
		if (Math::abs(dot) < edge_threshold) {
			*r_count = MIN(2, p_max);
			for (int j = 0; j < *r_count; j++) {
				r_vertices[j] = p_transform.xform(vertices[(i + j) % 3]);
			}
			return;
		}
	}

	*r_count = 1;
	r_vertices[0] = p_transform.xform(vertices[support]);
}

// Limits to [0, 1]; a NaN becomes 0.
static real_t _clamp01(real_t p_v) {
	if (!(p_v > 0)) {
		return 0;
	}
	return p_v > 1 ? 1 : p_v;
}

Vector3 Face3::get_closest_point_to(const Vector3 &p_point) const {
	Vector3 edge0 = vertices[1] - vertices[0];
	Vector3 edge1 = vertices[2] - vertices[0];
	Vector3 v0 = vertices[0] - p_point;

	real_t a = edge0.dot(edge0);
	real_t b = edge0.dot(edge1);
	real_t c = edge1.dot(edge1);
	real_t d = edge0.dot(v0);
	real_t e = edge1.dot(v0);

	real_t det = a * c - b * b;
	real_t s = b * e - c * d;
	real_t t = b * d - a * e;

	if (s + t < det) {
		if (s < 0 && t < 0 && d < 0) {
			s = _clamp01(-d / a);
			t = 0;
		} else if (s < 0) {
			s = 0;
			t = _clamp01(-e / c);
		} else if (t < 0) {
			s = _clamp01(-d / a);
			t = 0;
		} else {
			// Inside the triangle.
			real_t inv_det = 1 / det;
			s *= inv_det;
			t *= inv_det;
		}
		return vertices[0] + edge0 * s + edge1 * t;
	}

	// Beyond the edge V1-V2, or nearest to one of its ends.
	real_t denom = a - 2 * b + c;
	if (s < 0) {
		if (c + e > b + d) {
			s = _clamp01((c + e - b - d) / denom);
			t = 1 - s;
		} else {
			s = 0;
			t = _clamp01(-e / c);
		}
	} else if (t < 0) {
		if (a + d > b + e) {
			s = _clamp01((c + e - b - d) / denom);
			t = 1 - s;
		} else {
			s = _clamp01(-d / a);
			t = 0;
		}
	} else {
		s = _clamp01((c + e - b - d) / denom);
		t = 1 - s;
	}
	return vertices[0] + edge0 * s + edge1 * t;
}

Face3::operator String() const {
	return String(vertices[0]) + ", " + String(vertices[1]) + ", " + String(vertices[2]);
}
