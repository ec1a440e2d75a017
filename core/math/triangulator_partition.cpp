// Monotone partition and triangulation, and the two convex partitions, of
// the polygon partition library (predicates and ear clipping are in
// triangulator.cpp).

#include "core/math/triangulator.h"

#include "core/sort.h"

#include <cstring>

// --- Sweep order and edge tree ---

bool TriangulatorPartition::VertexSorter::operator()(int32_t p_a, int32_t p_b) const {
	const Vector2 &a = vertices[p_a].point;
	const Vector2 &b = vertices[p_b].point;
	if (a.y > b.y) {
		return true;
	}
	return a.y == b.y && a.x > b.x;
}

bool TriangulatorPartition::ScanLineEdge::IsConvex(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3) {
	return TriangulatorPartition::IsConvex(p1, p2, p3);
}

bool TriangulatorPartition::ScanLineEdge::operator<(const ScanLineEdge &p_other) const {
	const bool horizontal = start.y == end.y;
	if (p_other.start.y == p_other.end.y) {
		if (horizontal) {
			return start.y < p_other.start.y;
		}
		return IsConvex(start, end, p_other.start);
	}
	if (horizontal || start.y < p_other.start.y) {
		return !IsConvex(p_other.start, p_other.end, start);
	}
	return IsConvex(start, end, p_other.start);
}

// The tree edge directly left of p_point, or null when there is none.
TriangulatorPartition::EdgeTree::Element *TriangulatorPartition::EdgeLeftOf(EdgeTree *edgeTree, const Vector2 &p_point) {
	ScanLineEdge query;
	query.start = p_point;
	query.end = p_point;
	EdgeTree::Element *E = edgeTree->lower_bound(query);
	// Also true for an empty tree: both are null.
	if (E == edgeTree->front()) {
		return nullptr;
	}
	return E ? E->prev() : edgeTree->back();
}

bool TriangulatorPartition::IsMerge(const char *vertextypes, int32_t p_index) {
	return p_index >= 0 && vertextypes[p_index] == VERTEX_MERGE;
}

bool TriangulatorPartition::AddDiagonal(MonotoneVertex *vertices, int32_t *numvertices, int32_t maxnumvertices, int32_t index1, int32_t index2,
		char *vertextypes, EdgeTree::Element **edgeTreeIterators, EdgeTree *edgeTree, int32_t *helpers) {
	if (index1 == index2 || index1 < 0 || index2 < 0 || *numvertices > maxnumvertices - 2) {
		return false;
	}
	const int32_t new1 = (*numvertices)++;
	const int32_t new2 = (*numvertices)++;

	vertices[new1].point = vertices[index1].point;
	vertices[new2].point = vertices[index2].point;

	vertices[new2].next = vertices[index2].next;
	vertices[new1].next = vertices[index1].next;
	vertices[vertices[index2].next].previous = new2;
	vertices[vertices[index1].next].previous = new1;

	vertices[index1].next = new2;
	vertices[new2].previous = index1;
	vertices[index2].next = new1;
	vertices[new1].previous = index2;

	// Each copy carries on the outgoing edge of the vertex it copies. The
	// originals now start the diagonal, which is never in the tree, so their
	// references are dropped rather than left to go stale.
	const int32_t copies[2][2] = { { new1, index1 }, { new2, index2 } };
	for (const auto &c : copies) {
		vertextypes[c[0]] = vertextypes[c[1]];
		edgeTreeIterators[c[0]] = edgeTreeIterators[c[1]];
		helpers[c[0]] = helpers[c[1]];
		if (edgeTreeIterators[c[0]]) {
			edgeTreeIterators[c[0]]->get().index = c[0];
		}
		edgeTreeIterators[c[1]] = nullptr;
	}
	return true;
}

