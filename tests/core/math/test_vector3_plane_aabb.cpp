#include "core/math/aabb.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"

#include "math3d_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

// --- Vector3 ---

TEST(Vector3, TextJoinsComponents) {
	EXPECT_EQ(str(Vector3(1, 0.5, -2)), "1, 0.5, -2");
	EXPECT_EQ(str(Vector3()), "0, 0, 0");
}

TEST(Vector3, MinAndMaxAxisFollowTheirTieRules) {
	struct Case {
		Vector3 v;
		int min, max;
	};
	const Case cases[] = {
		{ Vector3(1, 1, 1), 2, 0 },
		{ Vector3(1, 1, 2), 1, 2 },
		{ Vector3(1, 2, 3), 0, 2 },
		{ Vector3(3, 2, 1), 2, 0 },
		{ Vector3(2, 1, 3), 1, 2 },
		{ Vector3(1, 3, 2), 0, 1 },
		{ Vector3(2, 2, 1), 2, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.v));
		EXPECT_EQ(c.v.min_axis(), c.min);
		EXPECT_EQ(c.v.max_axis(), c.max);
	}
}

TEST(Vector3, IsNormalizedUsesSquaredLengthTolerance) {
	EXPECT_TRUE(Vector3(0, 1, 0).is_normalized());
	EXPECT_TRUE(Vector3(std::sqrt(1 + 0.8 * MATH_TOLERANCE), 0, 0).is_normalized());
	EXPECT_FALSE(Vector3(std::sqrt(1 + 2 * MATH_TOLERANCE), 0, 0).is_normalized());
	EXPECT_FALSE(Vector3().is_normalized());
}

TEST(Vector3, NormalizeKeepsZeroVectorSilently) {
	ErrorCapture capture;
	Vector3 v;
	v.normalize();
	EXPECT_EQ(v, Vector3());
	EXPECT_VEC3_NEAR(Vector3(0, 3, 4).normalized(), Vector3(0, 0.6, 0.8), 1e-6);
	EXPECT_TRUE(capture.errors.empty());
}

TEST(Vector3, AxisAccessOutOfRangeReportsIndexError) {
	ErrorCapture capture;
	Vector3 v(1, 2, 3);
	EXPECT_EQ(v.get_axis(2), 3);
	EXPECT_EQ(v.get_axis(3), 0);
	v.set_axis(-1, 9);
	EXPECT_EQ(v, Vector3(1, 2, 3));
	v.set_axis(1, 9);
	EXPECT_EQ(v, Vector3(1, 9, 3));

	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Index p_axis=3 out of size (3=3)");
	EXPECT_EQ(capture.errors[0].function, "get_axis");
	EXPECT_EQ(capture.errors[0].file, "core/math/vector3.cpp");
	EXPECT_EQ(capture.errors[1].text, "Index p_axis=-1 out of size (3=3)");
	EXPECT_EQ(capture.errors[1].function, "set_axis");
}

TEST(Vector3, SlideReflectBounceWithUnitNormal) {
	Vector3 v(1, 1, 2);
	Vector3 n(0, 1, 0);
	EXPECT_EQ(v.slide(n), Vector3(1, 0, 2));
	EXPECT_EQ(v.reflect(n), Vector3(-1, 1, -2));
	EXPECT_EQ(v.bounce(n), Vector3(1, -1, 2));
}

TEST(Vector3, SlideReflectBounceRefuseNonUnitNormal) {
	ErrorCapture capture;
	Vector3 v(1, 1, 2);
	Vector3 n(0, 2, 0);
	EXPECT_EQ(v.slide(n), Vector3());
	EXPECT_EQ(v.reflect(n), Vector3());
	EXPECT_EQ(v.bounce(n), Vector3());

	ASSERT_EQ(capture.errors.size(), 3u);
	const char *functions[] = { "slide", "reflect", "reflect" };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(capture.errors[i].text, "Condition ' p_normal.is_normalized() == false ' is true. returned: Vector3()");
		EXPECT_EQ(capture.errors[i].function, functions[i]);
		EXPECT_EQ(capture.errors[i].file, "core/math/vector3.h");
	}
}

