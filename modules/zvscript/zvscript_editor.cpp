// What the script editor and the debuggers ask of the language object: new
// script templates, checking, re-indenting, finding and making functions,
// the vocabulary, and the answers about a stopped game's stack, its globals
// and the profile counters.

#include "modules/zvscript/zvscript.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/global_constants.h"
#include "core/math/math_defs.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_functions.h"
#include "modules/zvscript/zvscript_parser.h"
#include "modules/zvscript/zvscript_tokenizer.h"

#include <limits>

// --- Templates ---

static String _get_template_text() {
	return String() +
			"extends %BASE%\n\n" +
			"# class member variables go here, for example:\n" +
			"# var a = 2\n" +
			"# var b = \"textvar\"\n\n" +
			"func _ready():\n" +
			"%TS%# Called when the node is added to the scene for the first time.\n" +
			"%TS%# Initialization here\n" +
			"%TS%pass\n\n" +
			"#func _process(delta):\n" +
			"#%TS%# Called every frame. Delta is time since last frame.\n" +
			"#%TS%# Update game logic here.\n" +
			"#%TS%pass\n";
}

Ref<Script> ZVScriptLanguage::get_template(const String &p_class_name, const String &p_base_class_name) const {
	String text = _get_template_text().replace("%BASE%", p_base_class_name).replace("%TS%", _get_indentation());
	Ref<ZVScript> script;
	script.instance();
	script->set_source_code(text);
	return script;
}

void ZVScriptLanguage::make_template(const String &p_template, const String &p_class_name, Ref<Script> &p_script) {
	// The first argument is the class name, which this language ignores;
	// the second names the base.
	ERR_FAIL_COND(p_script.is_null());
	String text = p_script->get_source_code().replace("%BASE%", p_class_name).replace("%TS%", _get_indentation());
	p_script->set_source_code(text);
}

bool ZVScriptLanguage::is_using_templates() {
	return true;
}

// --- Checking and code edits ---

bool ZVScriptLanguage::validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path, List<String> *r_functions) const {
	ZVScriptParser parser;
	Error err = parser.parse(p_script, p_path.get_base_dir(), true, p_path, false);
	if (err) {
		r_line_error = parser.get_error_line();
		r_col_error = parser.get_error_column();
		r_test_error = parser.get_error();
		return false;
	}
	// The tree accessor answers null for a root that is not a class.
	const ZVScriptParser::ClassNode *root = parser.get_parse_tree();
	ERR_FAIL_COND_V(!root, false);

	// Keyed by line: a later function on the same line replaces the earlier.
	Map<int, String> by_line;
	for (int i = 0; i < root->functions.size(); i++) {
		by_line[root->functions[i]->line] = root->functions[i]->name;
	}
	for (int i = 0; i < root->static_functions.size(); i++) {
		by_line[root->static_functions[i]->line] = root->static_functions[i]->name;
	}
	if (!r_functions) {
		return true;
	}
	for (const Map<int, String>::Element *E = by_line.front(); E; E = E->next()) {
		r_functions->push_back(E->get() + ":" + itos(E->key()));
	}
	return true;
}

// The leading run of spaces and tabs, each counting one.
static int _indent_width(const String &p_line) {
	int w = 0;
	while (w < p_line.length() && (p_line[w] == ' ' || p_line[w] == '\t')) {
		w++;
	}
	return w;
}

void ZVScriptLanguage::auto_indent_code(String &p_code, int p_from_line, int p_to_line) const {
	Vector<String> lines = p_code.split("\n");
	const String unit = _get_indentation();
	// Widths of the open blocks; a line's level is the depth of the stack.
	Vector<int> stack;
	for (int i = 0; i < lines.size() && i <= p_to_line; i++) {
		const String line = lines[i];
		int w = _indent_width(line);
		String st = line.substr(w, line.length() - w).strip_edges();
		if (st.empty() || st.begins_with("#")) {
			continue;
		}
		int level = stack.empty() ? 0 : stack[stack.size() - 1];
		if (w > level) {
			stack.push_back(w);
		} else if (w < level) {
			while (!stack.empty() && stack[stack.size() - 1] > w) {
				stack.resize(stack.size() - 1);
			}
			// A width between two open blocks becomes a level of its own.
			if (!stack.empty() && stack[stack.size() - 1] != w) {
				stack.push_back(w);
			}
		}
		if (i < p_from_line) {
			continue;
		}
		String indented;
		for (int j = 0; j < stack.size(); j++) {
			indented += unit;
		}
		lines.set(i, indented + st);
	}
	p_code = String("\n").join(lines);
}

