#include "core/math/geometry.h"

#include "geometry_test_helpers.h"
#include "math3d_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

PoolVector<Plane> pool_of(std::initializer_list<Plane> p_planes) {
	PoolVector<Plane> out;
	for (const Plane &p : p_planes) {
		out.push_back(p);
	}
	return out;
}

PoolVector<Face3> pool_of(const std::vector<Face3> &p_faces) {
	PoolVector<Face3> out;
	for (const Face3 &f : p_faces) {
		out.push_back(f);
	}
	return out;
}

// Every face's corners wind clockwise around its outward normal.
void expect_faces_wound_outward(const Geometry::MeshData &p_mesh) {
	for (int i = 0; i < p_mesh.faces.size(); i++) {
		const Geometry::MeshData::Face &f = p_mesh.faces[i];
		Plane wound(p_mesh.vertices[f.indices[0]], p_mesh.vertices[f.indices[1]], p_mesh.vertices[f.indices[2]], CLOCKWISE);
		EXPECT_VEC3_NEAR(wound.normal, f.plane.normal, 1e-4);
	}
}

// The four faces of a closed tetrahedron, each edge run once each way.
std::vector<Face3> tetrahedron(const Vector3 &p_offset) {
	Vector3 a = p_offset, b = p_offset + Vector3(1, 0, 0), c = p_offset + Vector3(0, 1, 0), d = p_offset + Vector3(0, 0, 1);
	return { Face3(a, c, b), Face3(a, b, d), Face3(b, c, d), Face3(c, a, d) };
}

// An axis-aligned closed cube mesh, two triangles per side.
std::vector<Face3> cube(real_t p_side) {
	AABB box(Vector3(), Vector3(p_side, p_side, p_side));
	std::vector<Face3> faces;
	static const int sides[6][4] = { { 0, 1, 3, 2 }, { 4, 6, 7, 5 }, { 0, 4, 5, 1 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 5, 7, 3 } };
	for (const auto &s : sides) {
		Vector3 q[4];
		for (int j = 0; j < 4; j++) {
			q[j] = box.get_endpoint(s[j]);
		}
		faces.push_back(Face3(q[0], q[1], q[2]));
		faces.push_back(Face3(q[2], q[3], q[0]));
	}
	return faces;
}

} // namespace

// --- Mesh data and convex meshes ---

TEST(Geometry, OptimizeVerticesRenumbersInOrderOfUse) {
	Geometry::MeshData mesh;
	for (int i = 0; i < 8; i++) {
		mesh.vertices.push_back(Vector3(i, 0, 0));
	}
	mesh.vertices.set(7, Vector3(5, 0, 0)); // coincides with 5, stays apart
	Geometry::MeshData::Face face;
	face.indices = from_std(std::vector<int>{ 5, 2, 5 });
	mesh.faces.push_back(face);
	Geometry::MeshData::Edge edge;
	edge.a = 7;
	edge.b = 2;
	mesh.edges.push_back(edge);

	mesh.optimize_vertices();
	EXPECT_EQ(to_std(mesh.faces[0].indices), (std::vector<int>{ 0, 1, 0 }));
	EXPECT_EQ(mesh.edges[0].a, 2);
	EXPECT_EQ(mesh.edges[0].b, 1);
	EXPECT_EQ(to_std(mesh.vertices), (std::vector<Vector3>{ Vector3(5, 0, 0), Vector3(2, 0, 0), Vector3(5, 0, 0) }));
}

TEST(Geometry, ConvexMeshOfBoxPlanes) {
	PoolVector<Plane> planes = Geometry::build_box_planes(Vector3(1, 2, 3));
	Geometry::MeshData mesh = Geometry::build_convex_mesh(planes);
	ASSERT_EQ(mesh.faces.size(), 6);
	EXPECT_EQ(mesh.vertices.size(), 8);
	EXPECT_EQ(mesh.edges.size(), 12);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(mesh.faces[i].indices.size(), 4);
		EXPECT_EQ(mesh.faces[i].plane, planes[i]);
	}
	for (int i = 0; i < 8; i++) {
		EXPECT_VEC3_NEAR(mesh.vertices[i].abs(), Vector3(1, 2, 3), 1e-4);
	}
	expect_faces_wound_outward(mesh);
}