TEST(Vector3, CubicInterpolateHitsEndsAndFollowsLine) {
	Vector3 pre(-1, 0, 0), a(0, 0, 0), b(1, 2, 0), post(2, 4, 0);
	EXPECT_VEC3_NEAR(a.cubic_interpolate(b, pre, post, 0), a, 1e-6);
	EXPECT_VEC3_NEAR(a.cubic_interpolate(b, pre, post, 1), b, 1e-6);

	// Evenly spaced points on a line give the straight midpoint.
	Vector3 line_pre(-1, -1, -1), line_post(2, 2, 2);
	EXPECT_VEC3_NEAR(a.cubic_interpolate(Vector3(1, 1, 1), line_pre, line_post, 0.5), Vector3(0.5, 0.5, 0.5), 1e-6);
}

TEST(Vector3, CubicInterpolatenRescalesOuterPoints) {
	// A far-off pre point bends the plain spline; the rescaled one moves it to
	// the middle segment's length, which makes the spacing even again.
	Vector3 a(0, 0, 0), b(1, 0, 0), far_pre(-10, 0, 0), post(2, 0, 0);
	EXPECT_NEAR(a.cubic_interpolaten(b, far_pre, post, 0.5).x, 0.5, 1e-6);
	EXPECT_GT(std::fabs(a.cubic_interpolate(b, far_pre, post, 0.5).x - 0.5), 0.1);

	// Coincident outer points stay where they are.
	EXPECT_VEC3_NEAR(a.cubic_interpolaten(b, a, b, 0.5), a.cubic_interpolate(b, a, b, 0.5), 1e-6);
}

TEST(Vector3, SnappedRoundsEachComponentToItsStep) {
	EXPECT_VEC3_NEAR(Vector3(1.26, -0.74, 5.3).snapped(Vector3(0.5, 0.5, 0)), Vector3(1.5, -0.5, 5.3), 1e-6);
	Vector3 v(7, 7.5, -2.5);
	v.snap(Vector3(5, 5, 5));
	EXPECT_EQ(v, Vector3(5, 10, 0));
}

TEST(Vector3, RotatedTurnsAboutUnitAxis) {
	EXPECT_VEC3_NEAR(Vector3(1, 0, 0).rotated(Vector3(0, 0, 1), Math_PI / 2), Vector3(0, 1, 0), 1e-6);
	EXPECT_VEC3_NEAR(Vector3(0, 1, 0).rotated(Vector3(1, 0, 0), Math_PI / 2), Vector3(0, 0, 1), 1e-6);
}

TEST(Vector3, RotatedAboutNonUnitAxisGivesZero) {
	ErrorCapture capture;
	EXPECT_EQ(Vector3(1, 2, 3).rotated(Vector3(0, 0, 2), 1), Vector3());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' p_axis.is_normalized() == false ' is true.");
	EXPECT_EQ(capture.errors[0].function, "set_axis_angle");
	EXPECT_EQ(capture.errors[0].file, "core/math/matrix3.cpp");
}

TEST(Vector3, OuterAndDiagonalBuildBases) {
	EXPECT_EQ(Vector3(1, 2, 3).outer(Vector3(4, 5, 6)), Basis(4, 5, 6, 8, 10, 12, 12, 15, 18));
	EXPECT_EQ(Vector3(1, 2, 3).to_diagonal_matrix(), Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));
}

TEST(Vector3, ComponentRoundingAndAngles) {
	EXPECT_EQ(Vector3(0.5, -0.5, 2.5).round(), Vector3(1, -1, 3));
	EXPECT_EQ(Vector3(1.5, -1.5, 0).floor(), Vector3(1, -2, 0));
	EXPECT_EQ(Vector3(1.5, -1.5, 0).ceil(), Vector3(2, -1, 0));
	EXPECT_EQ(Vector3(-1, 2, -3).abs(), Vector3(1, 2, 3));
	EXPECT_FLOAT_EQ(Vector3(1, 0, 0).angle_to(Vector3(0, 0, 5)), (float)(Math_PI / 2));
	EXPECT_FLOAT_EQ(Vector3(1, 2, 2).distance_to(Vector3()), 3);
	Vector3 inv = Vector3(2, 0, -4).inverse();
	EXPECT_EQ(inv.x, 0.5f);
	EXPECT_TRUE(std::isinf(inv.y));
	EXPECT_EQ(inv.z, -0.25f);
}

