#ifndef TESTS_VARIANT_CALL_HELPERS_H
#define TESTS_VARIANT_CALL_HELPERS_H

// Calls a built-in method on the caller's own value, the way scripts do.

#include "core/variant.h"
#include "core/variant_test_helpers.h"

#include <initializer_list>
#include <string>
#include <vector>

inline Variant vcall(Variant &p_self, const char *p_method, std::initializer_list<Variant> p_args = {}, Variant::CallError *r_error = nullptr) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	Variant::CallError err;
	Variant ret = p_self.call(p_method, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), err);
	if (r_error) {
		*r_error = err;
	}
	return ret;
}

// For calls whose receiver need not survive.
inline Variant vcall_on(Variant p_self, const char *p_method, std::initializer_list<Variant> p_args = {}, Variant::CallError *r_error = nullptr) {
	return vcall(p_self, p_method, p_args, r_error);
}

#endif // TESTS_VARIANT_CALL_HELPERS_H
