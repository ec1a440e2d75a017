#include "core/math/matrix3.h"
#include "core/math/quat.h"

#include "math3d_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

static const real_t HALF_PI = Math_PI / 2;

// --- Basis: layout, products, text ---

TEST(Basis, TextListsElementsRowByRow) {
	EXPECT_EQ(str(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9.5)), "1, 2, 3, 4, 5, 6, 7, 8, 9.5");
	EXPECT_EQ(str(Basis()), "1, 0, 0, 0, 1, 0, 0, 0, 1");
}

TEST(Basis, AxesAreColumns) {
	Basis b(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
	EXPECT_EQ(b, Basis(1, 4, 7, 2, 5, 8, 3, 6, 9));
	EXPECT_EQ(b.get_axis(1), Vector3(4, 5, 6));
	// xform maps e_i onto axis i.
	EXPECT_EQ(b.xform(Vector3(0, 0, 1)), Vector3(7, 8, 9));
	EXPECT_EQ(b.xform_inv(Vector3(1, 0, 0)), Vector3(1, 4, 7));
	EXPECT_EQ(b.tdoty(Vector3(1, 1, 1)), 15);
}

TEST(Basis, ProductAppliesRightOperandFirst) {
	Basis a = rot_z(0.3), b = rot_x(0.7);
	Vector3 v(1, 2, 3);
	EXPECT_VEC3_NEAR((a * b).xform(v), a.xform(b.xform(v)), 1e-5);
	Basis c = a;
	c *= b;
	EXPECT_EQ(c, a * b);
	EXPECT_EQ(Basis(1, 2, 3, 4, 5, 6, 7, 8, 9).transposed(), Basis(1, 4, 7, 2, 5, 8, 3, 6, 9));
}

TEST(Basis, EqualityIsExactAndApproxHasTolerance) {
	Basis a = rot_y(0.4);
	Basis b = a;
	b.rows[1][2] += 1e-7;
	EXPECT_NE(a, b);
	EXPECT_TRUE(Basis().is_equal_approx(a, b));
	b.rows[1][2] += 1e-4;
	EXPECT_FALSE(Basis().is_equal_approx(a, b));
}

TEST(Basis, DeterminantAndPredicates) {
	EXPECT_FLOAT_EQ(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4).determinant(), 24);
	EXPECT_FLOAT_EQ(Basis(1, 2, 3, 0, 1, 4, 5, 6, 0).determinant(), 1);
	EXPECT_TRUE(rot_x(1).is_rotation());
	EXPECT_TRUE(rot_x(1).is_orthogonal());
	EXPECT_FALSE(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).is_rotation());
	EXPECT_TRUE(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).is_orthogonal());
	EXPECT_FALSE(Basis(2, 0, 0, 0, 1, 0, 0, 0, 1).is_orthogonal());
	EXPECT_TRUE(Basis(1, 2, 3, 2, 4, 5, 3, 5, 6).is_symmetric());
	EXPECT_FALSE(Basis(1, 2, 3, 2.1, 4, 5, 3, 5, 6).is_symmetric());
	EXPECT_TRUE(Basis(1, 0, 0, 0, 2, 0, 0, 0, 3).is_diagonal());
	EXPECT_FALSE(Basis(1, 0, 0.001, 0, 2, 0, 0, 0, 3).is_diagonal());
}

// --- Inversion and orthonormalisation ---

TEST(Basis, InverseUndoesTheBasis) {
	Basis b(1, 2, 3, 0, 1, 4, 5, 6, 0);
	expect_basis_near(b.inverse(), Basis(-24, 18, 5, 20, -15, -4, -5, 4, 1), 1e-4);
	expect_basis_near(b * b.inverse(), Basis(), 1e-5);
}

