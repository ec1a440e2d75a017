// Convex meshes from planes, the plane set builders, the 2D hull and the
// point-in-polygon test. Voxel wrapping, object separation and atlas packing
// are in geometry_wrap.cpp.

#include "core/math/geometry.h"

#include "core/map.h"
#include "core/math/triangulate.h"

// --- Mesh data ---

void Geometry::MeshData::optimize_vertices() {
	Map<int, int> remap;
	auto renumber = [&remap](int &r_index) {
		Map<int, int>::Element *E = remap.find(r_index);
		if (!E) {
			E = remap.insert(r_index, remap.size());
		}
		r_index = E->get();
	};

	Face *f = faces.ptrw();
	for (int i = 0; i < faces.size(); i++) {
		int *indices = f[i].indices.ptrw();
		for (int j = 0; j < f[i].indices.size(); j++) {
			renumber(indices[j]);
		}
	}
	Edge *e = edges.ptrw();
	for (int i = 0; i < edges.size(); i++) {
		renumber(e[i].a);
		renumber(e[i].b);
	}

	Vector<Vector3> new_vertices;
	new_vertices.resize(remap.size());
	Vector3 *nv = new_vertices.ptrw();
	for (int i = 0; i < vertices.size(); i++) {
		const Map<int, int>::Element *E = remap.find(i);
		if (E) {
			nv[E->get()] = vertices[i];
		}
	}
	vertices = new_vertices;
}

// --- Convex mesh from planes ---

// The part of p_polygon on or under p_plane, corners kept in order.
static Vector<Vector3> clip_polygon(const Vector<Vector3> &p_polygon, const Plane &p_plane) {
	Vector<Vector3> clipped;
	const int count = p_polygon.size();
	for (int k = 0; k < count; k++) {
		const Vector3 &v = p_polygon[k];
		const Vector3 &next = p_polygon[(k + 1) % count];
		real_t dist = p_plane.distance_to(v);
		real_t dist_next = p_plane.distance_to(next);
		if (dist <= 0) {
			clipped.push_back(v);
		}
		if (dist * dist_next < 0) {
			Vector3 rel = next - v;
			real_t den = p_plane.normal.dot(rel);
			// Too flat a crossing to compute.
			if (Math::abs(den) < 0.00001) {
				continue;
			}
			real_t t = (p_plane.d - p_plane.normal.dot(v)) / den;
			clipped.push_back(v + rel * t);
		}
	}
	return clipped;
}

// The index of a vertex within 0.001 of p_point, appending it when none is.
static int share_vertex(Vector<Vector3> &r_vertices, const Vector3 &p_point) {
	for (int i = 0; i < r_vertices.size(); i++) {
		if (r_vertices[i].distance_to(p_point) < 0.001) {
			return i;
		}
	}
	r_vertices.push_back(p_point);
	return r_vertices.size() - 1;
}

// Appends (a, b) unless the edge is there in either direction.
static void add_edge(Vector<Geometry::MeshData::Edge> &r_edges, int p_a, int p_b) {
	for (int i = 0; i < r_edges.size(); i++) {
		const Geometry::MeshData::Edge &e = r_edges[i];
		if ((e.a == p_a && e.b == p_b) || (e.a == p_b && e.b == p_a)) {
			return;
		}
	}
	Geometry::MeshData::Edge e;
	e.a = p_a;
	e.b = p_b;
	r_edges.push_back(e);
}

Geometry::MeshData Geometry::build_convex_mesh(const PoolVector<Plane> &p_planes) {
	MeshData mesh;
	const int count = p_planes.size();
	PoolVector<Plane>::Read r = p_planes.read();
	const Plane *planes = r.ptr();

	for (int i = 0; i < count; i++) {
		const Plane &p = planes[i];
		Vector3 ref = Math::abs(p.normal.y) > 0.95 ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
		Vector3 right = p.normal.cross(ref).normalized();
		Vector3 up = p.normal.cross(right).normalized();
		Vector3 center = p.get_any_point();

		// Clockwise seen from where the normal points.
		Vector<Vector3> polygon;
		polygon.push_back(center - up * 1024.0 + right * 1024.0);
		polygon.push_back(center - up * 1024.0 - right * 1024.0);
		polygon.push_back(center + up * 1024.0 - right * 1024.0);
		polygon.push_back(center + up * 1024.0 + right * 1024.0);

		for (int j = 0; j < count; j++) {
			// Planes facing nearly the same way never cut each other.
			if (j == i || planes[j].normal.dot(p.normal) > 0.95) {
				continue;
			}
			if (polygon.size() < 3) {
				break;
			}
			polygon = clip_polygon(polygon, planes[j]);
		}
		if (polygon.size() < 3) {
			continue;
		}

		MeshData::Face face;
		face.plane = p;
		for (int k = 0; k < polygon.size(); k++) {
			face.indices.push_back(share_vertex(mesh.vertices, polygon[k]));
		}
		mesh.faces.push_back(face);

		const int n = face.indices.size();
		for (int k = 0; k < n; k++) {
			add_edge(mesh.edges, face.indices[k], face.indices[(k + 1) % n]);
		}
	}
	return mesh;
}

// --- Plane sets ---

