#include "script_fixture.h"

#include "modules/zvscript/zvscript_compiler.h"
#include "modules/zvscript/zvscript_parser.h"
#include "support/utf8_string.h"

namespace {

struct ClassOutcome {
	Error error = OK;
	std::string text;
	int line = -1;
	int column = -1;
};

// Parses and compiles p_source into p_script (given a path when p_path is
// set), answering what the compiler reported.
ClassOutcome compile_class(const std::string &p_source, const String &p_path = "", Ref<ZVScript> *r_script = nullptr) {
	Ref<ZVScript> script;
	script.instance();
	if (!p_path.empty()) {
		script->path = p_path;
		script->set_path(p_path);
	}
	ZVScriptParser parser;
	ClassOutcome outcome;
	Error err = parser.parse(String::utf8(p_source.c_str()), p_path.get_base_dir(), false, p_path);
	EXPECT_EQ(err, OK) << str(parser.get_error());
	if (err) {
		outcome.error = err;
		return outcome;
	}
	ZVScriptCompiler compiler;
	outcome.error = compiler.compile(&parser, script.ptr());
	outcome.text = str(compiler.get_error());
	outcome.line = compiler.get_error_line();
	outcome.column = compiler.get_error_column();
	if (r_script) {
		*r_script = script;
	}
	return outcome;
}

const char *BASE_THREE = "extends Reference\nsignal s\nvar a\nvar b\nvar z\nfunc set_a(v):\n\tpass\n";

} // namespace

TEST_F(ZVScriptClassTest, ClassWithoutExtendsIsAReference) {
	Ref<ZVScript> script = compile("var x = 1\n");
	ASSERT_TRUE(script->native.is_valid());
	EXPECT_EQ(str(script->native->get_name()), "Reference");
	EXPECT_EQ(str(script->get_instance_base_type()), "Reference");
	EXPECT_TRUE(script->base.is_null());
	EXPECT_TRUE(script->valid);
}

TEST_F(ZVScriptClassTest, DerivedMembersAreNumberedAfterTheBaseChain) {
	write_file("res://base3.zv", BASE_THREE);
	Ref<ZVScript> derived = compile("extends \"res://base3.zv\"\nvar y\nvar c\n");
	ASSERT_TRUE(derived->valid);
	ASSERT_TRUE(derived->base.is_valid());
	EXPECT_EQ(derived->base_ptr, derived->base.ptr());
	EXPECT_TRUE(derived->native.is_null());
	EXPECT_EQ(str(derived->get_instance_base_type()), "Reference");
	EXPECT_EQ(derived->member_indices["a"].index, 0);
	EXPECT_EQ(derived->member_indices["z"].index, 2);
	EXPECT_EQ(derived->member_indices["y"].index, 3);
	EXPECT_EQ(derived->member_indices["c"].index, 4);
	// Only its own members are described and named.
	EXPECT_EQ(derived->member_info.size(), 2);
	EXPECT_EQ(derived->member_names.size(), 2);
	const PropertyInfo &y = derived->member_info["y"];
	EXPECT_EQ(y.type, Variant::NIL);
	EXPECT_EQ(y.usage, uint32_t(PROPERTY_USAGE_SCRIPT_VARIABLE));
}

