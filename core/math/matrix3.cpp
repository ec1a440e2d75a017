#include "core/math/matrix3.h"

#include "core/ustring.h"

// The 24 rotations that map the coordinate axes onto signed coordinate axes.
// Grid cells store these indices, so the order is fixed. constexpr: no
// static-initialisation order can reach an unfilled table.
static constexpr Basis ortho_bases[24] = {
	// Z by 0, 90, 180 and 270 degrees.
	Basis(1, 0, 0, 0, 1, 0, 0, 0, 1),
	Basis(0, -1, 0, 1, 0, 0, 0, 0, 1),
	Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1),
	Basis(0, 1, 0, -1, 0, 0, 0, 0, 1),
	// The same, composed with X by 90 degrees.
	Basis(1, 0, 0, 0, 0, -1, 0, 1, 0),
	Basis(0, 0, 1, 1, 0, 0, 0, 1, 0),
	Basis(-1, 0, 0, 0, 0, 1, 0, 1, 0),
	Basis(0, 0, -1, -1, 0, 0, 0, 1, 0),
	// With X by 180 degrees.
	Basis(1, 0, 0, 0, -1, 0, 0, 0, -1),
	Basis(0, 1, 0, 1, 0, 0, 0, 0, -1),
	Basis(-1, 0, 0, 0, 1, 0, 0, 0, -1),
	Basis(0, -1, 0, -1, 0, 0, 0, 0, -1),
	// With X by 270 degrees.
	Basis(1, 0, 0, 0, 0, 1, 0, -1, 0),
	Basis(0, 0, -1, 1, 0, 0, 0, -1, 0),
	Basis(-1, 0, 0, 0, 0, -1, 0, -1, 0),
	Basis(0, 0, 1, -1, 0, 0, 0, -1, 0),
	// Z by 0, 90, 180 and 270 degrees composed with Y by 90 degrees.
	Basis(0, 0, 1, 0, 1, 0, -1, 0, 0),
	Basis(0, -1, 0, 0, 0, 1, -1, 0, 0),
	Basis(0, 0, -1, 0, -1, 0, -1, 0, 0),
	Basis(0, 1, 0, 0, 0, -1, -1, 0, 0),
	// Z by 180, 270, 0 and 90 degrees composed with Y by 270 degrees.
	Basis(0, 0, 1, 0, -1, 0, 1, 0, 0),
	Basis(0, 1, 0, 0, 0, 1, 1, 0, 0),
	Basis(0, 0, -1, 0, 1, 0, 1, 0, 0),
	Basis(0, -1, 0, 0, 0, -1, 1, 0, 0),
};

Basis::Basis(const Vector3 &p_x_axis, const Vector3 &p_y_axis, const Vector3 &p_z_axis) {
	set_axis(0, p_x_axis);
	set_axis(1, p_y_axis);
	set_axis(2, p_z_axis);
}

Basis::Basis(const Vector3 &p_axis, real_t p_phi) :
		Basis(0, 0, 0, 0, 0, 0, 0, 0, 0) {
	set_axis_angle(p_axis, p_phi);
}

void Basis::set_axis(int p_axis, const Vector3 &p_value) {
	rows[0][p_axis] = p_value.x;
	rows[1][p_axis] = p_value.y;
	rows[2][p_axis] = p_value.z;
}

// --- Inversion and orthonormalisation ---

void Basis::invert() {
	real_t co[3] = { _cofac(1, 1, 2, 2), _cofac(1, 2, 2, 0), _cofac(1, 0, 2, 1) };
	real_t det = rows[0][0] * co[0] + rows[0][1] * co[1] + rows[0][2] * co[2];
	ERR_FAIL_COND(det == 0);

	real_t s = 1 / det;
	*this = Basis(
			co[0] * s, _cofac(0, 2, 2, 1) * s, _cofac(0, 1, 1, 2) * s,
			co[1] * s, _cofac(0, 0, 2, 2) * s, _cofac(0, 2, 1, 0) * s,
			co[2] * s, _cofac(0, 1, 2, 0) * s, _cofac(0, 0, 1, 1) * s);
}

