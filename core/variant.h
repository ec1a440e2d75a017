#ifndef VARIANT_H
#define VARIANT_H

// The engine's universal value: one tag and a 16-byte payload that holds
// any of 27 types. Numbers, small math values and handles live inline; the
// four larger transforms live in a heap block owned by the value. Script
// values, call arguments, properties and container elements are Variants.

#include "core/array.h"
#include "core/color.h"
#include "core/dictionary.h"
#include "core/dvector.h"
#include "core/io/ip_address.h"
#include "core/layout_enums.h"
#include "core/math/aabb.h"
#include "core/math/face3.h"
#include "core/math/math_2d.h"
#include "core/math/matrix3.h"
#include "core/math/plane.h"
#include "core/math/quat.h"
#include "core/math/transform.h"
#include "core/math/vector3.h"
#include "core/node_path.h"
#include "core/ref_ptr.h"
#include "core/rid.h"
#include "core/string_db.h"
#include "core/ustring.h"
#include "core/vector.h"

class Object;
class Node;
class Control;
struct PropertyInfo;
struct MethodInfo;

class Variant {
public:
	// Stored data: the binary encoding writes these numbers.
	enum Type {
		NIL,
		BOOL,
		INT,
		REAL,
		STRING,
		VECTOR2,
		RECT2,
		VECTOR3,
		TRANSFORM2D,
		PLANE,
		QUAT,
		AABB,
		BASIS,
		TRANSFORM,
		COLOR,
		NODE_PATH,
		_RID,
		OBJECT,
		DICTIONARY,
		ARRAY,
		POOL_BYTE_ARRAY,
		POOL_INT_ARRAY,
		POOL_REAL_ARRAY,
		POOL_STRING_ARRAY,
		POOL_VECTOR2_ARRAY,
		POOL_VECTOR3_ARRAY,
		POOL_COLOR_ARRAY,
		VARIANT_MAX
	};

	// The codes of evaluate(); scripts see them under these names.
	enum Operator {
		OP_EQUAL,
		OP_NOT_EQUAL,
		OP_LESS,
		OP_LESS_EQUAL,
		OP_GREATER,
		OP_GREATER_EQUAL,
		OP_ADD,
		OP_SUBTRACT,
		OP_MULTIPLY,
		OP_DIVIDE,
		OP_NEGATE,
		OP_POSITIVE,
		OP_MODULE,
		OP_STRING_CONCAT,
		OP_SHIFT_LEFT,
		OP_SHIFT_RIGHT,
		OP_BIT_AND,
		OP_BIT_OR,
		OP_BIT_XOR,
		OP_BIT_NEGATE,
		OP_AND,
		OP_OR,
		OP_XOR,
		OP_NOT,
		OP_IN,
		OP_MAX
	};

	// The result of every dynamic call.
	struct CallError {
		enum Error {
			CALL_OK,
			CALL_ERROR_METHOD_NOT_FOUND,
			CALL_ERROR_INVALID_ARGUMENT, // argument and expected say which
			CALL_ERROR_TOO_MANY_ARGUMENTS, // argument is the expected count
			CALL_ERROR_TOO_FEW_ARGUMENTS, // argument is the expected count
			CALL_ERROR_INSTANCE_IS_NULL,
		};
		Error error = CALL_OK;
		int argument = 0;
		Type expected = NIL;
	};

	// How deep hashing and comparing follow arrays and dictionaries nested
	// in each other; past it they stop, so a container holding itself
	// cannot exhaust the stack.
	enum {
		MAX_RECURSION_DEPTH = 100
	};

private:
	friend struct _VariantOps;
	friend struct _VariantCall;

	// The object slot: a raw pointer, plus a counted reference only when the
	// value was made from one (RefPtr or Ref).
	struct ObjData {
		Object *obj;
		RefPtr ref;
	};

	// Plain members only, so the payload can be copied as bytes; the handle
	// types are built in place in _mem.
	union Data {
		bool _bool;
		int64_t _int;
		double _real;
		Transform2D *_transform2d;
		::AABB *_aabb;
		Basis *_basis;
		Transform *_transform;
		void *_ptr;
		uint8_t _mem[sizeof(ObjData) > (sizeof(real_t) * 4) ? sizeof(ObjData) : (sizeof(real_t) * 4)];
	};

	Type type = NIL;
	Data _data;

	template <class T>
	_FORCE_INLINE_ T *_as() { return static_cast<T *>(static_cast<void *>(_data._mem)); }
	template <class T>
	_FORCE_INLINE_ const T *_as() const { return static_cast<const T *>(static_cast<const void *>(_data._mem)); }
	_FORCE_INLINE_ ObjData &_get_obj() { return *_as<ObjData>(); }
	_FORCE_INLINE_ const ObjData &_get_obj() const { return *_as<ObjData>(); }

