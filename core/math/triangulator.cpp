#include "core/math/triangulator.h"

#include "core/math/math_funcs.h"
#include "core/sort.h"

// --- Polygon ---

TriangulatorPoly::TriangulatorPoly(const TriangulatorPoly &p_src) {
	*this = p_src;
}

TriangulatorPoly &TriangulatorPoly::operator=(const TriangulatorPoly &p_src) {
	if (this == &p_src) {
		return *this;
	}
	Clear();
	hole = p_src.hole;
	point_count = p_src.point_count;
	if (point_count > 0) {
		points = new Vector2[point_count];
		for (int32_t i = 0; i < point_count; i++) {
			points[i] = p_src.points[i];
		}
	}
	return *this;
}

TriangulatorPoly::~TriangulatorPoly() {
	delete[] points;
}

void TriangulatorPoly::Clear() {
	delete[] points;
	points = nullptr;
	point_count = 0;
	hole = false;
}

void TriangulatorPoly::Init(int32_t p_count) {
	Clear();
	if (p_count <= 0) {
		return;
	}
	point_count = p_count;
	points = new Vector2[p_count];
}

void TriangulatorPoly::Triangle(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c) {
	Init(3);
	points[0] = p_a;
	points[1] = p_b;
	points[2] = p_c;
}

int TriangulatorPoly::GetOrientation() const {
	if (point_count <= 0) {
		return 0;
	}
	real_t area = 0;
	for (int32_t i1 = 0; i1 < point_count; i1++) {
		int32_t i2 = i1 + 1 == point_count ? 0 : i1 + 1;
		area += points[i1].x * points[i2].y - points[i1].y * points[i2].x;
	}
	if (area > 0) {
		return ORIENTATION_CCW;
	}
	if (area < 0) {
		return ORIENTATION_CW;
	}
	return 0;
}

void TriangulatorPoly::Invert() {
	if (point_count <= 0) {
		return;
	}
	Vector2 *inverted = new Vector2[point_count];
	for (int32_t i = 0; i < point_count; i++) {
		inverted[i] = points[point_count - i - 1];
	}
	delete[] points;
	points = inverted;
}

void TriangulatorPoly::SetOrientation(int p_orientation) {
	int current = GetOrientation();
	if (current && current != p_orientation) {
		Invert();
	}
}

// --- Predicates ---

static inline real_t turn_value(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3) {
	return (p3.y - p1.y) * (p2.x - p1.x) - (p3.x - p1.x) * (p2.y - p1.y);
}

bool TriangulatorPartition::IsConvex(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3) {
	return turn_value(p1, p2, p3) > 0;
}

bool TriangulatorPartition::IsReflex(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3) {
	return turn_value(p1, p2, p3) < 0;
}

bool TriangulatorPartition::IsInside(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3, const Vector2 &p) {
	if (IsConvex(p1, p, p2) || IsConvex(p2, p, p3) || IsConvex(p3, p, p1)) {
		return false;
	}
	return true;
}

bool TriangulatorPartition::InCone(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3, const Vector2 &p) {
	if (IsConvex(p1, p2, p3)) {
		return IsConvex(p1, p2, p) && IsConvex(p2, p3, p);
	}
	return IsConvex(p1, p2, p) || IsConvex(p2, p3, p);
}

bool TriangulatorPartition::InCone(const PartitionVertex *v, const Vector2 &p) {
	return InCone(v->previous->point, v->point, v->next->point, p);
}

bool TriangulatorPartition::Intersects(const Vector2 &p11, const Vector2 &p12, const Vector2 &p21, const Vector2 &p22) {
	if ((p11.x == p21.x && p11.y == p21.y) || (p11.x == p22.x && p11.y == p22.y) ||
			(p12.x == p21.x && p12.y == p21.y) || (p12.x == p22.x && p12.y == p22.y)) {
		return false;
	}
	Vector2 o1(p12.y - p11.y, p11.x - p12.x);
	Vector2 o2(p22.y - p21.y, p21.x - p22.x);
	real_t d11 = (p11 - p21).dot(o2);
	real_t d12 = (p12 - p21).dot(o2);
	real_t d21 = (p21 - p11).dot(o1);
	real_t d22 = (p22 - p11).dot(o1);
	// Written as "not <= 0" so that a not-a-number product counts as apart.
	if (!(d11 * d12 <= 0) || !(d21 * d22 <= 0)) {
		return false;
	}
	return true;
}