Basis Basis::inverse() const {
	Basis b = *this;
	b.invert();
	return b;
}

void Basis::transpose() {
	SWAP(rows[0][1], rows[1][0]);
	SWAP(rows[0][2], rows[2][0]);
	SWAP(rows[1][2], rows[2][1]);
}

Basis Basis::transposed() const {
	Basis b = *this;
	b.transpose();
	return b;
}

real_t Basis::determinant() const {
	return rows[0][0] * (rows[1][1] * rows[2][2] - rows[2][1] * rows[1][2]) +
			rows[1][0] * (rows[2][1] * rows[0][2] - rows[0][1] * rows[2][2]) +
			rows[2][0] * (rows[0][1] * rows[1][2] - rows[1][1] * rows[0][2]);
}

void Basis::orthonormalize() {
	ERR_FAIL_COND(determinant() == 0);

	Vector3 x = get_axis(0);
	Vector3 y = get_axis(1);
	Vector3 z = get_axis(2);

	x.normalize();
	y = y - x * x.dot(y);
	y.normalize();
	z = z - x * x.dot(z) - y * y.dot(z);
	z.normalize();

	set_axis(0, x);
	set_axis(1, y);
	set_axis(2, z);
}

Basis Basis::orthonormalized() const {
	Basis b = *this;
	b.orthonormalize();
	return b;
}

Basis Basis::from_z(const Vector3 &p_z) {
	Basis b;
	if (Math::abs(p_z.z) > Math_SQRT12) {
		// Close to the z axis: build row 0 in the y-z plane.
		real_t a = p_z.y * p_z.y + p_z.z * p_z.z;
		real_t k = 1 / Math::sqrt(a);
		b.rows[0] = Vector3(0, -p_z.z * k, p_z.y * k);
		b.rows[1] = Vector3(a * k, -p_z.x * p_z.y * k, -p_z.x * p_z.z * k);
	} else {
		// Otherwise build it in the x-y plane.
		real_t a = p_z.x * p_z.x + p_z.y * p_z.y;
		real_t k = 1 / Math::sqrt(a);
		b.rows[0] = Vector3(-p_z.y * k, p_z.x * k, 0);
		b.rows[1] = Vector3(-p_z.z * p_z.x * k, -p_z.z * p_z.y * k, a * k);
	}
	b.rows[2] = p_z;
	return b;
}

// --- Predicates ---

bool Basis::is_equal_approx(const Basis &p_a, const Basis &p_b) const {
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (!Math::is_equal_approx(p_a.rows[i][j], p_b.rows[i][j])) {
				return false;
			}
		}
	}
	return true;
}

bool Basis::is_orthogonal() const {
	Basis identity;
	Basis m = (*this) * transposed();
	return is_equal_approx(identity, m);
}

bool Basis::is_diagonal() const {
	return Math::abs(rows[0][1]) < MATH_TOLERANCE && Math::abs(rows[0][2]) < MATH_TOLERANCE &&
			Math::abs(rows[1][0]) < MATH_TOLERANCE && Math::abs(rows[1][2]) < MATH_TOLERANCE &&
			Math::abs(rows[2][0]) < MATH_TOLERANCE && Math::abs(rows[2][1]) < MATH_TOLERANCE;
}

bool Basis::is_rotation() const {
	return Math::abs(determinant() - 1) < MATH_TOLERANCE && is_orthogonal();
}

bool Basis::is_symmetric() const {
	return Math::abs(rows[0][1] - rows[1][0]) < MATH_TOLERANCE &&
			Math::abs(rows[0][2] - rows[2][0]) < MATH_TOLERANCE &&
			Math::abs(rows[1][2] - rows[2][1]) < MATH_TOLERANCE;
}