// Walks every ring of the vertex array into one polygon each; false when a
// ring does not close, which only broken input can cause.
bool TriangulatorPartition::CollectMonotonePieces(const MonotoneVertex *vertices, int32_t numvertices, TriangulatorPolyList *r_pieces) {
	bool *used = new bool[numvertices];
	memset(used, 0, sizeof(bool) * numvertices);
	bool ok = true;
	for (int32_t i = 0; i < numvertices && ok; i++) {
		if (used[i]) {
			continue;
		}
		int32_t size = 1;
		for (int32_t v = vertices[i].next; v != i; v = vertices[v].next) {
			if (++size > numvertices) {
				ok = false;
				break;
			}
		}
		if (!ok) {
			break;
		}
		TriangulatorPoly piece;
		piece.Init(size);
		int32_t v = i;
		for (int32_t k = 0; k < size; k++) {
			piece[k] = vertices[v].point;
			used[v] = true;
			v = vertices[v].next;
		}
		r_pieces->push_back(piece);
	}
	delete[] used;
	return ok;
}

// --- Monotone partition ---

int TriangulatorPartition::MonotonePartition(TriangulatorPolyList *inpolys, TriangulatorPolyList *monotonePolys) {
	int32_t numvertices = 0;
	for (const TriangulatorPolyList::Element *E = inpolys->front(); E; E = E->next()) {
		numvertices += E->get().point_count;
	}
	// Each diagonal adds two vertices; a valid sweep adds at most one
	// diagonal per split or merge vertex.
	const int32_t maxnumvertices = numvertices * 3;
	MonotoneVertex *vertices = new MonotoneVertex[maxnumvertices > 0 ? maxnumvertices : 1];
	int32_t start = 0;
	for (const TriangulatorPolyList::Element *E = inpolys->front(); E; E = E->next()) {
		const TriangulatorPoly &poly = E->get();
		const int32_t count = poly.point_count;
		for (int32_t j = 0; j < count; j++) {
			vertices[start + j].point = poly[j];
			vertices[start + j].previous = j == 0 ? start + count - 1 : start + j - 1;
			vertices[start + j].next = j == count - 1 ? start : start + j + 1;
		}
		start += count;
	}

	int32_t *priority = new int32_t[numvertices > 0 ? numvertices : 1];
	for (int32_t i = 0; i < numvertices; i++) {
		priority[i] = i;
	}
	SortArray<int32_t, VertexSorter> sorter;
	sorter.compare.vertices = vertices;
	sorter.sort(priority, numvertices);

	char *vertextypes = new char[maxnumvertices > 0 ? maxnumvertices : 1];
	for (int32_t i = 0; i < numvertices; i++) {
		const MonotoneVertex &v = vertices[i];
		const Vector2 &p = vertices[v.previous].point;
		const Vector2 &q = vertices[v.next].point;
		if (Below(p, v.point) && Below(q, v.point)) {
			vertextypes[i] = IsConvex(q, p, v.point) ? VERTEX_START : VERTEX_SPLIT;
		} else if (Below(v.point, p) && Below(v.point, q)) {
			vertextypes[i] = IsConvex(q, p, v.point) ? VERTEX_END : VERTEX_MERGE;
		} else {
			vertextypes[i] = VERTEX_REGULAR;
		}
	}

	int32_t *helpers = new int32_t[maxnumvertices > 0 ? maxnumvertices : 1];
	EdgeTree::Element **edgeTreeIterators = new EdgeTree::Element *[maxnumvertices > 0 ? maxnumvertices : 1];
	for (int32_t i = 0; i < maxnumvertices; i++) {
		helpers[i] = -1;
		edgeTreeIterators[i] = nullptr;
	}

	EdgeTree edgeTree;
	int32_t newnumvertices = numvertices;
	bool error = false;

	// Inserts the edge leaving p_index; an equal edge already there is kept.
	auto insert_edge = [&](int32_t p_index) {
		ScanLineEdge edge;
		edge.index = p_index;
		edge.start = vertices[p_index].point;
		edge.end = vertices[vertices[p_index].next].point;
		edgeTreeIterators[p_index] = edgeTree.insert(edge);
	};
	auto remove_edge = [&](int32_t p_index) {
		edgeTree.erase(edgeTreeIterators[p_index]);
		edgeTreeIterators[p_index] = nullptr;
	};
	auto add_diagonal = [&](int32_t p_index1, int32_t p_index2) {
		if (!AddDiagonal(vertices, &newnumvertices, maxnumvertices, p_index1, p_index2, vertextypes, edgeTreeIterators, &edgeTree, helpers)) {
			error = true;
		}
	};

	for (int32_t i = 0; i < numvertices && !error; i++) {
		const int32_t v = priority[i];
		int32_t u = v;
		switch (vertextypes[v]) {
			case VERTEX_START:
				insert_edge(v);
				helpers[v] = v;
				break;
			case VERTEX_END:
				if (IsMerge(vertextypes, helpers[vertices[v].previous])) {
					add_diagonal(v, helpers[vertices[v].previous]);
				}
				remove_edge(vertices[v].previous);
				break;
			case VERTEX_SPLIT: {
				EdgeTree::Element *e = EdgeLeftOf(&edgeTree, vertices[v].point);
				if (!e) {
					error = true;
					break;
				}
				add_diagonal(v, helpers[e->get().index]);
				if (error) {
					break;
				}
				u = newnumvertices - 2;
				helpers[e->get().index] = v;
				insert_edge(u);
				helpers[u] = u;
			} break;
			case VERTEX_MERGE: {
				if (IsMerge(vertextypes, helpers[vertices[v].previous])) {
					add_diagonal(v, helpers[vertices[v].previous]);
					if (error) {
						break;
					}
					u = newnumvertices - 2;
				}
				remove_edge(vertices[v].previous);
				EdgeTree::Element *e = EdgeLeftOf(&edgeTree, vertices[v].point);
				if (!e) {
					error = true;
					break;
				}
				if (IsMerge(vertextypes, helpers[e->get().index])) {
					add_diagonal(u, helpers[e->get().index]);
				}
				helpers[e->get().index] = u;
			} break;
			case VERTEX_REGULAR:
				if (Below(vertices[v].point, vertices[vertices[v].previous].point)) {
					// The interior lies to the right.
					if (IsMerge(vertextypes, helpers[vertices[v].previous])) {
						add_diagonal(v, helpers[vertices[v].previous]);
						if (error) {
							break;
						}
						u = newnumvertices - 2;
					}
					remove_edge(vertices[v].previous);
					insert_edge(u);
					helpers[u] = v;
				} else {
					EdgeTree::Element *e = EdgeLeftOf(&edgeTree, vertices[v].point);
					if (!e) {
						error = true;
						break;
					}
					if (IsMerge(vertextypes, helpers[e->get().index])) {
						add_diagonal(v, helpers[e->get().index]);
					}
					helpers[e->get().index] = v;
				}
				break;
		}
	}

	int ret = 0;
	if (!error) {
		TriangulatorPolyList pieces;
		if (CollectMonotonePieces(vertices, newnumvertices, &pieces)) {
			for (const TriangulatorPolyList::Element *E = pieces.front(); E; E = E->next()) {
				monotonePolys->push_back(E->get());
			}
			ret = 1;
		}
	}

	delete[] vertices;
	delete[] priority;
	delete[] vertextypes;
	delete[] helpers;
	delete[] edgeTreeIterators;
	return ret;
}

