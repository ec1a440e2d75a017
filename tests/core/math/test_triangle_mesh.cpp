#include "core/math/triangle_mesh.h"

#include "math3d_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

PoolVector<Vector3> points(const std::vector<Vector3> &p_points) {
	PoolVector<Vector3> out;
	for (const Vector3 &v : p_points) {
		out.push_back(v);
	}
	return out;
}

Ref<TriangleMesh> mesh_of(const std::vector<Vector3> &p_points) {
	Ref<TriangleMesh> mesh = memnew(TriangleMesh);
	mesh->create(points(p_points));
	return mesh;
}

// Two unit triangles in the plane z = p_z, covering the square (0..1, 0..1).
std::vector<Vector3> square_at(real_t p_z) {
	return { Vector3(0, 0, p_z), Vector3(1, 0, p_z), Vector3(0, 1, p_z),
		Vector3(1, 0, p_z), Vector3(1, 1, p_z), Vector3(0, 1, p_z) };
}

} // namespace

TEST(TriangleMesh, NormalFollowsTheClockwiseRule) {
	Ref<TriangleMesh> mesh = mesh_of({ Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0) });
	ASSERT_TRUE(mesh->is_valid());
	// The stored normal shows through the area query.
	EXPECT_VEC3_NEAR(mesh->get_area_normal(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3))), Vector3(0, 0, -1), 1e-6);
	EXPECT_EQ(mesh->get_bvh().size(), 1);
	EXPECT_EQ(mesh->get_max_depth(), 1);
}

TEST(TriangleMesh, HierarchyLayout) {
	Ref<TriangleMesh> mesh = mesh_of(square_at(0));
	ASSERT_TRUE(mesh->is_valid());
	const PoolVector<TriangleMesh::BVH> &bvh = mesh->get_bvh();
	ASSERT_EQ(bvh.size(), 3);
	EXPECT_EQ(mesh->get_max_depth(), 2);
	EXPECT_EQ(bvh[0].face_index, 0);
	EXPECT_EQ(bvh[1].face_index, 1);
	EXPECT_EQ(bvh[2].face_index, -1);
	EXPECT_EQ(bvh[2].left + bvh[2].right, 1);
	EXPECT_EQ(bvh[2].bounds, AABB(Vector3(), Vector3(1, 1, 0)));

	// Every inner node comes after its children; the root is last.
	std::vector<Vector3> many;
	for (int i = 0; i < 37; i++) {
		std::vector<Vector3> sq = square_at(i * 0.5f);
		many.insert(many.end(), sq.begin(), sq.end());
	}
	Ref<TriangleMesh> big = mesh_of(many);
	const PoolVector<TriangleMesh::BVH> &nodes = big->get_bvh();
	ASSERT_EQ(nodes.size(), 2 * 74 - 1);
	for (int i = 74; i < nodes.size(); i++) {
		EXPECT_LT(nodes[i].left, i);
		EXPECT_LT(nodes[i].right, i);
	}
	EXPECT_EQ(big->get_max_depth(), 8);
}

TEST(TriangleMesh, VerticesMergeOnTheSnapGrid) {
	Ref<TriangleMesh> mesh = mesh_of(square_at(0));
	EXPECT_EQ(mesh->get_vertices().size(), 4);
	PoolVector<Face3> faces = mesh->get_faces();
	ASSERT_EQ(faces.size(), 2);
	EXPECT_EQ(faces[1].vertices[0], Vector3(1, 0, 0));

	Ref<TriangleMesh> snapped = mesh_of({ Vector3(0.00001, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0),
			Vector3(0.00004, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1) });
	EXPECT_EQ(snapped->get_vertices().size(), 4);
	EXPECT_EQ(snapped->get_faces()[1].vertices[0], Vector3(0, 0, 0));
}

