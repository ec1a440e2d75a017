#include "core/math/face3.h"

#include "core/math/transform.h"
#include "math3d_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

// The unit right triangle in the z = 0 plane.
static const Face3 unit_face(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));

TEST(Face3, TextListsNineNumbers) {
	EXPECT_EQ(str(Face3(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9.5))), "1, 2, 3, 4, 5, 6, 7, 8, 9.5");
}

TEST(Face3, AreaIsTwiceTheTriangle) {
	EXPECT_FLOAT_EQ(unit_face.get_area(), 1);
	EXPECT_VEC3_NEAR(unit_face.get_median_point(), Vector3(1.0 / 3, 1.0 / 3, 0), 1e-6);
	EXPECT_EQ(unit_face.get_plane().normal, Vector3(0, 0, -1));
	EXPECT_EQ(unit_face.get_plane(COUNTERCLOCKWISE).normal, Vector3(0, 0, 1));
}

TEST(Face3, DegenerateBelowSquaredTolerance) {
	EXPECT_FALSE(unit_face.is_degenerate());
	EXPECT_TRUE(Face3(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2)).is_degenerate());
	EXPECT_TRUE(Face3(Vector3(0, 0, 0), Vector3(1e-3, 0, 0), Vector3(0, 1e-3, 0)).is_degenerate());
	EXPECT_FALSE(Face3(Vector3(0, 0, 0), Vector3(1e-2, 0, 0), Vector3(0, 1e-2, 0)).is_degenerate());
}

TEST(Face3, ClockDirectionIsSeenFromOrigin) {
	Vector3 a(0, 0, 1), b(1, 0, 1), c(0, 1, 1);
	EXPECT_EQ(Face3(a, b, c).get_clock_dir(), CLOCKWISE);
	EXPECT_EQ(Face3(a, c, b).get_clock_dir(), COUNTERCLOCKWISE);
	// The same winding on the other side of the origin reads the other way.
	Vector3 offset(0, 0, -2);
	EXPECT_EQ(Face3(a + offset, b + offset, c + offset).get_clock_dir(), COUNTERCLOCKWISE);
}

TEST(Face3, RayHitsOnlyInFront) {
	Vector3 hit;
	ASSERT_TRUE(unit_face.intersects_ray(Vector3(0.2, 0.2, 1), Vector3(0, 0, -2), &hit));
	EXPECT_VEC3_NEAR(hit, Vector3(0.2, 0.2, 0), 1e-6);
	EXPECT_TRUE(unit_face.intersects_ray(Vector3(0.2, 0.2, 1), Vector3(0, 0, -1)));
	EXPECT_FALSE(unit_face.intersects_ray(Vector3(0.2, 0.2, -1), Vector3(0, 0, -1))); // Behind.
	EXPECT_FALSE(unit_face.intersects_ray(Vector3(0.2, 0.2, 5e-6), Vector3(0, 0, -1))); // Touching.
	EXPECT_FALSE(unit_face.intersects_ray(Vector3(0.8, 0.8, 1), Vector3(0, 0, -1))); // Outside.
	EXPECT_FALSE(unit_face.intersects_ray(Vector3(0.2, 0.2, 1), Vector3(1, 0, 0))); // Parallel.
}

TEST(Face3, SegmentEndingOnTheFaceHits) {
	Vector3 hit;
	ASSERT_TRUE(unit_face.intersects_segment(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, 0), &hit));
	EXPECT_EQ(hit, Vector3(0.2, 0.2, 0));
	EXPECT_FALSE(unit_face.intersects_segment(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, 0.5)));
	EXPECT_TRUE(unit_face.intersects_segment(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, -1)));
}

TEST(Face3, SplitOneOverTwoUnder) {
	Vector3 v0(0, 1, 0), v1(-1, -1, 0), v2(1, -1, 0);
	Face3 face(v0, v1, v2);
	Face3 faces[3];
	bool over[3];
	ASSERT_EQ(face.split_by_plane(Plane(Vector3(0, 1, 0), 0), faces, over), 3);

	Vector3 i01(-0.5, 0, 0), i20(0.5, 0, 0);
	const Face3 expected[3] = { Face3(v0, i01, i20), Face3(i01, v1, v2), Face3(v2, i20, i01) };
	const bool expected_over[3] = { true, false, false };
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		for (int j = 0; j < 3; j++) {
			EXPECT_VEC3_NEAR(faces[i].vertices[j], expected[i].vertices[j], 1e-6);
		}
		EXPECT_EQ(over[i], expected_over[i]);
	}
}