TEST(Geometry, ConvexMeshOfOnePlaneIsTheBigSquare) {
	Geometry::MeshData mesh = Geometry::build_convex_mesh(pool_of({ Plane(Vector3(0, 0, 1), 2) }));
	ASSERT_EQ(mesh.faces.size(), 1);
	EXPECT_EQ(mesh.faces[0].indices.size(), 4);
	EXPECT_EQ(mesh.edges.size(), 4);
	ASSERT_EQ(mesh.vertices.size(), 4);
	for (int i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(mesh.vertices[i].z, 2);
		EXPECT_FLOAT_EQ(Math::abs(mesh.vertices[i].x), 1024);
		EXPECT_FLOAT_EQ(Math::abs(mesh.vertices[i].y), 1024);
	}
	expect_faces_wound_outward(mesh);

	EXPECT_EQ(Geometry::build_convex_mesh(PoolVector<Plane>()).faces.size(), 0);
}

TEST(Geometry, ConvexMeshPlaneSetVariants) {
	struct Case {
		const char *name;
		Plane extra;
		int faces, vertices, edges;
	};
	const Case cases[] = {
		// Faces the same way as an existing plane: neither cuts the other.
		{ "duplicate plane", Plane(Vector3(1, 0, 0), 1), 7, 8, 12 },
		{ "far slanted plane", Plane(Vector3(1, 1, 0).normalized(), 10), 6, 8, 12 },
		{ "parallel plane further out", Plane(Vector3(1, 0, 0), 5), 7, 12, 16 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		PoolVector<Plane> planes = Geometry::build_box_planes(Vector3(1, 2, 3));
		planes.push_back(c.extra);
		Geometry::MeshData mesh = Geometry::build_convex_mesh(planes);
		EXPECT_EQ(mesh.faces.size(), c.faces);
		EXPECT_EQ(mesh.vertices.size(), c.vertices);
		EXPECT_EQ(mesh.edges.size(), c.edges);
	}
	PoolVector<Plane> twice = Geometry::build_box_planes(Vector3(1, 2, 3));
	twice.push_back(twice[0]);
	Geometry::MeshData mesh = Geometry::build_convex_mesh(twice);
	EXPECT_EQ(to_std(mesh.faces[6].indices), to_std(mesh.faces[0].indices));
}

TEST(Geometry, PlaneSetCounts) {
	struct Case {
		const char *name;
		PoolVector<Plane> planes;
		int expected;
	};
	const Case cases[] = {
		{ "cylinder", Geometry::build_cylinder_planes(1, 2, 8, Vector3::AXIS_Z), 10 },
		{ "cylinder without sides", Geometry::build_cylinder_planes(1, 2, 0, Vector3::AXIS_Z), 2 },
		{ "sphere", Geometry::build_sphere_planes(1, 2, 4, Vector3::AXIS_Z), 20 },
		{ "sphere without latitudes", Geometry::build_sphere_planes(1, 0, 5, Vector3::AXIS_Z), 5 },
		{ "sphere without longitudes", Geometry::build_sphere_planes(1, 3, 0, Vector3::AXIS_Z), 0 },
		{ "capsule", Geometry::build_capsule_planes(1, 4, 6, 2, Vector3::AXIS_Y), 30 },
		{ "capsule without sides", Geometry::build_capsule_planes(1, 4, 0, 2, Vector3::AXIS_Y), 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.planes.size(), c.expected);
	}
}

TEST(Geometry, PlaneSetsFollowTheAxis) {
	// Around y: sides in (z, x), caps along y.
	PoolVector<Plane> cyl = Geometry::build_cylinder_planes(2, 6, 4, Vector3::AXIS_Y);
	EXPECT_VEC3_NEAR(cyl[0].normal, Vector3(0, 0, 1), 1e-6);
	EXPECT_VEC3_NEAR(cyl[1].normal, Vector3(1, 0, 0), 1e-6);
	EXPECT_FLOAT_EQ(cyl[0].d, 2);
	EXPECT_EQ(cyl[4], Plane(Vector3(0, 1, 0), 3));
	EXPECT_EQ(cyl[5], Plane(Vector3(0, -1, 0), 3));
	Geometry::MeshData prism = Geometry::build_convex_mesh(cyl);
	EXPECT_EQ(prism.faces.size(), 6);
	expect_faces_wound_outward(prism);

	// Every longitude ends on the two cap planes; the sphere keeps d = radius.
	PoolVector<Plane> sphere = Geometry::build_sphere_planes(3, 2, 4, Vector3::AXIS_Z);
	EXPECT_VEC3_NEAR(sphere[1].normal, Vector3(1, 0, 1).normalized(), 1e-6);
	EXPECT_VEC3_NEAR(sphere[2].normal, Vector3(1, 0, -1).normalized(), 1e-6);
	EXPECT_VEC3_NEAR(sphere[3].normal, Vector3(0, 0, 1), 1e-6);
	EXPECT_VEC3_NEAR(sphere[4].normal, Vector3(0, 0, -1), 1e-6);
	for (int i = 0; i < sphere.size(); i++) {
		EXPECT_NEAR(sphere[i].d, 3, 1e-5);
	}

	// The capsule's caps sit half the height further out.
	PoolVector<Plane> capsule = Geometry::build_capsule_planes(1, 4, 4, 1, Vector3::AXIS_X);
	EXPECT_EQ(capsule[1], Plane(Vector3(1, 0, 0), 3));
	EXPECT_EQ(capsule[2], Plane(Vector3(-1, 0, 0), 3));
}

// --- 2D ---

TEST(Geometry, ConvexHull2D) {
	struct Case {
		const char *name;
		Vector<Vector2> points;
		Vector<Vector2> expected;
	};
	const Case cases[] = {
		{ "triangle", poly2({ { 0, 0 }, { 1, 0 }, { 0, 1 } }), poly2({ { 0, 0 }, { 1, 0 }, { 0, 1 }, { 0, 0 } }) },
		{ "collinear", poly2({ { 0, 0 }, { 1, 0 }, { 2, 0 } }), poly2({ { 0, 0 }, { 2, 0 }, { 0, 0 } }) },
		{ "two points", poly2({ { 3, 1 }, { 1, 2 } }), poly2({ { 1, 2 }, { 3, 1 }, { 1, 2 } }) },
		{ "one point", poly2({ { 4, 4 } }), poly2({ { 4, 4 } }) },
		{ "none", poly2({}), poly2({}) },
		{ "square with inner, edge and repeated points",
				poly2({ { 1, 1 }, { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 1, 0 }, { 2, 2 } }),
				poly2({ { 0, 0 }, { 2, 0 }, { 2, 2 }, { 0, 2 }, { 0, 0 } }) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vector<Vector2> input = c.points;
		EXPECT_EQ(to_std(Geometry::convex_hull_2d(input)), to_std(c.expected));
		EXPECT_EQ(to_std(input), to_std(c.points));
	}
}

TEST(Geometry, PointInPolygon) {
	const Vector<Vector2> square = poly2({ { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } });
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(0.5, 0.25), square));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0.5, 1.5), square));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(0.5, 0), poly2({ { 0, 0 }, { 1, 0 } })));
	const Vector<Vector2> l_shape = poly2({ { 0, 0 }, { 2, 0 }, { 2, 1 }, { 1, 1 }, { 1, 2 }, { 0, 2 } });
	EXPECT_TRUE(Geometry::is_point_in_polygon(Vector2(0.5, 1.5), l_shape));
	EXPECT_FALSE(Geometry::is_point_in_polygon(Vector2(1.5, 1.5), l_shape));
}