int ZVScriptLanguage::find_function(const String &p_function, const String &p_code) const {
	ZVScriptTokenizerText tokenizer;
	tokenizer.set_code(p_code);
	int indent = 0;
	while (true) {
		ZVScriptTokenizer::Token tk = tokenizer.get_token();
		if (tk == ZVScriptTokenizer::TK_EOF || tk == ZVScriptTokenizer::TK_ERROR) {
			return -1;
		}
		if (tk == ZVScriptTokenizer::TK_NEWLINE) {
			indent = tokenizer.get_token_line_indent();
		}
		// Only top-level functions: one inside an inner class is indented.
		if (indent == 0 && tk == ZVScriptTokenizer::TK_FUNC && tokenizer.get_token(1) == ZVScriptTokenizer::TK_IDENTIFIER && String(tokenizer.get_token_identifier(1)) == p_function) {
			return tokenizer.get_token_line();
		}
		tokenizer.advance();
	}
}

String ZVScriptLanguage::make_function(const String &p_class, const String &p_name, const PoolStringArray &p_args) const {
	String s = "func " + p_name + "(";
	for (int i = 0; i < p_args.size(); i++) {
		if (i > 0) {
			s += ", ";
		}
		// A typed argument "name:type" keeps only its name.
		s += p_args[i].get_slice(":", 0);
	}
	s += "):\n" + _get_indentation() + "pass # replace with function body\n";
	return s;
}

Error ZVScriptLanguage::complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, bool &r_force, String &r_call_hint) {
	return OK;
}

// --- Vocabulary ---

void ZVScriptLanguage::get_reserved_words(List<String> *p_words) const {
	static const char *const words[] = {
		// operators
		"and", "in", "not", "or",
		// types and values
		"false", "float", "int", "bool", "null", "PI", "TAU", "INF", "NAN", "self", "true",
		// functions
		"assert", "breakpoint", "class", "extends", "is", "func", "preload", "setget", "signal", "tool", "yield",
		// declarations
		"const", "enum", "export", "onready", "static", "var",
		// control flow
		"break", "continue", "if", "elif", "else", "for", "pass", "return", "match", "while",
		// network modes
		"remote", "sync", "master", "slave"
	};
	for (const char *w : words) {
		p_words->push_back(w);
	}
	for (int i = 0; i < ZVScriptFunctions::FUNC_MAX; i++) {
		p_words->push_back(ZVScriptFunctions::get_func_name(ZVScriptFunctions::Function(i)));
	}
}

void ZVScriptLanguage::get_comment_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("#");
	p_delimiters->push_back("\"\"\" \"\"\"");
}

void ZVScriptLanguage::get_string_delimiters(List<String> *p_delimiters) const {
	p_delimiters->push_back("\" \"");
	p_delimiters->push_back("' '");
}

void ZVScriptLanguage::get_public_functions(List<MethodInfo> *p_functions) const {
	for (int i = 0; i < ZVScriptFunctions::FUNC_MAX; i++) {
		p_functions->push_back(ZVScriptFunctions::get_info(ZVScriptFunctions::Function(i)));
	}

	MethodInfo preload("preload", PropertyInfo(Variant::STRING, "path"));
	preload.return_info = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "Resource");
	p_functions->push_back(preload);

	MethodInfo yield("yield", PropertyInfo(Variant::OBJECT, "object"), PropertyInfo(Variant::STRING, "signal"));
	yield.default_arguments.push_back(Variant());
	yield.default_arguments.push_back(String());
	yield.return_info = PropertyInfo(Variant::OBJECT, "", PROPERTY_HINT_RESOURCE_TYPE, "ZVScriptFunctionState");
	p_functions->push_back(yield);

	MethodInfo assert_info("assert", PropertyInfo(Variant::BOOL, "condition"));
	assert_info.return_info.type = Variant::NIL;
	p_functions->push_back(assert_info);
}

void ZVScriptLanguage::get_public_constants(List<Pair<String, Variant>> *p_constants) const {
	p_constants->push_back(Pair<String, Variant>("PI", Math_PI));
	p_constants->push_back(Pair<String, Variant>("TAU", Math_TAU));
	p_constants->push_back(Pair<String, Variant>("INF", std::numeric_limits<double>::infinity()));
	p_constants->push_back(Pair<String, Variant>("NAN", std::numeric_limits<double>::quiet_NaN()));
}

// --- Debugger: locals of a function ---

namespace {

// An identifier in scope: when it (re-)entered, and its shadowing slots,
// innermost last.
struct _ZVFKC {
	int order = 0;
	Vector<int> pos;
};

struct _ZVFKCS {
	int order = 0;
	StringName id;
	int pos = 0;
	bool operator<(const _ZVFKCS &p_r) const { return order < p_r.order; }
};

} // namespace

