#include "core/math/camera_matrix.h"

#include "core/math/aabb.h"
#include "core/math/math_2d.h"
#include "core/math/transform.h"
#include "core/ustring.h"

// Vertical field of view, in degrees, from a horizontal one.
static real_t _fovy_from_fovx(real_t p_fovx, real_t p_aspect) {
	return Math::atan(Math::tan(p_fovx * (Math_PI / 180.0) * 0.5) / p_aspect) * 114.59155902616465;
}

CameraMatrix::CameraMatrix() {
	set_identity();
}

CameraMatrix::CameraMatrix(const Transform &p_transform) {
	for (int c = 0; c < 3; c++) {
		for (int r = 0; r < 3; r++) {
			columns[c][r] = p_transform.basis.rows[r][c];
		}
		columns[c][3] = 0;
	}
	columns[3][0] = p_transform.origin.x;
	columns[3][1] = p_transform.origin.y;
	columns[3][2] = p_transform.origin.z;
	columns[3][3] = 1;
}

void CameraMatrix::set_identity() {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			columns[c][r] = (c == r) ? 1 : 0;
		}
	}
}

void CameraMatrix::set_zero() {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			columns[c][r] = 0;
		}
	}
}

void CameraMatrix::set_light_bias() {
	set_identity();
	_m(0) = 0.5;
	_m(5) = 0.5;
	_m(10) = 0.5;
	_m(12) = 0.5;
	_m(13) = 0.5;
	_m(14) = 0.5;
}

void CameraMatrix::set_light_atlas_rect(const Rect2 &p_rect) {
	set_identity();
	_m(0) = p_rect.size.x;
	_m(5) = p_rect.size.y;
	_m(12) = p_rect.position.x;
	_m(13) = p_rect.position.y;
}

// --- Projections ---

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov) {
	if (p_flip_fov) {
		p_fovy_degrees = _fovy_from_fovx(p_fovy_degrees, p_aspect);
	}
	real_t delta_z = p_z_far - p_z_near;
	if (delta_z == 0 || p_aspect == 0) {
		return;
	}
	real_t half = p_fovy_degrees * (Math_PI / 360.0);
	real_t sine = Math::sin(half);
	if (sine == 0) {
		return;
	}
	real_t cotangent = Math::cos(half) / sine;

	set_identity();
	_m(0) = cotangent / p_aspect;
	_m(5) = cotangent;
	_m(10) = -(p_z_far + p_z_near) / delta_z;
	_m(11) = -1;
	_m(14) = -2 * p_z_near * p_z_far / delta_z;
	_m(15) = 0;
}

void CameraMatrix::set_perspective(real_t p_fovy_degrees, real_t p_aspect, real_t p_z_near, real_t p_z_far, bool p_flip_fov, int p_eye, real_t p_intraocular_dist, real_t p_convergence_dist) {
	if (p_flip_fov) {
		p_fovy_degrees = _fovy_from_fovx(p_fovy_degrees, p_aspect);
	}

	real_t ymax = p_z_near * Math::tan((real_t)(p_fovy_degrees * (Math_PI / 360.0)));
	real_t xmax = ymax * p_aspect;
	real_t shift = (p_intraocular_dist / 2) * p_z_near / p_convergence_dist;

	real_t left = -xmax;
	real_t right = xmax;
	real_t offset = 0;
	if (p_eye == 1) {
		left = -xmax + shift;
		right = xmax + shift;
		offset = p_intraocular_dist / 2;
	} else if (p_eye == 2) {
		left = -xmax - shift;
		right = xmax - shift;
		offset = -p_intraocular_dist / 2;
	}

	set_frustum(left, right, -ymax, ymax, p_z_near, p_z_far);

	// Move the eye sideways: the translation applies before the projection.
	CameraMatrix eye_offset;
	eye_offset._m(12) = offset;
	*this = *this * eye_offset;
}

