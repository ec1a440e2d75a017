#ifndef VARIANT_CALL_H
#define VARIANT_CALL_H

// The built-in method, constructor and constant tables behind
// Variant::call and Variant::construct. Private to the variant_call*.cpp
// files: everyone else goes through Variant.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/map.h"
#include "core/variant.h"

struct _VariantCall {
	// Writes the result into r_ret (a local of the dispatcher) and works on
	// p_self, the caller's own value. Called only with every declared
	// argument present and convertible.
	typedef void (*MethodThunk)(Variant &r_ret, Variant &p_self, const Variant **p_args);
	typedef void (*ConstructorThunk)(Variant &r_ret, const Variant **p_args);

	struct Arg {
		StringName name;
		Variant::Type type = Variant::NIL;
		Arg() {}
		Arg(Variant::Type p_type, const StringName &p_name) :
				name(p_name), type(p_type) {}
	};

	struct FuncData {
		int argument_count = 0;
		Vector<Variant> default_arguments;
		Vector<Variant::Type> argument_types;
		Vector<StringName> argument_names;
		Variant::Type return_type = Variant::NIL;
		bool is_const = false;
		bool has_return = false;
		MethodThunk func = nullptr;
	};

	struct TypeFunc {
		// Ordered for the method lists.
		Map<StringName, FuncData> method_map;
		// The same entries for calls: hashed, as a Map walk showed in
		// every script call of a built-in method; about one per bucket.
		HashMap<StringName, const FuncData *, StringNameHasher, HashMapComparatorDefault<StringName>, 3, 1> lookup;
	};

	struct ConstructData {
		int argument_count = 0;
		Vector<Variant::Type> argument_types;
		Vector<String> argument_names;
		ConstructorThunk func = nullptr;
	};

	struct ConstructFunc {
		List<ConstructData> constructor_list;
	};

	struct ConstantData {
		Map<StringName, int> value_map;
		List<StringName> name_order;
	};

	static TypeFunc *type_funcs;
	static ConstructFunc *construct_funcs;
	static ConstantData *constant_data;

	static void addfunc(bool p_const, Variant::Type p_type, Variant::Type p_return, bool p_has_return, const StringName &p_name, MethodThunk p_func, const Vector<Variant> &p_defaults, const Arg &p_argtype1 = Arg(), const Arg &p_argtype2 = Arg(), const Arg &p_argtype3 = Arg(), const Arg &p_argtype4 = Arg(), const Arg &p_argtype5 = Arg());
	static void add_constructor(ConstructorThunk p_func, const Variant::Type p_type, const String &p_name1 = String(), const Variant::Type p_type1 = Variant::NIL, const String &p_name2 = String(), const Variant::Type p_type2 = Variant::NIL, const String &p_name3 = String(), const Variant::Type p_type3 = Variant::NIL, const String &p_name4 = String(), const Variant::Type p_type4 = Variant::NIL);
	static void add_constant(Variant::Type p_type, const StringName &p_name, int p_value);

	// The per-family row registrations, in table order.
	static void register_string_methods();
	static void register_container_methods();
	static void register_pool_methods();
	static void register_math_methods();

	// The value stored in a Variant known to hold a T.
	template <class T>
	static T &self(Variant &p_self) { return *p_self._as<T>(); }
};

template <>
inline Transform2D &_VariantCall::self<Transform2D>(Variant &p_self) { return *p_self._data._transform2d; }
template <>
inline ::AABB &_VariantCall::self<::AABB>(Variant &p_self) { return *p_self._data._aabb; }
template <>
inline Basis &_VariantCall::self<Basis>(Variant &p_self) { return *p_self._data._basis; }
template <>
inline Transform &_VariantCall::self<Transform>(Variant &p_self) { return *p_self._data._transform; }

// --- Row helpers ---

#define VC_SELF(m_type) (_VariantCall::self<m_type>(p_self))

// Forwarding thunks: each argument goes through the Variant conversion to
// its declared type, the operation runs on the caller's own payload.
#define VCALL_R0(m_type, m_method) \
	static void _call_##m_type##_##m_method(Variant &r_ret, Variant &p_self, const Variant **) { r_ret = VC_SELF(m_type).m_method(); }
#define VCALL_R1(m_type, m_method, m_a1) \
	static void _call_##m_type##_##m_method(Variant &r_ret, Variant &p_self, const Variant **p_args) { r_ret = VC_SELF(m_type).m_method(m_a1(*p_args[0])); }
#define VCALL_R2(m_type, m_method, m_a1, m_a2) \
	static void _call_##m_type##_##m_method(Variant &r_ret, Variant &p_self, const Variant **p_args) { r_ret = VC_SELF(m_type).m_method(m_a1(*p_args[0]), m_a2(*p_args[1])); }
#define VCALL_R3(m_type, m_method, m_a1, m_a2, m_a3) \
	static void _call_##m_type##_##m_method(Variant &r_ret, Variant &p_self, const Variant **p_args) { r_ret = VC_SELF(m_type).m_method(m_a1(*p_args[0]), m_a2(*p_args[1]), m_a3(*p_args[2])); }
#define VCALL_V0(m_type, m_method) \
	static void _call_##m_type##_##m_method(Variant &, Variant &p_self, const Variant **) { VC_SELF(m_type).m_method(); }
#define VCALL_V1(m_type, m_method, m_a1) \
	static void _call_##m_type##_##m_method(Variant &, Variant &p_self, const Variant **p_args) { VC_SELF(m_type).m_method(m_a1(*p_args[0])); }
#define VCALL_V2(m_type, m_method, m_a1, m_a2) \
	static void _call_##m_type##_##m_method(Variant &, Variant &p_self, const Variant **p_args) { VC_SELF(m_type).m_method(m_a1(*p_args[0]), m_a2(*p_args[1])); }

// Arguments declared "any" arrive as the Variant itself.
#define VARG(m_v) (m_v)
#define VOBJ(m_v) ((Object *)(m_v))
#define VNAME(m_v) StringName(m_v)

// Registration: const flag, receiver type, return type (NIL for "any"),
// has-return flag, then defaults and argument declarations.
#define VC_ADD(m_const, m_vtype, m_ret, m_has_ret, m_class, m_method, m_defs, ...) \
	_VariantCall::addfunc(m_const, Variant::m_vtype, Variant::m_ret, m_has_ret, #m_method, _call_##m_class##_##m_method, m_defs, ##__VA_ARGS__)
// Const rows that return a value.
#define VC_ADDR(m_vtype, m_ret, m_class, m_method, m_defs, ...) VC_ADD(true, m_vtype, m_ret, true, m_class, m_method, m_defs, ##__VA_ARGS__)
#define ARG(m_type, m_name) _VariantCall::Arg(Variant::m_type, m_name)

#endif // VARIANT_CALL_H
