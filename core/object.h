#ifndef OBJECT_H
#define OBJECT_H

// Object, the root of every script-visible class: its identity, lifecycle,
// class declaration and notifications; ObjectDB, the registry of live
// objects; and PropertyInfo and MethodInfo, the descriptions through which
// the object model describes itself.

#include "core/hash_map.h"
#include "core/list.h"
#include "core/os/mutex.h"
#include "core/ref_ptr.h"
#include "core/safe_refcount.h"
#include "core/set.h"
#include "core/string_db.h"
#include "core/variant.h"
#include "core/vmap.h"

class Object;
class RWLock;
class Script;
class ScriptInstance;

// The five optional arguments of the fixed-argument call forms. Counting
// stops at the first Nil, so a Nil can only be passed through the array
// forms.
#define VARIANT_ARG_MAX 5
#define VARIANT_ARG_DECLARE const Variant &p_arg1 = Variant(), const Variant &p_arg2 = Variant(), const Variant &p_arg3 = Variant(), const Variant &p_arg4 = Variant(), const Variant &p_arg5 = Variant()
#define VARIANT_ARG_LIST const Variant &p_arg1, const Variant &p_arg2, const Variant &p_arg3, const Variant &p_arg4, const Variant &p_arg5
#define VARIANT_ARG_PASS p_arg1, p_arg2, p_arg3, p_arg4, p_arg5
#define VARIANT_ARGPTRS const Variant *argptr[VARIANT_ARG_MAX] = { &p_arg1, &p_arg2, &p_arg3, &p_arg4, &p_arg5 };

// How many of the VARIANT_ARG_MAX values of a fixed-argument form are
// passed: those before the first Nil.
inline int variant_arg_count(const Variant *const *p_args) {
	int argc = 0;
	while (argc < VARIANT_ARG_MAX && p_args[argc]->get_type() != Variant::NIL) {
		argc++;
	}
	return argc;
}

// --- Descriptions ---

// How a property is meant to be edited. The numbers are stored in scenes and
// handed to scripts: never renumber.
enum PropertyHint {
	PROPERTY_HINT_NONE,
	PROPERTY_HINT_RANGE,
	PROPERTY_HINT_EXP_RANGE,
	PROPERTY_HINT_ENUM,
	PROPERTY_HINT_EXP_EASING,
	PROPERTY_HINT_LENGTH,
	PROPERTY_HINT_FRAME_INDEX,
	PROPERTY_HINT_KEY_ACCEL,
	PROPERTY_HINT_FLAGS,
	PROPERTY_HINT_LAYERS_2D_RENDER,
	PROPERTY_HINT_LAYERS_2D_PHYSICS,
	PROPERTY_HINT_LAYERS_3D_RENDER,
	PROPERTY_HINT_LAYERS_3D_PHYSICS,
	PROPERTY_HINT_FILE,
	PROPERTY_HINT_DIR,
	PROPERTY_HINT_GLOBAL_FILE,
	PROPERTY_HINT_GLOBAL_DIR,
	PROPERTY_HINT_RESOURCE_TYPE,
	PROPERTY_HINT_MULTILINE_TEXT,
	PROPERTY_HINT_COLOR_NO_ALPHA,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSY,
	PROPERTY_HINT_IMAGE_COMPRESS_LOSSLESS,
	PROPERTY_HINT_OBJECT_ID, // an instance id; no script-visible constant
	PROPERTY_HINT_MAX,
};

