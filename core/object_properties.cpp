// Object's properties, property paths, metadata, script and script instance,
// binding slots, change receptors, translation and internal resource paths.

#include "core/object.h"

#include "core/class_db.h"
#include "core/core_string_names.h"
#include "core/resource.h"
#include "core/script_language.h"
#include "core/translation.h"

// --- Properties ---

void Object::set(const StringName &p_name, const Variant &p_value, bool *r_valid) {
	if (script_instance && script_instance->set(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}

	// The class database fills r_valid itself.
	if (ClassDB::set_property(this, p_name, p_value, r_valid)) {
		return;
	}

	if (p_name == CoreStringNames::get_singleton()->_script) {
		set_script(p_value);
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	if (p_name == CoreStringNames::get_singleton()->_meta) {
		// Shared, not copied.
		metadata = p_value;
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	if (_setv(p_name, p_value)) {
		if (r_valid) {
			*r_valid = true;
		}
		return;
	}
	setvar(p_name, p_value, r_valid);
}

Variant Object::get(const StringName &p_name, bool *r_valid) const {
	Variant ret;
	if (script_instance && script_instance->get(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	// The class database takes the object as writable; reading changes
	// nothing.
	if (ClassDB::get_property(const_cast<Object *>(this), p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}

	if (p_name == CoreStringNames::get_singleton()->_script) {
		ret = script;
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	if (p_name == CoreStringNames::get_singleton()->_meta) {
		ret = metadata;
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	if (_getv(p_name, ret)) {
		if (r_valid) {
			*r_valid = true;
		}
		return ret;
	}
	return getvar(p_name, r_valid);
}

void Object::get_property_list(List<PropertyInfo> *p_list, bool p_reversed) const {
	if (script_instance && p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}

	_get_property_listv(p_list, p_reversed);

	if (!is_class("Script")) {
		p_list->push_back(PropertyInfo(Variant::OBJECT, "script", PROPERTY_HINT_RESOURCE_TYPE, "Script", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO));
	}
	if (!metadata.empty()) {
		// Bit 20 has no script constant.
		p_list->push_back(PropertyInfo(Variant::DICTIONARY, "__meta__", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_STORE_IF_NONZERO | PROPERTY_USAGE_INTERNAL));
	}

	if (script_instance && !p_reversed) {
		p_list->push_back(PropertyInfo(Variant::NIL, "Script Variables", PROPERTY_HINT_NONE, String(), PROPERTY_USAGE_CATEGORY));
		script_instance->get_property_list(p_list);
	}
}

Variant::Type Object::get_static_property_type(const StringName &p_property, bool *r_valid) const {
	bool valid;
	Variant::Type t = ClassDB::get_property_type(get_class_name(), p_property, &valid);
	if (valid) {
		if (r_valid) {
			*r_valid = true;
		}
		return t;
	}
	if (script_instance) {
		return script_instance->get_property_type(p_property, r_valid);
	}
	if (r_valid) {
		*r_valid = false;
	}
	return Variant::NIL;
}

Variant::Type Object::get_static_property_type_indexed(const Vector<StringName> &p_path, bool *r_valid) const {
	if (r_valid) {
		*r_valid = false;
	}
	if (p_path.size() == 0) {
		return Variant::NIL;
	}
	bool valid = false;
	Variant::Type t = get_static_property_type(p_path[0], &valid);
	if (!valid) {
		return Variant::NIL;
	}
	Variant::CallError ce;
	Variant current = Variant::construct(t, nullptr, 0, ce);
	for (int i = 1; i < p_path.size(); i++) {
		Variant::Type ct = current.get_type();
		if (ct == Variant::OBJECT || ct == Variant::DICTIONARY || ct == Variant::ARRAY) {
			return Variant::NIL; // their members have no static type
		}
		current = current.get_named(p_path[i], &valid);
		if (!valid) {
			return Variant::NIL;
		}
	}
	if (r_valid) {
		*r_valid = true;
	}
	return current.get_type();
}

void Object::property_list_changed_notify() {
}

// --- Property paths ---

Variant Object::get_indexed(const Vector<StringName> &p_names, bool *r_valid) const {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return Variant();
	}

	// A first name nobody answers reads as Nil and still counts as valid.
	Variant current_value = get(p_names[0]);
	for (int i = 1; i < p_names.size(); i++) {
		bool valid = false;
		current_value = current_value.get_named(p_names[i], &valid);
		if (!valid) {
			if (r_valid) {
				*r_valid = false;
			}
			return Variant();
		}
	}
	if (r_valid) {
		*r_valid = true;
	}
	return current_value;
}

void Object::set_indexed(const Vector<StringName> &p_names, const Variant &p_value, bool *r_valid) {
	if (p_names.empty()) {
		if (r_valid) {
			*r_valid = false;
		}
		return;
	}
	if (p_names.size() == 1) {
		set(p_names[0], p_value, r_valid);
		return;
	}

	bool valid = false;
	if (!r_valid) {
		r_valid = &valid;
	}

	// Read down the path, then write each changed value back into the one
	// above it; the first property is written last, through set.
	Vector<Variant> value_stack;
	value_stack.resize(p_names.size());
	value_stack.set(0, get(p_names[0], r_valid));
	if (!*r_valid) {
		return;
	}
	for (int i = 1; i < p_names.size() - 1; i++) {
		value_stack.set(i, value_stack[i - 1].get_named(p_names[i], r_valid));
		if (!*r_valid) {
			return;
		}
	}

	value_stack.set(p_names.size() - 1, p_value);
	for (int i = p_names.size() - 1; i > 0; i--) {
		value_stack[i - 1].set_named(p_names[i], value_stack[i], r_valid);
		if (!*r_valid) {
			return;
		}
	}

	set(p_names[0], value_stack[0], r_valid);
}

// --- Script-facing property forms ---

void Object::_set_bind(const String &p_name, const Variant &p_value) {
	set(p_name, p_value);
}

Variant Object::_get_bind(const String &p_name) const {
	return get(p_name);
}

void Object::_set_indexed_bind(const NodePath &p_name, const Variant &p_value) {
	set_indexed(p_name.get_as_property_path().get_subnames(), p_value);
}

Variant Object::_get_indexed_bind(const NodePath &p_name) const {
	return get_indexed(p_name.get_as_property_path().get_subnames());
}

Array Object::_get_property_list_bind() const {
	List<PropertyInfo> lpi;
	get_property_list(&lpi);
	return convert_property_list(&lpi);
}

// --- Metadata ---

bool Object::has_meta(const String &p_name) const {
	return metadata.has(p_name);
}

void Object::set_meta(const String &p_name, const Variant &p_value) {
	if (p_value.get_type() == Variant::NIL) {
		metadata.erase(p_name);
		return;
	}
	metadata[p_name] = p_value;
}

Variant Object::get_meta(const String &p_name) const {
	ERR_FAIL_COND_V(!metadata.has(p_name), Variant());
	return metadata[p_name];
}

void Object::get_meta_list(List<String> *p_list) const {
	List<Variant> keys;
	metadata.get_key_list(&keys);
	for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
		p_list->push_back(E->get());
	}
}

PoolVector<String> Object::_get_meta_list_bind() const {
	PoolVector<String> names;
	List<String> keys;
	get_meta_list(&keys);
	for (List<String>::Element *E = keys.front(); E; E = E->next()) {
		names.push_back(E->get());
	}
	return names;
}

// --- Script ---

// Script is reached through the class marker with the dynamic-type checks
// left out, so this file needs none of Script's or Resource's type
// information, which lives with the resource code.
__attribute__((no_sanitize("vptr"))) Script *Object::_get_script_object() const {
	Reference *ref = script.get_reference();
	if (!ref || !ref->is_class_ptr(Script::get_class_ptr_static())) {
		return nullptr;
	}
	return static_cast<Script *>(ref);
}

__attribute__((no_sanitize("vptr"))) bool Object::_script_has_signal(const StringName &p_signal) const {
	Script *s = _get_script_object();
	return s && s->has_script_signal(p_signal);
}

__attribute__((no_sanitize("vptr"))) void Object::_get_script_signal_list(List<MethodInfo> *p_signals) const {
	Script *s = _get_script_object();
	if (s) {
		s->get_script_signal_list(p_signals);
	}
}

RefPtr Object::get_script() const {
	return script;
}

__attribute__((no_sanitize("vptr"))) void Object::set_script(const RefPtr &p_script) {
	if (script == p_script) {
		return;
	}

	if (script_instance) {
		memdelete(script_instance);
		script_instance = nullptr;
	}

	script = p_script;
	Script *s = _get_script_object();
	if (s && s->can_instance()) {
		// A "free" from the instance's constructor must not delete us.
		CallLock call_lock(this);
		script_instance = s->instance_create(this);
	}

	emit_signal(CoreStringNames::get_singleton()->script_changed);
}

void Object::set_script_instance(ScriptInstance *p_instance) {
	if (script_instance == p_instance) {
		return;
	}
	if (script_instance) {
		memdelete(script_instance);
	}
	script_instance = p_instance;
	if (p_instance) {
		script = p_instance->get_script();
	} else {
		script = RefPtr();
	}
}

void *Object::get_script_instance_binding(int p_script_language_index) {
	ERR_FAIL_INDEX_V(p_script_language_index, MAX_SCRIPT_INSTANCE_BINDINGS, nullptr);
	if (script_instance_bindings[p_script_language_index]) {
		return script_instance_bindings[p_script_language_index];
	}
	// An index without a language reports through the lookup and leaves the
	// slot empty.
	ScriptLanguage *language = ScriptServer::get_language(p_script_language_index);
	if (!language) {
		return nullptr;
	}
	script_instance_bindings[p_script_language_index] = language->alloc_instance_binding_data(this);
	return script_instance_bindings[p_script_language_index];
}

// --- Change receptors and translation ---

void Object::add_change_receptor(Object *p_receptor) {
	change_receptors.insert(p_receptor);
}

void Object::remove_change_receptor(Object *p_receptor) {
	change_receptors.erase(p_receptor);
}

StringName Object::tr(const StringName &p_message) const {
	if (!can_translate || !TranslationServer::get_singleton()) {
		return p_message;
	}
	return TranslationServer::get_singleton()->translate(p_message);
}

void Object::set_message_translation(bool p_enable) {
	can_translate = p_enable;
}

bool Object::can_translate_messages() const {
	return can_translate;
}

void Object::get_translatable_strings(List<String> *p_strings) const {
	List<PropertyInfo> plist;
	get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_INTERNATIONALIZED)) {
			continue;
		}
		String text = get(E->get().name);
		if (text == "") {
			continue;
		}
		p_strings->push_back(text);
	}
}

// --- Internal resource paths ---

namespace {

// The bodies already visited: a container may hold itself, or one body
// twice. A non-empty body is known by the address of its first element or
// key, which lives in the body's own storage.
typedef Set<const void *> VisitedBodies;

void _clear_internal_resource_paths(const Variant &p_var, VisitedBodies &r_visited);

void _clear_resource_path(Object *p_object) {
	Resource *r = Object::cast_to<Resource>(p_object);
	if (!r) {
		return;
	}
	String path = r->get_path();
	if (!path.begins_with("res://") || path.find("::") == -1) {
		// A resource with a file of its own keeps its path.
		return;
	}
	r->set_path("");
	r->clear_internal_resource_paths();
}

void _clear_internal_resource_paths(const Variant &p_var, VisitedBodies &r_visited) {
	switch (p_var.get_type()) {
		case Variant::OBJECT: {
			// Held for the call: clearing may drop the last other holder.
			RefPtr ref = p_var;
			_clear_resource_path(p_var);
		} break;
		case Variant::ARRAY: {
			const Array a = p_var;
			if (a.empty() || r_visited.has(&a[0])) {
				return;
			}
			r_visited.insert(&a[0]);
			for (int i = 0; i < a.size(); i++) {
				_clear_internal_resource_paths(a[i], r_visited);
			}
		} break;
		case Variant::DICTIONARY: {
			const Dictionary d = p_var;
			const Variant *first = d.next(nullptr);
			if (!first || r_visited.has(first)) {
				return;
			}
			r_visited.insert(first);
			List<Variant> keys;
			d.get_key_list(&keys);
			for (List<Variant>::Element *E = keys.front(); E; E = E->next()) {
				_clear_internal_resource_paths(E->get(), r_visited);
				_clear_internal_resource_paths(d.get_valid(E->get()), r_visited);
			}
		} break;
		default:
			break;
	}
}

} // namespace

void Object::clear_internal_resource_paths() {
	List<PropertyInfo> pinfo;
	get_property_list(&pinfo);
	VisitedBodies visited;
	for (List<PropertyInfo>::Element *E = pinfo.front(); E; E = E->next()) {
		_clear_internal_resource_paths(get(E->get().name), visited);
	}
}
