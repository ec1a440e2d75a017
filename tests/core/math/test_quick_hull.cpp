#include "core/math/quick_hull.h"

#include "geometry_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>

namespace {

typedef std::vector<std::pair<int, int>> Edges;

Edges edges_of(const Geometry::MeshData &p_mesh) {
	Edges out;
	for (int i = 0; i < p_mesh.edges.size(); i++) {
		out.push_back({ p_mesh.edges[i].a, p_mesh.edges[i].b });
	}
	return out;
}

Vector<Vector3> cube_corners() {
	Vector<Vector3> points;
	for (int i = 0; i < 8; i++) {
		points.push_back(Vector3(i & 4 ? 1 : -1, i & 2 ? 1 : -1, i & 1 ? 1 : -1));
	}
	return points;
}

// Outward planes, consistent winding, and every input point inside.
void expect_closed_hull(const Vector<Vector3> &p_points, const Geometry::MeshData &p_mesh) {
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh.faces[i];
		const Vector3 *v = p_mesh.vertices.ptr();
		Plane wound(v[f.indices[0]], v[f.indices[1]], v[f.indices[2]], CLOCKWISE);
		EXPECT_GT(wound.normal.dot(f.plane.normal), 0.99) << "face " << i;
		for (int j = 0; j < p_points.size(); j++) {
			EXPECT_LE(f.plane.distance_to(p_points[j]), 0.001) << "face " << i << " point " << j;
		}
	}
}

struct StopAfter {
	uint32_t saved = QuickHull::debug_stop_after;
	explicit StopAfter(uint32_t p_steps) { QuickHull::debug_stop_after = p_steps; }
	~StopAfter() { QuickHull::debug_stop_after = saved; }
};

} // namespace

TEST(QuickHull, TetrahedronFacesAndEdges) {
	Vector<Vector3> points = from_std(std::vector<Vector3>{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) });
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(points, mesh), OK);
	EXPECT_EQ(mesh.faces.size(), 4);
	EXPECT_EQ(edges_of(mesh), (Edges{ { 0, 1 }, { 0, 2 }, { 1, 2 }, { 0, 3 }, { 1, 3 }, { 2, 3 } }));
	EXPECT_EQ(to_std(mesh.vertices), to_std(points));
	// Each normal points away from the corner not on its face.
	for (int i = 0; i < 4; i++) {
		const Geometry::MeshData::Face &f = mesh.faces[i];
		int missing = 6 - f.indices[0] - f.indices[1] - f.indices[2];
		EXPECT_LT(f.plane.distance_to(points[missing]), 0);
	}
	expect_closed_hull(points, mesh);
}

TEST(QuickHull, CubeMergesIntoSquares) {
	Vector<Vector3> points = cube_corners();
	Geometry::MeshData mesh;
	ErrorCapture capture;
	ASSERT_EQ(QuickHull::build(points, mesh), OK);
	EXPECT_TRUE(capture.empty());
	ASSERT_EQ(mesh.faces.size(), 6);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(mesh.faces[i].indices.size(), 4);
	}
	EXPECT_EQ(mesh.edges.size(), 12);
	EXPECT_EQ(mesh.vertices.size(), 8);
	expect_closed_hull(points, mesh);

	// Inner and snapped-together points take no part but stay in the array.
	points.push_back(Vector3());
	points.push_back(Vector3(1, 1, 1.00001));
	Geometry::MeshData more;
	ASSERT_EQ(QuickHull::build(points, more), OK);
	EXPECT_EQ(more.faces.size(), 6);
	EXPECT_EQ(more.edges.size(), 12);
	EXPECT_EQ(more.vertices.size(), 10);
	for (int i = 0; i < more.edges.size(); i++) {
		EXPECT_LT(more.edges[i].b, 8);
	}
}

TEST(QuickHull, OctahedronKeepsTriangles) {
	Vector<Vector3> points = from_std(std::vector<Vector3>{
			Vector3(1, 0, 0), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, -1, 0), Vector3(0, 0, 1), Vector3(0, 0, -1) });
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(points, mesh), OK);
	ASSERT_EQ(mesh.faces.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(mesh.faces[i].indices.size(), 3);
	}
	EXPECT_EQ(mesh.edges.size(), 12);
	expect_closed_hull(points, mesh);
}

TEST(QuickHull, StepLimitZeroGivesTheSimplex) {
	StopAfter stop(0);
	Geometry::MeshData mesh;
	ASSERT_EQ(QuickHull::build(cube_corners(), mesh), OK);
	EXPECT_EQ(mesh.faces.size(), 4);
	EXPECT_EQ(mesh.edges.size(), 6);
}

TEST(QuickHull, RandomCloudIsClosedAndConvex) {
	std::mt19937 rng(7);
	std::uniform_real_distribution<float> dist(-1, 1);
	Vector<Vector3> points;
	for (int i = 0; i < 300; i++) {
		points.push_back(Vector3(dist(rng), dist(rng), dist(rng)).normalized() * (i % 3 ? 1.0f : 0.5f));
	}
	Geometry::MeshData mesh;
	ErrorCapture capture;
	ASSERT_EQ(QuickHull::build(points, mesh), OK);
	EXPECT_TRUE(capture.empty());
	expect_closed_hull(points, mesh);
	// Euler: V - E + F = 2 over the vertices the hull uses.
	std::set<int> used;
	for (int i = 0; i < mesh.edges.size(); i++) {
		used.insert(mesh.edges[i].a);
		used.insert(mesh.edges[i].b);
		EXPECT_LT(mesh.edges[i].a, mesh.edges[i].b);
	}
	EXPECT_EQ(int(used.size()) - mesh.edges.size() + mesh.faces.size(), 2);
}

TEST(QuickHull, NoBoxLeavesTheMeshUntouched) {
	Geometry::MeshData mesh;
	mesh.vertices.push_back(Vector3(9, 9, 9));
	const Vector<Vector3> cases[] = {
		Vector<Vector3>(),
		from_std(std::vector<Vector3>{ Vector3(1, 2, 3), Vector3(1, 2, 3), Vector3(1, 2, 3) }),
	};
	for (const Vector<Vector3> &points : cases) {
		ErrorCapture capture;
		EXPECT_EQ(QuickHull::build(points, mesh), ERR_CANT_CREATE);
		EXPECT_TRUE(capture.empty());
		EXPECT_EQ(to_std(mesh.vertices), (std::vector<Vector3>{ Vector3(9, 9, 9) }));
	}
}

TEST(QuickHull, FlatInputStillEnds) {
	// Coplanar and collinear sets are not rejected; they only must finish.
	const Vector<Vector3> cases[] = {
		from_std(std::vector<Vector3>{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(0.5, 0.5, 0) }),
		from_std(std::vector<Vector3>{ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(2, 0, 0) }),
	};
	for (const Vector<Vector3> &points : cases) {
		ErrorCapture capture;
		Geometry::MeshData mesh;
		EXPECT_EQ(QuickHull::build(points, mesh), OK);
		EXPECT_EQ(mesh.vertices.size(), points.size());
	}
}
