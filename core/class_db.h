#ifndef CLASS_DB_H
#define CLASS_DB_H

// The registry of script-visible classes: one record per class with its
// parent, how it is instanced and the tables of its members. Static members
// only. Records never move (each map entry is allocated on its own), so a
// child keeps a pointer to its parent's record.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/method_bind.h"
#include "core/object.h"
#include "core/set.h"
#include "core/string_db.h"

class RWLock;

// A method's name and the names of its arguments, as D_METHOD writes them.
// May name fewer arguments than the method has, never more.
struct MethodDefinition {
	StringName name;
	Vector<StringName> args;

	MethodDefinition() {}
	MethodDefinition(const char *p_name) :
			name(p_name) {}
	MethodDefinition(const StringName &p_name) :
			name(p_name) {}
};

// The texts must live as long as the process: the names point at them.
MethodDefinition _d_method(const char *p_name, const char *const *p_args, int p_arg_count);

template <class... A>
MethodDefinition D_METHOD(const char *p_name, A... p_args) {
	static_assert(sizeof...(A) <= 13, "a method definition names at most 13 arguments");
	static_assert((std::is_convertible<A, const char *>::value && ...), "argument names are texts");
	const char *args[sizeof...(A) + 1] = { p_args..., nullptr };
	return _d_method(p_name, args, int(sizeof...(A)));
}

class ClassDB {
public:
	enum APIType {
		API_CORE,
		API_EDITOR,
		API_NONE,
	};

	// The accessors of one registered property.
	struct PropertySetGet {
		// Passed before the value to both accessors; -1 for none.
		int index = -1;
		StringName setter;
		StringName getter;
		// Into the class's method_map, not owned.
		MethodBind *setter_bind = nullptr;
		MethodBind *getter_bind = nullptr;
		Variant::Type type = Variant::NIL;
	};

	// Makes a new object of one class.
	typedef Object *(*CreationFunc)();

	struct ClassInfo {
		APIType api = API_CORE;
		// Null for a root class and for one whose parent was missing.
		ClassInfo *parent_info = nullptr;
		// Owned: deleted by cleanup.
		HashMap<StringName, MethodBind *, StringNameHasher> method_map;
		HashMap<StringName, int, StringNameHasher> constant_map;
		HashMap<StringName, MethodInfo, StringNameHasher> signal_map;
		List<PropertyInfo> property_list;
		HashMap<StringName, List<StringName>, StringNameHasher> enum_map;
		List<StringName> constant_order;
		List<StringName> method_order;
		Set<StringName> property_accessors;
		List<MethodInfo> virtual_methods;
		StringName category;
		HashMap<StringName, PropertySetGet, StringNameHasher> property_setget;
		StringName inherits;
		StringName name;
		bool disabled = false;
		bool exposed = false;
		CreationFunc creation_func = nullptr;

		ClassInfo() {}
	};

	// A new T through the engine allocator, post-initialised.
	template <class T>
	static Object *creator() {
		return memnew(T);
	}

private:
	static HashMap<StringName, ClassInfo, StringNameHasher> classes;
	static HashMap<StringName, StringName, StringNameHasher> compat_classes;
	static HashMap<StringName, StringName, StringNameHasher> resource_base_extensions;
	static APIType current_api;
	static RWLock *lock;

	template <class T>
	static Object *_create_ptr_func() {
		return T::create();
	}

	// Lock order: the global lock first, then the class database's lock.
	// Registration holds the global lock while it takes this one, so no
	// code here reports, prints or runs a caller's code under this lock.

	// The record of a registered class for the registration family; reports
	// "Condition ' !t ' is true." when it is missing.
	static ClassInfo *_get_registered(const StringName &p_class);
	// Makes a registered class exposed and, given a creation function,
	// instanceable; false, with _get_registered's report, when unknown.
	static bool _expose_class(const StringName &p_class, CreationFunc p_creation_func);
	// has_method without the lock, for callers that hold it.
	static bool _has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance);
	// p_property's accessor record for p_class or its nearest ancestor, found
	// under the read lock. Records never move or change once added, so it
	// stays valid after the lock is released, until cleanup.
	static const PropertySetGet *_get_setget(const StringName &p_class, const StringName &p_property);
	// The non-template part of bind_vararg_method, under the global lock.
	static MethodBind *_register_vararg_bind(uint32_t p_flags, const StringName &p_name, MethodBind *p_bind, const Vector<Variant> &p_default_args);

