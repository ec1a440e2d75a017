#ifndef TESTS_GEOMETRY_TEST_HELPERS_H
#define TESTS_GEOMETRY_TEST_HELPERS_H

// Conversions between engine containers and standard ones, for the tests of
// the geometry algorithms.

#include "core/math/math_2d.h"
#include "core/math/vector3.h"
#include "core/vector.h"

#include <initializer_list>
#include <utility>
#include <vector>

inline Vector<Vector2> poly2(std::initializer_list<std::pair<real_t, real_t>> p_points) {
	Vector<Vector2> v;
	for (const auto &p : p_points) {
		v.push_back(Vector2(p.first, p.second));
	}
	return v;
}

template <class T>
std::vector<T> to_std(const Vector<T> &p_vector) {
	std::vector<T> out;
	for (int i = 0; i < p_vector.size(); i++) {
		out.push_back(p_vector[i]);
	}
	return out;
}

template <class T>
Vector<T> from_std(const std::vector<T> &p_vector) {
	Vector<T> out;
	for (const T &v : p_vector) {
		out.push_back(v);
	}
	return out;
}

#endif // TESTS_GEOMETRY_TEST_HELPERS_H