bool Basis::operator==(const Basis &p_matrix) const {
	return rows[0] == p_matrix.rows[0] && rows[1] == p_matrix.rows[1] && rows[2] == p_matrix.rows[2];
}

bool Basis::operator!=(const Basis &p_matrix) const {
	return !(*this == p_matrix);
}

// --- Rotation ---

void Basis::rotate(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated(p_axis, p_phi);
}

Basis Basis::rotated(const Vector3 &p_axis, real_t p_phi) const {
	return Basis(p_axis, p_phi) * (*this);
}

void Basis::rotate_local(const Vector3 &p_axis, real_t p_phi) {
	*this = rotated_local(p_axis, p_phi);
}

Basis Basis::rotated_local(const Vector3 &p_axis, real_t p_phi) const {
	return (*this) * Basis(p_axis, p_phi);
}

void Basis::rotate(const Vector3 &p_euler) {
	*this = rotated(p_euler);
}

Basis Basis::rotated(const Vector3 &p_euler) const {
	return Basis(p_euler) * (*this);
}

// Orthonormalised, with a mirroring folded into a rotation.
static Basis _pure_rotation(const Basis &p_basis) {
	Basis m = p_basis.orthonormalized();
	if (m.determinant() < 0) {
		m.scale(Vector3(-1, -1, -1));
	}
	return m;
}

Vector3 Basis::get_rotation() const {
	return _pure_rotation(*this).get_euler_yxz();
}

void Basis::get_rotation_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
	_pure_rotation(*this).get_axis_angle(r_axis, r_angle);
}

void Basis::set_axis_angle(const Vector3 &p_axis, real_t p_phi) {
	ERR_FAIL_COND(p_axis.is_normalized() == false);

	Vector3 axis_sq(p_axis.x * p_axis.x, p_axis.y * p_axis.y, p_axis.z * p_axis.z);
	real_t cosine = Math::cos(p_phi);
	real_t sine = Math::sin(p_phi);
	real_t t = 1 - cosine;

	rows[0][0] = axis_sq.x + cosine * (1 - axis_sq.x);
	rows[1][1] = axis_sq.y + cosine * (1 - axis_sq.y);
	rows[2][2] = axis_sq.z + cosine * (1 - axis_sq.z);

	real_t xyt = p_axis.x * p_axis.y * t;
	real_t zs = p_axis.z * sine;
	rows[0][1] = xyt - zs;
	rows[1][0] = xyt + zs;

	real_t xzt = p_axis.x * p_axis.z * t;
	real_t ys = p_axis.y * sine;
	rows[0][2] = xzt + ys;
	rows[2][0] = xzt - ys;

	real_t yzt = p_axis.y * p_axis.z * t;
	real_t xs = p_axis.x * sine;
	rows[1][2] = yzt - xs;
	rows[2][1] = yzt + xs;
}

// The axis of a half-turn, from the symmetric part of the basis.
static Vector3 _half_turn_axis(const Basis &p_b) {
	const real_t half_sqrt2 = 0.7071;
	real_t xx = (p_b[0][0] + 1) / 2;
	real_t yy = (p_b[1][1] + 1) / 2;
	real_t zz = (p_b[2][2] + 1) / 2;
	real_t xy = (p_b[1][0] + p_b[0][1]) / 4;
	real_t xz = (p_b[2][0] + p_b[0][2]) / 4;
	real_t yz = (p_b[2][1] + p_b[1][2]) / 4;

	if ((xx > yy) && (xx > zz)) {
		if (xx < (real_t)0.01) {
			return Vector3(0, half_sqrt2, half_sqrt2);
		}
		real_t x = Math::sqrt(xx);
		return Vector3(x, xy / x, xz / x);
	}
	if (yy > zz) {
		if (yy < (real_t)0.01) {
			return Vector3(half_sqrt2, 0, half_sqrt2);
		}
		real_t y = Math::sqrt(yy);
		return Vector3(xy / y, y, yz / y);
	}
	if (zz < (real_t)0.01) {
		return Vector3(half_sqrt2, half_sqrt2, 0);
	}
	real_t z = Math::sqrt(zz);
	return Vector3(xz / z, yz / z, z);
}