TEST(Basis, SingularInvertAndOrthonormalizeChangeNothing) {
	ErrorCapture capture;
	Basis singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
	EXPECT_EQ(singular.inverse(), singular);
	Basis b = singular;
	b.invert();
	EXPECT_EQ(b, singular);
	b.orthonormalize();
	EXPECT_EQ(b, singular);

	ASSERT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' det == 0 ' is true.");
	EXPECT_EQ(capture.errors[0].function, "invert");
	EXPECT_EQ(capture.errors[0].file, "core/math/matrix3.cpp");
	EXPECT_EQ(capture.errors[2].text, "Condition ' determinant() == 0 ' is true.");
	EXPECT_EQ(capture.errors[2].function, "orthonormalize");
}

TEST(Basis, OrthonormalizeKeepsXDirection) {
	Basis b(Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(1, 1, 5));
	Basis o = b.orthonormalized();
	expect_basis_near(o, Basis(), 1e-6);
	Basis skew(Vector3(1, 1, 0), Vector3(0, 1, 0), Vector3(0, 0, 2));
	o = skew.orthonormalized();
	EXPECT_TRUE(o.is_rotation());
	EXPECT_VEC3_NEAR(o.get_axis(0), Vector3(1, 1, 0).normalized(), 1e-6);
}

// --- Scale ---

TEST(Basis, ScaleActsOnRowsAndScaleLocalOnColumns) {
	Basis b(1, 2, 3, 4, 5, 6, 7, 8, 9);
	EXPECT_EQ(b.scaled(Vector3(1, 10, 100)), Basis(1, 2, 3, 40, 50, 60, 700, 800, 900));
	EXPECT_EQ(b.scaled_local(Vector3(1, 10, 100)), Basis(1, 20, 300, 4, 50, 600, 7, 80, 900));
}

TEST(Basis, ScaleReadBacks) {
	Basis mirrored(-1, 0, 0, 0, 1, 0, 0, 0, 1);
	EXPECT_EQ(mirrored.get_scale(), Vector3(1, 1, 1));
	EXPECT_EQ(mirrored.get_signed_scale(), Vector3(-1, -1, -1));
	Basis singular(Vector3(3, 0, 0), Vector3(0, 0, 0), Vector3(0, 0, 2));
	EXPECT_EQ(singular.get_signed_scale(), Vector3(-3, 0, -2));
	Basis scaled = rot_z(0.5).scaled_local(Vector3(2, 3, 4));
	EXPECT_VEC3_NEAR(scaled.get_signed_scale(), Vector3(2, 3, 4), 1e-5);
}

TEST(Basis, SetScaleNormalizesColumnsFirst) {
	Basis b(Vector3(2, 0, 0), Vector3(0, 0, 0), Vector3(0, 3, 4));
	b.set_scale(Vector3(5, 6, 10));
	EXPECT_EQ(b, Basis(Vector3(5, 0, 0), Vector3(0, 0, 0), Vector3(0, 6, 8)));
}

TEST(Basis, RotrefPosscaleDecomposition) {
	Basis rot = rot_y(0.7) * rot_x(0.2);
	Basis rotref;
	Vector3 scale = rot.scaled_local(Vector3(2, 3, 4)).rotref_posscale_decomposition(rotref);
	EXPECT_VEC3_NEAR(scale, Vector3(2, 3, 4), 1e-5);
	expect_basis_near(rotref, rot, 1e-5);

	// A mirror stays in the rotation-or-reflection part.
	Basis mirrored(-2, 0, 0, 0, 3, 0, 0, 0, 4);
	EXPECT_VEC3_NEAR(mirrored.rotref_posscale_decomposition(rotref), Vector3(2, 3, 4), 1e-6);
	expect_basis_near(rotref, Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1), 1e-6);
}