// --- Voxel wrapping ---

TEST(Geometry, WrapNothingGivesNothing) {
	real_t error = 0;
	EXPECT_EQ(Geometry::wrap_geometry(PoolVector<Face3>(), &error).size(), 0);
	EXPECT_NEAR(error, 0.02 * std::sqrt(3.0), 1e-6);
}

TEST(Geometry, WrapSmallTriangleInOneCell) {
	real_t error = 0;
	PoolVector<Face3> shell = Geometry::wrap_geometry(pool_of({ Face3(Vector3(0, 0, 0), Vector3(0.5, 0, 0), Vector3(0, 0.5, 0.5)) }), &error);
	ASSERT_EQ(shell.size(), 12);
	// The sides of the grown box, each seen clockwise from outside.
	const Vector3 center(0.25, 0.25, 0.25);
	for (int i = 0; i < shell.size(); i++) {
		SCOPED_TRACE(i);
		EXPECT_LT(shell[i].get_plane(CLOCKWISE).distance_to(center), 0);
		for (int j = 0; j < 3; j++) {
			for (int a = 0; a < 3; a++) {
				real_t v = shell[i].vertices[j][a];
				EXPECT_TRUE(Math::is_equal_approx(v, -0.01f) || Math::is_equal_approx(v, 0.51f)) << v;
			}
		}
	}
	EXPECT_NEAR(error, Vector3(0.52, 0.52, 0.52).length(), 1e-5);
}

