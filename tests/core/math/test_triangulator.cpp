#include "core/math/triangulator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace {

typedef std::vector<std::pair<real_t, real_t>> Points;

TriangulatorPoly make_poly(const Points &p_points, bool p_hole = false) {
	TriangulatorPoly poly;
	poly.Init(int32_t(p_points.size()));
	for (size_t i = 0; i < p_points.size(); i++) {
		poly[int(i)] = Vector2(p_points[i].first, p_points[i].second);
	}
	poly.hole = p_hole;
	return poly;
}

Points points_of(const TriangulatorPoly &p_poly) {
	Points out;
	for (int i = 0; i < p_poly.point_count; i++) {
		out.push_back({ p_poly[i].x, p_poly[i].y });
	}
	return out;
}

std::vector<Points> pieces_of(const TriangulatorPolyList &p_list) {
	std::vector<Points> out;
	for (const TriangulatorPolyList::Element *E = p_list.front(); E; E = E->next()) {
		out.push_back(points_of(E->get()));
	}
	return out;
}

TriangulatorPolyList make_list(std::initializer_list<TriangulatorPoly> p_polys) {
	TriangulatorPolyList list;
	for (const TriangulatorPoly &p : p_polys) {
		list.push_back(p);
	}
	return list;
}

real_t signed_area(const TriangulatorPoly &p_poly) {
	real_t sum = 0;
	for (int i = 0; i < p_poly.point_count; i++) {
		const Vector2 &a = p_poly[i];
		const Vector2 &b = p_poly[(i + 1) % p_poly.point_count];
		sum += a.x * b.y - a.y * b.x;
	}
	return sum / 2;
}

// Every piece counter-clockwise and convex, their areas adding up.
void expect_convex_cover(const TriangulatorPolyList &p_pieces, real_t p_area) {
	real_t total = 0;
	for (const TriangulatorPolyList::Element *E = p_pieces.front(); E; E = E->next()) {
		const TriangulatorPoly &P = E->get();
		const int n = P.point_count;
		EXPECT_GT(signed_area(P), 0);
		for (int i = 0; i < n; i++) {
			EXPECT_FALSE(TriangulatorPartition::IsReflex(P[(i + n - 1) % n], P[i], P[(i + 1) % n]));
		}
		total += signed_area(P);
	}
	EXPECT_FLOAT_EQ(total, p_area);
}

const Points square = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
const Points square_cw = { { 0, 0 }, { 0, 1 }, { 1, 1 }, { 1, 0 } };
const Points big_square = { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 0, 4 } };
const Points hole_cw = { { 1, 1 }, { 1, 2 }, { 2, 2 }, { 2, 1 } };
const Points l_shape = { { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } };

} // namespace

// --- Polygon and predicates ---

TEST(TriangulatorPoly, CopiesAreDeepAndKeepTheHoleFlag) {
	TriangulatorPoly a = make_poly(square, true);
	TriangulatorPoly b = a;
	TriangulatorPoly c;
	c = a;
	a[0] = Vector2(9, 9);
	EXPECT_EQ(points_of(b), square);
	EXPECT_EQ(points_of(c), square);
	EXPECT_TRUE(b.hole);
	EXPECT_TRUE(c.hole);
	c = c;
	EXPECT_EQ(points_of(c), square);
	c.Init(2);
	EXPECT_FALSE(c.hole);
	EXPECT_EQ(points_of(c), (Points{ { 0, 0 }, { 0, 0 } }));
}

TEST(TriangulatorPoly, OrientationAndItsCorrection) {
	TriangulatorPoly ccw = make_poly(square);
	TriangulatorPoly cw = make_poly(square_cw);
	TriangulatorPoly flat = make_poly({ { 0, 0 }, { 1, 0 }, { 2, 0 } });
	TriangulatorPoly empty;
	EXPECT_EQ(ccw.GetOrientation(), ORIENTATION_CCW);
	EXPECT_EQ(cw.GetOrientation(), ORIENTATION_CW);
	EXPECT_EQ(flat.GetOrientation(), 0);
	EXPECT_EQ(empty.GetOrientation(), 0);

	cw.SetOrientation(ORIENTATION_CCW);
	EXPECT_EQ(points_of(cw), (Points{ { 1, 0 }, { 1, 1 }, { 0, 1 }, { 0, 0 } }));
	ccw.SetOrientation(ORIENTATION_CCW);
	EXPECT_EQ(points_of(ccw), square);
	flat.SetOrientation(ORIENTATION_CW);
	EXPECT_EQ(points_of(flat), (Points{ { 0, 0 }, { 1, 0 }, { 2, 0 } }));
}

