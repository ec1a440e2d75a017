#include "compiler_test_support.h"

#include "support/recording_debugger.h"
#include "support/utf8_string.h"

typedef ZVScriptParser P;
typedef std::vector<std::string> Code;

TEST_F(CompilerTest, DefaultArgumentsGetEntryPoints) {
	ZVScriptFunction *f = compile("static func f(a, b = 10, c = 20):\n\treturn a + b + c\n", "f");
	ASSERT_TRUE(f);
	EXPECT_EQ(f->code[0], ZVScriptFunction::OPCODE_JUMP_TO_DEF_ARGUMENT);
	EXPECT_EQ(code_of(f), (Code{ "0: JUMP_TO_DEF_ARGUMENT", "1: ASSIGN var(1) const(0)", "4: ASSIGN var(2) const(1)", "9: OPERATOR + var(0) var(1) stack(3)",
								  "14: OPERATOR + stack(3) var(2) stack(3)", "19: RETURN stack(3)", "23: END" }));
	// Entry i: where the last i defaults start.
	EXPECT_EQ(f->default_arguments.size(), 3);
	EXPECT_EQ(f->_defarg_count, 2);
	EXPECT_EQ(f->default_arguments[0], 7);
	EXPECT_EQ(f->default_arguments[1], 4);
	EXPECT_EQ(f->default_arguments[2], 1);
	EXPECT_EQ(f->_argument_count, 3);

	// The machine fills exactly the missing arguments.
	EXPECT_EQ(run("f", { 1 }), Variant(31));
	EXPECT_EQ(run("f", { 1, 2 }), Variant(23));
	EXPECT_EQ(run("f", { 1, 2, 3 }), Variant(6));

	ZVScriptFunction *plain = compile("func g(a):\n\treturn a\n", "g");
	ASSERT_TRUE(plain);
	EXPECT_TRUE(plain->default_arguments.empty());
	EXPECT_EQ(plain->_defarg_ptr, nullptr);
	EXPECT_EQ(plain->_defarg_count, 0);
}

TEST_F(CompilerTest, FailingDefaultValueIsAParseError) {
	Error err = OK;
	EXPECT_FALSE(compile("func f(a = nope):\n\tpass\n", "f", &err));
	EXPECT_EQ(err, ERR_PARSE_ERROR);
	EXPECT_EQ(str(compiler.get_error()), "Identifier not found: nope");
}

TEST_F(CompilerTest, DeclaredInitSetsMembersBeforeItsDefaults) {
	ZVScriptFunction *f = compile("var m = 5\nfunc _init(a, b = 1):\n\tm = a\n", "_init");
	ASSERT_TRUE(f);
	EXPECT_EQ(code_of(f), (Code{ "2: ASSIGN member(0) const(0)", "5: JUMP_TO_DEF_ARGUMENT", "6: ASSIGN var(1) const(1)", "11: ASSIGN member(0) var(0)", "16: END" }));
	EXPECT_EQ(f->default_arguments[0], 9);
	EXPECT_EQ(f->default_arguments[1], 6);
	EXPECT_EQ(script->initializer, f);
}

TEST_F(CompilerTest, ImplicitInitCallsTheBaseScriptsFirst) {
	struct Case {
		const char *source;
		bool base_script;
		Code code;
	};
	const Case cases[] = {
		{ "extends Node\nvar m = 1\n", true, { "0: CALL_SELF_BASE '_init' 0 stack(0)", "6: ASSIGN member(0) const(0)", "9: END" } },
		// Extending an engine class, or nothing: no call.
		{ "extends Node\nvar m = 1\n", false, { "2: ASSIGN member(0) const(0)", "5: END" } },
		{ "var m = 1\n", true, { "2: ASSIGN member(0) const(0)", "5: END" } },
		{ "var m\n", false, { "0: END" } },
	};
	Ref<ZVScript> base;
	base.instance();
	base->native = script->native;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		script->native = c.base_script ? Ref<ZVScriptNativeClass>() : base->native;
		script->base_ptr = c.base_script ? base.ptr() : nullptr;
		const P::ClassNode *tree = parse(c.source);
		ASSERT_TRUE(tree);
		ASSERT_EQ(compiler._parse_function(script.ptr(), tree, nullptr), OK);
		ZVScriptFunction *f = script->member_functions["_init"];
		EXPECT_EQ(verify_bytecode(*f), Code());
		EXPECT_EQ(code_of(f), c.code);
		EXPECT_EQ(script->initializer, f);
		EXPECT_EQ(f->_argument_count, 0);
		EXPECT_EQ(f->_stack_size, 1);
	}
	script->base_ptr = nullptr;
}

