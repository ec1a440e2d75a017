#include "core/variant.h"

#include "core/object.h"
#include "core/core_string_names.h"

#include <initializer_list>
#include <utility>

// One handler per (operator, left type) pair, picked by one indexed lookup;
// the handler checks the right type itself. A handler builds its result
// before assigning it, so r_ret may be one of the operands.
typedef void (*VariantEvaluator)(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);

static void _op_unsupported(const Variant &, const Variant &, Variant &, bool &r_valid) {
	r_valid = false;
}

// --- Equality ---

template <class T>
static bool _pool_equal(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
	int n = p_a.size();
	if (n != p_b.size()) {
		return false;
	}
	typename PoolVector<T>::Read ra = p_a.read();
	typename PoolVector<T>::Read rb = p_b.read();
	for (int i = 0; i < n; i++) {
		if (!(ra[i] == rb[i])) {
			return false;
		}
	}
	return true;
}

// Access to the payload for the operator handlers.
struct _VariantOps {
	template <class T>
	static _FORCE_INLINE_ const T &as(const Variant &p_v) { return *p_v._as<T>(); }
	static _FORCE_INLINE_ const Variant::Data &data(const Variant &p_v) { return p_v._data; }
	static _FORCE_INLINE_ Object *obj(const Variant &p_v) { return p_v._get_obj().obj; }

	// Element by element under ==, which never equates different types.
	// Nested arrays recurse here directly so the depth limit can stop a
	// cycle.
	static bool array_equal(const Array &p_a, const Array &p_b, int p_depth) {
		if (p_depth > Variant::MAX_RECURSION_DEPTH) {
			return false;
		}
		int n = p_a.size();
		if (n != p_b.size()) {
			return false;
		}
		for (int i = 0; i < n; i++) {
			const Variant &ea = p_a[i];
			const Variant &eb = p_b[i];
			if (ea.get_type() == Variant::ARRAY && eb.get_type() == Variant::ARRAY) {
				if (!array_equal(as<Array>(ea), as<Array>(eb), p_depth + 1)) {
					return false;
				}
			} else if (!(ea == eb)) {
				return false;
			}
		}
		return true;
	}

	// Nil equals Nil and an object value holding null; nothing else.
	static bool nil_equal(const Variant &p_a, const Variant &p_b) {
		const Variant &other = p_a.get_type() == Variant::NIL ? p_b : p_a;
		switch (other.get_type()) {
			case Variant::NIL: return true;
			case Variant::OBJECT: return obj(other) == nullptr;
			default: return false;
		}
	}

	// The mixed pairs that compare: int with float, String with NodePath.
	// Returns false for a pair the operator does not support.
	static bool mixed_equal(const Variant &p_a, const Variant &p_b, bool &r_equal) {
		Variant::Type ta = p_a.get_type();
		Variant::Type tb = p_b.get_type();
		if (ta == Variant::INT && tb == Variant::REAL) {
			r_equal = double(data(p_a)._int) == data(p_b)._real;
		} else if (ta == Variant::REAL && tb == Variant::INT) {
			r_equal = data(p_a)._real == double(data(p_b)._int);
		} else if (ta == Variant::STRING && tb == Variant::NODE_PATH) {
			r_equal = as<String>(p_a) == String(as<NodePath>(p_b));
		} else if (ta == Variant::NODE_PATH && tb == Variant::STRING) {
			r_equal = as<NodePath>(p_a) == NodePath(as<String>(p_b));
		} else {
			return false;
		}
		return true;
	}

	// Both operands of type A.
	template <int A>
	static bool same_equal(const Variant &p_a, const Variant &p_b) {
		const Variant::Data &a = data(p_a);
		const Variant::Data &b = data(p_b);
		switch (A) {
			case Variant::BOOL: return a._bool == b._bool;
			case Variant::INT: return a._int == b._int;
			case Variant::REAL: return a._real == b._real;
			case Variant::STRING: return as<String>(p_a) == as<String>(p_b);
			case Variant::VECTOR2: return as<Vector2>(p_a) == as<Vector2>(p_b);
			case Variant::RECT2: return as<Rect2>(p_a) == as<Rect2>(p_b);
			case Variant::VECTOR3: return as<Vector3>(p_a) == as<Vector3>(p_b);
			case Variant::TRANSFORM2D: return *a._transform2d == *b._transform2d;
			case Variant::PLANE: return as<Plane>(p_a) == as<Plane>(p_b);
			case Variant::QUAT: return as<Quat>(p_a) == as<Quat>(p_b);
			case Variant::AABB: return *a._aabb == *b._aabb;
			case Variant::BASIS: return *a._basis == *b._basis;
			case Variant::TRANSFORM: return *a._transform == *b._transform;
			case Variant::COLOR: return as<Color>(p_a) == as<Color>(p_b);
			case Variant::NODE_PATH: return as<NodePath>(p_a) == as<NodePath>(p_b);
			case Variant::_RID: return as<RID>(p_a) == as<RID>(p_b);
			case Variant::OBJECT: return obj(p_a) == obj(p_b);
			case Variant::DICTIONARY: return as<Dictionary>(p_a) == as<Dictionary>(p_b);
			case Variant::ARRAY: return array_equal(as<Array>(p_a), as<Array>(p_b), 0);
			case Variant::POOL_BYTE_ARRAY: return _pool_equal(as<PoolVector<uint8_t>>(p_a), as<PoolVector<uint8_t>>(p_b));
			case Variant::POOL_INT_ARRAY: return _pool_equal(as<PoolVector<int>>(p_a), as<PoolVector<int>>(p_b));
			case Variant::POOL_REAL_ARRAY: return _pool_equal(as<PoolVector<float>>(p_a), as<PoolVector<float>>(p_b));
			case Variant::POOL_STRING_ARRAY: return _pool_equal(as<PoolVector<String>>(p_a), as<PoolVector<String>>(p_b));
			case Variant::POOL_VECTOR2_ARRAY: return _pool_equal(as<PoolVector<Vector2>>(p_a), as<PoolVector<Vector2>>(p_b));
			case Variant::POOL_VECTOR3_ARRAY: return _pool_equal(as<PoolVector<Vector3>>(p_a), as<PoolVector<Vector3>>(p_b));
			case Variant::POOL_COLOR_ARRAY: return _pool_equal(as<PoolVector<Color>>(p_a), as<PoolVector<Color>>(p_b));
			default: return false;
		}
	}

	// Equality with a left operand of type A; false for an unsupported pair.
	template <int A>
	static bool equal(const Variant &p_a, const Variant &p_b, bool &r_equal) {
		if (A == Variant::NIL || p_b.get_type() == Variant::NIL) {
			r_equal = nil_equal(p_a, p_b);
			return true;
		}
		if (p_b.get_type() != A) {
			return mixed_equal(p_a, p_b, r_equal);
		}
		r_equal = same_equal<A>(p_a, p_b);
		return true;
	}

	template <int A>
	static void op_equal(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		bool eq = false;
		if (!equal<A>(p_a, p_b, eq)) {
			r_valid = false;
			return;
		}
		r_ret = eq;
	}

	// Always the exact negation of == for the same pair.
	template <int A>
	static void op_not_equal(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		bool eq = false;
		if (!equal<A>(p_a, p_b, eq)) {
			r_valid = false;
			return;
		}
		r_ret = !eq;
	}

	// --- Ordering ---

	// The four orderings from < and <= alone: > and >= swap the operands.
	template <int OP, class T>
	static _FORCE_INLINE_ bool ordered(const T &p_a, const T &p_b) {
		switch (OP) {
			case Variant::OP_LESS: return p_a < p_b;
			case Variant::OP_LESS_EQUAL: return p_a <= p_b;
			case Variant::OP_GREATER: return p_b < p_a;
			default: return p_b <= p_a;
		}
	}

	// A component other than the last decides only when it differs.
	template <int OP>
	static _FORCE_INLINE_ bool strictly(real_t p_a, real_t p_b) {
		return (OP == Variant::OP_LESS || OP == Variant::OP_LESS_EQUAL) ? p_a < p_b : p_b < p_a;
	}

	template <int OP>
	static bool vector_ordered(const Vector2 &p_a, const Vector2 &p_b) {
		if (p_a.x == p_b.x) {
			return ordered<OP>(p_a.y, p_b.y);
		}
		return strictly<OP>(p_a.x, p_b.x);
	}

	template <int OP>
	static bool vector_ordered(const Vector3 &p_a, const Vector3 &p_b) {
		if (p_a.x != p_b.x) {
			return strictly<OP>(p_a.x, p_b.x);
		}
		if (p_a.y == p_b.y) {
			return ordered<OP>(p_a.z, p_b.z);
		}
		return strictly<OP>(p_a.y, p_b.y);
	}

