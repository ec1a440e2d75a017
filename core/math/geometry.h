#ifndef GEOMETRY_H
#define GEOMETRY_H

#include "core/dvector.h"
#include "core/math/face3.h"
#include "core/math/math_2d.h"
#include "core/math/plane.h"
#include "core/math/vector3.h"
#include "core/vector.h"

// Static geometry operations over the math value types; no instances, no
// state. Produced faces run clockwise seen from outside, so the clockwise
// plane rule gives their outward normal.
class Geometry {
	Geometry();

public:
	// A convex polyhedron as faces, undirected edges and corner positions.
	struct MeshData {
		struct Face {
			Plane plane; // normal pointing out of the solid
			Vector<int> indices; // corners, in order around the polygon
		};

		struct Edge {
			int a = 0;
			int b = 0;
		};

		Vector<Face> faces;
		Vector<Edge> edges;
		Vector<Vector3> vertices;

		// Drops the vertices no face or edge uses and renumbers the rest in
		// the order of first use. Coinciding vertices are never merged.
		void optimize_vertices();
	};

	// One face per plane: a 1024 half-size square on it cut by every other
	// plane. Planes cut away entirely give no face.
	static MeshData build_convex_mesh(const PoolVector<Plane> &p_planes);

	// Plane sets for build_convex_mesh, normals pointing out of the solid.
	static PoolVector<Plane> build_box_planes(const Vector3 &p_extents);
	static PoolVector<Plane> build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis);
	static PoolVector<Plane> build_sphere_planes(real_t p_radius, int p_lats, int p_lons, Vector3::Axis p_axis);
	static PoolVector<Plane> build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis);

	// Monotone-chain hull, counter-clockwise (y up) from the smallest point
	// and closed by repeating it. Collinear and repeated points are dropped.
	static Vector<Point2> convex_hull_2d(Vector<Point2> p_points);

	// The point of the segment p_segment[0]-p_segment[1] nearest p_point; the
	// first end for a segment shorter than 1e-10.
	static Vector2 get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment);

	// Whether the point lies in a triangle of the polygon's triangulation;
	// false when it cannot be triangulated.
	static bool is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon);

	// A closed shell around the triangles, from a voxel grid of at most 20
	// cells per axis; cavities are filled. r_error, when given, receives the
	// diagonal of one cell.
	static PoolVector<Face3> wrap_geometry(PoolVector<Face3> p_array, real_t *p_error = nullptr);

	// Groups of faces connected across edges run opposite ways. Faces with
	// an unlinked edge are left out; an edge shared by three faces fails.
	static PoolVector<PoolVector<Face3>> separate_objects(PoolVector<Face3> p_array);

	// Packs the sizes into one atlas, trying power-of-two widths and keeping
	// the layout whose power-of-two bounds are closest to square.
	static void make_atlas(const Vector<Size2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size);
};

#endif // GEOMETRY_H
