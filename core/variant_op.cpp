#include "core/variant.h"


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
};

// --- Dispatch table ---

struct _VariantOpTable {
	VariantEvaluator handlers[Variant::OP_MAX][Variant::VARIANT_MAX];

	template <size_t... TYPES>
	constexpr void _fill_equality(std::index_sequence<TYPES...>) {
		((handlers[Variant::OP_EQUAL][TYPES] = &_VariantOps::op_equal<int(TYPES)>), ...);
		((handlers[Variant::OP_NOT_EQUAL][TYPES] = &_VariantOps::op_not_equal<int(TYPES)>), ...);
	}

	constexpr _VariantOpTable() :
			handlers() {
		for (int op = 0; op < Variant::OP_MAX; op++) {
			for (int t = 0; t < Variant::VARIANT_MAX; t++) {
				handlers[op][t] = &_op_unsupported;
			}
		}
		_fill_equality(std::make_index_sequence<Variant::VARIANT_MAX>());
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
