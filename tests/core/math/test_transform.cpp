#include "core/math/transform.h"

#include "math3d_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

static void expect_transform_near(const Transform &p_a, const Transform &p_b, double p_tol = 1e-5) {
	expect_basis_near(p_a.basis, p_b.basis, p_tol);
	EXPECT_VEC3_NEAR(p_a.origin, p_b.origin, p_tol);
}

TEST(Transform, TextIsBasisThenOrigin) {
	EXPECT_EQ(str(Transform()), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 0, 0, 0");
	EXPECT_EQ(str(Transform(Basis(), Vector3(1, -2, 0.5))), "1, 0, 0, 0, 1, 0, 0, 0, 1 - 1, -2, 0.5");
}

TEST(Transform, AxesConstructorAndXform) {
	Transform t(Vector3(0, 1, 0), Vector3(-1, 0, 0), Vector3(0, 0, 2), Vector3(5, 6, 7));
	EXPECT_EQ(t.basis.get_axis(2), Vector3(0, 0, 2));
	EXPECT_EQ(t.xform(Vector3(1, 0, 0)), Vector3(5, 7, 7));
	EXPECT_EQ(t.xform(Vector3(0, 0, 1)), Vector3(5, 6, 9));
	// xform_inv is the transposed basis: an inverse only when orthonormal.
	Transform r(rot_z(0.7), Vector3(1, 2, 3));
	EXPECT_VEC3_NEAR(r.xform_inv(r.xform(Vector3(4, 5, 6))), Vector3(4, 5, 6), 1e-5);
}

TEST(Transform, CompositionAppliesRightOperandFirst) {
	Transform a(rot_z(0.3), Vector3(1, 0, 0));
	Transform b(rot_x(0.8).scaled(Vector3(2, 2, 2)), Vector3(0, 4, 0));
	Vector3 v(1, 2, 3);
	EXPECT_VEC3_NEAR((a * b).xform(v), a.xform(b.xform(v)), 1e-5);
	Transform c = a;
	c *= b;
	EXPECT_EQ(c, a * b);
}

TEST(Transform, InverseNeedsOrthonormalBasisAffineInverseDoesNot) {
	Transform rigid(rot_y(0.4), Vector3(1, 2, 3));
	expect_transform_near(rigid * rigid.inverse(), Transform());

	Transform scaled(Basis(2, 0, 0, 0, 4, 0, 0, 0, 1), Vector3(2, 4, 0));
	EXPECT_NE(scaled.inverse().xform(scaled.xform(Vector3(1, 1, 1))), Vector3(1, 1, 1));
	Transform inv = scaled.affine_inverse();
	expect_transform_near(inv, Transform(Basis(0.5, 0, 0, 0, 0.25, 0, 0, 0, 1), Vector3(-1, -1, 0)), 1e-6);
	expect_transform_near(inv * scaled, Transform(), 1e-6);
}

TEST(Transform, AffineInvertOfSingularBasisChangesNothing) {
	ErrorCapture capture;
	Transform t(Basis(1, 2, 3, 2, 4, 6, 0, 0, 1), Vector3(1, 2, 3));
	EXPECT_EQ(t.affine_inverse(), t);
	Transform u = t;
	u.affine_invert();
	EXPECT_EQ(u, t);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' det == 0 ' is true.");
	EXPECT_EQ(capture.errors[0].function, "invert");
	EXPECT_EQ(capture.errors[0].file, "core/math/matrix3.cpp");
}

TEST(Transform, RotateTurnsOriginRotateBasisDoesNot) {
	Transform t(Basis(), Vector3(1, 0, 0));
	Transform r = t.rotated(Vector3(0, 0, 1), Math_PI / 2);
	EXPECT_VEC3_NEAR(r.origin, Vector3(0, 1, 0), 1e-6);
	expect_basis_near(r.basis, rot_z(Math_PI / 2), 1e-6);

	t.rotate_basis(Vector3(0, 0, 1), Math_PI / 2);
	EXPECT_EQ(t.origin, Vector3(1, 0, 0));
	expect_basis_near(t.basis, rot_z(Math_PI / 2), 1e-6);

	// Moves follow the transform's own axes.
	t.translate(1, 0, 0);
	EXPECT_VEC3_NEAR(t.origin, Vector3(1, 1, 0), 1e-6);
	EXPECT_VEC3_NEAR(t.translated(Vector3(0, 2, 0)).origin, Vector3(-1, 1, 0), 1e-6);
}

TEST(Transform, ScaleIncludesOriginScaleBasisDoesNot) {
	Transform t(Basis(), Vector3(1, 2, 3));
	EXPECT_EQ(t.scaled(Vector3(2, 3, 4)), Transform(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3(2, 6, 12)));
	t.scale_basis(Vector3(2, 3, 4));
	EXPECT_EQ(t, Transform(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3(1, 2, 3)));
	EXPECT_EQ(t.orthonormalized(), Transform(Basis(), Vector3(1, 2, 3)));
}

TEST(Transform, LookingAtPointsMinusZAtTarget) {
	Transform t(Basis(), Vector3(1, 0, 0));
	Transform l = t.looking_at(Vector3(1, 0, -5), Vector3(0, 1, 0));
	expect_transform_near(l, Transform(Basis(), Vector3(1, 0, 0)), 1e-6);

	l = t.looking_at(Vector3(4, 0, 0), Vector3(0, 1, 0));
	EXPECT_VEC3_NEAR(l.basis.xform(Vector3(0, 0, -1)), Vector3(1, 0, 0), 1e-6);
	EXPECT_VEC3_NEAR(l.basis.get_axis(1), Vector3(0, 1, 0), 1e-6);
	EXPECT_TRUE(l.basis.is_rotation());
	EXPECT_EQ(l.origin, Vector3(1, 0, 0));

	// A tilted up vector is made perpendicular.
	l = t.looking_at(Vector3(1, 0, -5), Vector3(0, 1, 1));
	EXPECT_VEC3_NEAR(l.basis.get_axis(1), Vector3(0, 1, 0), 1e-6);
}

TEST(Transform, LookingAtDegenerateInputChangesNothing) {
	ErrorCapture capture;
	Transform t(rot_x(0.2), Vector3());
	EXPECT_EQ(t.looking_at(Vector3(0, 5, 0), Vector3(0, 1, 0)), t);
	EXPECT_EQ(t.looking_at(Vector3(), Vector3(0, 1, 0)), t);
	EXPECT_EQ(t.looking_at(Vector3(1, 0, 0), Vector3()), t);
	Transform u = t;
	u.set_look_at(Vector3(1, 1, 1), Vector3(1, 3, 1), Vector3(0, -2, 0));
	EXPECT_EQ(u, t);

	ASSERT_EQ(capture.errors.size(), 4u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' v_x.length() == 0 ' is true.");
	EXPECT_EQ(capture.errors[0].function, "set_look_at");
	EXPECT_EQ(capture.errors[0].file, "core/math/transform.cpp");
	EXPECT_EQ(capture.errors[1].text, "Condition ' p_eye == p_target ' is true.");
	EXPECT_EQ(capture.errors[2].text, "Condition ' p_up.length() == 0 ' is true.");
	EXPECT_EQ(capture.errors[3].text, "Condition ' v_x.length() == 0 ' is true.");
}

TEST(Transform, InterpolateWithBlendsScaleRotationAndOrigin) {
	Transform a(Basis(Vector3(0, 1, 0), 0.2).scaled_local(Vector3(1, 2, 3)), Vector3(1, 2, 3));
	Transform b(Basis(Vector3(0, 1, 0), 1.0), Vector3(-1, 0, 5));
	expect_transform_near(a.interpolate_with(b, 0), a, 1e-5);
	expect_transform_near(a.interpolate_with(b, 1), b, 1e-5);

	Transform mid = a.interpolate_with(b, 0.5);
	Transform expected(Basis(Vector3(0, 1, 0), 0.6).scaled_local(Vector3(1, 1.5, 2)), Vector3(0, 1, 4));
	expect_transform_near(mid, expected, 1e-5);
}

TEST(Transform, InterpolateWithKeepsMirroring) {
	Transform mirrored(Basis(-1, 0, 0, 0, 1, 0, 0, 0, 1), Vector3());
	// A mirror shows as negative scales, which set_scale applies to the
	// columns of the blended rotation.
	Transform r = mirrored.interpolate_with(mirrored, 0.5);
	EXPECT_LT(r.basis.determinant(), 0);
	EXPECT_VEC3_NEAR(r.basis.get_signed_scale(), Vector3(-1, -1, -1), 1e-5);
}

TEST(Transform, XformOfPlaneAndBox) {
	Transform t(rot_z(Math_PI / 2), Vector3(0, 0, 1));
	Plane p = t.xform(Plane(Vector3(1, 0, 0), 2));
	EXPECT_VEC3_NEAR(p.normal, Vector3(0, 1, 0), 1e-6);
	EXPECT_NEAR(p.d, 2, 1e-6);
	// A zero plane stays zero.
	EXPECT_EQ(t.xform(Plane()).normal, Vector3());

	AABB box = t.xform(AABB(Vector3(0, 0, 0), Vector3(2, 1, 1)));
	EXPECT_VEC3_NEAR(box.position, Vector3(-1, 0, 1), 1e-6);
	EXPECT_VEC3_NEAR(box.size, Vector3(1, 2, 1), 1e-6);
}
