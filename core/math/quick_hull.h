#ifndef QUICK_HULL_H
#define QUICK_HULL_H

#include "core/list.h"
#include "core/map.h"
#include "core/math/geometry.h"

#include <cstdint>

// 3D convex hull by the incremental quick-hull: a starting tetrahedron of
// extreme points, then the farthest outside point of one face at a time
// replaces every face it sees with a fan around the horizon. Coplanar
// neighbouring triangles are merged into larger faces at the end.
class QuickHull {
public:
	// An undirected edge, ordered by its larger index, then its smaller.
	struct Edge {
		uint32_t low = 0;
		uint32_t high = 0;

		Edge() {}
		Edge(int p_a, int p_b) :
				low(p_a < p_b ? p_a : p_b), high(p_a < p_b ? p_b : p_a) {}
		uint64_t key() const { return (uint64_t(high) << 32) | low; }
		bool operator<(const Edge &p_edge) const { return key() < p_edge.key(); }
	};

	struct Face {
		Plane plane; // outward
		int corners[3] = {}; // winding order
		Vector<int> outside_points;

		// Fewer outside points first.
		bool operator<(const Face &p_face) const { return outside_points.size() < p_face.outside_points.size(); }
	};

	// The faces on both sides of an edge: a face registering the edge (a, b)
	// of its loop is the left one when a < b, the right one otherwise.
	struct FaceConnect {
		List<Face>::Element *left = nullptr;
		List<Face>::Element *right = nullptr;
	};

	struct RetFaceConnect {
		List<Geometry::MeshData::Face>::Element *left = nullptr;
		List<Geometry::MeshData::Face>::Element *right = nullptr;
	};

	// Upper bound on expansion steps of every build, for stepping through a
	// build; lowering it gives a partial hull.
	static uint32_t debug_stop_after;

	// Fills r_mesh with the hull of p_points: faces and edges index into
	// p_points, which becomes the vertex array whole. ERR_CANT_CREATE when
	// the points span no box (or there are none); r_mesh is untouched on
	// every error.
	static Error build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh);

private:
	static void _find_simplex(const Vector<Vector3> &p_points, const Vector<bool> &p_valid, int p_axis, int r_simplex[4]);
	static Plane _face_plane(const Vector<Vector3> &p_points, Face &r_face, const Vector3 &p_center);
	static Error _expand(const Vector<Vector3> &p_points, List<Face> &r_faces, const Vector3 &p_center);
	static void _merge_coplanar(List<Geometry::MeshData::Face> &r_faces, Map<Edge, RetFaceConnect> &r_edges);
};

#endif // QUICK_HULL_H
