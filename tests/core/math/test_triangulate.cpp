#include "core/math/triangulate.h"

#include "geometry_test_helpers.h"

#include <gtest/gtest.h>

TEST(Triangulate, CutsOutlinesIntoIndexedTriangles) {
	struct Case {
		const char *name;
		Vector<Vector2> outline;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{ "square", poly2({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } }), { 3, 0, 1, 1, 2, 3 } },
		{ "square clockwise", poly2({ { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } }), { 0, 3, 2, 2, 1, 0 } },
		// (1,1) lies on the long edge of the first candidate, which blocks it.
		{ "L shape", poly2({ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } }), { 0, 1, 2, 3, 4, 5, 0, 2, 3, 3, 5, 0 } },
		// Only relaxed mode cuts the flat triangle.
		{ "collinear", poly2({ { 0, 0 }, { 1, 0 }, { 2, 0 } }), { 0, 2, 1 } },
		{ "point on an edge", poly2({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } }), { 4, 0, 1, 1, 2, 3, 3, 4, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vector<int> result;
		EXPECT_TRUE(Triangulate::triangulate(c.outline, result));
		EXPECT_EQ(to_std(result), c.expected);
	}
}

TEST(Triangulate, SelfCrossingOutlineFailsKeepingCutTriangles) {
	Vector<int> result;
	EXPECT_FALSE(Triangulate::triangulate(poly2({ { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } }), result));
	EXPECT_EQ(to_std(result), (std::vector<int>{ 3, 2, 1 }));
}

TEST(Triangulate, AppendsAndLeavesResultAloneOnTooFewPoints) {
	Vector<int> result;
	result.push_back(42);
	EXPECT_FALSE(Triangulate::triangulate(poly2({ { 0, 0 }, { 1, 0 } }), result));
	EXPECT_EQ(to_std(result), (std::vector<int>{ 42 }));
	EXPECT_TRUE(Triangulate::triangulate(poly2({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), result));
	ASSERT_EQ(result.size(), 4);
	EXPECT_EQ(result[0], 42);
}

TEST(Triangulate, AreaSignFollowsWinding) {
	EXPECT_FLOAT_EQ(Triangulate::get_area(poly2({ { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } })), 4);
	EXPECT_FLOAT_EQ(Triangulate::get_area(poly2({ { 0, 0 }, { 0, 2 }, { 2, 2 }, { 2, 0 } })), -4);
	EXPECT_FLOAT_EQ(Triangulate::get_area(poly2({ { 0, 0 }, { 1, 0 }, { 2, 0 } })), 0);
}

TEST(Triangulate, InsideTriangleStrictnessDecidesEdges) {
	// Corners (0,0), (2,0), (0,2): an inner point, an edge point, a corner, an outer point.
	struct Case {
		real_t x, y;
		bool strict, expected;
	};
	const Case cases[] = {
		{ 0.5f, 0.5f, true, true }, { 0.5f, 0.5f, false, true },
		{ 1, 0, true, false }, { 1, 0, false, true },
		{ 0, 0, true, false }, { 0, 0, false, true },
		{ 2, 2, false, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " strict " << c.strict);
		EXPECT_EQ(Triangulate::is_inside_triangle(0, 0, 2, 0, 0, 2, c.x, c.y, c.strict), c.expected);
	}
}
