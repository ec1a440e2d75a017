#ifndef SCRIPT_LANGUAGE_H
#define SCRIPT_LANGUAGE_H

// Script languages, the scripts they make and the instances those scripts
// attach to objects; and ScriptServer, the registry of the languages. The
// virtual operations are declared in the order every language relies on:
// add new ones at the end.

#include "core/pair.h"
#include "core/resource.h"

#include <atomic>

class ScriptLanguage;
class ScriptInstance;
class PlaceHolderScriptInstance;

// Asks a host to open a script for editing, by resource path.
typedef void (*ScriptEditRequestFunction)(const String &p_path);

// The registered languages, packed from index 0 in registration order. A
// language's index is also its binding slot in every object. Written only
// on the main thread during start-up and shutdown; read without a lock. The
// count is published after its slot, since threads that servers start
// early walk the list as they begin.
class ScriptServer {
	enum {
		MAX_LANGUAGES = 16
	};

	static inline ScriptLanguage *_languages[MAX_LANGUAGES] = {};
	static inline std::atomic<int> _language_count{ 0 };
	static inline bool scripting_enabled = true;
	static inline bool reload_scripts_on_save = false;

public:
	// Host hook, null unless a host sets it; visual scripts call it before
	// loading a script that is not cached yet.
	static inline ScriptEditRequestFunction edit_request_func = nullptr;

	// Appends the language; refused with a report once 16 are registered.
	static void register_language(ScriptLanguage *p_language);
	// Moves the last language into the freed index, so the language
	// registered last may change index. Unknown languages are ignored.
	static void unregister_language(ScriptLanguage *p_language);
	// The language registered at p_idx; null with a report outside them.
	static ScriptLanguage *get_language(int p_idx);
	static int get_language_count() { return _language_count; }

	// Each of these visits every language, index 0 first.
	static void init_languages();
	static void finish_languages();
	// Run on a thread as it starts and as it ends.
	static void thread_enter();
	static void thread_exit();

	static void set_scripting_enabled(bool p_enabled);
	static bool is_scripting_enabled();
	static void set_reload_scripts_on_save(bool p_enable);
	static bool is_reload_scripts_on_save_enabled();
};

// A script resource; its language makes the instances.
class Script : public Resource {
	ZVCLASS(Script, Resource);

protected:
	static void _bind_methods();
	// A script made while a debugger runs becomes its break language.
	void _notification(int p_what);

public:
	// Scripts reload through their language, never as a plain resource.
	virtual bool editor_can_reload_from_file() override;

	// Told before a placeholder of this script is destroyed.
	virtual void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) {}
	// Whether instance_create may be called.
	virtual bool can_instance() const = 0;
	virtual Ref<Script> get_base_script() const = 0;
	// The native class the script extends.
	virtual StringName get_instance_base_type() const = 0;
	// A new instance for p_this, owned by it; null when none can be made.
	virtual ScriptInstance *instance_create(Object *p_this) = 0;
	virtual bool instance_has(const Object *p_this) const = 0;

	virtual bool has_source_code() const = 0;
	virtual String get_source_code() const = 0;
	virtual void set_source_code(const String &p_code) = 0;
	virtual Error reload(bool p_keep_state = false) = 0;

	virtual bool has_method(const StringName &p_method) const = 0;
	virtual MethodInfo get_method_info(const StringName &p_method) const = 0;
	virtual bool is_tool() const = 0;
	virtual ScriptLanguage *get_language() const = 0;

	virtual bool has_script_signal(const StringName &p_signal) const = 0;
	// Appends the signals the script declares.
	virtual void get_script_signal_list(List<MethodInfo> *r_signals) const = 0;
	// True, with r_value filled, when the script declares the property with
	// a default.
	virtual bool get_property_default_value(const StringName &p_property, Variant &r_value) const = 0;

	virtual void update_exports() {}
	virtual void get_script_method_list(List<MethodInfo> *p_list) const = 0;
	virtual void get_script_property_list(List<PropertyInfo> *p_list) const = 0;
	// The source line of a member; -1 when unknown.
	virtual int get_member_line(const StringName &p_member) const { return -1; }
	virtual void get_constants(Map<StringName, Variant> *p_constants) {}
	virtual void get_members(Set<StringName> *p_members) {}
};

