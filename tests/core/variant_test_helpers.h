#ifndef TESTS_VARIANT_TEST_HELPERS_H
#define TESTS_VARIANT_TEST_HELPERS_H

// Building values from literal lists, and reading them back as text, for the
// tests of Variant and its containers.

#include "core/array.h"
#include "core/variant.h"
#include "core/vector.h"

#include <initializer_list>
#include <string>

inline Array array_of(std::initializer_list<Variant> p_values) {
	Array a;
	for (const Variant &v : p_values) {
		a.push_back(v);
	}
	return a;
}

// A pooled array of one element type, as a value.
template <class T>
Variant pool_of(std::initializer_list<T> p_values) {
	Vector<T> v;
	for (const T &e : p_values) {
		v.push_back(e);
	}
	return Variant(v);
}

// Content equality: arrays compare element by element.
inline bool same(const Variant &p_a, const Variant &p_b) {
	return p_a == p_b;
}

inline std::string vtext(const Variant &p_value) {
	return String(p_value).utf8().get_data();
}

#endif // TESTS_VARIANT_TEST_HELPERS_H
