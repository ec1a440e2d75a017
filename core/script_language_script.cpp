#include "core/script_language.h"

// Script and the placeholder instance: both need the resource code, so
// they are kept apart from the registry that every object links.

#include "core/class_db.h"
#include "core/script_debugger.h"

// --- Script ---

void Script::_notification(int p_what) {
	if (p_what != NOTIFICATION_POSTINITIALIZE) {
		return;
	}
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger) {
		debugger->set_break_language(get_language());
	}
}

bool Script::editor_can_reload_from_file() {
	return false;
}

void Script::_bind_methods() {
	ClassDB::bind_method(D_METHOD("can_instance"), &Script::can_instance);
	ClassDB::bind_method(D_METHOD("instance_has", "base_object"), &Script::instance_has);
	ClassDB::bind_method(D_METHOD("has_source_code"), &Script::has_source_code);
	ClassDB::bind_method(D_METHOD("get_source_code"), &Script::get_source_code);
	ClassDB::bind_method(D_METHOD("set_source_code", "source"), &Script::set_source_code);
	ClassDB::bind_method(D_METHOD("reload", "keep_state"), &Script::reload, DEFVAL(false));
	ClassDB::bind_method(D_METHOD("get_base_script"), &Script::get_base_script);
	ClassDB::bind_method(D_METHOD("get_instance_base_type"), &Script::get_instance_base_type);
	ClassDB::bind_method(D_METHOD("has_script_signal", "signal_name"), &Script::has_script_signal);
	ClassDB::bind_method(D_METHOD("is_tool"), &Script::is_tool);

	// Neither stored nor shown: a script's source is saved by its own saver.
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "source_code", PROPERTY_HINT_NONE, "", 0), "set_source_code", "get_source_code");
}

// --- PlaceHolderScriptInstance ---

bool PlaceHolderScriptInstance::set(const StringName &p_name, const Variant &p_value) {
	Variant def;
	bool has_default = script->get_property_default_value(p_name, def);
	if (values.has(p_name)) {
		if (has_default && def == p_value) {
			values.erase(p_name);
		} else {
			values[p_name] = p_value;
		}
		return true;
	}
	if (!has_default) {
		return false;
	}
	if (def != p_value) {
		values[p_name] = p_value;
	}
	return true;
}

bool PlaceHolderScriptInstance::get(const StringName &p_name, Variant &r_ret) const {
	const Map<StringName, Variant>::Element *E = values.find(p_name);
	if (E) {
		r_ret = E->get();
		return true;
	}
	Variant def;
	if (script->get_property_default_value(p_name, def)) {
		r_ret = def;
		return true;
	}
	return false;
}

void PlaceHolderScriptInstance::get_property_list(List<PropertyInfo> *p_properties) const {
	for (const List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		PropertyInfo pinfo = E->get();
		if (!values.has(pinfo.name)) {
			pinfo.usage |= PROPERTY_USAGE_AT_SCRIPT_DEFAULT;
		}
		p_properties->push_back(pinfo);
	}
}

Variant::Type PlaceHolderScriptInstance::get_property_type(const StringName &p_name, bool *r_is_valid) const {
	const Map<StringName, Variant>::Element *E = values.find(p_name);
	if (r_is_valid) {
		*r_is_valid = E != nullptr;
	}
	return E ? E->get().get_type() : Variant::NIL;
}

Variant PlaceHolderScriptInstance::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
	return Variant();
}

RefPtr PlaceHolderScriptInstance::get_script() const {
	return script.get_ref_ptr();
}

void PlaceHolderScriptInstance::update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values) {
	Set<StringName> new_names;
	for (const List<PropertyInfo>::Element *E = p_properties.front(); E; E = E->next()) {
		const PropertyInfo &pinfo = E->get();
		StringName name = pinfo.name;
		new_names.insert(name);
		// A held value of the declared type is the user's edit: keep it.
		const Map<StringName, Variant>::Element *held = values.find(name);
		if (held && held->get().get_type() == pinfo.type) {
			continue;
		}
		const Map<StringName, Variant>::Element *given = p_values.find(name);
		if (given) {
			values[name] = given->get();
		}
	}

	properties = p_properties;

	List<StringName> to_remove;
	for (Map<StringName, Variant>::Element *E = values.front(); E; E = E->next()) {
		if (!new_names.has(E->key())) {
			to_remove.push_back(E->key());
			continue;
		}
		Variant def;
		if (script->get_property_default_value(E->key(), def) && def == E->get()) {
			to_remove.push_back(E->key());
		}
	}
	for (List<StringName>::Element *E = to_remove.front(); E; E = E->next()) {
		values.erase(E->get());
	}
}

PlaceHolderScriptInstance::PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner) :
		owner(p_owner),
		language(p_language),
		script(p_script) {
}

PlaceHolderScriptInstance::~PlaceHolderScriptInstance() {
	if (script.is_valid()) {
		script->_placeholder_erased(this);
	}
	script.unref();
	values.clear();
	properties.clear();
}