	// Three-way element order of the array comparisons: -1, 0 or 1.
	template <class T>
	static _FORCE_INLINE_ int order_of(const T &p_a, const T &p_b) {
		if (p_a < p_b) {
			return -1;
		}
		return p_b < p_a ? 1 : 0;
	}

	static int order_of(const Color &p_a, const Color &p_b) {
		const float a[4] = { p_a.r, p_a.g, p_a.b, p_a.a };
		const float b[4] = { p_b.r, p_b.g, p_b.b, p_b.a };
		for (int i = 0; i < 4; i++) {
			int c = order_of(a[i], b[i]);
			if (c != 0) {
				return c;
			}
		}
		return 0;
	}

	// Element by element, then by length. Nested arrays recurse here, once
	// per level, so the depth limit can stop a cycle; meeting it sets
	// r_overflow and the comparison answers false.
	static int array_order(const Array &p_a, const Array &p_b, int p_depth, bool &r_overflow) {
		if (p_depth > Variant::MAX_RECURSION_DEPTH) {
			r_overflow = true;
			return 0;
		}
		int na = p_a.size();
		int nb = p_b.size();
		int n = MIN(na, nb);
		for (int i = 0; i < n; i++) {
			const Variant &ea = p_a[i];
			const Variant &eb = p_b[i];
			int c = 0;
			if (ea.get_type() == Variant::ARRAY && eb.get_type() == Variant::ARRAY) {
				c = array_order(as<Array>(ea), as<Array>(eb), p_depth + 1, r_overflow);
			} else {
				c = order_of(ea, eb);
			}
			if (r_overflow) {
				return 0;
			}
			if (c != 0) {
				return c;
			}
		}
		return order_of(na, nb);
	}

	template <class T>
	static int pool_order(const PoolVector<T> &p_a, const PoolVector<T> &p_b) {
		int na = p_a.size();
		int nb = p_b.size();
		int n = MIN(na, nb);
		typename PoolVector<T>::Read ra = p_a.read();
		typename PoolVector<T>::Read rb = p_b.read();
		for (int i = 0; i < n; i++) {
			int c = order_of(ra[i], rb[i]);
			if (c != 0) {
				return c;
			}
		}
		return order_of(na, nb);
	}

	// Arrays and pooled arrays have < and > only.
	template <int OP>
	static bool sequence_ordered(int p_order) {
		return OP == Variant::OP_LESS ? p_order < 0 : p_order > 0;
	}

	template <int OP, class T>
	static bool pool_compare(const Variant &p_a, const Variant &p_b, bool &r_res) {
		if (p_b.get_type() != p_a.get_type()) {
			return false;
		}
		r_res = sequence_ordered<OP>(pool_order(as<PoolVector<T>>(p_a), as<PoolVector<T>>(p_b)));
		return true;
	}

	template <int OP>
	static bool number_compare(const Variant &p_a, const Variant &p_b, bool &r_res) {
		Variant::Type ta = p_a.get_type();
		Variant::Type tb = p_b.get_type();
		if (tb != Variant::INT && tb != Variant::REAL) {
			return false;
		}
		if (ta == Variant::INT && tb == Variant::INT) {
			r_res = ordered<OP>(data(p_a)._int, data(p_b)._int);
		} else {
			r_res = ordered<OP>(number(p_a), number(p_b));
		}
		return true;
	}

	template <int OP>
	static bool string_compare(const Variant &p_a, const Variant &p_b, bool &r_res) {
		if (p_b.get_type() == Variant::STRING) {
			r_res = ordered<OP>(as<String>(p_a), as<String>(p_b));
		} else if (p_b.get_type() == Variant::NODE_PATH) {
			r_res = ordered<OP>(as<String>(p_a), String(as<NodePath>(p_b)));
		} else {
			return false;
		}
		return true;
	}

	template <int OP, class T>
	static bool same_compare(const Variant &p_a, const Variant &p_b, bool &r_res) {
		if (p_b.get_type() != p_a.get_type()) {
			return false;
		}
		r_res = ordered<OP>(as<T>(p_a), as<T>(p_b));
		return true;
	}

	template <int OP, class T>
	static bool vector_compare(const Variant &p_a, const Variant &p_b, bool &r_res) {
		if (p_b.get_type() != p_a.get_type()) {
			return false;
		}
		r_res = vector_ordered<OP>(as<T>(p_a), as<T>(p_b));
		return true;
	}

	// Ordering with a left operand of type A; false for an unsupported pair.
	template <int OP, int A>
	static bool compare(const Variant &p_a, const Variant &p_b, bool &r_res) {
		const bool strict = OP == Variant::OP_LESS || OP == Variant::OP_GREATER;
		const Variant::Type tb = p_b.get_type();
		switch (A) {
			case Variant::BOOL: {
				if (!strict || tb != Variant::BOOL) {
					return false;
				}
				r_res = ordered<OP>(int(data(p_a)._bool), int(data(p_b)._bool));
				return true;
			}
			case Variant::INT:
			case Variant::REAL: return number_compare<OP>(p_a, p_b, r_res);
			case Variant::STRING: return string_compare<OP>(p_a, p_b, r_res);
			case Variant::VECTOR2: return vector_compare<OP, Vector2>(p_a, p_b, r_res);
			case Variant::VECTOR3: return vector_compare<OP, Vector3>(p_a, p_b, r_res);
			case Variant::_RID: return same_compare<OP, RID>(p_a, p_b, r_res);
			case Variant::OBJECT: {
				if (tb != Variant::OBJECT) {
					return false;
				}
				r_res = ordered<OP>(uintptr_t(obj(p_a)), uintptr_t(obj(p_b)));
				return true;
			}
			case Variant::ARRAY: {
				if (!strict || tb != Variant::ARRAY) {
					return false;
				}
				bool overflow = false;
				int order = array_order(as<Array>(p_a), as<Array>(p_b), 0, overflow);
				r_res = !overflow && sequence_ordered<OP>(order);
				return true;
			}
			default: break;
		}
		if (!strict) {
			return false;
		}
		switch (A) {
			case Variant::POOL_BYTE_ARRAY: return pool_compare<OP, uint8_t>(p_a, p_b, r_res);
			case Variant::POOL_INT_ARRAY: return pool_compare<OP, int>(p_a, p_b, r_res);
			case Variant::POOL_REAL_ARRAY: return pool_compare<OP, float>(p_a, p_b, r_res);
			case Variant::POOL_STRING_ARRAY: return pool_compare<OP, String>(p_a, p_b, r_res);
			case Variant::POOL_VECTOR2_ARRAY: return pool_compare<OP, Vector2>(p_a, p_b, r_res);
			case Variant::POOL_VECTOR3_ARRAY: return pool_compare<OP, Vector3>(p_a, p_b, r_res);
			case Variant::POOL_COLOR_ARRAY: return pool_compare<OP, Color>(p_a, p_b, r_res);
			default: return false;
		}
	}

	template <int OP, int A>
	static void op_compare(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		bool res = false;
		if (!compare<OP, A>(p_a, p_b, res)) {
			r_valid = false;
			return;
		}
		r_ret = res;
	}

	// --- Logic and bits ---

	// Every pair is supported; both operands are always booleanized.
	template <int OP>
	static void op_logic(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &) {
		bool a = p_a.booleanize();
		if (OP == Variant::OP_NOT) {
			r_ret = !a;
			return;
		}
		bool b = p_b.booleanize();
		switch (OP) {
			case Variant::OP_AND: r_ret = a && b; break;
			case Variant::OP_OR: r_ret = a || b; break;
			default: r_ret = a != b; break;
		}
	}

	// Integers only. Shifts take the count modulo 64 and work on the
	// unsigned pattern; >> copies the sign bit.
	template <int OP>
	static void op_bits(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if (p_a.get_type() != Variant::INT || (OP != Variant::OP_BIT_NEGATE && p_b.get_type() != Variant::INT)) {
			r_valid = false;
			return;
		}
		uint64_t a = uint64_t(data(p_a)._int);
		if (OP == Variant::OP_BIT_NEGATE) {
			r_ret = int64_t(~a);
			return;
		}
		uint64_t b = uint64_t(data(p_b)._int);
		switch (OP) {
			case Variant::OP_SHIFT_LEFT: r_ret = int64_t(a << (b & 63)); break;
			case Variant::OP_SHIFT_RIGHT: r_ret = data(p_a)._int >> (b & 63); break;
			case Variant::OP_BIT_AND: r_ret = int64_t(a & b); break;
			case Variant::OP_BIT_OR: r_ret = int64_t(a | b); break;
			default: r_ret = int64_t(a ^ b); break;
		}
	}

	// --- Arithmetic ---