TEST_F(ZVScriptClassTest, CompileErrorsGiveTextLineAndCode) {
	write_file("res://base3.zv", BASE_THREE);
	struct Case {
		const char *source;
		const char *text;
		int line;
		Error code;
	};
	const Case cases[] = {
		{ "extends \"res://base3.zv\"\nvar q\nvar a\n", "Member 'a' already exists (in current or parent class)", 1, ERR_ALREADY_EXISTS },
		{ "extends ScriptTestHost\nvar speed = 1\n", "Member 'speed' already exists as a class property.", 1, ERR_ALREADY_EXISTS },
		{ "extends ScriptTestHost\nconst speed = 1\n", "Member 'speed' already exists as a class property.", 1, ERR_ALREADY_EXISTS },
		{ "extends \"res://base3.zv\"\n\nvar x setget set_a\n", "Setter function 'set_a' not found in class.", 3, ERR_PARSE_ERROR },
		{ "var x setget , g\nstatic func g():\n\treturn 1\n", "Getter function 'g' is static.", 1, ERR_PARSE_ERROR },
		{ "extends \"res://base3.zv\"\nsignal s\n", "Signal 's' redefined (in current or parent class)", 1, ERR_ALREADY_EXISTS },
		{ "extends ScriptTestHost\nsignal hit\n", "Signal 'hit' redefined (original in native class 'ScriptTestHost')", 1, ERR_ALREADY_EXISTS },
		{ "extends Foo\n", "Unknown class: 'Foo'", 1, ERR_FILE_NOT_FOUND },
		{ "extends OK\n", "Global not a class: 'OK'", 1, ERR_FILE_NOT_FOUND },
		{ "extends Foo.Bar\n", "Invalid inheritance (unknown class+subclasses)", 1, ERR_FILE_NOT_FOUND },
		{ "extends \"res://missing.zv\"\n", "Could not load base class: res://missing.zv", 1, ERR_FILE_NOT_FOUND },
		{ "extends \"res://base3.zv\".Nope\n", "Could not find subclass: Nope", 1, ERR_FILE_NOT_FOUND },
		{ "class A:\n\tconst X = 1\nclass B extends A.X:\n\tvar q\n", "Constant is not a class: A.X", 3, ERR_SCRIPT_FAILED },
		{ "class A:\n\tvar p\nclass B extends A.Nope:\n\tvar q\n", "Could not find subclass: A.Nope", 3, ERR_FILE_NOT_FOUND },
		{ "const C = 1\nclass B extends C:\n\tvar q\n", "Constant is not a class: C", 2, ERR_SCRIPT_FAILED },
	};
	for (const Case &c : cases) {
		ErrorCapture capture;
		ClassOutcome outcome = compile_class(c.source, "res://t.zv");
		EXPECT_EQ(outcome.text, c.text) << c.source;
		EXPECT_EQ(outcome.line, c.line) << c.source;
		EXPECT_EQ(outcome.error, c.code) << c.source;
	}
}

TEST_F(ZVScriptClassTest, SetterErrorIsAtTheMembersLineColumnZero) {
	ClassOutcome outcome = compile_class("extends Reference\n\n\nvar x = 1 setget missing\n");
	EXPECT_EQ(outcome.text, "Setter function 'missing' not found in class.");
	EXPECT_EQ(outcome.line, 4);
	EXPECT_EQ(outcome.column, 0);
	EXPECT_EQ(outcome.error, ERR_PARSE_ERROR);
}

TEST_F(ZVScriptClassTest, RelativeExtendsResolvesAgainstTheFileOrFails) {
	write_file("res://dir/base3.zv", BASE_THREE);
	ClassOutcome top = compile_class("extends \"../dir/./base3.zv\"\n", "res://dir/me.zv");
	EXPECT_EQ(top.error, OK) << top.text;

	// An inner class takes the path of the nearest enclosing script that has one.
	ClassOutcome inner = compile_class("class I extends \"base3.zv\":\n\tvar i\n", "res://dir/me.zv");
	EXPECT_EQ(inner.error, OK) << inner.text;

	ErrorCapture capture;
	ClassOutcome none = compile_class("class I extends \"base3.zv\":\n\tvar i\n");
	EXPECT_EQ(none.text, "Could not resolve relative path for parent class: base3.zv");
	EXPECT_EQ(none.error, ERR_FILE_NOT_FOUND);
}