// --- Monotone triangulation ---

// Whether the points run down from top to bottom by increasing index, and
// back up from bottom to top.
static bool is_y_monotone(const Vector2 *P, int32_t n, int32_t top, int32_t bottom) {
	for (int32_t i = top; i != bottom;) {
		int32_t i2 = i + 1 < n ? i + 1 : 0;
		if (!TriangulatorPartition::Below(P[i2], P[i])) {
			return false;
		}
		i = i2;
	}
	for (int32_t i = bottom; i != top;) {
		int32_t i2 = i + 1 < n ? i + 1 : 0;
		if (!TriangulatorPartition::Below(P[i], P[i2])) {
			return false;
		}
		i = i2;
	}
	return true;
}

// Merges the two chains from top to bottom into r_order; r_chain marks the
// points reached by increasing index 1, by decreasing index -1, the ends 0.
static void merge_chains(const Vector2 *P, int32_t n, int32_t top, int32_t bottom, int32_t *r_order, signed char *r_chain) {
	r_order[0] = top;
	r_chain[top] = 0;
	int32_t left = top + 1 < n ? top + 1 : 0;
	int32_t right = top - 1 >= 0 ? top - 1 : n - 1;
	for (int32_t i = 1; i < n - 1; i++) {
		bool take_right = left == bottom || (right != bottom && TriangulatorPartition::Below(P[left], P[right]));
		if (take_right) {
			r_order[i] = right;
			r_chain[right] = -1;
			right = right - 1 >= 0 ? right - 1 : n - 1;
		} else {
			r_order[i] = left;
			r_chain[left] = 1;
			left = left + 1 < n ? left + 1 : 0;
		}
	}
	r_order[n - 1] = bottom;
	r_chain[bottom] = 0;
}

