#include "core/math/camera_matrix.h"

#include "core/math/aabb.h"
#include "core/math/math_2d.h"
#include "core/math/transform.h"
#include "math3d_test_helpers.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>

// Applies the matrix to a point and divides by w.
static Vector3 project(const CameraMatrix &p_cm, const Vector3 &p_point) {
	const real_t v[4] = { p_point.x, p_point.y, p_point.z, 1 };
	real_t r[4];
	for (int row = 0; row < 4; row++) {
		r[row] = 0;
		for (int c = 0; c < 4; c++) {
			r[row] += p_cm.columns[c][row] * v[c];
		}
	}
	return Vector3(r[0] / r[3], r[1] / r[3], r[2] / r[3]);
}

static void expect_matrix_near(const CameraMatrix &p_a, const CameraMatrix &p_b, double p_tol = 1e-5) {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			EXPECT_NEAR(p_a.columns[c][r], p_b.columns[c][r], p_tol) << "column " << c << " row " << r;
		}
	}
}

static void expect_matrix_eq(const CameraMatrix &p_a, const CameraMatrix &p_b) {
	for (int c = 0; c < 4; c++) {
		for (int r = 0; r < 4; r++) {
			EXPECT_EQ(p_a.columns[c][r], p_b.columns[c][r]) << "column " << c << " row " << r;
		}
	}
}

static CameraMatrix perspective_90() {
	CameraMatrix cm;
	cm.set_perspective(90, 1, 1, 100);
	return cm;
}

TEST(CameraMatrix, TextHasOneLinePerColumn) {
	CameraMatrix cm;
	EXPECT_EQ(str(cm), "\n1, 0, 0, 0\n0, 1, 0, 0\n0, 0, 1, 0\n0, 0, 0, 1");
	cm.columns[3][0] = 5;
	EXPECT_EQ(str(cm), "\n1, 0, 0, 0\n0, 1, 0, 0\n0, 0, 1, 0\n5, 0, 0, 1");
}

TEST(CameraMatrix, PerspectiveValuesAndReadBacks) {
	CameraMatrix cm = perspective_90();
	EXPECT_NEAR(cm.columns[0][0], 1, 1e-6);
	EXPECT_NEAR(cm.columns[1][1], 1, 1e-6);
	EXPECT_FLOAT_EQ(cm.columns[2][2], -101.0 / 99);
	EXPECT_EQ(cm.columns[2][3], -1);
	EXPECT_FLOAT_EQ(cm.columns[3][2], -200.0 / 99);
	EXPECT_EQ(cm.columns[3][3], 0);
	EXPECT_FALSE(cm.is_orthogonal());

	EXPECT_NEAR(cm.get_z_near(), 1, 1e-5);
	EXPECT_NEAR(cm.get_z_far(), 100, 1e-3);
	EXPECT_NEAR(cm.get_fov(), 90, 1e-4);
	EXPECT_NEAR(cm.get_aspect(), 1, 1e-5);
	real_t w, h;
	cm.get_viewport_size(w, h);
	EXPECT_NEAR(w, 1, 1e-5);
	EXPECT_NEAR(h, 1, 1e-5);

	// Depth maps to -1 at the near plane and +1 at the far plane.
	EXPECT_NEAR(project(cm, Vector3(0, 0, -1)).z, -1, 1e-5);
	EXPECT_NEAR(project(cm, Vector3(0, 0, -100)).z, 1, 1e-5);
}

TEST(CameraMatrix, FlippedFovIsHorizontal) {
	CameraMatrix flipped;
	flipped.set_perspective(90, 2, 1, 100, true);
	CameraMatrix vertical;
	vertical.set_perspective(2 * std::atan(0.5) * 180 / Math_PI, 2, 1, 100);
	expect_matrix_near(flipped, vertical, 1e-5);
	EXPECT_NEAR(flipped.columns[1][1], 2, 1e-5);
	EXPECT_NEAR(flipped.columns[0][0], 1, 1e-5);
}