TEST(Basis, RotrefPosscaleDecompositionRefusals) {
	ErrorCapture capture;
	Basis rotref(9, 9, 9, 9, 9, 9, 9, 9, 9);
	EXPECT_EQ(Basis(1, 0, 0, 0, 0, 0, 0, 0, 1).rotref_posscale_decomposition(rotref), Vector3());
	EXPECT_EQ(rotref, Basis(9, 9, 9, 9, 9, 9, 9, 9, 9));
	EXPECT_EQ(Basis(Vector3(1, 0, 0), Vector3(1, 1, 0), Vector3(0, 0, 1)).rotref_posscale_decomposition(rotref), Vector3());
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' determinant() == 0 ' is true. returned: Vector3()");
	EXPECT_EQ(capture.errors[1].text, "Condition ' m.is_diagonal() == false ' is true. returned: Vector3()");
	EXPECT_EQ(capture.errors[1].function, "rotref_posscale_decomposition");
}

// --- Rotation, axis and angle ---

TEST(Basis, AxisAngleConstructorMatchesElementaryRotations) {
	expect_basis_near(Basis(Vector3(1, 0, 0), 0.3), rot_x(0.3), 1e-6);
	expect_basis_near(Basis(Vector3(0, 1, 0), 0.3), rot_y(0.3), 1e-6);
	expect_basis_near(Basis(Vector3(0, 0, 1), 0.3), rot_z(0.3), 1e-6);
}

TEST(Basis, NonUnitAxisLeavesZeroMatrix) {
	ErrorCapture capture;
	EXPECT_EQ(Basis(Vector3(1, 1, 0), 0.5), Basis(0, 0, 0, 0, 0, 0, 0, 0, 0));
	Basis b = rot_x(0.2);
	b.set_axis_angle(Vector3(0, 0, 3), 1);
	EXPECT_EQ(b, rot_x(0.2));
	EXPECT_EQ(rot_x(0.2).rotated(Vector3(0, 2, 0), 1), Basis(0, 0, 0, 0, 0, 0, 0, 0, 0));
	ASSERT_EQ(capture.errors.size(), 3u);
	EXPECT_EQ(capture.errors[1].text, "Condition ' p_axis.is_normalized() == false ' is true.");
	EXPECT_EQ(capture.errors[1].function, "set_axis_angle");
}

TEST(Basis, RotateInParentOrLocalFrame) {
	Basis b = rot_x(0.4);
	expect_basis_near(b.rotated(Vector3(0, 0, 1), 0.3), rot_z(0.3) * b, 1e-6);
	expect_basis_near(b.rotated_local(Vector3(0, 0, 1), 0.3), b * rot_z(0.3), 1e-6);
	expect_basis_near(b.rotated(Vector3(0.1, 0.2, 0.3)), Basis(Vector3(0.1, 0.2, 0.3)) * b, 1e-6);
	Basis c = b;
	c.rotate_local(Vector3(0, 0, 1), 0.3);
	expect_basis_near(c, b * rot_z(0.3), 1e-6);
}

TEST(Basis, AxisAngleOfIdentityAndHalfTurn) {
	Vector3 axis;
	real_t angle = -1;
	Basis().get_axis_angle(axis, angle);
	EXPECT_EQ(axis, Vector3(0, 1, 0));
	EXPECT_EQ(angle, 0);

	Basis(1, 0, 0, 0, -1, 0, 0, 0, -1).get_axis_angle(axis, angle);
	EXPECT_VEC3_NEAR(axis, Vector3(1, 0, 0), 1e-6);
	EXPECT_FLOAT_EQ(angle, (float)Math_PI);

	Basis(-1, 0, 0, 0, -1, 0, 0, 0, 1).get_axis_angle(axis, angle);
	EXPECT_VEC3_NEAR(axis, Vector3(0, 0, 1), 1e-6);
	EXPECT_FLOAT_EQ(angle, (float)Math_PI);
}

TEST(Basis, AxisAngleRoundTrip) {
	Vector3 axis_in = Vector3(1, 2, -2).normalized();
	Vector3 axis;
	real_t angle;
	Basis(axis_in, 1.1).get_axis_angle(axis, angle);
	EXPECT_VEC3_NEAR(axis, axis_in, 1e-5);
	EXPECT_NEAR(angle, 1.1, 1e-5);
}