int TriangulatorPartition::TriangulateMonotone(TriangulatorPoly *inPoly, TriangulatorPolyList *triangles) {
	const int32_t n = inPoly->point_count;
	if (n < 3) {
		return 0;
	}
	if (n == 3) {
		triangles->push_back(*inPoly);
		return 1;
	}
	const Vector2 *P = inPoly->points;

	int32_t top = 0;
	int32_t bottom = 0;
	for (int32_t i = 1; i < n; i++) {
		if (Below(P[i], P[bottom])) {
			bottom = i;
		}
		if (Below(P[top], P[i])) {
			top = i;
		}
	}
	if (!is_y_monotone(P, n, top, bottom)) {
		return 0;
	}

	int32_t *order = new int32_t[n];
	signed char *chain = new signed char[n];
	merge_chains(P, n, top, bottom, order, chain);

	int32_t *stack = new int32_t[n];
	int32_t stackptr = 2;
	stack[0] = order[0];
	stack[1] = order[1];
	TriangulatorPoly triangle;

	for (int32_t i = 2; i < n - 1; i++) {
		const int32_t v = order[i];
		if (chain[v] != chain[stack[stackptr - 1]]) {
			// Opposite chain: fan v to the whole stack.
			for (int32_t j = 0; j < stackptr - 1; j++) {
				if (chain[v] == 1) {
					triangle.Triangle(P[stack[j + 1]], P[stack[j]], P[v]);
				} else {
					triangle.Triangle(P[stack[j]], P[stack[j + 1]], P[v]);
				}
				triangles->push_back(triangle);
			}
			stack[0] = order[i - 1];
			stack[1] = v;
			stackptr = 2;
			continue;
		}
		// Same chain: cut while the corner at the stack top is convex.
		stackptr--;
		while (stackptr > 0) {
			const int32_t t = stack[stackptr];
			const int32_t u = stack[stackptr - 1];
			if (chain[v] == 1) {
				if (!IsConvex(P[v], P[u], P[t])) {
					break;
				}
				triangle.Triangle(P[v], P[u], P[t]);
			} else {
				if (!IsConvex(P[v], P[t], P[u])) {
					break;
				}
				triangle.Triangle(P[v], P[t], P[u]);
			}
			triangles->push_back(triangle);
			stackptr--;
		}
		stackptr++;
		stack[stackptr++] = v;
	}

	const int32_t b = order[n - 1];
	for (int32_t j = 0; j < stackptr - 1; j++) {
		if (chain[stack[j + 1]] == 1) {
			triangle.Triangle(P[stack[j]], P[stack[j + 1]], P[b]);
		} else {
			triangle.Triangle(P[stack[j + 1]], P[stack[j]], P[b]);
		}
		triangles->push_back(triangle);
	}

	delete[] order;
	delete[] chain;
	delete[] stack;
	return 1;
}

