#include "core/math/math_2d.h"

#include "core/ustring.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#define EXPECT_VEC2_NEAR(m_a, m_b)                 \
	do {                                           \
		Vector2 _a = (m_a), _b = (m_b);            \
		EXPECT_NEAR(_a.x, _b.x, 1e-5) << "x";      \
		EXPECT_NEAR(_a.y, _b.y, 1e-5) << "y";      \
	} while (0)

static void expect_xform_near(const Transform2D &p_a, const Transform2D &p_b) {
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_VEC2_NEAR(p_a[i], p_b[i]);
	}
}

// --- Vector2 ---

TEST(Vector2, IsNormalizedComparesSquaredLength) {
	EXPECT_TRUE(Vector2(1, 0).is_normalized());
	EXPECT_TRUE(Vector2(0.6f, 0.8f).is_normalized());
	EXPECT_FALSE(Vector2(1.00001f, 0).is_normalized());
	EXPECT_FALSE(Vector2(0, 0).is_normalized());
}

TEST(Vector2, NormalizeKeepsZeroVector) {
	Vector2 v;
	v.normalize();
	EXPECT_EQ(v, Vector2(0, 0));
	EXPECT_VEC2_NEAR(Vector2(3, 4).normalized(), Vector2(0.6f, 0.8f));
}

TEST(Vector2, AnglesAreSignedAndDirected) {
	EXPECT_FLOAT_EQ(Vector2(1, 0).angle_to(Vector2(0, 1)), (float)(Math_PI / 2));
	EXPECT_FLOAT_EQ(Vector2(0, 1).angle_to(Vector2(1, 0)), (float)(-Math_PI / 2));
	EXPECT_FLOAT_EQ(Vector2(0, 0).angle_to_point(Vector2(1, 0)), (float)Math_PI);
	EXPECT_FLOAT_EQ(Vector2(0, 2).angle(), (float)(Math_PI / 2));
}

TEST(Vector2, ProjectOntoOwnDirection) {
	EXPECT_VEC2_NEAR(Vector2(2, 0).project(Vector2(1, 1)), Vector2(1, 0));
	Vector2 nan = Vector2().project(Vector2(1, 1));
	EXPECT_TRUE(std::isnan(nan.x) && std::isnan(nan.y));
}

TEST(Vector2, SlideReflectBounceWithUnitNormal) {
	ErrorCapture capture;
	Vector2 v(1, 1);
	Vector2 n(0, 1);
	EXPECT_EQ(v.slide(n), Vector2(1, 0));
	EXPECT_EQ(v.reflect(n), Vector2(-1, 1));
	EXPECT_EQ(v.bounce(n), Vector2(1, -1));
	EXPECT_TRUE(capture.errors.empty());
}

TEST(Vector2, NonUnitNormalReportsAndGivesZero) {
	ErrorCapture capture;
	Vector2 v(1, 1);
	Vector2 n(0, 2);
	EXPECT_EQ(v.slide(n), Vector2(0, 0));
	EXPECT_EQ(v.reflect(n), Vector2(0, 0));
	Vector2 bounced = v.bounce(n);
	EXPECT_EQ(str(bounced), "-0, -0");

	ASSERT_EQ(capture.errors.size(), 3u);
	const char *functions[] = { "slide", "reflect", "reflect" };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(capture.errors[i].text, "Condition ' p_normal.is_normalized() == false ' is true. returned: Vector2()");
		EXPECT_EQ(capture.errors[i].function, functions[i]);
		EXPECT_EQ(capture.errors[i].file.substr(capture.errors[i].file.size() - std::string("core/math/math_2d.cpp").size()), "core/math/math_2d.cpp");
	}
}