TEST(Vector3, OrderingIsByXThenYThenZ) {
	EXPECT_TRUE(Vector3(1, 9, 9) < Vector3(2, 0, 0));
	EXPECT_TRUE(Vector3(1, 1, 9) < Vector3(1, 2, 0));
	EXPECT_TRUE(Vector3(1, 1, 1) < Vector3(1, 1, 2));
	EXPECT_FALSE(Vector3(1, 1, 1) < Vector3(1, 1, 1));
	EXPECT_TRUE(Vector3(1, 1, 1) <= Vector3(1, 1, 1));
	EXPECT_TRUE(Vector3(1, 1, 2) > Vector3(1, 1, 1));
}

// --- Plane ---

TEST(Plane, TextIsNormalThenDistance) {
	EXPECT_EQ(str(Plane(Vector3(0, 1, 0), 2)), "0, 1, 0, 2");
}

TEST(Plane, ThreePointsFollowWinding) {
	Vector3 p1(0, 0, 2), p2(1, 0, 2), p3(0, 1, 2);
	Plane cw(p1, p2, p3);
	EXPECT_EQ(cw.normal, Vector3(0, 0, -1));
	EXPECT_EQ(cw.d, -2);
	Plane ccw(p1, p2, p3, COUNTERCLOCKWISE);
	EXPECT_EQ(ccw.normal, Vector3(0, 0, 1));
	EXPECT_EQ(ccw.d, 2);
	Plane collinear(p1, p2, Vector3(2, 0, 2));
	EXPECT_EQ(collinear, Plane(0, 0, 0, 0));
}

TEST(Plane, NormalizeScalesDistanceAndZeroesDegenerate) {
	Plane p(0, 3, 4, 10);
	p.normalize();
	EXPECT_VEC3_NEAR(p.normal, Vector3(0, 0.6, 0.8), 1e-6);
	EXPECT_FLOAT_EQ(p.d, 2);
	EXPECT_EQ(Plane(0, 0, 0, 5).normalized(), Plane(0, 0, 0, 0));
}

TEST(Plane, PointQueries) {
	Plane p(Vector3(0, 1, 0), 2);
	EXPECT_FLOAT_EQ(p.distance_to(Vector3(5, 5, 5)), 3);
	EXPECT_TRUE(p.is_point_over(Vector3(0, 2.5, 0)));
	EXPECT_FALSE(p.is_point_over(Vector3(0, 2, 0)));
	EXPECT_TRUE(p.has_point(Vector3(3, 2.000005, 1)));
	EXPECT_FALSE(p.has_point(Vector3(3, 2.0001, 1)));
	EXPECT_TRUE(p.has_point(Vector3(3, 2.0001, 1), 0.001));
	EXPECT_EQ(p.project(Vector3(1, 7, 3)), Vector3(1, 2, 3));
	EXPECT_EQ(p.get_any_point(), Vector3(0, 2, 0));
	EXPECT_EQ(p.center(), Vector3(0, 2, 0));
}

TEST(Plane, AnyPerpendicularNormalIsUnitAndPerpendicular) {
	const Vector3 normals[] = { Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1), Vector3(1, 1, 1).normalized(), Vector3(0.995, 0.0998749, 0) };
	for (const Vector3 &n : normals) {
		SCOPED_TRACE(str(n));
		Vector3 p = Plane(n, 0).get_any_perpendicular_normal();
		EXPECT_NEAR(p.length(), 1, 1e-5);
		EXPECT_NEAR(p.dot(n), 0, 1e-5);
	}
	// A normal along x avoids the x candidate.
	EXPECT_EQ(Plane(Vector3(1, 0, 0), 0).get_any_perpendicular_normal(), Vector3(0, 1, 0));
	EXPECT_EQ(Plane(Vector3(0, 0, 1), 0).get_any_perpendicular_normal(), Vector3(1, 0, 0));
}