	static _FORCE_INLINE_ bool is_number(const Variant &p_v) {
		return p_v.get_type() == Variant::INT || p_v.get_type() == Variant::REAL;
	}

	// An INT or REAL operand as a double.
	static _FORCE_INLINE_ double number(const Variant &p_v) {
		return p_v.get_type() == Variant::INT ? double(data(p_v)._int) : data(p_v)._real;
	}

	static void division_by_zero(Variant &r_ret, bool &r_valid) {
		r_valid = false;
		r_ret = "Division By Zero";
	}

	// Integer + - * wrap on the unsigned pattern, never overflowing.
	template <int OP>
	static int64_t int_arith(int64_t p_a, int64_t p_b) {
		uint64_t a = uint64_t(p_a);
		uint64_t b = uint64_t(p_b);
		switch (OP) {
			case Variant::OP_ADD: return int64_t(a + b);
			case Variant::OP_SUBTRACT: return int64_t(a - b);
			default: return int64_t(a * b);
		}
	}

	template <int OP>
	static double real_arith(double p_a, double p_b) {
		switch (OP) {
			case Variant::OP_ADD: return p_a + p_b;
			case Variant::OP_SUBTRACT: return p_a - p_b;
			case Variant::OP_MULTIPLY: return p_a * p_b;
			default: return p_a / p_b;
		}
	}

	// + - * / between numbers: two INTs stay integer, else in doubles.
	template <int OP>
	static void number_arith(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if (!is_number(p_b)) {
			r_valid = false;
			return;
		}
		bool ints = p_a.get_type() == Variant::INT && p_b.get_type() == Variant::INT;
		if (OP == Variant::OP_DIVIDE) {
			if (ints ? data(p_b)._int == 0 : number(p_b) == 0.0) {
				division_by_zero(r_ret, r_valid);
				return;
			}
			if (ints) {
				r_ret = int_divide(data(p_a)._int, data(p_b)._int);
				return;
			}
		} else if (ints) {
			r_ret = int_arith<OP>(data(p_a)._int, data(p_b)._int);
			return;
		}
		r_ret = real_arith<OP>(number(p_a), number(p_b));
	}

	// Truncating; the most negative value over -1 gives itself instead of
	// trapping.
	static int64_t int_divide(int64_t p_a, int64_t p_b) {
		if (p_b == -1) {
			return int64_t(0 - uint64_t(p_a));
		}
		return p_a / p_b;
	}

	// The remainder takes the left operand's sign; anything modulo -1 is 0
	// (the most negative value would trap).
	static void op_int_modulo(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if (p_b.get_type() != Variant::INT) {
			r_valid = false;
			return;
		}
		int64_t b = data(p_b)._int;
		if (b == 0) {
			division_by_zero(r_ret, r_valid);
			return;
		}
		r_ret = b == -1 ? int64_t(0) : data(p_a)._int % b;
	}

	// Vector2 and Vector3 with a vector of their type, or (for * and /) a
	// scalar on the right. No zero check: a zero divisor gives inf or NaN.
	template <int OP, class T>
	static void vector_arith(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		const T &a = as<T>(p_a);
		const bool scaling = OP == Variant::OP_MULTIPLY || OP == Variant::OP_DIVIDE;
		if (p_b.get_type() == p_a.get_type()) {
			const T &b = as<T>(p_b);
			switch (OP) {
				case Variant::OP_ADD: r_ret = a + b; break;
				case Variant::OP_SUBTRACT: r_ret = a - b; break;
				case Variant::OP_MULTIPLY: r_ret = a * b; break;
				default: r_ret = a / b; break;
			}
		} else if (scaling && is_number(p_b)) {
			real_t s = real_t(number(p_b));
			r_ret = OP == Variant::OP_MULTIPLY ? a * s : a / s;
		} else {
			r_valid = false;
		}
	}

	// Colour operators; a scalar is narrowed to float first.
	template <int OP>
	static void color_arith(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		const Color &a = as<Color>(p_a);
		const bool scaling = OP == Variant::OP_MULTIPLY || OP == Variant::OP_DIVIDE;
		if (p_b.get_type() == Variant::COLOR) {
			const Color &b = as<Color>(p_b);
			switch (OP) {
				case Variant::OP_ADD: r_ret = a + b; break;
				case Variant::OP_SUBTRACT: r_ret = a - b; break;
				case Variant::OP_MULTIPLY: r_ret = a * b; break;
				default: r_ret = a / b; break;
			}
		} else if (scaling && is_number(p_b)) {
			float s = float(number(p_b));
			r_ret = OP == Variant::OP_MULTIPLY ? a * s : a / s;
		} else {
			r_valid = false;
		}
	}

	// Rotates p_v by p_q: q * v * q^-1 with v as a pure quaternion.
	static Vector3 quat_rotate(const Quat &p_q, const Vector3 &p_v) {
		Quat p(p_q.w * p_v.x + p_q.y * p_v.z - p_q.z * p_v.y,
				p_q.w * p_v.y + p_q.z * p_v.x - p_q.x * p_v.z,
				p_q.w * p_v.z + p_q.x * p_v.y - p_q.y * p_v.x,
				-p_q.x * p_v.x - p_q.y * p_v.y - p_q.z * p_v.z);
		p *= p_q.inverse();
		return Vector3(p.x, p.y, p.z);
	}

	template <int OP>
	static void quat_arith(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		const Quat &a = as<Quat>(p_a);
		Variant::Type tb = p_b.get_type();
		if (OP == Variant::OP_ADD && tb == Variant::QUAT) {
			r_ret = a + as<Quat>(p_b);
		} else if (OP == Variant::OP_SUBTRACT && tb == Variant::QUAT) {
			r_ret = a - as<Quat>(p_b);
		} else if (OP == Variant::OP_MULTIPLY && tb == Variant::QUAT) {
			r_ret = a * as<Quat>(p_b);
		} else if (OP == Variant::OP_MULTIPLY && tb == Variant::VECTOR3) {
			r_ret = quat_rotate(a, as<Vector3>(p_b));
		} else if (OP == Variant::OP_MULTIPLY && tb == Variant::REAL) {
			r_ret = a * real_t(data(p_b)._real);
		} else if (OP == Variant::OP_DIVIDE && tb == Variant::REAL) {
			if (data(p_b)._real == 0.0) {
				division_by_zero(r_ret, r_valid);
				return;
			}
			r_ret = a / real_t(data(p_b)._real);
		} else {
			r_valid = false;
		}
	}

	static Vector3 basis_xform(const Basis &p_m, const Vector3 &p_v) {
		return Vector3(p_m.rows[0].dot(p_v), p_m.rows[1].dot(p_v), p_m.rows[2].dot(p_v));
	}

	static Basis basis_product(const Basis &p_l, const Basis &p_r) {
		Basis m;
		for (int i = 0; i < 3; i++) {
			for (int j = 0; j < 3; j++) {
				m.rows[i][j] = p_l.rows[i][0] * p_r.rows[0][j] + p_l.rows[i][1] * p_r.rows[1][j] + p_l.rows[i][2] * p_r.rows[2][j];
			}
		}
		return m;
	}

	// The matrix types multiply a vector of their space or one another.
	template <int A>
	static void matrix_multiply(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		Variant::Type tb = p_b.get_type();
		if (A == Variant::TRANSFORM2D && tb == Variant::VECTOR2) {
			const Transform2D &t = *data(p_a)._transform2d;
			const Vector2 &v = as<Vector2>(p_b);
			r_ret = t.x * v.x + t.y * v.y + t.origin;
		} else if (A == Variant::TRANSFORM2D && tb == Variant::TRANSFORM2D) {
			r_ret = *data(p_a)._transform2d * *data(p_b)._transform2d;
		} else if (A == Variant::BASIS && tb == Variant::VECTOR3) {
			r_ret = basis_xform(*data(p_a)._basis, as<Vector3>(p_b));
		} else if (A == Variant::BASIS && tb == Variant::BASIS) {
			r_ret = basis_product(*data(p_a)._basis, *data(p_b)._basis);
		} else if (A == Variant::TRANSFORM && tb == Variant::VECTOR3) {
			const Transform &t = *data(p_a)._transform;
			r_ret = basis_xform(t.basis, as<Vector3>(p_b)) + t.origin;
		} else if (A == Variant::TRANSFORM && tb == Variant::TRANSFORM) {
			r_ret = *data(p_a)._transform * *data(p_b)._transform;
		} else {
			r_valid = false;
		}
	}

	// A scalar on the left of * scales a vector like one on the right.
	template <int OP>
	static void number_left(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if (OP == Variant::OP_MULTIPLY && p_b.get_type() == Variant::VECTOR2) {
			r_ret = as<Vector2>(p_b) * real_t(number(p_a));
		} else if (OP == Variant::OP_MULTIPLY && p_b.get_type() == Variant::VECTOR3) {
			r_ret = as<Vector3>(p_b) * real_t(number(p_a));
		} else {
			number_arith<OP>(p_a, p_b, r_ret, r_valid);
		}
	}