public:
	// Adds the record of p_class under p_inherits (empty for a root class).
	static void _add_class2(const StringName &p_class, const StringName &p_inherits);

	template <class T>
	static void _add_class() {
		_add_class2(T::get_class_name_static(), T::get_parent_class_name_static());
	}

	// Registers T (ancestors first), binds its methods once, and makes it
	// exposed and instanceable.
	template <class T>
	static void register_class() {
		_global_lock();
		T::initialize_class();
		if (_expose_class(T::get_class_name_static(), &creator<T>)) {
			T::register_custom_data_to_otdb();
		}
		_global_unlock();
	}

	// Exposed, never instanced by name.
	template <class T>
	static void register_virtual_class() {
		_global_lock();
		T::initialize_class();
		_expose_class(T::get_class_name_static(), nullptr);
		_global_unlock();
	}

	// Instanced through T's own create(), a platform factory.
	template <class T>
	static void register_custom_instance_class() {
		_global_lock();
		T::initialize_class();
		_expose_class(T::get_class_name_static(), &_create_ptr_func<T>);
		_global_unlock();
	}

	// A new object of the class (following a compatibility name when the
	// class itself cannot be made); null with a report on failure.
	static Object *instance(const StringName &p_class);
	static bool can_instance(const StringName &p_class);
	// Compatibility names do not count.
	static bool class_exists(const StringName &p_class);
	static StringName get_parent_class(const StringName &p_class);
	// As get_parent_class, silent for an unknown class.
	static StringName get_parent_class_nocheck(const StringName &p_class);
	// A class counts as its own ancestor.
	static bool is_parent_class(const StringName &p_class, const StringName &p_inherits);
	static void get_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes);
	// Sorted by name identity: stable within a run, not alphabetical.
	static void get_class_list(List<StringName> *p_classes);
	static APIType get_api_type(const StringName &p_class);
	// The API stamped on classes registered from now on.
	static void set_current_api(APIType p_api);
	static bool is_class_enabled(StringName p_class);
	static void set_class_enabled(StringName p_class, bool p_enable);
	static bool is_class_exposed(StringName p_class);
	static StringName get_category(const StringName &p_node);

	// An old class name that now instances p_current.
	static void add_compatibility_class(const StringName &p_class, const StringName &p_current);
	// Files with p_extension hold p_class resources; the first class wins.
	static void add_resource_base_extension(const StringName &p_extension, const StringName &p_class);
	static void get_resource_base_extensions(List<String> *p_extensions);
	// Extensions of p_class, its ancestors and its descendants.
	static void get_extensions_for_type(const StringName &p_class, List<String> *p_extensions);

	// --- Methods ---

	// Binds a member function under p_definition; the defaults belong to the
	// last arguments, given in argument order. Null when refused.
	template <class M, class... VarArgs>
	static MethodBind *bind_method(const MethodDefinition &p_definition, M p_method, VarArgs... p_defaults) {
		Variant defaults[sizeof...(VarArgs) + 1] = { Variant(p_defaults)..., Variant() };
		const Variant *default_ptrs[sizeof...(VarArgs) + 1];
		for (size_t i = 0; i <= sizeof...(VarArgs); i++) {
			default_ptrs[i] = &defaults[i];
		}
		MethodBind *bind = create_method_bind(p_method);
		return bind_methodfi(METHOD_FLAGS_DEFAULT, bind, p_definition, default_ptrs, int(sizeof...(VarArgs)));
	}

	// Registers p_bind (taking ownership) in the class that declares its
	// member; the defaults come in argument order and are stored reversed.
	// Null, with p_bind destroyed, when refused.
	static MethodBind *bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition, const Variant **p_defs, int p_defcount);

	// Binds a member that checks its own argument list. The defaults are
	// stored as given (last argument first). Null when refused.
	template <class T>
	static MethodBind *bind_vararg_method(uint32_t p_flags, StringName p_name, Variant (T::*p_method)(const Variant **, int, Variant::CallError &), const MethodInfo &p_info = MethodInfo(), const Vector<Variant> &p_default_args = Vector<Variant>()) {
		_global_lock();
		MethodBind *bind = create_vararg_method_bind(p_method, p_info);
		bind = _register_vararg_bind(p_flags, p_name, bind, p_default_args);
		_global_unlock();
		return bind;
	}

	// The binding in the class or its nearest ancestor that has one.
	static MethodBind *get_method(StringName p_class, StringName p_name);
	static bool has_method(StringName p_class, StringName p_method, bool p_no_inheritance = false);
	// From the class up: each class's virtual methods, then its bindings in
	// binding order, defaults in argument order.
	static void get_method_list(StringName p_class, List<MethodInfo> *p_methods, bool p_no_inheritance = false, bool p_exclude_from_properties = false);
	// Replaces the flags of the class's own binding.
	static void set_method_flags(StringName p_class, StringName p_method, int p_flags);
	// Lists a method that scripts may implement.
	static void add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual = true);
	static void get_virtual_methods(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance = false);

	// --- Properties ---

	// A property written through p_setter and read through p_getter (either
	// may be empty); an index >= 0 is passed to both before the value.
	static void add_property(StringName p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index = -1);
	static void add_property_group(StringName p_class, const String &p_name, const String &p_prefix = "");
	// Appends the registered properties of the class (and, unless
	// p_no_inheritance, its ancestors'), each passed through the
	// validator's _validate_property when one is given.
	static void get_property_list(StringName p_class, List<PropertyInfo> *p_list, bool p_no_inheritance = false, const Object *p_validator = nullptr);
	// Writes a registered property of the object's class chain: true when
	// the chain knows the name; r_valid tells whether the write worked.
	static bool set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid = nullptr);
	// Reads a registered property, or a constant of that name.
	static bool get_property(Object *p_object, const StringName &p_property, Variant &r_value);
	static int get_property_index(const StringName &p_class, const StringName &p_property, bool *r_is_valid = nullptr);
	static Variant::Type get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid = nullptr);
	static StringName get_property_setter(StringName p_class, const StringName &p_property);
	static StringName get_property_getter(StringName p_class, const StringName &p_property);
	static bool has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance = false);

	// --- Signals ---

	static void add_signal(StringName p_class, const MethodInfo &p_signal);
	static bool has_signal(StringName p_class, StringName p_signal);
	static bool get_signal(StringName p_class, StringName p_signal, MethodInfo *r_signal);
	static void get_signal_list(StringName p_class, List<MethodInfo> *p_signals, bool p_no_inheritance = false);

	// --- Constants and enumerations ---

	// p_enum is empty for a constant outside any enumeration; a dotted
	// "Class.Enum" files under "Enum".
	static void bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant);
	static int get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success = nullptr);
	static void get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance = false);
	static StringName get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance = false);
	static void get_enum_list(const StringName &p_class, List<StringName> *p_enums, bool p_no_inheritance = false);
	static void get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName> *p_constants, bool p_no_inheritance = false);

	// --- API hash ---

	// A fingerprint of everything scripts and native libraries see of the
	// exposed classes of p_api. It leaves the process, so it is fixed bit
	// for bit.
	static uint64_t get_api_hash(APIType p_api);
	// get_api_hash's step for one class: mixes the record into p_hash.
	static uint64_t _mix_class_api_hash(const ClassInfo &p_class, uint64_t p_hash);

	// Creates the lock; before the first class is registered.
	static void init();
	// Forgets every class and deletes the lock.
	static void cleanup();
};

// --- Binding macros, for _bind_methods ---

#define DEFVAL(m_defval) (m_defval)

#define BIND_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_name_static(), StringName(), #m_constant, m_constant);

// Files the constant under its enumeration (VARIANT_ENUM_CAST names it).
#define BIND_ENUM_CONSTANT(m_constant) \
	ClassDB::bind_integer_constant(get_class_name_static(), __constant_get_enum_name(m_constant, #m_constant), #m_constant, m_constant);

#define ADD_SIGNAL(m_signal) ClassDB::add_signal(get_class_name_static(), m_signal)
#define ADD_PROPERTY(m_property, m_setter, m_getter) ClassDB::add_property(get_class_name_static(), m_property, _scs_create(m_setter), _scs_create(m_getter))
#define ADD_PROPERTYI(m_property, m_setter, m_getter, m_index) ClassDB::add_property(get_class_name_static(), m_property, _scs_create(m_setter), _scs_create(m_getter), m_index)
#define ADD_GROUP(m_name, m_prefix) ClassDB::add_property_group(get_class_name_static(), m_name, m_prefix)

#endif // CLASS_DB_H