TEST(Plane, IntersectThreeMeetsInOnePoint) {
	Plane px(Vector3(1, 0, 0), 1), py(Vector3(0, 1, 0), 2), pz(Vector3(0, 0, 1), 3);
	Vector3 r;
	ASSERT_TRUE(px.intersect_3(py, pz, &r));
	EXPECT_VEC3_NEAR(r, Vector3(1, 2, 3), 1e-6);
	EXPECT_TRUE(px.intersect_3(py, pz));
	EXPECT_FALSE(px.intersect_3(Plane(Vector3(1, 0, 0), 5), pz, &r));
}

TEST(Plane, IntersectsRayCountsStartOnPlane) {
	Plane p(Vector3(0, 1, 0), 2);
	Vector3 r(9, 9, 9);
	ASSERT_TRUE(p.intersects_ray(Vector3(1, 5, 1), Vector3(0, -1, 0), &r));
	EXPECT_VEC3_NEAR(r, Vector3(1, 2, 1), 1e-6);
	ASSERT_TRUE(p.intersects_ray(Vector3(1, 2, 1), Vector3(0, 1, 0), &r));
	EXPECT_EQ(r, Vector3(1, 2, 1));
	EXPECT_FALSE(p.intersects_ray(Vector3(1, 5, 1), Vector3(0, 1, 0), &r)); // Behind.
	EXPECT_FALSE(p.intersects_ray(Vector3(1, 5, 1), Vector3(1, 0, 0), &r)); // Parallel.
}

TEST(Plane, IntersectsSegmentIncludesEndsWithTolerance) {
	Plane p(Vector3(0, 1, 0), 0);
	Vector3 r;
	ASSERT_TRUE(p.intersects_segment(Vector3(0, 1, 0), Vector3(2, -1, 0), &r));
	EXPECT_VEC3_NEAR(r, Vector3(1, 0, 0), 1e-6);

	// The end stops short by half the tolerance times the length: still a hit,
	// at the crossing just beyond the end.
	real_t short_by = 0.5 * MATH_TOLERANCE * 2;
	ASSERT_TRUE(p.intersects_segment(Vector3(0, 2, 0), Vector3(0, short_by, 0), &r));
	EXPECT_NEAR(r.y, 0, 1e-6);

	EXPECT_FALSE(p.intersects_segment(Vector3(0, 2, 0), Vector3(0, 0.1, 0), &r));
	EXPECT_FALSE(p.intersects_segment(Vector3(0, 2, 0), Vector3(1, 2, 0), &r));
}

TEST(Plane, IsAlmostLikeUsesBothBounds) {
	Plane p(Vector3(0, 1, 0), 1);
	EXPECT_TRUE(p.is_almost_like(Plane(Vector3(0, 1, 0), 1.00005)));
	EXPECT_FALSE(p.is_almost_like(Plane(Vector3(0, 1, 0), 1.001)));
	EXPECT_FALSE(p.is_almost_like(Plane(Vector3(0, 1, 0.1).normalized(), 1)));
}

// --- AABB ---

TEST(AABB, TextIsPositionThenSize) {
	EXPECT_EQ(str(AABB(Vector3(), Vector3(1, 2, 3))), "0, 0, 0 - 1, 2, 3");
}

TEST(AABB, AreaAndFlatness) {
	EXPECT_EQ(AABB(Vector3(), Vector3(2, 3, 4)).get_area(), 24);
	EXPECT_EQ(AABB(Vector3(), Vector3(-2, 3, 4)).get_area(), -24);
	EXPECT_TRUE(AABB(Vector3(), Vector3(1, 0, 1)).has_no_area());
	EXPECT_FALSE(AABB(Vector3(), Vector3(1, 0, 1)).has_no_surface());
	EXPECT_TRUE(AABB(Vector3(), Vector3(0, 0, -1)).has_no_surface());
	EXPECT_FALSE(AABB(Vector3(), Vector3(1, 1, 1)).has_no_area());
}

