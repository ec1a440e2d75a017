#include "core/object.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/message_queue.h"
#include "core/os/os.h"
#include "core/os/rw_lock.h"
#include "core/print_string.h"
#include "core/script_language.h"

// --- PropertyInfo ---

PropertyInfo::PropertyInfo(Variant::Type p_type, const String &p_name, PropertyHint p_hint, const String &p_hint_string, uint32_t p_usage, const StringName &p_class_name) :
		type(p_type),
		name(p_name),
		hint(p_hint),
		hint_string(p_hint_string),
		usage(p_usage) {
	if (hint == PROPERTY_HINT_RESOURCE_TYPE) {
		class_name = hint_string;
	} else {
		class_name = p_class_name;
	}
}

PropertyInfo::operator Dictionary() const {
	Dictionary d;
	d["name"] = name;
	d["class_name"] = String(class_name);
	d["type"] = int(type);
	d["hint"] = int(hint);
	d["hint_string"] = hint_string;
	d["usage"] = usage;
	return d;
}

PropertyInfo PropertyInfo::from_dict(const Dictionary &p_dict) {
	PropertyInfo pi;
	if (p_dict.has("type")) {
		pi.type = Variant::Type(int(p_dict["type"]));
	}
	if (p_dict.has("name")) {
		pi.name = p_dict["name"];
	}
	if (p_dict.has("class_name")) {
		pi.class_name = p_dict["class_name"];
	}
	if (p_dict.has("hint")) {
		pi.hint = PropertyHint(int(p_dict["hint"]));
	}
	if (p_dict.has("hint_string")) {
		pi.hint_string = p_dict["hint_string"];
	}
	if (p_dict.has("usage")) {
		pi.usage = p_dict["usage"];
	}
	return pi;
}

Array convert_property_list(const List<PropertyInfo> *p_list) {
	Array va;
	for (const List<PropertyInfo>::Element *E = p_list->front(); E; E = E->next()) {
		va.push_back(Dictionary(E->get()));
	}
	return va;
}

// --- MethodInfo ---

MethodInfo::operator Dictionary() const {
	Dictionary d;
	d["name"] = name;
	d["args"] = convert_property_list(&arguments);
	Array da;
	for (int i = 0; i < default_arguments.size(); i++) {
		da.push_back(default_arguments[i]);
	}
	d["default_args"] = da;
	d["flags"] = flags;
	d["id"] = id;
	Dictionary r = return_info;
	d["return"] = r;
	return d;
}

MethodInfo MethodInfo::from_dict(const Dictionary &p_dict) {
	MethodInfo mi;
	if (p_dict.has("name")) {
		mi.name = p_dict["name"];
	}
	if (p_dict.has("args")) {
		Array args = p_dict["args"];
		for (int i = 0; i < args.size(); i++) {
			Dictionary arg = args[i];
			mi.arguments.push_back(PropertyInfo::from_dict(arg));
		}
	}
	if (p_dict.has("default_args")) {
		Array defargs = p_dict["default_args"];
		for (int i = 0; i < defargs.size(); i++) {
			mi.default_arguments.push_back(defargs[i]);
		}
	}
	if (p_dict.has("return")) {
		Dictionary ret = p_dict["return"];
		mi.return_info = PropertyInfo::from_dict(ret);
	}
	if (p_dict.has("flags")) {
		mi.flags = p_dict["flags"];
	}
	return mi;
}

MethodInfo::MethodInfo(const String &p_name) :
		name(p_name) {}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1) :
		name(p_name) {
	arguments.push_back(p_param1);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2) :
		MethodInfo(p_name, p_param1) {
	arguments.push_back(p_param2);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3) :
		MethodInfo(p_name, p_param1, p_param2) {
	arguments.push_back(p_param3);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4) :
		MethodInfo(p_name, p_param1, p_param2, p_param3) {
	arguments.push_back(p_param4);
}

MethodInfo::MethodInfo(const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5) :
		MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4) {
	arguments.push_back(p_param5);
}

MethodInfo::MethodInfo(Variant::Type ret) {
	return_info.type = ret;
}

MethodInfo::MethodInfo(Variant::Type ret, const String &p_name) :
		MethodInfo(p_name) {
	return_info.type = ret;
}

MethodInfo::MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1) :
		MethodInfo(p_name, p_param1) {
	return_info.type = ret;
}

