// The for-loop protocol of values: iter_init writes the first position into
// the caller's iterator, iter_next moves it, iter_get reads the element
// there. The iterated value itself never changes. Numbers and vectors run
// integer ranges, Strings characters, Dictionaries keys, arrays elements,
// and objects ask their "_iter_*" methods.

#include "core/variant.h"

#include "core/core_string_names.h"
#include "core/object.h"

// Truncation toward zero, with out-of-range values and NaN pinned to the
// most negative value as the x86 conversion gives them.
static int64_t _trunc(double p_real) {
	if (!(p_real > -9223372036854775808.0 - 1.0 && p_real < 9223372036854775808.0)) {
		return INT64_MIN;
	}
	return int64_t(p_real);
}

// i + 1 with wrap-around instead of overflow.
static int64_t _after(int64_t p_i) {
	return int64_t(uint64_t(p_i) + 1);
}

// --- Number ranges ---
// The iterator of a range is an int even when the range is given as floats.

// Vector2 (from, to) and Vector3 (from, to, step), ends truncated.
static bool _range_init(const Vector3 &p_range, bool p_stepped, Variant &r_iter) {
	int64_t from = _trunc(p_range.x);
	int64_t to = _trunc(p_range.y);
	r_iter = from;
	if (!p_stepped) {
		return from < to;
	}
	int64_t step = _trunc(p_range.z);
	if (from == to) {
		return false;
	}
	return from < to ? step > 0 : step < 0;
}

static bool _range_next(const Vector3 &p_range, bool p_stepped, Variant &r_iter) {
	int64_t i = r_iter;
	int64_t to = _trunc(p_range.y);
	if (!p_stepped) {
		if (_after(i) >= to) {
			return false;
		}
		r_iter = _after(i);
		return true;
	}
	int64_t step = _trunc(p_range.z);
	int64_t j = int64_t(uint64_t(i) + uint64_t(step));
	if ((step < 0 && j <= to) || (step > 0 && j >= to)) {
		return false;
	}
	r_iter = j;
	return true;
}

// --- Objects ---
// A value holding no reference may outlive its object: it is validated
// before each call.

// "_iter_init" and "_iter_next" get the iterator inside a one-element Array
// they may change; one that comes back with another size ends the loop.
static bool _object_step(const Variant &p_self, const StringName &p_method, Variant &r_iter, bool &r_valid) {
	Object *obj = p_self.get_validated_object();
	if (!obj) {
		r_valid = false;
		return false;
	}
	Array ref;
	ref.push_back(r_iter);
	Variant vref = ref;
	const Variant *args[1] = { &vref };
	Variant::CallError ce;
	ce.error = Variant::CallError::CALL_OK;
	Variant ret = obj->call(p_method, args, 1, ce);
	if (ref.size() != 1 || ce.error != Variant::CallError::CALL_OK) {
		r_valid = false;
		return false;
	}
	r_iter = ref[0];
	return ret.booleanize();
}

// "_iter_get" receives the iterator itself, not wrapped.
static Variant _object_get(const Variant &p_self, const Variant &p_iter, bool &r_valid) {
	Object *obj = p_self.get_validated_object();
	if (!obj) {
		r_valid = false;
		return Variant();
	}
	const Variant *args[1] = { &p_iter };
	Variant::CallError ce;
	ce.error = Variant::CallError::CALL_OK;
	Variant ret = obj->call(CoreStringNames::get_singleton()->_iter_get, args, 1, ce);
	if (ce.error != Variant::CallError::CALL_OK) {
		r_valid = false;
		return Variant();
	}
	return ret;
}

// --- Sequences ---

// Strings, arrays and pooled arrays: positions 0 .. p_count - 1.
static bool _index_next(int p_count, Variant &r_iter) {
	int i = r_iter;
	if (int64_t(i) + 1 >= p_count) {
		return false;
	}
	r_iter = i + 1;
	return true;
}

template <class T>
static Variant _pool_element(const PoolVector<T> &p_array, const Variant &p_iter, bool &r_valid) {
	int i = p_iter;
	if (i < 0 || i >= p_array.size()) {
		r_valid = false;
		return Variant();
	}
	typename PoolVector<T>::Read r = p_array.read();
	return r[i];
}