TEST(Basis, AxisAngleOfNonRotationLeavesOutputs) {
	ErrorCapture capture;
	Vector3 axis(7, 7, 7);
	real_t angle = 7;
	Basis(2, 0, 0, 0, 1, 0, 0, 0, 1).get_axis_angle(axis, angle);
	EXPECT_EQ(axis, Vector3(7, 7, 7));
	EXPECT_EQ(angle, 7);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' is_rotation() == false ' is true.");
	EXPECT_EQ(capture.errors[0].function, "get_axis_angle");
}

TEST(Basis, RotationAxisAngleDropsScaleAndMirror) {
	Basis b = Basis(Vector3(0, 0, 1), 0.8).scaled_local(Vector3(-2, -2, -2));
	Vector3 axis;
	real_t angle;
	b.get_rotation_axis_angle(axis, angle);
	EXPECT_VEC3_NEAR(axis, Vector3(0, 0, 1), 1e-5);
	EXPECT_NEAR(angle, 0.8, 1e-5);
}

// --- Euler angles ---

TEST(Basis, EulerConventionsMatchComposedRotations) {
	Vector3 e(0.3, -0.7, 1.2);
	Basis yxz;
	yxz.set_euler_yxz(e);
	expect_basis_near(yxz, rot_y(e.y) * rot_x(e.x) * rot_z(e.z), 1e-6);
	expect_basis_near(Basis(e), yxz, 0);
	Basis xyz;
	xyz.set_euler_xyz(e);
	expect_basis_near(xyz, rot_x(e.x) * rot_y(e.y) * rot_z(e.z), 1e-6);
}

TEST(Basis, EulerRoundTrips) {
	// The middle angle of each convention stays within (-pi/2, pi/2).
	const Vector3 yxz_cases[] = {
		Vector3(0.3, -0.7, 1.2),
		Vector3(-1.2, 2.5, -3),
		Vector3(1.2, 0.1, 0.2),
		Vector3(0, 0, 0.4),
	};
	for (const Vector3 &e : yxz_cases) {
		SCOPED_TRACE(str(e));
		Basis b;
		b.set_euler_yxz(e);
		EXPECT_VEC3_NEAR(b.get_euler_yxz(), e, 1e-5);
		EXPECT_VEC3_NEAR(b.get_euler(), e, 1e-5);
	}
	const Vector3 xyz_cases[] = {
		Vector3(0.3, -0.7, 1.2),
		Vector3(2.5, -1.2, -3),
		Vector3(0.1, 1.2, 0.2),
	};
	for (const Vector3 &e : xyz_cases) {
		SCOPED_TRACE(str(e));
		Basis b;
		b.set_euler_xyz(e);
		EXPECT_VEC3_NEAR(b.get_euler_xyz(), e, 1e-5);
	}
}

TEST(Basis, EulerSimpleAndGimbalBranches) {
	// Pure rotations take the dedicated branches and return one angle.
	Vector3 pure_x = rot_x(0.3).get_euler_yxz();
	EXPECT_FLOAT_EQ(pure_x.x, 0.3f);
	EXPECT_EQ(pure_x.y, 0);
	EXPECT_EQ(pure_x.z, 0);
	Vector3 pure_y = rot_y(0.5).get_euler_xyz();
	EXPECT_EQ(pure_y.x, 0);
	EXPECT_FLOAT_EQ(pure_y.y, 0.5f);
	EXPECT_EQ(pure_y.z, 0);
	// Past a quarter turn only those branches keep the single angle.
	EXPECT_VEC3_NEAR(rot_x(2).get_euler_yxz(), Vector3(2, 0, 0), 1e-6);
	EXPECT_VEC3_NEAR(rot_y(2).get_euler_xyz(), Vector3(0, 2, 0), 1e-6);

	// e12 = -1: x = pi/2 and z = 0.
	Basis b;
	b.set_euler_yxz(Vector3(HALF_PI, 0.4, 0));
	b.rows[1][2] = -1;
	Vector3 e = b.get_euler_yxz();
	EXPECT_FLOAT_EQ(e.x, (float)(Math_PI / 2));
	EXPECT_EQ(e.z, 0);

	b = Basis(0, 0, 1, 0, 1, 0, -1, 0, 0); // Y by 90 degrees: e02 = 1.
	e = b.get_euler_xyz();
	EXPECT_FLOAT_EQ(e.y, 1.5707964f);
	EXPECT_EQ(e.z, 0);
}