TEST(TriangulatorPartition, IntersectsIgnoresSharedEndsOnly) {
	const real_t nan = std::numeric_limits<real_t>::quiet_NaN();
	struct Case {
		const char *name;
		Vector2 a, b, c, d;
		bool expected;
	};
	const Case cases[] = {
		{ "crossing", { 0, 0 }, { 2, 2 }, { 0, 2 }, { 2, 0 }, true },
		{ "apart", { 0, 0 }, { 1, 0 }, { 0, 1 }, { 1, 1 }, false },
		{ "shared end", { 0, 0 }, { 1, 0 }, { 1, 0 }, { 1, 1 }, false },
		{ "shared end, overlapping", { 0, 0 }, { 2, 0 }, { 0, 0 }, { 1, 0 }, false },
		{ "T junction", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 1, 1 }, true },
		{ "collinear overlap", { 0, 0 }, { 2, 0 }, { 1, 0 }, { 3, 0 }, true },
		{ "not a number", { 0, 0 }, { 2, 2 }, { nan, 2 }, { 2, 0 }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(TriangulatorPartition::Intersects(c.a, c.b, c.c, c.d), c.expected);
	}
}

TEST(TriangulatorPartition, InsideCountsBoundaryConeExcludesRays) {
	const Vector2 a(0, 0), b(2, 0), c(0, 2);
	EXPECT_TRUE(TriangulatorPartition::IsInside(a, b, c, Vector2(0.5, 0.5)));
	EXPECT_TRUE(TriangulatorPartition::IsInside(a, b, c, Vector2(1, 0)));
	EXPECT_TRUE(TriangulatorPartition::IsInside(a, b, c, Vector2(0, 0)));
	EXPECT_FALSE(TriangulatorPartition::IsInside(a, b, c, Vector2(2, 2)));

	// The convex angle at (0,0) from (0,1) to (1,0), and the reflex one the
	// other way round; points on a ray are outside the convex angle.
	const Vector2 up(0, 1), o(0, 0), right(1, 0);
	EXPECT_TRUE(TriangulatorPartition::InCone(up, o, right, Vector2(1, 1)));
	EXPECT_FALSE(TriangulatorPartition::InCone(up, o, right, Vector2(2, 0)));
	EXPECT_FALSE(TriangulatorPartition::InCone(up, o, right, Vector2(-1, -1)));
	EXPECT_TRUE(TriangulatorPartition::InCone(right, o, up, Vector2(-1, -1)));
	EXPECT_TRUE(TriangulatorPartition::InCone(right, o, up, Vector2(2, -1)));
	EXPECT_FALSE(TriangulatorPartition::InCone(right, o, up, Vector2(1, 1)));

	EXPECT_EQ(TriangulatorPartition::Normalize(Vector2(0, 0)), Vector2(0, 0));
	EXPECT_EQ(TriangulatorPartition::Normalize(Vector2(3, 0)), Vector2(1, 0));
}

// --- Ear clipping, holes, minimum weight ---

TEST(TriangulatorPartition, EarClippingTakesSharpestEarFirst) {
	TriangulatorPartition tp;
	TriangulatorPoly poly = make_poly(square);
	TriangulatorPolyList out;
	ASSERT_EQ(tp.Triangulate_EC(&poly, &out), 1);
	EXPECT_EQ(pieces_of(out), (std::vector<Points>{
									  { { 0, 1 }, { 0, 0 }, { 1, 0 } },
									  { { 0, 1 }, { 1, 0 }, { 1, 1 } },
							  }));
}