Vector2 TriangulatorPartition::Normalize(const Vector2 &p) {
	real_t n = Math::sqrt(p.x * p.x + p.y * p.y);
	if (n > 0) {
		return Vector2(p.x / n, p.y / n);
	}
	return Vector2(0, 0);
}

real_t TriangulatorPartition::Distance(const Vector2 &p1, const Vector2 &p2) {
	real_t dx = p2.x - p1.x;
	real_t dy = p2.y - p1.y;
	return Math::sqrt(dx * dx + dy * dy);
}

bool TriangulatorPartition::Below(const Vector2 &p, const Vector2 &q) {
	if (p.y < q.y) {
		return true;
	}
	return p.y == q.y && p.x < q.x;
}

void TriangulatorPartition::UpdateVertexReflexity(PartitionVertex *v) {
	v->convex = !IsReflex(v->previous->point, v->point, v->next->point);
}

void TriangulatorPartition::UpdateVertex(PartitionVertex *v, PartitionVertex *vertices, int32_t numvertices) {
	const PartitionVertex *a = v->previous;
	const PartitionVertex *c = v->next;
	v->convex = IsConvex(a->point, v->point, c->point);
	v->angle = Normalize(a->point - v->point).dot(Normalize(c->point - v->point));
	if (!v->convex) {
		v->ear = false;
		return;
	}
	v->ear = true;
	for (int32_t i = 0; i < numvertices; i++) {
		const Vector2 &w = vertices[i].point;
		if (w == v->point || w == a->point || w == c->point) {
			continue;
		}
		if (IsInside(a->point, v->point, c->point, w)) {
			v->ear = false;
			break;
		}
	}
}

// --- Holes ---

// The hole point with the largest x; the first of equal ones wins.
static bool find_hole_point(TriangulatorPolyList &p_polys, TriangulatorPolyList::Element **r_hole, int32_t *r_index) {
	bool found = false;
	for (TriangulatorPolyList::Element *E = p_polys.front(); E; E = E->next()) {
		const TriangulatorPoly &poly = E->get();
		if (!poly.hole) {
			continue;
		}
		if (!found) {
			found = true;
			*r_hole = E;
			*r_index = 0;
		}
		for (int32_t i = 0; i < poly.point_count; i++) {
			if (poly[i].x > (*r_hole)->get()[*r_index].x) {
				*r_hole = E;
				*r_index = i;
			}
		}
	}
	return found;
}

// Whether no edge of an outer polygon crosses the bridge p_from-p_to.
static bool bridge_is_clear(TriangulatorPolyList &p_polys, const Vector2 &p_from, const Vector2 &p_to) {
	for (const TriangulatorPolyList::Element *E = p_polys.front(); E; E = E->next()) {
		const TriangulatorPoly &poly = E->get();
		if (poly.hole) {
			continue;
		}
		for (int32_t k = 0; k < poly.point_count; k++) {
			const Vector2 &a = poly[k];
			const Vector2 &b = poly[(k + 1) % poly.point_count];
			if (TriangulatorPartition::Intersects(p_from, p_to, a, b)) {
				return false;
			}
		}
	}
	return true;
}

