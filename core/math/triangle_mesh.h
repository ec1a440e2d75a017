#ifndef TRIANGLE_MESH_H
#define TRIANGLE_MESH_H

#include "core/dvector.h"
#include "core/math/face3.h"
#include "core/reference.h"

// A triangle soup as indexed triangles over merged vertices, with a
// bounding-volume hierarchy of boxes for segment, ray and area queries.
// Queries only read; create must not overlap with them.
class TriangleMesh : public Reference {
	ZVCLASS(TriangleMesh, Reference);

public:
	struct Triangle {
		Vector3 normal; // from the unsnapped corners; zero when degenerate
		int indices[3] = {};
	};

	// One node. Leaves come first (node i for triangle i), inner nodes after
	// their children, the root last.
	struct BVH {
		AABB bounds;
		Vector3 center;
		int left = -1;
		int right = -1;
		int face_index = -1; // the triangle of a leaf, -1 in an inner node
	};

private:
	PoolVector<Triangle> triangles;
	PoolVector<Vector3> vertices;
	PoolVector<BVH> bvh;
	int max_depth = 0; // the root counts as depth 1
	bool valid = false;

	static int _create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc);
	// The hit nearest along p_dir, closer than p_far, among the triangles
	// p_hit_face hits inside the boxes p_test_box accepts; the segment and
	// ray queries differ only in those two tests.
	template <class TestBox, class HitFace>
	bool _intersect_nearest(const Vector3 &p_dir, real_t p_far, TestBox p_test_box, HitFace p_hit_face, Vector3 &r_point, Vector3 &r_normal) const;

public:
	// Builds from three vertices per triangle, replacing any earlier build.
	// Vertices merge on a 0.0001 grid. A count of 0 or not a multiple of 3
	// reports and leaves the mesh not valid.
	void create(const PoolVector<Vector3> &p_faces);
	bool is_valid() const { return valid; }
	// The triangles over the merged vertices; empty when not valid.
	PoolVector<Face3> get_faces() const;

	// The hit nearest the start along the direction; r_normal faces back
	// toward the start. Without a hit (or a valid mesh) the outputs are not
	// written.
	bool intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const;
	bool intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const;
	// Mean of the stored normals of the triangles whose leaf boxes overlap
	// the box (touching is not overlapping); not renormalised.
	Vector3 get_area_normal(const AABB &p_aabb) const;

	// Read-only views of the build, for inspection.
	const PoolVector<Vector3> &get_vertices() const { return vertices; }
	const PoolVector<BVH> &get_bvh() const { return bvh; }
	int get_max_depth() const { return max_depth; }

	TriangleMesh() {}
};

#endif // TRIANGLE_MESH_H
