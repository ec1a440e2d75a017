#include "compiler_test_support.h"

#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <algorithm>

typedef ZVScriptParser P;
typedef std::vector<std::string> Code;

TEST_F(CompilerTest, LocalsTakeConsecutiveSlotsAndNestedOnesAreReused) {
	ZVScriptFunction *f = compile("func f(a):\n\tvar b = 1\n\tvar c = 2\n\tif a:\n\t\tvar d = 3\n\tvar e = 4\n\treturn [b, c, e]\n", "f");
	ASSERT_TRUE(f);
	EXPECT_EQ(code_of(f), (Code{ "2: ASSIGN var(1) const(0)", "7: ASSIGN var(2) const(1)", "14: JUMP_IF_NOT var(0) @22", "19: ASSIGN var(3) const(2)",
								  "24: ASSIGN var(3) const(3)", "29: CONSTRUCT_ARRAY 3 var(1) var(2) var(3) stack(4)", "35: RETURN stack(4)", "39: END" }));
	// Each named operand costs a level (the stack bit test): three array
	// elements at level 4 reach slot 7.
	EXPECT_EQ(f->_stack_size, 8);
}

TEST_F(CompilerTest, ConditionalAndLoopLayouts) {
	struct Case {
		const char *source;
		Code code;
	};
	const Case cases[] = {
		// An if has its own line marker. Without else the jump lands after
		// the body; with else the body ends by jumping over the else block.
		{ "func f(a):\n\tif a:\n\t\ta = 1\n\treturn a\n",
				{ "4: JUMP_IF_NOT var(0) @12", "9: ASSIGN var(0) const(0)", "14: RETURN var(0)", "18: END" } },
		{ "func f(a):\n\tif a:\n\t\ta = 1\n\telse:\n\t\ta = 2\n\treturn a\n",
				{ "4: JUMP_IF_NOT var(0) @14", "9: ASSIGN var(0) const(0)", "12: JUMP @21", "18: ASSIGN var(0) const(1)", "23: RETURN var(0)", "27: END" } },
		// J: over the exit jump; J + 2: the exit; J + 4: the condition.
		{ "func f(a):\n\twhile a:\n\t\ta -= 1\n",
				{ "2: JUMP @6", "4: JUMP @23", "6: JUMP_IF_NOT var(0) @4", "11: OPERATOR - var(0) const(0) stack(2)", "16: ASSIGN var(0) stack(2)", "21: JUMP @6", "23: END" } },
		// Variable L, counter L + 1, container L + 2; B: begin, B + 5 into
		// the body, B + 7 the exit, B + 9 the next step, B + 14 the body.
		{ "func f(a):\n\tfor i in a:\n\t\ta = i\n",
				{ "2: ASSIGN stack(3) var(0)", "5: ITERATE_BEGIN stack(2) stack(3) @12 stack(1)", "10: JUMP @19", "12: JUMP @28", "14: ITERATE stack(2) stack(3) @12 stack(1)",
						"21: ASSIGN var(0) var(1)", "26: JUMP @14", "28: END" } },
		{ "func f(a):\n\tfor i in a:\n\t\tif i:\n\t\t\tbreak\n\t\tcontinue\n",
				{ "2: ASSIGN stack(3) var(0)", "5: ITERATE_BEGIN stack(2) stack(3) @12 stack(1)", "10: JUMP @19", "12: JUMP @38", "14: ITERATE stack(2) stack(3) @12 stack(1)",
						"23: JUMP_IF_NOT var(1) @30", "28: JUMP @12", "32: JUMP @14", "36: JUMP @14", "38: END" } },
		{ "func f(a):\n\tassert(a)\n\tbreakpoint\n\treturn\n\ta = 1\n",
				{ "2: ASSERT var(0)", "6: BREAKPOINT", "9: RETURN nil", "13: ASSIGN var(0) const(0)", "18: END" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(listing(c.source, "f"), c.code);
	}
}

TEST_F(CompilerTest, MatchKeepsItsValueSlotUntilTheBlockEnds) {
	ZVScriptFunction *f = compile("func f(a):\n\tmatch a:\n\t\t1:\n\t\t\treturn 10\n\t\t_:\n\t\t\treturn 20\n\tvar z = 5\n\treturn z\n", "f");
	ASSERT_TRUE(f);
	Code code = code_of(f);
	// The matched value goes to "#match_value" in slot 1, so z takes slot 2.
	ASSERT_GE(code.size(), 3u);
	EXPECT_EQ(code[0], "2: ASSIGN var(1) var(0)");
	EXPECT_EQ(code[1], "5: JUMP @9");
	EXPECT_NE(code[code.size() - 3].find(": ASSIGN var(2) const("), std::string::npos) << code[code.size() - 3];
}

TEST_F(CompilerTest, ContinueInAMatchBranchTestsTheNextPattern) {
	// Accepted outside a loop too: it goes on to the next pattern's test.
	ZVScriptFunction *f = compile("func f(a):\n\tmatch a:\n\t\t1:\n\t\t\tcontinue\n\t\t_:\n\t\t\treturn 2\n", "f");
	ASSERT_TRUE(f);
	Code code = code_of(f);
	// The first branch: its test jumps into the body past N, N jumps to the
	// next test, and the continue in the body jumps to N.
	std::vector<std::string> wanted = { "2: ASSIGN var(1) var(0)", "5: JUMP @9", "7: JUMP @65", "41: JUMP_IF stack(2) @46", "44: JUMP @52", "48: JUMP @44", "50: JUMP @7", "52: JUMP_IF const(1) @57" };
	for (const std::string &w : wanted) {
		EXPECT_NE(std::find(code.begin(), code.end(), w), code.end()) << w;
	}
}

TEST_F(CompilerTest, LoopsRunOnTheMachine) {
	ASSERT_TRUE(compile("static func f(n):\n\tvar s = 0\n\tfor i in n:\n\t\tif i == 3:\n\t\t\tcontinue\n\t\tif i == 6:\n\t\t\tbreak\n\t\ts += i\n\tvar j = 0\n\twhile j < n:\n\t\tj += 1\n\t\ts += 100\n\treturn s\n", "f"));
	struct Case {
		int n;
		int expected;
	};
	// Nothing to iterate: the for body never runs.
	const Case cases[] = { { 0, 0 }, { 1, 100 }, { 4, 403 }, { 10, 1012 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.n);
		EXPECT_EQ(run("f", { c.n }), Variant(c.expected));
	}
}

TEST_F(CompilerTest, StatementFailuresAndTheirCodes) {
	struct Case {
		const char *body;
		Error err;
		const char *text;
	};
	const Case cases[] = {
		{ "\tif nope:\n\t\tpass\n", ERR_PARSE_ERROR, "Identifier not found: nope" },
		{ "\twhile nope:\n\t\tpass\n", ERR_PARSE_ERROR, "Identifier not found: nope" },
		{ "\tfor i in nope:\n\t\tpass\n", ERR_COMPILATION_FAILED, "Identifier not found: nope" },
		{ "\treturn nope\n", ERR_PARSE_ERROR, "Identifier not found: nope" },
		{ "\tassert(nope)\n", ERR_PARSE_ERROR, "Identifier not found: nope" },
		{ "\tnope.f()\n", ERR_PARSE_ERROR, "Identifier not found: nope" },
		{ "\tmatch nope:\n\t\t1:\n\t\t\tpass\n", ERR_PARSE_ERROR, "Identifier not found: nope" },
		{ "\tbreak\n", ERR_COMPILATION_FAILED, "'break'' not within loop" },
		{ "\tcontinue\n", ERR_COMPILATION_FAILED, "'continue' not within loop" },
		// A nested block passes its own code on; a match branch does not.
		{ "\tif true:\n\t\tbreak\n", ERR_COMPILATION_FAILED, "'break'' not within loop" },
		{ "\tmatch 1:\n\t\t1:\n\t\t\tbreak\n", ERR_PARSE_ERROR, "'break'' not within loop" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.body);
		ZVScriptCompiler fresh;
		std::string source = std::string("func f():\n") + c.body;
		const P::ClassNode *tree = parse(source.c_str());
		ASSERT_TRUE(tree);
		EXPECT_EQ(fresh._parse_function(script.ptr(), tree, function_node("f")), c.err);
		EXPECT_EQ(str(fresh.get_error()), c.text);
		EXPECT_FALSE(script->member_functions.has("f"));
	}
}

TEST_F(CompilerTest, ReservedControlFlowKindEmitsNothing) {
	const P::ClassNode *tree = parse("func f():\n\tpass\n");
	ASSERT_TRUE(tree);
	P::ControlFlowNode reserved;
	reserved.cf_type = P::ControlFlowNode::CF_SWITCH;
	P::BlockNode block;
	block.statements.push_back(&reserved);

	ZVScriptCompiler::CodeGen cg;
	cg.script = script.ptr();
	cg.class_node = tree;
	ErrorCapture capture;
	EXPECT_EQ(compiler._parse_block(cg, &block, 0), OK);
	EXPECT_TRUE(cg.opcodes.empty());
	EXPECT_TRUE(capture.empty());
}
