#include "modules/zvscript/zvscript.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "core/script_debugger.h"
#include "modules/zvscript/zvscript_function.h"

// Script instances: member access, calls and notifications routed through
// the class chain, and how instances are made and undone.

namespace {

ZVScriptFunction *_level_function(const ZVScript *p_level, const StringName &p_name) {
	const Map<StringName, ZVScriptFunction *>::Element *E = p_level->member_functions.find(p_name);
	return E ? E->get() : nullptr;
}

Mutex *_language_mutex() {
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	return lang ? lang->mutex : nullptr;
}

} // namespace

// --- Creation ---

ZVScriptInstance *ZVScript::_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_ref_counted, Variant::CallError &r_error) {
	ZVScriptInstance *instance = memnew(ZVScriptInstance);
	instance->owner_is_reference = p_is_ref_counted;
	instance->members.resize(member_indices.size());
	instance->script = Ref<ZVScript>(this);
	instance->owner = p_owner;
	for (const Map<StringName, MemberInfo>::Element *E = member_indices.front(); E; E = E->next()) {
		instance->member_indices_cache[E->key()] = E->get().index;
	}
	p_owner->set_script_instance(instance);

	{
		MutexLock lock(_language_mutex());
		instances.insert(p_owner);
	}

	if (initializer) {
		initializer->call(instance, p_args, p_argcount, r_error);
	} else {
		r_error.error = Variant::CallError::CALL_OK;
	}

	if (r_error.error != Variant::CallError::CALL_OK) {
		instance->script = Ref<ZVScript>();
		p_owner->set_script_instance(nullptr);
		{
			MutexLock lock(_language_mutex());
			instances.erase(p_owner);
		}
		ERR_FAIL_COND_V(r_error.error != Variant::CallError::CALL_OK, NULL);
	}
	return instance;
}

ScriptInstance *ZVScript::instance_create(Object *p_this) {
	if (!tool && !ScriptServer::is_scripting_enabled()) {
		return nullptr;
	}

	const ZVScript *root = this;
	while (root->base_ptr) {
		root = root->base_ptr;
	}
	if (root->native.is_valid() && !ClassDB::is_parent_class(p_this->get_class_name(), root->native->get_name())) {
		String text = "Script inherits from native type '" + String(root->native->get_name()) + "', so it can't be instanced in object of type: '" + p_this->get_class() + "'";
		if (ScriptDebugger::get_singleton()) {
			ZVScriptLanguage::get_singleton()->debug_break_parse(get_path(), 0, text);
		}
		ERR_EXPLAIN(text);
		ERR_FAIL_V(NULL);
	}

	Variant::CallError unchecked;
	return _create_instance(nullptr, 0, p_this, Object::cast_to<Reference>(p_this) != nullptr, unchecked);
}

Variant ZVScript::_new(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	if (!valid) {
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}

	r_error.error = Variant::CallError::CALL_OK;
	ZVScript *_baseptr = this;
	while (_baseptr->base_ptr) {
		_baseptr = _baseptr->base_ptr;
	}
	ERR_FAIL_COND_V(_baseptr->native.is_null(), Variant());

	// An abstract or unknown engine class gives no object to attach to.
	Object *owner = _baseptr->native->instance();
	if (!owner) {
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		ERR_EXPLAIN("Class type: '" + String(_baseptr->native->get_name()) + "' is not instantiable.");
		ERR_FAIL_V(Variant());
	}

	Reference *r = Object::cast_to<Reference>(owner);
	// Held from the start, so a failing initializer frees it with the Ref.
	Ref<Reference> ref;
	if (r) {
		ref = Ref<Reference>(r);
	}

	ZVScriptInstance *instance = _create_instance(p_args, p_argcount, owner, r != nullptr, r_error);
	if (!instance) {
		if (ref.is_null()) {
			memdelete(owner);
		}
		return Variant();
	}

	if (ref.is_valid()) {
		return ref;
	}
	return Variant(owner);
}

// --- Instance ---

ZVScriptInstance::~ZVScriptInstance() {
	if (script.is_valid() && owner) {
		MutexLock lock(_language_mutex());
		script->instances.erase(owner);
	}
}

RefPtr ZVScriptInstance::get_script() const {
	return script.get_ref_ptr();
}