TEST(CameraMatrix, DegeneratePerspectiveChangesNothing) {
	CameraMatrix start;
	start.columns[3][0] = 7;
	CameraMatrix cm = start;
	cm.set_perspective(90, 1, 5, 5);
	cm.set_perspective(90, 0, 1, 100);
	cm.set_perspective(0, 1, 1, 100);
	expect_matrix_eq(cm, start);
}

TEST(CameraMatrix, StereoEyesMirrorTheMonoProjection) {
	CameraMatrix mono, eye0, left, right;
	mono.set_perspective(60, 1.5, 0.5, 50);
	eye0.set_perspective(60, 1.5, 0.5, 50, false, 0, 0.065, 2);
	expect_matrix_near(eye0, mono, 1e-5);

	left.set_perspective(60, 1.5, 0.5, 50, false, 1, 0.065, 2);
	right.set_perspective(60, 1.5, 0.5, 50, false, 2, 0.065, 2);
	EXPECT_GT(std::fabs(left.columns[2][0]), 1e-4);
	EXPECT_NEAR(left.columns[2][0], -right.columns[2][0], 1e-6);
	EXPECT_NEAR(left.columns[3][0], -right.columns[3][0], 1e-6);
	EXPECT_NEAR(left.columns[0][0], right.columns[0][0], 1e-6);
	// Both eyes see the centre of the convergence plane in the middle; a
	// farther point on the axis lies to the left for the left eye.
	EXPECT_NEAR(project(left, Vector3(0, 0, -2)).x, 0, 1e-6);
	EXPECT_NEAR(project(right, Vector3(0, 0, -2)).x, 0, 1e-6);
	EXPECT_LT(project(left, Vector3(0, 0, -40)).x, 0);
	EXPECT_GT(project(right, Vector3(0, 0, -40)).x, 0);
}

TEST(CameraMatrix, HmdEyesMirrorAndOthersDoNothing) {
	CameraMatrix left, right;
	left.set_for_hmd(1, 1.2, 0.064, 0.14, 0.04, 1.5, 0.1, 100);
	right.set_for_hmd(2, 1.2, 0.064, 0.14, 0.04, 1.5, 0.1, 100);
	EXPECT_NEAR(left.columns[2][0], -right.columns[2][0], 1e-6);
	EXPECT_NEAR(left.columns[0][0], right.columns[0][0], 1e-6);
	EXPECT_NEAR(left.get_z_near(), 0.1, 1e-5);

	CameraMatrix other;
	other.set_for_hmd(3, 1.2, 0.064, 0.14, 0.04, 1.5, 0.1, 100);
	expect_matrix_eq(other, CameraMatrix());
}

TEST(CameraMatrix, OrthogonalSpansSizeAndAspect) {
	CameraMatrix cm;
	cm.set_orthogonal(10, 2, 0.5, 20);
	EXPECT_TRUE(cm.is_orthogonal());
	EXPECT_VEC3_NEAR(project(cm, Vector3(-10, -5, -0.5)), Vector3(-1, -1, -1), 1e-5);
	EXPECT_VEC3_NEAR(project(cm, Vector3(10, 5, -20)), Vector3(1, 1, 1), 1e-5);

	cm.set_orthogonal(10, 2, 0.5, 20, true);
	EXPECT_VEC3_NEAR(project(cm, Vector3(5, 2.5, -0.5)), Vector3(1, 1, -1), 1e-5);

	cm.set_perspective(60, 1, 1, 10);
	EXPECT_FALSE(cm.is_orthogonal());
}

TEST(CameraMatrix, ProjectionPlanesOfIdentityAreTheUnitCube) {
	Vector<Plane> planes = CameraMatrix().get_projection_planes(Transform());
	ASSERT_EQ(planes.size(), 6);
	const Vector3 normals[6] = { Vector3(0, 0, -1), Vector3(0, 0, 1), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(1, 0, 0), Vector3(0, -1, 0) };
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(planes[i].normal, normals[i]);
		EXPECT_EQ(planes[i].d, 1);
	}
}