TEST(Face3, SplitWithVertexOnPlaneRepeatsIt) {
	Vector3 v0(0, 0, 0), v1(1, 1, 0), v2(-1, 1, 0);
	Face3 faces[3];
	bool over[3] = { false, false, false };
	ASSERT_EQ(Face3(v0, v1, v2).split_by_plane(Plane(Vector3(0, 1, 0), 0), faces, over), 2);
	EXPECT_EQ(faces[0].vertices[0], v0);
	EXPECT_EQ(faces[0].vertices[2], v2);
	EXPECT_EQ(faces[1].vertices[0], v2);
	EXPECT_VEC3_NEAR(faces[1].vertices[1], v0, 1e-6);
	EXPECT_EQ(faces[1].vertices[2], v0);
	EXPECT_TRUE(over[0] && over[1]);
}

TEST(Face3, SplitRefusals) {
	ErrorCapture capture;
	Face3 faces[3] = { unit_face, unit_face, unit_face };
	bool over[3] = { true, true, true };
	Plane y0(Vector3(0, 1, 0), 0);

	// V0 on the plane, V1 over, V2 under: both lists fill up.
	EXPECT_EQ(Face3(Vector3(0, 0, 0), Vector3(1, 1, 0), Vector3(1, -1, 0)).split_by_plane(y0, faces, over), 0);
	EXPECT_EQ(Face3(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0)).split_by_plane(y0, faces, over), 0);
	for (int i = 0; i < 3; i++) {
		EXPECT_EQ(faces[i].vertices[1], unit_face.vertices[1]);
		EXPECT_TRUE(over[i]);
	}

	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' above_count >= 4 && below_count >= 4 ' is true. returned: 0");
	EXPECT_EQ(capture.errors[0].function, "split_by_plane");
	EXPECT_EQ(capture.errors[0].file, "core/math/face3.cpp");
	EXPECT_EQ(capture.errors[1].text, "Condition ' is_degenerate() ' is true. returned: 0");
}

TEST(Face3, SideOfAnotherFace) {
	struct Case {
		Face3 other;
		Face3::Side side;
	};
	const Case cases[] = {
		{ Face3(Vector3(5, 0, 0), Vector3(6, 0, 0), Vector3(5, 1, 0)), Face3::SIDE_COPLANAR },
		// The clockwise normal of the unit face is -z.
		{ Face3(Vector3(0, 0, -1), Vector3(6, 0, 0), Vector3(5, 1, 0)), Face3::SIDE_OVER },
		{ Face3(Vector3(0, 0, 1), Vector3(6, 0, 2), Vector3(5, 1, 0)), Face3::SIDE_UNDER },
		{ Face3(Vector3(0, 0, 1), Vector3(6, 0, -1), Vector3(5, 1, 0)), Face3::SIDE_SPANNING },
		{ Face3(Vector3(0, 0, 5e-6), Vector3(6, 0, 0), Vector3(5, 1, 0)), Face3::SIDE_COPLANAR },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.other));
		EXPECT_EQ(unit_face.get_side_of(c.other), c.side);
	}
	EXPECT_EQ(unit_face.get_side_of(cases[1].other, COUNTERCLOCKWISE), Face3::SIDE_UNDER);
	// A degenerate face has the zero plane: everything counts as in it.
	Face3 flat;
	EXPECT_EQ(flat.get_side_of(cases[3].other), Face3::SIDE_COPLANAR);
}

TEST(Face3, IntersectsBoxBySeparatingAxes) {
	AABB box(Vector3(0, 0, 0), Vector3(1, 1, 1));
	EXPECT_TRUE(Face3(Vector3(-1, -1, 0.5), Vector3(3, -1, 0.5), Vector3(-1, 3, 0.5)).intersects_aabb(box));
	// The plane misses the box.
	EXPECT_FALSE(Face3(Vector3(-1, -1, 2), Vector3(3, -1, 2), Vector3(-1, 3, 2)).intersects_aabb(box));
	// The plane cuts the box but the triangle lies beside it on x.
	EXPECT_FALSE(Face3(Vector3(2, 0.5, 0), Vector3(3, 0.5, 0), Vector3(2, 0.5, 1)).intersects_aabb(box));
	// Only an axis across a triangle edge separates them.
	EXPECT_FALSE(Face3(Vector3(2.5, 0, 0), Vector3(0, 2.5, 0), Vector3(2.5, 2.5, 0)).intersects_aabb(box));
	EXPECT_TRUE(Face3(Vector3(1.5, 0, 0), Vector3(0, 1.5, 0), Vector3(2.5, 2.5, 0)).intersects_aabb(box));
}

