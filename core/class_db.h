#ifndef CLASS_DB_H
#define CLASS_DB_H

// The registry of script-visible classes: one record per class with its
// parent, how it is instanced and the tables of its members. Static members
// only. Records never move (each map entry is allocated on its own), so a
// child keeps a pointer to its parent's record.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/object.h"
#include "core/set.h"
#include "core/string_db.h"

class MethodBind;
class RWLock;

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
		Object *(*creation_func)() = nullptr;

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

	// The record of a registered class for the registration family; reports
	// "Condition ' !t ' is true." when it is missing.
	static ClassInfo *_get_registered(const StringName &p_class);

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
		ClassInfo *t = _get_registered(T::get_class_name_static());
		if (t) {
			t->creation_func = &creator<T>;
			t->exposed = true;
			T::register_custom_data_to_otdb();
		}
		_global_unlock();
	}

	// Exposed, never instanced by name.
	template <class T>
	static void register_virtual_class() {
		_global_lock();
		T::initialize_class();
		ClassInfo *t = _get_registered(T::get_class_name_static());
		if (t) {
			t->exposed = true;
		}
		_global_unlock();
	}

	// Instanced through T's own create(), a platform factory.
	template <class T>
	static void register_custom_instance_class() {
		_global_lock();
		T::initialize_class();
		ClassInfo *t = _get_registered(T::get_class_name_static());
		if (t) {
			t->creation_func = &_create_ptr_func<T>;
			t->exposed = true;
		}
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

	// Appends the registered properties of the class (and, unless
	// p_no_inheritance, its ancestors'), each passed through the
	// validator's _validate_property when one is given.
	static void get_property_list(StringName p_class, List<PropertyInfo> *p_list, bool p_no_inheritance = false, const Object *p_validator = nullptr);

	// Creates the lock; before the first class is registered.
	static void init();
	// Forgets every class and deletes the lock.
	static void cleanup();
};

#endif // CLASS_DB_H
