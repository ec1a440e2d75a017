#ifndef MATRIX3_H
#define MATRIX3_H

#include "core/math/quat.h"
#include "core/math/vector3.h"

class String;

// A 3x3 matrix for rotation, scale and shear. It stores rows and maps column
// vectors; axis i is column i. Element (r, c) is rows[r][c].
class Basis {
public:
	Vector3 rows[3];

	// The identity.
	constexpr Basis() :
			rows{ Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1)} {}
	// Nine elements, row by row.
	constexpr Basis(real_t p_xx, real_t p_xy, real_t p_xz, real_t p_yx, real_t p_yy, real_t p_yz, real_t p_zx, real_t p_zy, real_t p_zz) :
			rows{ Vector3(p_xx, p_xy, p_xz), Vector3(p_yx, p_yy, p_yz), Vector3(p_zx, p_zy, p_zz) } {}
	// Three axes: the columns.
	Basis(const Vector3 &p_x_axis, const Vector3 &p_y_axis, const Vector3 &p_z_axis);
	// YXZ Euler angles.
	explicit Basis(const Vector3 &p_euler) { set_euler(p_euler); }
	explicit Basis(const Quat &p_quat) { set_quat(p_quat); }
	// Rotation about a unit axis; a non-unit axis reports and leaves the
	// all-zero matrix.
	Basis(const Vector3 &p_axis, real_t p_phi);

	const Vector3 &operator[](int p_row) const { return rows[p_row]; }
	Vector3 &operator[](int p_row) { return rows[p_row]; }

	// A singular basis (determinant exactly 0) is reported and left unchanged.
	void invert();
	Basis inverse() const;
	void transpose();
	Basis transposed() const;

	real_t determinant() const;

	// An orthonormal basis whose row 2 is the unit vector p_z.
	static Basis from_z(const Vector3 &p_z);

	// Axis i is column i.
	Vector3 get_axis(int p_axis) const { return Vector3(rows[0][p_axis], rows[1][p_axis], rows[2][p_axis]); }
	void set_axis(int p_axis, const Vector3 &p_value);

	// Rotation in the parent frame: Basis(axis, phi) * this.
	void rotate(const Vector3 &p_axis, real_t p_phi);
	Basis rotated(const Vector3 &p_axis, real_t p_phi) const;
	// Rotation in the basis's own frame: this * Basis(axis, phi).
	void rotate_local(const Vector3 &p_axis, real_t p_phi);
	Basis rotated_local(const Vector3 &p_axis, real_t p_phi) const;
	// Basis(euler) * this, with YXZ angles.
	void rotate(const Vector3 &p_euler);
	Basis rotated(const Vector3 &p_euler) const;

	// YXZ angles of the rotation part; scale and mirroring are dropped.
	Vector3 get_rotation() const;
	void get_rotation_axis_angle(Vector3 &r_axis, real_t &r_angle) const;

	// Splits the basis into a rotation-or-reflection (r_rotref) and the
	// non-negative scales it returns. Needs mutually perpendicular columns.
	Vector3 rotref_posscale_decomposition(Basis &r_rotref) const;

	// X(x) * Y(y) * Z(z).
	Vector3 get_euler_xyz() const;
	void set_euler_xyz(const Vector3 &p_euler);
	// Y(y) * X(x) * Z(z): the engine's plain Euler convention.
	Vector3 get_euler_yxz() const;
	void set_euler_yxz(const Vector3 &p_euler);
	Vector3 get_euler() const { return get_euler_yxz(); }
	void set_euler(const Vector3 &p_euler) { set_euler_yxz(p_euler); }

	// No check that the basis is a rotation; a scaled one gives a non-unit
	// quaternion.
	Quat get_quat() const;
	// A non-unit quaternion gives the rotation of its normalised form.
	void set_quat(const Quat &p_quat);

	// Leaves both outputs alone when the basis is not a rotation.
	void get_axis_angle(Vector3 &r_axis, real_t &r_angle) const;
	// A non-unit axis is reported and the basis not written.
	void set_axis_angle(const Vector3 &p_axis, real_t p_phi);

	// Row i times s[i]: diag(s) * this, a scale in the parent frame.
	void scale(const Vector3 &p_scale);
	Basis scaled(const Vector3 &p_scale) const;
	// Column i times s[i]: a scale in the basis's own frame.
	void scale_local(const Vector3 &p_scale);
	Basis scaled_local(const Vector3 &p_scale) const;
	// Each column made unit length (a zero column stays zero), then scaled.
	void set_scale(const Vector3 &p_scale);
	// The column lengths, never negative.
	Vector3 get_scale() const;
	// The column lengths, negated unless the determinant is positive.
	Vector3 get_signed_scale() const;

	// Column 0, 1 or 2 dotted with v.
	real_t tdotx(const Vector3 &p_v) const { return rows[0][0] * p_v[0] + rows[1][0] * p_v[1] + rows[2][0] * p_v[2]; }
	real_t tdoty(const Vector3 &p_v) const { return rows[0][1] * p_v[0] + rows[1][1] * p_v[1] + rows[2][1] * p_v[2]; }
	real_t tdotz(const Vector3 &p_v) const { return rows[0][2] * p_v[0] + rows[1][2] * p_v[1] + rows[2][2] * p_v[2]; }

	// Every element of p_a within MATH_TOLERANCE of p_b's; this basis takes
	// no part.
	bool is_equal_approx(const Basis &p_a, const Basis &p_b) const;

	// Exact comparisons.
	bool operator==(const Basis &p_matrix) const;
	bool operator!=(const Basis &p_matrix) const;

	Vector3 xform(const Vector3 &p_vector) const;
	// The transpose applied: the inverse only for an orthonormal basis.
	Vector3 xform_inv(const Vector3 &p_vector) const;

	void operator*=(const Basis &p_matrix);
	Basis operator*(const Basis &p_matrix) const;

	// Index of this basis, snapped to -1/0/1 elements, in the fixed table of
	// the 24 axis-aligned rotations (0 when it is none of them). The indices
	// are stored in saved data.
	int get_orthogonal_index() const;
	void set_orthogonal_index(int p_index);

	bool is_orthogonal() const;
	bool is_diagonal() const;
	bool is_rotation() const;
	bool is_symmetric() const;

	// Jacobi iteration on a symmetric basis: the basis becomes diagonal and
	// the accumulated rotation (eigenvectors as rows) is returned. A
	// non-symmetric basis is reported and the identity returned.
	Basis diagonalize();

	// Gram-Schmidt on the columns, x first. A singular basis is reported and
	// left unchanged.
	void orthonormalize();
	Basis orthonormalized() const;

	// The nine elements row by row, joined by ", ".
	operator String() const;