// Bits of PropertyInfo::usage.
enum PropertyUsageFlags {
	PROPERTY_USAGE_STORAGE = 1,
	PROPERTY_USAGE_EDITOR = 2,
	PROPERTY_USAGE_NETWORK = 4,
	PROPERTY_USAGE_EDITOR_HELPER = 8,
	PROPERTY_USAGE_CHECKABLE = 16,
	PROPERTY_USAGE_CHECKED = 32,
	PROPERTY_USAGE_INTERNATIONALIZED = 64,
	PROPERTY_USAGE_GROUP = 128,
	PROPERTY_USAGE_CATEGORY = 256,
	PROPERTY_USAGE_STORE_IF_NONZERO = 512,
	PROPERTY_USAGE_STORE_IF_NONONE = 1024,
	PROPERTY_USAGE_NO_INSTANCE_STATE = 2048,
	PROPERTY_USAGE_RESTART_IF_CHANGED = 4096,
	PROPERTY_USAGE_SCRIPT_VARIABLE = 8192,
	// Store an object-typed property even when it holds no object; no script constant.
	PROPERTY_USAGE_KEEP_NULL = 16384,
	// A script property the placeholder instance holds no value of its own for; no script constant.
	PROPERTY_USAGE_AT_SCRIPT_DEFAULT = 1 << 17,
	// An integer of the enumeration that class_name names.
	PROPERTY_USAGE_ENUM_CLASS = 1 << 18,
	// Type NIL stands for any value.
	PROPERTY_USAGE_NIL_IS_ANY = 1 << 19,
	// A stored property kept out of editing lists; scripts have no constant for it.
	PROPERTY_USAGE_INTERNAL = 1 << 20,
	// A resource held here is duplicated for a copy of the object, not shared.
	PROPERTY_USAGE_COPY_RESOURCE_ON_DUPLICATE = 1 << 21,

	PROPERTY_USAGE_DEFAULT = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_EDITOR | PROPERTY_USAGE_NETWORK,
	PROPERTY_USAGE_DEFAULT_INTL = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_INTERNATIONALIZED,
	PROPERTY_USAGE_NOEDITOR = PROPERTY_USAGE_STORAGE | PROPERTY_USAGE_NETWORK,
};

// Bits of a method's flags.
enum MethodFlags {
	METHOD_FLAG_NORMAL = 1,
	METHOD_FLAG_EDITOR = 2,
	METHOD_FLAG_NOSCRIPT = 4,
	METHOD_FLAG_CONST = 8,
	METHOD_FLAG_REVERSE = 16,
	METHOD_FLAG_VIRTUAL = 32,
	METHOD_FLAG_FROM_SCRIPT = 64,
	// Set by the class database's method lists for vararg bindings.
	METHOD_FLAG_VARARG = 128,
	METHOD_FLAGS_DEFAULT = METHOD_FLAG_NORMAL,
};

// One property, argument or result. Its Dictionary form is stored data
// (visual scripts, native libraries): the keys and their order are fixed.
struct PropertyInfo {
	Variant::Type type = Variant::NIL;
	String name;
	// The class of an object value, or the enumeration of an enumerated int.
	StringName class_name;
	PropertyHint hint = PROPERTY_HINT_NONE;
	String hint_string;
	uint32_t usage = PROPERTY_USAGE_DEFAULT;

	// Keys "name", "class_name", "type", "hint", "hint_string", "usage".
	operator Dictionary() const;
	// Reads the keys present over a default description; class_name is
	// taken as stored (no resource-type rule).
	static PropertyInfo from_dict(const Dictionary &p_dict);

	PropertyInfo() {}
	// With PROPERTY_HINT_RESOURCE_TYPE the class name is the hint string and
	// p_class_name is ignored.
	PropertyInfo(Variant::Type p_type, const String &p_name = String(), PropertyHint p_hint = PROPERTY_HINT_NONE, const String &p_hint_string = String(), uint32_t p_usage = PROPERTY_USAGE_DEFAULT, const StringName &p_class_name = StringName());

	// By name alone.
	bool operator<(const PropertyInfo &p_info) const { return name < p_info.name; }
};

// One Dictionary per description, in list order.
Array convert_property_list(const List<PropertyInfo> *p_list);

// One method or signal. Default values run first defaulted argument first,
// the opposite of a MethodBind's order.
struct MethodInfo {
	String name;
	List<PropertyInfo> arguments;
	Vector<Variant> default_arguments;
	PropertyInfo return_info;
	uint32_t flags = METHOD_FLAG_NORMAL;
	int id = 0;

	// Keys "name", "args", "default_args", "flags", "id", "return".
	operator Dictionary() const;
	// Reads the keys present over MethodInfo(); the id is not read.
	static MethodInfo from_dict(const Dictionary &p_dict);

	// By id, then by name.
	bool operator<(const MethodInfo &p_method) const { return id == p_method.id ? (name < p_method.name) : (id < p_method.id); }

	MethodInfo() {}
	MethodInfo(const String &p_name);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
	MethodInfo(Variant::Type ret);
	MethodInfo(Variant::Type ret, const String &p_name);
	MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4);
	MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5);
};

// --- Class declaration ---