	// A new array; neither operand changes, even when both are one array.
	static void array_concat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if (p_b.get_type() != Variant::ARRAY) {
			r_valid = false;
			return;
		}
		const Array &a = as<Array>(p_a);
		const Array &b = as<Array>(p_b);
		int na = a.size();
		int nb = b.size();
		Array sum;
		sum.resize(na + nb);
		for (int i = 0; i < na; i++) {
			sum[i] = a[i];
		}
		for (int i = 0; i < nb; i++) {
			sum[na + i] = b[i];
		}
		r_ret = sum;
	}

	// Copy-on-write keeps the left operand unchanged.
	template <class T>
	static void pool_concat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if (p_b.get_type() != p_a.get_type()) {
			r_valid = false;
			return;
		}
		PoolVector<T> sum = as<PoolVector<T>>(p_a);
		sum.append_array(as<PoolVector<T>>(p_b));
		r_ret = sum;
	}

	static void string_add(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		if (p_b.get_type() == Variant::STRING) {
			r_ret = as<String>(p_a) + as<String>(p_b);
		} else if (p_b.get_type() == Variant::NODE_PATH) {
			r_ret = as<String>(p_a) + String(as<NodePath>(p_b));
		} else {
			r_valid = false;
		}
	}

	// The left types that support + - * /; ARRAY and the pooled arrays add.
	template <int OP, int A>
	static void op_arith(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		switch (A) {
			case Variant::INT:
			case Variant::REAL: number_left<OP>(p_a, p_b, r_ret, r_valid); return;
			case Variant::VECTOR2: vector_arith<OP, Vector2>(p_a, p_b, r_ret, r_valid); return;
			case Variant::VECTOR3: vector_arith<OP, Vector3>(p_a, p_b, r_ret, r_valid); return;
			case Variant::QUAT: quat_arith<OP>(p_a, p_b, r_ret, r_valid); return;
			case Variant::COLOR: color_arith<OP>(p_a, p_b, r_ret, r_valid); return;
			case Variant::TRANSFORM2D:
			case Variant::BASIS:
			case Variant::TRANSFORM: {
				if (OP != Variant::OP_MULTIPLY) {
					break;
				}
				matrix_multiply<A>(p_a, p_b, r_ret, r_valid);
				return;
			}
			default: break;
		}
		if (OP != Variant::OP_ADD) {
			r_valid = false;
			return;
		}
		switch (A) {
			case Variant::STRING: string_add(p_a, p_b, r_ret, r_valid); return;
			case Variant::ARRAY: array_concat(p_a, p_b, r_ret, r_valid); return;
			case Variant::POOL_BYTE_ARRAY: pool_concat<uint8_t>(p_a, p_b, r_ret, r_valid); return;
			case Variant::POOL_INT_ARRAY: pool_concat<int>(p_a, p_b, r_ret, r_valid); return;
			case Variant::POOL_REAL_ARRAY: pool_concat<float>(p_a, p_b, r_ret, r_valid); return;
			case Variant::POOL_STRING_ARRAY: pool_concat<String>(p_a, p_b, r_ret, r_valid); return;
			case Variant::POOL_VECTOR2_ARRAY: pool_concat<Vector2>(p_a, p_b, r_ret, r_valid); return;
			case Variant::POOL_VECTOR3_ARRAY: pool_concat<Vector3>(p_a, p_b, r_ret, r_valid); return;
			case Variant::POOL_COLOR_ARRAY: pool_concat<Color>(p_a, p_b, r_ret, r_valid); return;
			default: r_valid = false; return;
		}
	}

	// Integers take the remainder; a String on the left formats.
	template <int A>
	static void op_module(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		switch (A) {
			case Variant::INT: op_int_modulo(p_a, p_b, r_ret, r_valid); return;
			case Variant::STRING: string_format(p_a, p_b, r_ret, r_valid); return;
			default: r_valid = false; return;
		}
	}

	// sprintf's failure clears r_valid, and its message is still the result.
	static void string_format(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		Array args;
		if (p_b.get_type() == Variant::ARRAY) {
			args = as<Array>(p_b);
		} else {
			args.push_back(p_b);
		}
		bool error = false;
		String text = as<String>(p_a).sprintf(args, &error);
		r_valid = !error;
		r_ret = text;
	}

	// Unary minus and plus; the right operand is not looked at.
	template <bool NEGATE, int A>
	static void op_sign(const Variant &p_a, const Variant &, Variant &r_ret, bool &r_valid) {
		switch (A) {
			case Variant::INT: r_ret = NEGATE ? int64_t(0 - uint64_t(data(p_a)._int)) : data(p_a)._int; return;
			case Variant::REAL: r_ret = NEGATE ? -data(p_a)._real : data(p_a)._real; return;
			case Variant::VECTOR2: r_ret = NEGATE ? -as<Vector2>(p_a) : as<Vector2>(p_a); return;
			case Variant::VECTOR3: r_ret = NEGATE ? -as<Vector3>(p_a) : as<Vector3>(p_a); return;
			case Variant::PLANE: {
				const Plane &p = as<Plane>(p_a);
				r_ret = NEGATE ? Plane(-p.normal, -p.d) : p;
				return;
			}
			case Variant::QUAT: r_ret = NEGATE ? -as<Quat>(p_a) : as<Quat>(p_a); return;
			// Colours invert; there is no unary plus.
			case Variant::COLOR: {
				if (!NEGATE) {
					break;
				}
				r_ret = -as<Color>(p_a);
				return;
			}
			default: break;
		}
		r_valid = false;
	}

	// Any two values; the right text is made first.
	static void op_concat(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &) {
		String b = p_b;
		String a = p_a;
		r_ret = a + b;
	}

	// The right operand answers; r_valid is what its test leaves.
	static void op_in(const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
		bool found = p_b.in(p_a, &r_valid);
		r_ret = found;
	}
};

// --- Dispatch table ---

struct _VariantOpTable {
	VariantEvaluator handlers[Variant::OP_MAX][Variant::VARIANT_MAX];

	// The operators whose handler depends on the left type.
	template <size_t... T>
	constexpr void _fill_by_type(std::index_sequence<T...>) {
		typedef _VariantOps O;
		((handlers[Variant::OP_EQUAL][T] = &O::op_equal<int(T)>), ...);
		((handlers[Variant::OP_NOT_EQUAL][T] = &O::op_not_equal<int(T)>), ...);
		((handlers[Variant::OP_LESS][T] = &O::op_compare<Variant::OP_LESS, int(T)>), ...);
		((handlers[Variant::OP_LESS_EQUAL][T] = &O::op_compare<Variant::OP_LESS_EQUAL, int(T)>), ...);
		((handlers[Variant::OP_GREATER][T] = &O::op_compare<Variant::OP_GREATER, int(T)>), ...);
		((handlers[Variant::OP_GREATER_EQUAL][T] = &O::op_compare<Variant::OP_GREATER_EQUAL, int(T)>), ...);
		((handlers[Variant::OP_ADD][T] = &O::op_arith<Variant::OP_ADD, int(T)>), ...);
		((handlers[Variant::OP_SUBTRACT][T] = &O::op_arith<Variant::OP_SUBTRACT, int(T)>), ...);
		((handlers[Variant::OP_MULTIPLY][T] = &O::op_arith<Variant::OP_MULTIPLY, int(T)>), ...);
		((handlers[Variant::OP_DIVIDE][T] = &O::op_arith<Variant::OP_DIVIDE, int(T)>), ...);
		((handlers[Variant::OP_MODULE][T] = &O::op_module<int(T)>), ...);
		((handlers[Variant::OP_NEGATE][T] = &O::op_sign<true, int(T)>), ...);
		((handlers[Variant::OP_POSITIVE][T] = &O::op_sign<false, int(T)>), ...);
	}