private:
	friend class Transform;

	real_t _cofac(int p_row1, int p_col1, int p_row2, int p_col2) const {
		return rows[p_row1][p_col1] * rows[p_row2][p_col2] - rows[p_row1][p_col2] * rows[p_row2][p_col1];
	}
	// The determinant as invert() expands it (along row 0); invert() refuses
	// exactly when this is 0.
	real_t _invert_determinant() const {
		return rows[0][0] * _cofac(1, 1, 2, 2) + rows[0][1] * _cofac(1, 2, 2, 0) + rows[0][2] * _cofac(1, 0, 2, 1);
	}
};

inline Vector3 Basis::xform(const Vector3 &p_vector) const {
	return Vector3(rows[0].dot(p_vector), rows[1].dot(p_vector), rows[2].dot(p_vector));
}

inline Vector3 Basis::xform_inv(const Vector3 &p_vector) const {
	return Vector3(
			(rows[0][0] * p_vector.x) + (rows[1][0] * p_vector.y) + (rows[2][0] * p_vector.z),
			(rows[0][1] * p_vector.x) + (rows[1][1] * p_vector.y) + (rows[2][1] * p_vector.z),
			(rows[0][2] * p_vector.x) + (rows[1][2] * p_vector.y) + (rows[2][2] * p_vector.z));
}

inline void Basis::operator*=(const Basis &p_matrix) {
	*this = *this * p_matrix;
}

inline Basis Basis::operator*(const Basis &p_matrix) const {
	return Basis(
			p_matrix.tdotx(rows[0]), p_matrix.tdoty(rows[0]), p_matrix.tdotz(rows[0]),
			p_matrix.tdotx(rows[1]), p_matrix.tdoty(rows[1]), p_matrix.tdotz(rows[1]),
			p_matrix.tdotx(rows[2]), p_matrix.tdoty(rows[2]), p_matrix.tdotz(rows[2]));
}

#endif // MATRIX3_H