MethodInfo::MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2) :
		MethodInfo(p_name, p_param1, p_param2) {
	return_info.type = ret;
}

MethodInfo::MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3) :
		MethodInfo(p_name, p_param1, p_param2, p_param3) {
	return_info.type = ret;
}

MethodInfo::MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4) :
		MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4) {
	return_info.type = ret;
}

MethodInfo::MethodInfo(Variant::Type ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5) :
		MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4, p_param5) {
	return_info.type = ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name) :
		MethodInfo(p_name) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1) :
		MethodInfo(p_name, p_param1) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2) :
		MethodInfo(p_name, p_param1, p_param2) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3) :
		MethodInfo(p_name, p_param1, p_param2, p_param3) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4) :
		MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4) {
	return_info = p_ret;
}

MethodInfo::MethodInfo(const PropertyInfo &p_ret, const String &p_name, const PropertyInfo &p_param1, const PropertyInfo &p_param2, const PropertyInfo &p_param3, const PropertyInfo &p_param4, const PropertyInfo &p_param5) :
		MethodInfo(p_name, p_param1, p_param2, p_param3, p_param4, p_param5) {
	return_info = p_ret;
}

// --- Object: lifecycle ---

Object::Object() {
	lock_count.init(1);
	for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
		script_instance_bindings[i] = nullptr;
	}
	// Registered before the derived constructors run, so they can already
	// be found by id.
	instance_id = ObjectDB::add_instance(this);
}

Object::~Object() {
	if (script_instance) {
		memdelete(script_instance);
		script_instance = nullptr;
	}

	// Still registered here, so the other ends can find this object.
	_disconnect_all_signals();

	ObjectDB::remove_instance(this);
	instance_id = 0;
	predelete_state = 2;

	for (int i = 0; i < MAX_SCRIPT_INSTANCE_BINDINGS; i++) {
		if (!script_instance_bindings[i]) {
			continue;
		}
		ScriptLanguage *language = ScriptServer::get_language(i);
		if (language) {
			language->free_instance_binding_data(script_instance_bindings[i]);
		}
	}
}

void Object::_postinitialize() {
	class_name_ptr = _get_class_namev();
	_initialize_classv();
	notification(NOTIFICATION_POSTINITIALIZE);
}

bool Object::_predelete() {
	predelete_state = 1;
	notification(NOTIFICATION_PREDELETE, true);
	if (predelete_state) {
		// Each destructor level then answers its own class name.
		class_name_ptr = nullptr;
	}
	return predelete_state;
}

void Object::cancel_delete() {
	predelete_state = 1;
}

void postinitialize_handler(Object *p_object) {
	p_object->_postinitialize();
}

bool predelete_handler(Object *p_object) {
	return p_object->_predelete();
}

// --- Object: class declaration ---

void Object::initialize_class() {
	static bool initialized = false;
	if (__atomic_load_n(&initialized, __ATOMIC_ACQUIRE)) {
		return;
	}
	_global_lock();
	if (!initialized) {
		_add_class_to_classdb(get_class_name_static(), StringName());
		_bind_methods();
		__atomic_store_n(&initialized, true, __ATOMIC_RELEASE);
	}
	_global_unlock();
}

void Object::_add_class_to_classdb(const StringName &p_class, const StringName &p_inherits) {
	ClassDB::_add_class2(p_class, p_inherits);
}

void Object::_get_property_list_from_classdb(const StringName &p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	ClassDB::get_property_list(p_class, p_list, p_no_inheritance, p_validator);
}

const StringName *Object::_get_class_namev() const {
	if (class_name_cache == StringName()) {
		class_name_cache = _scs_create("Object");
	}
	return &class_name_cache;
}

StringName Object::get_class_name() const {
	if (class_name_ptr) {
		return *class_name_ptr;
	}
	return *_get_class_namev();
}

void Object::notification(int p_notification, bool p_reversed) {
	_notificationv(p_notification, p_reversed);
	if (script_instance) {
		script_instance->notification(p_notification);
	}
}

void Object::_changed_callback(Object *p_changed, const char *p_prop) {
}

void Object::_validate_property(PropertyInfo &r_property) const {
}

// --- Object: keyed access ---

Variant Object::getvar(const Variant &p_key, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	return Variant();
}