TEST(Vector2, RoundGoesAwayFromZero) {
	EXPECT_EQ(Vector2(0.5f, -0.5f).round(), Vector2(1, -1));
	EXPECT_EQ(Vector2(2.5f, -2.5f).round(), Vector2(3, -3));
	EXPECT_EQ(Vector2(2.4f, -2.6f).round(), Vector2(2, -3));
	EXPECT_EQ(Vector2(1.5f, -1.5f).floor(), Vector2(1, -2));
	EXPECT_EQ(Vector2(1.5f, -1.5f).ceil(), Vector2(2, -1));
}

TEST(Vector2, ClampedShortensLongVectorsOnly) {
	EXPECT_VEC2_NEAR(Vector2(3, 4).clamped(1), Vector2(0.6f, 0.8f));
	EXPECT_EQ(Vector2(3, 4).clamped(10), Vector2(3, 4));
	EXPECT_EQ(Vector2(0, 0).clamped(-1), Vector2(0, 0));
}

TEST(Vector2, RotatedSnappedAndCross) {
	EXPECT_VEC2_NEAR(Vector2(2, 0).rotated((float)(Math_PI / 2)), Vector2(0, 2));
	EXPECT_EQ(Vector2(7, 7.5f).snapped(Vector2(5, 5)), Vector2(5, 10));
	EXPECT_EQ(Vector2(3.3f, 1).snapped(Vector2(0, 0)), Vector2(3.3f, 1));
	EXPECT_EQ(Vector2(1, 2).cross(Vector2(3, 4)), -2.0f);
	EXPECT_EQ(Vector2(1, 2).cross(3.0f), Vector2(6, -3));
}

TEST(Vector2, CubicInterpolateHitsEndsAndMidpoint) {
	Vector2 pre(-1, 0), a(0, 0), b(1, 1), post(2, 1);
	EXPECT_VEC2_NEAR(a.cubic_interpolate(b, pre, post, 0), a);
	EXPECT_VEC2_NEAR(a.cubic_interpolate(b, pre, post, 1), b);
	// 0.5 * (2a + (b - pre) t + (2 pre - 5a + 4b - post) t^2 + (-pre + 3a - 3b + post) t^3)
	EXPECT_VEC2_NEAR(a.cubic_interpolate(b, pre, post, 0.5f), Vector2(0.5f, 0.5f));
}

TEST(Vector2, OrderingIsByXThenY) {
	EXPECT_TRUE(Vector2(1, 5) < Vector2(2, 0));
	EXPECT_TRUE(Vector2(1, 0) < Vector2(1, 1));
	EXPECT_FALSE(Vector2(1, 1) < Vector2(1, 1));
}

TEST(Vector2, TextUsesShortestNumbers) {
	EXPECT_EQ(str(Vector2(0.5f, -2)), "0.5, -2");
	EXPECT_EQ(str(Vector2(1, 0)), "1, 0");
}

// --- Point2i ---

TEST(Point2i, IntegerArithmeticTruncates) {
	EXPECT_EQ(Point2i(-7, 7) / 2, Point2i(-3, 3));
	EXPECT_EQ(Point2i(-7, 9) / Point2i(2, 4), Point2i(-3, 2));
	EXPECT_EQ(Point2i(1, 2) + Point2i(3, 4), Point2i(4, 6));
	EXPECT_EQ(Point2i(1, 2) - Point2i(3, 4), Point2i(-2, -2));
	EXPECT_EQ(Point2i(2, 3) * Point2i(4, 5), Point2i(8, 15));
	EXPECT_EQ(Point2i(2, 3) * 2, Point2i(4, 6));
	EXPECT_EQ(-Point2i(2, -3), Point2i(-2, 3));
	EXPECT_EQ(Point2i(Vector2(-1.7f, 2.9f)), Point2i(-1, 2));
	EXPECT_TRUE(Point2i(1, 2) != Point2i(1, 3));
}

TEST(Point2i, DivisionThatWouldTrapGivesDefinedValues) {
	EXPECT_EQ(Point2i(5, 6) / 0, Point2i(0, 0));
	EXPECT_EQ(Point2i(5, 6) / Point2i(0, 3), Point2i(0, 2));
	EXPECT_EQ(Point2i(INT32_MIN, 4) / -1, Point2i(INT32_MIN, -4));
}