	// Builds a copy of p_source's payload in r_data (not yet owned by any
	// value).
	// The type the copy has: Nil when its heap-held payload could not be had.
	static Type _copy_payload(Data &r_data, const Variant &p_source);
	// Releases the payload, then copies p_variant's in; safe when p_variant
	// lives inside the payload being released.
	void reference(const Variant &p_variant);

	template <class T>
	void _init_pool(const Vector<T> &p_from);

	// The text form. p_depth counts the containers around this value; once
	// the depth limit sets r_cut, every further container writes a short
	// placeholder, so a container holding itself prints in linear time.
	String _stringify(int p_depth, bool &r_cut) const;

	int32_t _to_int32() const;
	_FORCE_INLINE_ void _make_plain(Type p_type) {
		if (type > REAL) {
			clear();
		}
		type = p_type;
	}
	// Arrays and pooled arrays into DA, element by element; anything else
	// gives an empty DA.
	template <class DA>
	DA _convert_array_from_variant() const;

public:
	_FORCE_INLINE_ Type get_type() const { return type; }

	// --- Hot paths of interpreters ---
	// The payload of a bool, int or float value; only after the caller has
	// checked the type.
	_FORCE_INLINE_ bool _get_bool_unchecked() const { return _data._bool; }
	_FORCE_INLINE_ int64_t _get_int_unchecked() const { return _data._int; }
	_FORCE_INLINE_ double _get_real_unchecked() const { return _data._real; }
	// The held text, array or dictionary without a counted copy; only after
	// the caller has checked the type.
	_FORCE_INLINE_ const String &_get_string_unchecked() const { return *_as<String>(); }
	_FORCE_INLINE_ const Array &_get_array_unchecked() const { return *_as<Array>(); }
	_FORCE_INLINE_ const Dictionary &_get_dictionary_unchecked() const { return *_as<Dictionary>(); }
	// Becomes the bool, int or float in place, releasing a payload of any
	// other type first; the same as assigning a new value.
	_FORCE_INLINE_ void _set_bool(bool p_bool) {
		_make_plain(BOOL);
		_data._bool = p_bool;
	}
	_FORCE_INLINE_ void _set_int(int64_t p_int) {
		_make_plain(INT);
		_data._int = p_int;
	}
	_FORCE_INLINE_ void _set_real(double p_real) {
		_make_plain(REAL);
		_data._real = p_real;
	}
	// Assignment when both values hold nothing to count or release (Nil,
	// bool, int, float); false, and nothing done, otherwise.
	_FORCE_INLINE_ bool _assign_plain(const Variant &p_from) {
		if (type > REAL || p_from.type > REAL) {
			return false;
		}
		type = p_from.type;
		_data = p_from._data;
		return true;
	}
	// "Nil", "bool", "int", ...; the empty String outside the type range.
	static String get_type_name(Variant::Type p_type);

	// True for int and float values only.
	bool is_num() const { return type == INT || type == REAL; }
	// True for an object value holding a counted reference.
	bool is_ref() const;
	// The object held, or null: none is held, or the value holds no
	// reference and its object has been freed (the address is looked up
	// among the live objects before it is trusted).
	Object *get_validated_object() const;
	// True for the types whose copies see each other's changes: objects,
	// dictionaries and arrays.
	bool is_shared() const;
	// Kept for the bindings' static assignment; does nothing.
	void static_assign(const Variant &p_variant);

	// Releases the payload and becomes Nil. An object value drops its
	// pointer before its reference, so code run by the deletion sees Nil.
	void clear();
	// Starts loading the block a text, array or dictionary handle points
	// into, so a walk releasing many values overlaps their cache misses.
	// Only a hint: nothing is read.
	_FORCE_INLINE_ void _prefetch_payload() const {
		if (type == STRING || type == ARRAY || type == DICTIONARY) {
			__builtin_prefetch(*static_cast<void *const *>(static_cast<const void *>(_data._mem)));
		}
	}

	// --- Hashing and comparison ---

	// The 32-bit hash of hashed containers; values that hash_compare()
	// matches hash alike (+0.0, -0.0 and NaN hash as 0.0).
	uint32_t hash() const;
	// p_depth counts the containers around this value. Past the depth limit
	// r_cut is set and no container is entered again, so a container holding
	// itself (even several times) hashes in linear time.
	uint32_t recursive_hash(int p_depth, bool &r_cut) const;
	// The key equality of hashed containers: same type and content, floats
	// by float match (a NaN matches anything), else the == operator.
	bool hash_compare(const Variant &p_variant, int p_depth = 0) const;

