#ifndef CAMERA_MATRIX_H
#define CAMERA_MATRIX_H

#include "core/math/math_defs.h"
#include "core/vector.h"

class AABB;
class Plane;
class String;
class Transform;
struct Rect2;
struct Vector3;

// A 4x4 projection matrix mapping column 4-vectors. It stores columns:
// columns[c][r] is row r of column c (storage index 4 * c + r). The
// projections look along -Z and map depth to -1 at the near plane and +1 at
// the far plane.
struct CameraMatrix {
	enum Planes {
		PLANE_NEAR,
		PLANE_FAR,
		PLANE_LEFT,
		PLANE_TOP,
		PLANE_RIGHT,
		PLANE_BOTTOM,
	};

	real_t columns[4][4];

	// The identity.
	CameraMatrix();
	// Basis columns with 0 in row 3, and (origin, 1) as column 3.
	CameraMatrix(const Transform &p_transform);

	void set_identity();
	void set_zero();
	// Maps clip space -1..1 to texture space 0..1.
	void set_light_bias();
	// Scales and offsets x and y into a rectangle of a shadow atlas.
	void set_light_atlas_rect(const Rect2 &p_rect);
	// A flip_fov angle is horizontal. Degenerate arguments (equal depths, a
	// zero aspect or angle) leave the matrix unchanged.
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov = false);
	// The off-axis stereo form: eye 1 is the left eye, eye 2 the right one,
	// any other value the mono projection.
	void set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist);
	// One eye (1 or 2) of a head-mounted display; another eye does nothing.
	void set_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far);
	// No argument checks: equal bounds store infinities or NaN.
	void set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar);
	// p_size is the height, or with p_flip_fov the width.
	void set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov = false);
	void set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far);

	real_t get_z_far() const;
	real_t get_z_near() const;
	real_t get_aspect() const;
	// Degrees; from the right plane, or both side planes when asymmetric.
	real_t get_fov() const;
	bool is_orthogonal() const;

	// The six clip planes (near, far, left, top, right, bottom), normals
	// pointing out of the view volume, carried through p_transform.
	Vector<Plane> get_projection_planes(const Transform &p_transform) const;
	// The eight frustum corners through p_transform: 0-3 far, 4-7 near.
	// False, with a report, when three planes do not meet in one point.
	bool get_endpoints(const Transform &p_transform, Vector3 *r_points) const;
	// Half-width and half-height of the view at the near plane; (0, 0) when
	// the planes do not meet.
	void get_viewport_size(real_t &r_width, real_t &r_height) const;

	// The plane as the 4-vector (normal, d), multiplied as a column; not
	// normalised.
	Plane xform4(const Plane &p_vec4) const;

	// Gauss-Jordan with full pivoting. A singular matrix stops the
	// elimination and leaves the matrix unchanged.
	void invert();
	CameraMatrix inverse() const;

	// this * p_matrix: p_matrix applies first.
	CameraMatrix operator*(const CameraMatrix &p_matrix) const;

	// Maps the box onto the cube -1..1.
	void scale_translate_to_fit(const AABB &p_aabb);
	void make_scale(const Vector3 &p_scale);
	int get_pixels_per_meter(int p_for_pixel_width) const;

	// Each column on its own line, each introduced by "\n".
	operator String() const;
	operator Transform() const;

private:
	// Element m of the flat column-major numbering.
	real_t &_m(int p_index) { return columns[p_index >> 2][p_index & 3]; }
	real_t _m(int p_index) const { return columns[p_index >> 2][p_index & 3]; }
	// Clip plane of the given row (0 x, 1 y, 2 z) and side, outward normal,
	// normalised; see get_projection_planes.
	Plane _clip_plane(int p_row, real_t p_sign) const;
};

#endif // CAMERA_MATRIX_H