int TriangulatorPartition::Triangulate_MONO(TriangulatorPolyList *inpolys, TriangulatorPolyList *triangles) {
	TriangulatorPolyList monotone;
	if (!MonotonePartition(inpolys, &monotone)) {
		return 0;
	}
	for (TriangulatorPolyList::Element *E = monotone.front(); E; E = E->next()) {
		if (!TriangulateMonotone(&E->get(), triangles)) {
			return 0;
		}
	}
	return 1;
}

int TriangulatorPartition::Triangulate_MONO(TriangulatorPoly *poly, TriangulatorPolyList *triangles) {
	TriangulatorPolyList polys;
	polys.push_back(*poly);
	return Triangulate_MONO(&polys, triangles);
}

// --- Hertel-Mehlhorn ---

static bool has_reflex_vertex(const TriangulatorPoly &P) {
	const int32_t n = P.point_count;
	for (int32_t i = 0; i < n; i++) {
		const Vector2 &prev = P[i == 0 ? n - 1 : i - 1];
		const Vector2 &next = P[i == n - 1 ? 0 : i + 1];
		if (TriangulatorPartition::IsReflex(prev, P[i], next)) {
			return true;
		}
	}
	return false;
}

// Finds a later polygon running the edge d1-d2 the other way (d2 then d1).
static bool find_shared_edge(TriangulatorPolyList::Element *p_after, const Vector2 &d1, const Vector2 &d2,
		TriangulatorPolyList::Element **r_poly, int32_t *r_i21, int32_t *r_i22) {
	for (TriangulatorPolyList::Element *E = p_after->next(); E; E = E->next()) {
		const TriangulatorPoly &P2 = E->get();
		for (int32_t i21 = 0; i21 < P2.point_count; i21++) {
			int32_t i22 = (i21 + 1) % P2.point_count;
			if (P2[i21] == d2 && P2[i22] == d1) {
				*r_poly = E;
				*r_i21 = i21;
				*r_i22 = i22;
				return true;
			}
		}
	}
	return false;
}

int TriangulatorPartition::ConvexPartition_HM(TriangulatorPoly *poly, TriangulatorPolyList *parts) {
	if (!has_reflex_vertex(*poly)) {
		parts->push_back(*poly);
		return 1;
	}
	TriangulatorPolyList triangles;
	if (!Triangulate_EC(poly, &triangles)) {
		return 0;
	}

	for (TriangulatorPolyList::Element *E1 = triangles.front(); E1; E1 = E1->next()) {
		for (int32_t i11 = 0; i11 < E1->get().point_count; i11++) {
			const TriangulatorPoly &P1 = E1->get();
			const int32_t n1 = P1.point_count;
			const int32_t i12 = (i11 + 1) % n1;
			TriangulatorPolyList::Element *E2 = nullptr;
			int32_t i21 = 0;
			int32_t i22 = 0;
			if (!find_shared_edge(E1, P1[i11], P1[i12], &E2, &i21, &i22)) {
				continue;
			}
			const TriangulatorPoly &P2 = E2->get();
			const int32_t n2 = P2.point_count;
			// Both corners of the merged piece at the diagonal's ends must stay convex.
			if (!IsConvex(P1[i11 == 0 ? n1 - 1 : i11 - 1], P1[i11], P2[i22 == n2 - 1 ? 0 : i22 + 1])) {
				continue;
			}
			if (!IsConvex(P2[i21 == 0 ? n2 - 1 : i21 - 1], P1[i12], P1[i12 == n1 - 1 ? 0 : i12 + 1])) {
				continue;
			}

			TriangulatorPoly merged;
			merged.Init(n1 + n2 - 2);
			int32_t k = 0;
			for (int32_t j = i12; j != i11; j = (j + 1) % n1) {
				merged[k++] = P1[j];
			}
			for (int32_t j = i22; j != i21; j = (j + 1) % n2) {
				merged[k++] = P2[j];
			}
			triangles.erase(E2);
			E1->get() = merged;
			i11 = -1;
		}
	}

	for (const TriangulatorPolyList::Element *E = triangles.front(); E; E = E->next()) {
		parts->push_back(E->get());
	}
	return 1;
}

