#ifndef TESTS_SCRIPT_FAKES_H
#define TESTS_SCRIPT_FAKES_H

// A script language, a script and a script instance that do nearly nothing
// and log what they are asked, for the tests of the script server, the
// placeholder, the debugger base and the main loop.

#include "core/script_debugger.h"
#include "core/script_language.h"
#include "support/stub_script_language.h"
#include "support/utf8_string.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Logs init, finish and the thread hooks as "<name> <what>".
class FakeLanguage : public StubScriptLanguage {
public:
	std::string name;
	std::vector<std::string> *log = nullptr;
	std::function<void(const char *)> on_thread_hook;

	explicit FakeLanguage(const std::string &p_name = "fake", std::vector<std::string> *p_log = nullptr) :
			name(p_name), log(p_log) {}

	void note(const char *p_what) {
		if (log) {
			log->push_back(name + " " + p_what);
		}
	}

	String get_name() const override { return name.c_str(); }
	void init() override { note("init"); }
	String get_type() const override { return "FakeScript"; }
	String get_extension() const override { return "fake"; }
	void finish() override { note("finish"); }
	void thread_enter() override {
		note("thread_enter");
		if (on_thread_hook) {
			on_thread_hook("enter");
		}
	}
	void thread_exit() override {
		note("thread_exit");
		if (on_thread_hook) {
			on_thread_hook("exit");
		}
	}
};

// An instance whose methods are functions of their arguments; every call is
// logged as "<method>(<argument count>)".
class FakeInstance : public ScriptInstance {
public:
	typedef std::function<Variant(const Variant **, int)> Method;

	Object *owner = nullptr;
	RefPtr script;
	std::map<std::string, Method> methods;
	std::vector<std::string> calls;
	// The arguments of the last call.
	std::vector<Variant> last_args;
	// Set when the instance is destroyed, if not null.
	bool *destroyed = nullptr;

	Object *get_owner() override { return owner; }
	bool has_method(const StringName &p_method) const override { return methods.count(str(p_method)) > 0; }
	Variant call(const StringName &p_method, const Variant **p_args, int p_argcount, Variant::CallError &r_error) override {
		std::string name = str(p_method);
		calls.push_back(name + "(" + std::to_string(p_argcount) + ")");
		last_args.clear();
		for (int i = 0; i < p_argcount; i++) {
			last_args.push_back(*p_args[i]);
		}
		auto E = methods.find(name);
		if (E == methods.end()) {
			r_error.error = Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND;
			return Variant();
		}
		r_error.error = Variant::CallError::CALL_OK;
		return E->second(p_args, p_argcount);
	}
	using ScriptInstance::call;
	void notification(int p_notification) override {}
	RefPtr get_script() const override { return script; }

	~FakeInstance() {
		if (destroyed) {
			*destroyed = true;
		}
	}
};

// A script of the fake language with a table of declared properties and
// their defaults. Its instances are FakeInstances; the last one made is
// kept (not owned) for the test to program.
class FakeScript : public Script {
public:
	ScriptLanguage *language = nullptr;
	std::map<std::string, Variant> defaults;
	FakeInstance *last_instance = nullptr;
	// Filled before an instance is handed out.
	std::map<std::string, FakeInstance::Method> methods;
	std::vector<PlaceHolderScriptInstance *> erased_placeholders;

	// The language is known at construction: a new script tells the
	// debugger before anyone could set it.
	explicit FakeScript(ScriptLanguage *p_language = nullptr) :
			language(p_language) {}

	bool can_instance() const override { return true; }
	Ref<Script> get_base_script() const override { return Ref<Script>(); }
	StringName get_instance_base_type() const override { return "Object"; }
	ScriptInstance *instance_create(Object *p_this) override {
		FakeInstance *si = memnew(FakeInstance);
		si->owner = p_this;
		si->script = RefPtr(this);
		si->methods = methods;
		last_instance = si;
		return si;
	}
	bool instance_has(const Object *p_this) const override { return false; }
	bool has_source_code() const override { return false; }
	String get_source_code() const override { return String(); }
	void set_source_code(const String &p_code) override {}
	Error reload(bool p_keep_state) override { return OK; }
	bool has_method(const StringName &p_method) const override { return methods.count(str(p_method)) > 0; }
	MethodInfo get_method_info(const StringName &p_method) const override { return MethodInfo(); }
	bool is_tool() const override { return false; }
	ScriptLanguage *get_language() const override { return language; }
	bool has_script_signal(const StringName &p_signal) const override { return false; }
	void get_script_signal_list(List<MethodInfo> *r_signals) const override {}
	bool get_property_default_value(const StringName &p_property, Variant &r_value) const override {
		auto E = defaults.find(str(p_property));
		if (E == defaults.end()) {
			return false;
		}
		r_value = E->second;
		return true;
	}
	void get_script_method_list(List<MethodInfo> *p_list) const override {}
	void get_script_property_list(List<PropertyInfo> *p_list) const override {}
	void _placeholder_erased(PlaceHolderScriptInstance *p_placeholder) override { erased_placeholders.push_back(p_placeholder); }
};

// A debugger that never stops; it logs the languages it is asked to debug.
class FakeDebugger : public ScriptDebugger {
public:
	std::vector<ScriptLanguage *> debugged;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override { debugged.push_back(p_script); }
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

#endif // TESTS_SCRIPT_FAKES_H
