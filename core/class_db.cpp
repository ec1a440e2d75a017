#include "core/class_db.h"

#include "core/os/rw_lock.h"
#include "core/version.h"

HashMap<StringName, ClassDB::ClassInfo, StringNameHasher> ClassDB::classes;
HashMap<StringName, StringName, StringNameHasher> ClassDB::compat_classes;
HashMap<StringName, StringName, StringNameHasher> ClassDB::resource_base_extensions;
ClassDB::APIType ClassDB::current_api = ClassDB::API_CORE;
RWLock *ClassDB::lock = nullptr;

// Lock order: the global lock, then this one. Class registration holds the
// global lock while it takes this one, and reporting or printing takes the
// global lock, so nothing here reports, prints or calls other code (a
// property validator, a setter, a getter) while holding this lock: each
// check is made under it and reported after release.

namespace {

// A lookup's answer kept past the lock's release. Declared as `classes` in
// the scope of a report, it lets the check read as it always has while it no
// longer touches the shared map.
struct LookupAnswer {
	bool found;
	bool has(const StringName &) const { return found; }
};

} // namespace

// --- Registration ---

void ClassDB::_add_class2(const StringName &p_class, const StringName &p_inherits) {
	RWLockWrite guard(lock);
	const StringName &name = p_class;
	if (classes.has(name)) {
		guard.release();
		const LookupAnswer classes{ true };
		ERR_FAIL_COND(classes.has(name));
	}

	classes[name] = ClassInfo();
	ClassInfo &ti = classes[name];
	ti.name = name;
	ti.inherits = p_inherits;
	ti.api = current_api;

	if (ti.inherits == StringName()) {
		ti.parent_info = nullptr;
		return;
	}
	// The record stays without a parent: lookups up the chain stop here.
	ClassInfo *parent = classes.getptr(ti.inherits);
	if (!parent) {
		guard.release();
		const LookupAnswer classes{ false };
		ERR_FAIL_COND(!classes.has(ti.inherits));
	}
	ti.parent_info = parent;
}

bool ClassDB::_expose_class(const StringName &p_class, CreationFunc p_creation_func) {
	RWLockWrite guard(lock);
	ClassInfo *t = classes.getptr(p_class);
	if (!t) {
		guard.release();
		return _get_registered(p_class) != nullptr;
	}
	if (p_creation_func) {
		t->creation_func = p_creation_func;
	}
	t->exposed = true;
	return true;
}

ClassDB::ClassInfo *ClassDB::_get_registered(const StringName &p_class) {
	RWLockRead guard(lock);
	ClassInfo *t = classes.getptr(p_class);
	guard.release();
	ERR_FAIL_COND_V(!t, nullptr);
	return t;
}

// --- Queries and object creation ---

namespace {

// What instance() reads of a record, copied under the lock; the checks
// after release name it as they would the record.
struct CreationView {
	bool disabled = false;
	ClassDB::CreationFunc creation_func = nullptr;
};

} // namespace

Object *ClassDB::instance(const StringName &p_class) {
	RWLockRead guard(lock);
	ClassInfo *info = classes.getptr(p_class);
	if (!info || info->disabled || !info->creation_func) {
		const StringName *current = compat_classes.getptr(p_class);
		if (current) {
			info = classes.getptr(*current);
		}
	}
	CreationView view;
	if (info) {
		view.disabled = info->disabled;
		view.creation_func = info->creation_func;
	}
	guard.release();
	const CreationView *ti = info ? &view : nullptr;
	ERR_FAIL_COND_V(!ti, NULL);
	ERR_FAIL_COND_V(ti->disabled, NULL);
	ERR_FAIL_COND_V(!ti->creation_func, NULL);
	// Outside the lock: the new object may register its classes.
	return ti->creation_func();
}

bool ClassDB::can_instance(const StringName &p_class) {
	RWLockRead guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	const bool can = ti && !ti->disabled && ti->creation_func != nullptr;
	guard.release();
	ERR_FAIL_COND_V(!ti, false);
	return can;
}

bool ClassDB::class_exists(const StringName &p_class) {
	RWLockRead guard(lock);
	return classes.has(p_class);
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	RWLockRead guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	StringName inherits = ti ? ti->inherits : StringName();
	guard.release();
	ERR_FAIL_COND_V(!ti, StringName());
	return inherits;
}

StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	RWLockRead guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	return ti ? ti->inherits : StringName();
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	RWLockRead guard(lock);
	StringName inherits = p_class;
	while (inherits != StringName()) {
		if (inherits == p_inherits) {
			return true;
		}
		const ClassInfo *ti = classes.getptr(inherits);
		if (!ti) {
			// get_parent_class reports the missing class, outside the lock.
			guard.release();
			get_parent_class(inherits);
			return false;
		}
		inherits = ti->inherits;
	}
	return false;
}

void ClassDB::get_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes) {
	// Names first, ancestry after release: is_parent_class may report.
	List<StringName> names;
	{
		RWLockRead guard(lock);
		const StringName *k = nullptr;
		while ((k = classes.next(k))) {
			names.push_back(*k);
		}
	}
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		if (E->get() != p_class && is_parent_class(E->get(), p_class)) {
			p_classes->push_back(E->get());
		}
	}
}

void ClassDB::get_class_list(List<StringName> *p_classes) {
	RWLockRead guard(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		p_classes->push_back(*k);
	}
	guard.release();
	p_classes->sort();
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	RWLockRead guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	const APIType api = ti ? ti->api : API_NONE;
	guard.release();
	ERR_FAIL_COND_V(!ti, API_NONE);
	return api;
}

void ClassDB::set_current_api(APIType p_api) {
	current_api = p_api;
}

bool ClassDB::is_class_enabled(StringName p_class) {
	RWLockRead guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	if (!ti || !ti->creation_func) {
		const StringName *current = compat_classes.getptr(p_class);
		if (current) {
			ti = classes.getptr(*current);
		}
	}
	const bool enabled = ti && !ti->disabled;
	guard.release();
	ERR_FAIL_COND_V(!ti, false);
	return enabled;
}

void ClassDB::set_class_enabled(StringName p_class, bool p_enable) {
	RWLockWrite guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	if (!ti) {
		guard.release();
		const LookupAnswer classes{ false };
		ERR_FAIL_COND(!classes.has(p_class));
	}
	ti->disabled = !p_enable;
}

bool ClassDB::is_class_exposed(StringName p_class) {
	RWLockRead guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	const bool exposed = ti && ti->exposed;
	guard.release();
	ERR_FAIL_COND_V(!ti, false);
	return exposed;
}

StringName ClassDB::get_category(const StringName &p_node) {
	RWLockRead guard(lock);
	ClassInfo *ti = classes.getptr(p_node);
	if (!ti) {
		guard.release();
		const LookupAnswer classes{ false };
		ERR_FAIL_COND_V(!classes.has(p_node), StringName());
	}
	return ti->category;
}

// --- Compatibility names and resource extensions ---

void ClassDB::add_compatibility_class(const StringName &p_class, const StringName &p_current) {
	RWLockWrite guard(lock);
	compat_classes[p_class] = p_current;
}

void ClassDB::add_resource_base_extension(const StringName &p_extension, const StringName &p_class) {
	if (resource_base_extensions.has(p_extension)) {
		return;
	}
	resource_base_extensions[p_extension] = p_class;
}

void ClassDB::get_resource_base_extensions(List<String> *p_extensions) {
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k))) {
		p_extensions->push_back(*k);
	}
}

void ClassDB::get_extensions_for_type(const StringName &p_class, List<String> *p_extensions) {
	const StringName *k = nullptr;
	while ((k = resource_base_extensions.next(k))) {
		StringName cmp = resource_base_extensions[*k];
		if (is_parent_class(p_class, cmp) || is_parent_class(cmp, p_class)) {
			p_extensions->push_back(*k);
		}
	}
}

// --- Method definitions ---

MethodDefinition _d_method(const char *p_name, const char *const *p_args, int p_arg_count) {
	MethodDefinition md;
	md.name = StaticCString::create(p_name);
	md.args.resize(p_arg_count);
	for (int i = 0; i < p_arg_count; i++) {
		md.args.set(i, StaticCString::create(p_args[i]));
	}
	return md;
}

// --- Methods ---

