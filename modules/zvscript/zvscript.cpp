#include "modules/zvscript/zvscript.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/math/math_defs.h"
#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "core/script_debugger.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_parser.h"

#include <limits>

// --- Native class references ---

ZVScriptNativeClass::ZVScriptNativeClass(const StringName &p_name) :
		name(p_name) {
}

bool ZVScriptNativeClass::_get(const StringName &p_name, Variant &r_ret) const {
	bool ok = false;
	int value = ClassDB::get_integer_constant(name, p_name, &ok);
	if (!ok) {
		return false;
	}
	r_ret = value;
	return true;
}

void ZVScriptNativeClass::_bind_methods() {
	ClassDB::bind_method(D_METHOD("new"), &ZVScriptNativeClass::_new);
}

Object *ZVScriptNativeClass::instance() {
	// Asked first so that an unknown or abstract class answers null quietly;
	// "new" makes the one report.
	if (!ClassDB::class_exists(name) || !ClassDB::can_instance(name)) {
		return nullptr;
	}
	return ClassDB::instance(name);
}

Variant ZVScriptNativeClass::_new() {
	Object *o = instance();
	if (!o) {
		ERR_EXPLAIN("Class type: '" + String(name) + "' is not instantiable.");
		ERR_FAIL_COND_V(!o, Variant());
	}
	Reference *ref = Object::cast_to<Reference>(o);
	if (ref) {
		// The first reference is taken here, so dropping the value frees it.
		return Ref<Reference>(ref);
	}
	return Variant(o);
}

// --- Language object ---

ZVScriptLanguage *ZVScriptLanguage::singleton = nullptr;

ZVScriptLanguage::ZVScriptLanguage() {
	// A refused second object keeps no mutex and no array; its destructor
	// leaves the first object's singleton alone.
	ERR_FAIL_COND(singleton);
	singleton = this;

	builtin_names.init = "_init";
	builtin_names.notification = "_notification";
	builtin_names.set = "_set";
	builtin_names.get = "_get";
	builtin_names.get_property_list = "_get_property_list";
	builtin_names.script_source = "script/source";

	mutex = Mutex::create(true);

	int setting = _GLOBAL_DEF("debug/settings/zvscript/max_call_stack", MIN_CALL_STACK);
	_call_depth_limit = setting < MIN_CALL_STACK ? int(MIN_CALL_STACK) : setting;
	if (!ScriptDebugger::get_singleton()) {
		return;
	}
	// One spare record; sized in 64 bits so the largest setting can't wrap.
	_debug_call_stack = memnew_arr(CallLevel, uint64_t(_call_depth_limit) + 1);
	_debug_call_stack_max = _debug_call_stack ? _call_depth_limit : 0;
}

ZVScriptLanguage::~ZVScriptLanguage() {
	if (mutex) {
		memdelete(mutex);
		mutex = nullptr;
	}
	if (_debug_call_stack) {
		memdelete_arr(_debug_call_stack);
		_debug_call_stack = nullptr;
	}
	if (singleton == this) {
		singleton = nullptr;
	}
	// The members go in reverse order of declaration: the names, then the
	// function and script lists (each reports when not empty), the debugger
	// strings and last the globals.
}

void ZVScriptLanguage::_add_global(const StringName &p_name, const Variant &p_value) {
	const Map<StringName, int>::Element *E = global_map.find(p_name);
	if (E) {
		global_array.set(E->get(), p_value);
	} else {
		global_map[p_name] = global_array.size();
		global_array.push_back(p_value);
	}
	global_array_ptr = global_array.ptrw();
}

void ZVScriptLanguage::init() {
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		_add_global(StaticCString::create(GlobalConstants::get_global_constant_name(i)), GlobalConstants::get_global_constant_value(i));
	}

	_add_global("PI", Math_PI);
	_add_global("TAU", Math_TAU);
	_add_global("INF", double(std::numeric_limits<float>::infinity()));
	_add_global("NAN", double(std::numeric_limits<float>::quiet_NaN()));

	List<StringName> classes;
	ClassDB::get_class_list(&classes);
	for (const List<StringName>::Element *E = classes.front(); E; E = E->next()) {
		StringName class_name = E->get();
		String global = class_name;
		if (global.begins_with("_")) {
			global = global.substr(1, global.length() - 1);
		}
		if (global_map.has(global)) {
			continue;
		}
		Ref<ZVScriptNativeClass> native = memnew(ZVScriptNativeClass(class_name));
		_add_global(global, native);
	}

	// Singletons overwrite: a wrapper class "_Foo" yields to the singleton "Foo".
	List<Engine::Singleton> singletons;
	Engine::get_singleton()->get_singletons(&singletons);
	for (const List<Engine::Singleton>::Element *E = singletons.front(); E; E = E->next()) {
		_add_global(E->get().name, E->get().object);
	}
}