// The element count of a sequence type, or -1 for the other types.
static int _sequence_count(const Variant &p_self) {
	switch (p_self.get_type()) {
		case Variant::STRING: return String(p_self).length();
		case Variant::ARRAY: return Array(p_self).size();
		case Variant::POOL_BYTE_ARRAY: return PoolVector<uint8_t>(p_self).size();
		case Variant::POOL_INT_ARRAY: return PoolVector<int>(p_self).size();
		case Variant::POOL_REAL_ARRAY: return PoolVector<float>(p_self).size();
		case Variant::POOL_STRING_ARRAY: return PoolVector<String>(p_self).size();
		case Variant::POOL_VECTOR2_ARRAY: return PoolVector<Vector2>(p_self).size();
		case Variant::POOL_VECTOR3_ARRAY: return PoolVector<Vector3>(p_self).size();
		case Variant::POOL_COLOR_ARRAY: return PoolVector<Color>(p_self).size();
		default: return -1;
	}
}

// --- Entry points ---

bool Variant::iter_init(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT: r_iter = 0; return _data._int > 0;
		case REAL: r_iter = 0; return _data._real > 0.0;
		case VECTOR2: {
			const Vector2 &v = *_as<Vector2>();
			return _range_init(Vector3(v.x, v.y, 0), false, r_iter);
		}
		case VECTOR3: return _range_init(*_as<Vector3>(), true, r_iter);
		case OBJECT: return _object_step(*this, CoreStringNames::get_singleton()->_iter_init, r_iter, r_valid);
		case DICTIONARY: {
			const Variant *first = _as<Dictionary>()->next();
			if (!first) {
				return false;
			}
			r_iter = *first;
			return true;
		}
		default: break;
	}
	int count = _sequence_count(*this);
	if (count < 0) {
		r_valid = false;
		return false;
	}
	if (count == 0) {
		return false;
	}
	r_iter = 0;
	return true;
}

bool Variant::iter_next(Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT: {
			int64_t i = r_iter;
			if (_after(i) >= _data._int) {
				return false;
			}
			r_iter = _after(i);
			return true;
		}
		case REAL: {
			int64_t i = r_iter;
			if (double(_after(i)) >= _data._real) {
				return false;
			}
			r_iter = _after(i);
			return true;
		}
		case VECTOR2: {
			const Vector2 &v = *_as<Vector2>();
			return _range_next(Vector3(v.x, v.y, 0), false, r_iter);
		}
		case VECTOR3: return _range_next(*_as<Vector3>(), true, r_iter);
		case OBJECT: return _object_step(*this, CoreStringNames::get_singleton()->_iter_next, r_iter, r_valid);
		case DICTIONARY: {
			const Variant *key = _as<Dictionary>()->next(&r_iter);
			if (!key) {
				return false;
			}
			r_iter = *key;
			return true;
		}
		default: break;
	}
	int count = _sequence_count(*this);
	if (count < 0) {
		r_valid = false;
		return false;
	}
	return _index_next(count, r_iter);
}

Variant Variant::iter_get(const Variant &r_iter, bool &r_valid) const {
	r_valid = true;
	switch (type) {
		case INT:
		case REAL:
		case VECTOR2:
		case VECTOR3:
		case DICTIONARY: return r_iter;
		case OBJECT: return _object_get(*this, r_iter, r_valid);
		case STRING: {
			const String &s = *_as<String>();
			int i = r_iter;
			return (i >= 0 && i < s.length()) ? s.substr(i, 1) : String();
		}
		case ARRAY: {
			const Array &a = *_as<Array>();
			int i = r_iter;
			if (i < 0 || i >= a.size()) {
				r_valid = false;
				return Variant();
			}
			return a[i];
		}
		case POOL_BYTE_ARRAY: return _pool_element(*_as<PoolVector<uint8_t>>(), r_iter, r_valid);
		case POOL_INT_ARRAY: return _pool_element(*_as<PoolVector<int>>(), r_iter, r_valid);
		case POOL_REAL_ARRAY: return _pool_element(*_as<PoolVector<float>>(), r_iter, r_valid);
		case POOL_STRING_ARRAY: return _pool_element(*_as<PoolVector<String>>(), r_iter, r_valid);
		case POOL_VECTOR2_ARRAY: return _pool_element(*_as<PoolVector<Vector2>>(), r_iter, r_valid);
		case POOL_VECTOR3_ARRAY: return _pool_element(*_as<PoolVector<Vector3>>(), r_iter, r_valid);
		case POOL_COLOR_ARRAY: return _pool_element(*_as<PoolVector<Color>>(), r_iter, r_valid);
		default:
			r_valid = false;
			return Variant();
	}
}
