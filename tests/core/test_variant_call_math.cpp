#include "core/variant.h"

#include "core/core_fixture.h"
#include "core/object.h"
#include "support/error_capture.h"
#include "variant_call_helpers.h"

#include <gtest/gtest.h>

TEST(VariantCallMath, Vector2Rows) {
	struct Case {
		Vector2 self;
		const char *method;
		std::vector<Variant> args;
		Variant expected;
	};
	const Case cases[] = {
		{ Vector2(0, 0), "normalized", {}, Vector2(0, 0) },
		{ Vector2(1, 0), "tangent", {}, Vector2(0, -1) },
		{ Vector2(4, 2), "aspect", {}, 2.0 },
		{ Vector2(3, 4), "clamped", { 2.5 }, Vector2(1.5, 2) },
		{ Vector2(3, 4), "clamped", { 10 }, Vector2(3, 4) },
		{ Vector2(2.5, -2.5), "round", {}, Vector2(3, -3) },
		{ Vector2(7, 7), "snapped", { Vector2(0, 5) }, Vector2(7, 5) },
		{ Vector2(-1, 2), "abs", {}, Vector2(1, 2) },
		{ Vector2(0, 0), "linear_interpolate", { Vector2(2, 4), 0.5 }, Vector2(1, 2) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.method);
		Variant self = c.self;
		std::vector<const Variant *> ptrs;
		for (const Variant &a : c.args) {
			ptrs.push_back(&a);
		}
		Variant::CallError err;
		Variant result = self.call(c.method, ptrs.data(), int(ptrs.size()), err);
		EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
		EXPECT_EQ(result, c.expected);
	}
}

TEST(VariantCallMath, SlideNeedsANormal) {
	ErrorCapture capture;
	EXPECT_EQ(vcall_on(Vector2(1, 2), "slide", { Vector2(2, 0) }), Variant(Vector2()));
	EXPECT_EQ(capture.last().text, "Condition ' p_normal.is_normalized() == false ' is true. returned: Vector2()");
	Object obj;
	Variant::CallError err;
	vcall_on(Vector2(1, 2), "slide", { Variant(&obj) }, &err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 0);
	EXPECT_EQ(err.expected, Variant::VECTOR2);
}

TEST(VariantCallMath, Rect2Rows) {
	const Rect2 r(0, 0, 10, 10);
	EXPECT_EQ(vcall_on(r, "has_point", { Vector2(10, 5) }), Variant(false));
	EXPECT_EQ(vcall_on(r, "has_point", { Vector2(0, 0) }), Variant(true));
	EXPECT_EQ(vcall_on(r, "intersects", { Rect2(10, 0, 5, 5) }), Variant(false));
	EXPECT_EQ(vcall_on(r, "clip", { Rect2(10, 0, 5, 5) }), Variant(Rect2()));
	EXPECT_EQ(vcall_on(r, "encloses", { r }), Variant(false));
	EXPECT_EQ(vcall_on(r, "grow_margin", { 1, 5 }), Variant(Rect2(0, -5, 10, 15)));
	EXPECT_EQ(vcall_on(r, "grow_margin", { 0, 5 }), Variant(Rect2(-5, 0, 15, 10)));
	EXPECT_EQ(vcall_on(r, "grow_margin", { 7, 5 }), Variant(r));
	EXPECT_EQ(vcall_on(Rect2(10, 10, -4, -6), "abs"), Variant(Rect2(6, 4, 4, 6)));
}