TEST(Geometry, WrapClosedCubeFillsItsInside) {
	std::vector<Face3> faces = cube(10);
	PoolVector<Face3> shell = Geometry::wrap_geometry(pool_of(faces));
	EXPECT_EQ(shell.size(), 1452);
}

TEST(Geometry, WrapLongMeshCapsCellsAtTwenty) {
	real_t error = 0;
	PoolVector<Face3> shell = Geometry::wrap_geometry(pool_of({ Face3(Vector3(0, 0, 0), Vector3(100, 0, 0), Vector3(0, 0.5, 0)) }), &error);
	// One row of 20 solid cells: 4 long sides of 20 squares and 2 ends.
	EXPECT_EQ(shell.size(), (4 * 20 + 2) * 2);
	EXPECT_NEAR(error, Vector3(100.02 / 20, 0.52, 0.02).length(), 1e-4);
}

// --- Separation ---

TEST(Geometry, SeparateTwoTetrahedra) {
	std::vector<Face3> faces = tetrahedron(Vector3(0, 0, 0));
	std::vector<Face3> second = tetrahedron(Vector3(5, 0, 0));
	faces.insert(faces.end(), second.begin(), second.end());
	PoolVector<PoolVector<Face3>> groups = Geometry::separate_objects(pool_of(faces));
	ASSERT_EQ(groups.size(), 2);
	for (int g = 0; g < 2; g++) {
		ASSERT_EQ(groups[g].size(), 4);
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(groups[g][i].vertices[0], faces[g * 4 + i].vertices[0]);
		}
	}
	EXPECT_EQ(Geometry::separate_objects(pool_of({ faces[0] })).size(), 0);
	EXPECT_EQ(Geometry::separate_objects(PoolVector<Face3>()).size(), 0);
}

TEST(Geometry, SeparateRefusesAnEdgeOfThreeFaces) {
	std::vector<Face3> faces = tetrahedron(Vector3());
	// A fifth face on the edge from (0,1,0) to (0,0,0), which two faces of
	// the tetrahedron already share.
	faces.push_back(Face3(Vector3(0, 1, 0), Vector3(0, 0, 0), Vector3(-1, 0, 0)));
	ErrorCapture capture;
	PoolVector<PoolVector<Face3>> groups = Geometry::separate_objects(pool_of(faces));
	EXPECT_EQ(groups.size(), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "already linked\n",
									   "Condition ' error ' is true. returned: PoolVector<PoolVector<Face3> >()",
							   }));
}

