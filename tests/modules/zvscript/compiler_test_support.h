#ifndef TESTS_ZVSCRIPT_COMPILER_TEST_SUPPORT_H
#define TESTS_ZVSCRIPT_COMPILER_TEST_SUPPORT_H

// A fixture for the compiler's tests: a language with a few globals, an
// engine class with a property and integer constants, and a script record
// filled from a parsed snippet the way class compilation fills it (members
// in declaration order, constants by value). Every function compiled
// through it passes the bytecode verifier.

#include "modules/zvscript/zvscript.h"
#include "modules/zvscript/zvscript_compiler.h"
#include "modules/zvscript/zvscript_function.h"
#include "modules/zvscript/zvscript_parser.h"

#include "bytecode_assembler.h"
#include "bytecode_verifier.h"

#include "core/reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class ProjectSettings;
class Engine;

// The engine class at the root of the test scripts' chain.
class CgEngineBase : public Reference {
	ZVCLASS(CgEngineBase, Reference);

	Vector2 offset;
	int speed = 0;

public:
	enum {
		MODE_FAST = 4,
		MODE_SLOW = 9
	};

	void set_offset(const Vector2 &p_offset) { offset = p_offset; }
	Vector2 get_offset() const { return offset; }
	void set_speed(int p_speed) { speed = p_speed; }
	int get_speed() const { return speed; }

protected:
	static void _bind_methods();
};

class CompilerTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	Engine *engine = nullptr;
	ZVScriptLanguage *language = nullptr;
	ZVScriptParser parser;
	ZVScriptCompiler compiler;
	Ref<ZVScript> script;

	void SetUp() override;
	void TearDown() override;

	// Parses p_source (a parse error fails the test and gives null) and
	// fills the script's members and constants from its top-level class.
	const ZVScriptParser::ClassNode *parse(const char *p_source);
	// The function node named p_name of the parsed class, static or not.
	const ZVScriptParser::FunctionNode *function_node(const char *p_name) const;
	// Parses p_source, compiles function p_name and verifies it; null when
	// the compile failed (r_err tells why).
	ZVScriptFunction *compile(const char *p_source, const char *p_name, Error *r_err = nullptr);
	// compile() then the listing without line markers.
	std::vector<std::string> listing(const char *p_source, const char *p_name);
	// Calls the compiled function p_name of the script without an instance.
	Variant run(const char *p_name, const std::vector<Variant> &p_args);
	// The listing of an already compiled function, without line markers.
	static std::vector<std::string> code_of(const ZVScriptFunction *p_function);
};

#endif // TESTS_ZVSCRIPT_COMPILER_TEST_SUPPORT_H