int TriangulatorPartition::RemoveHoles(TriangulatorPolyList *inpolys, TriangulatorPolyList *outpolys) {
	bool has_holes = false;
	for (const TriangulatorPolyList::Element *E = inpolys->front(); E; E = E->next()) {
		has_holes = has_holes || E->get().hole;
	}
	if (!has_holes) {
		for (const TriangulatorPolyList::Element *E = inpolys->front(); E; E = E->next()) {
			outpolys->push_back(E->get());
		}
		return 1;
	}

	TriangulatorPolyList polys = *inpolys;
	TriangulatorPolyList::Element *hole_E = nullptr;
	int32_t hole_index = 0;
	while (find_hole_point(polys, &hole_E, &hole_index)) {
		const Vector2 h = hole_E->get()[hole_index];

		// The outer point to the right of h that is visible from it and
		// whose direction from h points the most to the left; later ties win.
		bool found = false;
		Vector2 best;
		TriangulatorPolyList::Element *poly_E = nullptr;
		int32_t poly_index = 0;
		for (TriangulatorPolyList::Element *E = polys.front(); E; E = E->next()) {
			const TriangulatorPoly &poly = E->get();
			if (poly.hole) {
				continue;
			}
			const int32_t n = poly.point_count;
			for (int32_t i = 0; i < n; i++) {
				const Vector2 &q = poly[i];
				if (q.x <= h.x) {
					continue;
				}
				if (!InCone(poly[(i + n - 1) % n], q, poly[(i + 1) % n], h)) {
					continue;
				}
				if (found && Normalize(best - h).x > Normalize(q - h).x) {
					continue;
				}
				if (bridge_is_clear(polys, h, q)) {
					found = true;
					best = q;
					poly_E = E;
					poly_index = i;
				}
			}
		}
		if (!found) {
			return 0;
		}

		const TriangulatorPoly &hole = hole_E->get();
		const TriangulatorPoly &poly = poly_E->get();
		TriangulatorPoly merged;
		merged.Init(hole.point_count + poly.point_count + 2);
		int32_t k = 0;
		for (int32_t i = 0; i <= poly_index; i++) {
			merged[k++] = poly[i];
		}
		for (int32_t i = 0; i <= hole.point_count; i++) {
			merged[k++] = hole[(i + hole_index) % hole.point_count];
		}
		for (int32_t i = poly_index; i < poly.point_count; i++) {
			merged[k++] = poly[i];
		}
		polys.erase(hole_E);
		polys.erase(poly_E);
		polys.push_back(merged);
	}

	for (const TriangulatorPolyList::Element *E = polys.front(); E; E = E->next()) {
		outpolys->push_back(E->get());
	}
	return 1;
}

// --- Ear clipping ---

TriangulatorPartition::PartitionVertex *TriangulatorPartition::NewVertexRing(const TriangulatorPoly *p_poly) {
	const int32_t n = p_poly->point_count;
	PartitionVertex *vertices = new PartitionVertex[n];
	for (int32_t i = 0; i < n; i++) {
		vertices[i].active = true;
		vertices[i].point = (*p_poly)[i];
		vertices[i].next = &vertices[i == n - 1 ? 0 : i + 1];
		vertices[i].previous = &vertices[i == 0 ? n - 1 : i - 1];
	}
	return vertices;
}

int TriangulatorPartition::Triangulate_EC(TriangulatorPoly *poly, TriangulatorPolyList *triangles) {
	const int32_t n = poly->point_count;
	if (n < 3) {
		return 0;
	}
	if (n == 3) {
		triangles->push_back(*poly);
		return 1;
	}

	PartitionVertex *vertices = NewVertexRing(poly);
	for (int32_t i = 0; i < n; i++) {
		UpdateVertex(&vertices[i], vertices, n);
	}

	TriangulatorPoly triangle;
	for (int32_t pass = 0; pass < n - 3; pass++) {
		// The sharpest ear; ties go to the lowest index.
		PartitionVertex *ear = nullptr;
		for (int32_t j = 0; j < n; j++) {
			if (!vertices[j].active || !vertices[j].ear) {
				continue;
			}
			if (!ear || vertices[j].angle > ear->angle) {
				ear = &vertices[j];
			}
		}
		if (!ear) {
			delete[] vertices;
			return 0;
		}

		triangle.Triangle(ear->previous->point, ear->point, ear->next->point);
		triangles->push_back(triangle);

		ear->active = false;
		ear->previous->next = ear->next;
		ear->next->previous = ear->previous;
		if (pass == n - 4) {
			break;
		}
		UpdateVertex(ear->previous, vertices, n);
		UpdateVertex(ear->next, vertices, n);
	}

	for (int32_t i = 0; i < n; i++) {
		if (vertices[i].active) {
			triangle.Triangle(vertices[i].previous->point, vertices[i].point, vertices[i].next->point);
			triangles->push_back(triangle);
			break;
		}
	}
	delete[] vertices;
	return 1;
}

int TriangulatorPartition::Triangulate_EC(TriangulatorPolyList *inpolys, TriangulatorPolyList *triangles) {
	TriangulatorPolyList outpolys;
	if (!RemoveHoles(inpolys, &outpolys)) {
		return 0;
	}
	for (TriangulatorPolyList::Element *E = outpolys.front(); E; E = E->next()) {
		if (!Triangulate_EC(&E->get(), triangles)) {
			return 0;
		}
	}
	return 1;
}

