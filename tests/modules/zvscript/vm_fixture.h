#ifndef TESTS_ZVSCRIPT_VM_FIXTURE_H
#define TESTS_ZVSCRIPT_VM_FIXTURE_H

// The set-up of the virtual-machine tests: settings, engine and a language
// object per test, plus hand-filled scripts and functions. A debugger, when
// a test wants one, must exist before the language (restart_language()).

#include "bytecode_assembler.h"

#include "core/engine.h"
#include "core/project_settings.h"
#include "modules/zvscript/zvscript.h"

#include <gtest/gtest.h>

class ZVScriptVMTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	ZVScriptLanguage *language = nullptr;

	void SetUp() override {
		settings = memnew(ProjectSettings);
		engine = memnew(Engine);
		language = memnew(ZVScriptLanguage);
	}
	void TearDown() override {
		memdelete(language);
		memdelete(engine);
		memdelete(settings);
	}
	// A new language object, for one that must see a debugger or setting.
	void restart_language() {
		memdelete(language);
		language = memnew(ZVScriptLanguage);
	}

	// A script at p_path whose function p_name the assembler fills; the
	// script owns the function.
	static ZVScriptFunction *add_function(Ref<ZVScript> p_script, const StringName &p_name, const BytecodeAssembler &p_code) {
		ZVScriptFunction *f = memnew(ZVScriptFunction);
		f->name = p_name;
		f->_script = p_script.ptr();
		f->source = p_script->path;
		p_code.finish(f);
		p_script->member_functions[p_name] = f;
		return f;
	}
	static Ref<ZVScript> make_script(const String &p_path = "res://test.zv") {
		Ref<ZVScript> script;
		script.instance();
		script->path = p_path;
		script->valid = true;
		return script;
	}
	// Makes p_base the base script of p_script.
	static void set_base(Ref<ZVScript> p_script, Ref<ZVScript> p_base) {
		p_script->base = p_base;
		p_script->base_ptr = p_base.ptr();
	}
};

#endif // TESTS_ZVSCRIPT_VM_FIXTURE_H