int TriangulatorPartition::ConvexPartition_HM(TriangulatorPolyList *inpolys, TriangulatorPolyList *parts) {
	TriangulatorPolyList outpolys;
	if (!RemoveHoles(inpolys, &outpolys)) {
		return 0;
	}
	for (TriangulatorPolyList::Element *E = outpolys.front(); E; E = E->next()) {
		if (!ConvexPartition_HM(&E->get(), parts)) {
			return 0;
		}
	}
	return 1;
}

// --- Minimum convex partition ---

// Weight of a chord that no split has reached yet.
static const int32_t UNREACHED = 2147483647;

// Offers the split of chord (i, k) through j, for a reflex vertex i. Sums
// with an unreached weight are formed in 64 bits and never win.
void TriangulatorPartition::TypeA(int32_t i, int32_t j, int32_t k, PartitionVertex *vertices, DPState2 **dpstates) {
	if (!dpstates[i][j].visible) {
		return;
	}
	int32_t top = j;
	int64_t w = dpstates[i][j].weight;
	if (k - j > 1) {
		if (!dpstates[j][k].visible) {
			return;
		}
		w += int64_t(dpstates[j][k].weight) + 1;
	}
	if (j - i > 1) {
		List<Diagonal> &pairs = dpstates[i][j].pairs;
		const List<Diagonal>::Element *candidate = nullptr;
		for (const List<Diagonal>::Element *E = pairs.back(); E; E = E->prev()) {
			if (IsReflex(vertices[E->get().index2].point, vertices[j].point, vertices[k].point)) {
				break;
			}
			candidate = E;
		}
		if (!candidate || IsReflex(vertices[k].point, vertices[i].point, vertices[candidate->get().index1].point)) {
			w++;
		} else {
			top = candidate->get().index1;
		}
	}
	UpdateState(i, k, w, top, j, dpstates);
}

// Offers the split of chord (i, k) through j, for a reflex vertex k.
void TriangulatorPartition::TypeB(int32_t i, int32_t j, int32_t k, PartitionVertex *vertices, DPState2 **dpstates) {
	if (!dpstates[j][k].visible) {
		return;
	}
	int32_t top = j;
	int64_t w = dpstates[j][k].weight;
	if (j - i > 1) {
		if (!dpstates[i][j].visible) {
			return;
		}
		w += int64_t(dpstates[i][j].weight) + 1;
	}
	if (k - j > 1) {
		List<Diagonal> &pairs = dpstates[j][k].pairs;
		const List<Diagonal>::Element *E = pairs.front();
		if (!E || IsReflex(vertices[i].point, vertices[j].point, vertices[E->get().index1].point)) {
			w++;
		} else {
			const List<Diagonal>::Element *candidate = E;
			for (E = E->next(); E && !IsReflex(vertices[i].point, vertices[j].point, vertices[E->get().index1].point); E = E->next()) {
				candidate = E;
			}
			if (IsReflex(vertices[candidate->get().index2].point, vertices[k].point, vertices[i].point)) {
				w++;
			} else {
				top = candidate->get().index2;
			}
		}
	}
	UpdateState(i, k, w, j, top, dpstates);
}

// Keeps only splits of the best weight, and among them those that no other
// split dominates.
void TriangulatorPartition::UpdateState(int32_t a, int32_t b, int64_t w, int32_t i, int32_t j, DPState2 **dpstates) {
	DPState2 &state = dpstates[a][b];
	if (w > state.weight) {
		return;
	}
	List<Diagonal> &pairs = state.pairs;
	if (w < state.weight) {
		pairs.clear();
		pairs.push_front(Diagonal(i, j));
		state.weight = int32_t(w);
		return;
	}
	if (!pairs.empty() && i <= pairs.front()->get().index1) {
		return;
	}
	while (!pairs.empty() && pairs.front()->get().index2 >= j) {
		pairs.erase(pairs.front());
	}
	pairs.push_front(Diagonal(i, j));
}

