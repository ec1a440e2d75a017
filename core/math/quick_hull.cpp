#include "core/math/quick_hull.h"

#include "core/map.h"
#include "core/set.h"

uint32_t QuickHull::debug_stop_after = 0xFFFFFFFF;

// A point counts as outside a face beyond this distance; points closer than
// this on every axis count as one.
static const real_t over_tolerance = 0.0001;

// Records the face on its side of the edge (a, b) of its loop, in the
// edge's FaceConnect or RetFaceConnect.
template <class C, class F>
static void _link_edge(Map<QuickHull::Edge, C> &r_edges, int p_a, int p_b, F *p_face) {
	const QuickHull::Edge e(p_a, p_b);
	typename Map<QuickHull::Edge, C>::Element *E = r_edges.find(e);
	if (!E) {
		E = r_edges.insert(e, C());
	}
	(uint32_t(p_a) == e.low ? E->get().left : E->get().right) = p_face;
}

// The simplex: extremes on p_axis (the longest of the points' box), then
// the point farthest from their line, then the one farthest from the plane
// of the three.
void QuickHull::_find_simplex(const Vector<Vector3> &p_points, const Vector<bool> &p_valid, int p_axis, int r_simplex[4]) {
	const Vector3 *P = p_points.ptr();
	const int count = p_points.size();

	real_t min = 0, max = 0;
	for (int i = 0; i < count; i++) {
		if (!p_valid[i]) {
			continue;
		}
		real_t d = P[i][p_axis];
		if (i == 0 || d < min) {
			r_simplex[0] = i;
			min = d;
		}
		if (i == 0 || d > max) {
			r_simplex[1] = i;
			max = d;
		}
	}

	const Vector3 rel = P[r_simplex[0]] - P[r_simplex[1]];
	real_t best = 0;
	for (int i = 0; i < count; i++) {
		if (!p_valid[i]) {
			continue;
		}
		Vector3 n = rel.cross(P[r_simplex[0]] - P[i]).cross(rel).normalized();
		real_t d = Math::abs(n.dot(P[r_simplex[0]]) - n.dot(P[i]));
		if (i == 0 || d > best) {
			best = d;
			r_simplex[2] = i;
		}
	}

	const Plane p(P[r_simplex[0]], P[r_simplex[1]], P[r_simplex[2]], CLOCKWISE);
	best = 0;
	for (int i = 0; i < count; i++) {
		if (!p_valid[i]) {
			continue;
		}
		real_t d = Math::abs(p.distance_to(P[i]));
		if (i == 0 || d > best) {
			best = d;
			r_simplex[3] = i;
		}
	}
}

// The clockwise plane of the face's corners, turned (with the winding) so
// that the centre is not in front of it.
Plane QuickHull::_face_plane(const Vector<Vector3> &p_points, Face &r_face, const Vector3 &p_center) {
	const Vector3 *P = p_points.ptr();
	Plane p(P[r_face.corners[0]], P[r_face.corners[1]], P[r_face.corners[2]], CLOCKWISE);
	if (p.is_point_over(p_center)) {
		SWAP(r_face.corners[0], r_face.corners[1]);
		p = Plane(-p.normal, -p.d);
	}
	return p;
}