void CameraMatrix::set_for_hmd(int p_eye, real_t p_aspect, real_t p_intraocular_dist, real_t p_display_width, real_t p_display_to_lens, real_t p_oversample, real_t p_z_near, real_t p_z_far) {
	// Tangents of the view towards the nose (f1), away from it (f2) and
	// up or down (f3).
	real_t f1 = (p_intraocular_dist * (real_t)0.5) / p_display_to_lens;
	real_t f2 = ((p_display_width - p_intraocular_dist) * (real_t)0.5) / p_display_to_lens;
	real_t f3 = (p_display_width / 4) / p_display_to_lens;

	real_t add = (f1 + f2) * (p_oversample - 1) / 2;
	f1 += add;
	f2 += add;
	f3 = f3 * p_oversample * p_aspect;

	if (p_eye == 1) {
		set_frustum(-f2 * p_z_near, f1 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
	} else if (p_eye == 2) {
		set_frustum(-f1 * p_z_near, f2 * p_z_near, -f3 * p_z_near, f3 * p_z_near, p_z_near, p_z_far);
	}
}

void CameraMatrix::set_orthogonal(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_znear, real_t p_zfar) {
	set_identity();
	_m(0) = 2 / (p_right - p_left);
	_m(12) = (p_right + p_left) / (p_left - p_right);
	_m(5) = 2 / (p_top - p_bottom);
	_m(13) = (p_top + p_bottom) / (p_bottom - p_top);
	_m(10) = -2 / (p_zfar - p_znear);
	_m(14) = (p_zfar + p_znear) / (p_znear - p_zfar);
	_m(15) = 1;
}

void CameraMatrix::set_orthogonal(real_t p_size, real_t p_aspect, real_t p_znear, real_t p_zfar, bool p_flip_fov) {
	if (!p_flip_fov) {
		p_size *= p_aspect;
	}
	set_orthogonal(-p_size / 2, +p_size / 2, -p_size / p_aspect / 2, +p_size / p_aspect / 2, p_znear, p_zfar);
}

void CameraMatrix::set_frustum(real_t p_left, real_t p_right, real_t p_bottom, real_t p_top, real_t p_near, real_t p_far) {
	set_zero();
	_m(0) = 2 * p_near / (p_right - p_left);
	_m(5) = 2 * p_near / (p_top - p_bottom);
	_m(8) = (p_right + p_left) / (p_right - p_left);
	_m(9) = (p_top + p_bottom) / (p_top - p_bottom);
	_m(10) = (p_far + p_near) / (p_near - p_far);
	_m(11) = -1;
	_m(14) = -2 * p_far * p_near / (p_far - p_near);
}

// --- Planes and read-backs ---

Plane CameraMatrix::_clip_plane(int p_row, real_t p_sign) const {
	// Row 3 of the matrix plus or minus row p_row, negated so the normal
	// points out of the view volume.
	Plane plane(
			-(_m(3) + p_sign * _m(p_row)),
			-(_m(7) + p_sign * _m(4 + p_row)),
			-(_m(11) + p_sign * _m(8 + p_row)),
			_m(15) + p_sign * _m(12 + p_row));
	plane.normalize();
	return plane;
}

real_t CameraMatrix::get_z_near() const {
	// The near plane with its normal facing the view volume.
	return -_clip_plane(2, 1).d;
}

real_t CameraMatrix::get_z_far() const {
	return _clip_plane(2, -1).d;
}

void CameraMatrix::get_viewport_size(real_t &r_width, real_t &r_height) const {
	// Flipping a plane's orientation does not move the common point.
	Vector3 res;
	if (!_clip_plane(2, 1).intersect_3(_clip_plane(0, -1), _clip_plane(1, -1), &res)) {
		res = Vector3();
	}
	r_width = res.x;
	r_height = res.y;
}

real_t CameraMatrix::get_aspect() const {
	real_t w;
	real_t h;
	get_viewport_size(w, h);
	return w / h;
}

real_t CameraMatrix::get_fov() const {
	const double rad_to_deg = 57.29577951308232;
	Plane right_plane = _clip_plane(0, -1);
	if (_m(8) == 0 && _m(9) == 0) {
		return Math::acos(Math::abs(right_plane.normal.x)) * 2 * rad_to_deg;
	}
	// Asymmetric: the two halves differ.
	Plane left_plane = _clip_plane(0, 1);
	return Math::acos(Math::abs(left_plane.normal.x)) * rad_to_deg + Math::acos(Math::abs(right_plane.normal.x)) * rad_to_deg;
}

bool CameraMatrix::is_orthogonal() const {
	return _m(15) == 1;
}

Vector<Plane> CameraMatrix::get_projection_planes(const Transform &p_transform) const {
	// near, far, left, top, right, bottom: the Planes order.
	static const int rows[6] = { 2, 2, 0, 1, 0, 1 };
	static const real_t signs[6] = { 1, -1, 1, -1, -1, 1 };

	Vector<Plane> planes;
	planes.resize(6);
	for (int i = 0; i < 6; i++) {
		planes.set(i, p_transform.xform(_clip_plane(rows[i], signs[i])));
	}
	return planes;
}

bool CameraMatrix::get_endpoints(const Transform &p_transform, Vector3 *r_points) const {
	Vector<Plane> planes = get_projection_planes(Transform());
	static const int intersections[8][3] = {
		{ PLANE_FAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_FAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_FAR, PLANE_RIGHT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_LEFT, PLANE_BOTTOM },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_TOP },
		{ PLANE_NEAR, PLANE_RIGHT, PLANE_BOTTOM },
	};

	for (int i = 0; i < 8; i++) {
		Vector3 point;
		bool res = planes[intersections[i][0]].intersect_3(planes[intersections[i][1]], planes[intersections[i][2]], &point);
		ERR_FAIL_COND_V(!res, false);
		r_points[i] = p_transform.xform(point);
	}
	return true;
}