TEST(VariantCallMath, Transform2DXformPicksByArgumentType) {
	ErrorCapture capture;
	const Transform2D t(2, 0, 0, 3, 1, 1);
	EXPECT_EQ(vcall_on(t, "xform", { Vector2(1, 1) }), Variant(Vector2(3, 4)));
	EXPECT_EQ(vcall_on(t, "xform", { Rect2(0, 0, 1, 1) }), Variant(Rect2(1, 1, 2, 3)));
	EXPECT_EQ(vcall_on(t, "xform_inv", { Vector2(3, 4) }), Variant(Vector2(4, 9)));
	EXPECT_EQ(vcall_on(t, "basis_xform", { Vector2(1, 1) }), Variant(Vector2(2, 3)));
	Variant::CallError err;
	EXPECT_EQ(vcall_on(t, "xform", { Vector3(1, 1, 1) }, &err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(vcall_on(t, "basis_xform", { Rect2() }), Variant());
	EXPECT_EQ(vcall_on(t, "get_origin"), Variant(Vector2(1, 1)));
	EXPECT_TRUE(capture.empty());
}

TEST(VariantCallMath, Vector3Rows) {
	EXPECT_EQ(vcall_on(Vector3(1, 2, 3), "cross", { Vector3(4, 5, 6) }), Variant(Vector3(-3, 6, -3)));
	Basis outer = vcall_on(Vector3(1, 2, 3), "outer", { Vector3(4, 5, 6) });
	EXPECT_EQ(outer[1], Vector3(8, 10, 12));
	EXPECT_EQ(vcall_on(Vector3(2, 2, 1), "max_axis"), Variant(0));
	EXPECT_EQ(vcall_on(Vector3(2, 2, 1), "min_axis"), Variant(2));
	EXPECT_EQ(vcall_on(Vector3(7, 7, 7), "snapped", { Vector3(0, 5, 2) }), Variant(Vector3(7, 5, 8)));
	const Vector3 n(0, 1, 0);
	EXPECT_EQ(vcall_on(Vector3(1, 1, 0), "slide", { n }), Variant(Vector3(1, 0, 0)));
	EXPECT_EQ(vcall_on(Vector3(1, 1, 0), "bounce", { n }), Variant(Vector3(1, -1, 0)));
	EXPECT_EQ(vcall_on(Vector3(1, 1, 0), "reflect", { n }), Variant(Vector3(-1, 1, 0)));
	ErrorCapture capture;
	EXPECT_EQ(vcall_on(Vector3(1, 1, 0), "bounce", { Vector3(0, 2, 0) }), Variant(Vector3()));
	EXPECT_EQ(capture.last().function, "reflect");
	EXPECT_EQ(capture.last().text, "Condition ' p_normal.is_normalized() == false ' is true. returned: Vector3()");
}

TEST(VariantCallMath, PlaneRows) {
	ErrorCapture capture;
	const Plane p(Vector3(0, 1, 0), 2);
	EXPECT_EQ(vcall_on(p, "distance_to", { Vector3(5, 5, 5) }), Variant(3.0));
	EXPECT_EQ(vcall_on(p, "project", { Vector3(5, 5, 5) }), Variant(Vector3(5, 2, 5)));
	EXPECT_EQ(vcall_on(p, "has_point", { Vector3(0, 2.5, 0) }), Variant(false));
	EXPECT_EQ(vcall_on(p, "has_point", { Vector3(0, 2.5, 0), 0.5 }), Variant(true));
	EXPECT_EQ(vcall_on(p, "intersects_ray", { Vector3(0, 5, 0), Vector3(0, 1, 0) }), Variant());
	EXPECT_EQ(vcall_on(p, "intersects_ray", { Vector3(0, 5, 0), Vector3(0, -1, 0) }), Variant(Vector3(0, 2, 0)));
	EXPECT_EQ(vcall_on(p, "intersects_segment", { Vector3(0, 5, 0), Vector3(0, 3, 0) }), Variant());
	EXPECT_TRUE(capture.empty());
}

TEST(VariantCallMath, AabbRows) {
	const ::AABB box(Vector3(), Vector3(1, 1, 1));
	EXPECT_EQ(vcall_on(box, "has_point", { Vector3(1, 1, 1) }), Variant(true));
	EXPECT_EQ(vcall_on(box, "intersects", { ::AABB(Vector3(1, 0, 0), Vector3(1, 1, 1)) }), Variant(false));
	EXPECT_EQ(vcall_on(box, "encloses", { box }), Variant(false));
	EXPECT_EQ(vcall_on(box, "get_endpoint", { 5 }), Variant(Vector3(1, 0, 1)));
	EXPECT_EQ(vcall_on(box, "get_support", { Vector3(1, -1, 0) }), Variant(Vector3(0, 1, 1)));
	EXPECT_EQ(vcall_on(::AABB(Vector3(), Vector3(1, 0, 1)), "has_no_surface"), Variant(false));
	ErrorCapture capture;
	EXPECT_EQ(vcall_on(box, "get_endpoint", { 8 }), Variant(Vector3()));
	EXPECT_EQ(capture.last().text, "Method/Function Failed, returning: Vector3()");
}

TEST(VariantCallMath, ColorRows) {
	const Color c(1, 0.5, 0, 1);
	EXPECT_EQ(vcall_on(c, "to_html"), Variant("ffff7f00"));
	EXPECT_EQ(vcall_on(c, "to_html", { false }), Variant("ff7f00"));
	EXPECT_EQ(vcall_on(c, "to_rgba32"), Variant(int64_t(4286513407LL)));
	EXPECT_EQ(vcall_on(c, "to_argb32"), Variant(int64_t(4294934272LL)));
	const Color wild(2, -1, 0.5, 1);
	EXPECT_EQ(vcall_on(wild, "to_html"), Variant("ffff007f"));
	int64_t packed = vcall_on(wild, "to_rgba32");
	EXPECT_EQ((packed >> 24) & 0xff, 254);
	EXPECT_EQ((packed >> 16) & 0xff, 1);
	EXPECT_EQ(vcall_on(Color(1, 0, 0, 0), "blend", { Color(0, 0, 1, 0) }), Variant(Color(0, 0, 0, 0)));
	EXPECT_EQ(vcall_on(Color(1, 0, 0, 1), "blend", { Color(0, 0, 1, 0.5) }), Variant(Color(0.5, 0, 0.5, 1)));
	// A text where a Color is declared goes through the html conversion.
	EXPECT_EQ(vcall_on(Color(0, 0, 0, 1), "linear_interpolate", { "ff0000", 1.0 }), Variant(Color(1, 0, 0, 1)));
}

TEST(VariantCallMath, QuatRows) {
	const Quat q(0, 0, 0, 2);
	EXPECT_EQ(vcall_on(q, "is_normalized"), Variant(false));
	EXPECT_EQ(vcall_on(q, "normalized"), Variant(Quat(0, 0, 0, 1)));
	EXPECT_EQ(vcall_on(q, "inverse"), Variant(Quat(0, 0, 0, 2)));
	EXPECT_EQ(vcall_on(q, "length_squared"), Variant(4.0));
	EXPECT_EQ(vcall_on(Quat(), "xform", { Vector3(1, 2, 3) }), Variant(Vector3(1, 2, 3)));
	Vector3 turned = vcall_on(Quat(0, 0, 0.70710677, 0.70710677), "xform", { Vector3(1, 0, 0) });
	EXPECT_NEAR(turned.x, 0, 1e-6);
	EXPECT_NEAR(turned.y, 1, 1e-6);
	Variant::CallError err;
	EXPECT_EQ(vcall_on(Quat(), "slerp", { Basis(), 0.5 }, &err), Variant(Quat()));
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
}

TEST(VariantCallMath, BasisRows) {
	Basis diag;
	diag.set_axis(0, Vector3(2, 0, 0));
	diag.set_axis(1, Vector3(0, 3, 0));
	diag.set_axis(2, Vector3(0, 0, 4));
	EXPECT_EQ(vcall_on(diag, "determinant"), Variant(24.0));
	EXPECT_EQ(vcall_on(diag, "get_scale"), Variant(Vector3(2, 3, 4)));
	EXPECT_EQ(vcall_on(diag, "tdotx", { Vector3(1, 1, 1) }), Variant(2.0));
	ErrorCapture capture;
	EXPECT_EQ(vcall_on(diag, "get_euler"), Variant(Vector3()));
	EXPECT_EQ(capture.last().text, "Condition ' is_rotation() == false ' is true. returned: euler");

	Basis turn;
	turn.set_axis(0, Vector3(0, 1, 0));
	turn.set_axis(1, Vector3(-1, 0, 0));
	turn.set_axis(2, Vector3(0, 0, 1));
	EXPECT_EQ(vcall_on(turn, "get_orthogonal_index"), Variant(1));
	EXPECT_EQ(vcall_on(Basis(), "get_orthogonal_index"), Variant(0));
}

TEST(VariantCallMath, TransformXformPicksByArgumentType) {
	const Transform t(Basis(), Vector3(1, 2, 3));
	EXPECT_EQ(vcall_on(t, "xform", { Vector3() }), Variant(Vector3(1, 2, 3)));
	EXPECT_EQ(vcall_on(t, "xform_inv", { Vector3(1, 2, 3) }), Variant(Vector3()));
	EXPECT_EQ(vcall_on(t, "xform", { Color(1, 1, 1, 1) }), Variant());
	EXPECT_EQ(vcall_on(t, "xform", { Plane(Vector3(0, 1, 0), 0) }), Variant(Plane(Vector3(0, 1, 0), 2)));
	EXPECT_EQ(vcall_on(t, "xform_inv", { Plane(Vector3(0, 1, 0), 0) }), Variant(Plane(Vector3(0, 1, 0), -2)));
	const ::AABB unit(Vector3(), Vector3(1, 1, 1));
	EXPECT_EQ(vcall_on(t, "xform", { unit }), Variant(::AABB(Vector3(1, 2, 3), Vector3(1, 1, 1))));
	EXPECT_EQ(vcall_on(t, "xform_inv", { ::AABB(Vector3(1, 2, 3), Vector3(1, 1, 1)) }), Variant(unit));
}

TEST(VariantCallMath, InterpolateWithReachesAScaledTarget) {
	Basis rot;
	rot.set_axis_angle(Vector3(0, 0, 1), 0.7);
	const Transform target(rot.scaled(Vector3(2, 2, 2)), Vector3(1, 2, 3));
	Transform reached = vcall_on(Transform(), "interpolate_with", { target, 1.0 });
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_NEAR(reached.basis[i][j], target.basis[i][j], 1e-5);
		}
	}
	EXPECT_EQ(reached.origin, target.origin);
}