	// Values of different types are unequal; otherwise the OP_EQUAL operator
	// (OP_NOT_EQUAL), with an unsupported pair answering false.
	bool operator==(const Variant &p_variant) const;
	bool operator!=(const Variant &p_variant) const;
	// Different types order by their type numbers; otherwise OP_LESS, with
	// an unsupported pair answering false.
	bool operator<(const Variant &p_variant) const;

	// Applies p_op. On success r_valid is true and r_ret holds the result;
	// an unsupported pair only clears r_valid and leaves r_ret alone. r_ret
	// may be one of the operands.
	static void evaluate(const Operator &p_op, const Variant &p_a, const Variant &p_b, Variant &r_ret, bool &r_valid);
	// "==", "+", "in", ...; a code outside the table reports an index error
	// and gives the empty String.
	static String get_operator_name(Operator p_op);
	// Whether p_key lies in this value: a substring, an element, a key or an
	// object's property. r_valid is cleared, and the answer is false, when
	// the type has no such test or the key does not fit it.
	bool in(const Variant &p_key, bool *r_valid = nullptr) const;

	// The zero of the value's type: Nil, false, 0, an empty container, a
	// zero vector, the identity transform, opaque black, an empty handle.
	bool is_zero() const;
	// The one of the type (true, 1, all-ones vectors and colours); for the
	// types without one, whenever the value is not zero.
	bool is_one() const;
	// Sets the value to its type's zero in place; the types whose zero is
	// not a plain value (Strings, heap transforms, handles, containers)
	// become Nil instead.
	void zero();
	// The truth value of conditions and logic operators: not is_zero().
	bool booleanize() const;

	// --- Conversions to native values ---
	// None fails: a value a target does not understand gives its neutral
	// value. The tables tell callers which source types a target accepts.

	static bool can_convert(Type p_type_from, Type p_type_to);
	static bool can_convert_strict(Type p_type_from, Type p_type_to);

	operator bool() const;
	operator signed int() const;
	operator unsigned int() const;
	operator signed short() const;
	operator unsigned short() const;
	operator signed char() const;
	operator unsigned char() const;
	operator long() const;
	operator unsigned long() const;
	operator long long() const;
	operator unsigned long long() const;
	operator wchar_t() const;
	operator float() const;
	operator double() const;
	// The text for people (not the text value syntax): "Null", "True",
	// "(1, 2)", "[1, [2, 3]]", "(a:2), (b:1)" for a dictionary, ...
	operator String() const;
	operator StringName() const;
	operator Vector2() const;
	operator Rect2() const;
	operator Vector3() const;
	operator Plane() const;
	operator ::AABB() const;
	operator Quat() const;
	operator Basis() const;
	operator Transform() const;
	operator Transform2D() const;
	operator Color() const;
	operator NodePath() const;
	operator RefPtr() const;
	operator RID() const;
	operator Object *() const;
	operator Node *() const;
	operator Control *() const;
	operator Dictionary() const;
	operator Array() const;
	operator PoolVector<uint8_t>() const;
	operator PoolVector<int>() const;
	operator PoolVector<float>() const;
	operator PoolVector<String>() const;
	operator PoolVector<Vector2>() const;
	operator PoolVector<Vector3>() const;
	operator PoolVector<Color>() const;
	operator PoolVector<Plane>() const;
	operator PoolVector<Face3>() const;
	operator Vector<Variant>() const;
	operator Vector<uint8_t>() const;
	operator Vector<int>() const;
	operator Vector<float>() const;
	operator Vector<String>() const;
	operator Vector<Vector2>() const;
	operator Vector<Vector3>() const;
	operator Vector<Color>() const;
	operator Vector<Plane>() const;
	operator Vector<RID>() const;
	operator IP_Address() const;
	// The int conversion.
	operator Margin() const;
	operator Orientation() const;

	// --- Call errors ---

	// "'Class::method': reason" for a failed call, "Call OK" for a
	// successful one. p_base must not be null; p_argptrs and p_argcount are
	// what the failed call received.
	static String get_call_error_text(Object *p_base, const StringName &p_method, const Variant **p_argptrs, int p_argcount, const CallError &p_error);

