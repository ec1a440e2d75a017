#ifndef AABB_H
#define AABB_H

#include "core/math/plane.h"
#include "core/math/vector3.h"

// An axis-aligned box: the minimum corner and the size. The far corner
// (position + size) is computed, never stored. Sizes are expected to be
// non-negative; nothing enforces it.
class AABB {
public:
	Vector3 position;
	Vector3 size;

	AABB() {}
	AABB(const Vector3 &p_position, const Vector3 &p_size) :
			position(p_position), size(p_size) {}

	// The volume (negative sizes give a signed result).
	real_t get_area() const { return size.x * size.y * size.z; }
	// Flat on at least one axis.
	bool has_no_area() const { return size.x <= 0 || size.y <= 0 || size.z <= 0; }
	// Flat on every axis.
	bool has_no_surface() const { return size.x <= 0 && size.y <= 0 && size.z <= 0; }

	Vector3 get_end() const { return position + size; }

	// Exact comparisons of all six components.
	bool operator==(const AABB &p_box) const { return position == p_box.position && size == p_box.size; }
	bool operator!=(const AABB &p_box) const { return position != p_box.position || size != p_box.size; }

	// Touching boxes do not intersect.
	bool intersects(const AABB &p_box) const;
	// Touching boxes do intersect.
	bool intersects_inclusive(const AABB &p_box) const;
	// Minimum sides inclusive, maximum sides strict: a box does not enclose
	// itself.
	bool encloses(const AABB &p_box) const;

	// The smallest box holding both; a zero-size box counts with its position.
	void merge_with(const AABB &p_box);
	AABB merge(const AABB &p_box) const;
	// The overlap; boxes that only touch give a box of zero thickness, apart
	// boxes the all-zero box.
	AABB intersection(const AABB &p_box) const;

	// Slab tests. r_clip gets the entry point and r_normal the outward normal
	// of the entry face (zero when the segment starts inside); both optional.
	bool intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;
	bool intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip = nullptr, Vector3 *r_normal = nullptr) const;
	// Corners on both sides (over, and on or under).
	bool intersects_plane(const Plane &p_plane) const;
	// p_planes bound a convex region with outward normals.
	bool intersects_convex_shape(const Plane *p_planes, int p_plane_count) const;

	// Both bounds inclusive.
	bool has_point(const Vector3 &p_point) const;
	// The corner furthest against p_dir.
	Vector3 get_support(const Vector3 &p_dir) const;

	// Ties go to the lower axis index.
	Vector3 get_longest_axis() const;
	int get_longest_axis_index() const;
	real_t get_longest_axis_size() const;
	Vector3 get_shortest_axis() const;
	int get_shortest_axis_index() const;
	real_t get_shortest_axis_size() const;

	// Grown (or shrunk, for a negative p_by) by p_by on every side.
	AABB grow(real_t p_by) const;
	void grow_by(real_t p_by);

	// Edge 0..11: 0-3 around the bottom face, 4-7 around the top, 8-11 join
	// them. Another index reports and leaves the outputs alone.
	void get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const;
	// Corner 0..7: bit 4 picks the far x, bit 2 the far y, bit 1 the far z.
	Vector3 get_endpoint(int p_point) const;

	// Grown to include the point.
	AABB expand(const Vector3 &p_vector) const;
	void expand_to(const Vector3 &p_vector);

	// The position's text, " - ", then the size's.
	operator String() const;
};

// In this header on purpose: its report names "core/math/aabb.h".
inline Vector3 AABB::get_endpoint(int p_point) const {
	if (p_point < 0 || p_point > 7) {
		ERR_FAIL_V(Vector3());
	}
	return Vector3(
			(p_point & 4) ? position.x + size.x : position.x,
			(p_point & 2) ? position.y + size.y : position.y,
			(p_point & 1) ? position.z + size.z : position.z);
}

inline bool AABB::has_point(const Vector3 &p_point) const {
	for (int i = 0; i < 3; i++) {
		if (p_point[i] < position[i] || p_point[i] > position[i] + size[i]) {
			return false;
		}
	}
	return true;
}

inline void AABB::expand_to(const Vector3 &p_vector) {
	Vector3 begin = position;
	Vector3 end = position + size;
	for (int i = 0; i < 3; i++) {
		if (p_vector[i] < begin[i]) {
			begin[i] = p_vector[i];
		}
		if (p_vector[i] > end[i]) {
			end[i] = p_vector[i];
		}
	}
	position = begin;
	size = end - begin;
}

#endif // AABB_H