void ZVScriptFunction::debug_get_stack_member_state(int p_line, List<Pair<StringName, int>> *r_stackvars) const {
	int oc = 0;
	Map<StringName, _ZVFKC> sdmap;
	for (const List<StackDebug>::Element *E = stack_debug.front(); E; E = E->next()) {
		const StackDebug &sd = E->get();
		if (sd.line > p_line) {
			break;
		}
		if (sd.added) {
			Map<StringName, _ZVFKC>::Element *F = sdmap.find(sd.identifier);
			if (F) {
				F->get().pos.push_back(sd.pos);
			} else {
				_ZVFKC d;
				d.order = oc++;
				d.pos.push_back(sd.pos);
				sdmap[sd.identifier] = d;
			}
			continue;
		}
		ERR_CONTINUE(!sdmap.has(sd.identifier));
		_ZVFKC &d = sdmap[sd.identifier];
		d.pos.resize(d.pos.size() - 1);
		if (d.pos.empty()) {
			sdmap.erase(sd.identifier);
		}
	}

	List<_ZVFKCS> stackpositions;
	for (const Map<StringName, _ZVFKC>::Element *E = sdmap.front(); E; E = E->next()) {
		_ZVFKCS spp;
		spp.id = E->key();
		spp.order = E->get().order;
		spp.pos = E->get().pos[E->get().pos.size() - 1];
		stackpositions.push_back(spp);
	}
	stackpositions.sort();
	for (const List<_ZVFKCS>::Element *E = stackpositions.front(); E; E = E->next()) {
		r_stackvars->push_back(Pair<StringName, int>(E->get().id, E->get().pos));
	}
}

// --- Debugger: stack levels ---
// These run on the main thread while the game is stopped in the debugger,
// so the call stack is read without a lock.

int ZVScriptLanguage::debug_get_stack_level_count() const {
	if (_debug_parse_err_line >= 0) {
		return 1;
	}
	return _debug_call_stack_pos;
}

int ZVScriptLanguage::debug_get_stack_level_line(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return _debug_parse_err_line;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, -1);
	int l = _debug_call_stack_pos - p_level - 1;
	return *(_debug_call_stack[l].line);
}

String ZVScriptLanguage::debug_get_stack_level_function(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return "";
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	int l = _debug_call_stack_pos - p_level - 1;
	return _debug_call_stack[l].function->get_name();
}

String ZVScriptLanguage::debug_get_stack_level_source(int p_level) const {
	if (_debug_parse_err_line >= 0) {
		return _debug_parse_err_source;
	}
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, "");
	int l = _debug_call_stack_pos - p_level - 1;
	return _debug_call_stack[l].function->get_source();
}

void ZVScriptLanguage::debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_err_line >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	const CallLevel &level = _debug_call_stack[_debug_call_stack_pos - p_level - 1];
	List<Pair<StringName, int>> locals;
	level.function->debug_get_stack_member_state(*level.line, &locals);
	for (const List<Pair<StringName, int>>::Element *E = locals.front(); E; E = E->next()) {
		p_locals->push_back(E->get().first);
		p_values->push_back(level.stack[E->get().second]);
	}
}

void ZVScriptLanguage::debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	if (_debug_parse_err_line >= 0) {
		return;
	}
	ERR_FAIL_INDEX(p_level, _debug_call_stack_pos);
	ZVScriptInstance *instance = _debug_call_stack[_debug_call_stack_pos - p_level - 1].instance;
	if (!instance) {
		return;
	}
	Ref<ZVScript> script = instance->get_script();
	ERR_FAIL_COND(script.is_null());
	for (const Map<StringName, ZVScript::MemberInfo>::Element *E = script->member_indices.front(); E; E = E->next()) {
		int index = E->get().index;
		// The instance's layout follows the script's; guard against a
		// mismatch rather than read past the members.
		ERR_CONTINUE(index < 0 || index >= instance->members.size());
		p_members->push_back(E->key());
		p_values->push_back(instance->members[index]);
	}
}

ScriptInstance *ZVScriptLanguage::debug_get_stack_level_instance(int p_level) {
	ERR_FAIL_COND_V(_debug_parse_err_line >= 0, NULL);
	ERR_FAIL_INDEX_V(p_level, _debug_call_stack_pos, nullptr);
	return _debug_call_stack[_debug_call_stack_pos - p_level - 1].instance;
}

String ZVScriptLanguage::debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems, int p_max_depth) {
	return "";
}

// --- Debugger: globals and stack summary ---