// --- Rect2 ---

TEST(Rect2, IntersectsSegmentReportsEntryAndNormal) {
	struct Case {
		Vector2 from, to;
		bool hit;
		Vector2 pos, normal;
	};
	const Case cases[] = {
		{ Vector2(-5, 5), Vector2(5, 5), true, Vector2(0, 5), Vector2(-1, 0) },
		{ Vector2(15, 5), Vector2(5, 5), true, Vector2(10, 5), Vector2(1, 0) },
		{ Vector2(5, -5), Vector2(5, 5), true, Vector2(5, 0), Vector2(0, -1) },
		{ Vector2(5, 15), Vector2(5, 5), true, Vector2(5, 10), Vector2(0, 1) },
		{ Vector2(2, 2), Vector2(3, 3), true, Vector2(2, 2), Vector2(0, 0) }, // starts inside
		{ Vector2(-5, 20), Vector2(5, 20), false, Vector2(), Vector2() },
		{ Vector2(-5, 5), Vector2(-1, 5), false, Vector2(), Vector2() }, // stops short
		{ Vector2(-5, 4), Vector2(4, -5), false, Vector2(), Vector2() }, // passes the corner
	};
	Rect2 rect(0, 0, 10, 10);
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.from) + " -> " + str(c.to));
		Vector2 pos(99, 99), normal(99, 99);
		ASSERT_EQ(rect.intersects_segment(c.from, c.to, &pos, &normal), c.hit);
		if (c.hit) {
			EXPECT_VEC2_NEAR(pos, c.pos);
			EXPECT_VEC2_NEAR(normal, c.normal);
		} else {
			// A miss writes neither output.
			EXPECT_EQ(pos, Vector2(99, 99));
			EXPECT_EQ(normal, Vector2(99, 99));
		}
	}
	EXPECT_TRUE(rect.intersects_segment(Vector2(-5, 5), Vector2(5, 5)));
}

TEST(Rect2, TouchingRectanglesDoNotIntersect) {
	Rect2 a(0, 0, 10, 10);
	EXPECT_FALSE(a.intersects(Rect2(10, 0, 5, 5)));
	EXPECT_EQ(a.clip(Rect2(10, 0, 5, 5)), Rect2());
	EXPECT_TRUE(a.intersects(Rect2(9, 9, 5, 5)));
	EXPECT_EQ(a.clip(Rect2(5, -5, 10, 10)), Rect2(5, 0, 5, 5));
}

TEST(Rect2, MergeExpandAndContainment) {
	Rect2 a(0, 0, 10, 10);
	EXPECT_EQ(a.merge(Rect2(5, 5, 10, 2)), Rect2(0, 0, 15, 10));
	EXPECT_EQ(a.expand(Vector2(-2, 12)), Rect2(-2, 0, 12, 12));
	EXPECT_TRUE(a.has_point(Vector2(0, 0)));
	EXPECT_FALSE(a.has_point(Vector2(10, 5)));
	EXPECT_FALSE(a.encloses(a));
	EXPECT_TRUE(a.encloses(Rect2(1, 1, 8, 8)));
	EXPECT_EQ(a.grow(1), Rect2(-1, -1, 12, 12));
	EXPECT_EQ(Rect2(5, 5, -2, -3).abs(), Rect2(3, 2, 2, 3));
	EXPECT_TRUE(Rect2(0, 0, 0, 5).has_no_area());
}

