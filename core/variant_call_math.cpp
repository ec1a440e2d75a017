// The math value rows of the built-in method tables. Arguments narrow to
// 32-bit floats, results widen back: the arithmetic is the value types'.

#include "core/variant_call.h"

#define VREAL(m_v) real_t(m_v)

// --- Vector2 ---

VCALL_R0(Vector2, normalized)
VCALL_R0(Vector2, length)
VCALL_R0(Vector2, angle)
VCALL_R0(Vector2, length_squared)
VCALL_R0(Vector2, is_normalized)
VCALL_R1(Vector2, distance_to, Vector2)
VCALL_R1(Vector2, distance_squared_to, Vector2)
VCALL_R1(Vector2, angle_to, Vector2)
VCALL_R1(Vector2, angle_to_point, Vector2)
VCALL_R2(Vector2, linear_interpolate, Vector2, VREAL)
VCALL_R1(Vector2, rotated, VREAL)
VCALL_R0(Vector2, tangent)
VCALL_R0(Vector2, floor)
VCALL_R0(Vector2, ceil)
VCALL_R0(Vector2, round)
VCALL_R1(Vector2, snapped, Vector2)
VCALL_R0(Vector2, aspect)
VCALL_R1(Vector2, dot, Vector2)
VCALL_R1(Vector2, slide, Vector2)
VCALL_R1(Vector2, bounce, Vector2)
VCALL_R1(Vector2, reflect, Vector2)
VCALL_R0(Vector2, abs)
VCALL_R1(Vector2, clamped, VREAL)

static void _call_Vector2_cubic_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VC_SELF(Vector2).cubic_interpolate(*p_args[0], *p_args[1], *p_args[2], real_t(*p_args[3]));
}

// --- Rect2 ---

VCALL_R0(Rect2, get_area)
VCALL_R1(Rect2, intersects, Rect2)
VCALL_R1(Rect2, encloses, Rect2)
VCALL_R0(Rect2, has_no_area)
VCALL_R1(Rect2, clip, Rect2)
VCALL_R1(Rect2, merge, Rect2)
VCALL_R1(Rect2, has_point, Vector2)
VCALL_R1(Rect2, grow, VREAL)
VCALL_R1(Rect2, expand, Vector2)
VCALL_R0(Rect2, abs)

static void _call_Rect2_grow_individual(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VC_SELF(Rect2).grow_individual(*p_args[0], *p_args[1], *p_args[2], *p_args[3]);
}

// Only the named side moves; an unknown margin leaves the rectangle as is.
static void _call_Rect2_grow_margin(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Rect2 r = VC_SELF(Rect2);
	int margin = *p_args[0];
	real_t by = *p_args[1];
	switch (margin) {
		case MARGIN_LEFT:
			r.position.x -= by;
			r.size.x += by;
			break;
		case MARGIN_TOP:
			r.position.y -= by;
			r.size.y += by;
			break;
		case MARGIN_RIGHT: r.size.x += by; break;
		case MARGIN_BOTTOM: r.size.y += by; break;
		default: break;
	}
	r_ret = r;
}

// --- Transform2D ---

VCALL_R0(Transform2D, inverse)
VCALL_R0(Transform2D, affine_inverse)
VCALL_R0(Transform2D, get_rotation)
VCALL_R0(Transform2D, get_origin)
VCALL_R0(Transform2D, get_scale)
VCALL_R0(Transform2D, orthonormalized)
VCALL_R1(Transform2D, rotated, VREAL)
VCALL_R1(Transform2D, scaled, Vector2)
VCALL_R1(Transform2D, translated, Vector2)
VCALL_R2(Transform2D, interpolate_with, Transform2D, VREAL)

// The xform rows pick by the argument's exact type; anything else is Nil.
static void _call_Transform2D_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform2D &t = VC_SELF(Transform2D);
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR2: r_ret = t.xform(p_args[0]->operator Vector2()); break;
		case Variant::RECT2: r_ret = t.xform(p_args[0]->operator Rect2()); break;
		default: r_ret = Variant();
	}
}

static void _call_Transform2D_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform2D &t = VC_SELF(Transform2D);
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR2: r_ret = t.xform_inv(p_args[0]->operator Vector2()); break;
		case Variant::RECT2: r_ret = t.xform_inv(p_args[0]->operator Rect2()); break;
		default: r_ret = Variant();
	}
}