	// The operators that treat every left type alike, and the integer bits.
	constexpr void _fill_uniform() {
		typedef _VariantOps O;
		for (int t = 0; t < Variant::VARIANT_MAX; t++) {
			handlers[Variant::OP_STRING_CONCAT][t] = &O::op_concat;
			handlers[Variant::OP_AND][t] = &O::op_logic<Variant::OP_AND>;
			handlers[Variant::OP_OR][t] = &O::op_logic<Variant::OP_OR>;
			handlers[Variant::OP_XOR][t] = &O::op_logic<Variant::OP_XOR>;
			handlers[Variant::OP_NOT][t] = &O::op_logic<Variant::OP_NOT>;
			handlers[Variant::OP_IN][t] = &O::op_in;
		}
		handlers[Variant::OP_SHIFT_LEFT][Variant::INT] = &O::op_bits<Variant::OP_SHIFT_LEFT>;
		handlers[Variant::OP_SHIFT_RIGHT][Variant::INT] = &O::op_bits<Variant::OP_SHIFT_RIGHT>;
		handlers[Variant::OP_BIT_AND][Variant::INT] = &O::op_bits<Variant::OP_BIT_AND>;
		handlers[Variant::OP_BIT_OR][Variant::INT] = &O::op_bits<Variant::OP_BIT_OR>;
		handlers[Variant::OP_BIT_XOR][Variant::INT] = &O::op_bits<Variant::OP_BIT_XOR>;
		handlers[Variant::OP_BIT_NEGATE][Variant::INT] = &O::op_bits<Variant::OP_BIT_NEGATE>;
	}

	constexpr _VariantOpTable() :
			handlers() {
		for (int op = 0; op < Variant::OP_MAX; op++) {
			for (int t = 0; t < Variant::VARIANT_MAX; t++) {
				handlers[op][t] = &_op_unsupported;
			}
		}
		_fill_by_type(std::make_index_sequence<Variant::VARIANT_MAX>());
		_fill_uniform();
	}
};

static constexpr _VariantOpTable op_table;

void Variant::evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid) {
	r_valid = true;
	// Codes outside the table have no operation.
	if (unlikely(int(p_op) < 0 || int(p_op) >= OP_MAX)) {
		r_valid = false;
		return;
	}
	op_table.handlers[p_op][p_a.type](p_a, p_b, r_ret, r_valid);
}

bool Variant::operator==(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return false;
	}
	bool valid = false;
	Variant result;
	evaluate(OP_EQUAL, *this, p_variant, result, valid);
	return result.booleanize();
}

bool Variant::operator!=(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return true;
	}
	bool valid = false;
	Variant result;
	evaluate(OP_NOT_EQUAL, *this, p_variant, result, valid);
	return result.booleanize();
}

bool Variant::operator<(const Variant &p_variant) const {
	if (type != p_variant.type) {
		return type < p_variant.type;
	}
	bool valid = false;
	Variant result;
	evaluate(OP_LESS, *this, p_variant, result, valid);
	return result.booleanize();
}

String Variant::get_operator_name(Operator p_op) {
	static const char *const names[OP_MAX] = {
		"==",
		"!=",
		"<",
		"<=",
		">",
		">=",
		"+",
		"-",
		"*",
		"/",
		"- (negation)",
		"+ (positive)",
		"%",
		"+ (concatenation)",
		"<<",
		">>",
		"&",
		"|",
		"^",
		"~",
		"and",
		"or",
		"xor",
		"not",
		"in",
	};
	ERR_FAIL_INDEX_V(p_op, OP_MAX, String());
	return names[p_op];
}

// --- Membership ---

static bool _string_has(const String &p_string, const Variant &p_key, bool &r_valid) {
	if (p_key.get_type() != Variant::STRING) {
		r_valid = false;
		return false;
	}
	String key = p_key;
	return !key.empty() && p_string.find(key) != -1;
}

// An element matches when == with the element on the left is not zero.
static bool _array_has(const Array &p_array, const Variant &p_key) {
	int n = p_array.size();
	for (int i = 0; i < n; i++) {
		bool valid = false;
		Variant res;
		Variant::evaluate(Variant::OP_EQUAL, p_array[i], p_key, res, valid);
		if (!res.is_zero()) {
			return true;
		}
	}
	return false;
}

// Scans under one read access; bytes compare as ints.
template <class T, class K>
static bool _pool_has(const PoolVector<T> &p_array, const K &p_key) {
	int n = p_array.size();
	typename PoolVector<T>::Read r = p_array.read();
	for (int i = 0; i < n; i++) {
		if (r[i] == p_key) {
			return true;
		}
	}
	return false;
}

static _FORCE_INLINE_ bool _is_number(const Variant &p_v) {
	return p_v.get_type() == Variant::INT || p_v.get_type() == Variant::REAL;
}

// The pooled arrays take keys of their element type only; bytes and ints
// compare as 32-bit integers, so 256 is never in a byte array.
static bool _pool_has(const Variant &p_array, const Variant &p_key, bool &r_valid) {
	Variant::Type tk = p_key.get_type();
	switch (p_array.get_type()) {
		case Variant::POOL_BYTE_ARRAY: r_valid = _is_number(p_key); return r_valid && _pool_has(PoolVector<uint8_t>(p_array), int(p_key));
		case Variant::POOL_INT_ARRAY: r_valid = _is_number(p_key); return r_valid && _pool_has(PoolVector<int>(p_array), int(p_key));
		case Variant::POOL_REAL_ARRAY: r_valid = _is_number(p_key); return r_valid && _pool_has(PoolVector<float>(p_array), float(p_key));
		case Variant::POOL_STRING_ARRAY: r_valid = tk == Variant::STRING; return r_valid && _pool_has(PoolVector<String>(p_array), String(p_key));
		case Variant::POOL_VECTOR2_ARRAY: r_valid = tk == Variant::VECTOR2; return r_valid && _pool_has(PoolVector<Vector2>(p_array), Vector2(p_key));
		case Variant::POOL_VECTOR3_ARRAY: r_valid = tk == Variant::VECTOR3; return r_valid && _pool_has(PoolVector<Vector3>(p_array), Vector3(p_key));
		case Variant::POOL_COLOR_ARRAY: r_valid = tk == Variant::COLOR; return r_valid && _pool_has(PoolVector<Color>(p_array), Color(p_key));
		default: r_valid = false; return false;
	}
}

// Whether the object has the property (String keys) or the key (others).
// A value holding no reference may outlive its object: check the address
// before touching it.
static bool _object_has(Object *p_obj, const Variant &p_key, bool &r_valid) {
	if (!p_obj) {
		r_valid = false;
		return false;
	}
	bool has = false;
	p_obj->getvar(p_key, &has);
	return has;
}

bool Variant::in(const Variant &p_key, bool *r_valid) const {
	bool valid = true;
	bool found = false;
	switch (type) {
		case STRING: found = _string_has(*_as<String>(), p_key, valid); break;
		case OBJECT: found = _object_has(get_validated_object(), p_key, valid); break;
		case DICTIONARY: found = _as<Dictionary>()->has(p_key); break;
		case ARRAY: found = _array_has(*_as<Array>(), p_key); break;
		default: found = _pool_has(*this, p_key, valid); break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return valid && found;
}

// --- Keyed, indexed and named access ---

// Keyed, indexed and named access to the members and elements of values. A
// miss prints nothing: r_valid tells the caller, which decides what to
// raise. Only a write to, or a listing of, a freed object prints.
//
// The keyed and named forms differ on purpose (r8..a8 round when keyed and
// truncate when named, their writes scale by the single- or the
// double-precision 1/255, and Plane "d" takes any value only when keyed):
// scripts rely on each.

namespace {

// The members of the math types and Color, one id per name.
enum Member {
	M_X,
	M_Y,
	M_Z,
	M_W,
	M_R,
	M_G,
	M_B,
	M_A,
	M_POSITION,
	M_SIZE,
	M_END,
	M_BASIS,
	M_ORIGIN,
	M_NORMAL,
	M_D,
	M_H,
	M_S,
	M_V,
	M_R8,
	M_G8,
	M_B8,
	M_A8,
	M_MAX,
	M_NONE = M_MAX
};

const char *const member_texts[M_MAX] = {
	"x", "y", "z", "w", "r", "g", "b", "a", "position", "size", "end",
	"basis", "origin", "normal", "d", "h", "s", "v", "r8", "g8", "b8", "a8"
};

StringName CoreStringNames::*const member_names[M_MAX] = {
	&CoreStringNames::x, &CoreStringNames::y, &CoreStringNames::z, &CoreStringNames::w,
	&CoreStringNames::r, &CoreStringNames::g, &CoreStringNames::b, &CoreStringNames::a,
	&CoreStringNames::position, &CoreStringNames::size, &CoreStringNames::end,
	&CoreStringNames::basis, &CoreStringNames::origin, &CoreStringNames::normal, &CoreStringNames::d,
	&CoreStringNames::h, &CoreStringNames::s, &CoreStringNames::v,
	&CoreStringNames::r8, &CoreStringNames::g8, &CoreStringNames::b8, &CoreStringNames::a8
};

// Whether a member was asked for by a String key or by an interned name.
enum AccessForm {
	KEYED,
	NAMED
};

} // namespace

// --- Keys ---

// Keyed access compares texts.
static Member _member_from_key(const Variant &p_key) {
	if (p_key.get_type() != Variant::STRING) {
		return M_NONE;
	}
	String key = p_key;
	for (int i = 0; i < M_MAX; i++) {
		if (key == member_texts[i]) {
			return Member(i);
		}
	}
	return M_NONE;
}

// Named access compares interned names by identity.
static Member _member_from_name(const StringName &p_name) {
	const CoreStringNames *names = CoreStringNames::get_singleton();
	for (int i = 0; i < M_MAX; i++) {
		if (p_name == names->*member_names[i]) {
			return Member(i);
		}
	}
	return M_NONE;
}

// The key as an index into p_count elements: a number, negative ones
// counting from the end once.
static bool _index(const Variant &p_key, int p_count, int &r_index) {
	if (!_is_number(p_key)) {
		return false;
	}
	int index = p_key;
	if (index < 0) {
		index += p_count;
	}
	if (index < 0 || index >= p_count) {
		return false;
	}
	r_index = index;
	return true;
}

// The member an integer key selects on the fixed-size types, or M_NONE.
static Member _member_from_index(Variant::Type p_type, const Variant &p_key) {
	static const Member vector_members[] = { M_X, M_Y, M_Z };
	static const Member transform2d_members[] = { M_X, M_Y, M_ORIGIN };
	static const Member color_members[] = { M_R, M_G, M_B, M_A };
	int index = 0;
	switch (p_type) {
		case Variant::VECTOR2: return _index(p_key, 2, index) ? vector_members[index] : M_NONE;
		case Variant::VECTOR3:
		case Variant::BASIS: return _index(p_key, 3, index) ? vector_members[index] : M_NONE;
		case Variant::TRANSFORM2D: return _index(p_key, 3, index) ? transform2d_members[index] : M_NONE;
		case Variant::COLOR:
			// Colours take int keys only.
			if (p_key.get_type() != Variant::INT) {
				return M_NONE;
			}
			return _index(p_key, 4, index) ? color_members[index] : M_NONE;
		default: return M_NONE;
	}
}

// Member writes of float components take ints from their 64-bit value and
// floats from their double.
static bool _float_value(const Variant &p_value, real_t &r_float) {
	switch (p_value.get_type()) {
		case Variant::INT: r_float = real_t(int64_t(p_value)); return true;
		case Variant::REAL: r_float = real_t(double(p_value)); return true;
		default: return false;
	}
}

// --- Reading members ---

static bool _get_vector2(const Vector2 &p_v, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_v.x; return true;
		case M_Y: r_ret = p_v.y; return true;
		default: return false;
	}
}

