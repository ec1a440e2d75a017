#ifndef TRIANGULATE_H
#define TRIANGULATE_H

#include "core/math/math_2d.h"
#include "core/vector.h"

// Ear clipping of one simple outline (no holes), either winding. Triangles
// come back as outline indices, three per triangle.
class Triangulate {
public:
	// Appends the triangles of p_contour to r_result (never cleared). False
	// for fewer than 3 points or an outline that cannot be cut; triangles cut
	// before giving up stay appended.
	static bool triangulate(const Vector<Vector2> &p_contour, Vector<int> &r_result);

	// Signed area, positive for counter-clockwise with y up.
	static real_t get_area(const Vector<Vector2> &p_contour);

	// Point P in the positively oriented triangle ABC: strict excludes the
	// edges and corners, otherwise they count as inside.
	static bool is_inside_triangle(real_t Ax, real_t Ay, real_t Bx, real_t By, real_t Cx, real_t Cy,
			real_t Px, real_t Py, bool p_strict);

private:
	static bool snip(const Vector<Vector2> &p_contour, int u, int v, int w, int n, const Vector<int> &V, bool p_relaxed);
};

#endif // TRIANGULATE_H