	// --- Built-in methods, constructors and constants ---
	// Calls a method of the value's type table (or the object's own method
	// on an Object value). Mutating methods change this value. r_ret is
	// written only when the call succeeds and may be this value itself.
	void call_ptr(const StringName &p_method, const Variant **p_args, int p_argcount, Variant *r_ret, CallError &r_error);
	// call_ptr with a result of its own; Nil on any error.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, CallError &r_error);
	// Up to five plain arguments, counted up to the first Nil; reports a
	// failed call itself and returns the call's result in every case.
	Variant call(const StringName &p_method, const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant());
	bool has_method(const StringName &p_method) const;
	// Appends one entry per method of the value's type.
	void get_method_list(List<MethodInfo> *p_list) const;
	// The static queries give the neutral result for an unknown type or name.
	static bool is_method_const(Variant::Type p_type, const StringName &p_method);
	// r_has_return is written only when the method exists.
	static Variant::Type get_method_return_type(Variant::Type p_type, const StringName &p_method, bool *r_has_return = nullptr);
	static Vector<Variant::Type> get_method_argument_types(Variant::Type p_type, const StringName &p_method);
	static Vector<StringName> get_method_argument_names(Variant::Type p_type, const StringName &p_method);
	static Vector<Variant> get_method_default_arguments(Variant::Type p_type, const StringName &p_method);
	// No arguments: the type's default; one: a copy or a conversion (strict
	// refuses what can_convert refuses); more: the typed constructor of that
	// argument count.
	static Variant construct(const Variant::Type p_type, const Variant **p_args, int p_argcount, CallError &r_error, bool p_strict = true);
	static void get_constructor_list(Variant::Type p_type, List<MethodInfo> *p_list);
	static void get_numeric_constants_for_type(Variant::Type p_type, List<StringName> *p_constants);
	static bool has_numeric_constant(Variant::Type p_type, const StringName &p_value);
	// -1 for an unknown name, 0 for a bad type; r_valid tells which.
	static int get_numeric_constant_value(Variant::Type p_type, const StringName &p_value, bool *r_valid = nullptr);

	// --- Keyed, indexed and named access ---
	// Subscripts and members of any value. r_valid tells whether the key
	// applied; a miss prints nothing, a read gives Nil and a write changes
	// nothing.