Plane CameraMatrix::xform4(const Plane &p_vec4) const {
	const real_t v[4] = { p_vec4.normal.x, p_vec4.normal.y, p_vec4.normal.z, p_vec4.d };
	real_t result[4];
	for (int r = 0; r < 4; r++) {
		result[r] = columns[0][r] * v[0] + columns[1][r] * v[1] + columns[2][r] * v[2] + columns[3][r] * v[3];
	}
	return Plane(result[0], result[1], result[2], result[3]);
}

// --- Inversion and products ---

void CameraMatrix::invert() {
	// Work on a copy: a singular matrix stops the elimination half-way, and
	// that state must not leak out.
	real_t a[4][4];
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			a[c][r] = columns[c][r];
		}
	}

	int pvt_i[4];
	int pvt_j[4];
	real_t det = 1;
	for (int k = 0; k < 4; k++) {
		// Full pivoting: the first largest magnitude of the remaining block.
		real_t pvt_val = a[k][k];
		pvt_i[k] = k;
		pvt_j[k] = k;
		for (int i = k; i < 4; i++) {
			for (int j = k; j < 4; j++) {
				if (Math::abs(a[i][j]) > Math::abs(pvt_val)) {
					pvt_i[k] = i;
					pvt_j[k] = j;
					pvt_val = a[i][j];
				}
			}
		}

		det *= pvt_val;
		if (Math::abs(det) < 1e-7) {
			return; // Singular: keep the matrix as it was.
		}

		int pi = pvt_i[k];
		if (pi != k) {
			for (int j = 0; j < 4; j++) {
				real_t hold = -a[k][j];
				a[k][j] = a[pi][j];
				a[pi][j] = hold;
			}
		}
		int pj = pvt_j[k];
		if (pj != k) {
			for (int i = 0; i < 4; i++) {
				real_t hold = -a[i][k];
				a[i][k] = a[i][pj];
				a[i][pj] = hold;
			}
		}

		for (int i = 0; i < 4; i++) {
			if (i != k) {
				a[i][k] /= -pvt_val;
			}
		}
		for (int i = 0; i < 4; i++) {
			real_t hold = a[i][k];
			for (int j = 0; j < 4; j++) {
				if (i != k && j != k) {
					a[i][j] += hold * a[k][j];
				}
			}
		}
		for (int j = 0; j < 4; j++) {
			if (j != k) {
				a[k][j] /= pvt_val;
			}
		}
		a[k][k] = 1 / pvt_val;
	}

	// Undo the pivot exchanges, last first.
	for (int k = 2; k >= 0; k--) {
		int i = pvt_j[k];
		if (i != k) {
			for (int j = 0; j < 4; j++) {
				real_t hold = a[k][j];
				a[k][j] = -a[i][j];
				a[i][j] = hold;
			}
		}
		int j = pvt_i[k];
		if (j != k) {
			for (int r = 0; r < 4; r++) {
				real_t hold = a[r][k];
				a[r][k] = -a[r][j];
				a[r][j] = hold;
			}
		}
	}

	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			columns[c][r] = a[c][r];
		}
	}
}

CameraMatrix CameraMatrix::inverse() const {
	CameraMatrix cm = *this;
	cm.invert();
	return cm;
}

CameraMatrix CameraMatrix::operator*(const CameraMatrix &p_matrix) const {
	CameraMatrix result;
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			real_t sum = 0;
			for (int k = 0; k < 4; k++) {
				sum += columns[k][r] * p_matrix.columns[c][k];
			}
			result.columns[c][r] = sum;
		}
	}
	return result;
}

void CameraMatrix::scale_translate_to_fit(const AABB &p_aabb) {
	set_zero();
	for (int i = 0; i < 3; i++) {
		real_t size = p_aabb.size[i];
		columns[i][i] = 2 / size;
		columns[3][i] = -(2 * p_aabb.position[i] + size) / size;
	}
	columns[3][3] = 1;
}

void CameraMatrix::make_scale(const Vector3 &p_scale) {
	set_identity();
	_m(0) = p_scale.x;
	_m(5) = p_scale.y;
	_m(10) = p_scale.z;
}

int CameraMatrix::get_pixels_per_meter(int p_for_pixel_width) const {
	// Where the point (1, 0, -1) lands, in pixels from the left edge.
	real_t x = _m(0) - _m(8) + _m(12);
	real_t w = _m(3) - _m(11) + _m(15);
	return int((x / w + 1) * p_for_pixel_width * (real_t)0.5);
}

CameraMatrix::operator String() const {
	String str;
	for (int c = 0; c < 4; c++) {
		str += "\n";
		for (int r = 0; r < 4; r++) {
			if (r > 0) {
				str += ", ";
			}
			str += rtos(columns[c][r]);
		}
	}
	return str;
}

CameraMatrix::operator Transform() const {
	Transform tr;
	for (int r = 0; r < 3; r++) {
		for (int c = 0; c < 3; c++) {
			tr.basis.rows[r][c] = columns[c][r];
		}
	}
	tr.origin = Vector3(_m(12), _m(13), _m(14));
	return tr;
}
