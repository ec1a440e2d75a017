#include "modules/zvscript/zvscript.h"

#include "core/class_db.h"
#include "core/io/file_access_encrypted.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/script_debugger.h"
#include "modules/zvscript/zvscript_compiler.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_parser.h"
#include "modules/zvscript/zvscript_tokenizer.h"

#include <cstdint>
#include <limits>

// The script resource: reading source text or token buffers, compiling,
// the reload order, the Script queries and the script object's own
// properties and static calls.

// From the generated source: the build's key as hex, or "".
extern const char *zvscript_build_encryption_key_hex();

namespace {

Vector<uint8_t> _key_from_hex(const char *p_hex) {
	Vector<uint8_t> key;
	String hex = p_hex;
	if (hex.length() != 64) {
		return key;
	}
	key.resize(32);
	for (int i = 0; i < 32; i++) {
		key[i] = uint8_t(hex.substr(i * 2, 2).hex_to_int(false));
	}
	return key;
}

Vector<uint8_t> &_encryption_key() {
	static Vector<uint8_t> key = _key_from_hex(zvscript_build_encryption_key_hex());
	return key;
}

String _file_for_report(const String &p_path) {
	return p_path.empty() ? String("built-in") : p_path;
}

} // namespace

const Vector<uint8_t> &ZVScript::get_encryption_key() {
	return _encryption_key();
}

void ZVScript::set_encryption_key(const Vector<uint8_t> &p_key) {
	_encryption_key() = p_key;
}

// --- Compiling ---

void ZVScript::_set_subclass_path(Ref<ZVScript> &p_sc, const String &p_path) {
	p_sc->path = p_path;
	for (Map<StringName, Ref<ZVScript>>::Element *E = p_sc->subclasses.front(); E; E = E->next()) {
		_set_subclass_path(E->get(), p_path);
	}
}

Error ZVScript::reload(bool p_keep_state) {
	ZVScriptLanguage *lang = ZVScriptLanguage::get_singleton();
	bool has_instances;
	{
		MutexLock lock(lang->mutex);
		has_instances = instances.size();
	}
	ERR_FAIL_COND_V(!p_keep_state && has_instances, ERR_ALREADY_IN_USE);

	String basedir = path;
	if (basedir.empty()) {
		basedir = get_path();
	}
	if (!basedir.empty()) {
		basedir = basedir.get_base_dir();
	}

	if (source.find("%BASE%") != -1) {
		// A template, not a script.
		return OK;
	}

	valid = false;
	ZVScriptParser parser;
	Error err = parser.parse(source, basedir, false, path);
	if (err) {
		if (ScriptDebugger::get_singleton()) {
			lang->debug_break_parse(get_path(), parser.get_error_line(), "Parser Error: " + parser.get_error());
		}
		_err_print_error("ZVScript::reload", _file_for_report(path).utf8().get_data(), parser.get_error_line(), ("Parse Error: " + parser.get_error()).utf8().get_data(), ERR_HANDLER_SCRIPT);
		ERR_FAIL_V(ERR_PARSE_ERROR);
	}

	bool can_run = ScriptServer::is_scripting_enabled() || parser.is_tool_script();

	ZVScriptCompiler compiler;
	err = compiler.compile(&parser, this, p_keep_state);
	if (err) {
		if (can_run) {
			if (ScriptDebugger::get_singleton()) {
				lang->debug_break_parse(get_path(), compiler.get_error_line(), "Parser Error: " + compiler.get_error());
			}
			_err_print_error("ZVScript::reload", _file_for_report(path).utf8().get_data(), compiler.get_error_line(), ("Compile Error: " + compiler.get_error()).utf8().get_data(), ERR_HANDLER_SCRIPT);
			ERR_FAIL_V(ERR_COMPILATION_FAILED);
		}
		return err;
	}

	valid = true;
	for (Map<StringName, Ref<ZVScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		_set_subclass_path(E->get(), path);
	}
	return OK;
}

Error ZVScript::load_source_code(const String &p_path) {
	Error err;
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &err);
	if (err) {
		memdelete_notnull(f);
		ERR_FAIL_COND_V(err, err);
	}

	uint64_t len = f->get_len();
	// The buffer takes one more byte, and get_buffer counts in int.
	if (len >= uint64_t(std::numeric_limits<int>::max())) {
		memdelete(f);
		ERR_EXPLAIN("Script file too large to load: " + p_path);
		ERR_FAIL_V(ERR_OUT_OF_MEMORY);
	}
	Vector<uint8_t> buffer;
	buffer.resize(int(len) + 1);
	uint8_t *w = buffer.ptrw();
	uint64_t r = f->get_buffer(w, int(len));
	memdelete(f);
	ERR_FAIL_COND_V(r != len, ERR_CANT_OPEN);
	w[len] = 0;

	String s;
	if (s.parse_utf8(reinterpret_cast<const char *>(w))) {
		ERR_EXPLAIN("Script '" + p_path + "' contains invalid unicode (utf-8), so it was not loaded. Please ensure that scripts are saved in valid utf-8 unicode.");
		ERR_FAIL_V(ERR_INVALID_DATA);
	}

	source = s;
	path = p_path;
	return OK;
}