TEST(Rect2, IntersectsTransformedUsesTransformAxes) {
	Rect2 a(0, 0, 10, 10);
	Rect2 unit(0, 0, 2, 2);
	// Rotated by 45 degrees and placed near the corner: overlaps only when
	// the diamond reaches inside.
	Transform2D rot((float)(Math_PI / 4), Vector2(11, 5));
	EXPECT_TRUE(a.intersects_transformed(rot, unit));
	EXPECT_FALSE(a.intersects_transformed(Transform2D(0, Vector2(12, 0)), unit));
	// Touching edges count as apart on this rectangle's axes.
	EXPECT_FALSE(a.intersects_transformed(Transform2D(0, Vector2(10, 0)), unit));
	EXPECT_TRUE(a.intersects_transformed(Transform2D(0, Vector2(9, 9)), unit));
	// The diamond's bounding box overlaps the corner but the diamond does not:
	// the transform's axes separate them.
	Transform2D diamond((float)(Math_PI / 4), Vector2(11.5f, 11.5f));
	EXPECT_FALSE(a.intersects_transformed(diamond, unit));
}

TEST(Rect2i, ClipKeepsTheOverlap) {
	struct Case {
		Rect2i a, b, clipped;
	};
	const Case cases[] = {
		{ Rect2i(0, 0, 4, 4), Rect2i(1, 1, 10, 2), Rect2i(1, 1, 3, 2) },
		{ Rect2i(2, 2, 2, 2), Rect2i(0, 0, 10, 10), Rect2i(2, 2, 2, 2) },
		{ Rect2i(-3, -3, 5, 5), Rect2i(0, 0, 4, 4), Rect2i(0, 0, 2, 2) },
		// Touching gives a zero size at the edge; apart gives all zeros.
		{ Rect2i(0, 0, 4, 4), Rect2i(4, 0, 2, 2), Rect2i(4, 0, 0, 2) },
		{ Rect2i(0, 0, 4, 4), Rect2i(5, 0, 2, 2), Rect2i() },
		{ Rect2i(0, 0, 4, 4), Rect2i(0, -3, 2, 2), Rect2i() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.b.position.x * 100 + c.b.position.y);
		EXPECT_EQ(c.a.clip(c.b), c.clipped);
	}
	EXPECT_EQ(Rect2i(Rect2(1.9, -1.9, 2.5, 3.99)), Rect2i(1, -1, 2, 3));
}

TEST(Rect2, TextIsFourNumbers) {
	EXPECT_EQ(str(Rect2(1, 2, 3, 4)), "1, 2, 3, 4");
}

// --- Transform2D ---

TEST(Transform2D, CompositionAppliesRightOperandFirst) {
	Transform2D move(0, Vector2(1, 0));
	Transform2D turn((float)(Math_PI / 2), Vector2());
	EXPECT_VEC2_NEAR((turn * move).xform(Vector2()), Vector2(0, 1));
	EXPECT_VEC2_NEAR((move * turn).xform(Vector2()), Vector2(1, 0));
	Transform2D t(2, 0, 0, 3, 1, 1);
	EXPECT_EQ(t.xform(Vector2(1, 1)), Vector2(3, 4));
	EXPECT_EQ(t.xform_inv(Vector2(3, 4)), Vector2(4, 9));
	EXPECT_EQ(t.xform(Rect2(0, 0, 1, 1)), Rect2(1, 1, 2, 3));
}

TEST(Transform2D, SetRotationDropsScale) {
	Transform2D t;
	t.scale(Vector2(2, 2));
	t.set_rotation(0.3f);
	EXPECT_NEAR(t.x.length(), 1.0f, 1e-6);
	EXPECT_NEAR(t.y.length(), 1.0f, 1e-6);
	EXPECT_NEAR(t.get_rotation(), 0.3f, 1e-6);
}

TEST(Transform2D, ReflectionShowsAsNegativeYScale) {
	Transform2D flip(1, 0, 0, -1, 0, 0);
	EXPECT_EQ(flip.get_scale(), Vector2(1, -1));
	EXPECT_FLOAT_EQ(flip.get_rotation(), 0);

	Transform2D turned_flip(0, -1, -1, 0, 0, 0);
	EXPECT_VEC2_NEAR(turned_flip.get_scale(), Vector2(1, -1));
	EXPECT_FLOAT_EQ(turned_flip.get_rotation(), (float)(Math_PI / 2));

	// A zero determinant takes the negative sign too.
	EXPECT_EQ(Transform2D(1, 0, 1, 0, 0, 0).get_scale().y, -1.0f);
}

