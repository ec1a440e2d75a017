#include "core/script_language.h"

// The registry and the instance defaults. Script and the placeholder live in
// script_language_script.cpp: they need the resource code, and this file is
// linked by everything that has objects.

// --- ScriptServer ---

void ScriptServer::register_language(ScriptLanguage *p_language) {
	ERR_FAIL_COND(_language_count >= MAX_LANGUAGES);
	const int count = _language_count.load(std::memory_order_relaxed);
	_languages[count] = p_language;
	_language_count.store(count + 1, std::memory_order_release);
}

void ScriptServer::unregister_language(ScriptLanguage *p_language) {
	for (int i = 0; i < _language_count; i++) {
		if (_languages[i] != p_language) {
			continue;
		}
		_language_count--;
		if (i < _language_count) {
			_languages[i] = _languages[_language_count];
		}
		_languages[_language_count] = nullptr;
		return;
	}
}

ScriptLanguage *ScriptServer::get_language(int p_idx) {
	ERR_FAIL_INDEX_V(p_idx, _language_count, nullptr);
	return _languages[p_idx];
}

void ScriptServer::init_languages() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->init();
	}
}

void ScriptServer::finish_languages() {
	for (int i = 0; i < _language_count; i++) {
		_languages[i]->finish();
	}
}

void ScriptServer::thread_enter() {
	const int count = _language_count.load(std::memory_order_acquire);
	for (int i = 0; i < count; i++) {
		_languages[i]->thread_enter();
	}
}

void ScriptServer::thread_exit() {
	const int count = _language_count.load(std::memory_order_acquire);
	for (int i = 0; i < count; i++) {
		_languages[i]->thread_exit();
	}
}

void ScriptServer::set_scripting_enabled(bool p_enabled) {
	scripting_enabled = p_enabled;
}

bool ScriptServer::is_scripting_enabled() {
	return scripting_enabled;
}

void ScriptServer::set_reload_scripts_on_save(bool p_enable) {
	reload_scripts_on_save = p_enable;
}

bool ScriptServer::is_reload_scripts_on_save_enabled() {
	return reload_scripts_on_save;
}

// --- ScriptInstance ---

// The leading arguments up to, not including, the first Nil.
void ScriptInstance::get_property_state(List<Pair<StringName, Variant>> &r_state) {
	List<PropertyInfo> plist;
	get_property_list(&plist);
	for (List<PropertyInfo>::Element *E = plist.front(); E; E = E->next()) {
		if (!(E->get().usage & PROPERTY_USAGE_STORAGE)) {
			continue;
		}
		Pair<StringName, Variant> p;
		p.first = E->get().name;
		if (get(p.first, p.second)) {
			r_state.push_back(p);
		}
	}
}

Variant ScriptInstance::call(const StringName &p_method, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	Variant::CallError error;
	return call(p_method, argptr, variant_arg_count(argptr), error);
}

void ScriptInstance::call_multilevel(const StringName &p_method, VARIANT_ARG_LIST) {
	VARIANT_ARGPTRS;
	call_multilevel(p_method, argptr, variant_arg_count(argptr));
}

void ScriptInstance::call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}

void ScriptInstance::call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) {
	Variant::CallError error;
	call(p_method, p_args, p_argcount, error);
}