void ZVScriptLanguage::add_global_constant(const StringName &p_variable, const Variant &p_value) {
	_add_global(p_variable, p_value);
}

// --- Call stack and debugger entry ---

bool ZVScriptLanguage::push_call_level(ZVScriptInstance *p_instance, ZVScriptFunction *p_function, Variant *p_stack, int *p_ip, int *p_line) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (_debug_call_stack_pos >= _debug_call_stack_max) {
		// Nothing is pushed and the caller won't pop, so the stepping depth
		// is left alone as well.
		_debug_error_text = "Stack Overflow (Stack Size: " + itos(_debug_call_stack_max) + ")";
		if (debugger) {
			debugger->debug(this);
		}
		return false;
	}
	if (debugger) {
		debugger->function_entered();
	}
	CallLevel &level = _debug_call_stack[_debug_call_stack_pos];
	level.stack = p_stack;
	level.function = p_function;
	level.instance = p_instance;
	level.ip = p_ip;
	level.line = p_line;
	_debug_call_stack_pos++;
	return true;
}

void ZVScriptLanguage::pop_call_level() {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (debugger) {
		debugger->function_left();
	}
	if (_debug_call_stack_pos == 0) {
		_debug_error_text = "Stack Underflow (Engine Bug)";
		if (debugger) {
			debugger->debug(this);
		}
		return;
	}
	_debug_call_stack_pos--;
}

const ZVScriptLanguage::CallLevel *ZVScriptLanguage::get_call_level(int p_level) const {
	if (p_level < 0 || p_level >= _debug_call_stack_pos) {
		return nullptr;
	}
	return &_debug_call_stack[_debug_call_stack_pos - p_level - 1];
}

bool ZVScriptLanguage::debug_break(const String &p_error, bool p_allow_continue) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || Thread::get_caller_id() != Thread::_main_thread_id) {
		return false;
	}
	_debug_parse_err_line = -1;
	_debug_parse_err_source = "";
	_debug_error_text = p_error;
	debugger->debug(this, p_allow_continue);
	return true;
}

bool ZVScriptLanguage::debug_break_parse(const String &p_file, int p_line, const String &p_error) {
	ScriptDebugger *debugger = ScriptDebugger::get_singleton();
	if (!debugger || Thread::get_caller_id() != Thread::_main_thread_id) {
		return false;
	}
	_debug_parse_err_line = p_line;
	_debug_parse_err_source = p_file;
	_debug_error_text = p_error;
	debugger->debug(this, false);
	return true;
}

String ZVScriptLanguage::debug_get_error() const {
	return _debug_error_text;
}

// --- Frame ---

