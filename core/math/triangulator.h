#ifndef TRIANGULATOR_H
#define TRIANGULATOR_H

// Polygon partition: triangulation and convex partition of simple polygons,
// with holes where noted. Outer polygons run counter-clockwise (y up), holes
// clockwise with their hole flag set. Every operation returns 1 on success
// and 0 on failure, and only ever appends to its output list. All predicates
// are exact: no tolerance anywhere.

#include "core/list.h"
#include "core/math/math_2d.h"
#include "core/set.h"

#include <cstdint>

enum {
	ORIENTATION_CW = -1,
	ORIENTATION_CCW = 1,
};

// One closed polygon, point n - 1 joined back to point 0. Copies are deep.
class TriangulatorPoly {
public:
	Vector2 *points = nullptr; // array new; null while empty
	int32_t point_count = 0;
	bool hole = false;

	TriangulatorPoly() {}
	TriangulatorPoly(const TriangulatorPoly &p_src);
	TriangulatorPoly &operator=(const TriangulatorPoly &p_src);
	~TriangulatorPoly();

	Vector2 &operator[](int p_index) { return points[p_index]; }
	const Vector2 &operator[](int p_index) const { return points[p_index]; }

	// Frees the points; empty and not a hole afterwards.
	void Clear();
	// Clear, then p_count points at (0, 0).
	void Init(int32_t p_count);
	// Init(3) with the three points in this order.
	void Triangle(const Vector2 &p_a, const Vector2 &p_b, const Vector2 &p_c);

	// ORIENTATION_CCW, ORIENTATION_CW, or 0 for no (or no defined) area.
	int GetOrientation() const;
	void Invert();
	// Reverses the points when the orientation is defined and differs.
	void SetOrientation(int p_orientation);
};

typedef List<TriangulatorPoly> TriangulatorPolyList;

// Holds no data: an instance is only a handle for the operations.
class TriangulatorPartition {
public:
	struct PartitionVertex {
		bool active = false;
		bool convex = false;
		bool ear = false;
		Vector2 point;
		real_t angle = 0; // cosine of the interior angle
		PartitionVertex *previous = nullptr;
		PartitionVertex *next = nullptr;
	};

	struct MonotoneVertex {
		Vector2 point;
		int32_t previous = 0;
		int32_t next = 0;
	};

	// Sweep order over vertex indices: top to bottom, right to left on a tie.
	struct VertexSorter {
		const MonotoneVertex *vertices = nullptr;
		bool operator()(int32_t p_a, int32_t p_b) const;
	};

	struct Diagonal {
		int32_t index1 = 0;
		int32_t index2 = 0;
		Diagonal() {}
		Diagonal(int32_t p_index1, int32_t p_index2) :
				index1(p_index1), index2(p_index2) {}
	};

	// Cell of the minimum-weight triangulation table.
	struct DPState {
		bool visible = false;
		real_t weight = 0;
		int32_t best_vertex = -1;
	};

	// Cell of the minimum convex partition table.
	struct DPState2 {
		bool visible = false;
		int32_t weight = 0; // diagonals of the best partition
		List<Diagonal> pairs;
	};

	// An edge crossing the sweep line. The order uses the points only, so the
	// starting vertex (index) may be moved while the edge is in the tree.
	struct ScanLineEdge {
		mutable int32_t index = 0;
		Vector2 start;
		Vector2 end;

		static bool IsConvex(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3);
		bool operator<(const ScanLineEdge &p_other) const;
	};

	typedef Set<ScanLineEdge> EdgeTree;

	enum VertexType {
		VERTEX_REGULAR = 0,
		VERTEX_START = 1,
		VERTEX_END = 2,
		VERTEX_SPLIT = 3,
		VERTEX_MERGE = 4,
	};

	// --- Predicates ---