static bool _get_vector3(const Vector3 &p_v, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_v.x; return true;
		case M_Y: r_ret = p_v.y; return true;
		case M_Z: r_ret = p_v.z; return true;
		default: return false;
	}
}

// Rect2 and AABB: "end" is position + size and not stored.
template <class R>
static bool _get_box(const R &p_box, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_POSITION: r_ret = p_box.position; return true;
		case M_SIZE: r_ret = p_box.size; return true;
		case M_END: r_ret = p_box.position + p_box.size; return true;
		default: return false;
	}
}

static bool _get_transform2d(const Transform2D &p_t, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_t.x; return true;
		case M_Y: r_ret = p_t.y; return true;
		case M_ORIGIN: r_ret = p_t.origin; return true;
		default: return false;
	}
}

static bool _get_plane(const Plane &p_plane, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_NORMAL: r_ret = p_plane.normal; return true;
		case M_D: r_ret = p_plane.d; return true;
		default: return _get_vector3(p_plane.normal, p_m, r_ret);
	}
}

static bool _get_quat(const Quat &p_q, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_q.x; return true;
		case M_Y: r_ret = p_q.y; return true;
		case M_Z: r_ret = p_q.z; return true;
		case M_W: r_ret = p_q.w; return true;
		default: return false;
	}
}

static bool _get_basis(const Basis &p_basis, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_X: r_ret = p_basis.get_axis(0); return true;
		case M_Y: r_ret = p_basis.get_axis(1); return true;
		case M_Z: r_ret = p_basis.get_axis(2); return true;
		default: return false;
	}
}

static bool _get_transform(const Transform &p_t, Member p_m, Variant &r_ret) {
	switch (p_m) {
		case M_BASIS: r_ret = p_t.basis; return true;
		case M_ORIGIN: r_ret = p_t.origin; return true;
		default: return false;
	}
}

// A colour component as a byte: keyed reads round halves away from zero,
// named reads truncate.
static int _color_byte(float p_component, AccessForm p_form) {
	double x = double(p_component) * 255.0;
	if (p_form == NAMED) {
		return int(x);
	}
	return int(x >= 0 ? Math::floor(x + 0.5) : -Math::floor(0.5 - x));
}

static bool _get_color(const Color &p_c, Member p_m, AccessForm p_form, Variant &r_ret) {
	switch (p_m) {
		case M_R: r_ret = p_c.r; return true;
		case M_G: r_ret = p_c.g; return true;
		case M_B: r_ret = p_c.b; return true;
		case M_A: r_ret = p_c.a; return true;
		case M_H: r_ret = p_c.get_h(); return true;
		case M_S: r_ret = p_c.get_s(); return true;
		case M_V: r_ret = p_c.get_v(); return true;
		case M_R8: r_ret = _color_byte(p_c.r, p_form); return true;
		case M_G8: r_ret = _color_byte(p_c.g, p_form); return true;
		case M_B8: r_ret = _color_byte(p_c.b, p_form); return true;
		case M_A8: r_ret = _color_byte(p_c.a, p_form); return true;
		default: return false;
	}
}

// The member p_m of a math value or Color; false when the type has none of
// that name (Transform's integer indices are handled by the caller).
static bool _get_member(const Variant &p_self, Member p_m, AccessForm p_form, Variant &r_ret) {
	switch (p_self.get_type()) {
		case Variant::VECTOR2: return _get_vector2(p_self, p_m, r_ret);
		case Variant::RECT2: return _get_box(Rect2(p_self), p_m, r_ret);
		case Variant::VECTOR3: return _get_vector3(p_self, p_m, r_ret);
		case Variant::TRANSFORM2D: return _get_transform2d(p_self, p_m, r_ret);
		case Variant::PLANE: return _get_plane(p_self, p_m, r_ret);
		case Variant::QUAT: return _get_quat(p_self, p_m, r_ret);
		case Variant::AABB: return _get_box(::AABB(p_self), p_m, r_ret);
		case Variant::BASIS: return _get_basis(p_self, p_m, r_ret);
		case Variant::TRANSFORM: return _get_transform(p_self, p_m, r_ret);
		case Variant::COLOR: return _get_color(p_self, p_m, p_form, r_ret);
		default: return false;
	}
}

static bool _is_member_type(Variant::Type p_type) {
	switch (p_type) {
		case Variant::VECTOR2:
		case Variant::RECT2:
		case Variant::VECTOR3:
		case Variant::TRANSFORM2D:
		case Variant::PLANE:
		case Variant::QUAT:
		case Variant::AABB:
		case Variant::BASIS:
		case Variant::TRANSFORM:
		case Variant::COLOR:
			return true;
		default:
			return false;
	}
}

// --- Writing members ---
// Each writer changes a copy and reports whether the value and member fit;
// the caller stores the copy back only then.

static bool _set_vector2(Vector2 &r_v, Member p_m, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_X: r_v.x = f; return true;
		case M_Y: r_v.y = f; return true;
		default: return false;
	}
}

static bool _set_vector3(Vector3 &r_v, Member p_m, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_X: r_v.x = f; return true;
		case M_Y: r_v.y = f; return true;
		case M_Z: r_v.z = f; return true;
		default: return false;
	}
}

// Rect2 with Vector2 values, AABB with Vector3; "end" moves the far corner
// and keeps the position.
template <class R, class V>
static bool _set_box(R &r_box, Member p_m, const Variant &p_value, Variant::Type p_value_type) {
	if (p_value.get_type() != p_value_type) {
		return false;
	}
	V v = p_value;
	switch (p_m) {
		case M_POSITION: r_box.position = v; return true;
		case M_SIZE: r_box.size = v; return true;
		case M_END: r_box.size = v - r_box.position; return true;
		default: return false;
	}
}

static bool _set_transform2d(Transform2D &r_t, Member p_m, const Variant &p_value) {
	if (p_value.get_type() != Variant::VECTOR2) {
		return false;
	}
	switch (p_m) {
		case M_X: r_t.x = p_value; return true;
		case M_Y: r_t.y = p_value; return true;
		case M_ORIGIN: r_t.origin = p_value; return true;
		default: return false;
	}
}