PoolVector<Plane> Geometry::build_box_planes(const Vector3 &p_extents) {
	PoolVector<Plane> planes;
	planes.push_back(Plane(Vector3(1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(-1, 0, 0), p_extents.x));
	planes.push_back(Plane(Vector3(0, 1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, -1, 0), p_extents.y));
	planes.push_back(Plane(Vector3(0, 0, 1), p_extents.z));
	planes.push_back(Plane(Vector3(0, 0, -1), p_extents.z));
	return planes;
}

// Unit normal around the axis at step p_i of p_count.
static Vector3 side_normal(int p_i, int p_count, Vector3::Axis p_axis) {
	double angle = p_i * (2.0 * Math_PI) / p_count;
	Vector3 normal;
	normal[(p_axis + 1) % 3] = (real_t)Math::cos(angle);
	normal[(p_axis + 2) % 3] = (real_t)Math::sin(angle);
	return normal;
}

static Vector3 axis_vector(Vector3::Axis p_axis, real_t p_sign) {
	Vector3 axis;
	axis[p_axis] = p_sign;
	return axis;
}

// The side normal tilted towards the axis in p_lats steps of the linear
// blend; each step gives the plane and its mirror across the equator.
static void add_tilted_planes(PoolVector<Plane> &r_planes, const Vector3 &p_normal, Vector3::Axis p_axis, int p_lats,
		real_t p_radius, const Vector3 &p_offset) {
	const Vector3 axis = axis_vector(p_axis, 1);
	for (int j = 1; j <= p_lats; j++) {
		Vector3 tilted = (p_normal + (axis - p_normal) * ((real_t)j / p_lats)).normalized();
		real_t d = tilted.dot(p_offset + tilted * p_radius);
		r_planes.push_back(Plane(tilted, d));
		tilted[p_axis] = -tilted[p_axis];
		r_planes.push_back(Plane(tilted, d));
	}
}

PoolVector<Plane> Geometry::build_cylinder_planes(real_t p_radius, real_t p_height, int p_sides, Vector3::Axis p_axis) {
	PoolVector<Plane> planes;
	for (int i = 0; i < p_sides; i++) {
		planes.push_back(Plane(side_normal(i, p_sides, p_axis), p_radius));
	}
	planes.push_back(Plane(axis_vector(p_axis, 1), p_height * 0.5f));
	planes.push_back(Plane(axis_vector(p_axis, -1), p_height * 0.5f));
	return planes;
}

PoolVector<Plane> Geometry::build_sphere_planes(real_t p_radius, int p_lats, int p_lons, Vector3::Axis p_axis) {
	PoolVector<Plane> planes;
	for (int i = 0; i < p_lons; i++) {
		Vector3 normal = side_normal(i, p_lons, p_axis);
		planes.push_back(Plane(normal, p_radius));
		add_tilted_planes(planes, normal, p_axis, p_lats, p_radius, Vector3());
	}
	return planes;
}

PoolVector<Plane> Geometry::build_capsule_planes(real_t p_radius, real_t p_height, int p_sides, int p_lats, Vector3::Axis p_axis) {
	PoolVector<Plane> planes;
	const Vector3 cap_offset = axis_vector(p_axis, 1) * (p_height * 0.5f);
	for (int i = 0; i < p_sides; i++) {
		Vector3 normal = side_normal(i, p_sides, p_axis);
		planes.push_back(Plane(normal, p_radius));
		add_tilted_planes(planes, normal, p_axis, p_lats, p_radius, cap_offset);
	}
	return planes;
}

// --- 2D ---

static inline real_t vec2_cross(const Point2 &O, const Point2 &A, const Point2 &B) {
	return (A.x - O.x) * (B.y - O.y) - (A.y - O.y) * (B.x - O.x);
}

Vector<Point2> Geometry::convex_hull_2d(Vector<Point2> p_points) {
	const int n = p_points.size();
	int k = 0;
	Vector<Point2> H;
	H.resize(2 * n);
	p_points.sort();
	const Point2 *P = p_points.ptr();
	Point2 *h = H.ptrw();

	// A turn of exactly 0 drops the point too, so collinear points go.
	for (int i = 0; i < n; i++) {
		while (k >= 2 && vec2_cross(h[k - 2], h[k - 1], P[i]) <= 0) {
			k--;
		}
		h[k++] = P[i];
	}
	for (int i = n - 2, t = k + 1; i >= 0; i--) {
		while (k >= t && vec2_cross(h[k - 2], h[k - 1], P[i]) <= 0) {
			k--;
		}
		h[k++] = P[i];
	}
	H.resize(k);
	return H;
}

bool Geometry::is_point_in_polygon(const Vector2 &p_point, const Vector<Vector2> &p_polygon) {
	Vector<int> indices;
	if (!Triangulate::triangulate(p_polygon, indices) || indices.size() < 3) {
		return false;
	}
	const Vector2 &s = p_point;
	for (int i = 0; i + 3 <= indices.size(); i += 3) {
		const Vector2 &a = p_polygon[indices[i]];
		const Vector2 &b = p_polygon[indices[i + 1]];
		const Vector2 &c = p_polygon[indices[i + 2]];
		bool s_ab = (b.x - a.x) * (s.y - a.y) - (b.y - a.y) * (s.x - a.x) > 0;
		if (((c.x - a.x) * (s.y - a.y) - (c.y - a.y) * (s.x - a.x) > 0) == s_ab) {
			continue;
		}
		if (((c.x - b.x) * (s.y - b.y) - (c.y - b.y) * (s.x - b.x) > 0) != s_ab) {
			continue;
		}
		return true;
	}
	return false;
}

Vector2 Geometry::get_closest_point_to_segment_2d(const Vector2 &p_point, const Vector2 *p_segment) {
	Vector2 p = p_point - p_segment[0];
	Vector2 n = p_segment[1] - p_segment[0];
	real_t l = n.length();
	if (l < 1e-10) {
		return p_segment[0];
	}
	n /= l;
	real_t d = n.dot(p);
	if (d <= 0.0) {
		return p_segment[0];
	} else if (d >= l) {
		return p_segment[1];
	}
	return p_segment[0] + n * d;
}