TEST(Basis, EulerOfNonRotationReports) {
	ErrorCapture capture;
	Basis scaled(2, 0, 0, 0, 2, 0, 0, 0, 2);
	EXPECT_EQ(scaled.get_euler(), Vector3());
	EXPECT_EQ(scaled.get_euler_xyz(), Vector3());
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' is_rotation() == false ' is true. returned: euler");
	EXPECT_EQ(capture.errors[0].function, "get_euler_yxz");
	EXPECT_EQ(capture.errors[0].file, "core/math/matrix3.cpp");
	EXPECT_EQ(capture.errors[1].function, "get_euler_xyz");
}

TEST(Basis, GetRotationDropsScaleAndMirror) {
	Vector3 e(0.2, 0.3, -0.4);
	Basis b(e);
	EXPECT_VEC3_NEAR(b.scaled_local(Vector3(2, 3, 4)).get_rotation(), e, 1e-5);
	// A mirror by -1 on all axes is folded away.
	EXPECT_VEC3_NEAR(b.scaled_local(Vector3(-1, -1, -1)).get_rotation(), e, 1e-5);
}

// --- Orthogonal bases ---

TEST(Basis, OrthogonalTableHoldsTheTwentyFourRotations) {
	const real_t q = Math_PI / 2;
	for (int i = 0; i < 24; i++) {
		SCOPED_TRACE(i);
		Basis b;
		b.set_orthogonal_index(i);
		EXPECT_TRUE(b.is_rotation());
		EXPECT_EQ(b.get_orthogonal_index(), i);

		// The documented construction of each entry.
		Basis expected;
		if (i < 16) {
			expected = rot_z(q * (i % 4)) * rot_x(q * (i / 4));
		} else if (i < 20) {
			expected = rot_z(q * (i - 16)) * rot_y(q);
		} else {
			const int z_steps[4] = { 2, 3, 0, 1 };
			expected = rot_z(q * z_steps[i - 20]) * rot_y(3 * q);
		}
		expect_basis_near(b, expected, 1e-6);
	}
}

TEST(Basis, OrthogonalIndexSnapsElements) {
	Basis b;
	b.set_orthogonal_index(5);
	EXPECT_EQ(b, Basis(0, 0, 1, 1, 0, 0, 0, 1, 0));
	Basis near5 = b.rotated(Vector3(1, 1, 0).normalized(), 10 * Math_PI / 180);
	EXPECT_EQ(near5.get_orthogonal_index(), 5);
	EXPECT_EQ(Basis(0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3, 0.3).get_orthogonal_index(), 0);
	EXPECT_EQ(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1).get_orthogonal_index(), 0); // A mirror is no entry.
}

TEST(Basis, OrthogonalIndexOutOfRangeReports) {
	ErrorCapture capture;
	Basis b = rot_x(0.1);
	b.set_orthogonal_index(24);
	b.set_orthogonal_index(-1);
	EXPECT_EQ(b, rot_x(0.1));
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Index p_index=24 out of size (24=24)");
	EXPECT_EQ(capture.errors[0].function, "set_orthogonal_index");
	EXPECT_EQ(capture.errors[1].text, "Index p_index=-1 out of size (24=24)");
}