MethodBind *ClassDB::bind_methodfi(uint32_t p_flags, MethodBind *p_bind, const MethodDefinition &p_definition, const Variant **p_defs, int p_defcount) {
	RWLockWrite guard(lock);
	if (!p_bind) {
		guard.release();
		ERR_FAIL_COND_V(!p_bind, NULL);
	}
	StringName mdname = p_definition.name;
	p_bind->set_name(mdname);
	String instance_type = p_bind->get_instance_class();

	if (_has_method(instance_type, mdname, false)) {
		guard.release();
		memdelete(p_bind);
		ERR_EXPLAIN("Class " + instance_type + " already has a method " + String(mdname));
		ERR_FAIL_V(NULL);
	}
	ClassInfo *type = classes.getptr(instance_type);
	if (!type) {
		guard.release();
		ERR_PRINT("Couldn't bind method '" + String(mdname) + "' for instance: " + instance_type);
		memdelete(p_bind);
		ERR_FAIL_V(NULL);
	}
	if (p_definition.args.size() > p_bind->get_argument_count()) {
		guard.release();
		memdelete(p_bind);
		ERR_EXPLAIN("Method definition provides more arguments than the method actually has: " + instance_type + "::" + String(mdname));
		ERR_FAIL_V(NULL);
	}

	p_bind->set_argument_names(p_definition.args);
	type->method_order.push_back(mdname);
	type->method_map[mdname] = p_bind;

	// Given in argument order, stored last argument first.
	Vector<Variant> defvals;
	defvals.resize(p_defcount);
	for (int i = 0; i < p_defcount; i++) {
		defvals.set(i, *p_defs[p_defcount - i - 1]);
	}
	p_bind->set_default_arguments(defvals);
	p_bind->set_method_flags(p_flags);
	return p_bind;
}

MethodBind *ClassDB::_register_vararg_bind(uint32_t p_flags, const StringName &p_name, MethodBind *p_bind, const Vector<Variant> &p_default_args) {
	MethodBind *bind = p_bind;
	ERR_FAIL_COND_V(!bind, NULL);
	bind->set_name(p_name);
	bind->set_default_arguments(p_default_args);
	String instance_type = bind->get_instance_class();

	RWLockWrite guard(lock);
	ClassInfo *type = classes.getptr(instance_type);
	if (!type) {
		guard.release();
		memdelete(bind);
		ERR_FAIL_COND_V(!type, NULL);
	}
	if (type->method_map.has(p_name)) {
		guard.release();
		memdelete(bind);
		ERR_EXPLAIN("Method already bound: " + instance_type + "::" + String(p_name));
		ERR_FAIL_V(NULL);
	}
	type->method_map[p_name] = bind;
	type->method_order.push_back(p_name);
	bind->set_method_flags(p_flags);
	return bind;
}

MethodBind *ClassDB::get_method(StringName p_class, StringName p_name) {
	RWLockRead guard(lock);
	for (ClassInfo *type = classes.getptr(p_class); type; type = type->parent_info) {
		MethodBind **method = type->method_map.getptr(p_name);
		if (method && *method) {
			return *method;
		}
	}
	return nullptr;
}

bool ClassDB::has_method(StringName p_class, StringName p_method, bool p_no_inheritance) {
	RWLockRead guard(lock);
	return _has_method(p_class, p_method, p_no_inheritance);
}

bool ClassDB::_has_method(const StringName &p_class, const StringName &p_method, bool p_no_inheritance) {
	for (ClassInfo *type = classes.getptr(p_class); type; type = type->parent_info) {
		if (type->method_map.has(p_method)) {
			return true;
		}
		if (p_no_inheritance) {
			return false;
		}
	}
	return false;
}

// A binding's flags with its const and vararg nature added, as method lists
// and the API hash show them.
static uint32_t _bind_flags(const MethodBind *p_bind) {
	uint32_t flags = p_bind->get_method_flags();
	if (p_bind->is_const()) {
		flags |= METHOD_FLAG_CONST;
	}
	if (p_bind->is_vararg()) {
		flags |= METHOD_FLAG_VARARG;
	}
	return flags;
}

