#include "modules/zvscript/test_parser_support.h"

namespace {

std::string names(const Vector<StringName> &p_names) {
	std::string s;
	for (int i = 0; i < p_names.size(); i++) {
		s += (i ? "," : "") + str(String(p_names[i]));
	}
	return s;
}

std::string constants(const P::ClassNode *p_class) {
	std::string s;
	for (int i = 0; i < p_class->constant_expressions.size(); i++) {
		s += (i ? " " : "") + str(String(p_class->constant_expressions[i].identifier)) + "=" + dump(p_class->constant_expressions[i].expression);
	}
	return s;
}

} // namespace

// --- Class level ---

TEST(ZVScriptParserClass, ClassLevelErrors) {
	struct Case {
		const char *source;
		const char *error;
	};
	const Case cases[] = {
		{ "foo = 1", "Unexpected token: Identifier:foo @1" },
		{ "pass", "Unexpected token: pass: @1" },
		{ ";", "Unexpected token: ';': @1" },
		{ "5", "Unexpected constant of type: int @1" },
		{ "1.5", "Unexpected constant of type: float @1" },
		{ "const A = 1\nextends Node", "'extends' must be used before anything else. @2" },
		{ "enum {X}\nextends Node", "'extends' must be used before anything else. @2" },
		{ "var v\nextends Node", "'extends' must be used before anything else. @2" },
		{ "func f(): pass\nextends Node", "'extends' must be used before anything else. @2" },
		{ "class C:\n\tpass\nextends Node", "Unexpected token: pass: @2" },
		{ "signal s\nstatic func f(): pass\ntool\n\"doc\"\nextends Node", "ok" },
		{ "extends Node\nextends Node", "'extends' already used for this class. @2" },
		{ "extends Node 5", "Expected end of statement after extends @1" },
		{ "extends int", "Invalid 'extends' syntax, expected string constant (path) and/or identifier (parent class). @1" },
		{ "extends 5", "'extends' constant must be a string. @1" },
		{ "tool\ntool", "tool used more than once @2" },
		{ "static var x", "Expected 'func'. @1" },
		{ "class 5:\n\tpass", "'class' syntax: 'class <Name>:' or 'class <Name> extends <BaseClass>:' @1" },
		{ "class Inner\n\tvar x", "':' expected at end of line. @1" },
		{ "class Inner:\nvar x", "Indented block expected. @2" },
		{ "remote onready var x", "Expected 'var' or 'func'. @1" },
		{ "export(int) sync func f(): pass", "Expected 'var'. @1" },
		{ "onready func f(): pass", "Expected 'var'. @1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(parse_error(c.source), c.error);
	}
}

TEST(ZVScriptParserClass, ExtendsForms) {
	struct Case {
		const char *source;
		const char *file;
		const char *classes;
	};
	const Case cases[] = {
		{ "extends Node2D", "", "Node2D" },
		{ "extends Object", "", "Object" },
		{ "extends \"res://base.zv\"", "res://base.zv", "" },
		{ "extends \"res://base.zv\".Inner", "res://base.zv", "Inner" },
		{ "extends Outer.Inner.Deeper", "", "Outer,Inner,Deeper" },
		{ "tool extends Node", "", "Node" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		P parser;
		ASSERT_EQ(parser.parse(S(c.source), "", true), OK) << str(parser.get_error());
		const P::ClassNode *root = parser.get_parse_tree();
		EXPECT_TRUE(root->extends_used);
		EXPECT_EQ(str(String(root->extends_file)), c.file);
		EXPECT_EQ(names(root->extends_class), c.classes);
	}
}

TEST(ZVScriptParserClass, InnerClassesNestAndEndAtTheUnindent) {
	P parser;
	ASSERT_EQ(parser.parse(S("tool\nclass Inner extends \"res://x.zv\".Base:\n\tvar a\n\tclass Deeper:\n\t\tfunc f():\n\t\t\tpass\nvar b\n"), "", true), OK);
	EXPECT_TRUE(parser.is_tool_script());
	const P::ClassNode *root = parser.get_parse_tree();
	ASSERT_EQ(root->subclasses.size(), 1);
	const P::ClassNode *inner = root->subclasses[0];
	EXPECT_EQ(String(inner->name), "Inner");
	EXPECT_EQ(inner->owner, root);
	EXPECT_EQ(String(inner->extends_file), "res://x.zv");
	EXPECT_EQ(names(inner->extends_class), "Base");
	ASSERT_EQ(inner->variables.size(), 1);
	ASSERT_EQ(inner->subclasses.size(), 1);
	const P::ClassNode *deeper = inner->subclasses[0];
	EXPECT_EQ(deeper->functions.size(), 1);
	// The unindent before "var b" closes the function, Deeper and Inner.
	EXPECT_EQ(deeper->end_line, 7);
	EXPECT_EQ(inner->end_line, 7);
	ASSERT_EQ(root->variables.size(), 1);
	EXPECT_EQ(String(root->variables[0].identifier), "b");
}

// --- Functions, signals, constants, enumerations ---

TEST(ZVScriptParserClass, FunctionDeclarations) {
	P parser;
	ASSERT_EQ(parser.parse(S("extends Node\nfunc f(a, b = 1,\n\t\tvar c = 2):\n\tpass\nstatic func s(): return 1\nremote func r(): pass\nfunc _init(a).(a, 2):\n\tpass\n"), "", true), OK);
	const P::ClassNode *root = parser.get_parse_tree();
	ASSERT_EQ(root->functions.size(), 3);
	const P::FunctionNode *f = root->functions[0];
	EXPECT_EQ(names(f->arguments), "a,b,c");
	ASSERT_EQ(f->default_values.size(), 2);
	EXPECT_EQ(dump(f->default_values[0]), "(= b 1)");
	EXPECT_EQ(dump(f->default_values[1]), "(= c 2)");
	EXPECT_EQ(f->line, 2);
	EXPECT_EQ(f->rpc_mode, ScriptInstance::RPC_MODE_DISABLED);
	ASSERT_EQ(root->static_functions.size(), 1);
	EXPECT_TRUE(root->static_functions[0]->is_static);
	EXPECT_EQ(dump_block(root->static_functions[0]->body), "<return 1>");
	EXPECT_EQ(root->functions[1]->rpc_mode, ScriptInstance::RPC_MODE_REMOTE);
	EXPECT_EQ(root->functions[2]->rpc_mode, ScriptInstance::RPC_MODE_DISABLED);
	EXPECT_EQ(dump_block(root->functions[2]->body), "(parent_call _init a 2)");
}

TEST(ZVScriptParserClass, FunctionErrors) {
	struct Case {
		const char *source;
		const char *error;
	};
	const Case cases[] = {
		{ "func f(a = 1, b):\n\tpass", "Default parameter expected. @1" },
		{ "func f(a,):\n\tpass", "Expected identifier for argument. @1" },
		{ "func f(\n):\n\tpass", "Expected identifier for argument. @2" },
		{ "func f(a b):\n\tpass", "Expected ',' or ')'. @1" },
		{ "\nfunc f():\n\tpass\nfunc f():\n\tpass", "Function 'f' already exists in this class (at line: 2). @4" },
		{ "func f():\n\tpass\nstatic func f():\n\tpass", "Function 'f' already exists in this class (at line: 1). @3" },
		{ "func ():\n\tpass", "Expected identifier after 'func' (syntax: 'func <identifier>([arguments]):' ). @1" },
		{ "func f:\n\tpass", "Expected '(' after identifier (syntax: 'func <identifier>([arguments]):' ). @1" },
		{ "func _init().():\n\tpass", "Parent constructor call found for a class without inheritance. @1" },
		{ "extends Node\nfunc _init().x:\n\tpass", "expected '(' for parent constructor arguments. @2" },
		{ "func f():\npass", "Indented block expected. @2" },
		{ "signal s(a b)", "Expected ',' or ')' after signal parameter identifier. @1" },
		{ "signal 5", "Expected identifier after 'signal'. @1" },
		{ "const D", "Constant expects assignment. @1" },
		{ "var m\nconst K = m", "Expected constant expression @2" },
		{ "enum {A = 1.5}", "Expected an int value for enum @1" },
		{ "enum {A, +}", "Unexpected '+', expected identifier @1" },
		{ "enum {if}", "Unexpected if, expected identifier @1" },
		{ "enum {A", "Unexpected end of file. @1" },
		{ "enum X", "Expected '{' in enum declaration @1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(parse_error(c.source), c.error);
	}
}

TEST(ZVScriptParserClass, SignalsConstantsAndEnumerations) {
	P parser;
	ASSERT_EQ(parser.parse(S("signal s\nsignal t(a,\n\tb,)\nconst A = 2 * 3\nenum {X, B = 5, D}\nenum E {P Q}\nenum {tool, signal}\n"), "", true), OK);
	const P::ClassNode *root = parser.get_parse_tree();
	ASSERT_EQ(root->signals.size(), 2);
	EXPECT_EQ(names(root->signals[0].arguments), "");
	EXPECT_EQ(names(root->signals[1].arguments), "a,b");
	EXPECT_EQ(constants(root), "A=6 X=0 B=5 D=6 P=0 Q=1 E=(P:0), (Q:1) tool=0 signal=1");
}

// A completion request inside a broken declaration abandons only that
// declaration.
TEST(ZVScriptParserClass, CompletionRecoversAtClassLevel) {
	P parser;
	String source = S("const A = fo") + String::chr(0xFFFF) + S(" +\nvar b = 1\n");
	EXPECT_EQ(parser.parse(source, "", true, "", true), OK) << str(parser.get_error());
	const P::ClassNode *root = parser.get_parse_tree();
	EXPECT_TRUE(root->constant_expressions.empty());
	ASSERT_EQ(root->variables.size(), 1);
	EXPECT_EQ(String(root->variables[0].identifier), "b");
}