TEST(AABB, BoxesSharingAFace) {
	AABB a(Vector3(0, 0, 0), Vector3(1, 1, 1));
	AABB b(Vector3(1, 0, 0), Vector3(1, 1, 1));
	EXPECT_FALSE(a.intersects(b));
	EXPECT_FALSE(b.intersects(a));
	EXPECT_TRUE(a.intersects_inclusive(b));
	EXPECT_EQ(a.intersection(b), AABB(Vector3(1, 0, 0), Vector3(0, 1, 1)));
	EXPECT_TRUE(a.has_point(Vector3(1, 0.5, 0.5)));
	EXPECT_TRUE(b.has_point(Vector3(1, 0.5, 0.5)));

	AABB apart(Vector3(3, 0, 0), Vector3(1, 1, 1));
	EXPECT_EQ(a.intersection(apart), AABB());
	EXPECT_FALSE(a.intersects_inclusive(apart));
	EXPECT_TRUE(a.intersects(AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1))));
	EXPECT_EQ(a.intersection(AABB(Vector3(0.5, 0.5, 0.5), Vector3(1, 1, 1))), AABB(Vector3(0.5, 0.5, 0.5), Vector3(0.5, 0.5, 0.5)));
}

TEST(AABB, EnclosesIsStrictOnMaximumSides) {
	AABB a(Vector3(0, 0, 0), Vector3(2, 2, 2));
	EXPECT_FALSE(a.encloses(a));
	EXPECT_TRUE(a.encloses(AABB(Vector3(0, 0, 0), Vector3(1, 1, 1))));
	EXPECT_FALSE(a.encloses(AABB(Vector3(-0.5, 0, 0), Vector3(1, 1, 1))));
	EXPECT_FALSE(a.encloses(AABB(Vector3(1, 1, 1), Vector3(1, 0.5, 0.5))));
}

TEST(AABB, MergeCountsZeroSizeBoxPosition) {
	AABB a(Vector3(1, 1, 1), Vector3(1, 1, 1));
	EXPECT_EQ(a.merge(AABB()), AABB(Vector3(0, 0, 0), Vector3(2, 2, 2)));
	a.merge_with(AABB(Vector3(-1, 3, 1), Vector3(1, 1, 1)));
	EXPECT_EQ(a, AABB(Vector3(-1, 1, 1), Vector3(3, 3, 1)));
}

TEST(AABB, ExpandAndGrow) {
	AABB a(Vector3(0, 0, 0), Vector3(1, 1, 1));
	EXPECT_EQ(a.expand(Vector3(2, -1, 0.5)), AABB(Vector3(0, -1, 0), Vector3(2, 2, 1)));
	EXPECT_EQ(a.grow(0.5), AABB(Vector3(-0.5, -0.5, -0.5), Vector3(2, 2, 2)));
	EXPECT_EQ(a.grow(-0.25), AABB(Vector3(0.25, 0.25, 0.25), Vector3(0.5, 0.5, 0.5)));
}

TEST(AABB, SegmentFromInsideHitsAtStart) {
	AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
	Vector3 clip(9, 9, 9), normal(9, 9, 9);
	ASSERT_TRUE(box.intersects_segment(Vector3(1, 1, 1), Vector3(5, 1, 1), &clip, &normal));
	EXPECT_EQ(clip, Vector3(1, 1, 1));
	EXPECT_EQ(normal, Vector3());
}