void Basis::get_axis_angle(Vector3 &r_axis, real_t &r_angle) const {
	ERR_FAIL_COND(is_rotation() == false);

	const real_t epsilon = 0.01;
	const real_t epsilon2 = 0.1;

	if ((Math::abs(rows[1][0] - rows[0][1]) < epsilon) &&
			(Math::abs(rows[2][0] - rows[0][2]) < epsilon) &&
			(Math::abs(rows[2][1] - rows[1][2]) < epsilon)) {
		// Symmetric: no turn at all, or a half-turn.
		if ((Math::abs(rows[1][0] + rows[0][1]) < epsilon2) &&
				(Math::abs(rows[2][0] + rows[0][2]) < epsilon2) &&
				(Math::abs(rows[2][1] + rows[1][2]) < epsilon2) &&
				(Math::abs(rows[0][0] + rows[1][1] + rows[2][2] - 3) < epsilon2)) {
			r_axis = Vector3(0, 1, 0);
			r_angle = 0;
			return;
		}
		r_axis = _half_turn_axis(*this);
		r_angle = Math_PI;
		return;
	}

	real_t s = Math::sqrt((rows[1][2] - rows[2][1]) * (rows[1][2] - rows[2][1]) +
			(rows[2][0] - rows[0][2]) * (rows[2][0] - rows[0][2]) +
			(rows[0][1] - rows[1][0]) * (rows[0][1] - rows[1][0]));
	r_axis = Vector3(rows[2][1] - rows[1][2], rows[0][2] - rows[2][0], rows[1][0] - rows[0][1]) * (1 / s);
	r_angle = Math::acos((rows[0][0] + rows[1][1] + rows[2][2] - 1) / 2);
}

// --- Euler angles ---

void Basis::set_euler_xyz(const Vector3 &p_euler) {
	real_t cx = Math::cos(p_euler.x);
	real_t sx = Math::sin(p_euler.x);
	real_t cy = Math::cos(p_euler.y);
	real_t sy = Math::sin(p_euler.y);
	real_t cz = Math::cos(p_euler.z);
	real_t sz = Math::sin(p_euler.z);

	*this = Basis(
			cy * cz, -cy * sz, sy,
			cx * sz + sx * sy * cz, cx * cz - sx * sy * sz, -sx * cy,
			sx * sz - cx * sy * cz, sx * cz + cx * sy * sz, cx * cy);
}

Vector3 Basis::get_euler_xyz() const {
	Vector3 euler;
	ERR_FAIL_COND_V(is_rotation() == false, euler);

	real_t sy = rows[0][2];
	if (sy >= 1) {
		return Vector3(Math::atan2(rows[0][1], rows[1][1]), Math_PI / 2, 0);
	}
	if (sy <= -1) {
		return Vector3(-Math::atan2(rows[0][1], rows[1][1]), -Math_PI / 2, 0);
	}
	if (rows[1][0] == 0 && rows[0][1] == 0 && rows[1][2] == 0 && rows[2][1] == 0 && rows[1][1] == 1) {
		// A pure rotation about Y: give the simplest angles.
		return Vector3(0, Math::atan2(rows[0][2], rows[0][0]), 0);
	}
	euler.x = Math::atan2(-rows[1][2], rows[2][2]);
	euler.y = Math::asin(sy);
	euler.z = Math::atan2(-rows[0][1], rows[0][0]);
	return euler;
}

void Basis::set_euler_yxz(const Vector3 &p_euler) {
	real_t cx = Math::cos(p_euler.x);
	real_t sx = Math::sin(p_euler.x);
	real_t cy = Math::cos(p_euler.y);
	real_t sy = Math::sin(p_euler.y);
	real_t cz = Math::cos(p_euler.z);
	real_t sz = Math::sin(p_euler.z);

	*this = Basis(
			cy * cz + sy * sx * sz, cz * sy * sx - cy * sz, cx * sy,
			cx * sz, cx * cz, -sx,
			cy * sx * sz - cz * sy, cy * cz * sx + sy * sz, cy * cx);
}

