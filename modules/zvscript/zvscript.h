#ifndef ZVSCRIPT_H
#define ZVSCRIPT_H

// The ZVScript language object, the value by which scripts name an engine
// class, and the script and instance records the virtual machine runs on.

#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/map.h"
#include "core/reference.h"
#include "core/script_language.h"
#include "core/self_list.h"
#include "core/set.h"

#include <atomic>

class Mutex;
class ZVScript;
class ZVScriptFunction;
class ZVScriptInstance;

// What an engine class's name evaluates to in a script: its integer
// constants read as properties, and "new" makes a bare engine object.
class ZVScriptNativeClass : public Reference {
	ZVCLASS(ZVScriptNativeClass, Reference);

	StringName name;

protected:
	// Only the class's integer constants (parents' included) answer.
	bool _get(const StringName &p_name, Variant &r_ret) const;
	static void _bind_methods();

public:
	const StringName &get_name() const { return name; }
	// The script method "new": a Reference comes back counted, any other
	// object as a plain value its caller owns; Nil with a report when the
	// class can't be instanced.
	Variant _new();
	// A new object of the class, or null without a report; the caller owns it.
	Object *instance();

	explicit ZVScriptNativeClass(const StringName &p_name);
};

class ZVScriptLanguage : public ScriptLanguage {
public:
	// One debugger call-stack record; it owns nothing. Plain data, so the
	// array is neither constructed nor touched before a level is pushed.
	struct CallLevel {
		Variant *stack;
		ZVScriptFunction *function;
		ZVScriptInstance *instance;
		int *ip;
		int *line;
	};

	// The names by which scripts reach their special methods and source.
	struct BuiltinNames {
		StringName init;
		StringName notification;
		StringName set;
		StringName get;
		StringName get_property_list;
		StringName script_source;
	};

	// The smallest call-depth limit; a lower setting is raised to it.
	enum {
		MIN_CALL_STACK = 1024
	};

private:
	static ZVScriptLanguage *singleton;

	// Readers index this directly; refreshed after every write, since a
	// copy-on-write of global_array may move its buffer.
	Variant *global_array_ptr = nullptr;
	Vector<Variant> global_array;
	Map<StringName, int> global_map;

	int _debug_parse_err_line = -1;
	String _debug_parse_err_source;
	String _debug_error_text;

public:
	// Number of call levels pushed.
	int _debug_call_stack_pos = 0;

private:
	// 0 when no debugger existed at construction (or the array could not
	// be had); the array then is null.
	int _debug_call_stack_max = 0;
	CallLevel *_debug_call_stack = nullptr;
	// The setting, raised to MIN_CALL_STACK: the depth at which a runaway
	// recursion stops, with or without a debugger.
	int _call_depth_limit = MIN_CALL_STACK;

public:
	// Recursive; guards scripts, functions and the functions' profile
	// counters. Null only on a language refused as a second one.
	Mutex *mutex = nullptr;
	SelfList<ZVScript>::List scripts;
	SelfList<ZVScriptFunction>::List functions;
	// Read without the lock by the VM on any thread.
	std::atomic<bool> profiling_enabled{ false };
	BuiltinNames builtin_names;

	static ZVScriptLanguage *get_singleton() { return singleton; }

	// --- Globals ---

	const Variant *get_global_array() const { return global_array_ptr; }
	int get_global_array_size() const { return global_array.size(); }
	const Map<StringName, int> &get_global_map() const { return global_map; }
	// Overwrites an existing name in place (its index is kept); a new name
	// takes the next index.
	void _add_global(const StringName &p_name, const Variant &p_value);

	// --- Debugger call stack (main thread, while a debugger exists) ---

	// False when the stack is full: the overflow went to the debugger and
	// nothing was pushed, so the caller must not pop for this call.
	bool push_call_level(ZVScriptInstance *p_instance, ZVScriptFunction *p_function, Variant *p_stack, int *p_ip, int *p_line);
	void pop_call_level();
	int get_call_stack_capacity() const { return _debug_call_stack_max; }
	int get_call_depth_limit() const { return _call_depth_limit; }
	// The record of level p_level counted from the innermost call; null
	// outside 0 .. _debug_call_stack_pos - 1.
	const CallLevel *get_call_level(int p_level) const;

	// Both enter the debugger only on the main thread while one exists,
	// and answer whether they did.
	bool debug_break(const String &p_error, bool p_allow_continue = true);
	bool debug_break_parse(const String &p_file, int p_line, const String &p_error);
	int get_debug_parse_error_line() const { return _debug_parse_err_line; }
	const String &get_debug_parse_error_source() const { return _debug_parse_err_source; }

	// --- ScriptLanguage ---

	String get_name() const override;
	void init() override;
	String get_type() const override;
	String get_extension() const override;
	Error execute_file(const String &p_path) override;
	void finish() override;