static bool _set_plane(Plane &r_plane, Member p_m, AccessForm p_form, const Variant &p_value) {
	switch (p_m) {
		case M_NORMAL:
			if (p_value.get_type() != Variant::VECTOR3) {
				return false;
			}
			r_plane.normal = p_value;
			return true;
		case M_D:
			if (p_form == KEYED) {
				r_plane.d = float(p_value); // any value, through its float conversion
				return true;
			}
			return _float_value(p_value, r_plane.d);
		default:
			return _set_vector3(r_plane.normal, p_m, p_value);
	}
}

static bool _set_quat(Quat &r_q, Member p_m, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_X: r_q.x = f; return true;
		case M_Y: r_q.y = f; return true;
		case M_Z: r_q.z = f; return true;
		case M_W: r_q.w = f; return true;
		default: return false;
	}
}

static bool _set_basis(Basis &r_basis, Member p_m, const Variant &p_value) {
	if (p_value.get_type() != Variant::VECTOR3) {
		return false;
	}
	switch (p_m) {
		case M_X: r_basis.set_axis(0, p_value); return true;
		case M_Y: r_basis.set_axis(1, p_value); return true;
		case M_Z: r_basis.set_axis(2, p_value); return true;
		default: return false;
	}
}

static bool _set_transform(Transform &r_t, Member p_m, const Variant &p_value) {
	switch (p_m) {
		case M_BASIS:
			if (p_value.get_type() != Variant::BASIS) {
				return false;
			}
			r_t.basis = p_value;
			return true;
		case M_ORIGIN:
			if (p_value.get_type() != Variant::VECTOR3) {
				return false;
			}
			r_t.origin = p_value;
			return true;
		default:
			return false;
	}
}

// h, s and v rebuild the colour from HSV with alpha 1: the alpha is lost.
static void _set_color_hsv(Color &r_c, Member p_m, float p_f) {
	float h = p_m == M_H ? p_f : r_c.get_h();
	float s = p_m == M_S ? p_f : r_c.get_s();
	float v = p_m == M_V ? p_f : r_c.get_v();
	r_c.set_hsv(h, s, v, 1.0f);
}

// Byte writes scale by 1/255: the single-precision constant when keyed,
// the double one when named.
static float _color_from_byte(const Variant &p_value, AccessForm p_form) {
	if (p_form == KEYED) {
		return float(p_value) * (1.0f / 255.0f);
	}
	double v = p_value.get_type() == Variant::INT ? double(int64_t(p_value)) : double(p_value);
	return float(v * (1.0 / 255.0));
}

static bool _set_color(Color &r_c, Member p_m, AccessForm p_form, const Variant &p_value) {
	real_t f = 0;
	if (!_float_value(p_value, f)) {
		return false;
	}
	switch (p_m) {
		case M_R: r_c.r = f; return true;
		case M_G: r_c.g = f; return true;
		case M_B: r_c.b = f; return true;
		case M_A: r_c.a = f; return true;
		case M_H:
		case M_S:
		case M_V: _set_color_hsv(r_c, p_m, f); return true;
		case M_R8: r_c.r = _color_from_byte(p_value, p_form); return true;
		case M_G8: r_c.g = _color_from_byte(p_value, p_form); return true;
		case M_B8: r_c.b = _color_from_byte(p_value, p_form); return true;
		case M_A8: r_c.a = _color_from_byte(p_value, p_form); return true;
		default: return false;
	}
}

// Writes through a copy of the value: same-type assignment updates the
// payload in place, so the heap transforms keep their block.
template <class T, class F>
static bool _modify(Variant &r_self, F p_write) {
	T v = r_self;
	if (!p_write(v)) {
		return false;
	}
	r_self = v;
	return true;
}

static bool _set_member(Variant &r_self, Member p_m, AccessForm p_form, const Variant &p_value) {
	switch (r_self.get_type()) {
		case Variant::VECTOR2: return _modify<Vector2>(r_self, [&](Vector2 &v) { return _set_vector2(v, p_m, p_value); });
		case Variant::RECT2: return _modify<Rect2>(r_self, [&](Rect2 &v) { return _set_box<Rect2, Vector2>(v, p_m, p_value, Variant::VECTOR2); });
		case Variant::VECTOR3: return _modify<Vector3>(r_self, [&](Vector3 &v) { return _set_vector3(v, p_m, p_value); });
		case Variant::TRANSFORM2D: return _modify<Transform2D>(r_self, [&](Transform2D &v) { return _set_transform2d(v, p_m, p_value); });
		case Variant::PLANE: return _modify<Plane>(r_self, [&](Plane &v) { return _set_plane(v, p_m, p_form, p_value); });
		case Variant::QUAT: return _modify<Quat>(r_self, [&](Quat &v) { return _set_quat(v, p_m, p_value); });
		case Variant::AABB: return _modify<::AABB>(r_self, [&](::AABB &v) { return _set_box<::AABB, Vector3>(v, p_m, p_value, Variant::VECTOR3); });
		case Variant::BASIS: return _modify<Basis>(r_self, [&](Basis &v) { return _set_basis(v, p_m, p_value); });
		case Variant::TRANSFORM: return _modify<Transform>(r_self, [&](Transform &v) { return _set_transform(v, p_m, p_value); });
		case Variant::COLOR: return _modify<Color>(r_self, [&](Color &v) { return _set_color(v, p_m, p_form, p_value); });
		default: return false;
	}
}

// --- Transform indices ---
// 0..2 are the basis columns, 3 the origin; no named member matches them.

static bool _get_transform_index(const Transform &p_t, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, 4, index)) {
		return false;
	}
	r_ret = index == 3 ? p_t.origin : p_t.basis.get_axis(index);
	return true;
}

static bool _set_transform_index(Transform &r_t, const Variant &p_key, const Variant &p_value) {
	int index = 0;
	if (p_value.get_type() != Variant::VECTOR3 || !_index(p_key, 4, index)) {
		return false;
	}
	if (index == 3) {
		r_t.origin = p_value;
	} else {
		r_t.basis.set_axis(index, p_value);
	}
	return true;
}

// --- Strings ---

static bool _get_char(const String &p_str, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, p_str.length(), index)) {
		return false;
	}
	r_ret = p_str.substr(index, 1);
	return true;
}

// The character at the key becomes the value's text: a character code, or
// a String of any length (also empty).
static bool _set_char(String &r_str, const Variant &p_key, const Variant &p_value) {
	int index = 0;
	if (!_index(p_key, r_str.length(), index)) {
		return false;
	}
	String with;
	if (_is_number(p_value)) {
		with = String::chr(int(p_value));
	} else if (p_value.get_type() == Variant::STRING) {
		with = p_value;
	} else {
		return false;
	}
	r_str = r_str.substr(0, index) + with + r_str.substr(index + 1, r_str.length());
	return true;
}

// --- Arrays ---

static bool _get_element(const Array &p_array, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, p_array.size(), index)) {
		return false;
	}
	r_ret = p_array[index];
	return true;
}

template <class T>
static bool _get_pool_element(const PoolVector<T> &p_array, const Variant &p_key, Variant &r_ret) {
	int index = 0;
	if (!_index(p_key, p_array.size(), index)) {
		return false;
	}
	typename PoolVector<T>::Read r = p_array.read();
	r_ret = r[index];
	return true;
}

// The element type's value, converted: bytes, ints and reals take numbers,
// the others their own type only.
template <class T>
static bool _pool_value(const Variant &p_value, Variant::Type p_type, T &r_elem) {
	bool numeric = p_type == Variant::INT || p_type == Variant::REAL;
	if (numeric ? !_is_number(p_value) : p_value.get_type() != p_type) {
		return false;
	}
	r_elem = p_value;
	return true;
}

// The value type is checked before the index; the write goes through the
// array's copy-on-write set.
template <class T>
static bool _set_pool_element(PoolVector<T> &r_array, Variant::Type p_type, const Variant &p_key, const Variant &p_value) {
	T elem;
	int index = 0;
	if (!_pool_value(p_value, p_type, elem) || !_index(p_key, r_array.size(), index)) {
		return false;
	}
	r_array.set(index, elem);
	return true;
}

// --- Objects ---
// A value holding no reference may outlive its object; its address is
// checked against the live objects before every use.

// A non-null object pointer that no longer names a live object.
static bool _is_stray(const Variant &p_self) {
	Object *obj = p_self;
	return obj && !p_self.get_validated_object();
}

static Variant _object_get(const Variant &p_self, const Variant &p_key, bool &r_valid) {
	Object *obj = p_self;
	if (!obj) {
		return Variant();
	}
	if (_is_stray(p_self)) {
		return "Attempted get on stray pointer.";
	}
	if (p_key.get_type() == Variant::STRING) {
		return obj->get(p_key, &r_valid);
	}
	return obj->getvar(p_key, &r_valid);
}

