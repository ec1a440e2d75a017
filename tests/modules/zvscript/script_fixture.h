#ifndef TESTS_ZVSCRIPT_SCRIPT_FIXTURE_H
#define TESTS_ZVSCRIPT_SCRIPT_FIXTURE_H

// The set-up of the class, instance, resource and reflection tests: a
// language with the engine's classes as globals, an in-memory file system
// for "res://" files, and the script loader, so that scripts can extend
// files.

#include "core/engine.h"
#include "core/io/resource_loader.h"
#include "core/project_settings.h"
#include "modules/zvscript/zvscript.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class MemFileSystemScope;

// An engine class with a property, a signal and a method, for the checks
// against engine members.
class ScriptTestHost : public Reference {
	ZVCLASS(ScriptTestHost, Reference);

	int speed = 0;

public:
	void set_speed(int p_speed) { speed = p_speed; }
	int get_speed() const { return speed; }

protected:
	static void _bind_methods();
};

// An engine class that can't be instanced.
class ScriptTestAbstract : public Reference {
	ZVCLASS(ScriptTestAbstract, Reference);
};

class ZVScriptClassTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	ZVScriptLanguage *language = nullptr;
	MemFileSystemScope *fs = nullptr;
	ResourceFormatLoaderZVScript *loader = nullptr;

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	// Writes a file of the in-memory file system.
	static void write_file(const String &p_path, const std::string &p_bytes);
	// The text of a fixture script in the data folder.
	static std::string data(const char *p_name);

	// A script compiled from p_source with set_source_code and reload;
	// r_err (when given) receives the reload's result.
	static Ref<ZVScript> compile(const std::string &p_source, Error *r_err = nullptr, const String &p_path = "");
	// Loads a "res://" file through the resource loader.
	static Ref<ZVScript> load(const String &p_path);
	// A new object of the script, as the script method "new" makes it.
	static Variant make(const Ref<ZVScript> &p_script, const std::vector<Variant> &p_args = {}, Variant::CallError *r_err = nullptr);
	// Calls p_method on an object through Object::call.
	static Variant call(const Variant &p_object, const char *p_method, const std::vector<Variant> &p_args = {});
};

#endif // TESTS_ZVSCRIPT_SCRIPT_FIXTURE_H