	// Integer indices count from the end when negative; String keys name
	// members.
	Variant get(const Variant &p_key, bool *r_valid = nullptr) const;
	void set(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	// Members by interned name; other types use the name as a String key.
	Variant get_named(const StringName &p_name, bool *r_valid = nullptr) const;
	void set_named(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	// Appends the members the value exposes.
	void get_property_list(List<PropertyInfo> *p_list) const;

	// --- Iteration ---
	// All state lives in the caller's iterator; r_valid false means the
	// value cannot be iterated (or an object's iteration methods failed).

	// Writes the first position; false when there is none.
	bool iter_init(Variant &r_iter, bool &r_valid) const;
	// Moves to the next position; false at the end.
	bool iter_next(Variant &r_iter, bool &r_valid) const;
	// The element at the position.
	Variant iter_get(const Variant &r_iter, bool &r_valid) const;

	// --- Interpolation and blending ---

	// The value p_c of the way from p_a (0) to p_b (1); discrete types give
	// p_a.
	static void interpolate(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst);
	// p_a plus p_b weighted by p_c; discrete types switch to p_b at 0.5.
	static void blend(const Variant &p_a, const Variant &p_b, float p_c, Variant &r_dst);

	// --- Construction from native values ---
	// Integers widen to 64 bits (unsigned ones by zero extension; 2^63 and
	// above read back negative); float widens to double. int64_t is long
	// here, so long and long long both have their own constructors.

	Variant(bool p_bool);
	Variant(signed int p_int);
	Variant(unsigned int p_int);
	Variant(long p_int);
	Variant(unsigned long p_int);
	Variant(long long p_int);
	Variant(unsigned long long p_int);
	Variant(signed short p_short);
	Variant(unsigned short p_short);
	Variant(signed char p_char);
	Variant(unsigned char p_char);
	Variant(float p_float);
	Variant(double p_double);
	Variant(const String &p_string);
	// Takes the text's storage over, leaving p_string empty.
	Variant(String &&p_string);
	// The name's text; the empty String for the empty name.
	Variant(const StringName &p_string);
	Variant(const char *const p_cstring);
	Variant(const CharType *p_wstring);
	Variant(const Vector2 &p_vector2);
	Variant(const Rect2 &p_rect2);
	Variant(const Vector3 &p_vector3);
	Variant(const Plane &p_plane);
	Variant(const ::AABB &p_aabb);
	Variant(const Quat &p_quat);
	Variant(const Basis &p_matrix);
	Variant(const Transform2D &p_transform);
	Variant(const Transform &p_transform);
	Variant(const Color &p_color);
	Variant(const NodePath &p_node_path);
	Variant(const RID &p_rid);
	// Holds no reference, even to a Reference: the value goes stale when
	// the object is freed.
	Variant(const Object *p_object);
	// Holds one counted reference to the object.
	Variant(const RefPtr &p_reference);
	Variant(const Dictionary &p_dictionary);
	Variant(const Array &p_array);
	Variant(const PoolVector<Plane> &p_array); // an Array of planes
	Variant(const PoolVector<uint8_t> &p_raw_array);
	Variant(const PoolVector<int> &p_int_array);
	Variant(const PoolVector<float> &p_real_array);
	Variant(const PoolVector<String> &p_string_array);
	Variant(const PoolVector<Vector2> &p_vector2_array);
	Variant(const PoolVector<Vector3> &p_vector3_array);
	Variant(const PoolVector<Color> &p_color_array);
	// Three vectors per face, in order.
	Variant(const PoolVector<Face3> &p_face_array);
	Variant(const Vector<Variant> &p_array);
	Variant(const Vector<uint8_t> &p_array);
	Variant(const Vector<int> &p_array);
	Variant(const Vector<float> &p_array);
	Variant(const Vector<String> &p_array);
	Variant(const Vector<Vector2> &p_array);
	Variant(const Vector<Vector3> &p_array);
	Variant(const Vector<Color> &p_array);
	Variant(const Vector<Plane> &p_array); // an Array of planes
	Variant(const Vector<RID> &p_array); // an Array of RIDs
	// The address's text.
	Variant(const IP_Address &p_address);

	// The value in the engine's text value syntax, as VariantWriter writes
	// it ("Vector2( 1, 2 )", a String quoted and escaped).
	String get_construct_string() const;

	typedef Object *(*ObjectConstruct)(const String &p_text, void *p_user_data);
	// Kept for the bindings: ignores the text and the callback, gives Nil.
	static void construct_from_string(const String &p_string, Variant &r_value, ObjectConstruct p_obj_construct = nullptr, void *p_construct_ud = nullptr);

	void operator=(const Variant &p_variant);
	Variant(const Variant &p_variant);
	// Moves take the payload over by its bytes and leave p_variant Nil.
	void operator=(Variant &&p_variant);
	Variant(Variant &&p_variant) :
			type(p_variant.type), _data(p_variant._data) { p_variant.type = NIL; }
	_FORCE_INLINE_ Variant() {}
	// Nil, bool, int and float own nothing: only other types need clear().
	_FORCE_INLINE_ ~Variant() {
		if (type > REAL) {
			clear();
		}
	}
};

// Fill and free the built-in method, constructor and constant tables; once
// each, at core start-up and shutdown.
void register_variant_methods();
void unregister_variant_methods();

// Argument and bind lists of up to five values, in order.
Vector<Variant> varray();
Vector<Variant> varray(const Variant &p_arg1);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4);
Vector<Variant> varray(const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5);

// p_text formatted by String::sprintf with the values up to the first Nil;
// a failed format reports and gives the empty String.
String vformat(const String &p_text, const Variant &p1 = Variant(), const Variant &p2 = Variant(), const Variant &p3 = Variant(), const Variant &p4 = Variant(), const Variant &p5 = Variant());

// The hash and key equality of containers keyed by values.
struct VariantHasher {
	static _FORCE_INLINE_ uint32_t hash(const Variant &p_variant) { return p_variant.hash(); }
};

struct VariantComparator {
	static _FORCE_INLINE_ bool compare(const Variant &p_lhs, const Variant &p_rhs) { return p_lhs.hash_compare(p_rhs); }
};

// A dictionary entry's key and value texts while its text form is built;
// ordered by the key text. Declared key first, so value is released first.
struct _VariantStrPair {
	String key;
	String value;

	bool operator<(const _VariantStrPair &p_pair) const { return key < p_pair.key; }
};

// Array::sort's order: OP_LESS, an unsupported pair answering false.
struct _ArrayVariantSort {
	_FORCE_INLINE_ bool operator()(const Variant &p_l, const Variant &p_r) const {
		bool valid = false;
		Variant res;
		Variant::evaluate(Variant::OP_LESS, p_l, p_r, res, valid);
		return valid && res.booleanize();
	}
};

// Array::sort_custom's order: the object's method, called with (a, b),
// answers whether a goes first; a failed call answers false.
struct _ArrayVariantSortCustom {
	Object *obj = nullptr;
	StringName func;

	bool operator()(const Variant &p_l, const Variant &p_r) const;
};

#endif // VARIANT_H