// The caller has ruled out a stray pointer.
static void _object_set(const Variant &p_self, const Variant &p_key, const Variant &p_value, bool &r_valid) {
	Object *obj = p_self;
	if (!obj) {
		return;
	}
	if (p_key.get_type() == Variant::STRING) {
		obj->set(p_key, p_value, &r_valid);
	} else {
		obj->setvar(p_key, p_value, &r_valid);
	}
}

// Named reads hand the reason for a failure back as the result.
static Variant _object_get_named(const Variant &p_self, const StringName &p_name, bool *r_valid) {
	Object *obj = p_self;
	const char *failure = nullptr;
	if (!obj) {
		failure = "Instance base is null.";
	} else if (_is_stray(p_self)) {
		failure = "Attempted use of stray pointer object.";
	}
	if (failure) {
		if (r_valid) {
			*r_valid = false;
		}
		return failure;
	}
	return obj->get(p_name, r_valid);
}

static void _object_set_named(const Variant &p_self, const StringName &p_name, const Variant &p_value, bool &r_valid) {
	Object *obj = p_self;
	if (obj && !_is_stray(p_self)) {
		obj->set(p_name, p_value, &r_valid);
	}
}

// --- Entry points ---

Variant Variant::get(const Variant &p_key, bool *r_valid) const {
	bool valid = false;
	Variant ret;
	switch (type) {
		case STRING: valid = _get_char(*_as<String>(), p_key, ret); break;
		case TRANSFORM:
			valid = _get_transform_index(*_data._transform, p_key, ret) || _get_transform(*_data._transform, _member_from_key(p_key), ret);
			break;
		case OBJECT: ret = _object_get(*this, p_key, valid); break;
		case DICTIONARY: {
			const Variant *v = _as<Dictionary>()->getptr(p_key);
			valid = v != nullptr;
			if (valid) {
				ret = *v;
			}
		} break;
		case ARRAY: valid = _get_element(*_as<Array>(), p_key, ret); break;
		case POOL_BYTE_ARRAY: valid = _get_pool_element(*_as<PoolVector<uint8_t>>(), p_key, ret); break;
		case POOL_INT_ARRAY: valid = _get_pool_element(*_as<PoolVector<int>>(), p_key, ret); break;
		case POOL_REAL_ARRAY: valid = _get_pool_element(*_as<PoolVector<float>>(), p_key, ret); break;
		case POOL_STRING_ARRAY: valid = _get_pool_element(*_as<PoolVector<String>>(), p_key, ret); break;
		case POOL_VECTOR2_ARRAY: valid = _get_pool_element(*_as<PoolVector<Vector2>>(), p_key, ret); break;
		case POOL_VECTOR3_ARRAY: valid = _get_pool_element(*_as<PoolVector<Vector3>>(), p_key, ret); break;
		case POOL_COLOR_ARRAY: valid = _get_pool_element(*_as<PoolVector<Color>>(), p_key, ret); break;
		default: {
			Member m = _member_from_index(type, p_key);
			if (m == M_NONE) {
				m = _member_from_key(p_key);
			}
			valid = _get_member(*this, m, KEYED, ret);
		} break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return ret;
}

// Math values and Color: an integer index or a String key names the member.
static bool _set_keyed_member(Variant &r_self, const Variant &p_key, const Variant &p_value) {
	if (r_self.get_type() == Variant::TRANSFORM && _is_number(p_key)) {
		return _modify<Transform>(r_self, [&](Transform &t) { return _set_transform_index(t, p_key, p_value); });
	}
	Member m = _member_from_index(r_self.get_type(), p_key);
	if (m == M_NONE) {
		m = _member_from_key(p_key);
	}
	return _set_member(r_self, m, KEYED, p_value);
}

void Variant::set(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	switch (type) {
		case STRING: valid = _set_char(*_as<String>(), p_key, p_value); break;
		case OBJECT:
			if (_is_stray(*this)) {
				WARN_PRINT("Attempted use of stray pointer object.");
			} else {
				_object_set(*this, p_key, p_value, valid);
			}
			break;
		case DICTIONARY:
			(*_as<Dictionary>())[p_key] = p_value;
			valid = true;
			break;
		case ARRAY: {
			Array &a = *_as<Array>();
			int index = 0;
			valid = _index(p_key, a.size(), index);
			if (valid) {
				a[index] = p_value;
			}
		} break;
		case POOL_BYTE_ARRAY: valid = _set_pool_element(*_as<PoolVector<uint8_t>>(), INT, p_key, p_value); break;
		case POOL_INT_ARRAY: valid = _set_pool_element(*_as<PoolVector<int>>(), INT, p_key, p_value); break;
		case POOL_REAL_ARRAY: valid = _set_pool_element(*_as<PoolVector<float>>(), REAL, p_key, p_value); break;
		case POOL_STRING_ARRAY: valid = _set_pool_element(*_as<PoolVector<String>>(), STRING, p_key, p_value); break;
		case POOL_VECTOR2_ARRAY: valid = _set_pool_element(*_as<PoolVector<Vector2>>(), VECTOR2, p_key, p_value); break;
		case POOL_VECTOR3_ARRAY: valid = _set_pool_element(*_as<PoolVector<Vector3>>(), VECTOR3, p_key, p_value); break;
		case POOL_COLOR_ARRAY: valid = _set_pool_element(*_as<PoolVector<Color>>(), COLOR, p_key, p_value); break;
		default: valid = _set_keyed_member(*this, p_key, p_value); break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

Variant Variant::get_named(const StringName &p_name, bool *r_valid) const {
	if (r_valid) {
		*r_valid = true;
	}
	if (type == OBJECT) {
		return _object_get_named(*this, p_name, r_valid);
	}
	if (!_is_member_type(type)) {
		return get(String(p_name), r_valid);
	}
	Variant ret;
	if (!_get_member(*this, _member_from_name(p_name), NAMED, ret)) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}
	return ret;
}

void Variant::set_named(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	bool valid = false;
	if (type == OBJECT) {
		_object_set_named(*this, p_name, p_value, valid);
	} else if (_is_member_type(type)) {
		valid = _set_member(*this, _member_from_name(p_name), NAMED, p_value);
	} else {
		set(String(p_name), p_value, &valid);
	}
	if (r_valid) {
		*r_valid = valid;
	}
}

// --- Member listing ---

static void _add_members(List<PropertyInfo> *p_list, Variant::Type p_type, std::initializer_list<const char *> p_names) {
	for (const char *name : p_names) {
		p_list->push_back(PropertyInfo(p_type, name));
	}
}

static void _add_color_members(List<PropertyInfo> *p_list) {
	_add_members(p_list, Variant::REAL, { "r", "g", "b", "a", "h", "s", "v" });
	_add_members(p_list, Variant::INT, { "r8", "g8", "b8", "a8" });
}

// A Dictionary lists its String keys, typed String whatever their values.
static void _add_dictionary_members(List<PropertyInfo> *p_list, const Dictionary &p_dict) {
	for (const Variant *k = p_dict.next(); k; k = p_dict.next(k)) {
		if (k->get_type() == Variant::STRING) {
			p_list->push_back(PropertyInfo(Variant::STRING, *k));
		}
	}
}

// The caller has ruled out a stray pointer.
static void _add_object_members(List<PropertyInfo> *p_list, const Variant &p_self) {
	Object *obj = p_self;
	if (!obj) {
		return;
	}
	obj->get_property_list(p_list);
}

void Variant::get_property_list(List<PropertyInfo> *p_list) const {
	switch (type) {
		case VECTOR2: _add_members(p_list, REAL, { "x", "y" }); break;
		case RECT2: _add_members(p_list, VECTOR2, { "position", "size", "end" }); break;
		case VECTOR3: _add_members(p_list, REAL, { "x", "y", "z" }); break;
		case TRANSFORM2D: _add_members(p_list, VECTOR2, { "x", "y", "origin" }); break;
		case PLANE:
			_add_members(p_list, VECTOR3, { "normal" });
			_add_members(p_list, REAL, { "x", "y", "z", "d" });
			break;
		case QUAT: _add_members(p_list, REAL, { "x", "y", "z", "w" }); break;
		case AABB: _add_members(p_list, VECTOR3, { "position", "size", "end" }); break;
		case BASIS: _add_members(p_list, VECTOR3, { "x", "y", "z" }); break;
		case TRANSFORM:
			_add_members(p_list, BASIS, { "basis" });
			_add_members(p_list, VECTOR3, { "origin" });
			break;
		case COLOR: _add_color_members(p_list); break;
		case DICTIONARY: _add_dictionary_members(p_list, *_as<Dictionary>()); break;
		case OBJECT:
			if (_is_stray(*this)) {
				WARN_PRINT("Attempted get_property list on stray pointer.");
			} else {
				_add_object_members(p_list, *this);
			}
			break;
		default: break;
	}
}