TEST(TriangulatorPartition, EarClippingEdgeCases) {
	TriangulatorPartition tp;
	TriangulatorPolyList out;
	TriangulatorPoly triangle = make_poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } }, true);
	ASSERT_EQ(tp.Triangulate_EC(&triangle, &out), 1);
	ASSERT_EQ(out.size(), 1);
	EXPECT_TRUE(out.front()->get().hole);

	TriangulatorPoly two = make_poly({ { 0, 0 }, { 1, 0 } });
	EXPECT_EQ(tp.Triangulate_EC(&two, &out), 0);
	// A clockwise polygon has no convex corner, so no ear.
	TriangulatorPoly cw = make_poly(square_cw);
	EXPECT_EQ(tp.Triangulate_EC(&cw, &out), 0);
	EXPECT_EQ(out.size(), 1);
}

TEST(TriangulatorPartition, RemoveHolesBridgesToTheRight) {
	TriangulatorPartition tp;
	TriangulatorPolyList in = make_list({ make_poly(big_square), make_poly(hole_cw, true) });
	TriangulatorPolyList out;
	ASSERT_EQ(tp.RemoveHoles(&in, &out), 1);
	EXPECT_EQ(pieces_of(out), (std::vector<Points>{
									  { { 0, 0 }, { 4, 0 }, { 4, 4 }, { 2, 2 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 2, 2 }, { 4, 4 }, { 0, 4 } },
							  }));
	EXPECT_FALSE(out.front()->get().hole);
}

TEST(TriangulatorPartition, RemoveHolesWithoutHolesCopiesAndWithBlindHoleFails) {
	TriangulatorPartition tp;
	TriangulatorPolyList in = make_list({ make_poly(square), make_poly(l_shape) });
	TriangulatorPolyList out;
	ASSERT_EQ(tp.RemoveHoles(&in, &out), 1);
	EXPECT_EQ(pieces_of(out), (std::vector<Points>{ square, l_shape }));

	// A hole right of every outer point has nothing to bridge to.
	TriangulatorPolyList blind = make_list({ make_poly(square), make_poly({ { 5, 5 }, { 5, 6 }, { 6, 6 } }, true) });
	TriangulatorPolyList none;
	EXPECT_EQ(tp.RemoveHoles(&blind, &none), 0);
	EXPECT_TRUE(none.empty());
	EXPECT_EQ(tp.Triangulate_EC(&blind, &none), 0);
	EXPECT_TRUE(none.empty());
}

TEST(TriangulatorPartition, EarClippingWithHoleCoversTheRing) {
	TriangulatorPartition tp;
	TriangulatorPolyList in = make_list({ make_poly(big_square), make_poly(hole_cw, true) });
	TriangulatorPolyList out;
	ASSERT_EQ(tp.Triangulate_EC(&in, &out), 1);
	EXPECT_EQ(out.size(), 8);
	expect_convex_cover(out, 15);
}

TEST(TriangulatorPartition, MinimumWeightTriangulation) {
	TriangulatorPartition tp;
	TriangulatorPoly hexagon = make_poly({ { 2, 0 }, { 4, 1 }, { 4, 3 }, { 2, 4 }, { 0, 3 }, { 0, 1 } });
	TriangulatorPolyList out;
	ASSERT_EQ(tp.Triangulate_OPT(&hexagon, &out), 1);
	ASSERT_EQ(out.size(), 4);
	const TriangulatorPoly &first = out.front()->get();
	EXPECT_EQ(first[0], hexagon[0]);
	EXPECT_EQ(first[2], hexagon[5]);
	expect_convex_cover(out, 12);

	TriangulatorPoly l = make_poly(l_shape);
	TriangulatorPolyList l_out;
	ASSERT_EQ(tp.Triangulate_OPT(&l, &l_out), 1);
	EXPECT_EQ(l_out.size(), 4);
	expect_convex_cover(l_out, 3);

	TriangulatorPoly two = make_poly({ { 0, 0 }, { 1, 0 } });
	EXPECT_EQ(tp.Triangulate_OPT(&two, &out), 0);
	EXPECT_EQ(out.size(), 4);
}

// --- Monotone ---