// A script attached to one object, owned by that object. The defaults are
// the answers of an instance that handles nothing.
class ScriptInstance {
public:
	// Who may call a method or set a property over the network; the numbers
	// are the scene nodes' RPC modes.
	enum RPCMode {
		RPC_MODE_DISABLED,
		RPC_MODE_REMOTE,
		RPC_MODE_SYNC,
		RPC_MODE_MASTER,
		RPC_MODE_SLAVE,
	};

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
	virtual Object *get_owner() { return nullptr; }
	// The stored properties the instance answers for, in list order; what
	// reloading a script or instancing a scene carries over.
	virtual void get_property_state(List<Pair<StringName, Variant>> &r_state);
	virtual void get_method_list(List<MethodInfo> *p_list) const {}
	virtual bool has_method(const StringName &p_method) const { return false; }
	// Calls a script callback by name: the arguments end at the first Nil,
	// and a method the script lacks yields Nil without a report.
	virtual Variant call(const StringName &p_method, VARIANT_ARG_DECLARE);
	// A method of the script by name; CALL_ERROR_METHOD_NOT_FOUND when the
	// script has none.
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
		return Variant();
	}
	// The arguments end at the first Nil, as for the five-argument call.
	virtual void call_multilevel(const StringName &p_method, VARIANT_ARG_DECLARE);
	// The script decides how many of its levels run; by default the array
	// call, its result and error dropped.
	virtual void call_multilevel(const StringName &p_method, const Variant **p_args, int p_argcount);
	virtual void call_multilevel_reversed(const StringName &p_method, const Variant **p_args, int p_argcount);
	// Receives every notification after the object's class chain.
	virtual void notification(int p_notification) = 0;
	// Told of every reference taken on a Reference owner.
	virtual void refcount_incremented() {}
	// Told of every reference released; false keeps the owner alive.
	virtual bool refcount_decremented() { return true; }
	// The script this instance runs.
	virtual RefPtr get_script() const { return RefPtr(); }
	virtual bool is_placeholder() const { return false; }
	virtual RPCMode get_rpc_mode(const StringName &p_method) const { return RPC_MODE_DISABLED; }
	virtual RPCMode get_rset_mode(const StringName &p_variable) const { return RPC_MODE_DISABLED; }
	virtual ScriptLanguage *get_language() { return nullptr; }

	virtual ~ScriptInstance() {}
};

// Resources the code completion of a script may preload; set by the host
// that creates one. Nothing in the run-time does.
class ScriptCodeCompletionCache {
	static inline ScriptCodeCompletionCache *singleton = nullptr;

public:
	// The resource at a path, loaded or cached.
	virtual Ref<Resource> fetch_cached_resource(const String &p_path) = 0;
	static ScriptCodeCompletionCache *get_singleton() { return singleton; }

	ScriptCodeCompletionCache() { singleton = this; }
	virtual ~ScriptCodeCompletionCache() {
		if (singleton == this) {
			singleton = nullptr;
		}
	}
};

// One script language: it makes scripts, checks and completes their text,
// answers the debugger about the running stack and profiles its functions.
class ScriptLanguage {
public:
	// One frame of a script call stack; level 0, the innermost, first.
	struct StackInfo {
		String file; // the script's resource path
		String func;
		int line = 0;
	};

	// One profiled function; times in microseconds.
	struct ProfilingInfo {
		StringName signature;
		uint64_t call_count = 0;
		uint64_t total_time = 0;
		uint64_t self_time = 0;
	};

	// What lookup_code found. No language of the run-time fills it.
	struct LookupResult {
	};

	virtual String get_name() const = 0;
	virtual void init() = 0;
	// The class name of the language's scripts.
	virtual String get_type() const = 0;
	virtual String get_extension() const = 0;
	virtual Error execute_file(const String &p_path) = 0;
	virtual void finish() = 0;

	// The out lists are appended to; callers pass them empty.
	virtual void get_reserved_words(List<String> *p_words) const = 0;
	virtual void get_comment_delimiters(List<String> *p_delimiters) const = 0;
	virtual void get_string_delimiters(List<String> *p_delimiters) const = 0;
	virtual Ref<Script> get_template(const String &p_class_name, const String &p_base_class_name) const = 0;
	virtual void make_template(const String &p_template, const String &p_class_name, Ref<Script> &p_script) {}
	virtual bool is_using_templates() { return false; }
	// True when the source is valid; otherwise the position and text of the
	// first error.
	virtual bool validate(const String &p_script, int &r_line_error, int &r_col_error, String &r_test_error, const String &p_path = "", List<String> *r_functions = nullptr) const = 0;
	// An error text; empty when the path is acceptable.
	virtual String validate_path(const String &p_path) const { return String(); }
	virtual Script *create_script() const = 0;
	virtual bool has_named_classes() const = 0;
	virtual bool supports_builtin_mode() const = 0;
	virtual bool can_inherit_from_file() { return false; }
	// The line of a function in the source; -1 when absent.
	virtual int find_function(const String &p_function, const String &p_code) const = 0;
	virtual String make_function(const String &p_class, const String &p_name, const PoolStringArray &p_args) const = 0;
	// ERR_UNAVAILABLE: the language offers no such service.
	virtual Error open_in_external_editor(const Ref<Script> &p_script, int p_line, int p_col) { return ERR_UNAVAILABLE; }
	virtual bool overrides_external_editor() { return false; }
	virtual Error complete_code(const String &p_code, const String &p_base_path, Object *p_owner, List<String> *r_options, bool &r_force, String &r_call_hint) { return ERR_UNAVAILABLE; }
	virtual Error lookup_code(const String &p_code, const String &p_symbol, const String &p_base_path, Object *p_owner, LookupResult &r_result) { return ERR_UNAVAILABLE; }
	virtual void auto_indent_code(String &p_code, int p_from_line, int p_to_line) const = 0;
	virtual void add_global_constant(const StringName &p_variable, const Variant &p_value) = 0;

