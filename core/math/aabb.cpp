#include "core/math/aabb.h"

#include "core/ustring.h"

bool AABB::intersects(const AABB &p_box) const {
	for (int i = 0; i < 3; i++) {
		if (position[i] >= p_box.position[i] + p_box.size[i]) {
			return false;
		}
		if (position[i] + size[i] <= p_box.position[i]) {
			return false;
		}
	}
	return true;
}

bool AABB::intersects_inclusive(const AABB &p_box) const {
	for (int i = 0; i < 3; i++) {
		if (position[i] > p_box.position[i] + p_box.size[i]) {
			return false;
		}
		if (position[i] + size[i] < p_box.position[i]) {
			return false;
		}
	}
	return true;
}

bool AABB::encloses(const AABB &p_box) const {
	Vector3 src_max = position + size;
	Vector3 dst_max = p_box.position + p_box.size;
	for (int i = 0; i < 3; i++) {
		if (!(position[i] <= p_box.position[i] && src_max[i] > dst_max[i])) {
			return false;
		}
	}
	return true;
}

void AABB::merge_with(const AABB &p_box) {
	Vector3 end_1 = position + size;
	Vector3 end_2 = p_box.position + p_box.size;
	Vector3 min;
	Vector3 max;
	for (int i = 0; i < 3; i++) {
		min[i] = MIN(position[i], p_box.position[i]);
		max[i] = MAX(end_1[i], end_2[i]);
	}
	position = min;
	size = max - min;
}

AABB AABB::merge(const AABB &p_box) const {
	AABB box = *this;
	box.merge_with(p_box);
	return box;
}

AABB AABB::intersection(const AABB &p_box) const {
	Vector3 src_max = position + size;
	Vector3 dst_max = p_box.position + p_box.size;
	for (int i = 0; i < 3; i++) {
		if (position[i] > dst_max[i] || p_box.position[i] > src_max[i]) {
			return AABB();
		}
	}
	Vector3 min;
	Vector3 max;
	for (int i = 0; i < 3; i++) {
		min[i] = MAX(position[i], p_box.position[i]);
		max[i] = MIN(src_max[i], dst_max[i]);
	}
	return AABB(min, max - min);
}

bool AABB::intersects_ray(const Vector3 &p_from, const Vector3 &p_dir, Vector3 *r_clip, Vector3 *r_normal) const {
	Vector3 end = position + size;
	real_t near = -1e20f;
	real_t far = 1e20f;
	int axis = 0;

	for (int i = 0; i < 3; i++) {
		if (p_dir[i] == 0) {
			// Parallel to this slab: only the start decides.
			if (p_from[i] < position[i] || p_from[i] > end[i]) {
				return false;
			}
			continue;
		}
		real_t t1 = (position[i] - p_from[i]) / p_dir[i];
		real_t t2 = (end[i] - p_from[i]) / p_dir[i];
		if (t1 > t2) {
			SWAP(t1, t2);
		}
		if (t1 > near) {
			near = t1;
			axis = i;
		}
		if (t2 < far) {
			far = t2;
		}
		if (near > far || far < 0) {
			return false;
		}
	}

	if (r_clip) {
		*r_clip = p_from + p_dir * near;
	}
	if (r_normal) {
		*r_normal = Vector3();
		(*r_normal)[axis] = p_dir[axis] > 0 ? -1 : 1;
	}
	return true;
}

bool AABB::intersects_segment(const Vector3 &p_from, const Vector3 &p_to, Vector3 *r_clip, Vector3 *r_normal) const {
	real_t min = 0;
	real_t max = 1;
	int axis = 0;
	real_t sign = 0;

	for (int i = 0; i < 3; i++) {
		real_t seg_from = p_from[i];
		real_t seg_to = p_to[i];
		real_t box_begin = position[i];
		real_t box_end = box_begin + size[i];
		real_t length = seg_to - seg_from;
		real_t cmin;
		real_t cmax;
		real_t csign;

		if (seg_from < seg_to) {
			if (seg_from > box_end || seg_to < box_begin) {
				return false;
			}
			cmin = (seg_from < box_begin) ? ((box_begin - seg_from) / length) : 0;
			cmax = (seg_to > box_end) ? ((box_end - seg_from) / length) : 1;
			csign = -1;
		} else {
			if (seg_to > box_end || seg_from < box_begin) {
				return false;
			}
			cmin = (seg_from > box_end) ? (box_end - seg_from) / length : 0;
			cmax = (seg_to < box_begin) ? (box_begin - seg_from) / length : 1;
			csign = 1;
		}

		if (cmin > min) {
			min = cmin;
			axis = i;
			sign = csign;
		}
		if (cmax < max) {
			max = cmax;
		}
		if (max < min) {
			return false;
		}
	}

	if (r_normal) {
		Vector3 normal;
		normal[axis] = sign;
		*r_normal = normal;
	}
	if (r_clip) {
		*r_clip = p_from + (p_to - p_from) * min;
	}
	return true;
}