TEST(TriangulatorPartition, MonotoneTriangulation) {
	TriangulatorPartition tp;
	TriangulatorPoly poly = make_poly(square);
	TriangulatorPolyList out;
	ASSERT_EQ(tp.TriangulateMonotone(&poly, &out), 1);
	EXPECT_EQ(pieces_of(out), (std::vector<Points>{
									  { { 1, 1 }, { 0, 1 }, { 1, 0 } },
									  { { 1, 0 }, { 0, 1 }, { 0, 0 } },
							  }));

	TriangulatorPoly triangle = make_poly({ { 0, 0 }, { 1, 0 }, { 0, 1 } });
	TriangulatorPolyList one;
	ASSERT_EQ(tp.TriangulateMonotone(&triangle, &one), 1);
	EXPECT_EQ(pieces_of(one), (std::vector<Points>{ points_of(triangle) }));

	// Two local maxima in y.
	TriangulatorPoly notch = make_poly({ { 0, 0 }, { 4, 0 }, { 4, 4 }, { 2, 2 }, { 0, 4 } });
	TriangulatorPolyList none;
	EXPECT_EQ(tp.TriangulateMonotone(&notch, &none), 0);
	EXPECT_TRUE(none.empty());
}

TEST(TriangulatorPartition, MonotonePartitionOfConvexAndSplitPolygons) {
	TriangulatorPartition tp;
	TriangulatorPolyList square_in = make_list({ make_poly(square) });
	TriangulatorPolyList out;
	ASSERT_EQ(tp.MonotonePartition(&square_in, &out), 1);
	EXPECT_EQ(pieces_of(out), (std::vector<Points>{ square }));

	TriangulatorPolyList cw_in = make_list({ make_poly(square_cw) });
	TriangulatorPolyList none;
	EXPECT_EQ(tp.MonotonePartition(&cw_in, &none), 0);
	EXPECT_TRUE(none.empty());

	// (2,3) is a split vertex; the diagonal to its helper (0,4) cuts the polygon.
	const Points split = { { 0, 0 }, { 2, 3 }, { 4, 0 }, { 4, 4 }, { 0, 4 } };
	TriangulatorPolyList split_in = make_list({ make_poly(split) });
	TriangulatorPolyList pieces;
	ASSERT_EQ(tp.MonotonePartition(&split_in, &pieces), 1);
	EXPECT_EQ(pieces_of(pieces), (std::vector<Points>{
										 { { 0, 0 }, { 2, 3 }, { 0, 4 } },
										 { { 4, 0 }, { 4, 4 }, { 0, 4 }, { 2, 3 } },
								 }));
	TriangulatorPoly split_poly = make_poly(split);
	TriangulatorPolyList triangles;
	ASSERT_EQ(tp.Triangulate_MONO(&split_poly, &triangles), 1);
	EXPECT_EQ(triangles.size(), 3);
	expect_convex_cover(triangles, 10);
}

TEST(TriangulatorPartition, MonotonePartitionAroundAHole) {
	TriangulatorPartition tp;
	TriangulatorPolyList in = make_list({ make_poly(big_square), make_poly(hole_cw, true) });
	TriangulatorPolyList pieces;
	ASSERT_EQ(tp.MonotonePartition(&in, &pieces), 1);
	ASSERT_EQ(pieces.size(), 2);
	for (const TriangulatorPolyList::Element *E = pieces.front(); E; E = E->next()) {
		EXPECT_EQ(E->get().point_count, 6);
	}
	TriangulatorPolyList triangles;
	ASSERT_EQ(tp.Triangulate_MONO(&in, &triangles), 1);
	expect_convex_cover(triangles, 15);
}

TEST(TriangulatorPartition, MonotonePartitionOfSelfCrossingInputEnds) {
	// Not a valid input; the sweep must still end without touching freed
	// or foreign memory, whatever it returns.
	TriangulatorPartition tp;
	const Points bowtie = { { 0, 0 }, { 2, 2 }, { 2, 0 }, { 0, 2 } };
	const Points star = { { 0, 0 }, { 4, 3 }, { 0, 3 }, { 4, 0 }, { 2, 5 } };
	for (const Points &p : { bowtie, star }) {
		TriangulatorPolyList in = make_list({ make_poly(p), make_poly(hole_cw, true) });
		TriangulatorPolyList out;
		tp.MonotonePartition(&in, &out);
		tp.Triangulate_MONO(&in, &out);
	}
}