void ZVScriptLanguage::frame() {
	if (!profiling_enabled.load(std::memory_order_relaxed)) {
		return;
	}
	MutexLock lock(mutex);
	for (SelfList<ZVScriptFunction> *E = functions.first(); E; E = E->next()) {
		ZVScriptFunction::Profile &p = E->self()->profile;
		p.last_frame_call_count.store(p.frame_call_count.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
		p.last_frame_self_time.store(p.frame_self_time.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
		p.last_frame_total_time.store(p.frame_total_time.exchange(0, std::memory_order_relaxed), std::memory_order_relaxed);
	}
}

// --- Fixed answers ---

String ZVScriptLanguage::get_name() const {
	return "ZVScript";
}

String ZVScriptLanguage::get_type() const {
	return "ZVScript";
}

String ZVScriptLanguage::get_extension() const {
	return "zv";
}

Error ZVScriptLanguage::execute_file(const String &p_path) {
	return OK;
}

void ZVScriptLanguage::finish() {
}

bool ZVScriptLanguage::has_named_classes() const {
	return false;
}

bool ZVScriptLanguage::supports_builtin_mode() const {
	return true;
}

bool ZVScriptLanguage::can_inherit_from_file() {
	return true;
}

void ZVScriptLanguage::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("zv");
}

String ZVScriptLanguage::_get_indentation() const {
	return "\t";
}

// The editor services and the debugger and profiler read-outs live in
// zvscript_editor.cpp.

Script *ZVScriptLanguage::create_script() const {
	return memnew(ZVScript);
}


// --- Script records ---

ZVScript::ZVScript() :
		script_list(this) {
	self_ref = Variant(static_cast<Object *>(this));
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	if (lang) {
		MutexLock lock(lang->mutex);
		lang->scripts.add(&script_list);
	}
}

ZVScript::~ZVScript() {
	for (Map<StringName, ZVScriptFunction *>::Element *E = member_functions.front(); E; E = E->next()) {
		memdelete(E->get());
	}
	member_functions.clear();
	for (Map<StringName, Ref<ZVScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		E->get()->owner_script = nullptr;
	}
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	if (lang && script_list.in_list()) {
		MutexLock lock(lang->mutex);
		lang->scripts.remove(&script_list);
	}
}

void ZVScript::get_script_property_list(List<PropertyInfo> *p_list) const {
	// Each class's own members go in front of what the derived classes
	// added, so the root's come out first.
	List<PropertyInfo> props;
	for (const ZVScript *sptr = this; sptr; sptr = sptr->base_ptr) {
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
		p_list->push_back(E->get());
	}
}

bool ZVScript::is_tool() const {
	return tool;
}

ScriptLanguage *ZVScript::get_language() const {
	return ZVScriptLanguage::get_singleton();
}

bool ZVScript::has_source_code() const {
	return !source.empty();
}

String ZVScript::get_source_code() const {
	return source;
}

void ZVScript::set_source_code(const String &p_code) {
	if (source == p_code) {
		return;
	}
	source = p_code;
}

bool ZVScript::instance_has(const Object *p_this) const {
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	MutexLock lock(lang ? lang->mutex : nullptr);
	return instances.has(const_cast<Object *>(p_this));
}

bool ZVScript::can_instance() const {
	return valid || (!tool && !ScriptServer::is_scripting_enabled());
}

// --- Reloading ---

namespace {

typedef List<Pair<StringName, Variant>> PropertyState;

// A script marked for a tool reload, with the state of the objects that used it.
struct ToolReload {
	Ref<ZVScript> script;
	Map<ObjectID, PropertyState> states;
};

// The live scripts that are files of their own, with bases before the
// scripts that extend them. Inner classes have no resource path and scripts
// built into scenes have "::" in theirs, so both are left out. The lock is
// held only to collect (the references keep the scripts alive afterwards),
// and the lines are printed after it is released.
List<Ref<ZVScript>> _file_scripts(ZVScriptLanguage *p_language, bool p_print) {
	List<Ref<ZVScript>> result;
	{
		MutexLock lock(p_language->mutex);
		for (SelfList<ZVScript> *E = p_language->scripts.first(); E; E = E->next()) {
			if (!E->self()->get_path().is_resource_file()) {
				continue;
			}
			// Null when the script is already on its way out.
			Ref<ZVScript> script(E->self());
			if (script.is_valid()) {
				result.push_back(script);
			}
		}
	}
	if (p_print) {
		for (const List<Ref<ZVScript>>::Element *E = result.front(); E; E = E->next()) {
			print_line("FOUND: " + E->get()->get_path());
		}
	}
	result.sort_custom<ZVScriptDepSort>();
	return result;
}

// Saves the state of every object using p_script and detaches it, so that
// the script can be recompiled from scratch.
void _detach_instances(ZVScript *p_script, Map<ObjectID, PropertyState> &r_states) {
	while (!p_script->instances.empty()) {
		Object *obj = p_script->instances.front()->get();
		PropertyState state;
		ScriptInstance *si = obj->get_script_instance();
		if (si) {
			si->get_property_state(state);
		}
		r_states[obj->get_instance_id()] = state;
		obj->set_script(RefPtr());
		// Losing its instance takes the object out of the set; if it did not,
		// stop rather than loop for ever.
		DEV_ASSERT(!p_script->instances.has(obj));
		if (p_script->instances.has(obj)) {
			break;
		}
	}
}

// Attaches the reloaded script again and restores the saved values; an
// object that gets no instance keeps its values parked for the next reload.
void _reattach_instances(ToolReload &p_reload, bool p_soft) {
	ZVScript *script = p_reload.script.ptr();
	for (Map<ObjectID, PropertyState>::Element *E = p_reload.states.front(); E; E = E->next()) {
		Object *obj = ObjectDB::get_instance(E->key());
		if (!obj) {
			continue;
		}
		if (!p_soft) {
			obj->set_script(RefPtr());
		}
		obj->set_script(p_reload.script.get_ref_ptr());
		ScriptInstance *si = obj->get_script_instance();
		if (!si) {
			if (!script->pending_reload_state.has(E->key())) {
				script->pending_reload_state[E->key()] = E->get();
			}
			continue;
		}
		for (const PropertyState::Element *P = E->get().front(); P; P = P->next()) {
			si->set(P->get().first, P->get().second);
		}
		script->pending_reload_state.erase(E->key());
	}
}

} // namespace

void ZVScriptLanguage::reload_all_scripts() {
	print_line("RELOAD ALL SCRIPTS");
	List<Ref<ZVScript>> scripts_to_reload = _file_scripts(this, true);
	for (List<Ref<ZVScript>>::Element *E = scripts_to_reload.front(); E; E = E->next()) {
		Ref<ZVScript> &script = E->get();
		// A token buffer read as text would replace the compiled script with
		// a parse error; those files have no text to reload from.
		if (script->get_path().ends_with(".zvc") || script->get_path().ends_with(".zve")) {
			continue;
		}
		print_line("RELOADING: " + script->get_path());
		// A file that can't be read leaves the previous source to recompile.
		script->load_source_code(script->get_path());
		script->reload(true);
	}
}

void ZVScriptLanguage::reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) {
	const ZVScript *target = Object::cast_to<ZVScript>(p_script.ptr());
	List<Ref<ZVScript>> candidates = _file_scripts(this, false);

	// Walked in dependency order: a script is marked when its base already
	// is, and bases recompile before the scripts compiled against them.
	List<ToolReload> marked;
	Set<const ZVScript *> marked_set;
	for (List<Ref<ZVScript>>::Element *E = candidates.front(); E; E = E->next()) {
		ZVScript *script = E->get().ptr();
		if (script != target && !(script->base.is_valid() && marked_set.has(script->base.ptr()))) {
			continue;
		}
		marked_set.insert(script);
		ToolReload &entry = marked.push_back(ToolReload())->get();
		entry.script = E->get();
		if (p_soft_reload) {
			continue;
		}
		_detach_instances(script, entry.states);
		for (const Map<ObjectID, PropertyState>::Element *P = script->pending_reload_state.front(); P; P = P->next()) {
			entry.states[P->key()] = P->get();
		}
	}

	for (List<ToolReload>::Element *E = marked.front(); E; E = E->next()) {
		E->get().script->reload(p_soft_reload);
		_reattach_instances(E->get(), p_soft_reload);
	}
}