TEST(Transform2D, RotateTurnsOriginTranslateFollowsOwnAxes) {
	Transform2D t(0, Vector2(1, 0));
	t.rotate((float)(Math_PI / 2));
	EXPECT_VEC2_NEAR(t.origin, Vector2(0, 1));
	t.translate(Vector2(1, 0));
	EXPECT_VEC2_NEAR(t.origin, Vector2(0, 2));
	EXPECT_VEC2_NEAR(t.translated(Vector2(0, 1)).origin, Vector2(-1, 2));
	EXPECT_EQ(t.untranslated().origin, Vector2());
}

TEST(Transform2D, ScaleActsInParentAxes) {
	Transform2D t(1, 2, 3, 4, 5, 6);
	EXPECT_EQ(t.scaled(Vector2(2, 10)), Transform2D(2, 20, 6, 40, 10, 60));
	EXPECT_EQ(t.basis_scaled(Vector2(2, 10)), Transform2D(2, 20, 6, 40, 5, 6));
}

TEST(Transform2D, AffineInverseUndoesScale) {
	Transform2D t;
	t.scale(Vector2(2, 4));
	t.origin = Vector2(2, 4);
	Transform2D inv = t.affine_inverse();
	expect_xform_near(inv, Transform2D(0.5f, 0, 0, 0.25f, -1, -1));
	expect_xform_near(t * inv, Transform2D());
	// The transposing inverse is only right for rotations.
	EXPECT_NE(t.inverse(), inv);

	Transform2D r(0.7f, Vector2(3, -2));
	expect_xform_near(r.inverse() * r, Transform2D());
}

TEST(Transform2D, SingularAffineInvertReportsAndKeepsTransform) {
	ErrorCapture capture;
	Transform2D t(1, 2, 2, 4, 5, 6);
	EXPECT_EQ(t.affine_inverse(), t);
	t.affine_invert();
	EXPECT_EQ(t, Transform2D(1, 2, 2, 4, 5, 6));
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' det == 0 ' is true.");
	EXPECT_EQ(capture.errors[0].function, "affine_invert");
}

TEST(Transform2D, OrthonormalizeIsGramSchmidt) {
	Transform2D t(2, 0, 1, 3, 4, 5);
	Transform2D o = t.orthonormalized();
	expect_xform_near(o, Transform2D(1, 0, 0, 1, 4, 5));
}

TEST(Transform2D, InterpolateWithBlendsRotationScaleAndOrigin) {
	Transform2D a(0, Vector2(0, 0));
	Transform2D b((float)(Math_PI / 2), Vector2(2, 4));
	b.scale_basis(Vector2(3, 3));

	Transform2D mid = a.interpolate_with(b, 0.5f);
	EXPECT_NEAR(mid.get_rotation(), Math_PI / 4, 1e-5);
	EXPECT_VEC2_NEAR(mid.get_scale(), Vector2(2, 2));
	EXPECT_VEC2_NEAR(mid.origin, Vector2(1, 2));

	expect_xform_near(a.interpolate_with(b, 0), a);
	expect_xform_near(a.interpolate_with(b, 1), b);

	// Nearly equal rotations take the linear path.
	Transform2D c(0.001f, Vector2());
	EXPECT_NEAR(a.interpolate_with(c, 0.5f).get_rotation(), 0.0005f, 1e-6);
}

TEST(Transform2D, TextIsSixNumbers) {
	EXPECT_EQ(str(Transform2D()), "1, 0, 0, 1, 0, 0");
	EXPECT_EQ(str(Transform2D(1, 2, 3, 4, 5.5f, -6)), "1, 2, 3, 4, 5.5, -6");
}