Vector3 Basis::get_euler_yxz() const {
	Vector3 euler;
	ERR_FAIL_COND_V(is_rotation() == false, euler);

	real_t m12 = rows[1][2];
	if (m12 >= 1) {
		return Vector3(-Math_PI / 2, -Math::atan2(-rows[0][1], rows[0][0]), 0);
	}
	if (m12 <= -1) {
		return Vector3(Math_PI / 2, -Math::atan2(-rows[0][1], rows[0][0]), 0);
	}
	if (rows[1][0] == 0 && rows[0][1] == 0 && rows[0][2] == 0 && rows[2][0] == 0 && rows[0][0] == 1) {
		// A pure rotation about X: give the simplest angles.
		return Vector3(Math::atan2(-m12, rows[1][1]), 0, 0);
	}
	euler.x = Math::asin(-m12);
	euler.y = Math::atan2(rows[0][2], rows[2][2]);
	euler.z = Math::atan2(rows[1][0], rows[1][1]);
	return euler;
}

// --- Quaternions ---

Quat Basis::get_quat() const {
	real_t trace = rows[0][0] + rows[1][1] + rows[2][2];
	if (trace > 0) {
		real_t s = Math::sqrt(trace + 1);
		real_t f = (real_t)0.5 / s;
		return Quat((rows[2][1] - rows[1][2]) * f, (rows[0][2] - rows[2][0]) * f, (rows[1][0] - rows[0][1]) * f, s * (real_t)0.5);
	}

	// Work from the largest diagonal element, for precision.
	int i;
	if (rows[0][0] < rows[1][1]) {
		i = rows[1][1] < rows[2][2] ? 2 : 1;
	} else {
		i = rows[0][0] < rows[2][2] ? 2 : 0;
	}
	int j = (i + 1) % 3;
	int k = (i + 2) % 3;

	real_t temp[4];
	real_t s = Math::sqrt(rows[i][i] - rows[j][j] - rows[k][k] + 1);
	temp[i] = s * (real_t)0.5;
	real_t f = (real_t)0.5 / s;
	temp[3] = (rows[k][j] - rows[j][k]) * f;
	temp[j] = (rows[j][i] + rows[i][j]) * f;
	temp[k] = (rows[k][i] + rows[i][k]) * f;
	return Quat(temp[0], temp[1], temp[2], temp[3]);
}

void Basis::set_quat(const Quat &p_quat) {
	real_t d = p_quat.length_squared();
	real_t s = 2 / d;
	real_t xs = p_quat.x * s, ys = p_quat.y * s, zs = p_quat.z * s;
	real_t wx = p_quat.w * xs, wy = p_quat.w * ys, wz = p_quat.w * zs;
	real_t xx = p_quat.x * xs, xy = p_quat.x * ys, xz = p_quat.x * zs;
	real_t yy = p_quat.y * ys, yz = p_quat.y * zs, zz = p_quat.z * zs;
	*this = Basis(
			1 - (yy + zz), xy - wz, xz + wy,
			xy + wz, 1 - (xx + zz), yz - wx,
			xz - wy, yz + wx, 1 - (xx + yy));
}

// --- Scale ---

void Basis::scale(const Vector3 &p_scale) {
	rows[0] *= p_scale.x;
	rows[1] *= p_scale.y;
	rows[2] *= p_scale.z;
}

Basis Basis::scaled(const Vector3 &p_scale) const {
	Basis b = *this;
	b.scale(p_scale);
	return b;
}

void Basis::scale_local(const Vector3 &p_scale) {
	Basis b;
	b.set_scale(p_scale);
	*this = (*this) * b;
}

Basis Basis::scaled_local(const Vector3 &p_scale) const {
	Basis b = *this;
	b.scale_local(p_scale);
	return b;
}