// --- Convex partitions ---

TEST(TriangulatorPartition, HertelMehlhornMergesAcrossDiagonals) {
	TriangulatorPartition tp;
	TriangulatorPoly flat_corner = make_poly({ { 0, 0 }, { 1, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 } });
	TriangulatorPolyList out;
	ASSERT_EQ(tp.ConvexPartition_HM(&flat_corner, &out), 1);
	EXPECT_EQ(pieces_of(out), (std::vector<Points>{ points_of(flat_corner) }));

	TriangulatorPoly l = make_poly(l_shape);
	TriangulatorPolyList l_out;
	ASSERT_EQ(tp.ConvexPartition_HM(&l, &l_out), 1);
	EXPECT_EQ(pieces_of(l_out), (std::vector<Points>{
										{ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 } },
										{ { 0, 2 }, { 0, 0 }, { 1, 1 }, { 1, 2 } },
								}));

	TriangulatorPoly cw_notch = make_poly({ { 0, 4 }, { 2, 2 }, { 4, 4 }, { 4, 0 }, { 0, 0 } });
	TriangulatorPolyList none;
	EXPECT_EQ(tp.ConvexPartition_HM(&cw_notch, &none), 0);
	EXPECT_TRUE(none.empty());
}

TEST(TriangulatorPartition, HertelMehlhornListFormAroundAHole) {
	TriangulatorPartition tp;
	TriangulatorPolyList in = make_list({ make_poly(big_square), make_poly(hole_cw, true) });
	TriangulatorPolyList out;
	ASSERT_EQ(tp.ConvexPartition_HM(&in, &out), 1);
	expect_convex_cover(out, 15);

	TriangulatorPolyList empty;
	EXPECT_EQ(tp.ConvexPartition_HM(&empty, &out), 1);
}

TEST(TriangulatorPartition, MinimumConvexPartition) {
	TriangulatorPartition tp;
	TriangulatorPoly sq = make_poly(square);
	TriangulatorPolyList out;
	ASSERT_EQ(tp.ConvexPartition_OPT(&sq, &out), 1);
	EXPECT_EQ(pieces_of(out), (std::vector<Points>{ square }));

	TriangulatorPoly l = make_poly(l_shape);
	TriangulatorPolyList l_out;
	ASSERT_EQ(tp.ConvexPartition_OPT(&l, &l_out), 1);
	EXPECT_EQ(l_out.size(), 2);
	expect_convex_cover(l_out, 3);

	// A comb with three teeth: a base and three teeth.
	TriangulatorPoly comb = make_poly({ { 0, 0 }, { 5, 0 }, { 5, 2 }, { 4, 2 }, { 4, 1 }, { 3, 1 }, { 3, 2 }, { 2, 2 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } });
	TriangulatorPolyList comb_out;
	ASSERT_EQ(tp.ConvexPartition_OPT(&comb, &comb_out), 1);
	EXPECT_EQ(comb_out.size(), 4);
	expect_convex_cover(comb_out, 8);
}

TEST(TriangulatorPartition, MinimumConvexPartitionOfTinyPolygons) {
	TriangulatorPartition tp;
	struct Case {
		const char *name;
		Points points;
		int pieces;
	};
	const Case cases[] = {
		{ "empty", {}, 0 },
		{ "one point", { { 0, 0 } }, 0 },
		{ "two points", { { 0, 0 }, { 1, 0 } }, 0 },
		{ "triangle", { { 0, 0 }, { 1, 0 }, { 0, 1 } }, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TriangulatorPoly poly = make_poly(c.points, true);
		TriangulatorPolyList out;
		EXPECT_EQ(tp.ConvexPartition_OPT(&poly, &out), 1);
		ASSERT_EQ(out.size(), c.pieces);
		if (c.pieces) {
			EXPECT_EQ(points_of(out.front()->get()), c.points);
			EXPECT_FALSE(out.front()->get().hole);
		}
	}
}