	void get_reserved_words(List<String> *p_words) const override;
	void get_comment_delimiters(List<String> *p_delimiters) const override;
	void get_string_delimiters(List<String> *p_delimiters) const override;
	Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const override;
	// Fills the placeholders of p_script's source: p_class_name names the
	// base; the first argument is ignored.
	void make_template(const String &p_template, const String &p_class_name, Ref<Script> &p_script) override;
	bool is_using_templates() override;
	bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr) const override;
	Script *create_script() const override;
	bool has_named_classes() const override;
	bool supports_builtin_mode() const override;
	bool can_inherit_from_file() override;
	int find_function(const String &p_function, const String &p_code) const override;
	String make_function(const String &p_class, const String &p_name, const PoolStringArray &p_args) const override;
	Error complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, bool &r_force, String &r_call_hint) override;
	void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const override;
	void add_global_constant(const StringName &p_variable, const Variant &p_value) override;

	String debug_get_error() const override;
	int debug_get_stack_level_count() const override;
	int debug_get_stack_level_line(int p_level) const override;
	String debug_get_stack_level_function(int p_level) const override;
	String debug_get_stack_level_source(int p_level) const override;
	void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	// Null, with a report, at a parse break.
	ScriptInstance *debug_get_stack_level_instance(int p_level) override;
	void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) override;
	String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) override;
	// Innermost call first; empty on any thread but the main one.
	Vector<StackInfo> debug_get_current_stack_info() override;

	void reload_all_scripts() override;
	void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	void get_public_functions(List<MethodInfo> *p_functions) const override;
	void get_public_constants(List<Pair<String, Variant>> *p_constants) const override;

	void profiling_start() override;
	void profiling_stop() override;
	int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) override;
	int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) override;

	void frame() override;

	// The indentation unit of generated and re-indented code.
	virtual String _get_indentation() const;

	ZVScriptLanguage();
	~ZVScriptLanguage() override;
	ZVScriptLanguage(const ZVScriptLanguage &) = delete;
	ZVScriptLanguage &operator=(const ZVScriptLanguage &) = delete;
};

// One compiled class: a script file, or an inner class of one. The
// compiler fills the tables; the virtual machine reads them.
class ZVScript : public Script {
	ZVCLASS(ZVScript, Script);

public:
	// One member variable that an instance of the class holds.
	struct MemberInfo {
		int index = 0; // slot in an instance's members
		StringName setter;
		StringName getter;
		ScriptInstance::RPCMode rset_mode = ScriptInstance::RPC_MODE_DISABLED;
	};

	bool tool = false;
	bool valid = false;
	// The script itself as an uncounted object value: what class addresses
	// resolve to.
	Variant self_ref;
	// Only on the root of the chain, the one without a base script.
	Ref<ZVScriptNativeClass> native;
	Ref<ZVScript> base;
	ZVScript *base_ptr = nullptr;
	// The enclosing script of an inner class; cleared when that one dies.
	ZVScript *owner_script = nullptr;

	Set<StringName> member_names;
	Map<StringName, Variant> constants;
	// Owned: deleted with the script.
	Map<StringName, ZVScriptFunction *> member_functions;
	// Every member an instance holds, inherited ones included.
	Map<StringName, MemberInfo> member_indices;
	Map<StringName, Ref<ZVScript>> subclasses;
	Map<StringName, Vector<StringName>> script_signals;
	// The members this class itself declares.
	Map<StringName, PropertyInfo> member_info;
	ZVScriptFunction *initializer = nullptr;
	// Changed only under the language's mutex.
	Set<Object *> instances;
	String source;
	String path;
	String name;
	SelfList<ZVScript> script_list;
	Map<ObjectID, List<Pair<StringName, Variant>>> pending_reload_state;

protected:
	bool _get(const StringName &p_name, Variant &r_ret) const;
	// Only "script/source" is accepted: it sets the source and recompiles.
	bool _set(const StringName &p_name, const Variant &p_value);
	void _get_property_list(List<PropertyInfo> *p_properties) const;
	static void _bind_methods();

public:
	// The key that ".zve" files are decrypted with: empty unless the build
	// configured one (or a test set one); never printed.
	static const Vector<uint8_t> &get_encryption_key();
	static void set_encryption_key(const Vector<uint8_t> &p_key);

	// Static call: the first level of the chain with the function runs it
	// without an instance; otherwise the bound methods answer.
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using Object::call;

	// Attaches a new instance to p_owner and runs the initializer; null,
	// with everything undone, when the initializer refuses the call.
	ZVScriptInstance *_create_instance(const Variant **p_args, int p_argcount, Object *p_owner, bool p_is_ref_counted, Variant::CallError &r_error);
	// The script method "new".
	Variant _new(const Variant **p_args, int p_argcount, Variant::CallError &r_error);

