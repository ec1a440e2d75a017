#ifndef TESTS_ZVSCRIPT_VM_FIXTURE_H
#define TESTS_ZVSCRIPT_VM_FIXTURE_H

// The set-up of the virtual-machine tests: settings, engine and a language
// object per test, hand-filled scripts, functions and instances, and an
// engine object the code can call back into. A debugger, when a test wants
// one, must exist before the language (restart_language()).

#include "bytecode_assembler.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "modules/zvscript/zvscript.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// An engine object for the code to call: "poke" runs a test's callback,
// "twice" takes an int, "record" logs its two arguments, "value" is a
// property, and it has the signals s0, s1 and s3 of 0, 1 and 3 arguments.
class VmProbe : public Object {
	ZVCLASS(VmProbe, Object);

public:
	int value = 0;
	std::function<Variant()> on_poke;
	// What "record" received: [first, second] per call.
	Array log;

	void set_value(int p_value) { value = p_value; }
	int get_value() const { return value; }
	Variant poke() { return on_poke ? on_poke() : Variant(); }
	int twice(int p_value) const { return p_value * 2; }
	void record(const Variant &p_first, const Variant &p_second) {
		Array entry;
		entry.push_back(p_first);
		entry.push_back(p_second);
		log.push_back(entry);
	}

protected:
	static void _bind_methods();
};

// A reference-counted object to carry instances.
class VmRefProbe : public Reference {
	ZVCLASS(VmRefProbe, Reference);
};

// What one call gave: its result, its CallError and the texts of the
// script errors it printed.
struct CallOutcome {
	Variant result;
	Variant::CallError error;
	std::vector<std::string> script_errors;
	std::vector<CapturedError> reports;
};

class ZVScriptVMTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	ZVScriptLanguage *language = nullptr;

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;
	// A new language object, for one that must see a debugger or setting.
	void restart_language();

	// A script whose function p_name the assembler fills; the script owns
	// the function.
	static ZVScriptFunction *add_function(Ref<ZVScript> p_script, const StringName &p_name, const BytecodeAssembler &p_code);
	static Ref<ZVScript> make_script(const String &p_path = "res://test.zv");
	// Makes p_base the base script of p_script.
	static void set_base(Ref<ZVScript> p_script, Ref<ZVScript> p_base);
	// Attaches an instance of p_script with p_members member slots to
	// p_owner, which then owns it.
	static ZVScriptInstance *attach(Object *p_owner, Ref<ZVScript> p_script, int p_members = 0);

	// Calls p_function and collects what it reported.
	static CallOutcome run(ZVScriptFunction *p_function, const std::vector<Variant> &p_args = {}, ZVScriptInstance *p_instance = nullptr);
	// One function of its own script, called without an instance.
	CallOutcome run_code(const BytecodeAssembler &p_code, const std::vector<Variant> &p_args = {});
};

#endif // TESTS_ZVSCRIPT_VM_FIXTURE_H