Error ZVScript::load_byte_code(const String &p_path) {
	Vector<uint8_t> bytecode;

	if (p_path.ends_with("zve")) {
		FileAccess *fa = FileAccess::open(p_path, FileAccess::READ);
		ERR_FAIL_COND_V(!fa, ERR_CANT_OPEN);
		const Vector<uint8_t> &key = get_encryption_key();
		if (key.size() != 32) {
			memdelete(fa);
			ERR_EXPLAIN("Script encryption key is not configured; can't load encrypted script: " + p_path);
			ERR_FAIL_V(ERR_UNCONFIGURED);
		}
		FileAccessEncrypted *fae = memnew(FileAccessEncrypted);
		Error err = fae->open_and_parse(fa, key, FileAccessEncrypted::MODE_DECRYPT);
		if (err) {
			// The encrypted access owns the file only once it parsed.
			memdelete(fae);
			memdelete(fa);
			ERR_FAIL_COND_V(err, err);
		}
		bytecode.resize(int(fae->get_len()));
		fae->get_buffer(bytecode.ptrw(), bytecode.size());
		memdelete(fae);
	} else {
		bytecode = FileAccess::get_file_as_array(p_path);
	}

	ERR_FAIL_COND_V(bytecode.size() == 0, ERR_PARSE_ERROR);

	path = p_path;
	String basedir = path;
	if (basedir.empty()) {
		basedir = get_path();
	}
	if (!basedir.empty()) {
		basedir = basedir.get_base_dir();
	}

	valid = false;
	ZVScriptParser parser;
	Error err = parser.parse_bytecode(bytecode, basedir, get_path());
	if (err) {
		_err_print_error("ZVScript::load_byte_code", _file_for_report(path).utf8().get_data(), parser.get_error_line(), ("Parse Error: " + parser.get_error()).utf8().get_data(), ERR_HANDLER_SCRIPT);
		ERR_FAIL_V(ERR_PARSE_ERROR);
	}

	ZVScriptCompiler compiler;
	err = compiler.compile(&parser, this);
	if (err) {
		_err_print_error("ZVScript::load_byte_code", _file_for_report(path).utf8().get_data(), compiler.get_error_line(), ("Compile Error: " + compiler.get_error()).utf8().get_data(), ERR_HANDLER_SCRIPT);
		ERR_FAIL_V(ERR_COMPILATION_FAILED);
	}

	valid = true;
	for (Map<StringName, Ref<ZVScript>>::Element *E = subclasses.front(); E; E = E->next()) {
		_set_subclass_path(E->get(), path);
	}
	return OK;
}

Vector<uint8_t> ZVScript::get_as_byte_code() const {
	return ZVScriptTokenizerBuffer::parse_code_string(source);
}

bool ZVScriptDepSort::operator()(const Ref<ZVScript> &p_a, const Ref<ZVScript> &p_b) const {
	// Depth in the base chain (0 for a root) is a strict weak ordering,
	// and a base is always shallower than what extends it.
	int depth_a = 0;
	for (const ZVScript *s = p_a->base.ptr(); s; s = s->base.ptr()) {
		depth_a++;
	}
	int depth_b = 0;
	for (const ZVScript *s = p_b->base.ptr(); s; s = s->base.ptr()) {
		depth_b++;
	}
	return depth_a < depth_b;
}

// --- Script queries ---

Ref<Script> ZVScript::get_base_script() const {
	if (base_ptr) {
		return Ref<ZVScript>(base_ptr);
	}
	return Ref<Script>();
}

StringName ZVScript::get_instance_base_type() const {
	if (native.is_valid()) {
		return native->get_name();
	}
	if (base.is_valid()) {
		return base->get_instance_base_type();
	}
	return StringName();
}

bool ZVScript::has_method(const StringName &p_method) const {
	return member_functions.has(p_method);
}

