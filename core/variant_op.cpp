#include "core/variant.h"

#include "core/object.h"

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
static bool _object_has(Object *p_obj, bool p_counted, const Variant &p_key, bool &r_valid) {
	if (!p_obj || (!p_counted && !ObjectDB::instance_validate(p_obj))) {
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
		case OBJECT: found = _object_has(_get_obj().obj, !_get_obj().ref.is_null(), p_key, valid); break;
		case DICTIONARY: found = _as<Dictionary>()->has(p_key); break;
		case ARRAY: found = _array_has(*_as<Array>(), p_key); break;
		default: found = _pool_has(*this, p_key, valid); break;
	}
	if (r_valid) {
		*r_valid = valid;
	}
	return valid && found;
}
