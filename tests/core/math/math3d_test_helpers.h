#ifndef TESTS_MATH3D_TEST_HELPERS_H
#define TESTS_MATH3D_TEST_HELPERS_H

// Comparisons shared by the tests of the 3D math types.

#include "core/math/matrix3.h"
#include "core/math/quat.h"
#include "core/math/vector3.h"
#include "core/ustring.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>

#define EXPECT_VEC3_NEAR(m_a, m_b, m_tol)               \
	do {                                                \
		Vector3 _a = (m_a), _b = (m_b);                 \
		EXPECT_NEAR(_a.x, _b.x, (m_tol)) << "x";        \
		EXPECT_NEAR(_a.y, _b.y, (m_tol)) << "y";        \
		EXPECT_NEAR(_a.z, _b.z, (m_tol)) << "z";        \
	} while (0)

#define EXPECT_QUAT_NEAR(m_a, m_b, m_tol)        \
	do {                                         \
		Quat _a = (m_a), _b = (m_b);             \
		EXPECT_NEAR(_a.x, _b.x, (m_tol)) << "x"; \
		EXPECT_NEAR(_a.y, _b.y, (m_tol)) << "y"; \
		EXPECT_NEAR(_a.z, _b.z, (m_tol)) << "z"; \
		EXPECT_NEAR(_a.w, _b.w, (m_tol)) << "w"; \
	} while (0)

inline void expect_basis_near(const Basis &p_a, const Basis &p_b, double p_tol = 1e-5) {
	for (int i = 0; i < 3; i++) {
		SCOPED_TRACE(i);
		EXPECT_VEC3_NEAR(p_a[i], p_b[i], p_tol);
	}
}

// Elementary rotations, built by hand rather than through the code under test.
inline Basis rot_x(real_t p_a) {
	return Basis(1, 0, 0, 0, Math::cos(p_a), -Math::sin(p_a), 0, Math::sin(p_a), Math::cos(p_a));
}

inline Basis rot_y(real_t p_a) {
	return Basis(Math::cos(p_a), 0, Math::sin(p_a), 0, 1, 0, -Math::sin(p_a), 0, Math::cos(p_a));
}

inline Basis rot_z(real_t p_a) {
	return Basis(Math::cos(p_a), -Math::sin(p_a), 0, Math::sin(p_a), Math::cos(p_a), 0, 0, 0, 1);
}

#endif // TESTS_MATH3D_TEST_HELPERS_H