namespace {

MethodInfo _method_info(const StringName &p_name, const ZVScriptFunction *p_function) {
	MethodInfo mi;
	mi.name = p_name;
	for (int i = 0; i < p_function->_argument_count; i++) {
		mi.arguments.push_back(PropertyInfo());
	}
	mi.return_info.name = "Variant";
	return mi;
}

} // namespace

MethodInfo ZVScript::get_method_info(const StringName &p_method) const {
	const Map<StringName, ZVScriptFunction *>::Element *E = member_functions.find(p_method);
	if (!E) {
		return MethodInfo();
	}
	return _method_info(E->key(), E->get());
}

void ZVScript::get_script_method_list(List<MethodInfo> *p_list) const {
	for (const Map<StringName, ZVScriptFunction *>::Element *E = member_functions.front(); E; E = E->next()) {
		p_list->push_back(_method_info(E->key(), E->get()));
	}
}

bool ZVScript::has_script_signal(const StringName &p_signal) const {
	if (script_signals.has(p_signal)) {
		return true;
	}
	return base.is_valid() && base->has_script_signal(p_signal);
}

void ZVScript::get_script_signal_list(List<MethodInfo> *r_signals) const {
	for (const Map<StringName, Vector<StringName>>::Element *E = script_signals.front(); E; E = E->next()) {
		MethodInfo mi;
		mi.name = E->key();
		for (int i = 0; i < E->get().size(); i++) {
			mi.arguments.push_back(PropertyInfo(Variant::NIL, E->get()[i]));
		}
		r_signals->push_back(mi);
	}
	if (base.is_valid()) {
		base->get_script_signal_list(r_signals);
	}
}

bool ZVScript::get_property_default_value(const StringName &p_property, Variant &r_value) const {
	return false;
}

void ZVScript::get_constants(Map<StringName, Variant> *p_constants) {
	if (!p_constants) {
		return;
	}
	for (const Map<StringName, Variant>::Element *E = constants.front(); E; E = E->next()) {
		(*p_constants)[E->key()] = E->get();
	}
}

void ZVScript::get_members(Set<StringName> *p_members) {
	if (!p_members) {
		return;
	}
	for (const Set<StringName>::Element *E = member_names.front(); E; E = E->next()) {
		p_members->insert(E->get());
	}
}

StringName ZVScript::debug_get_member_by_index(int p_idx) const {
	for (const Map<StringName, MemberInfo>::Element *E = member_indices.front(); E; E = E->next()) {
		if (E->get().index == p_idx) {
			return E->key();
		}
	}
	return "<error>";
}

// --- The script object ---

bool ZVScript::_get(const StringName &p_name, Variant &r_ret) const {
	for (const ZVScript *top = this; top; top = top->base_ptr) {
		// A base's inner classes are constants of the base too, but they
		// are not reached through the scripts that extend it.
		if (top != this && top->subclasses.has(p_name)) {
			continue;
		}
		const Map<StringName, Variant>::Element *E = top->constants.find(p_name);
		if (E) {
			r_ret = E->get();
			return true;
		}
		if (top == this) {
			const Map<StringName, Ref<ZVScript>>::Element *S = subclasses.find(p_name);
			if (S) {
				r_ret = S->get();
				return true;
			}
		}
	}
	if (p_name == ZVScriptLanguage::get_singleton()->builtin_names.script_source) {
		r_ret = get_source_code();
		return true;
	}
	return false;
}

bool ZVScript::_set(const StringName &p_name, const Variant &p_value) {
	if (p_name == ZVScriptLanguage::get_singleton()->builtin_names.script_source) {
		set_source_code(p_value);
		reload();
		return true;
	}
	return false;
}

void ZVScript::_get_property_list(List<PropertyInfo> *p_properties) const {
	p_properties->push_back(PropertyInfo(Variant::STRING, "script/source", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL));
}

Variant ZVScript::call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
	for (ZVScript *top = this; top; top = top->base_ptr) {
		const Map<StringName, ZVScriptFunction *>::Element *E = top->member_functions.find(p_method);
		if (E) {
			if (!E->get()->is_static()) {
				WARN_PRINT(String("Can't call non-static function: '" + String(p_method) + "' in script.").utf8().get_data());
			}
			return E->get()->call(nullptr, p_args, p_argcount, r_error);
		}
	}
	return Script::call(p_method, p_args, p_argcount, r_error);
}

void ZVScript::_bind_methods() {
	MethodInfo mi;
	mi.name = "new";
	mi.return_info.type = Variant::OBJECT;
	ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "new", &ZVScript::_new, mi);
	ClassDB::bind_method(D_METHOD("get_as_byte_code"), &ZVScript::get_as_byte_code);
}