TEST_F(CompilerTest, ReadyCodeOnlyFromTheReadyBlock) {
	const P::ClassNode *tree = parse("onready var r = 3\nfunc _ready():\n\tr += 1\n");
	ASSERT_TRUE(tree);
	ASSERT_EQ(compiler._parse_function(script.ptr(), tree, nullptr, true), OK);
	EXPECT_EQ(code_of(script->member_functions["_ready"]), (Code{ "2: ASSIGN member(0) const(0)", "5: END" }));
	EXPECT_EQ(script->initializer, nullptr);

	ASSERT_EQ(compiler._parse_function(script.ptr(), tree, function_node("_ready")), OK);
	EXPECT_EQ(code_of(script->member_functions["_ready"]), (Code{ "2: ASSIGN member(0) const(0)", "7: OPERATOR + member(0) const(1) stack(0)", "12: ASSIGN member(0) stack(0)", "17: END" }));

	// An empty ready block adds nothing.
	EXPECT_EQ(listing("func _ready():\n\tpass\n", "_ready"), (Code{ "4: END" }));
}

TEST_F(CompilerTest, FunctionRecordFields) {
	compiler.source = "res://a.zv";
	ZVScriptFunction *f = compile("remote func f(a, b):\n\treturn a.call(b, 1)\n", "f");
	ASSERT_TRUE(f);
	EXPECT_EQ(str(String(f->name)), "f");
	EXPECT_EQ(str(String(f->source)), "res://a.zv");
	EXPECT_EQ(std::string(f->debug_name_ptr), "res://a.zv - f");
	EXPECT_EQ(f->debug_name_ptr, f->debug_name.get_data());
	EXPECT_EQ(f->_script, script.ptr());
	EXPECT_EQ(f->_argument_count, 2);
	EXPECT_EQ(f->_initial_line, 1);
	EXPECT_EQ(f->_call_size, 2);
	EXPECT_EQ(f->rpc_mode, ScriptInstance::RPC_MODE_REMOTE);
	EXPECT_FALSE(f->_static);
	ASSERT_EQ(f->global_names.size(), 1);
	EXPECT_EQ(str(String(f->global_names[0])), "call");
	ASSERT_EQ(f->constants.size(), 1);
	EXPECT_EQ(f->constants[0], Variant(1));
	// No debugger: no signature and no scope records.
	EXPECT_EQ(f->profile.signature, StringName());
	EXPECT_TRUE(f->stack_debug.empty());

	ZVScriptFunction *s = compile("static func s():\n\tpass\n", "s");
	ASSERT_TRUE(s);
	EXPECT_TRUE(s->_static);
	EXPECT_EQ(s->_stack_size, 1);
	EXPECT_EQ(s->_constant_ptr, nullptr);
	EXPECT_EQ(s->_global_names_ptr, nullptr);
}

TEST_F(CompilerTest, ProfilerSignaturesWithADebugger) {
	RecordingDebugger *debugger = memnew(RecordingDebugger);
	script->path = "res://a.zv";
	const P::ClassNode *tree = parse("var m = 1\n\n\n\n\n\n\n\n\n\nclass Inner:\n\tfunc f():\n\t\tpass\n");
	ASSERT_TRUE(tree);
	ASSERT_EQ(tree->subclasses.size(), 1);
	const P::ClassNode *inner = tree->subclasses[0];
	ASSERT_EQ(inner->functions.size(), 1);
	Error err = compiler._parse_function(script.ptr(), inner, inner->functions[0]);
	Error init_err = compiler._parse_function(script.ptr(), tree, nullptr);
	memdelete(debugger);

	ASSERT_EQ(err, OK);
	ASSERT_EQ(init_err, OK);
	EXPECT_EQ(inner->functions[0]->body->line, 12);
	EXPECT_EQ(str(String(script->member_functions["f"]->profile.signature)), "res://a.zv::12::Inner.f");
	EXPECT_EQ(str(String(script->member_functions["_init"]->profile.signature)), "res://a.zv::0::_init");
}

TEST_F(CompilerTest, RecompilingReplacesTheFunction) {
	ASSERT_TRUE(compile("func f():\n\treturn 1\n", "f"));
	ZVScriptFunction *f = compile("func f():\n\treturn 2\n", "f");
	ASSERT_TRUE(f);
	EXPECT_EQ(script->member_functions["f"], f);
	EXPECT_EQ(f->constants[0], Variant(2));

	// A failing compile keeps what the name held.
	Error err = OK;
	EXPECT_FALSE(compile("func f():\n\treturn nope\n", "f", &err));
	EXPECT_EQ(err, ERR_PARSE_ERROR);
	EXPECT_EQ(script->member_functions["f"], f);
}