void Object::setvar(const Variant &p_key, const Variant &p_value, bool *r_valid) {
	if (r_valid) {
		*r_valid = false;
	}
}

void Object::get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const {
}

// --- Object: script ---

void Object::set_script_and_instance(const RefPtr &p_script, ScriptInstance *p_instance) {
	ERR_FAIL_COND(p_script.is_null());
	ERR_FAIL_COND(!p_instance);
	ERR_FAIL_COND(script_instance != NULL || !script.is_null());
	script = p_script;
	script_instance = p_instance;
}

// --- ObjectDB ---

HashMap<ObjectID, Object *> ObjectDB::instances;
HashMap<Object *, ObjectID, ObjectDB::ObjectPtrHash> ObjectDB::instance_checks;
ObjectID ObjectDB::instance_counter = 1;
RWLock *ObjectDB::rw_lock = nullptr;

ObjectID ObjectDB::add_instance(Object *p_object) {
	ERR_FAIL_COND_V(p_object->get_instance_id() != 0, 0);
	RWLockWrite guard(rw_lock);
	ObjectID id = ++instance_counter;
	// Out of memory the object stays unregistered (id 0): it works, but is
	// never found by id.
	if (!instances.set(id, p_object)) {
		return 0;
	}
	if (!instance_checks.set(p_object, id)) {
		instances.erase(id);
		return 0;
	}
	return id;
}

void ObjectDB::remove_instance(Object *p_object) {
	RWLockWrite guard(rw_lock);
	instances.erase(p_object->get_instance_id());
	instance_checks.erase(p_object);
}

Object *ObjectDB::get_instance(ObjectID p_instance_id) {
	RWLockRead guard(rw_lock);
	Object **obj = instances.getptr(p_instance_id);
	return obj ? *obj : nullptr;
}

void ObjectDB::debug_objects(DebugFunc p_func) {
	// The function prints, and printing takes the global lock while this
	// one is held: take the global lock first, the order class registration
	// (which makes objects) uses too.
	_global_lock();
	RWLockRead guard(rw_lock);
	const ObjectID *K = nullptr;
	while ((K = instances.next(K))) {
		p_func(instances[*K]);
	}
	guard.release();
	_global_unlock();
}

int ObjectDB::get_object_count() {
	RWLockRead guard(rw_lock);
	return instances.size();
}

bool ObjectDB::instance_validate(Object *p_ptr) {
	// Objects come and go on any thread; the read lock nests with callers'.
	RWLockRead guard(rw_lock);
	return instance_checks.has(p_ptr);
}

void ObjectDB::setup() {
	ERR_FAIL_COND(rw_lock);
	rw_lock = RWLock::create();
}

namespace {

struct LeakedInstance {
	ObjectID id = 0;
	Object *object = nullptr;
};

String _leak_line(const LeakedInstance &p_leak) {
	Object *obj = p_leak.object;
	String extra;
	Variant::CallError ce;
	if (obj->is_class("Node")) {
		extra = " - Node Name: " + String(obj->call("get_name", nullptr, 0, ce));
	}
	if (obj->is_class("Resource")) {
		String path = obj->call("get_path", nullptr, 0, ce);
		extra = " - Resource Name: " + String(obj->call("get_name", nullptr, 0, ce)) + " Path: " + path;
	}
	return "Leaked Instance: " + obj->get_class() + ":" + itos(p_leak.id) + extra;
}

} // namespace

void ObjectDB::cleanup() {
	// The report calls into the leaked objects, which may take the lock
	// themselves: list them under the lock and report after releasing it.
	Vector<LeakedInstance> leaked;
	{
		RWLockWrite guard(rw_lock);
		const ObjectID *K = nullptr;
		while ((K = instances.next(K))) {
			LeakedInstance leak;
			leak.id = *K;
			leak.object = instances[*K];
			leaked.push_back(leak);
		}
	}

	if (leaked.size()) {
		WARN_PRINT("ObjectDB Instances still exist!");
		if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
			for (int i = 0; i < leaked.size(); i++) {
				print_line(_leak_line(leaked[i]));
			}
		}
	}

	{
		RWLockWrite guard(rw_lock);
		instances.clear();
		instance_checks.clear();
	}
	if (rw_lock) {
		memdelete(rw_lock);
		rw_lock = nullptr;
	}
}