TEST(TriangleMesh, BadVertexCountLeavesItInvalid) {
	Ref<TriangleMesh> mesh = mesh_of(square_at(0));
	ASSERT_TRUE(mesh->is_valid());
	const std::vector<Vector3> cases[] = { {}, std::vector<Vector3>(5) };
	for (const std::vector<Vector3> &c : cases) {
		ErrorCapture capture;
		mesh->create(points(c));
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !fc || ((fc % 3) != 0) ' is true." }));
		EXPECT_EQ(capture.last().function, "create");
		EXPECT_FALSE(mesh->is_valid());
		EXPECT_EQ(mesh->get_faces().size(), 0);
	}
	// Queries on a mesh that is not valid find nothing.
	Vector3 point(7, 7, 7), normal(7, 7, 7);
	EXPECT_FALSE(mesh->intersect_segment(Vector3(0.2, 0.2, 1), Vector3(0.2, 0.2, -1), point, normal));
	EXPECT_FALSE(mesh->intersect_ray(Vector3(0.2, 0.2, 1), Vector3(0, 0, -1), point, normal));
	EXPECT_EQ(mesh->get_area_normal(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3))), Vector3());
	EXPECT_EQ(point, Vector3(7, 7, 7));
	Ref<TriangleMesh> fresh = memnew(TriangleMesh);
	EXPECT_FALSE(fresh->intersect_ray(Vector3(), Vector3(0, 0, 1), point, normal));
}

TEST(TriangleMesh, SegmentFindsTheNearerOfStackedTriangles) {
	std::vector<Vector3> faces = square_at(0);
	std::vector<Vector3> upper = square_at(2);
	faces.insert(faces.end(), upper.begin(), upper.end());
	Ref<TriangleMesh> mesh = mesh_of(faces);

	Vector3 point, normal;
	ASSERT_TRUE(mesh->intersect_segment(Vector3(0.2, 0.3, 5), Vector3(0.2, 0.3, -5), point, normal));
	EXPECT_VEC3_NEAR(point, Vector3(0.2, 0.3, 2), 1e-5);
	EXPECT_VEC3_NEAR(normal, Vector3(0, 0, 1), 1e-6);
	ASSERT_TRUE(mesh->intersect_segment(Vector3(0.2, 0.3, -5), Vector3(0.2, 0.3, 5), point, normal));
	EXPECT_VEC3_NEAR(point, Vector3(0.2, 0.3, 0), 1e-5);
	EXPECT_VEC3_NEAR(normal, Vector3(0, 0, -1), 1e-6);

	Vector3 untouched(9, 9, 9);
	Vector3 untouched_normal(9, 9, 9);
	EXPECT_FALSE(mesh->intersect_segment(Vector3(5, 5, 5), Vector3(5, 5, -5), untouched, untouched_normal));
	EXPECT_FALSE(mesh->intersect_segment(Vector3(0.2, 0.3, 1), Vector3(0.2, 0.3, 1.5), untouched, untouched_normal));
	EXPECT_EQ(untouched, Vector3(9, 9, 9));
	EXPECT_EQ(untouched_normal, Vector3(9, 9, 9));
}

TEST(TriangleMesh, RayDirectionLengthDoesNotMatter) {
	std::vector<Vector3> faces = square_at(0);
	std::vector<Vector3> upper = square_at(2);
	faces.insert(faces.end(), upper.begin(), upper.end());
	Ref<TriangleMesh> mesh = mesh_of(faces);
	for (real_t scale : { 1.0f, 0.25f, 40.0f }) {
		SCOPED_TRACE(scale);
		Vector3 point, normal;
		ASSERT_TRUE(mesh->intersect_ray(Vector3(0.6, 0.1, -3), Vector3(0, 0, scale), point, normal));
		EXPECT_VEC3_NEAR(point, Vector3(0.6, 0.1, 0), 1e-5);
		EXPECT_VEC3_NEAR(normal, Vector3(0, 0, -1), 1e-6);
	}
	Vector3 point, normal;
	EXPECT_FALSE(mesh->intersect_ray(Vector3(0.6, 0.1, -3), Vector3(0, 0, -1), point, normal));
}

TEST(TriangleMesh, AreaNormalAveragesOverlappingLeaves) {
	// Normals (0,0,1) and (0,1,0).
	Ref<TriangleMesh> mesh = mesh_of({ Vector3(0, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0),
			Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 0, 1) });
	EXPECT_VEC3_NEAR(mesh->get_area_normal(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3))), Vector3(0, 0.5, 0.5), 1e-6);
	// Touching the boxes on a face only: nothing counts.
	EXPECT_EQ(mesh->get_area_normal(AABB(Vector3(1, 0, 0), Vector3(1, 1, 1))), Vector3());
}
