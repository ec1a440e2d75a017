#include "core/class_db.h"

#include "core/os/rw_lock.h"

HashMap<StringName, ClassDB::ClassInfo, StringNameHasher> ClassDB::classes;
HashMap<StringName, StringName, StringNameHasher> ClassDB::compat_classes;
HashMap<StringName, StringName, StringNameHasher> ClassDB::resource_base_extensions;
ClassDB::APIType ClassDB::current_api = ClassDB::API_CORE;
RWLock *ClassDB::lock = nullptr;

// Reports are printed after the lock is released: printing takes the global
// lock, which class registration holds while it waits for this one.

namespace {

class ClassDBReadLock {
	RWLock *lock;

public:
	explicit ClassDBReadLock(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->read_lock();
		}
	}
	void release() {
		if (lock) {
			lock->read_unlock();
			lock = nullptr;
		}
	}
	~ClassDBReadLock() { release(); }
};

class ClassDBWriteLock {
	RWLock *lock;

public:
	explicit ClassDBWriteLock(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->write_lock();
		}
	}
	void release() {
		if (lock) {
			lock->write_unlock();
			lock = nullptr;
		}
	}
	~ClassDBWriteLock() { release(); }
};

} // namespace

// --- Registration ---

void ClassDB::_add_class2(const StringName &p_class, const StringName &p_inherits) {
	// Only class initialisation calls this, with the global lock already
	// held, so reporting under this lock is safe here.
	ClassDBWriteLock guard(lock);
	const StringName &name = p_class;
	ERR_FAIL_COND(classes.has(name));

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
	ERR_FAIL_COND(!classes.has(ti.inherits));
	ti.parent_info = classes.getptr(ti.inherits);
}

ClassDB::ClassInfo *ClassDB::_get_registered(const StringName &p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *t = classes.getptr(p_class);
	guard.release();
	ERR_FAIL_COND_V(!t, nullptr);
	return t;
}

// --- Queries and object creation ---

Object *ClassDB::instance(const StringName &p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	if (!ti || ti->disabled || !ti->creation_func) {
		const StringName *current = compat_classes.getptr(p_class);
		if (current) {
			ti = classes.getptr(*current);
		}
	}
	guard.release();
	ERR_FAIL_COND_V(!ti, NULL);
	ERR_FAIL_COND_V(ti->disabled, NULL);
	ERR_FAIL_COND_V(!ti->creation_func, NULL);
	// Outside the lock: the new object may register its classes.
	return ti->creation_func();
}

bool ClassDB::can_instance(const StringName &p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	guard.release();
	ERR_FAIL_COND_V(!ti, false);
	return !ti->disabled && ti->creation_func != nullptr;
}

bool ClassDB::class_exists(const StringName &p_class) {
	ClassDBReadLock guard(lock);
	return classes.has(p_class);
}

StringName ClassDB::get_parent_class(const StringName &p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	StringName inherits = ti ? ti->inherits : StringName();
	guard.release();
	ERR_FAIL_COND_V(!ti, StringName());
	return inherits;
}

StringName ClassDB::get_parent_class_nocheck(const StringName &p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	return ti ? ti->inherits : StringName();
}

bool ClassDB::is_parent_class(const StringName &p_class, const StringName &p_inherits) {
	// Nests with the read lock get_parent_class takes.
	ClassDBReadLock guard(lock);
	StringName inherits = p_class;
	while (inherits != StringName()) {
		if (inherits == p_inherits) {
			return true;
		}
		inherits = get_parent_class(inherits);
	}
	return false;
}

void ClassDB::get_inheriters_from_class(const StringName &p_class, List<StringName> *p_classes) {
	ClassDBReadLock guard(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		if (*k != p_class && is_parent_class(*k, p_class)) {
			p_classes->push_back(*k);
		}
	}
}

void ClassDB::get_class_list(List<StringName> *p_classes) {
	ClassDBReadLock guard(lock);
	const StringName *k = nullptr;
	while ((k = classes.next(k))) {
		p_classes->push_back(*k);
	}
	guard.release();
	p_classes->sort();
}

ClassDB::APIType ClassDB::get_api_type(const StringName &p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	guard.release();
	ERR_FAIL_COND_V(!ti, API_NONE);
	return ti->api;
}

void ClassDB::set_current_api(APIType p_api) {
	current_api = p_api;
}

bool ClassDB::is_class_enabled(StringName p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	if (!ti || !ti->creation_func) {
		const StringName *current = compat_classes.getptr(p_class);
		if (current) {
			ti = classes.getptr(*current);
		}
	}
	guard.release();
	ERR_FAIL_COND_V(!ti, false);
	return !ti->disabled;
}

void ClassDB::set_class_enabled(StringName p_class, bool p_enable) {
	ClassDBWriteLock guard(lock);
	ERR_FAIL_COND(!classes.has(p_class));
	classes[p_class].disabled = !p_enable;
}

bool ClassDB::is_class_exposed(StringName p_class) {
	ClassDBReadLock guard(lock);
	ClassInfo *ti = classes.getptr(p_class);
	guard.release();
	ERR_FAIL_COND_V(!ti, false);
	return ti->exposed;
}

StringName ClassDB::get_category(const StringName &p_node) {
	ERR_FAIL_COND_V(!classes.has(p_node), StringName());
	return classes[p_node].category;
}

// --- Compatibility names and resource extensions ---

void ClassDB::add_compatibility_class(const StringName &p_class, const StringName &p_current) {
	ClassDBWriteLock guard(lock);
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

// --- Properties ---

void ClassDB::get_property_list(StringName p_class, List<PropertyInfo> *p_list, bool p_no_inheritance, const Object *p_validator) {
	ClassDBReadLock guard(lock);
	ClassInfo *type = classes.getptr(p_class);
	for (ClassInfo *check = type; check; check = check->parent_info) {
		for (const List<PropertyInfo>::Element *E = check->property_list.front(); E; E = E->next()) {
			if (p_validator) {
				PropertyInfo pi = E->get();
				p_validator->_validate_property(pi);
				p_list->push_back(pi);
			} else {
				p_list->push_back(E->get());
			}
		}
		if (p_no_inheritance) {
			return;
		}
	}
}

// --- Life ---

void ClassDB::init() {
	ERR_FAIL_COND(lock);
	lock = RWLock::create();
}

void ClassDB::cleanup() {
	classes.clear();
	resource_base_extensions.clear();
	compat_classes.clear();
	if (lock) {
		memdelete(lock);
		lock = nullptr;
	}
}