// --- Diagonalisation and from_z ---

TEST(Basis, DiagonalizeSymmetricBasis) {
	Basis start(2, 1, 0, 1, 2, 0, 0, 0, 3);
	Basis b = start;
	Basis acc = b.diagonalize();
	EXPECT_TRUE(b.is_diagonal());
	expect_basis_near(acc * start * acc.transposed(), b, 1e-5);
	// Eigenvalues 1, 3 and 3.
	Vector3 diag(b[0][0], b[1][1], b[2][2]);
	EXPECT_NEAR(diag.x + diag.y + diag.z, 7, 1e-5);
	EXPECT_NEAR(MIN(diag.x, diag.y), 1, 1e-5);
	EXPECT_TRUE(acc.is_rotation());

	Basis diagonal(1, 0, 0, 0, 2, 0, 0, 0, 3);
	EXPECT_EQ(diagonal.diagonalize(), Basis());
	EXPECT_EQ(diagonal, Basis(1, 0, 0, 0, 2, 0, 0, 0, 3));

	// Equal diagonal elements take the quarter-turn pivot.
	Basis equal(1, 0, 0.5, 0, 4, 0, 0.5, 0, 1);
	Basis equal_acc = equal.diagonalize();
	EXPECT_TRUE(equal.is_diagonal());
	EXPECT_NEAR(std::fabs(equal_acc[0][0]), 0.70710677, 1e-6);
}

TEST(Basis, DiagonalizeRefusesNonSymmetric) {
	ErrorCapture capture;
	Basis b(1, 2, 0, 0, 1, 0, 0, 0, 1);
	EXPECT_EQ(b.diagonalize(), Basis());
	EXPECT_EQ(b, Basis(1, 2, 0, 0, 1, 0, 0, 0, 1));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !is_symmetric() ' is true. returned: Basis()");
	EXPECT_EQ(capture.errors[0].function, "diagonalize");
}

TEST(Basis, FromZBuildsOrthonormalBasis) {
	const Vector3 zs[] = { Vector3(0, 0, 1), Vector3(0, 0.6, -0.8), Vector3(1, 0, 0), Vector3(0.48, 0.6, 0.64) };
	for (const Vector3 &z : zs) {
		SCOPED_TRACE(str(z));
		Basis b = Basis::from_z(z);
		EXPECT_EQ(b[2], z);
		EXPECT_TRUE(b.is_orthogonal());
	}
}

// --- Quat ---

TEST(Quat, TextAndDefaults) {
	EXPECT_EQ(str(Quat()), "0, 0, 0, 1");
	EXPECT_EQ(str(Quat(0.5, -1, 2, 0.25)), "0.5, -1, 2, 0.25");
}

TEST(Quat, AxisAngleConstructor) {
	EXPECT_EQ(Quat(Vector3(), 1.5), Quat(0, 0, 0, 0));
	Quat q(Vector3(0, 0, 2), HALF_PI); // The axis need not be unit length.
	EXPECT_QUAT_NEAR(q, Quat(0, 0, std::sqrt(0.5), std::sqrt(0.5)), 1e-6);
	EXPECT_TRUE(q.is_normalized());
}

TEST(Quat, LengthNormalizeAndInverse) {
	Quat q(1, 2, 2, 4);
	EXPECT_FLOAT_EQ(q.length(), 5);
	EXPECT_FLOAT_EQ(q.length_squared(), 25);
	EXPECT_QUAT_NEAR(q.normalized(), Quat(0.2, 0.4, 0.4, 0.8), 1e-6);
	EXPECT_FALSE(q.is_normalized());
	EXPECT_EQ(q.inverse(), Quat(-1, -2, -2, 4));
	Quat zero(0, 0, 0, 0);
	zero.normalize();
	EXPECT_TRUE(std::isnan(zero.x) && std::isnan(zero.w));
}