// Declares a script-visible class m_class derived from m_inherits: its name,
// its identity marker, its registration with the class database on first
// use, and the chains that pass property access, property lists and
// notifications level by level. A level's own _set, _get,
// _get_property_list and _notification (never virtual) run only when that
// class declares them: the chains compare member-function pointers with the
// parent's. Each level keeps its own class-name cache, so while a level's
// destructor runs the object answers that level's name.
#define ZVCLASS(m_class, m_inherits)                                                                                                  \
private:                                                                                                                              \
	mutable StringName class_name_cache;                                                                                              \
                                                                                                                                      \
public:                                                                                                                               \
	virtual String get_class() const override { return String(#m_class); }                                                          \
	virtual const StringName *_get_class_namev() const override {                                                                     \
		if (class_name_cache == StringName()) {                                                                                       \
			class_name_cache = _scs_create(#m_class);                                                                                 \
		}                                                                                                                             \
		return &class_name_cache;                                                                                                     \
	}                                                                                                                                 \
	static _FORCE_INLINE_ void *get_class_ptr_static() {                                                                              \
		static int ptr;                                                                                                               \
		return &ptr;                                                                                                                  \
	}                                                                                                                                 \
	static _FORCE_INLINE_ String get_class_name_static() { return String(#m_class); }                                                \
	static _FORCE_INLINE_ String get_parent_class_name_static() { return m_inherits::get_class_name_static(); }                      \
	virtual bool is_class(const String &p_class) const override { return (p_class == (#m_class)) ? true : m_inherits::is_class(p_class); } \
	virtual bool is_class_ptr(void *p_ptr) const override { return (p_ptr == get_class_ptr_static()) ? true : m_inherits::is_class_ptr(p_ptr); } \
	static void initialize_class() {                                                                                                  \
		static bool initialized = false;                                                                                              \
		if (__atomic_load_n(&initialized, __ATOMIC_ACQUIRE)) {                                                                        \
			return;                                                                                                                   \
		}                                                                                                                             \
		/* The first object of a class may be made on any thread. */                                                                \
		_global_lock();                                                                                                               \
		if (!initialized) {                                                                                                           \
			m_inherits::initialize_class();                                                                                           \
			_add_class_to_classdb(get_class_name_static(), get_parent_class_name_static());                                           \
			if (m_class::_get_bind_methods() != m_inherits::_get_bind_methods()) {                                                    \
				_bind_methods();                                                                                                      \
			}                                                                                                                         \
			__atomic_store_n(&initialized, true, __ATOMIC_RELEASE);                                                                   \
		}                                                                                                                             \
		_global_unlock();                                                                                                             \
	}                                                                                                                                 \
                                                                                                                                      \
protected:                                                                                                                            \
	virtual void _initialize_classv() override { initialize_class(); }                                                              \
	static _FORCE_INLINE_ bool (Object::*_get_get())(const StringName &, Variant &) const {                                           \
		return (bool(Object::*)(const StringName &, Variant &) const) & m_class::_get;                                                \
	}                                                                                                                                 \
	virtual bool _getv(const StringName &p_name, Variant &r_ret) const override {                                                     \
		if (m_class::_get_get() != m_inherits::_get_get()) {                                                                          \
			if (_get(p_name, r_ret)) {                                                                                                \
				return true;                                                                                                          \
			}                                                                                                                         \
		}                                                                                                                             \
		return m_inherits::_getv(p_name, r_ret);                                                                                      \
	}                                                                                                                                 \
	static _FORCE_INLINE_ bool (Object::*_get_set())(const StringName &, const Variant &) {                                           \
		return (bool(Object::*)(const StringName &, const Variant &)) & m_class::_set;                                                \
	}                                                                                                                                 \
	virtual bool _setv(const StringName &p_name, const Variant &p_property) override {                                                \
		if (m_inherits::_setv(p_name, p_property)) {                                                                                  \
			return true;                                                                                                              \
		}                                                                                                                             \
		if (m_class::_get_set() != m_inherits::_get_set()) {                                                                          \
			return _set(p_name, p_property);                                                                                          \
		}                                                                                                                             \
		return false;                                                                                                                 \
	}                                                                                                                                 \
	static _FORCE_INLINE_ void (Object::*_get_get_property_list())(List<PropertyInfo> *) const {                                      \
		return (void(Object::*)(List<PropertyInfo> *) const) & m_class::_get_property_list;                                           \
	}                                                                                                                                 \
	virtual void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const override {                                    \
		if (!p_reversed) {                                                                                                            \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                                      \
		}                                                                                                                             \
		p_list->push_back(PropertyInfo(Variant::NIL, get_class_name_static(), PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY)); \
		_get_property_list_from_classdb(get_class_name_static(), p_list, true, this);                                                 \
		if (m_class::_get_get_property_list() != m_inherits::_get_get_property_list()) {                                              \
			_get_property_list(p_list);                                                                                               \
		}                                                                                                                             \
		if (p_reversed) {                                                                                                             \
			m_inherits::_get_property_listv(p_list, p_reversed);                                                                      \
		}                                                                                                                             \
	}                                                                                                                                 \
	static _FORCE_INLINE_ void (Object::*_get_notification())(int) {                                                                  \
		return (void(Object::*)(int)) & m_class::_notification;                                                                       \
	}                                                                                                                                 \
	virtual void _notificationv(int p_notification, bool p_reversed) override {                                                       \
		if (!p_reversed) {                                                                                                            \
			m_inherits::_notificationv(p_notification, p_reversed);                                                                   \
		}                                                                                                                             \
		if (m_class::_get_notification() != m_inherits::_get_notification()) {                                                        \
			_notification(p_notification);                                                                                            \
		}                                                                                                                             \
		if (p_reversed) {                                                                                                             \
			m_inherits::_notificationv(p_notification, p_reversed);                                                                   \
		}                                                                                                                             \
	}                                                                                                                                 \
	static _FORCE_INLINE_ void (*_get_bind_methods())() {                                                                             \
		return &m_class::_bind_methods;                                                                                               \
	}                                                                                                                                 \
                                                                                                                                      \
private:

// Fixes the type name that resource savers write for m_class and every
// class below it.
#define OBJ_SAVE_TYPE(m_class)                                      \
public:                                                             \
	virtual String get_save_class() const override { return #m_class; } \
                                                                    \
private:

// --- Object ---

class Object {
public:
	enum ConnectFlags {
		CONNECT_DEFERRED = 1,
		CONNECT_PERSIST = 2,
		CONNECT_ONESHOT = 4,
	};

	enum {
		NOTIFICATION_POSTINITIALIZE = 0,
		NOTIFICATION_PREDELETE = 1,
	};

	// Binding slots, one per script language index.
	enum {
		MAX_SCRIPT_INSTANCE_BINDINGS = 8,
	};

	// One signal connection; a copy sits in the source's slot and another
	// in the target's incoming list.
	struct Connection {
		Object *source = nullptr;
		StringName signal;
		Object *target = nullptr;
		StringName method;
		uint32_t flags = 0;
		Vector<Variant> binds;

		// Source address, signal, target address, method.
		bool operator<(const Connection &p_conn) const;
		// Keys "source", "signal", "target", "method", "flags", "binds".
		operator Variant() const;
		Connection() {}
		Connection(const Variant &p_variant);
	};

private:
	struct Signal {
		// The key of a slot; slots run in this order.
		struct Target {
			ObjectID target_id = 0;
			StringName method;

			bool operator<(const Target &p_target) const { return (target_id == p_target.target_id) ? (method < p_target.method) : (target_id < p_target.target_id); }

			Target(const ObjectID &p_id, const StringName &p_method) :
					target_id(p_id),
					method(p_method) {}
			Target() {}
		};

		struct Slot {
			Connection connection;
			// The copy in the target's incoming_connections.
			List<Connection>::Element *incoming_entry = nullptr;
		};

		// Named only for user signals.
		MethodInfo declaration;
		VMap<Target, Slot> slot_map;
	};

	HashMap<StringName, Signal> signal_map;
	List<Connection> incoming_connections;
	// Raised while the object runs a call or emits; "free" waits for 1.
	SafeRefCount lock_count;
	bool block_signals = false;
	// 1 once _predelete ran, 2 once the destructor unregistered the object.
	int predelete_state = 0;
	Set<Object *> change_receptors;
	ObjectID instance_id = 0;
	bool can_translate = true;
	// Owned.
	ScriptInstance *script_instance = nullptr;
	RefPtr script;
	Dictionary metadata;
	mutable StringName class_name_cache;
	// The most derived level's cache; set after construction, cleared before
	// the destructors run.
	mutable const StringName *class_name_ptr = nullptr;
	void *script_instance_bindings[MAX_SCRIPT_INSTANCE_BINDINGS];
	bool queued_for_deletion = false;

	void _postinitialize();
	bool _predelete();
	friend void postinitialize_handler(Object *p_object);
	friend bool predelete_handler(Object *p_object);
	// The scene tree marks the objects it queues for deferred deletion.
	friend class SceneTree;

	// The destructor's signal duty: both ends of every connection go.
	void _disconnect_all_signals();
	// The attached script when it is a Script; null otherwise.
	Script *_get_script_object() const;
	// Whether an attached Script declares the signal.
	bool _script_has_signal(const StringName &p_signal) const;
	// Appends the signals an attached Script declares.
	void _get_script_signal_list(List<MethodInfo> *p_signals) const;

	// Keeps lock_count raised for one call or emission, so a script's
	// "free" cannot delete the object under it. Raised only while non-zero,
	// lowered unconditionally.
	class CallLock {
		Object *object;

	public:
		explicit CallLock(Object *p_object) :
				object(p_object) { object->lock_count.ref(); }
		~CallLock() { object->lock_count.unref(); }
		CallLock(const CallLock &) = delete;
		CallLock &operator=(const CallLock &) = delete;
	};

	Object(const Object &) = delete;
	Object &operator=(const Object &) = delete;

protected:
	virtual void _initialize_classv() { initialize_class(); }
	virtual bool _setv(const StringName &p_name, const Variant &p_property) { return false; }
	virtual bool _getv(const StringName &p_name, Variant &r_property) const { return false; }
	virtual void _get_property_listv(List<PropertyInfo> *p_list, bool p_reversed) const {}
	virtual void _notificationv(int p_notification, bool p_reversed) {}

	// Object's own hooks: nothing handled, nothing listed.
	bool _set(const StringName &p_name, const Variant &p_property) { return false; }
	bool _get(const StringName &p_name, Variant &r_property) const { return false; }
	void _get_property_list(List<PropertyInfo> *p_list) const {}
	void _notification(int p_notification) {}
	static void _bind_methods();

	static _FORCE_INLINE_ bool (Object::*_get_get())(const StringName &, Variant &) const { return &Object::_get; }
	static _FORCE_INLINE_ bool (Object::*_get_set())(const StringName &, const Variant &) { return &Object::_set; }
	static _FORCE_INLINE_ void (Object::*_get_get_property_list())(List<PropertyInfo> *) const { return &Object::_get_property_list; }
	static _FORCE_INLINE_ void (Object::*_get_notification())(int) { return &Object::_notification; }
	static _FORCE_INLINE_ void (*_get_bind_methods())() { return &Object::_bind_methods; }

	// The class database calls of the class declaration, out of line so this
	// header stays free of the class database.
	static void _add_class_to_classdb(const StringName &p_class, const StringName &p_inherits);
	static void _get_property_list_from_classdb(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator);

	// Change-receptor hook; nothing calls it with a change yet.
	virtual void _changed_callback(Object *p_changed, const char *p_prop);

	// The script-facing forms bound by _bind_methods.
	void _set_bind(const String &p_name, const Variant &p_value);
	Variant _get_bind(const String &p_name) const;
	void _set_indexed_bind(const NodePath &p_name, const Variant &p_value);
	Variant _get_indexed_bind(const NodePath &p_name) const;
	Array _get_property_list_bind() const;
	Array _get_method_list_bind() const;
	PoolVector<String> _get_meta_list_bind() const;
	void _add_user_signal(const String &p_name, const Array &p_args = Array());
	bool _has_user_signal(const StringName &p_name) const;
	Array _get_signal_list() const;
	Array _get_signal_connection_list(const String &p_signal) const;
	Array _get_incoming_connections() const;
	// Vararg bodies: the first argument is the name, as a String.
	Variant _emit_signal(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _call_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	Variant _call_deferred_bind(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Reports an argument error of a multilevel call; false when the method
	// was simply missing.
	static bool _test_call_error(const StringName &p_method, const Variant::CallError &p_error);

public:
	// Fills this level's class-name cache on first use; returns the entry.
	virtual const StringName *_get_class_namev() const;
	// Lets the object adjust each registered property's description.
	virtual void _validate_property(PropertyInfo &r_property) const;
	// The most derived class's name.
	virtual String get_class() const { return "Object"; }
	// The type name resource savers write.
	virtual String get_save_class() const { return get_class(); }
	virtual bool is_class(const String &p_class) const { return (p_class == "Object"); }
	// True for the identity marker of the class or any ancestor.
	virtual bool is_class_ptr(void *p_ptr) const { return get_class_ptr_static() == p_ptr; }
	// Calls a method by name: the script instance first, then the class.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error);
	// Calls the method on every level that has it; errors are reported.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	// Keyed access for classes with keyed contents; Object has none.
	virtual Variant getvar(const Variant &p_key, bool *r_valid = nullptr) const;
	virtual void setvar(const Variant &p_key, const Variant &p_value, bool *r_valid = nullptr);
	// Appends the texts of the object's translatable properties.
	virtual void get_translatable_strings(List<String> *p_strings) const;
	// Appends completion hints for an argument of a method; Object has none.
	virtual void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const;

	static _FORCE_INLINE_ void *get_class_ptr_static() {
		static int ptr;
		return &ptr;
	}
	static _FORCE_INLINE_ String get_class_name_static() { return "Object"; }
	static _FORCE_INLINE_ String get_parent_class_name_static() { return String(); }
	static void get_valid_parents_static(List<String> *p_parents) {}
	static void _get_valid_parents_static(List<String> *p_parents) {}
	// Registers Object with the class database once per process.
	static void initialize_class();
	// A resource class registers its file extensions here.
	static void register_custom_data_to_otdb() {}

	// The object as T, or null when it is null or of another class.
	template <class T>
	static T *cast_to(Object *p_object) {
		return p_object ? dynamic_cast<T *>(p_object) : nullptr;
	}
	template <class T>
	static const T *cast_to(const Object *p_object) {
		return p_object ? dynamic_cast<const T *>(p_object) : nullptr;
	}

	_FORCE_INLINE_ ObjectID get_instance_id() const { return instance_id; }
	// The name every class-database lookup of this object uses.
	StringName get_class_name() const;

	// The class chain (reversed: most derived level first), then the script
	// instance.
	void notification(int p_notification, bool p_reversed = false);

	// --- Properties ---
	// Resolved in order: script instance, class database, "script",
	// "__meta__", the _set/_get chain, then setvar/getvar.

	void set(const StringName &p_name, const Variant &p_value, bool *r_valid = nullptr);
	Variant get(const StringName &p_name, bool *r_valid = nullptr) const;
	// A property followed by members of its value ("position", "x"): the
	// changed value is written back through set.
	void set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid = nullptr);
	Variant get_indexed(const Vector<StringName> &p_names, bool *r_valid = nullptr) const;
	// Script variables come first when reversed, last otherwise.
	void get_property_list(List<PropertyInfo> *p_list, bool p_reversed = false) const;
	// The type the class database (or else the script) declares.
	Variant::Type get_static_property_type(const StringName &p_property, bool *r_valid = nullptr) const;
	// The static type at the end of a property path, through the named members
	// of value types; objects, dictionaries and arrays end it with NIL.
	Variant::Type get_static_property_type_indexed(const Vector<StringName> &p_path, bool *r_valid = nullptr) const;
	// Kept for scripts; property lists are read on demand.
	void property_list_changed_notify();

	// --- Metadata, keyed by text ---

	bool has_meta(const String &p_name) const;
	// Nil erases the key.
	void set_meta(const String &p_name, const Variant &p_value);
	Variant get_meta(const String &p_name) const;
	void get_meta_list(List<String> *p_list) const;

	// --- Script ---

	RefPtr get_script() const;
	// Replaces the script and its instance and emits "script_changed"; the
	// same script again changes nothing.
	void set_script(const RefPtr &p_script);
	// Installs an instance a language made itself; emits nothing.
	void set_script_instance(ScriptInstance *p_instance);
	ScriptInstance *get_script_instance() const { return script_instance; }
	// The language's data for this object, made on first request.
	void *get_script_instance_binding(int p_script_language_index);

	// Recorded only: nothing reports changes to the receptors yet.
	void add_change_receptor(Object *p_receptor);
	void remove_change_receptor(Object *p_receptor);

	StringName tr(const StringName &p_message) const;
	void set_message_translation(bool p_enable);
	bool can_translate_messages() const;

	// Forgets the paths of sub-resources stored inside another file, in
	// every property value (arrays and dictionaries included).
	void clear_internal_resource_paths();

	// --- Dynamic calls ---

	// "free" always counts.
	bool has_method(const StringName &p_method) const;
	// The call error is dropped; the arguments end at the first Nil.
	Variant call(const StringName &p_name, VARIANT_ARG_DECLARE);
	// Every element is passed, Nil included.
	Variant callv(const StringName &p_method, const Array &p_args);
	void call_multilevel(const StringName &p_name, VARIANT_ARG_DECLARE);
	// Queued on the message queue; runs at its next flush if the object
	// still exists.
	void call_deferred(const StringName &p_name, VARIANT_ARG_DECLARE);
	void get_method_list(List<MethodInfo> *p_list) const;

	// --- Signals ---

	// One connection per signal, target and method; ERR_INVALID_PARAMETER
	// for a null target, an unknown signal or a duplicate.
	Error connect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method, const Vector<Variant> &p_binds = Vector<Variant>(), uint32_t p_flags = 0);
	void disconnect(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method);
	bool is_connected(const StringName &p_signal, Object *p_to_object, const StringName &p_to_method) const;
	// Calls the connections by target id, then method; the bound values
	// follow the emitted ones.
	Error emit_signal(const StringName &p_name, const Variant **p_args, int p_argcount);
	Error emit_signal(const StringName &p_name, VARIANT_ARG_DECLARE);
	void set_block_signals(bool p_block);
	bool is_blocking_signals() const;

	// A signal of this object alone.
	void add_user_signal(const MethodInfo &p_signal);
	// Script signals, class signals, then user signals.
	void get_signal_list(List<MethodInfo> *p_signals) const;
	void get_signal_connection_list(const StringName &p_signal, List<Connection> *p_connections) const;
	void get_all_signal_connections(List<Connection> *p_connections) const;
	// Connections whose target is this object, in the order they were made.
	void get_signals_connected_to_this(List<Connection> *p_connections) const;
	bool has_persistent_signal_connections() const;

	// Installs a script and the instance a script language made for it;
	// refused when either is missing or the object already has one.
	void set_script_and_instance(const RefPtr &p_script, ScriptInstance *p_instance);

	// Marks the object deletable again; _predelete already does the same.
	void cancel_delete();
	bool is_queued_for_deletion() const { return queued_for_deletion; }

	Object();
	virtual ~Object();
};

// memnew's hook: records the class name, registers the classes and sends
// NOTIFICATION_POSTINITIALIZE.
void postinitialize_handler(Object *p_object);
// memdelete's hook: sends NOTIFICATION_PREDELETE; true lets deletion go on.
bool predelete_handler(Object *p_object);

// --- ObjectDB ---

// Maps instance ids to live objects and tells live addresses from stale
// ones. Ids start at 2 and are never reused; 0 means no object.
class ObjectDB {
	struct ObjectPtrHash {
		static _FORCE_INLINE_ uint32_t hash(const Object *p_obj) { return hash_one_uint64((uint64_t)(uintptr_t)p_obj); }
	};

	static HashMap<ObjectID, Object *> instances;
	static HashMap<Object *, ObjectID, ObjectPtrHash> instance_checks;
	static ObjectID instance_counter;
	static RWLock *rw_lock;

	friend class Object;
	// Called by Object's constructor and destructor.
	static ObjectID add_instance(Object *p_object);
	static void remove_instance(Object *p_object);

public:
	typedef void (*DebugFunc)(Object *p_obj);

	// Null for 0, for an id never given and for a destroyed object's id.
	static Object *get_instance(ObjectID p_instance_id);
	// Calls p_func for every live object under the global lock, then the
	// read lock: it must not make or destroy objects.
	static void debug_objects(DebugFunc p_func);
	static int get_object_count();
	// Whether p_ptr is the address of a live object.
	static bool instance_validate(Object *p_ptr);

	// Creates the lock; before the first object.
	static void setup();
	// Reports leaked objects, forgets them and deletes the lock.
	static void cleanup();
};

#endif // OBJECT_H
