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

void _VariantCall::register_math_methods() {
	_register_2d_rows();
}