TEST(Quat, ProductComposesLikeBases) {
	Quat a(Vector3(1, 0, 0), 0.4);
	Quat b(Vector3(0, 1, 0), 0.9);
	expect_basis_near(Basis(a * b), Basis(a) * Basis(b), 1e-6);
	Quat c = a;
	c *= b;
	EXPECT_EQ(c, a * b);
	EXPECT_QUAT_NEAR(a * a.inverse(), Quat(), 1e-6);
}

TEST(Quat, BasisRoundTripThroughEveryBranch) {
	// Trace > 0, and the largest diagonal element on x, y or z.
	const Basis cases[] = {
		Basis(Vector3(1, 2, 3).normalized(), 0.5),
		Basis(Vector3(1, 0, 0), 3),
		Basis(Vector3(0, 1, 0), 3),
		Basis(Vector3(0, 0, 1), 3),
		Basis(Vector3(1, 1, 0).normalized(), Math_PI),
	};
	for (const Basis &b : cases) {
		SCOPED_TRACE(str(b));
		Quat q = b.get_quat();
		EXPECT_NEAR(q.length(), 1, 1e-5);
		expect_basis_near(Basis(q), b, 1e-5);
	}
	expect_basis_near(Basis(Quat(Vector3(0, 0, 1), 0.6)), rot_z(0.6), 1e-6);
	// A non-unit quaternion gives the rotation of its normalized form.
	expect_basis_near(Basis(Quat(0, 0, 2, 0)), rot_z(Math_PI), 1e-6);
}

TEST(Quat, EulerMatchesBasisConventions) {
	Vector3 e(0.3, -0.7, 1.2);
	Quat q;
	q.set_euler_yxz(e);
	expect_basis_near(Basis(q), Basis(e), 1e-6);
	EXPECT_VEC3_NEAR(q.get_euler_yxz(), e, 1e-5);
	q.set_euler_xyz(e);
	expect_basis_near(Basis(q), rot_x(e.x) * rot_y(e.y) * rot_z(e.z), 1e-6);
	EXPECT_VEC3_NEAR(q.get_euler_xyz(), e, 1e-5);
}

TEST(Quat, SlerpTakesShortestPath) {
	Quat a(Vector3(0, 0, 1), 0.2);
	Quat b(Vector3(0, 0, 1), 1.2);
	EXPECT_QUAT_NEAR(a.slerp(b, 0.5), Quat(Vector3(0, 0, 1), 0.7), 1e-6);
	EXPECT_QUAT_NEAR(a.slerp(b, 0), a, 1e-6);
	EXPECT_QUAT_NEAR(a.slerp(b, 1), b, 1e-6);

	// -a is the same rotation: the target flips back to a.
	for (real_t t : { 0.0f, 0.3f, 1.0f }) {
		SCOPED_TRACE(t);
		EXPECT_QUAT_NEAR(a.slerp(-a, t), a, 1e-6);
	}
	EXPECT_QUAT_NEAR(a.slerpni(-a, 0.5), a, 0);
}

TEST(Quat, SlerpOfNearlyEqualIsLinearBlend) {
	Quat a(0, 0, 0, 1);
	Quat b(0.001, 0, 0, 1); // Not unit: the linear blend keeps that.
	Quat mid = a.slerp(b, 0.5);
	EXPECT_QUAT_NEAR(mid, Quat(0.0005, 0, 0, 1), 1e-7);
}

TEST(Quat, SlerpniAndCubicSlerp) {
	Quat a(Vector3(1, 0, 0), 0.2);
	Quat b(Vector3(1, 0, 0), 1.0);
	EXPECT_QUAT_NEAR(a.slerpni(b, 0.5), Quat(Vector3(1, 0, 0), 0.6), 1e-6);
	EXPECT_QUAT_NEAR(a.cubic_slerp(b, a, b, 0), a, 1e-6);
	EXPECT_QUAT_NEAR(a.cubic_slerp(b, a, b, 1), b, 1e-6);
}