TEST(CameraMatrix, ProjectionPlanesOfPerspectiveInWorldSpace) {
	CameraMatrix cm = perspective_90();
	Vector<Plane> planes = cm.get_projection_planes(Transform());
	EXPECT_VEC3_NEAR(planes[CameraMatrix::PLANE_NEAR].normal, Vector3(0, 0, 1), 1e-6);
	EXPECT_NEAR(planes[CameraMatrix::PLANE_NEAR].d, -1, 1e-5);
	EXPECT_VEC3_NEAR(planes[CameraMatrix::PLANE_FAR].normal, Vector3(0, 0, -1), 1e-6);
	EXPECT_NEAR(planes[CameraMatrix::PLANE_FAR].d, 100, 1e-3);
	const real_t r = std::sqrt(0.5);
	EXPECT_VEC3_NEAR(planes[CameraMatrix::PLANE_LEFT].normal, Vector3(-r, 0, r), 1e-6);
	EXPECT_VEC3_NEAR(planes[CameraMatrix::PLANE_TOP].normal, Vector3(0, r, r), 1e-6);

	// Carried through the camera's transform.
	planes = cm.get_projection_planes(Transform(Basis(), Vector3(0, 0, 5)));
	EXPECT_VEC3_NEAR(planes[CameraMatrix::PLANE_NEAR].normal, Vector3(0, 0, 1), 1e-6);
	EXPECT_NEAR(planes[CameraMatrix::PLANE_NEAR].d, 4, 1e-5);
}

TEST(CameraMatrix, EndpointsFarThenNear) {
	CameraMatrix cm = perspective_90();
	Vector3 points[8];
	ASSERT_TRUE(cm.get_endpoints(Transform(), points));
	const Vector3 expected[8] = {
		Vector3(-100, 100, -100), Vector3(-100, -100, -100), Vector3(100, 100, -100), Vector3(100, -100, -100),
		Vector3(-1, 1, -1), Vector3(-1, -1, -1), Vector3(1, 1, -1), Vector3(1, -1, -1),
	};
	for (int i = 0; i < 8; i++) {
		SCOPED_TRACE(i);
		EXPECT_VEC3_NEAR(points[i], expected[i], 2e-3);
	}
	ASSERT_TRUE(cm.get_endpoints(Transform(Basis(), Vector3(1, 2, 3)), points));
	EXPECT_VEC3_NEAR(points[4], Vector3(0, 3, 2), 1e-5);
}

TEST(CameraMatrix, EndpointsOfDegenerateMatrixReport) {
	ErrorCapture capture;
	CameraMatrix zero;
	zero.set_zero();
	Vector3 points[8];
	EXPECT_FALSE(zero.get_endpoints(Transform(), points));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !res ' is true. returned: false");
	EXPECT_EQ(capture.errors[0].function, "get_endpoints");
}

TEST(CameraMatrix, InverseUndoesTheMatrix) {
	CameraMatrix cm = perspective_90();
	expect_matrix_near(cm.inverse() * cm, CameraMatrix(), 1e-5);

	// A matrix that needs row and column exchanges.
	CameraMatrix m;
	const real_t values[16] = { 0, 2, 0, 1, 3, 0, 1, 0, 0, 1, 0, 4, 1, 0, 5, 0 };
	for (int i = 0; i < 16; i++) {
		m.columns[i / 4][i % 4] = values[i];
	}
	expect_matrix_near(m * m.inverse(), CameraMatrix(), 1e-5);
	expect_matrix_near(m.inverse() * m, CameraMatrix(), 1e-5);
}

TEST(CameraMatrix, InvertOfSingularMatrixChangesNothing) {
	CameraMatrix zero;
	zero.set_zero();
	CameraMatrix cm = zero;
	cm.invert();
	expect_matrix_eq(cm, zero);

	// Rank 3: the elimination runs a few steps before it stops.
	CameraMatrix singular;
	singular.columns[3][0] = 2;
	singular.columns[1][1] = 0;
	cm = singular;
	cm.invert();
	expect_matrix_eq(cm, singular);
}

