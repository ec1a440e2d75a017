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
