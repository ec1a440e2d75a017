#ifndef SCRIPT_LANGUAGE_H
#define SCRIPT_LANGUAGE_H

// Script languages and the instances they attach to objects.

#include "core/resource.h"

class ScriptInstance;

// A script resource; its language makes the instances.
class Script : public Resource {
	ZVCLASS(Script, Resource);

public:
	// Whether instance_create may be called.
	virtual bool can_instance() const = 0;
	// A new instance for p_this, owned by it; null when none can be made.
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	// Appends the signals the script declares.
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const = 0;
};

// A script attached to one object, owned by that object. The defaults are
// the answers of an instance that handles nothing.
class ScriptInstance {
public:
	// True when the script took the property.
	virtual bool set(const StringName &p_name, const Variant &p_value) { return false; }
	// True, with r_ret filled, when the script has the property.
	virtual bool get(const StringName &p_name, Variant &r_ret) const { return false; }
	virtual void get_property_list(List<PropertyInfo> *p_properties) const {}
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const {
		if (r_is_valid) {
			*r_is_valid = false;
		}
		return Variant::NIL;
	}
	virtual void get_method_list(List<MethodInfo> *p_list) const {}
	virtual bool has_method(const StringName &p_method) const { return false; }
	// A method of the script by name; CALL_ERROR_METHOD_NOT_FOUND when the
	// script has none.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
	// The script decides how many of its levels run.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {}
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {}
	// Receives every notification after the object's class chain.
	virtual void notification(int p_notification) = 0;
	// Told of every reference taken on a Reference owner.
	virtual void refcount_incremented() {}
	// Told of every reference released; false keeps the owner alive.
	virtual bool refcount_decremented() { return true; }
	// The script this instance runs.
	virtual RefPtr get_script() const { return RefPtr(); }

	virtual ~ScriptInstance() {}
};

class ScriptLanguage {
public:
	// Per-object data of this language, kept in the object's binding slot
	// of the language's index.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	virtual void free_instance_binding_data(void *p_data) {}

	virtual ~ScriptLanguage() {}
};

class ScriptServer {
	enum {
		MAX_LANGUAGES = 16
	};

	static inline ScriptLanguage *_languages[MAX_LANGUAGES] = {};
	static inline int _language_count = 0;

public:
	// The language registered at p_idx; null with a report outside them.
	static ScriptLanguage *get_language(int p_idx) {
		ERR_FAIL_INDEX_V(p_idx, _language_count, nullptr);
		return _languages[p_idx];
	}
};

#endif // SCRIPT_LANGUAGE_H