// Engine classes, singletons, the public constants, native class values
// and the global enumeration constants are known to the editor already;
// what is left are the globals a game added.
static bool _is_listed_global(const StringName &p_name, const Variant &p_value, const List<Pair<String, Variant>> &p_constants) {
	if (ClassDB::class_exists(p_name)) {
		return false;
	}
	if (Engine::get_singleton() && Engine::get_singleton()->has_singleton(p_name)) {
		return false;
	}
	for (const List<Pair<String, Variant>>::Element *E = p_constants.front(); E; E = E->next()) {
		if (E->get().first == String(p_name)) {
			return false;
		}
	}
	if (p_value.get_type() == Variant::OBJECT && Object::cast_to<ZVScriptNativeClass>(p_value.operator Object *())) {
		return false;
	}
	for (int i = 0; i < GlobalConstants::get_global_constant_count(); i++) {
		if (p_name == StringName(GlobalConstants::get_global_constant_name(i))) {
			return false;
		}
	}
	return true;
}

void ZVScriptLanguage::debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems, int p_max_depth) {
	List<Pair<String, Variant>> constants;
	get_public_constants(&constants);
	for (const Map<StringName, int>::Element *E = global_map.front(); E; E = E->next()) {
		const Variant &value = global_array[E->get()];
		if (!_is_listed_global(E->key(), value, constants)) {
			continue;
		}
		p_globals->push_back(E->key());
		p_values->push_back(value);
	}
}

Vector<ScriptLanguage::StackInfo> ZVScriptLanguage::debug_get_current_stack_info() {
	// The call stack is kept for the main thread only.
	if (Thread::get_caller_id() != Thread::get_main_id()) {
		return Vector<StackInfo>();
	}
	Vector<StackInfo> csi;
	csi.resize(_debug_call_stack_pos);
	for (int i = 0; i < _debug_call_stack_pos; i++) {
		const CallLevel &level = _debug_call_stack[_debug_call_stack_pos - i - 1];
		StackInfo &si = csi[i];
		si.line = level.line ? *level.line : 0;
		si.func = level.function->get_name();
		ZVScript *script = level.function->get_script();
		si.file = script ? script->get_path() : String();
	}
	return csi;
}

// --- Profiler ---

void ZVScriptLanguage::profiling_start() {
	MutexLock lock(mutex);
	for (SelfList<ZVScriptFunction> *E = functions.first(); E; E = E->next()) {
		ZVScriptFunction::Profile &p = E->self()->profile;
		p.call_count.store(0, std::memory_order_relaxed);
		p.self_time.store(0, std::memory_order_relaxed);
		p.total_time.store(0, std::memory_order_relaxed);
		p.frame_call_count.store(0, std::memory_order_relaxed);
		p.frame_self_time.store(0, std::memory_order_relaxed);
		p.frame_total_time.store(0, std::memory_order_relaxed);
		p.last_frame_call_count.store(0, std::memory_order_relaxed);
		p.last_frame_self_time.store(0, std::memory_order_relaxed);
		p.last_frame_total_time.store(0, std::memory_order_relaxed);
	}
	profiling_enabled.store(true);
}

void ZVScriptLanguage::profiling_stop() {
	MutexLock lock(mutex);
	profiling_enabled.store(false);
}

int ZVScriptLanguage::profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) {
	MutexLock lock(mutex);
	int current = 0;
	// Newest function first; the asking debugger sorts.
	for (SelfList<ZVScriptFunction> *E = functions.first(); E && current < p_info_max; E = E->next()) {
		const ZVScriptFunction::Profile &p = E->self()->profile;
		ProfilingInfo &info = p_info_arr[current++];
		info.signature = p.signature;
		info.call_count = p.call_count.load(std::memory_order_relaxed);
		info.total_time = p.total_time.load(std::memory_order_relaxed);
		info.self_time = p.self_time.load(std::memory_order_relaxed);
	}
	return current;
}

int ZVScriptLanguage::profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) {
	MutexLock lock(mutex);
	int current = 0;
	for (SelfList<ZVScriptFunction> *E = functions.first(); E && current < p_info_max; E = E->next()) {
		const ZVScriptFunction::Profile &p = E->self()->profile;
		uint64_t calls = p.last_frame_call_count.load(std::memory_order_relaxed);
		if (calls == 0) {
			continue;
		}
		ProfilingInfo &info = p_info_arr[current++];
		info.signature = p.signature;
		info.call_count = calls;
		info.total_time = p.last_frame_total_time.load(std::memory_order_relaxed);
		info.self_time = p.last_frame_self_time.load(std::memory_order_relaxed);
	}
	return current;
}