// Walks the chosen splits from the whole polygon down, pruning the pair
// lists of the sub-chords so that neighbouring pieces agree; false when a
// chord is left without a split.
bool TriangulatorPartition::CheckConvexSplits(PartitionVertex *vertices, int32_t n, DPState2 **dpstates) {
	List<Diagonal> stack;
	stack.push_front(Diagonal(0, n - 1));
	while (!stack.empty()) {
		const Diagonal d = stack.front()->get();
		stack.erase(stack.front());
		if (d.index2 - d.index1 <= 1) {
			continue;
		}
		List<Diagonal> &pairs = dpstates[d.index1][d.index2].pairs;
		if (pairs.empty()) {
			return false;
		}
		if (!vertices[d.index1].convex) {
			const Diagonal pair = pairs.back()->get();
			const int32_t j = pair.index2;
			stack.push_front(Diagonal(j, d.index2));
			if (j - d.index1 > 1) {
				if (pair.index1 != pair.index2) {
					List<Diagonal> &pairs2 = dpstates[d.index1][j].pairs;
					while (!pairs2.empty() && pairs2.back()->get().index1 != pair.index1) {
						pairs2.erase(pairs2.back());
					}
					if (pairs2.empty()) {
						return false;
					}
				}
				stack.push_front(Diagonal(d.index1, j));
			}
		} else {
			const Diagonal pair = pairs.front()->get();
			const int32_t j = pair.index1;
			stack.push_front(Diagonal(d.index1, j));
			if (d.index2 - j > 1) {
				if (pair.index1 != pair.index2) {
					List<Diagonal> &pairs2 = dpstates[j][d.index2].pairs;
					while (!pairs2.empty() && pairs2.front()->get().index2 != pair.index2) {
						pairs2.erase(pairs2.front());
					}
					if (pairs2.empty()) {
						return false;
					}
				}
				stack.push_front(Diagonal(j, d.index2));
			}
		}
	}
	return true;
}

// Collects each convex piece: chords inside a piece are followed on a queue
// of their own, the others start new pieces.
bool TriangulatorPartition::BuildConvexPieces(PartitionVertex *vertices, int32_t n, DPState2 **dpstates, TriangulatorPolyList *r_pieces) {
	List<Diagonal> diagonals;
	diagonals.push_back(Diagonal(0, n - 1));
	while (!diagonals.empty()) {
		const Diagonal d = diagonals.front()->get();
		diagonals.erase(diagonals.front());
		if (d.index2 - d.index1 <= 1) {
			continue;
		}
		List<int32_t> indices;
		indices.push_back(d.index1);
		indices.push_back(d.index2);
		List<Diagonal> inner;
		inner.push_front(d);
		while (!inner.empty()) {
			const Diagonal c = inner.front()->get();
			inner.erase(inner.front());
			if (c.index2 - c.index1 <= 1) {
				continue;
			}
			const List<Diagonal> &pairs = dpstates[c.index1][c.index2].pairs;
			if (pairs.empty()) {
				return false;
			}
			bool ij_real = true;
			bool jk_real = true;
			int32_t j;
			if (!vertices[c.index1].convex) {
				const Diagonal &pair = pairs.back()->get();
				j = pair.index2;
				ij_real = pair.index1 == pair.index2;
			} else {
				const Diagonal &pair = pairs.front()->get();
				j = pair.index1;
				jk_real = pair.index1 == pair.index2;
			}
			(ij_real ? diagonals : inner).push_back(Diagonal(c.index1, j));
			(jk_real ? diagonals : inner).push_back(Diagonal(j, c.index2));
			indices.push_back(j);
		}
		indices.sort();
		TriangulatorPoly piece;
		piece.Init(indices.size());
		int32_t k = 0;
		for (const List<int32_t>::Element *E = indices.front(); E; E = E->next()) {
			piece[k++] = vertices[E->get()].point;
		}
		r_pieces->push_back(piece);
	}
	return true;
}