TEST_F(ZVScriptClassTest, InnerClassesResolveByNameFromTheEnclosingScripts) {
	write_file("res://inner.zv", data("inner.zv"));
	Ref<ZVScript> script = load("res://inner.zv");
	ASSERT_TRUE(script.is_valid());
	ASSERT_TRUE(script->valid);
	Ref<ZVScript> mid = script->subclasses["Mid"];
	Ref<ZVScript> sibling = script->subclasses["Sibling"];
	Ref<ZVScript> deep_child = script->subclasses["DeepChild"];
	ASSERT_TRUE(mid.is_valid() && sibling.is_valid() && deep_child.is_valid());
	EXPECT_EQ(sibling->base_ptr, mid.ptr());
	EXPECT_EQ(deep_child->base_ptr, mid->subclasses["Deep"].ptr());
	EXPECT_EQ(mid->owner_script, script.ptr());
	// Inner classes are constants of their class too.
	EXPECT_EQ(static_cast<Object *>(script->constants["Mid"]), mid.ptr());
	// Each inner class carries the file's path but no resource path.
	EXPECT_EQ(str(mid->path), "res://inner.zv");
	EXPECT_EQ(str(mid->subclasses["Deep"]->path), "res://inner.zv");
	EXPECT_EQ(str(mid->get_path()), "");
	EXPECT_EQ(sibling->member_indices["s"].index, 1);
}

TEST_F(ZVScriptClassTest, CyclicExtendsFailsBusy) {
	write_file("res://a.zv", "extends \"b.zv\"\n");
	write_file("res://b.zv", "extends \"a.zv\"\n");
	ErrorCapture capture;
	Ref<ZVScript> a = load("res://a.zv");
	ASSERT_TRUE(a.is_valid());
	EXPECT_FALSE(a->valid);
	std::vector<std::string> compile_errors;
	for (const CapturedError &e : capture.errors) {
		if (e.type == ERR_HANDLER_SCRIPT) {
			compile_errors.push_back(e.text);
		}
	}
	EXPECT_EQ(compile_errors, (std::vector<std::string>{
									  "Compile Error: Script not fully loaded (cyclic preload?): res://a.zv",
									  "Compile Error: Script not fully loaded (cyclic preload?): res://b.zv",
							  }));
	ClassOutcome direct = compile_class("extends \"res://a.zv\"\n");
	EXPECT_EQ(direct.error, ERR_BUSY);
}

TEST_F(ZVScriptClassTest, ImplicitInitializerAndReady) {
	Ref<ZVScript> plain = compile("var a = 1\n");
	EXPECT_TRUE(plain->member_functions.has("_init"));
	EXPECT_EQ(plain->initializer, plain->member_functions["_init"]);
	EXPECT_FALSE(plain->member_functions.has("_ready"));

	Ref<ZVScript> ready = compile("var a = 1\nonready var b = 2\n");
	EXPECT_TRUE(ready->member_functions.has("_ready"));

	Ref<ZVScript> own = compile("onready var b = 2\nfunc _init(x = 1):\n\tpass\nfunc _ready():\n\tpass\n");
	EXPECT_EQ(own->member_functions.size(), 2);
	EXPECT_EQ(own->member_functions["_init"]->_argument_count, 1);
}

TEST_F(ZVScriptClassTest, KeepStateKeepsInnerClassObjectsAndDropsVanishedOnes) {
	Ref<ZVScript> script = compile("class A:\n\tvar x\nclass B:\n\tvar y\n");
	Ref<ZVScript> old_a = script->subclasses["A"];
	Ref<ZVScript> old_b = script->subclasses["B"];

	script->set_source_code("class A:\n\tvar x\n\tvar x2\nclass C:\n\tvar z\n");
	ErrorCapture capture;
	ASSERT_EQ(script->reload(true), OK);
	EXPECT_EQ(script->subclasses["A"].ptr(), old_a.ptr());
	EXPECT_TRUE(old_a->member_indices.has("x2"));
	EXPECT_FALSE(script->subclasses.has("B"));
	EXPECT_TRUE(script->subclasses.has("C"));
	ASSERT_FALSE(capture.prints.empty());
	EXPECT_EQ(capture.prints.back().text, "RELOAD KEEP ");

	// Without keep-state every inner class is a new object.
	script->set_source_code("class A:\n\tvar x\n");
	ASSERT_EQ(script->reload(), OK);
	EXPECT_NE(script->subclasses["A"].ptr(), old_a.ptr());
}