	// Turn p1 -> p2 -> p3 strictly to the left / right; collinear is neither.
	static bool IsConvex(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3);
	static bool IsReflex(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3);
	// p in the counter-clockwise triangle, boundary included.
	static bool IsInside(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3, const Vector2 &p);
	// p strictly inside the angle at p2 between the edges to p1 and p3.
	static bool InCone(const Vector2 &p1, const Vector2 &p2, const Vector2 &p3, const Vector2 &p);
	static bool InCone(const PartitionVertex *v, const Vector2 &p);
	// Segments that only share an end point do not intersect; touching at an
	// inner point or overlapping along a line does.
	static bool Intersects(const Vector2 &p11, const Vector2 &p12, const Vector2 &p21, const Vector2 &p22);
	// Unit vector, or (0, 0) for a zero or not-a-number input.
	static Vector2 Normalize(const Vector2 &p);
	static real_t Distance(const Vector2 &p1, const Vector2 &p2);
	// p below q: smaller y, or equal y and smaller x.
	static bool Below(const Vector2 &p, const Vector2 &q);

	static void UpdateVertexReflexity(PartitionVertex *v);
	static void UpdateVertex(PartitionVertex *v, PartitionVertex *vertices, int32_t numvertices);

	// --- Holes and triangulation ---

	// Bridges every hole into its outer polygon; 0 with nothing appended when
	// a hole has no visible outer point to its right.
	int RemoveHoles(TriangulatorPolyList *inpolys, TriangulatorPolyList *outpolys);

	// Ear clipping of one polygon (hole flag ignored), or of a list with holes.
	int Triangulate_EC(TriangulatorPoly *poly, TriangulatorPolyList *triangles);
	int Triangulate_EC(TriangulatorPolyList *inpolys, TriangulatorPolyList *triangles);

	// Triangulation of one polygon without holes with the least total length
	// of diagonals.
	int Triangulate_OPT(TriangulatorPoly *poly, TriangulatorPolyList *triangles);

	// --- Monotone pieces ---

	// Splits outer polygons and holes (told apart by their winding alone)
	// into y-monotone pieces; 0 with nothing appended on failure.
	int MonotonePartition(TriangulatorPolyList *inpolys, TriangulatorPolyList *monotonePolys);
	// 0 for fewer than three points or a polygon that is not y-monotone.
	int TriangulateMonotone(TriangulatorPoly *inPoly, TriangulatorPolyList *triangles);
	int Triangulate_MONO(TriangulatorPoly *poly, TriangulatorPolyList *triangles);
	int Triangulate_MONO(TriangulatorPolyList *inpolys, TriangulatorPolyList *triangles);

	// --- Convex partition ---

	// Hertel-Mehlhorn: ear clipping, then every diagonal whose removal keeps
	// both sides convex is removed.
	int ConvexPartition_HM(TriangulatorPoly *poly, TriangulatorPolyList *parts);
	int ConvexPartition_HM(TriangulatorPolyList *inpolys, TriangulatorPolyList *parts);

	// The fewest convex pieces of one counter-clockwise polygon without holes.
	int ConvexPartition_OPT(TriangulatorPoly *poly, TriangulatorPolyList *parts);

private:
	// Circular vertex array over the polygon's points, every vertex active
	// (array new; the caller frees it).
	static PartitionVertex *NewVertexRing(const TriangulatorPoly *p_poly);

	// Returns false (and changes nothing) when the diagonal cannot be added:
	// no room left or both ends the same vertex, which only broken input gives.
	static bool AddDiagonal(MonotoneVertex *vertices, int32_t *numvertices, int32_t maxnumvertices, int32_t index1, int32_t index2,
			char *vertextypes, EdgeTree::Element **edgeTreeIterators, EdgeTree *edgeTree, int32_t *helpers);
	static EdgeTree::Element *EdgeLeftOf(EdgeTree *edgeTree, const Vector2 &p_point);
	static bool IsMerge(const char *vertextypes, int32_t p_index);
	static bool CollectMonotonePieces(const MonotoneVertex *vertices, int32_t numvertices, TriangulatorPolyList *r_pieces);

	static void TypeA(int32_t i, int32_t j, int32_t k, PartitionVertex *vertices, DPState2 **dpstates);
	static void TypeB(int32_t i, int32_t j, int32_t k, PartitionVertex *vertices, DPState2 **dpstates);
	static void UpdateState(int32_t a, int32_t b, int64_t w, int32_t i, int32_t j, DPState2 **dpstates);
	static bool CheckConvexSplits(PartitionVertex *vertices, int32_t n, DPState2 **dpstates);
	static bool BuildConvexPieces(PartitionVertex *vertices, int32_t n, DPState2 **dpstates, TriangulatorPolyList *r_pieces);
};

#endif // TRIANGULATOR_H