TEST(Face3, ProjectRangeThroughTransform) {
	real_t min, max;
	unit_face.project_range(Vector3(1, 0, 0), Transform(Basis(), Vector3(2, 0, 0)), min, max);
	EXPECT_EQ(min, 2);
	EXPECT_EQ(max, 3);
	unit_face.project_range(Vector3(1, 1, 0), Transform(), min, max);
	EXPECT_EQ(min, 0);
	EXPECT_EQ(max, 1);
}

TEST(Face3, SupportFaceEdgeOrVertex) {
	Transform identity;
	Vector3 points[3];
	int count = -1;

	unit_face.get_support(Vector3(0, 0, -1), identity, points, &count, 3);
	ASSERT_EQ(count, 3);
	EXPECT_EQ(points[2], unit_face.vertices[2]);

	unit_face.get_support(Vector3(0, 0, -1), identity, points, &count, 1);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(points[0], unit_face.vertices[0]);

	// An edge perpendicular to the direction; V0 and V1 tie, V0 wins.
	unit_face.get_support(Vector3(0, -1, 0), identity, points, &count, 3);
	ASSERT_EQ(count, 2);
	EXPECT_EQ(points[0], unit_face.vertices[0]);
	EXPECT_EQ(points[1], unit_face.vertices[1]);

	unit_face.get_support(Vector3(1, 0, 0), identity, points, &count, 3);
	ASSERT_EQ(count, 1);
	EXPECT_EQ(points[0], unit_face.vertices[1]);

	count = -1;
	unit_face.get_support(Vector3(1, 0, 0), identity, points, &count, 0);
	EXPECT_EQ(count, -1);
}

TEST(Face3, SupportUsesTheLocalDirectionAndTransformsPoints) {
	// The transform turns local +x into world +y: asking for world +y picks
	// local V1 and returns it in world space.
	Transform t(rot_z(Math_PI / 2), Vector3(0, 0, 5));
	Vector3 points[3];
	int count = 0;
	unit_face.get_support(Vector3(0, 1, 0), t, points, &count, 3);
	ASSERT_EQ(count, 1);
	EXPECT_VEC3_NEAR(points[0], Vector3(0, 1, 5), 1e-6);
}

TEST(Face3, ClosestPointRegions) {
	struct Case {
		Vector3 p, closest;
	};
	const Case cases[] = {
		{ Vector3(0.2, 0.3, 5), Vector3(0.2, 0.3, 0) },
		{ Vector3(3, -1, 0), Vector3(1, 0, 0) },
		{ Vector3(-1, -1, 2), Vector3(0, 0, 0) },
		{ Vector3(0, 5, 0), Vector3(0, 1, 0) },
		{ Vector3(1, 1, 0), Vector3(0.5, 0.5, 0) },
		{ Vector3(0.5, -1, 0), Vector3(0.5, 0, 0) },
		{ Vector3(-1, 0.5, 0), Vector3(0, 0.5, 0) },
		{ Vector3(0.25, 0.25, 0), Vector3(0.25, 0.25, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.p));
		EXPECT_VEC3_NEAR(unit_face.get_closest_point_to(c.p), c.closest, 1e-6);
	}
	// A point face: the NaN parameters clamp to 0.
	Face3 point(Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3));
	EXPECT_EQ(point.get_closest_point_to(Vector3(5, 5, 5)), Vector3(1, 2, 3));
}

TEST(Face3, RandomPointsStayInside) {
	const uint64_t saved_state = Math::default_pcg.state;
	Math::seed(1234);
	Face3 face(Vector3(0, 0, 1), Vector3(2, 0, 1), Vector3(0, 2, 1));
	for (int i = 0; i < 200; i++) {
		Vector3 p = face.get_random_point_inside();
		EXPECT_GE(p.x, 0);
		EXPECT_GE(p.y, 0);
		EXPECT_LE(p.x + p.y, 2 + 1e-5);
		EXPECT_NEAR(p.z, 1, 1e-6);
	}
	Math::seed(saved_state);
}
