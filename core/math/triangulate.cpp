#include "core/math/triangulate.h"

#include "core/math/math_defs.h"

real_t Triangulate::get_area(const Vector<Vector2> &p_contour) {
	int n = p_contour.size();
	const Vector2 *c = p_contour.ptr();
	real_t A = 0;
	for (int p = n - 1, q = 0; q < n; p = q++) {
		A += c[p].x * c[q].y - c[q].x * c[p].y;
	}
	return A * (real_t)0.5;
}

bool Triangulate::is_inside_triangle(real_t Ax, real_t Ay, real_t Bx, real_t By, real_t Cx, real_t Cy,
		real_t Px, real_t Py, bool p_strict) {
	real_t across_bc = (Cx - Bx) * (Py - By) - (Cy - By) * (Px - Bx);
	real_t across_ca = (Ax - Cx) * (Py - Cy) - (Ay - Cy) * (Px - Cx);
	real_t across_ab = (Bx - Ax) * (Py - Ay) - (By - Ay) * (Px - Ax);
	if (p_strict) {
		return across_bc > 0 && across_ca > 0 && across_ab > 0;
	}
	return across_bc >= 0 && across_ca >= 0 && across_ab >= 0;
}

// Whether the corner at working position v can be cut off. Normal mode needs
// a clearly convex corner and counts edge points as blocking; relaxed mode
// also takes flat corners and lets edge points pass.
bool Triangulate::snip(const Vector<Vector2> &p_contour, int u, int v, int w, int n, const Vector<int> &V, bool p_relaxed) {
	const Vector2 *c = p_contour.ptr();
	const Vector2 &a = c[V[u]];
	const Vector2 &b = c[V[v]];
	const Vector2 &d = c[V[w]];
	// The tolerance is taken in single precision on purpose.
	const real_t threshold = p_relaxed ? -(real_t)MATH_TOLERANCE : (real_t)MATH_TOLERANCE;
	if (threshold > ((b.x - a.x) * (d.y - a.y)) - ((b.y - a.y) * (d.x - a.x))) {
		return false;
	}
	for (int p = 0; p < n; p++) {
		if (p == u || p == v || p == w) {
			continue;
		}
		const Vector2 &q = c[V[p]];
		if (is_inside_triangle(a.x, a.y, b.x, b.y, d.x, d.y, q.x, q.y, p_relaxed)) {
			return false;
		}
	}
	return true;
}

bool Triangulate::triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result) {
	const int n = p_contour.size();
	if (n < 3) {
		return false;
	}

	// Work on a counter-clockwise index list; a zero area takes the reversed one.
	Vector<int> V;
	V.resize(n);
	int *list = V.ptrw();
	const bool ccw = get_area(p_contour) > 0;
	for (int i = 0; i < n; i++) {
		list[i] = ccw ? i : (n - 1) - i;
	}

	bool relaxed = false;
	int nv = n;
	// 2 * nv misses in a row mean no ear is left: first try relaxed mode,
	// then give up (a non-simple outline).
	int budget = 2 * nv;
	for (int v = nv - 1; nv > 2;) {
		if (0 >= (budget--)) {
			if (relaxed) {
				return false;
			}
			relaxed = true;
			budget = 2 * nv;
		}

		int u = v < nv ? v : 0;
		v = u + 1 < nv ? u + 1 : 0;
		int w = v + 1 < nv ? v + 1 : 0;

		if (!snip(p_contour, u, v, w, nv, V, relaxed)) {
			continue;
		}
		r_result.push_back(list[u]);
		r_result.push_back(list[v]);
		r_result.push_back(list[w]);
		// v keeps its position number: it now names the vertex that followed.
		for (int s = v, t = v + 1; t < nv; s++, t++) {
			list[s] = list[t];
		}
		nv--;
		budget = 2 * nv;
	}
	return true;
}