TEST(AABB, SegmentEntryPointAndNormal) {
	AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
	struct Case {
		Vector3 from, to;
		bool hit;
		Vector3 clip, normal;
	};
	const Case cases[] = {
		{ Vector3(-2, 1, 1), Vector3(1, 1, 1), true, Vector3(0, 1, 1), Vector3(-1, 0, 0) },
		{ Vector3(1, 4, 1), Vector3(1, 0, 1), true, Vector3(1, 2, 1), Vector3(0, 1, 0) },
		{ Vector3(1, 1, -4), Vector3(1, 1, 4), true, Vector3(1, 1, 0), Vector3(0, 0, -1) },
		// Lying in a face plane counts as a hit.
		{ Vector3(-1, 2, 1), Vector3(3, 2, 1), true, Vector3(0, 2, 1), Vector3(-1, 0, 0) },
		{ Vector3(-2, 1, 1), Vector3(-1, 1, 1), false, Vector3(), Vector3() },
		{ Vector3(-2, 3, 1), Vector3(3, 3, 1), false, Vector3(), Vector3() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.from) + " -> " + str(c.to));
		Vector3 clip, normal;
		ASSERT_EQ(box.intersects_segment(c.from, c.to, &clip, &normal), c.hit);
		if (c.hit) {
			EXPECT_VEC3_NEAR(clip, c.clip, 1e-6);
			EXPECT_EQ(normal, c.normal);
		}
	}
	EXPECT_TRUE(box.intersects_segment(Vector3(-2, 1, 1), Vector3(1, 1, 1)));
}

TEST(AABB, RayEntryBehindStartAndInside) {
	AABB box(Vector3(0, 0, 0), Vector3(2, 2, 2));
	Vector3 clip, normal;
	ASSERT_TRUE(box.intersects_ray(Vector3(-3, 1, 1), Vector3(1, 0, 0), &clip, &normal));
	EXPECT_VEC3_NEAR(clip, Vector3(0, 1, 1), 1e-6);
	EXPECT_EQ(normal, Vector3(-1, 0, 0));

	ASSERT_TRUE(box.intersects_ray(Vector3(1, 5, 1), Vector3(0, -2, 0), &clip, &normal));
	EXPECT_VEC3_NEAR(clip, Vector3(1, 2, 1), 1e-6);
	EXPECT_EQ(normal, Vector3(0, 1, 0));

	// The line crosses the box behind the start.
	EXPECT_FALSE(box.intersects_ray(Vector3(5, 1, 1), Vector3(1, 0, 0)));
	// A zero direction component only checks the start's slab.
	EXPECT_FALSE(box.intersects_ray(Vector3(-3, 3, 1), Vector3(1, 0, 0)));
	EXPECT_TRUE(box.intersects_ray(Vector3(1, 1, 1), Vector3(0, 0, 0)));

	// From inside: true, the entry point lies behind the start.
	ASSERT_TRUE(box.intersects_ray(Vector3(1, 1, 1), Vector3(1, 0, 0), &clip, &normal));
	EXPECT_VEC3_NEAR(clip, Vector3(0, 1, 1), 1e-6);
}

TEST(AABB, PlaneAndConvexShapeOverlap) {
	AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
	EXPECT_TRUE(box.intersects_plane(Plane(Vector3(1, 0, 0), 0.5)));
	EXPECT_TRUE(box.intersects_plane(Plane(Vector3(1, 0, 0), 0))); // Touching corners count as under.
	EXPECT_FALSE(box.intersects_plane(Plane(Vector3(1, 0, 0), 1)));
	EXPECT_FALSE(box.intersects_plane(Plane(Vector3(1, 0, 0), 2)));

	// The cube -1..1 with outward normals.
	const Plane cube[] = {
		Plane(Vector3(1, 0, 0), 1), Plane(Vector3(-1, 0, 0), 1),
		Plane(Vector3(0, 1, 0), 1), Plane(Vector3(0, -1, 0), 1),
		Plane(Vector3(0, 0, 1), 1), Plane(Vector3(0, 0, -1), 1),
	};
	EXPECT_TRUE(box.intersects_convex_shape(cube, 6));
	EXPECT_FALSE(AABB(Vector3(1.5, 0, 0), Vector3(1, 1, 1)).intersects_convex_shape(cube, 6));
	EXPECT_TRUE(AABB(Vector3(0.5, 0, 0), Vector3(1, 1, 1)).intersects_convex_shape(cube, 6));
	EXPECT_TRUE(AABB(Vector3(9, 9, 9), Vector3(1, 1, 1)).intersects_convex_shape(cube, 0));
}