static void _call_Transform2D_basis_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	if (p_args[0]->get_type() != Variant::VECTOR2) {
		r_ret = Variant();
		return;
	}
	r_ret = VC_SELF(Transform2D).basis_xform(*p_args[0]);
}

static void _call_Transform2D_basis_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	if (p_args[0]->get_type() != Variant::VECTOR2) {
		r_ret = Variant();
		return;
	}
	r_ret = VC_SELF(Transform2D).basis_xform_inv(*p_args[0]);
}

static void _register_2d_rows() {
	const Vector<Variant> none;
	VC_ADDR(VECTOR2, VECTOR2, Vector2, normalized, none);
	VC_ADDR(VECTOR2, REAL, Vector2, length, none);
	VC_ADDR(VECTOR2, REAL, Vector2, angle, none);
	VC_ADDR(VECTOR2, REAL, Vector2, length_squared, none);
	VC_ADDR(VECTOR2, BOOL, Vector2, is_normalized, none);
	VC_ADDR(VECTOR2, REAL, Vector2, distance_to, none, ARG(VECTOR2, "to"));
	VC_ADDR(VECTOR2, REAL, Vector2, distance_squared_to, none, ARG(VECTOR2, "to"));
	VC_ADDR(VECTOR2, REAL, Vector2, angle_to, none, ARG(VECTOR2, "to"));
	VC_ADDR(VECTOR2, REAL, Vector2, angle_to_point, none, ARG(VECTOR2, "to"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, linear_interpolate, none, ARG(VECTOR2, "b"), ARG(REAL, "t"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, cubic_interpolate, none, ARG(VECTOR2, "b"), ARG(VECTOR2, "pre_a"), ARG(VECTOR2, "post_b"), ARG(REAL, "t"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, rotated, none, ARG(REAL, "phi"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, tangent, none);
	VC_ADDR(VECTOR2, VECTOR2, Vector2, floor, none);
	VC_ADDR(VECTOR2, VECTOR2, Vector2, ceil, none);
	VC_ADDR(VECTOR2, VECTOR2, Vector2, round, none);
	VC_ADDR(VECTOR2, VECTOR2, Vector2, snapped, none, ARG(VECTOR2, "by"));
	VC_ADDR(VECTOR2, REAL, Vector2, aspect, none);
	VC_ADDR(VECTOR2, REAL, Vector2, dot, none, ARG(VECTOR2, "with"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, slide, none, ARG(VECTOR2, "n"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, bounce, none, ARG(VECTOR2, "n"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, reflect, none, ARG(VECTOR2, "n"));
	VC_ADDR(VECTOR2, VECTOR2, Vector2, abs, none);
	VC_ADDR(VECTOR2, VECTOR2, Vector2, clamped, none, ARG(REAL, "length"));

	VC_ADDR(RECT2, REAL, Rect2, get_area, none);
	VC_ADDR(RECT2, BOOL, Rect2, intersects, none, ARG(RECT2, "b"));
	VC_ADDR(RECT2, BOOL, Rect2, encloses, none, ARG(RECT2, "b"));
	VC_ADDR(RECT2, BOOL, Rect2, has_no_area, none);
	VC_ADDR(RECT2, RECT2, Rect2, clip, none, ARG(RECT2, "b"));
	VC_ADDR(RECT2, RECT2, Rect2, merge, none, ARG(RECT2, "b"));
	VC_ADDR(RECT2, BOOL, Rect2, has_point, none, ARG(VECTOR2, "point"));
	VC_ADDR(RECT2, RECT2, Rect2, grow, none, ARG(REAL, "by"));
	VC_ADDR(RECT2, RECT2, Rect2, grow_margin, none, ARG(INT, "margin"), ARG(REAL, "by"));
	VC_ADDR(RECT2, RECT2, Rect2, grow_individual, none, ARG(REAL, "left"), ARG(REAL, "top"), ARG(REAL, "right"), ARG(REAL, "bottom"));
	VC_ADDR(RECT2, RECT2, Rect2, expand, none, ARG(VECTOR2, "to"));
	VC_ADDR(RECT2, RECT2, Rect2, abs, none);

	VC_ADDR(TRANSFORM2D, TRANSFORM2D, Transform2D, inverse, none);
	VC_ADDR(TRANSFORM2D, TRANSFORM2D, Transform2D, affine_inverse, none);
	VC_ADDR(TRANSFORM2D, REAL, Transform2D, get_rotation, none);
	VC_ADDR(TRANSFORM2D, VECTOR2, Transform2D, get_origin, none);
	VC_ADDR(TRANSFORM2D, VECTOR2, Transform2D, get_scale, none);
	VC_ADDR(TRANSFORM2D, TRANSFORM2D, Transform2D, orthonormalized, none);
	VC_ADDR(TRANSFORM2D, TRANSFORM2D, Transform2D, rotated, none, ARG(REAL, "phi"));
	VC_ADDR(TRANSFORM2D, TRANSFORM2D, Transform2D, scaled, none, ARG(VECTOR2, "scale"));
	VC_ADDR(TRANSFORM2D, TRANSFORM2D, Transform2D, translated, none, ARG(VECTOR2, "offset"));
	VC_ADDR(TRANSFORM2D, NIL, Transform2D, xform, none, ARG(NIL, "v"));
	VC_ADDR(TRANSFORM2D, NIL, Transform2D, xform_inv, none, ARG(NIL, "v"));
	VC_ADDR(TRANSFORM2D, NIL, Transform2D, basis_xform, none, ARG(NIL, "v"));
	VC_ADDR(TRANSFORM2D, NIL, Transform2D, basis_xform_inv, none, ARG(NIL, "v"));
	VC_ADDR(TRANSFORM2D, TRANSFORM2D, Transform2D, interpolate_with, none, ARG(TRANSFORM2D, "transform"), ARG(REAL, "weight"));
}

// --- Vector3 ---

VCALL_R0(Vector3, min_axis)
VCALL_R0(Vector3, max_axis)
VCALL_R0(Vector3, length)
VCALL_R0(Vector3, length_squared)
VCALL_R0(Vector3, is_normalized)
VCALL_R0(Vector3, normalized)
VCALL_R0(Vector3, inverse)
VCALL_R1(Vector3, snapped, Vector3)
VCALL_R2(Vector3, rotated, Vector3, VREAL)
VCALL_R2(Vector3, linear_interpolate, Vector3, VREAL)
VCALL_R1(Vector3, dot, Vector3)
VCALL_R1(Vector3, cross, Vector3)
VCALL_R1(Vector3, outer, Vector3)
VCALL_R0(Vector3, to_diagonal_matrix)
VCALL_R0(Vector3, abs)
VCALL_R0(Vector3, floor)
VCALL_R0(Vector3, ceil)
VCALL_R0(Vector3, round)
VCALL_R1(Vector3, distance_to, Vector3)
VCALL_R1(Vector3, distance_squared_to, Vector3)
VCALL_R1(Vector3, angle_to, Vector3)
VCALL_R1(Vector3, slide, Vector3)
VCALL_R1(Vector3, bounce, Vector3)
VCALL_R1(Vector3, reflect, Vector3)

static void _call_Vector3_cubic_interpolate(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VC_SELF(Vector3).cubic_interpolate(*p_args[0], *p_args[1], *p_args[2], real_t(*p_args[3]));
}

// --- Plane ---

VCALL_R0(Plane, normalized)
VCALL_R0(Plane, center)
VCALL_R0(Plane, get_any_point)
VCALL_R1(Plane, is_point_over, Vector3)
VCALL_R1(Plane, distance_to, Vector3)
VCALL_R2(Plane, has_point, Vector3, VREAL)
VCALL_R1(Plane, project, Vector3)

// The intersection rows answer Nil, not a report, when there is no point.
static void _call_Plane_intersect_3(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	if (VC_SELF(Plane).intersect_3(*p_args[0], *p_args[1], &result)) {
		r_ret = result;
	} else {
		r_ret = Variant();
	}
}

static void _call_Plane_intersects_ray(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	if (VC_SELF(Plane).intersects_ray(*p_args[0], *p_args[1], &result)) {
		r_ret = result;
	} else {
		r_ret = Variant();
	}
}

static void _call_Plane_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	Vector3 result;
	if (VC_SELF(Plane).intersects_segment(*p_args[0], *p_args[1], &result)) {
		r_ret = result;
	} else {
		r_ret = Variant();
	}
}

// --- AABB ---

VCALL_R0(AABB, get_area)
VCALL_R0(AABB, has_no_area)
VCALL_R0(AABB, has_no_surface)
VCALL_R1(AABB, intersects, ::AABB)
VCALL_R1(AABB, encloses, ::AABB)
VCALL_R1(AABB, merge, ::AABB)
VCALL_R1(AABB, intersection, ::AABB)
VCALL_R1(AABB, intersects_plane, Plane)
VCALL_R1(AABB, has_point, Vector3)
VCALL_R0(AABB, get_longest_axis)
VCALL_R0(AABB, get_longest_axis_index)
VCALL_R0(AABB, get_longest_axis_size)
VCALL_R0(AABB, get_shortest_axis)
VCALL_R0(AABB, get_shortest_axis_index)
VCALL_R0(AABB, get_shortest_axis_size)
VCALL_R1(AABB, expand, Vector3)
VCALL_R1(AABB, grow, VREAL)
VCALL_R1(AABB, get_endpoint, int)

static void _call_AABB_intersects_segment(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VC_SELF(::AABB).intersects_segment(*p_args[0], *p_args[1]);
}

// The position on axes where dir is positive, the end elsewhere.
static void _call_AABB_get_support(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const ::AABB &box = VC_SELF(::AABB);
	Vector3 dir = *p_args[0];
	Vector3 end = box.position + box.size;
	r_ret = Vector3(dir.x > 0 ? box.position.x : end.x, dir.y > 0 ? box.position.y : end.y, dir.z > 0 ? box.position.z : end.z);
}

static void _register_3d_rows() {
	const Vector<Variant> none;
	VC_ADDR(VECTOR3, INT, Vector3, min_axis, none);
	VC_ADDR(VECTOR3, INT, Vector3, max_axis, none);
	VC_ADDR(VECTOR3, REAL, Vector3, length, none);
	VC_ADDR(VECTOR3, REAL, Vector3, length_squared, none);
	VC_ADDR(VECTOR3, BOOL, Vector3, is_normalized, none);
	VC_ADDR(VECTOR3, VECTOR3, Vector3, normalized, none);
	VC_ADDR(VECTOR3, VECTOR3, Vector3, inverse, none);
	VC_ADDR(VECTOR3, VECTOR3, Vector3, snapped, none, ARG(VECTOR3, "by"));
	VC_ADDR(VECTOR3, VECTOR3, Vector3, rotated, none, ARG(VECTOR3, "axis"), ARG(REAL, "phi"));
	VC_ADDR(VECTOR3, VECTOR3, Vector3, linear_interpolate, none, ARG(VECTOR3, "b"), ARG(REAL, "t"));
	VC_ADDR(VECTOR3, VECTOR3, Vector3, cubic_interpolate, none, ARG(VECTOR3, "b"), ARG(VECTOR3, "pre_a"), ARG(VECTOR3, "post_b"), ARG(REAL, "t"));
	VC_ADDR(VECTOR3, REAL, Vector3, dot, none, ARG(VECTOR3, "b"));
	VC_ADDR(VECTOR3, VECTOR3, Vector3, cross, none, ARG(VECTOR3, "b"));
	VC_ADDR(VECTOR3, BASIS, Vector3, outer, none, ARG(VECTOR3, "b"));
	VC_ADDR(VECTOR3, BASIS, Vector3, to_diagonal_matrix, none);
	VC_ADDR(VECTOR3, VECTOR3, Vector3, abs, none);
	VC_ADDR(VECTOR3, VECTOR3, Vector3, floor, none);
	VC_ADDR(VECTOR3, VECTOR3, Vector3, ceil, none);
	VC_ADDR(VECTOR3, VECTOR3, Vector3, round, none);
	VC_ADDR(VECTOR3, REAL, Vector3, distance_to, none, ARG(VECTOR3, "b"));
	VC_ADDR(VECTOR3, REAL, Vector3, distance_squared_to, none, ARG(VECTOR3, "b"));
	VC_ADDR(VECTOR3, REAL, Vector3, angle_to, none, ARG(VECTOR3, "to"));
	VC_ADDR(VECTOR3, VECTOR3, Vector3, slide, none, ARG(VECTOR3, "n"));
	VC_ADDR(VECTOR3, VECTOR3, Vector3, bounce, none, ARG(VECTOR3, "n"));
	VC_ADDR(VECTOR3, VECTOR3, Vector3, reflect, none, ARG(VECTOR3, "n"));

	VC_ADDR(PLANE, PLANE, Plane, normalized, none);
	VC_ADDR(PLANE, VECTOR3, Plane, center, none);
	VC_ADDR(PLANE, VECTOR3, Plane, get_any_point, none);
	VC_ADDR(PLANE, BOOL, Plane, is_point_over, none, ARG(VECTOR3, "point"));
	VC_ADDR(PLANE, REAL, Plane, distance_to, none, ARG(VECTOR3, "point"));
	VC_ADDR(PLANE, BOOL, Plane, has_point, varray(real_t(0.00001)), ARG(VECTOR3, "point"), ARG(REAL, "epsilon"));
	VC_ADDR(PLANE, VECTOR3, Plane, project, none, ARG(VECTOR3, "point"));
	VC_ADDR(PLANE, VECTOR3, Plane, intersect_3, none, ARG(PLANE, "b"), ARG(PLANE, "c"));
	VC_ADDR(PLANE, VECTOR3, Plane, intersects_ray, none, ARG(VECTOR3, "from"), ARG(VECTOR3, "dir"));
	VC_ADDR(PLANE, VECTOR3, Plane, intersects_segment, none, ARG(VECTOR3, "begin"), ARG(VECTOR3, "end"));

	VC_ADDR(AABB, REAL, AABB, get_area, none);
	VC_ADDR(AABB, BOOL, AABB, has_no_area, none);
	VC_ADDR(AABB, BOOL, AABB, has_no_surface, none);
	VC_ADDR(AABB, BOOL, AABB, intersects, none, ARG(AABB, "with"));
	VC_ADDR(AABB, BOOL, AABB, encloses, none, ARG(AABB, "with"));
	VC_ADDR(AABB, AABB, AABB, merge, none, ARG(AABB, "with"));
	VC_ADDR(AABB, AABB, AABB, intersection, none, ARG(AABB, "with"));
	VC_ADDR(AABB, BOOL, AABB, intersects_plane, none, ARG(PLANE, "plane"));
	VC_ADDR(AABB, BOOL, AABB, intersects_segment, none, ARG(VECTOR3, "from"), ARG(VECTOR3, "to"));
	VC_ADDR(AABB, BOOL, AABB, has_point, none, ARG(VECTOR3, "point"));
	VC_ADDR(AABB, VECTOR3, AABB, get_support, none, ARG(VECTOR3, "dir"));
	VC_ADDR(AABB, VECTOR3, AABB, get_longest_axis, none);
	VC_ADDR(AABB, INT, AABB, get_longest_axis_index, none);
	VC_ADDR(AABB, REAL, AABB, get_longest_axis_size, none);
	VC_ADDR(AABB, VECTOR3, AABB, get_shortest_axis, none);
	VC_ADDR(AABB, INT, AABB, get_shortest_axis_index, none);
	VC_ADDR(AABB, REAL, AABB, get_shortest_axis_size, none);
	VC_ADDR(AABB, AABB, AABB, expand, none, ARG(VECTOR3, "to_point"));
	VC_ADDR(AABB, AABB, AABB, grow, none, ARG(REAL, "by"));
	VC_ADDR(AABB, VECTOR3, AABB, get_endpoint, none, ARG(INT, "idx"));
}

// --- Color ---

VCALL_R0(Color, to_rgba32)
VCALL_R0(Color, to_argb32)
VCALL_R0(Color, gray)
VCALL_R0(Color, inverted)
VCALL_R0(Color, contrasted)
VCALL_R2(Color, linear_interpolate, Color, VREAL)
VCALL_R1(Color, blend, Color)
VCALL_R1(Color, lightened, VREAL)
VCALL_R1(Color, darkened, VREAL)
VCALL_R1(Color, to_html, bool)

// --- Quat ---

VCALL_R0(Quat, length)
VCALL_R0(Quat, length_squared)
VCALL_R0(Quat, normalized)
VCALL_R0(Quat, is_normalized)
VCALL_R0(Quat, inverse)
VCALL_R1(Quat, dot, Quat)
VCALL_R2(Quat, slerp, Quat, VREAL)
VCALL_R2(Quat, slerpni, Quat, VREAL)

static void _call_Quat_cubic_slerp(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	r_ret = VC_SELF(Quat).cubic_slerp(*p_args[0], *p_args[1], *p_args[2], real_t(*p_args[3]));
}

// self * (v, 0) * inverse: a rotation for unit quaternions, scaled by the
// squared length otherwise.
static void _call_Quat_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Quat &q = VC_SELF(Quat);
	Vector3 v = *p_args[0];
	Quat r(q.w * v.x + q.y * v.z - q.z * v.y, q.w * v.y + q.z * v.x - q.x * v.z, q.w * v.z + q.x * v.y - q.y * v.x, -(q.x * v.x + q.y * v.y + q.z * v.z));
	r *= q.inverse();
	r_ret = Vector3(r.x, r.y, r.z);
}

// --- Basis ---

VCALL_R0(Basis, inverse)
VCALL_R0(Basis, transposed)
VCALL_R0(Basis, orthonormalized)
VCALL_R0(Basis, determinant)
VCALL_R2(Basis, rotated, Vector3, VREAL)
VCALL_R1(Basis, scaled, Vector3)
VCALL_R0(Basis, get_scale)
VCALL_R0(Basis, get_euler)
VCALL_R1(Basis, tdotx, Vector3)
VCALL_R1(Basis, tdoty, Vector3)
VCALL_R1(Basis, tdotz, Vector3)
VCALL_R1(Basis, xform, Vector3)
VCALL_R1(Basis, xform_inv, Vector3)
VCALL_R0(Basis, get_orthogonal_index)

// --- Transform ---

VCALL_R0(Transform, inverse)
VCALL_R0(Transform, affine_inverse)
VCALL_R0(Transform, orthonormalized)
VCALL_R2(Transform, rotated, Vector3, VREAL)
VCALL_R1(Transform, scaled, Vector3)
VCALL_R1(Transform, translated, Vector3)
VCALL_R2(Transform, looking_at, Vector3, Vector3)
VCALL_R2(Transform, interpolate_with, Transform, VREAL)

static void _call_Transform_xform(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &t = VC_SELF(Transform);
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR3: r_ret = t.xform(p_args[0]->operator Vector3()); break;
		case Variant::PLANE: r_ret = t.xform(p_args[0]->operator Plane()); break;
		case Variant::AABB: r_ret = t.xform(p_args[0]->operator ::AABB()); break;
		default: r_ret = Variant();
	}
}

// The plane through the inverse images of n * d and n * d + n.
static Plane _plane_xform_inv(const Transform &p_t, const Plane &p_plane) {
	Vector3 a = p_plane.normal * p_plane.d;
	Vector3 b = a + p_plane.normal;
	a = p_t.xform_inv(a);
	b = p_t.xform_inv(b);
	Vector3 n = b - a;
	if (n != Vector3()) {
		n = n / n.length();
	}
	return Plane(n, n.dot(a));
}

// The box holding the inverse images of the eight corners.
static ::AABB _aabb_xform_inv(const Transform &p_t, const ::AABB &p_box) {
	Vector3 first = p_t.xform_inv(p_box.position);
	::AABB result(first, Vector3());
	for (int i = 1; i < 8; i++) {
		result.expand_to(p_t.xform_inv(p_box.get_endpoint(i)));
	}
	return result;
}

static void _call_Transform_xform_inv(Variant &r_ret, Variant &p_self, const Variant **p_args) {
	const Transform &t = VC_SELF(Transform);
	switch (p_args[0]->get_type()) {
		case Variant::VECTOR3: r_ret = t.xform_inv(p_args[0]->operator Vector3()); break;
		case Variant::PLANE: r_ret = _plane_xform_inv(t, *p_args[0]); break;
		case Variant::AABB: r_ret = _aabb_xform_inv(t, *p_args[0]); break;
		default: r_ret = Variant();
	}
}

static void _register_color_and_rotation_rows() {
	const Vector<Variant> none;
	VC_ADDR(COLOR, INT, Color, to_rgba32, none);
	VC_ADDR(COLOR, INT, Color, to_argb32, none);
	VC_ADDR(COLOR, REAL, Color, gray, none);
	VC_ADDR(COLOR, COLOR, Color, inverted, none);
	VC_ADDR(COLOR, COLOR, Color, contrasted, none);
	VC_ADDR(COLOR, COLOR, Color, linear_interpolate, none, ARG(COLOR, "b"), ARG(REAL, "t"));
	VC_ADDR(COLOR, COLOR, Color, blend, none, ARG(COLOR, "over"));
	VC_ADDR(COLOR, COLOR, Color, lightened, none, ARG(REAL, "amount"));
	VC_ADDR(COLOR, COLOR, Color, darkened, none, ARG(REAL, "amount"));
	VC_ADDR(COLOR, STRING, Color, to_html, varray(true), ARG(BOOL, "with_alpha"));

	VC_ADDR(QUAT, REAL, Quat, length, none);
	VC_ADDR(QUAT, REAL, Quat, length_squared, none);
	VC_ADDR(QUAT, QUAT, Quat, normalized, none);
	VC_ADDR(QUAT, BOOL, Quat, is_normalized, none);
	VC_ADDR(QUAT, QUAT, Quat, inverse, none);
	VC_ADDR(QUAT, REAL, Quat, dot, none, ARG(QUAT, "b"));
	VC_ADDR(QUAT, VECTOR3, Quat, xform, none, ARG(VECTOR3, "v"));
	VC_ADDR(QUAT, QUAT, Quat, slerp, none, ARG(QUAT, "b"), ARG(REAL, "t"));
	VC_ADDR(QUAT, QUAT, Quat, slerpni, none, ARG(QUAT, "b"), ARG(REAL, "t"));
	VC_ADDR(QUAT, QUAT, Quat, cubic_slerp, none, ARG(QUAT, "b"), ARG(QUAT, "pre_a"), ARG(QUAT, "post_b"), ARG(REAL, "t"));

	VC_ADDR(BASIS, BASIS, Basis, inverse, none);
	VC_ADDR(BASIS, BASIS, Basis, transposed, none);
	VC_ADDR(BASIS, BASIS, Basis, orthonormalized, none);
	VC_ADDR(BASIS, REAL, Basis, determinant, none);
	VC_ADDR(BASIS, BASIS, Basis, rotated, none, ARG(VECTOR3, "axis"), ARG(REAL, "phi"));
	VC_ADDR(BASIS, BASIS, Basis, scaled, none, ARG(VECTOR3, "scale"));
	VC_ADDR(BASIS, VECTOR3, Basis, get_scale, none);
	VC_ADDR(BASIS, VECTOR3, Basis, get_euler, none);
	VC_ADDR(BASIS, REAL, Basis, tdotx, none, ARG(VECTOR3, "with"));
	VC_ADDR(BASIS, REAL, Basis, tdoty, none, ARG(VECTOR3, "with"));
	VC_ADDR(BASIS, REAL, Basis, tdotz, none, ARG(VECTOR3, "with"));
	VC_ADDR(BASIS, VECTOR3, Basis, xform, none, ARG(VECTOR3, "v"));
	VC_ADDR(BASIS, VECTOR3, Basis, xform_inv, none, ARG(VECTOR3, "v"));
	VC_ADDR(BASIS, INT, Basis, get_orthogonal_index, none);

	VC_ADDR(TRANSFORM, TRANSFORM, Transform, inverse, none);
	VC_ADDR(TRANSFORM, TRANSFORM, Transform, affine_inverse, none);
	VC_ADDR(TRANSFORM, TRANSFORM, Transform, orthonormalized, none);
	VC_ADDR(TRANSFORM, TRANSFORM, Transform, rotated, none, ARG(VECTOR3, "axis"), ARG(REAL, "phi"));
	VC_ADDR(TRANSFORM, TRANSFORM, Transform, scaled, none, ARG(VECTOR3, "scale"));
	VC_ADDR(TRANSFORM, TRANSFORM, Transform, translated, none, ARG(VECTOR3, "ofs"));
	VC_ADDR(TRANSFORM, TRANSFORM, Transform, looking_at, none, ARG(VECTOR3, "target"), ARG(VECTOR3, "up"));
	VC_ADDR(TRANSFORM, TRANSFORM, Transform, interpolate_with, none, ARG(TRANSFORM, "transform"), ARG(REAL, "weight"));
	VC_ADDR(TRANSFORM, NIL, Transform, xform, none, ARG(NIL, "v"));
	VC_ADDR(TRANSFORM, NIL, Transform, xform_inv, none, ARG(NIL, "v"));
}

void _VariantCall::register_math_methods() {
	_register_2d_rows();
	_register_3d_rows();
	_register_color_and_rotation_rows();
}