ScriptLanguage *ZVScriptInstance::get_language() {
	return ZVScriptLanguage::get_singleton();
}

bool ZVScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	const Map<StringName, ZVScript::MemberInfo>::Element *E = script->member_indices.find(p_name);
	if (E) {
		if (E->get().setter != StringName()) {
			const Variant *val = &p_value;
			Variant::CallError err;
			call(E->get().setter, &val, 1, err);
		} else {
			members[E->get().index] = p_value;
		}
		return true;
	}

	const StringName &set_name = ZVScriptLanguage::get_singleton()->builtin_names.set;
	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		ZVScriptFunction *f = _level_function(sptr, set_name);
		if (!f) {
			continue;
		}
		Variant name = p_name;
		const Variant *args[2] = { &name, &p_value };
		Variant::CallError err;
		Variant ret = f->call(this, args, 2, err);
		if (err.error == Variant::CallError::CALL_OK && ret.get_type() == Variant::BOOL && ret.operator bool()) {
			return true;
		}
	}
	return false;
}

bool ZVScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, ZVScript::MemberInfo>::Element *E = script->member_indices.find(p_name);
	if (E) {
		if (E->get().getter != StringName()) {
			Variant::CallError err;
			Variant value = const_cast<ZVScriptInstance *>(this)->call(E->get().getter, nullptr, 0, err);
			if (err.error == Variant::CallError::CALL_OK) {
				r_ret = value;
				return true;
			}
		}
		r_ret = members[E->get().index];
		return true;
	}

	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, Variant>::Element *C = sptr->constants.find(p_name);
		if (C) {
			r_ret = C->get();
			return true;
		}
	}

	const StringName &get_name = ZVScriptLanguage::get_singleton()->builtin_names.get;
	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		ZVScriptFunction *f = _level_function(sptr, get_name);
		if (!f) {
			continue;
		}
		Variant name = p_name;
		const Variant *args[1] = { &name };
		Variant::CallError err;
		Variant ret = f->call(const_cast<ZVScriptInstance *>(this), args, 1, err);
		if (err.error == Variant::CallError::CALL_OK && ret.get_type() != Variant::NIL) {
			r_ret = ret;
			return true;
		}
	}
	return false;
}

Variant::Type ZVScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, PropertyInfo>::Element *E = sptr->member_info.find(p_name);
		if (E) {
			if (r_is_valid) {
				*r_is_valid = true;
			}
			return E->get().type;
		}
	}
	if (r_is_valid) {
		*r_is_valid = false;
	}
	return Variant::NIL;
}

void ZVScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	List<PropertyInfo> props;
	const StringName &list_name = ZVScriptLanguage::get_singleton()->builtin_names.get_property_list;

	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		ZVScriptFunction *f = _level_function(sptr, list_name);
		if (f) {
			Variant::CallError err;
			Variant ret = f->call(const_cast<ZVScriptInstance *>(this), nullptr, 0, err);
			if (err.error == Variant::CallError::CALL_OK) {
				if (ret.get_type() != Variant::ARRAY) {
					ERR_EXPLAIN("Wrong type for _get_property list, must be an array of dictionaries.");
					ERR_FAIL();
				}
				Array arr = ret;
				for (int i = 0; i < arr.size(); i++) {
					Dictionary d = arr[i];
					ERR_CONTINUE(!d.has("name"));
					ERR_CONTINUE(!d.has("type"));
					PropertyInfo pinfo;
					pinfo.type = Variant::Type(d["type"].operator int());
					ERR_CONTINUE(pinfo.type < 0 || pinfo.type >= Variant::VARIANT_MAX);
					pinfo.name = d["name"];
					ERR_CONTINUE(pinfo.name == "");
					if (d.has("hint")) {
						pinfo.hint = PropertyHint(d["hint"].operator int());
					}
					if (d.has("hint_string")) {
						pinfo.hint_string = d["hint_string"];
					}
					if (d.has("usage")) {
						pinfo.usage = d["usage"];
					}
					props.push_back(pinfo);
				}
			}
		}

		Vector<_ZVScriptMemberSort> msort;
		for (const Map<StringName, PropertyInfo>::Element *E = sptr->member_info.front(); E; E = E->next()) {
			ERR_CONTINUE(!sptr->member_indices.has(E->key()));
			_ZVScriptMemberSort ms;
			ms.index = sptr->member_indices[E->key()].index;
			ms.name = E->key();
			msort.push_back(ms);
		}
		msort.sort();
		msort.invert();
		for (int i = 0; i < msort.size(); i++) {
			props.push_front(sptr->member_info[msort[i].name]);
		}
	}

	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		p_properties->push_back(E->get());
	}
}