TEST(Geometry, SeparateLeavesOutBorderFacesAndReportsThemOnce) {
	// An octahedron without one face: its three neighbours have an open edge.
	const Vector3 px(1, 0, 0), nx(-1, 0, 0), py(0, 1, 0), ny(0, -1, 0), pz(0, 0, 1), nz(0, 0, -1);
	std::vector<Face3> faces = {
		Face3(px, pz, py), Face3(py, pz, nx), Face3(nx, pz, ny),
		Face3(px, py, nz), Face3(py, nx, nz), Face3(nx, ny, nz), Face3(ny, px, nz),
	}; // (ny, pz, px) left out
	ErrorCapture capture;
	PoolVector<PoolVector<Face3>> groups = Geometry::separate_objects(pool_of(faces));
	ASSERT_EQ(groups.size(), 1);
	EXPECT_EQ(groups[0].size(), 4);
	ASSERT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.errors[0].text, "Index p_faces[p_index].links[i].face=-1 out of size (len=7)");
	EXPECT_EQ(capture.errors[0].function, "_group_face");
}

// --- Atlas ---

TEST(Geometry, AtlasPacking) {
	struct Case {
		const char *name;
		std::vector<Point2i> sizes, positions;
		Size2i size;
	};
	const Case cases[] = {
		{ "one rectangle", { Point2i(3, 5) }, { Point2i(0, 0) }, Size2i(3, 5) },
		// Both trials have aspect 2: the narrower one wins.
		{ "two squares", { Point2i(2, 2), Point2i(2, 2) }, { Point2i(0, 0), Point2i(0, 2) }, Size2i(2, 4) },
		{ "widest first", { Point2i(1, 1), Point2i(4, 2), Point2i(2, 1) }, { Point2i(2, 2), Point2i(0, 0), Point2i(0, 2) }, Size2i(4, 3) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Vector<Point2i> positions;
		Size2i size;
		Geometry::make_atlas(from_std(c.sizes), positions, size);
		EXPECT_EQ(to_std(positions), c.positions);
		EXPECT_EQ(size, c.size);
	}
}

TEST(Geometry, AtlasRefusalsLeaveOutputsAlone) {
	struct Case {
		std::vector<Point2i> sizes;
		const char *message;
	};
	const Case cases[] = {
		{ {}, "Condition ' p_rects.size() == 0 ' is true." },
		{ { Point2i(5000, 1) }, "Condition ' best == -1 ' is true." },
		{ { Point2i(0, 3), Point2i(0, 1) }, "Condition ' best == -1 ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Vector<Point2i> positions = from_std(std::vector<Point2i>{ Point2i(7, 7) });
		Size2i size(9, 9);
		ErrorCapture capture;
		Geometry::make_atlas(from_std(c.sizes), positions, size);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ c.message }));
		EXPECT_EQ(to_std(positions), (std::vector<Point2i>{ Point2i(7, 7) }));
		EXPECT_EQ(size, Size2i(9, 9));
	}
}

TEST(Geometry, ClosestPointToSegment2DClampsToTheEnds) {
	struct Case {
		Vector2 point;
		Vector2 s0, s1;
		Vector2 closest;
	};
	const Case cases[] = {
		{ Vector2(5, 3), Vector2(0, 0), Vector2(10, 0), Vector2(5, 0) }, // between the ends
		{ Vector2(-4, 3), Vector2(0, 0), Vector2(10, 0), Vector2(0, 0) }, // before the first
		{ Vector2(0, 3), Vector2(0, 0), Vector2(10, 0), Vector2(0, 0) }, // t = 0
		{ Vector2(14, -2), Vector2(0, 0), Vector2(10, 0), Vector2(10, 0) }, // past the second
		{ Vector2(10, 7), Vector2(0, 0), Vector2(10, 0), Vector2(10, 0) }, // t = l
		{ Vector2(8, 9), Vector2(3, 4), Vector2(3, 4), Vector2(3, 4) }, // a point
		{ Vector2(2, 0), Vector2(0, 0), Vector2(2, 2), Vector2(1, 1) }, // slanted
	};
	for (const Case &c : cases) {
		Vector2 segment[2] = { c.s0, c.s1 };
		Vector2 got = Geometry::get_closest_point_to_segment_2d(c.point, segment);
		EXPECT_NEAR(got.x, c.closest.x, 1e-5) << c.point.x << "," << c.point.y;
		EXPECT_NEAR(got.y, c.closest.y, 1e-5) << c.point.x << "," << c.point.y;
	}
}
