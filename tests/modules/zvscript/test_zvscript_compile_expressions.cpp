#include "compiler_test_support.h"

#include "support/error_capture.h"
#include "support/utf8_string.h"

typedef ZVScriptParser P;
typedef std::vector<std::string> Code;

namespace {

struct LayoutCase {
	const char *expression;
	Code code;
};

// "return <expression>" in f(a, b) of a class with member m and constant
// K; the line marker takes words 0 and 1, so the code starts at 2, and
// the first free level is 2.
const LayoutCase layout_cases[] = {
	{ "a and b", { "2: JUMP_IF_NOT var(0) @12", "5: JUMP_IF_NOT var(1) @12", "8: ASSIGN_TRUE stack(2)", "10: JUMP @14", "12: ASSIGN_FALSE stack(2)", "14: RETURN stack(2)", "18: END" } },
	{ "a or b", { "2: JUMP_IF var(0) @12", "5: JUMP_IF var(1) @12", "8: ASSIGN_FALSE stack(2)", "10: JUMP @14", "12: ASSIGN_TRUE stack(2)", "14: RETURN stack(2)", "18: END" } },
	{ "a if b else 1", { "2: JUMP_IF_NOT var(1) @10", "5: ASSIGN stack(2) var(0)", "8: JUMP @13", "10: ASSIGN stack(2) const(0)", "13: RETURN stack(2)", "17: END" } },
	{ "[]", { "2: CONSTRUCT_ARRAY 0 stack(2)", "5: RETURN stack(2)", "9: END" } },
	{ "[1, a, -b]", { "2: OPERATOR - (negation) var(1) var(1) stack(4)", "7: CONSTRUCT_ARRAY 3 const(0) var(0) stack(4) stack(2)", "13: RETURN stack(2)", "17: END" } },
	{ "{a: 1}", { "2: CONSTRUCT_DICTIONARY 1 var(0) const(0) stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "Vector2(a, 1)", { "2: CONSTRUCT Vector2 2 var(0) const(0) stack(2)", "8: RETURN stack(2)", "12: END" } },
	{ "str(a)", { "2: CALL_BUILT_IN str 1 var(0) stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "a.size()", { "2: CALL_RETURN 0 var(0) 'size' stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "f(a)", { "2: CALL_RETURN 1 self 'f' var(0) stack(2)", "8: RETURN stack(2)", "12: END" } },
	{ ".f(a, 1)", { "2: CALL_SELF_BASE 'f' 2 var(0) const(0) stack(2)", "8: RETURN stack(2)", "12: END" } },
	{ "yield()", { "2: YIELD", "3: YIELD_RESUME stack(2)", "5: RETURN stack(2)", "9: END" } },
	{ "yield(a, \"done\")", { "2: YIELD_SIGNAL var(0) const(0)", "5: YIELD_RESUME stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "a is b", { "2: EXTENDS_TEST var(0) var(1) stack(2)", "6: RETURN stack(2)", "10: END" } },
	{ "a.x", { "2: GET_NAMED var(0) 'x' stack(2)", "6: RETURN stack(2)", "10: END" } },
	{ "a[\"x\"]", { "2: GET_NAMED var(0) 'x' stack(2)", "6: RETURN stack(2)", "10: END" } },
	{ "a[1]", { "2: GET var(0) const(0) stack(2)", "6: RETURN stack(2)", "10: END" } },
	{ "not a", { "2: OPERATOR not var(0) var(0) stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "~a", { "2: OPERATOR ~ var(0) var(0) stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "a in b", { "2: OPERATOR in var(0) var(1) stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "a % b", { "2: OPERATOR % var(0) var(1) stack(2)", "7: RETURN stack(2)", "11: END" } },
	{ "self.m", { "2: RETURN member(0)", "6: END" } },
	{ "self", { "2: RETURN self", "6: END" } },
	{ "m", { "2: RETURN member(0)", "6: END" } },
	{ "K", { "2: RETURN cconst(K)", "6: END" } },
	{ "G_TWO", { "2: RETURN global(2)", "6: END" } },
	{ "MODE_SLOW", { "2: RETURN const(0)", "6: END" } },
	{ "speed", { "2: GET_MEMBER 'speed' stack(2)", "5: RETURN stack(2)", "9: END" } },
};

} // namespace

TEST_F(CompilerTest, ExpressionLayouts) {
	for (const LayoutCase &c : layout_cases) {
		SCOPED_TRACE(c.expression);
		std::string source = std::string("var m\nconst K = 5\nfunc f(a, b):\n\treturn ") + c.expression + "\n";
		EXPECT_EQ(listing(source.c_str(), "f"), c.code);
	}
}

TEST_F(CompilerTest, AndSkipsTheSecondOperandsCode) {
	// The right side's call sits between the two tests, so a false left
	// side jumps over it.
	Code code = listing("func f(a, b):\n\treturn a and b.g()\n", "f");
	EXPECT_EQ(code, (Code{ "2: JUMP_IF_NOT var(0) @17", "5: CALL_RETURN 0 var(1) 'g' stack(2)", "10: JUMP_IF_NOT stack(2) @17", "13: ASSIGN_TRUE stack(2)", "15: JUMP @19", "17: ASSIGN_FALSE stack(2)", "19: RETURN stack(2)", "23: END" }));
}

TEST_F(CompilerTest, CallsAsStatementsDropTheirResultButKeepTheWord) {
	ZVScriptFunction *f = compile("func f(a):\n\ta.clear()\n\tf(a)\n", "f");
	ASSERT_TRUE(f);
	EXPECT_EQ(code_of(f), (Code{ "2: CALL 0 var(0) 'clear' stack(1)", "9: CALL 1 self 'f' var(0) stack(1)", "17: END" }));
	EXPECT_EQ(f->_call_size, 1);
}

TEST_F(CompilerTest, StaticFunctionsCallOnTheClass) {
	EXPECT_EQ(listing("static func s(a):\n\treturn s(a)\n", "s"), (Code{ "2: CALL_RETURN 1 class 's' var(0) stack(1)", "8: RETURN stack(1)", "12: END" }));
}

TEST_F(CompilerTest, NameResolutionOrder) {
	struct Case {
		const char *source;
		Code code;
	};
	const Case cases[] = {
		// A local shadows a member, a class constant and a global.
		{ "var x\nconst y = 1\nfunc f():\n\tvar x = 2\n\tvar y = 3\n\tvar shared = 4\n\treturn [x, y, shared]\n",
				{ "2: ASSIGN var(0) const(0)", "7: ASSIGN var(1) const(1)", "12: ASSIGN var(2) const(2)", "17: CONSTRUCT_ARRAY 3 var(0) var(1) var(2) stack(3)", "23: RETURN stack(3)", "27: END" } },
		// A member shadows a global, a class constant shadows a global.
		{ "var shared\nconst G_ONE = 7\nfunc f():\n\treturn [shared, G_ONE]\n",
				{ "2: CONSTRUCT_ARRAY 2 member(0) cconst(G_ONE) stack(0)", "7: RETURN stack(0)", "11: END" } },
		// In a static function a member's name is not a member.
		{ "var shared\nstatic func f():\n\treturn shared\n", { "2: RETURN global(1)", "6: END" } },
		// Engine constants are pooled once per value.
		{ "func f():\n\treturn [MODE_FAST, MODE_SLOW, MODE_FAST]\n", { "2: CONSTRUCT_ARRAY 3 const(0) const(1) const(0) stack(0)", "8: RETURN stack(0)", "12: END" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(listing(c.source, "f"), c.code);
	}
	ZVScriptFunction *f = compile("func f():\n\treturn [MODE_FAST, MODE_SLOW, MODE_FAST]\n", "f");
	ASSERT_TRUE(f);
	ASSERT_EQ(f->constants.size(), 2);
	EXPECT_EQ(f->constants[0], Variant(4));
	EXPECT_EQ(f->constants[1], Variant(9));
}

TEST_F(CompilerTest, EnginePropertiesOnlyInOrdinaryFunctions) {
	EXPECT_EQ(listing("func f():\n\treturn speed\n", "f"), (Code{ "2: GET_MEMBER 'speed' stack(0)", "5: RETURN stack(0)", "9: END" }));
	// A local of the same name wins.
	EXPECT_EQ(listing("func f(speed):\n\treturn speed\n", "f"), (Code{ "2: RETURN var(0)", "6: END" }));

	Error err = OK;
	EXPECT_FALSE(compile("static func f():\n\treturn speed\n", "f", &err));
	EXPECT_EQ(err, ERR_PARSE_ERROR);
	EXPECT_EQ(str(compiler.get_error()), "Identifier not found: speed");

	// Member initializers of the implicit _init have no function node.
	ZVScriptCompiler init_compiler;
	const P::ClassNode *tree = parse("var q = speed\n");
	ASSERT_TRUE(tree);
	EXPECT_EQ(init_compiler._parse_function(script.ptr(), tree, nullptr), ERR_PARSE_ERROR);
	EXPECT_EQ(str(init_compiler.get_error()), "Identifier not found: speed");
}

TEST_F(CompilerTest, ChainWithoutAnEngineClassReportsAndResolvesOn) {
	script->native = Ref<ZVScriptNativeClass>();
	ErrorCapture capture;
	EXPECT_EQ(listing("func f():\n\treturn G_TWO\n", "f"), (Code{ "2: RETURN global(2)", "6: END" }));
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.errors[0].text, "Condition ' !nc ' is true. returned: false");
}

TEST_F(CompilerTest, ExpressionErrors) {
	struct Case {
		const char *source;
		const char *error;
		int line;
		int column;
	};
	const Case cases[] = {
		// Nodes take the position of the token after them.
		{ "func f():\n\treturn foo + 1\n", "Identifier not found: foo", 2, 13 },
		{ "var x setget , get_x\nfunc get_x():\n\treturn self.x + 1\n", "Must use 'x' instead of 'self.x' in getter.", 3, 14 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		ZVScriptCompiler fresh;
		const P::ClassNode *tree = parse(c.source);
		ASSERT_TRUE(tree);
		const P::FunctionNode *fn = tree->functions.size() ? tree->functions[0] : tree->static_functions[0];
		EXPECT_EQ(fresh._parse_function(script.ptr(), tree, fn), ERR_PARSE_ERROR);
		EXPECT_EQ(str(fresh.get_error()), c.error);
		EXPECT_EQ(fresh.get_error_line(), c.line);
		EXPECT_EQ(fresh.get_error_column(), c.column);
		EXPECT_FALSE(script->member_functions.has(fn->name)) << "no partial function";
	}
}

TEST_F(CompilerTest, GetterAccessFromElsewhereReadsByName) {
	EXPECT_EQ(listing("var x setget , get_x\nfunc get_x():\n\treturn x\nfunc g():\n\treturn self.x\n", "g"),
			(Code{ "2: GET_NAMED self 'x' stack(0)", "6: RETURN stack(0)", "10: END" }));
}

// Trees the parser never builds: the compiler refuses them with a printed
// report and no compile error text, and the function is not stored.
class MalformedTreeTest : public CompilerTest {
protected:
	P::ClassNode cls;
	P::FunctionNode fn;
	P::BlockNode body;
	P::IdentifierNode a;
	P::ConstantNode one;

	void SetUp() override {
		CompilerTest::SetUp();
		fn.name = "f";
		fn.body = &body;
		a.name = "G_ONE";
		one.value = 1;
	}

	// Compiles f with p_statement as its only statement.
	Error compile_statement(P::Node *p_statement) {
		body.statements.clear();
		body.statements.push_back(p_statement);
		return compiler._parse_function(script.ptr(), &cls, &fn);
	}
};

TEST_F(MalformedTreeTest, UnexpectedOperatorsAndNodesFailWithoutText) {
	struct Case {
		int op;
		int operands;
		const char *report;
	};
	const Case cases[] = {
		{ P::OperatorNode::OP_POS, 1, "Bug in bytecode compiler, unexpected operator #7 in parse tree while parsing expression." },
		{ P::OperatorNode::OP_PREINC, 1, "Bug in bytecode compiler, unexpected operator #10 in parse tree while parsing expression." },
		{ P::OperatorNode::OP_DEC, 1, "Bug in bytecode compiler, unexpected operator #13 in parse tree while parsing expression." },
		{ P::OperatorNode::OP_TERNARY_ELSE, 2, "Bug in bytecode compiler, unexpected operator #46 in parse tree while parsing expression." },
		{ P::OperatorNode::OP_NEG, 2, "Condition ' on->arguments.size() != 1 ' is true. returned: false" },
		{ P::OperatorNode::OP_ADD, 1, "Condition ' on->arguments.size() != 2 ' is true. returned: false" },
		{ P::OperatorNode::OP_INDEX, 1, "Condition ' on->arguments.size() != 2 ' is true. returned: -1" },
		{ P::OperatorNode::OP_YIELD, 1, "Condition ' on->arguments.size() && on->arguments.size() != 2 ' is true. returned: -1" },
		{ P::OperatorNode::OP_ASSIGN, 1, "Condition ' on->arguments.size() != 2 ' is true. returned: -1" },
		// Missing operands of these would be read past the vector's end.
		{ P::OperatorNode::OP_AND, 1, "Condition ' on->arguments.size() != 2 ' is true. returned: -1" },
		{ P::OperatorNode::OP_TERNARY_IF, 2, "Condition ' on->arguments.size() != 3 ' is true. returned: -1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.op);
		P::OperatorNode op;
		op.op = P::OperatorNode::Operator(c.op);
		for (int i = 0; i < c.operands; i++) {
			op.arguments.push_back(i ? static_cast<P::Node *>(&one) : &a);
		}
		ErrorCapture capture;
		EXPECT_EQ(compile_statement(&op), ERR_PARSE_ERROR);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, c.report);
		EXPECT_EQ(str(compiler.get_error()), "");
		EXPECT_FALSE(script->member_functions.has("f"));
	}

	// A type node standing alone.
	P::TypeNode type;
	ErrorCapture capture;
	EXPECT_EQ(compile_statement(&type), ERR_PARSE_ERROR);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Bug in bytecode compiler, unexpected node in parse tree while parsing expression.");
	EXPECT_FALSE(script->member_functions.has("f"));
}

TEST_F(MalformedTreeTest, SelfInAStaticFunctionIsACompileError) {
	// The parser refuses it first; the compiler refuses it all the same.
	fn.is_static = true;
	P::SelfNode self;
	self.line = 4;
	self.column = 7;
	EXPECT_EQ(compile_statement(&self), ERR_PARSE_ERROR);
	EXPECT_EQ(str(compiler.get_error()), "'self' not present in static function!");
	EXPECT_EQ(compiler.get_error_line(), 4);
	EXPECT_EQ(compiler.get_error_column(), 7);
}

TEST_F(MalformedTreeTest, CallOfANonIdentifierIsACompileError) {
	P::OperatorNode call;
	call.op = P::OperatorNode::OP_CALL;
	call.line = 6;
	call.column = 2;
	call.arguments.push_back(&a);
	call.arguments.push_back(&one);
	EXPECT_EQ(compile_statement(&call), ERR_PARSE_ERROR);
	EXPECT_EQ(str(compiler.get_error()), "Attempt to call a non-identifier.");
	EXPECT_EQ(compiler.get_error_line(), 6);
	EXPECT_EQ(compiler.get_error_column(), 2);
}

// --- Assignments ---

TEST_F(CompilerTest, AssignmentLayouts) {
	struct Case {
		const char *source;
		Code code;
	};
	const Case cases[] = {
		// A field of a field of a local: read b into a temporary, store c
		// into it, write it back into a.
		{ "func f(a, v):\n\ta.b.c = v\n",
				{ "2: GET_NAMED var(0) 'b' stack(4)", "6: SET_NAMED stack(4) 'c' var(1)", "10: SET_NAMED var(0) 'b' stack(4)", "16: END" } },
		// A keyed element of a field of a member.
		{ "var m\nfunc f(k, v):\n\tm.b[k] = v\n",
				{ "2: GET_NAMED member(0) 'b' stack(3)", "6: SET stack(3) var(0) var(1)", "10: SET_NAMED member(0) 'b' stack(3)", "16: END" } },
		// A keyed element of a keyed element: the inner key stays below the
		// temporaries.
		{ "func f(a, i, j):\n\ta[i][j] = 0\n",
				{ "2: GET var(0) var(1) stack(6)", "6: SET stack(6) var(2) const(0)", "10: SET var(0) var(1) stack(6)", "16: END" } },
		// One subscript of a local: stored straight into it, no write-back.
		{ "func f(a):\n\ta.x = 1\n", { "2: SET_NAMED var(0) 'x' const(0)", "8: END" } },
		// A field of an engine property ends with the property's store.
		{ "func f():\n\toffset.x += 2\n",
				{ "2: GET_MEMBER 'offset' stack(0)", "5: GET_MEMBER 'offset' stack(2)", "8: GET_NAMED stack(2) 'x' stack(2)", "12: OPERATOR + stack(2) const(0) stack(2)", "17: SET_NAMED stack(0) 'x' stack(2)", "21: SET_MEMBER 'offset' stack(0)", "26: END" } },
		{ "func f():\n\tspeed = 3\n", { "2: SET_MEMBER 'speed' const(0)", "7: END" } },
		{ "func f(a):\n\ta -= 3\n", { "2: OPERATOR - var(0) const(0) stack(2)", "7: ASSIGN var(0) stack(2)", "12: END" } },
		{ "var m\nfunc f():\n\tm <<= 1\n", { "2: OPERATOR << member(0) const(0) stack(0)", "7: ASSIGN member(0) stack(0)", "12: END" } },
		// Through self the store is always by name, so a setter runs.
		{ "var x setget set_x\nvar y\nfunc set_x(v):\n\tx = v\nfunc f(v):\n\tself.x = v\n\tself.y = v\n",
				{ "2: SET_NAMED self 'x' var(0)", "8: SET_NAMED self 'y' var(0)", "14: END" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(listing(c.source, "f"), c.code);
	}
}

TEST_F(CompilerTest, CompoundAssignmentCompilesItsTargetTwice) {
	// A call in the target's key runs once for the value and once for the
	// store.
	Code code = listing("func f(a):\n\ta[g()] += 1\n", "f");
	EXPECT_EQ(code, (Code{ "2: CALL_RETURN 0 self 'g' stack(3)", "7: CALL_RETURN 0 self 'g' stack(5)", "12: GET var(0) stack(5) stack(4)",
							"16: OPERATOR + stack(4) const(0) stack(4)", "21: SET var(0) stack(3) stack(4)", "27: END" }));
}

TEST_F(CompilerTest, EnginePropertyStoreHasNoValue) {
	const P::ClassNode *tree = parse("func f():\n\tspeed = 3\n");
	ASSERT_TRUE(tree);
	ZVScriptCompiler::CodeGen cg;
	cg.script = script.ptr();
	cg.class_node = tree;
	cg.function_node = function_node("f");
	const P::Node *assignment = nullptr;
	for (const List<P::Node *>::Element *E = cg.function_node->body->statements.front(); E; E = E->next()) {
		if (E->get()->type == P::Node::TYPE_OPERATOR) {
			assignment = E->get();
		}
	}
	ASSERT_TRUE(assignment);
	EXPECT_EQ(compiler._parse_expression(cg, assignment, 0, true), ZVScriptFunction::ADDR_TYPE_NIL << ZVScriptFunction::ADDR_BITS);
}

TEST_F(CompilerTest, MemberInitializersSkipArgumentsOfTheSameName) {
	// In the declared _init the member m is set, not the argument m; inside
	// a larger expression the argument is found first.
	Code code = listing("var m = 1\nvar n = m + 1\nfunc _init(m):\n\tm = 2\n", "_init");
	EXPECT_EQ(code, (Code{ "2: ASSIGN member(0) const(0)", "7: OPERATOR + var(0) const(0) stack(1)", "12: ASSIGN member(1) stack(1)", "17: ASSIGN var(0) const(1)", "22: END" }));
}

TEST_F(CompilerTest, SetterMustNotStoreThroughSelf) {
	Error err = OK;
	EXPECT_FALSE(compile("var x setget set_x\nfunc set_x(v):\n\tself.x = v\n", "set_x", &err));
	EXPECT_EQ(err, ERR_PARSE_ERROR);
	EXPECT_EQ(str(compiler.get_error()), "Must use 'x' instead of 'self.x' in setter.");
	EXPECT_EQ(compiler.get_error_line(), 3);
}

TEST_F(CompilerTest, ChainAssignmentsWriteBackOnTheMachine) {
	struct Case {
		const char *body;
		const char *result;
	};
	// Value types read into temporaries must land back in their containers.
	const Case cases[] = {
		{ "\tvar d = {\"p\": Vector2(1, 2)}\n\td.p.x = 5\n\treturn d.p\n", "(5, 2)" },
		{ "\tvar a = [[1, 2], 3]\n\ta[0][1] += 3\n\treturn a\n", "[[1, 5], 3]" },
		{ "\tvar d = {\"r\": Rect2(1, 2, 3, 4)}\n\td[\"r\"].position.y = 9\n\treturn d.r\n", "(1, 9, 3, 4)" },
		{ "\tvar a = [0]\n\ta[0] = a[0] + 1 if a[0] == 0 else -1\n\treturn a\n", "[1]" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.body);
		std::string source = std::string("static func f():\n") + c.body;
		ASSERT_TRUE(compile(source.c_str(), "f"));
		EXPECT_EQ(str(run("f", {})), c.result);
	}
}