// Adds the farthest outside point of the last face, step after step, until
// no face has outside points left or the step limit is reached.
Error QuickHull::_expand(const Vector<Vector3> &p_points, List<Face> &r_faces, const Vector3 &p_center) {
	const Vector3 *P = p_points.ptr();
	uint32_t steps = debug_stop_after;
	while (steps > 0 && r_faces.back() && r_faces.back()->get().outside_points.size()) {
		steps--;
		Face &f = r_faces.back()->get();

		int next = -1;
		real_t next_d = 0;
		for (int i = 0; i < f.outside_points.size(); i++) {
			real_t d = f.plane.distance_to(P[f.outside_points[i]]);
			if (d > next_d) {
				next_d = d;
				next = i;
			}
		}
		ERR_FAIL_COND_V(next == -1, ERR_BUG);
		const int apex = f.outside_points[next];
		const Vector3 v = P[apex];

		// Every face the apex sees, and their edges.
		List<List<Face>::Element *> lit_faces;
		Map<Edge, FaceConnect> lit_edges;
		for (List<Face>::Element *E = r_faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(v) <= 0) {
				continue;
			}
			lit_faces.push_back(E);
			for (int i = 0; i < 3; i++) {
				_link_edge(lit_edges, E->get().corners[i], E->get().corners[(i + 1) % 3], E);
			}
		}

		// A new face for every horizon edge: one lit side only.
		List<List<Face>::Element *> new_faces;
		for (Map<Edge, FaceConnect>::Element *E = lit_edges.front(); E; E = E->next()) {
			if (E->get().left && E->get().right) {
				continue;
			}
			Face face;
			face.corners[0] = apex;
			face.corners[1] = E->key().low;
			face.corners[2] = E->key().high;
			face.plane = _face_plane(p_points, face, p_center);
			new_faces.push_back(r_faces.push_back(face));
		}

		for (List<List<Face>::Element *>::Element *L = lit_faces.front(); L; L = L->next()) {
			const Vector<int> &points = L->get()->get().outside_points;
			for (int i = 0; i < points.size(); i++) {
				if (points[i] == apex) {
					continue;
				}
				for (List<List<Face>::Element *>::Element *N = new_faces.front(); N; N = N->next()) {
					Face &nf = N->get()->get();
					if (nf.plane.distance_to(P[points[i]]) > over_tolerance) {
						nf.outside_points.push_back(points[i]);
						break;
					}
				}
			}
		}

		for (List<List<Face>::Element *>::Element *L = lit_faces.front(); L; L = L->next()) {
			r_faces.erase(L->get());
		}
		// The next step then works on the newest face with points left.
		for (List<List<Face>::Element *>::Element *N = new_faces.front(); N; N = N->next()) {
			if (N->get()->get().outside_points.size() == 0) {
				r_faces.move_to_front(N->get());
			}
		}
	}
	return OK;
}

// Merges every face into its neighbours across edges when their planes are
// almost alike, walking the neighbour's loop from the shared edge and
// re-pointing its edge records. Records left naming a merged-away face
// (only broken input leaves them) are skipped, never followed.
void QuickHull::_merge_coplanar(List<Geometry::MeshData::Face> &r_faces, Map<Edge, RetFaceConnect> &r_edges) {
	typedef List<Geometry::MeshData::Face>::Element FaceElement;
	Set<FaceElement *> removed;
	for (FaceElement *E = r_faces.front(); E; E = E->next()) {
		Geometry::MeshData::Face &f = E->get();
		for (int i = 0; i < f.indices.size(); i++) {
			int a = f.indices[i];
			int b = f.indices[(i + 1) % f.indices.size()];
			Map<Edge, RetFaceConnect>::Element *F = r_edges.find(Edge(a, b));
			ERR_CONTINUE(!F);
			FaceElement *O = F->get().left == E ? F->get().right : F->get().left;
			ERR_CONTINUE(O == E);
			ERR_CONTINUE(O == NULL);
			if (removed.has(O) || !O->get().plane.is_almost_like(f.plane)) {
				continue;
			}

			const Vector<int> &o_indices = O->get().indices;
			const int ois = o_indices.size();
			const int j = o_indices.find(a);
			for (int k = 0; j >= 0 && k < ois; k++) {
				int idx = o_indices[(k + j) % ois];
				int idxn = o_indices[(k + j + 1) % ois];
				if (idx == b && idxn == a) {
					break;
				}
				if (idx != a) {
					f.indices.insert(i + 1, idx);
					i++;
				}
				Map<Edge, RetFaceConnect>::Element *F2 = r_edges.find(Edge(idx, idxn));
				ERR_CONTINUE(!F2);
				if (F2->get().left == O) {
					F2->get().left = E;
				} else if (F2->get().right == O) {
					F2->get().right = E;
				}
			}
			r_edges.erase(F);
			removed.insert(O);
			r_faces.erase(O);
		}
	}
}