	// Reads source text; compiles nothing.
	Error load_source_code(const String &p_path);
	// Reads, parses and compiles a token buffer, decrypting a "zve" file.
	Error load_byte_code(const String &p_path);
	Vector<uint8_t> get_as_byte_code() const;
	// Gives the inner class and, recursively, its inner classes p_path.
	static void _set_subclass_path(Ref<ZVScript> &p_sc, const String &p_path);

	Ref<ZVScript> get_base() const { return base; }
	const Map<StringName, ZVScriptFunction *> &debug_get_member_functions() const { return member_functions; }
	// "<error>" when no member has that slot.
	StringName debug_get_member_by_index(int p_idx) const;
	bool _update_exports() { return false; }

	// --- Script ---

	bool can_instance() const override;
	Ref<Script> get_base_script() const override;
	StringName get_instance_base_type() const override;
	ScriptInstance *instance_create(Object *p_this) override;
	bool instance_has(const Object *p_this) const override;

	bool has_source_code() const override;
	String get_source_code() const override;
	void set_source_code(const String &p_code) override;
	Error reload(bool p_keep_state = false) override;

	bool has_method(const StringName &p_method) const override;
	MethodInfo get_method_info(const StringName &p_method) const override;
	bool is_tool() const override;
	ScriptLanguage *get_language() const override;

	bool has_script_signal(const StringName &p_signal) const override;
	void get_script_signal_list(List<MethodInfo> *r_signals) const override;
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override;

	void get_script_method_list(List<MethodInfo> *p_list) const override;
	// The member properties of the chain: the root class's first, each
	// class's own in slot order.
	void get_script_property_list(List<PropertyInfo> *p_list) const override;
	void get_constants(Map<StringName, Variant> *p_constants) override;
	void get_members(Set<StringName> *p_members) override;

	ZVScript();
	~ZVScript();
};

// The script state an object carries while a ZVScript is attached to it.
class ZVScriptInstance : public ScriptInstance {
public:
	Object *owner = nullptr;
	// The most derived class; keeps the script alive.
	Ref<ZVScript> script;
	Map<StringName, int> member_indices_cache;
	// Member values by slot.
	Vector<Variant> members;
	// Self is then handed out as a counted reference.
	bool owner_is_reference = false;

	bool set(const StringName &p_name, const Variant &p_value) override;
	bool get(const StringName &p_name, Variant &r_ret) const override;
	void get_property_list(List<PropertyInfo> *p_properties) const override;
	Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	Object *get_owner() override { return owner; }
	void get_method_list(List<MethodInfo> *p_list) const override;
	bool has_method(const StringName &p_method) const override;
	using ScriptInstance::call;
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	using ScriptInstance::call_multilevel;
	void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount) override;
	void notification(int p_notification) override;
	RefPtr get_script() const override;
	RPCMode get_rpc_mode(const StringName &p_method) const override;
	RPCMode get_rset_mode(const StringName &p_variable) const override;
	ScriptLanguage *get_language() override;

	// Lays the members out again after a keep-state recompile: surviving
	// members keep their values, new ones start as Nil.
	void reload_members();

	ZVScriptInstance() {}
	~ZVScriptInstance() override;
};

// Orders member properties by slot.
struct _ZVScriptMemberSort {
	int index = 0;
	StringName name;
	bool operator<(const _ZVScriptMemberSort &p_sort) const { return index < p_sort.index; }
};

// Reload order: true when p_a is somewhere in p_b's base chain. Scripts
// are ranked by base-chain depth so that unrelated scripts still sort
// consistently and every base comes before the scripts that extend it.
struct ZVScriptDepSort {
	bool operator()(const Ref<ZVScript> &p_a, const Ref<ZVScript> &p_b) const;
};

// Reads ".zv" source text and ".zvc"/".zve" token buffers as ZVScript.
class ResourceFormatLoaderZVScript : public ResourceFormatLoader {
public:
	// Null with *r_error ERR_FILE_CANT_OPEN whatever went wrong. A source
	// that fails to compile still loads, as a script that is not valid.
	RES load(const String &p_path, const String &p_original_path = "", Error *r_error = nullptr) override;
	void get_recognized_extensions(List<String> *p_extensions) const override;
	bool handles_type(const String &p_type) const override;
	String get_resource_type(const String &p_path) const override;
};

// Writes a ZVScript's source text, byte for byte, as a ".zv" file.
class ResourceFormatSaverZVScript : public ResourceFormatSaver {
public:
	// Writes through a temporary file, so a failed save leaves the old file
	// whole. A script without source (read from a token buffer) is refused
	// with ERR_UNAVAILABLE rather than saved as an empty file.
	Error save(const String &p_path, const RES &p_resource, uint32_t p_flags = 0) override;
	bool recognize(const RES &p_resource) const override;
	void get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const override;
};

#endif // ZVSCRIPT_H