bool AABB::intersects_plane(const Plane &p_plane) const {
	bool over = false;
	bool under = false;
	for (int i = 0; i < 8; i++) {
		if (p_plane.distance_to(get_endpoint(i)) > 0) {
			over = true;
		} else {
			under = true;
		}
	}
	return under && over;
}

bool AABB::intersects_convex_shape(const Plane *p_planes, int p_plane_count) const {
	Vector3 end = position + size;
	for (int i = 0; i < p_plane_count; i++) {
		const Plane &p = p_planes[i];
		// The corner furthest against the outward normal: if even it is over
		// the plane, the whole box is outside.
		Vector3 point(
				(p.normal.x > 0) ? position.x : end.x,
				(p.normal.y > 0) ? position.y : end.y,
				(p.normal.z > 0) ? position.z : end.z);
		if (p.is_point_over(point)) {
			return false;
		}
	}
	return true;
}

Vector3 AABB::get_support(const Vector3 &p_dir) const {
	Vector3 end = position + size;
	return Vector3(
			(p_dir.x > 0) ? position.x : end.x,
			(p_dir.y > 0) ? position.y : end.y,
			(p_dir.z > 0) ? position.z : end.z);
}

int AABB::get_longest_axis_index() const {
	int axis = 0;
	real_t max_size = size.x;
	if (size.y > max_size) {
		axis = 1;
		max_size = size.y;
	}
	if (size.z > max_size) {
		axis = 2;
	}
	return axis;
}

Vector3 AABB::get_longest_axis() const {
	Vector3 axis;
	axis[get_longest_axis_index()] = 1;
	return axis;
}

real_t AABB::get_longest_axis_size() const {
	return size[get_longest_axis_index()];
}

int AABB::get_shortest_axis_index() const {
	int axis = 0;
	real_t min_size = size.x;
	if (size.y < min_size) {
		axis = 1;
		min_size = size.y;
	}
	if (size.z < min_size) {
		axis = 2;
	}
	return axis;
}

Vector3 AABB::get_shortest_axis() const {
	Vector3 axis;
	axis[get_shortest_axis_index()] = 1;
	return axis;
}

real_t AABB::get_shortest_axis_size() const {
	return size[get_shortest_axis_index()];
}

void AABB::grow_by(real_t p_by) {
	position -= Vector3(p_by, p_by, p_by);
	size += Vector3(p_by, p_by, p_by) * (real_t)2;
}

AABB AABB::grow(real_t p_by) const {
	AABB box = *this;
	box.grow_by(p_by);
	return box;
}

void AABB::get_edge(int p_edge, Vector3 &r_from, Vector3 &r_to) const {
	ERR_FAIL_INDEX(p_edge, 12);

	// Corner indices as get_endpoint numbers them: bit 4 far x, bit 2 far y,
	// bit 1 far z.
	static const int edges[12][2] = {
		{ 4, 0 }, { 5, 4 }, { 1, 5 }, { 0, 1 }, // around y = y0
		{ 2, 6 }, { 6, 7 }, { 7, 3 }, { 3, 2 }, // around y = y1
		{ 1, 3 }, { 0, 2 }, { 4, 6 }, { 5, 7 }, // joining the two
	};
	r_from = get_endpoint(edges[p_edge][0]);
	r_to = get_endpoint(edges[p_edge][1]);
}

AABB AABB::expand(const Vector3 &p_vector) const {
	AABB box = *this;
	box.expand_to(p_vector);
	return box;
}

AABB::operator String() const {
	return String(position) + " - " + String(size);
}