Error QuickHull::build(const Vector<Vector3> &p_points, Geometry::MeshData &r_mesh) {
	const int count = p_points.size();
	if (count == 0) {
		return ERR_CANT_CREATE;
	}
	const Vector3 *P = p_points.ptr();
	AABB aabb(P[0], Vector3());
	for (int i = 1; i < count; i++) {
		aabb.expand_to(P[i]);
	}
	if (aabb.size == Vector3()) {
		return ERR_CANT_CREATE;
	}

	// Of points that snap together only the first takes part.
	Vector<bool> valid_points;
	valid_points.resize(count);
	Set<Vector3> valid_cache;
	for (int i = 0; i < count; i++) {
		Vector3 sp = P[i].snapped(Vector3(over_tolerance, over_tolerance, over_tolerance));
		valid_points.set(i, !valid_cache.has(sp));
		valid_cache.insert(sp);
	}

	int simplex[4] = {};
	_find_simplex(p_points, valid_points, aabb.get_longest_axis_index(), simplex);
	const Vector3 center = (P[simplex[0]] + P[simplex[1]] + P[simplex[2]] + P[simplex[3]]) * 0.25;

	static const int face_order[4][3] = { { 0, 1, 2 }, { 0, 1, 3 }, { 0, 2, 3 }, { 1, 2, 3 } };
	List<Face> faces;
	for (int i = 0; i < 4; i++) {
		Face f;
		for (int j = 0; j < 3; j++) {
			f.corners[j] = simplex[face_order[i][j]];
		}
		f.plane = _face_plane(p_points, f, center);
		faces.push_back(f);
	}

	// Each point goes to the first face it lies in front of.
	for (int i = 0; i < count; i++) {
		if (!valid_points[i] || i == simplex[0] || i == simplex[1] || i == simplex[2] || i == simplex[3]) {
			continue;
		}
		for (List<Face>::Element *E = faces.front(); E; E = E->next()) {
			if (E->get().plane.distance_to(P[i]) > over_tolerance) {
				E->get().outside_points.push_back(i);
				break;
			}
		}
	}
	faces.sort();

	Error err = _expand(p_points, faces, center);
	if (err != OK) {
		return err;
	}

	List<Geometry::MeshData::Face> ret_faces;
	Map<Edge, RetFaceConnect> ret_edges;
	for (const List<Face>::Element *E = faces.front(); E; E = E->next()) {
		Geometry::MeshData::Face f;
		f.plane = E->get().plane;
		for (int i = 0; i < 3; i++) {
			f.indices.push_back(E->get().corners[i]);
		}
		List<Geometry::MeshData::Face>::Element *F = ret_faces.push_back(f);
		for (int i = 0; i < 3; i++) {
			_link_edge(ret_edges, E->get().corners[i], E->get().corners[(i + 1) % 3], F);
		}
	}
	_merge_coplanar(ret_faces, ret_edges);

	r_mesh.faces.clear();
	r_mesh.faces.resize(ret_faces.size());
	Geometry::MeshData::Face *out_faces = r_mesh.faces.ptrw();
	int idx = 0;
	for (const List<Geometry::MeshData::Face>::Element *E = ret_faces.front(); E; E = E->next()) {
		out_faces[idx++] = E->get();
	}
	r_mesh.edges.resize(ret_edges.size());
	Geometry::MeshData::Edge *out_edges = r_mesh.edges.ptrw();
	idx = 0;
	for (const Map<Edge, RetFaceConnect>::Element *E = ret_edges.front(); E; E = E->next()) {
		out_edges[idx].a = E->key().low;
		out_edges[idx].b = E->key().high;
		idx++;
	}
	r_mesh.vertices = p_points;
	return OK;
}