void ZVScriptInstance::get_method_list(List<MethodInfo> *p_list) const {
	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		for (const Map<StringName, ZVScriptFunction *>::Element *E = sptr->member_functions.front(); E; E = E->next()) {
			MethodInfo mi;
			mi.name = E->key();
			mi.flags |= METHOD_FLAG_FROM_SCRIPT;
			for (int i = 0; i < E->get()->_argument_count; i++) {
				mi.arguments.push_back(PropertyInfo(Variant::NIL, "arg" + itos(i)));
			}
			p_list->push_back(mi);
		}
	}
}

bool ZVScriptInstance::has_method(const StringName &p_method) const {
	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		if (sptr->member_functions.has(p_method)) {
			return true;
		}
	}
	return false;
}

Variant ZVScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	for (ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		ZVScriptFunction *f = _level_function(sptr, p_method);
		if (f) {
			return f->call(this, p_args, p_argcount, r_error);
		}
	}
	r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	return Variant();
}

void ZVScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	for (ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		ZVScriptFunction *f = _level_function(sptr, p_method);
		if (f) {
			Variant::CallError err;
			f->call(this, p_args, p_argcount, err);
		}
	}
}

namespace {

void _call_root_first(ZVScriptInstance *p_instance, ZVScript *p_level, const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (p_level->base_ptr) {
		_call_root_first(p_instance, p_level->base_ptr, p_method, p_args, p_argcount);
	}
	ZVScriptFunction *f = _level_function(p_level, p_method);
	if (f) {
		Variant::CallError err;
		f->call(p_instance, p_args, p_argcount, err);
	}
}

} // namespace

void ZVScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	if (script.is_valid()) {
		_call_root_first(this, script.ptr(), p_method, p_args, p_argcount);
	}
}

void ZVScriptInstance::notification(int p_notification) {
	Variant what = p_notification;
	const Variant *args[1] = { &what };
	const StringName &name = ZVScriptLanguage::get_singleton()->builtin_names.notification;
	for (ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		ZVScriptFunction *f = _level_function(sptr, name);
		if (f) {
			Variant::CallError err;
			f->call(this, args, 1, err);
		}
	}
}

ScriptInstance::RPCMode ZVScriptInstance::get_rpc_mode(const StringName &p_method) const {
	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		ZVScriptFunction *f = _level_function(sptr, p_method);
		if (f && f->get_rpc_mode() != RPC_MODE_DISABLED) {
			return f->get_rpc_mode();
		}
	}
	return RPC_MODE_DISABLED;
}

ScriptInstance::RPCMode ZVScriptInstance::get_rset_mode(const StringName &p_variable) const {
	for (const ZVScript *sptr = script.ptr(); sptr; sptr = sptr->base_ptr) {
		const Map<StringName, ZVScript::MemberInfo>::Element *E = sptr->member_indices.find(p_variable);
		if (E && E->get().rset_mode != RPC_MODE_DISABLED) {
			return E->get().rset_mode;
		}
	}
	return RPC_MODE_DISABLED;
}

void ZVScriptInstance::reload_members() {
	Vector<Variant> new_members;
	new_members.resize(script->member_indices.size());
	for (const Map<StringName, ZVScript::MemberInfo>::Element *E = script->member_indices.front(); E; E = E->next()) {
		const Map<StringName, int>::Element *old = member_indices_cache.find(E->key());
		if (old && old->get() >= 0 && old->get() < members.size()) {
			new_members[E->get().index] = members[old->get()];
		}
	}
	members = new_members;
	member_indices_cache.clear();
	for (const Map<StringName, ZVScript::MemberInfo>::Element *E = script->member_indices.front(); E; E = E->next()) {
		member_indices_cache[E->key()] = E->get().index;
	}
}