int TriangulatorPartition::ConvexPartition_OPT(TriangulatorPoly *poly, TriangulatorPolyList *parts) {
	const int32_t n = poly->point_count;
	// Nothing to cut, and a triangle is its own piece.
	if (n <= 0) {
		return 1;
	}
	if (n == 3) {
		TriangulatorPoly piece;
		piece.Triangle((*poly)[0], (*poly)[1], (*poly)[2]);
		parts->push_back(piece);
		return 1;
	}

	PartitionVertex *vertices = NewVertexRing(poly);
	for (int32_t i = 1; i < n; i++) {
		UpdateVertexReflexity(&vertices[i]);
	}

	DPState2 **dpstates = new DPState2 *[n];
	for (int32_t i = 0; i < n; i++) {
		dpstates[i] = new DPState2[n];
	}
	for (int32_t i = 0; i < n - 1; i++) {
		for (int32_t j = i + 1; j < n; j++) {
			DPState2 &state = dpstates[i][j];
			state.visible = true;
			state.weight = j == i + 1 ? 0 : UNREACHED;
			if (j == i + 1) {
				continue;
			}
			state.visible = InCone(&vertices[i], vertices[j].point) && InCone(&vertices[j], vertices[i].point);
			for (int32_t k = 0; k < n && state.visible; k++) {
				if (Intersects(vertices[i].point, vertices[j].point, vertices[k].point, vertices[k == n - 1 ? 0 : k + 1].point)) {
					state.visible = false;
				}
			}
		}
	}
	for (int32_t i = 0; i < n - 2; i++) {
		if (dpstates[i][i + 2].visible) {
			dpstates[i][i + 2].weight = 0;
			dpstates[i][i + 2].pairs.push_back(Diagonal(i + 1, i + 1));
		}
	}
	dpstates[0][n - 1].visible = true;
	vertices[0].convex = false;

	for (int32_t gap = 3; gap < n; gap++) {
		for (int32_t i = 0; i + gap < n; i++) {
			const int32_t k = i + gap;
			if (vertices[i].convex || !dpstates[i][k].visible) {
				continue;
			}
			if (!vertices[k].convex) {
				for (int32_t j = i + 1; j < k; j++) {
					TypeA(i, j, k, vertices, dpstates);
				}
			} else {
				for (int32_t j = i + 1; j < k - 1; j++) {
					if (!vertices[j].convex) {
						TypeA(i, j, k, vertices, dpstates);
					}
				}
				TypeA(i, k - 1, k, vertices, dpstates);
			}
		}
		for (int32_t k = gap; k < n; k++) {
			const int32_t i = k - gap;
			if (vertices[k].convex || !vertices[i].convex || !dpstates[i][k].visible) {
				continue;
			}
			TypeB(i, i + 1, k, vertices, dpstates);
			for (int32_t j = i + 2; j < k; j++) {
				if (!vertices[j].convex) {
					TypeB(i, j, k, vertices, dpstates);
				}
			}
		}
	}

	// Pieces are collected first, so that a failure appends nothing.
	TriangulatorPolyList pieces;
	int ret = CheckConvexSplits(vertices, n, dpstates) && BuildConvexPieces(vertices, n, dpstates, &pieces);
	if (ret) {
		for (const TriangulatorPolyList::Element *E = pieces.front(); E; E = E->next()) {
			parts->push_back(E->get());
		}
	}

	for (int32_t i = 0; i < n; i++) {
		delete[] dpstates[i];
	}
	delete[] dpstates;
	delete[] vertices;
	return ret;
}