// The description method lists give for a binding.
static MethodInfo _method_info_from_bind(const StringName &p_name, const MethodBind *p_bind) {
	MethodInfo minfo;
	minfo.name = p_name;
	minfo.id = p_bind->get_method_id();
	for (int i = 0; i < p_bind->get_argument_count(); i++) {
		minfo.arguments.push_back(p_bind->get_argument_info(i));
	}
	minfo.return_info = p_bind->get_return_info();
	minfo.flags = _bind_flags(p_bind);
	for (int i = 0; i < p_bind->get_argument_count(); i++) {
		if (p_bind->has_default_argument(i)) {
			minfo.default_arguments.push_back(p_bind->get_default_argument(i));
		}
	}
	return minfo;
}

void ClassDB::get_method_list(StringName p_class, List<MethodInfo> *p_methods, bool p_no_inheritance, bool p_exclude_from_properties) {
	RWLockRead guard(lock);
	for (ClassInfo *type = classes.getptr(p_class); type; type = type->parent_info) {
		if (!type->disabled) {
			for (const List<MethodInfo>::Element *E = type->virtual_methods.front(); E; E = E->next()) {
				p_methods->push_back(E->get());
			}
			for (const List<StringName>::Element *E = type->method_order.front(); E; E = E->next()) {
				if (p_exclude_from_properties && type->property_accessors.has(E->get())) {
					continue;
				}
				p_methods->push_back(_method_info_from_bind(E->get(), type->method_map[E->get()]));
			}
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

void ClassDB::set_method_flags(StringName p_class, StringName p_method, int p_flags) {
	RWLockWrite guard(lock);
	ClassInfo *check = classes.getptr(p_class);
	if (!check) {
		guard.release();
		ERR_FAIL_COND(!check);
	}
	if (!check->method_map.has(p_method)) {
		guard.release();
		ERR_FAIL_COND(!check->method_map.has(p_method));
	}
	check->method_map[p_method]->set_method_flags(p_flags);
}

void ClassDB::add_virtual_method(const StringName &p_class, const MethodInfo &p_method, bool p_virtual) {
	MethodInfo mi = p_method;
	if (p_virtual) {
		mi.flags |= METHOD_FLAG_VIRTUAL;
	}
	RWLockWrite guard(lock);
	ClassInfo *type = classes.getptr(p_class);
	if (!type) {
		guard.release();
		const LookupAnswer classes{ false };
		ERR_FAIL_COND(!classes.has(p_class));
	}
	type->virtual_methods.push_back(mi);
}

void ClassDB::get_virtual_methods(const StringName &p_class, List<MethodInfo> *p_methods, bool p_no_inheritance) {
	RWLockRead guard(lock);
	if (!classes.has(p_class)) {
		guard.release();
		const LookupAnswer classes{ false };
		ERR_FAIL_COND(!classes.has(p_class));
	}
	for (ClassInfo *type = classes.getptr(p_class); type; type = type->parent_info) {
		for (const List<MethodInfo>::Element *E = type->virtual_methods.front(); E; E = E->next()) {
			p_methods->push_back(E->get());
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

// --- Properties ---

void ClassDB::get_property_list(StringName p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	List<PropertyInfo> found;
	{
		RWLockRead guard(lock);
		for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
			for (const List<PropertyInfo>::Element *E = check->property_list.front(); E; E = E->next()) {
				found.push_back(E->get());
			}
			if (p_no_inheritance) {
				break;
			}
		}
	}
	// The validator is the object's own code (or its script's): never run
	// it under the lock.
	for (List<PropertyInfo>::Element *E = found.front(); E; E = E->next()) {
		if (p_validator) {
			p_validator->_validate_property(E->get());
		}
		p_list->push_back(E->get());
	}
}

void ClassDB::add_property(StringName p_class, const PropertyInfo &p_pinfo, const StringName &p_setter, const StringName &p_getter, int p_index) {
	RWLockRead guard(lock);
	ClassInfo *type = classes.getptr(p_class);
	guard.release();
	ERR_FAIL_COND(!type);

	// get_method takes the read lock itself.
	MethodBind *mb_set = nullptr;
	if (p_setter != StringName()) {
		mb_set = get_method(p_class, p_setter);
		if (!mb_set) {
			ERR_EXPLAIN("Invalid Setter: " + String(p_class) + "::" + String(p_setter) + " for property: " + p_pinfo.name);
			ERR_FAIL_COND(!mb_set);
		}
		int exp_args = p_index >= 0 ? 2 : 1;
		if (mb_set->get_argument_count() != exp_args) {
			ERR_EXPLAIN("Invalid Function for Setter: " + String(p_class) + "::" + String(p_setter) + " for property: " + p_pinfo.name);
			ERR_FAIL();
		}
	}
	MethodBind *mb_get = nullptr;
	if (p_getter != StringName()) {
		mb_get = get_method(p_class, p_getter);
		if (!mb_get) {
			ERR_EXPLAIN("Invalid Getter: " + String(p_class) + "::" + String(p_getter) + " for property: " + p_pinfo.name);
			ERR_FAIL_COND(!mb_get);
		}
		int exp_args = p_index >= 0 ? 1 : 0;
		if (mb_get->get_argument_count() != exp_args) {
			ERR_EXPLAIN("Invalid Function for Getter: " + String(p_class) + "::" + String(p_getter) + " for property: " + p_pinfo.name);
			ERR_FAIL();
		}
	}
	RWLockWrite write_guard(lock);
	// Only the class's own table: a class may redeclare an ancestor's
	// property, and lookups find its own first.
	if (type->property_setget.has(p_pinfo.name)) {
		write_guard.release();
		ERR_EXPLAIN("Object already has property: " + p_pinfo.name);
		ERR_FAIL();
	}
	type->property_list.push_back(p_pinfo);
	if (mb_get) {
		type->property_accessors.insert(p_getter);
	}
	if (mb_set) {
		type->property_accessors.insert(p_setter);
	}
	PropertySetGet psg;
	psg.index = p_index;
	psg.setter = p_setter;
	psg.getter = p_getter;
	psg.setter_bind = mb_set;
	psg.getter_bind = mb_get;
	psg.type = p_pinfo.type;
	type->property_setget[p_pinfo.name] = psg;
}

void ClassDB::add_property_group(StringName p_class, const String &p_name, const String &p_prefix) {
	RWLockWrite guard(lock);
	ClassInfo *type = classes.getptr(p_class);
	if (!type) {
		guard.release();
		ERR_FAIL_COND(!type);
	}
	type->property_list.push_back(PropertyInfo(Variant::NIL, p_name, PROPERTY_HINT_NONE, p_prefix, PROPERTY_USAGE_GROUP));
}

// The accessor record of p_property in the class or its nearest ancestor.
static const ClassDB::PropertySetGet *_find_setget(ClassDB::ClassInfo *p_type, const StringName &p_property) {
	for (ClassDB::ClassInfo *check = p_type; check; check = check->parent_info) {
		const ClassDB::PropertySetGet *psg = check->property_setget.getptr(p_property);
		if (psg) {
			return psg;
		}
	}
	return nullptr;
}

const ClassDB::PropertySetGet *ClassDB::_get_setget(const StringName &p_class, const StringName &p_property) {
	RWLockRead guard(lock);
	return _find_setget(classes.getptr(p_class), p_property);
}

bool ClassDB::set_property(Object *p_object, const StringName &p_property, const Variant &p_value, bool *r_valid) {
	// The setter runs without the lock.
	const PropertySetGet *psg = _get_setget(p_object->get_class_name(), p_property);
	if (!psg) {
		return false;
	}
	if (psg->setter == StringName()) {
		// The property exists but cannot be written.
		if (r_valid) {
			*r_valid = false;
		}
		return true;
	}
	Variant index = psg->index;
	const Variant *args[2] = { &index, &p_value };
	const Variant **argptr = args;
	int argcount = 2;
	if (psg->index < 0) {
		argptr = &args[1];
		argcount = 1;
	}
	Variant::CallError ce;
	if (psg->setter_bind) {
		psg->setter_bind->call(p_object, argptr, argcount, ce);
	} else {
		p_object->call(psg->setter, argptr, argcount, ce);
	}
	if (r_valid) {
		*r_valid = ce.error == Variant::CallError::CALL_OK;
	}
	return true;
}

bool ClassDB::get_property(Object *p_object, const StringName &p_property, Variant &r_value) {
	RWLockRead guard(lock);
	const PropertySetGet *found = nullptr;
	for (ClassInfo *check = classes.getptr(p_object->get_class_name()); check; check = check->parent_info) {
		found = check->property_setget.getptr(p_property);
		if (found) {
			break;
		}
		// Constants read like properties. Assigned after release: the old
		// value may be the last reference to an object.
		const int *c = check->constant_map.getptr(p_property);
		if (c) {
			const int constant = *c;
			guard.release();
			r_value = constant;
			return true;
		}
	}
	if (!found) {
		return false;
	}
	// The getter runs without the lock.
	const PropertySetGet *psg = found;
	guard.release();
	if (psg->getter == StringName()) {
		return true;
	}
	Variant::CallError ce;
	if (psg->index >= 0) {
		// Always by name, even with a bound getter.
		Variant index = psg->index;
		const Variant *arg[1] = { &index };
		r_value = p_object->call(psg->getter, arg, 1, ce);
	} else if (psg->getter_bind) {
		r_value = psg->getter_bind->call(p_object, nullptr, 0, ce);
	} else {
		r_value = p_object->call(psg->getter, nullptr, 0, ce);
	}
	return true;
}

int ClassDB::get_property_index(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	const PropertySetGet *psg = _get_setget(p_class, p_property);
	if (r_is_valid) {
		*r_is_valid = psg != nullptr;
	}
	return psg ? psg->index : -1;
}

Variant::Type ClassDB::get_property_type(const StringName &p_class, const StringName &p_property, bool *r_is_valid) {
	const PropertySetGet *psg = _get_setget(p_class, p_property);
	if (r_is_valid) {
		*r_is_valid = psg != nullptr;
	}
	return psg ? psg->type : Variant::NIL;
}

StringName ClassDB::get_property_setter(StringName p_class, const StringName &p_property) {
	const PropertySetGet *psg = _get_setget(p_class, p_property);
	return psg ? psg->setter : StringName();
}

StringName ClassDB::get_property_getter(StringName p_class, const StringName &p_property) {
	const PropertySetGet *psg = _get_setget(p_class, p_property);
	return psg ? psg->getter : StringName();
}

bool ClassDB::has_property(const StringName &p_class, const StringName &p_property, bool p_no_inheritance) {
	RWLockRead guard(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
		if (check->property_setget.has(p_property)) {
			return true;
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return false;
}

// --- Signals ---

void ClassDB::add_signal(StringName p_class, const MethodInfo &p_signal) {
	RWLockWrite guard(lock);
	ClassInfo *type = classes.getptr(p_class);
	if (!type) {
		guard.release();
		ERR_FAIL_COND(!type);
	}
	StringName sname = p_signal.name;
	for (ClassInfo *check = type; check; check = check->parent_info) {
		if (check->signal_map.has(sname)) {
			guard.release();
			ERR_EXPLAIN("Type " + String(p_class) + " already has signal: " + String(sname));
			ERR_FAIL();
		}
	}
	type->signal_map[sname] = p_signal;
}

bool ClassDB::has_signal(StringName p_class, StringName p_signal) {
	return get_signal(p_class, p_signal, nullptr);
}

bool ClassDB::get_signal(StringName p_class, StringName p_signal, MethodInfo *r_signal) {
	RWLockRead guard(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
		const MethodInfo *signal = check->signal_map.getptr(p_signal);
		if (signal) {
			if (r_signal) {
				*r_signal = *signal;
			}
			return true;
		}
	}
	return false;
}

void ClassDB::get_signal_list(StringName p_class, List<MethodInfo> *p_signals, bool p_no_inheritance) {
	RWLockRead guard(lock);
	ClassInfo *type = classes.getptr(p_class);
	if (!type) {
		guard.release();
		ERR_FAIL_COND(!type);
	}
	for (ClassInfo *check = type; check; check = check->parent_info) {
		const StringName *k = nullptr;
		while ((k = check->signal_map.next(k))) {
			p_signals->push_back(check->signal_map[*k]);
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

// --- Constants and enumerations ---

void ClassDB::bind_integer_constant(const StringName &p_class, const StringName &p_enum, const StringName &p_name, int p_constant) {
	RWLockWrite guard(lock);
	ClassInfo *type = classes.getptr(p_class);
	if (!type) {
		guard.release();
		ERR_FAIL_COND(!type);
	}
	if (type->constant_map.has(p_name)) {
		guard.release();
		ERR_FAIL();
	}
	type->constant_map[p_name] = p_constant;

	String enum_name = p_enum;
	if (enum_name != String()) {
		// Enumerations arrive qualified by their class ("Object.ConnectFlags").
		if (enum_name.find(".") != -1) {
			enum_name = enum_name.get_slicec('.', 1);
		}
		type->enum_map[enum_name].push_back(p_name);
	}
	type->constant_order.push_back(p_name);
}

int ClassDB::get_integer_constant(const StringName &p_class, const StringName &p_name, bool *p_success) {
	RWLockRead guard(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
		const int *constant = check->constant_map.getptr(p_name);
		if (constant) {
			if (p_success) {
				*p_success = true;
			}
			return *constant;
		}
	}
	if (p_success) {
		*p_success = false;
	}
	return 0;
}

void ClassDB::get_integer_constant_list(const StringName &p_class, List<String> *p_constants, bool p_no_inheritance) {
	RWLockRead guard(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
		for (const List<StringName>::Element *E = check->constant_order.front(); E; E = E->next()) {
			p_constants->push_back(E->get());
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

StringName ClassDB::get_integer_constant_enum(const StringName &p_class, const StringName &p_name, bool p_no_inheritance) {
	RWLockRead guard(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
		const StringName *k = nullptr;
		while ((k = check->enum_map.next(k))) {
			for (const List<StringName>::Element *E = check->enum_map[*k].front(); E; E = E->next()) {
				if (E->get() == p_name) {
					return *k;
				}
			}
		}
		if (p_no_inheritance) {
			break;
		}
	}
	return StringName();
}

void ClassDB::get_enum_list(const StringName &p_class, List<StringName> *p_enums, bool p_no_inheritance) {
	RWLockRead guard(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
		const StringName *k = nullptr;
		while ((k = check->enum_map.next(k))) {
			p_enums->push_back(*k);
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

void ClassDB::get_enum_constants(const StringName &p_class, const StringName &p_enum, List<StringName> *p_constants, bool p_no_inheritance) {
	RWLockRead guard(lock);
	for (ClassInfo *check = classes.getptr(p_class); check; check = check->parent_info) {
		const List<StringName> *constants = check->enum_map.getptr(p_enum);
		if (constants) {
			for (const List<StringName>::Element *E = constants->front(); E; E = E->next()) {
				p_constants->push_back(E->get());
			}
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

// --- API hash ---

namespace {

// One step of the 64-bit djb2 mix. Callers pass 32-bit hashes, types, hints,
// usages and flags unsigned (zero-extended), counts and constant values
// signed (sign-extended).
_FORCE_INLINE_ uint64_t _api_mix(uint64_t p_hash, uint64_t p_value) {
	return p_hash * 33 + p_value;
}

_FORCE_INLINE_ uint64_t _api_mix_signed(uint64_t p_hash, int64_t p_value) {
	return _api_mix(p_hash, uint64_t(p_value));
}

// The keys of a name-keyed table in alphabetical order, never table order.
template <class T>
List<StringName> _sorted_names(const HashMap<StringName, T, StringNameHasher> &p_map) {
	List<StringName> names;
	p_map.get_key_list(&names);
	names.sort_custom<StringName::AlphCompare>();
	return names;
}

uint64_t _mix_methods(const ClassDB::ClassInfo &p_class, uint64_t p_hash) {
	List<StringName> names = _sorted_names(p_class.method_map);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		const MethodBind *mb = p_class.method_map.get(E->get());
		p_hash = _api_mix(p_hash, mb->get_name().hash());
		p_hash = _api_mix_signed(p_hash, mb->get_argument_count());
		p_hash = _api_mix(p_hash, uint32_t(mb->get_argument_type(-1)));
		for (int i = 0; i < mb->get_argument_count(); i++) {
			const PropertyInfo info = mb->get_argument_info(i);
			p_hash = _api_mix(p_hash, uint32_t(info.type));
			p_hash = _api_mix(p_hash, info.name.hash());
			p_hash = _api_mix(p_hash, uint32_t(info.hint));
			p_hash = _api_mix(p_hash, info.hint_string.hash());
		}
		p_hash = _api_mix_signed(p_hash, mb->get_default_argument_count());
		// Indices from 0, as the hash has always been taken: an argument
		// without a default hashes nil.
		for (int i = 0; i < mb->get_default_argument_count(); i++) {
			p_hash = _api_mix(p_hash, mb->get_default_argument(i).hash());
		}
		p_hash = _api_mix(p_hash, _bind_flags(mb));
	}
	return p_hash;
}

uint64_t _mix_members(const ClassDB::ClassInfo &p_class, uint64_t p_hash) {
	List<StringName> names = _sorted_names(p_class.constant_map);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_hash = _api_mix(p_hash, E->get().hash());
		p_hash = _api_mix_signed(p_hash, p_class.constant_map.get(E->get()));
	}
	names = _sorted_names(p_class.signal_map);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		p_hash = _api_mix(p_hash, E->get().hash());
		const MethodInfo &mi = p_class.signal_map.get(E->get());
		for (const List<PropertyInfo>::Element *A = mi.arguments.front(); A; A = A->next()) {
			p_hash = _api_mix(p_hash, uint32_t(A->get().type));
		}
	}
	names = _sorted_names(p_class.property_setget);
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		const ClassDB::PropertySetGet &psg = p_class.property_setget.get(E->get());
		p_hash = _api_mix(p_hash, E->get().hash());
		p_hash = _api_mix(p_hash, psg.setter.hash());
		p_hash = _api_mix(p_hash, psg.getter.hash());
	}
	// In the order added: reordering the property list changes the API.
	for (const List<PropertyInfo>::Element *E = p_class.property_list.front(); E; E = E->next()) {
		const PropertyInfo &info = E->get();
		p_hash = _api_mix(p_hash, info.name.hash());
		p_hash = _api_mix(p_hash, uint32_t(info.type));
		p_hash = _api_mix(p_hash, uint32_t(info.hint));
		p_hash = _api_mix(p_hash, info.hint_string.hash());
		p_hash = _api_mix(p_hash, info.usage);
	}
	return p_hash;
}

// djb2 of "major.minor.patch.status" over its bytes taken unsigned, the
// patch written even when 0, then one mixing step from 5381.
uint64_t _api_hash_seed() {
	uint32_t text_hash = 5381;
	for (const unsigned char *c = (const unsigned char *)VERSION_FULL_CONFIG; *c; c++) {
		text_hash = text_hash * 33 + *c;
	}
	return _api_mix(5381, text_hash);
}

} // namespace

uint64_t ClassDB::_mix_class_api_hash(const ClassInfo &p_class, uint64_t p_hash) {
	p_hash = _api_mix(p_hash, p_class.name.hash());
	p_hash = _api_mix(p_hash, p_class.inherits.hash());
	p_hash = _mix_methods(p_class, p_hash);
	return _mix_members(p_class, p_hash);
}

uint64_t ClassDB::get_api_hash(APIType p_api) {
	// Held for the whole walk: registration waits until the hash is done.
	RWLockRead guard(lock);
	List<StringName> names;
	classes.get_key_list(&names);
	names.sort_custom<StringName::AlphCompare>();

	uint64_t hash = _api_hash_seed();
	for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
		const ClassInfo *t = classes.getptr(E->get());
		if (!t) {
			guard.release();
			ERR_FAIL_COND_V(!t, 0);
		}
		if (t->api != p_api || !t->exposed) {
			continue;
		}
		hash = _mix_class_api_hash(*t, hash);
	}
	return hash;
}

// --- Life ---

void ClassDB::init() {
	ERR_FAIL_COND(lock);
	lock = RWLock::create();
}

void ClassDB::cleanup() {
	// The records own their bindings.
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		ClassInfo &ti = classes[*k];
		const StringName *m = nullptr;
		while ((m = ti.method_map.next(m))) {
			memdelete(ti.method_map[*m]);
		}
	}
	classes.clear();
	resource_base_extensions.clear();
	compat_classes.clear();
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}