// --- Loader and saver ---

RES ResourceFormatLoaderZVScript::load(const String &p_path, const String &p_original_path, Error *r_error) {
	if (r_error) {
		*r_error = ERR_FILE_CANT_OPEN;
	}
	Ref<ZVScript> script;
	script.instance();
	// The suffix tests are exact: "A.ZVC" is read as source text.
	if (p_path.ends_with(".zve") || p_path.ends_with(".zvc")) {
		// Set first: compiling resolves relative paths and cycles by them.
		script->path = p_original_path;
		script->set_path(p_original_path);
		Error err = script->load_byte_code(p_path);
		ERR_FAIL_COND_V(err != OK, RES());
	} else {
		Error err = script->load_source_code(p_path);
		ERR_FAIL_COND_V(err != OK, RES());
		script->path = p_original_path;
		script->set_path(p_original_path);
		// A script that fails to compile still loads; it is just not valid.
		script->reload();
	}
	if (r_error) {
		*r_error = OK;
	}
	return script;
}

void ResourceFormatLoaderZVScript::get_recognized_extensions(List<String> *p_extensions) const {
	p_extensions->push_back("zv");
	p_extensions->push_back("zvc");
	p_extensions->push_back("zve");
}

bool ResourceFormatLoaderZVScript::handles_type(const String &p_type) const {
	return p_type == "Script" || p_type == "ZVScript";
}

String ResourceFormatLoaderZVScript::get_resource_type(const String &p_path) const {
	String ext = p_path.get_extension().to_lower();
	if (ext == "zv" || ext == "zvc" || ext == "zve") {
		return "ZVScript";
	}
	return "";
}

Error ResourceFormatSaverZVScript::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	Ref<ZVScript> sqscr = p_resource;
	ERR_FAIL_COND_V(sqscr.is_null(), ERR_INVALID_PARAMETER);
	if (!sqscr->has_source_code()) {
		return ERR_UNAVAILABLE;
	}
	String source = sqscr->get_source_code();

	const String temp = p_path + ".tmp";
	Error err;
	FileAccess *file = FileAccess::open(temp, FileAccess::WRITE, &err);
	if (err) {
		memdelete_notnull(file);
		ERR_FAIL_COND_V(err, err);
	}
	file->store_string(source);
	file->flush();
	Error state = file->get_error();
	file->close();
	memdelete(file);
	bool written = state == OK || state == ERR_FILE_EOF;
	if (DirAccess::replace_with_temp(temp, p_path, written) != OK) {
		return ERR_CANT_CREATE;
	}

	ZVScriptLanguage *language = ZVScriptLanguage::get_singleton();
	if (language && ScriptServer::is_reload_scripts_on_save_enabled()) {
		language->reload_tool_script(sqscr, false);
	}
	return OK;
}

bool ResourceFormatSaverZVScript::recognize(const RES &p_resource) const {
	return Object::cast_to<ZVScript>(p_resource.ptr()) != nullptr;
}

void ResourceFormatSaverZVScript::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	if (Object::cast_to<ZVScript>(p_resource.ptr())) {
		p_extensions->push_back("zv");
	}
}