// --- Minimum-weight triangulation ---

// Whether the chord i-j lies inside the polygon: in both end cones and
// crossing no edge.
static bool chord_is_visible(const TriangulatorPoly *p_poly, int32_t i, int32_t j) {
	const TriangulatorPoly &P = *p_poly;
	const int32_t n = P.point_count;
	if (!TriangulatorPartition::InCone(P[i == 0 ? n - 1 : i - 1], P[i], P[i == n - 1 ? 0 : i + 1], P[j])) {
		return false;
	}
	if (!TriangulatorPartition::InCone(P[j == 0 ? n - 1 : j - 1], P[j], P[j == n - 1 ? 0 : j + 1], P[i])) {
		return false;
	}
	for (int32_t k = 0; k < n; k++) {
		if (TriangulatorPartition::Intersects(P[i], P[j], P[k], P[k == n - 1 ? 0 : k + 1])) {
			return false;
		}
	}
	return true;
}

// Fills the chord (j, i) with its cheapest split; false when none is visible.
static bool best_split(const TriangulatorPoly *p_poly, TriangulatorPartition::DPState **dpstates, int32_t i, int32_t j) {
	const TriangulatorPoly &P = *p_poly;
	int32_t best_vertex = -1;
	real_t min_weight = 0;
	for (int32_t k = i + 1; k < j; k++) {
		if (!dpstates[k][i].visible || !dpstates[j][k].visible) {
			continue;
		}
		real_t d1 = k <= i + 1 ? 0 : TriangulatorPartition::Distance(P[i], P[k]);
		real_t d2 = j <= k + 1 ? 0 : TriangulatorPartition::Distance(P[k], P[j]);
		real_t weight = dpstates[k][i].weight + dpstates[j][k].weight + d1 + d2;
		if (best_vertex == -1 || weight < min_weight) {
			best_vertex = k;
			min_weight = weight;
		}
	}
	if (best_vertex == -1) {
		return false;
	}
	dpstates[j][i].best_vertex = best_vertex;
	dpstates[j][i].weight = min_weight;
	return true;
}

int TriangulatorPartition::Triangulate_OPT(TriangulatorPoly *poly, TriangulatorPolyList *triangles) {
	const int32_t n = poly->point_count;
	if (n < 3) {
		return 0;
	}
	const TriangulatorPoly &P = *poly;

	// Row j holds the chords (j, i) for i < j.
	DPState **dpstates = new DPState *[n];
	dpstates[0] = nullptr;
	for (int32_t j = 1; j < n; j++) {
		dpstates[j] = new DPState[j];
	}
	for (int32_t i = 0; i < n - 1; i++) {
		for (int32_t j = i + 1; j < n; j++) {
			dpstates[j][i].visible = j == i + 1 || chord_is_visible(poly, i, j);
		}
	}
	dpstates[n - 1][0].visible = true;
	dpstates[n - 1][0].weight = 0;
	dpstates[n - 1][0].best_vertex = -1;

	int ret = 1;
	for (int32_t gap = 2; gap < n && ret; gap++) {
		for (int32_t i = 0; i + gap < n; i++) {
			int32_t j = i + gap;
			if (dpstates[j][i].visible && !best_split(poly, dpstates, i, j)) {
				ret = 0;
				break;
			}
		}
	}

	if (ret) {
		List<Diagonal> queue;
		queue.push_back(Diagonal(0, n - 1));
		TriangulatorPoly triangle;
		while (!queue.empty()) {
			Diagonal d = queue.front()->get();
			queue.erase(queue.front());
			int32_t k = dpstates[d.index2][d.index1].best_vertex;
			if (k == -1) {
				ret = 0;
				break;
			}
			triangle.Triangle(P[d.index1], P[k], P[d.index2]);
			triangles->push_back(triangle);
			if (k > d.index1 + 1) {
				queue.push_back(Diagonal(d.index1, k));
			}
			if (d.index2 > k + 1) {
				queue.push_back(Diagonal(k, d.index2));
			}
		}
	}

	for (int32_t j = 1; j < n; j++) {
		delete[] dpstates[j];
	}
	delete[] dpstates;
	return ret;
}