TEST(AABB, SupportAndEndpoints) {
	AABB box(Vector3(1, 2, 3), Vector3(1, 1, 1));
	EXPECT_EQ(box.get_support(Vector3(1, -1, 0)), Vector3(1, 3, 4));
	EXPECT_EQ(box.get_endpoint(0), Vector3(1, 2, 3));
	EXPECT_EQ(box.get_endpoint(4), Vector3(2, 2, 3));
	EXPECT_EQ(box.get_endpoint(2), Vector3(1, 3, 3));
	EXPECT_EQ(box.get_endpoint(1), Vector3(1, 2, 4));
	EXPECT_EQ(box.get_endpoint(7), Vector3(2, 3, 4));

	ErrorCapture capture;
	EXPECT_EQ(box.get_endpoint(8), Vector3());
	EXPECT_EQ(box.get_endpoint(-1), Vector3());
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Vector3()");
	EXPECT_EQ(capture.errors[0].function, "get_endpoint");
	EXPECT_EQ(capture.errors[0].file, "core/math/aabb.h");
}

TEST(AABB, EdgesFollowTheTable) {
	AABB box(Vector3(0, 0, 0), Vector3(1, 2, 3));
	Vector3 from, to;
	box.get_edge(0, from, to);
	EXPECT_EQ(from, Vector3(1, 0, 0));
	EXPECT_EQ(to, Vector3(0, 0, 0));
	box.get_edge(5, from, to);
	EXPECT_EQ(from, Vector3(1, 2, 0));
	EXPECT_EQ(to, Vector3(1, 2, 3));
	box.get_edge(8, from, to);
	EXPECT_EQ(from, Vector3(0, 0, 3));
	EXPECT_EQ(to, Vector3(0, 2, 3));

	// Twelve distinct edges, each along one axis: 0-7 along x or z, 8-11 along y.
	std::set<std::pair<Vector3, Vector3>> seen;
	for (int i = 0; i < 12; i++) {
		SCOPED_TRACE(i);
		box.get_edge(i, from, to);
		Vector3 d = (to - from).abs();
		int changed = (d.x != 0) + (d.y != 0) + (d.z != 0);
		EXPECT_EQ(changed, 1);
		EXPECT_EQ(d.y != 0, i >= 8);
		seen.insert(from < to ? std::make_pair(from, to) : std::make_pair(to, from));
	}
	EXPECT_EQ(seen.size(), 12u);
}

TEST(AABB, EdgeOutOfRangeLeavesOutputs) {
	ErrorCapture capture;
	AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
	Vector3 from(7, 7, 7), to(8, 8, 8);
	box.get_edge(12, from, to);
	EXPECT_EQ(from, Vector3(7, 7, 7));
	EXPECT_EQ(to, Vector3(8, 8, 8));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Index p_edge=12 out of size (12=12)");
	EXPECT_EQ(capture.errors[0].function, "get_edge");
	EXPECT_EQ(capture.errors[0].file, "core/math/aabb.cpp");
}

TEST(AABB, LongestAndShortestAxisTiesGoLow) {
	struct Case {
		Vector3 size;
		int longest, shortest;
	};
	const Case cases[] = {
		{ Vector3(1, 1, 1), 0, 0 },
		{ Vector3(1, 3, 3), 1, 0 },
		{ Vector3(3, 1, 1), 0, 1 },
		{ Vector3(2, 1, 5), 2, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.size));
		AABB box(Vector3(), c.size);
		EXPECT_EQ(box.get_longest_axis_index(), c.longest);
		EXPECT_EQ(box.get_shortest_axis_index(), c.shortest);
		Vector3 longest;
		longest[c.longest] = 1;
		EXPECT_EQ(box.get_longest_axis(), longest);
		EXPECT_EQ(box.get_longest_axis_size(), c.size[c.longest]);
		EXPECT_EQ(box.get_shortest_axis_size(), c.size[c.shortest]);
	}
}