void Basis::set_scale(const Vector3 &p_scale) {
	set_axis(0, get_axis(0).normalized() * p_scale.x);
	set_axis(1, get_axis(1).normalized() * p_scale.y);
	set_axis(2, get_axis(2).normalized() * p_scale.z);
}

Vector3 Basis::get_scale() const {
	return Vector3(get_axis(0).length(), get_axis(1).length(), get_axis(2).length());
}

Vector3 Basis::get_signed_scale() const {
	real_t sign = determinant() > 0 ? 1 : -1;
	return get_scale() * sign;
}

Vector3 Basis::rotref_posscale_decomposition(Basis &r_rotref) const {
	ERR_FAIL_COND_V(determinant() == 0, Vector3());

	// The columns must be mutually perpendicular.
	Basis m = transposed() * (*this);
	ERR_FAIL_COND_V(m.is_diagonal() == false, Vector3());

	Vector3 scale = get_scale();
	Basis &rotref = r_rotref;
	rotref = (*this) * Basis().scaled(scale.inverse());
	ERR_FAIL_COND_V(rotref.is_orthogonal() == false, Vector3());

	return scale.abs();
}

// --- Diagonalisation ---

Basis Basis::diagonalize() {
	ERR_FAIL_COND_V(!is_symmetric(), Basis());

	const int max_iterations = 1024;
	real_t off_norm_2 = rows[0][1] * rows[0][1] + rows[0][2] * rows[0][2] + rows[1][2] * rows[1][2];
	Basis acc_rot;

	// The off-diagonal norm is tracked, not recomputed: each rotation zeroes
	// one pivot and removes its square.
	for (int iter = 0; off_norm_2 > MATH_TOLERANCE_SQUARED && iter < max_iterations; iter++) {
		real_t el01_2 = rows[0][1] * rows[0][1];
		real_t el02_2 = rows[0][2] * rows[0][2];
		real_t el12_2 = rows[1][2] * rows[1][2];
		int i;
		int j;
		if (el01_2 > el02_2) {
			if (el12_2 > el01_2) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 1;
			}
		} else {
			if (el12_2 > el02_2) {
				i = 1;
				j = 2;
			} else {
				i = 0;
				j = 2;
			}
		}

		real_t cosine;
		real_t sine;
		if (Math::abs(rows[j][j] - rows[i][i]) < MATH_TOLERANCE) {
			cosine = sine = Math_SQRT12;
		} else {
			real_t angle = (real_t)0.5 * Math::atan(2 * rows[i][j] / (rows[j][j] - rows[i][i]));
			cosine = Math::cos(angle);
			sine = Math::sin(angle);
		}

		Basis rot;
		rot.rows[i][i] = cosine;
		rot.rows[j][j] = cosine;
		rot.rows[j][i] = sine;
		rot.rows[i][j] = -sine;

		off_norm_2 -= rows[i][j] * rows[i][j];
		*this = rot * (*this) * rot.transposed();
		acc_rot = rot * acc_rot;
	}
	return acc_rot;
}

// --- Orthogonal index ---

int Basis::get_orthogonal_index() const {
	Basis orth = *this;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			real_t v = orth.rows[i][j];
			if (v > 0.5) {
				v = 1;
			} else if (v < -0.5) {
				v = -1;
			} else {
				v = 0;
			}
			orth.rows[i][j] = v;
		}
	}
	for (int i = 0; i < 24; i++) {
		if (ortho_bases[i] == orth) {
			return i;
		}
	}
	return 0;
}

void Basis::set_orthogonal_index(int p_index) {
	ERR_FAIL_INDEX(p_index, 24);
	*this = ortho_bases[p_index];
}

Basis::operator String() const {
	String s;
	for (int i = 0; i < 3; i++) {
		for (int j = 0; j < 3; j++) {
			if (i != 0 || j != 0) {
				s += ", ";
			}
			s += rtos(rows[i][j]);
		}
	}
	return s;
}