TEST(CameraMatrix, TransformRoundTripAndProduct) {
	Transform a(rot_x(0.4) * rot_z(0.2), Vector3(1, 2, 3));
	Transform b(rot_y(-0.7).scaled(Vector3(2, 2, 2)), Vector3(-1, 0, 4));
	Transform back = CameraMatrix(a);
	EXPECT_EQ(back, a);
	Transform product = CameraMatrix(a) * CameraMatrix(b);
	expect_basis_near(product.basis, (a * b).basis, 1e-5);
	EXPECT_VEC3_NEAR(product.origin, (a * b).origin, 1e-5);
	EXPECT_VEC3_NEAR(project(CameraMatrix(a), Vector3(1, 1, 1)), a.xform(Vector3(1, 1, 1)), 1e-5);
}

TEST(CameraMatrix, AsymmetricFrustumFovAddsBothHalves) {
	CameraMatrix cm;
	cm.set_frustum(-1, 2, -1, 1, 1, 10);
	EXPECT_NEAR(cm.get_fov(), 45 + std::atan(2.0) * 180 / Math_PI, 1e-4);
	EXPECT_NEAR(cm.get_z_near(), 1, 1e-5);
	EXPECT_VEC3_NEAR(project(cm, Vector3(2, 1, -1)), Vector3(1, 1, -1), 1e-5);
}

TEST(CameraMatrix, PixelsPerMeter) {
	CameraMatrix cm;
	cm.set_orthogonal(-1, 1, -1, 1, 0.1, 10);
	EXPECT_EQ(cm.get_pixels_per_meter(1000), 1000);
	cm.set_orthogonal(-2, 2, -1, 1, 0.1, 10);
	EXPECT_EQ(cm.get_pixels_per_meter(1000), 750);
}

TEST(CameraMatrix, FitBiasAtlasAndScale) {
	CameraMatrix fit;
	fit.scale_translate_to_fit(AABB(Vector3(1, 2, 3), Vector3(2, 4, 6)));
	EXPECT_VEC3_NEAR(project(fit, Vector3(1, 2, 3)), Vector3(-1, -1, -1), 1e-6);
	EXPECT_VEC3_NEAR(project(fit, Vector3(3, 6, 9)), Vector3(1, 1, 1), 1e-6);

	CameraMatrix bias;
	bias.set_light_bias();
	EXPECT_VEC3_NEAR(project(bias, Vector3(-1, -1, -1)), Vector3(0, 0, 0), 1e-6);
	EXPECT_VEC3_NEAR(project(bias, Vector3(1, 1, 1)), Vector3(1, 1, 1), 1e-6);

	CameraMatrix atlas;
	atlas.set_light_atlas_rect(Rect2(0.5, 0.25, 0.5, 0.5));
	EXPECT_VEC3_NEAR(project(atlas, Vector3(0, 0, 0.3)), Vector3(0.5, 0.25, 0.3), 1e-6);
	EXPECT_VEC3_NEAR(project(atlas, Vector3(1, 1, 0.3)), Vector3(1, 0.75, 0.3), 1e-6);

	CameraMatrix scale;
	scale.make_scale(Vector3(2, 3, 4));
	EXPECT_VEC3_NEAR(project(scale, Vector3(1, 1, 1)), Vector3(2, 3, 4), 0);
}

TEST(CameraMatrix, Xform4MultipliesPlaneAsColumn) {
	CameraMatrix cm(Transform(Basis(), Vector3(1, 2, 3)));
	Plane p = cm.xform4(Plane(0, 0, 0, 1));
	EXPECT_EQ(p, Plane(1, 2, 3, 1));
	p = CameraMatrix(Transform(Basis(2, 0, 0, 0, 3, 0, 0, 0, 4), Vector3())).xform4(Plane(1, 1, 1, 5));
	EXPECT_EQ(p, Plane(2, 3, 4, 5));
}
