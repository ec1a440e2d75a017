#include "vm_fixture.h"

#include "core/class_db.h"
#include "core/os/mutex.h"
#include "modules/zvscript/zvscript_function.h"
#include "support/utf8_string.h"

void VmProbe::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_value", "value"), &VmProbe::set_value);
	ClassDB::bind_method(D_METHOD("get_value"), &VmProbe::get_value);
	ClassDB::bind_method(D_METHOD("poke"), &VmProbe::poke);
	ClassDB::bind_method(D_METHOD("twice", "value"), &VmProbe::twice);
	ClassDB::bind_method(D_METHOD("record", "first", "second"), &VmProbe::record);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	ADD_SIGNAL(MethodInfo("s0"));
	ADD_SIGNAL(MethodInfo("s1", PropertyInfo(Variant::NIL, "a")));
	ADD_SIGNAL(MethodInfo("s3", PropertyInfo(Variant::NIL, "a"), PropertyInfo(Variant::NIL, "b"), PropertyInfo(Variant::NIL, "c")));
}

void ZVScriptVMTest::SetUpTestSuite() {
	static bool registered = false;
	if (registered) {
		return;
	}
	registered = true;
	ClassDB::register_class<VmProbe>();
	ClassDB::register_class<VmRefProbe>();
	ClassDB::register_virtual_class<ZVScriptNativeClass>();
	ClassDB::register_class<ZVScript>();
	// Scripts can't create states; yields hand them out.
	ClassDB::register_virtual_class<ZVScriptFunctionState>();
}

void ZVScriptVMTest::SetUp() {
	settings = memnew(ProjectSettings);
	engine = memnew(Engine);
	language = memnew(ZVScriptLanguage);
}

void ZVScriptVMTest::TearDown() {
	memdelete(language);
	memdelete(engine);
	memdelete(settings);
}

void ZVScriptVMTest::restart_language() {
	memdelete(language);
	language = memnew(ZVScriptLanguage);
}

ZVScriptFunction *ZVScriptVMTest::add_function(Ref<ZVScript> p_script, const StringName &p_name, const BytecodeAssembler &p_code) {
	ZVScriptFunction *f = memnew(ZVScriptFunction);
	f->name = p_name;
	f->_script = p_script.ptr();
	f->source = p_script->path;
	p_code.finish(f);
	if (p_script->member_functions.has(p_name)) {
		memdelete(p_script->member_functions[p_name]);
	}
	p_script->member_functions[p_name] = f;
	return f;
}

Ref<ZVScript> ZVScriptVMTest::make_script(const String &p_path) {
	Ref<ZVScript> script;
	script.instance();
	script->path = p_path;
	script->valid = true;
	return script;
}

void ZVScriptVMTest::set_base(Ref<ZVScript> p_script, Ref<ZVScript> p_base) {
	p_script->base = p_base;
	p_script->base_ptr = p_base.ptr();
}

ZVScriptInstance *ZVScriptVMTest::attach(Object *p_owner, Ref<ZVScript> p_script, int p_members) {
	ZVScriptInstance *instance = memnew(ZVScriptInstance);
	instance->owner = p_owner;
	instance->script = p_script;
	instance->members.resize(p_members);
	instance->owner_is_reference = Object::cast_to<Reference>(p_owner) != nullptr;
	{
		MutexLock lock(ZVScriptLanguage::get_singleton()->mutex);
		p_script->instances.insert(p_owner);
	}
	p_owner->set_script_instance(instance);
	return instance;
}

CallOutcome ZVScriptVMTest::run(ZVScriptFunction *p_function, const std::vector<Variant> &p_args, ZVScriptInstance *p_instance) {
	std::vector<const Variant *> argptrs;
	for (const Variant &v : p_args) {
		argptrs.push_back(&v);
	}
	CallOutcome outcome;
	ErrorCapture capture;
	outcome.result = p_function->call(p_instance, argptrs.empty() ? nullptr : argptrs.data(), int(argptrs.size()), outcome.error);
	outcome.reports = capture.errors;
	for (const CapturedError &e : capture.errors) {
		if (e.type == ERR_HANDLER_SCRIPT) {
			outcome.script_errors.push_back(e.text);
		}
	}
	return outcome;
}

CallOutcome ZVScriptVMTest::run_code(const BytecodeAssembler &p_code, const std::vector<Variant> &p_args) {
	Ref<ZVScript> script = make_script();
	ZVScriptFunction *f = add_function(script, "f", p_code);
	return run(f, p_args);
}