	// Prepare and drop per-thread state, on the thread concerned.
	virtual void thread_enter() {}
	virtual void thread_exit() {}

	// Asked only by the debuggers, while execution is stopped in this
	// language; levels count from 0 at the innermost frame.
	virtual String debug_get_error() const = 0;
	virtual int debug_get_stack_level_count() const = 0;
	virtual int debug_get_stack_level_line(int p_level) const = 0;
	virtual String debug_get_stack_level_function(int p_level) const = 0;
	virtual String debug_get_stack_level_source(int p_level) const = 0;
	virtual void debug_get_stack_level_locals(int p_level, List<String> *p_locals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual void debug_get_stack_level_members(int p_level, List<String> *p_members, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual ScriptInstance *debug_get_stack_level_instance(int p_level) { return nullptr; }
	virtual void debug_get_globals(List<String> *p_globals, List<Variant> *p_values, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual String debug_parse_stack_level_expression(int p_level, const String &p_expression, int p_max_subitems = -1, int p_max_depth = -1) = 0;
	virtual Vector<StackInfo> debug_get_current_stack_info() { return Vector<StackInfo>(); }

	virtual void reload_all_scripts() = 0;
	virtual void reload_tool_script(const Ref<Script> &p_script, bool p_soft_reload) = 0;
	virtual void get_recognized_extensions(List<String> *p_extensions) const = 0;
	virtual void get_public_functions(List<MethodInfo> *p_functions) const = 0;
	virtual void get_public_constants(List<Pair<String, Variant>> *p_constants) const = 0;

	virtual void profiling_start() = 0;
	virtual void profiling_stop() = 0;
	// Fill at most p_info_max entries; return how many were filled.
	virtual int profiling_get_accumulated_data(ProfilingInfo *p_info_arr, int p_info_max) = 0;
	virtual int profiling_get_frame_data(ProfilingInfo *p_info_arr, int p_info_max) = 0;

	// Per-object data of this language, kept in the object's binding slot
	// of the language's index.
	virtual void *alloc_instance_binding_data(Object *p_object) { return nullptr; }
	virtual void free_instance_binding_data(void *p_data) {}

	// Called once per frame, languages in index order.
	virtual void frame() {}

	virtual ~ScriptLanguage() {}
};

// Stands in for the instance of a script that may not run: it keeps the
// owner's script property values that differ from the script's defaults,
// and swallows every call.
class PlaceHolderScriptInstance : public ScriptInstance {
	Object *owner;
	List<PropertyInfo> properties;
	Map<StringName, Variant> values;
	ScriptLanguage *language;
	Ref<Script> script;

public:
	// False when the name is no script property: the owner then treats it
	// as its own.
	virtual bool set(const StringName &p_name, const Variant &p_value) override;
	// The held value, else the script's default.
	virtual bool get(const StringName &p_name, Variant &r_ret) const override;
	// Names not held are marked as holding the script's default.
	virtual void get_property_list(List<PropertyInfo> *p_properties) const override;
	// Only held values have a type; anything else is Nil and invalid.
	virtual Variant::Type get_property_type(const StringName &p_name, bool *r_is_valid = nullptr) const override;
	virtual Object *get_owner() override { return owner; }

	virtual void get_method_list(List<MethodInfo> *p_list) const override {}
	virtual bool has_method(const StringName &p_method) const override { return false; }
	virtual Variant call(const StringName &p_method, VARIANT_ARG_DECLARE) override { return Variant(); }
	virtual Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override;
	virtual void notification(int p_notification) override {}

	virtual RefPtr get_script() const override;
	virtual bool is_placeholder() const override { return true; }
	virtual ScriptLanguage *get_language() override { return language; }

	// Takes the script's new property list and values: a held value of the
	// declared type survives; names no longer listed and values equal to
	// their default are dropped.
	void update(const List<PropertyInfo> &p_properties, const Map<StringName, Variant> &p_values);

	PlaceHolderScriptInstance(ScriptLanguage *p_language, Ref<Script> p_script, Object *p_owner);
	~PlaceHolderScriptInstance();
};

#endif // SCRIPT_LANGUAGE_H
