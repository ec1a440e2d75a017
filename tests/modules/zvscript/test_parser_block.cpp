#include "modules/zvscript/test_parser_support.h"

namespace {

const P::BlockNode *nested(const P::BlockNode *p_block, int p_index) {
	const List<P::BlockNode *>::Element *e = p_block->nested_blocks.front();
	for (int i = 0; i < p_index && e; i++) {
		e = e->next();
	}
	return e ? e->get() : nullptr;
}

const P::ControlFlowNode *first_flow(const P::BlockNode *p_block) {
	for (const List<P::Node *>::Element *e = p_block->statements.front(); e; e = e->next()) {
		if (e->get()->type == P::Node::TYPE_CONTROL_FLOW) {
			return static_cast<const P::ControlFlowNode *>(e->get());
		}
	}
	return nullptr;
}

} // namespace

// --- Statements ---

TEST(ZVScriptParserBlock, StatementsBuildTheirNodes) {
	struct Case {
		const char *body;
		const char *statements;
	};
	const Case cases[] = {
		{ "\tvar x\n", "var x; (= x nil)" },
		{ "\tvar a = a\n", "var a; (= a a)" },
		{ "\tvar export = 1\n", "var export; (= export 1)" },
		{ "\tfor i in range(1, 10, 2):\n\t\tpass\n", "<for i (call T:Vector3 1 10 2)>" },
		{ "\tfor i in range(a, b):\n\t\tpass\n", "<for i (call T:Vector2 a b)>" },
		{ "\tfor i in range(n):\n\t\tpass\n", "<for i (call T:int n)>" },
		{ "\tfor i in range():\n\t\tpass\n", "<for i (call F:range)>" },
		{ "\tfor i in range(1, 2, 3, 4):\n\t\tpass\n", "<for i (call F:range 1 2 3 4)>" },
		// Beyond 2^24 a float vector no longer counts in steps of one.
		{ "\tfor i in range(16777217, 16777220):\n\t\tpass\n", "<for i (call F:range 16777217 16777220)>" },
		{ "\tfor i in range(-16777216, 0):\n\t\tpass\n", "<for i (call T:Vector2 -16777216 0)>" },
		{ "\tif a: f(); g()\n", "<if a>; (call self g)" },
		{ "\twhile a:\n\t\tbreak\n\tcontinue\n", "<while a>; <continue>" },
		{ "\tpass;\n\treturn", "<return>" },
		{ "\tassert(a)\n\tbreakpoint\n", "?; ?" },
		{ "\tx += 1; y = 2\n", "(+= x 1); (= y 2)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.body);
		EXPECT_EQ(body_of(c.body), c.statements);
	}
}

TEST(ZVScriptParserBlock, StatementErrorsAndLines) {
	struct Case {
		const char *source;
		const char *error;
	};
	const Case cases[] = {
		// The line of the token after the name: the newline opens line 3.
		{ "func f():\n\tvar x\n\tvar x", "Variable 'x' already defined in the scope (at line: 3). @3" },
		{ "func f(a):\n\tvar a = 1", "Variable 'a' already defined in the scope (at line: 1). @2" },
		{ "func f():\n\tfor i in x:\n\t\tvar i = 0", "Variable 'i' already defined in the scope (at line: 2). @3" },
		{ "func f():\n\tfor i in x:\n\t\tpass\n\tvar i = 0", "ok" },
		{ "func f():\n\tpass x", "Expected ';' or <NewLine>. @2" },
		{ "func f():\n\tvar 5", "Expected identifier for local variable name. @2" },
		{ "func f():\n\tif a\n\t\tpass", "':' expected at end of line. @2" },
		{ "func f():\n\tif a:\n\tpass", "Expected indented block after 'if' @3" },
		{ "func f():\n\tif a:\n\t\tpass\n\t\telif b:\n\t\tpass", "Error parsing expression, misplaced: elif @4" },
		{ "func f():\n\tfor 5 in x:\n\t\tpass", "identifier expected after 'for' @2" },
		{ "func f():\n\tfor i x:\n\t\tpass", "'in' expected after identifier @2" },
		{ "func f():\n\treturn 1 2", "Expected end of statement after return expression. @2" },
		{ "func f():\n\tf() g()", "Expected end of statement after expression. @2" },
		{ "func f():\n\tpass\n\t\tpass", "Unexpected indent. @3" },
		{ "func f():\n\t\tpass\n\tpass", "Unindent does not match any outer indentation level. @3" },
		// A lexical error reached at the end replaces the grammar's message.
		{ "func f():\n\tvar x = \"abc", "Parse Error: Unterminated String @2" },
		{ "func f(a = 1, b):\n\tvar x = \"abc\n\"", "Default parameter expected. @1" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.source);
		EXPECT_EQ(parse_error(c.source), c.error);
	}
}

TEST(ZVScriptParserBlock, ElifChainsNestInElseBlocks) {
	P parser;
	ASSERT_EQ(parser.parse(S("func f():\n\tif a:\n\t\tpass\n\telif b:\n\t\tpass\n\telif c:\n\t\tpass\n\telse:\n\t\treturn 1\n"), "", true), OK);
	const P::ControlFlowNode *cf = first_flow(first_function(parser)->body);
	std::string conditions;
	int depth = 0;
	while (cf && cf->cf_type == P::ControlFlowNode::CF_IF) {
		depth++;
		conditions += dump(cf->arguments[0]);
		ASSERT_NE(cf->body_else, nullptr);
		const P::ControlFlowNode *next = first_flow(cf->body_else);
		if (!next || next->cf_type != P::ControlFlowNode::CF_IF) {
			EXPECT_EQ(dump_block(cf->body_else), "<return 1>");
			break;
		}
		cf = next;
	}
	EXPECT_EQ(depth, 3);
	EXPECT_EQ(conditions, "abc");
}

TEST(ZVScriptParserBlock, BlocksRecordTheirVariablesAndEnds) {
	P parser;
	ASSERT_EQ(parser.parse(S("func f():\n\tvar a = 1\n\n\tif a:\n\t\tvar b\n\tvar c\n"), "", true), OK);
	const P::BlockNode *body = first_function(parser)->body;
	ASSERT_EQ(body->block_variables.size(), 2);
	EXPECT_EQ(String(body->block_variables[0]), "a");
	EXPECT_EQ(String(body->block_variables[1]), "c");
	const P::BlockNode *if_body = nested(body, 0);
	ASSERT_NE(if_body, nullptr);
	EXPECT_EQ(if_body->parent_block, body);
	EXPECT_EQ(dump(if_body->if_condition), "a");
	EXPECT_EQ(String(if_body->block_variables[0]), "b");
	EXPECT_EQ(if_body->end_line, 6);
	EXPECT_EQ(body->end_line, 7);
}

// --- Driver ---

TEST(ZVScriptParserBlock, CompletionJoinsAnIdentifierSplitByTheCursor) {
	P parser;
	String source = S("func f():\n\treturn fo") + String::chr(0xFFFF) + S("o(1)\n");
	parser.parse(source, "", true, "", true);
	EXPECT_EQ(parser.get_completion_type(), P::COMPLETION_IDENTIFIER);
	EXPECT_EQ(String(parser.get_completion_cursor()), "fo");
	EXPECT_TRUE(parser.get_completion_identifier_is_function());
	EXPECT_EQ(parser.get_completion_line(), 2);
	EXPECT_EQ(parser.get_completion_function(), first_function(parser));
}

TEST(ZVScriptParserBlock, CompletionInsideABrokenLineStillYieldsATree) {
	P parser;
	String source = S("func f():\n\tx.") + String::chr(0xFFFF) + S(" +\n\treturn 1\n");
	EXPECT_EQ(parser.parse(source, "", true, "", true), OK);
	EXPECT_EQ(parser.get_completion_type(), P::COMPLETION_INDEX);
	EXPECT_EQ(dump_block(first_function(parser)->body), "<return 1>");
}

TEST(ZVScriptParserBlock, ResultAndErrorRecordFollowEachParse) {
	P parser;
	EXPECT_EQ(parser.get_parse_tree(), nullptr);
	EXPECT_FALSE(parser.is_tool_script());
	EXPECT_EQ(parser.parse(S("func f():\n\treturn )\nfunc g(:\n"), "", true), ERR_PARSE_ERROR);
	EXPECT_EQ(str(parser.get_error()), "Error parsing expression, misplaced: ')'");
	EXPECT_EQ(parser.get_error_line(), 2);
	EXPECT_EQ(parser.get_error_column(), 9);
	EXPECT_EQ(parser.parse(S("\n\n"), "", true), OK);
	EXPECT_EQ(str(parser.get_error()), "");
	EXPECT_EQ(parser.get_error_line(), 0);
	EXPECT_EQ(parser.get_error_column(), 0);
	const P::ClassNode *root = parser.get_parse_tree();
	ASSERT_NE(root, nullptr);
	EXPECT_EQ(root->end_line, 3);
	EXPECT_TRUE(root->variables.empty());
	EXPECT_EQ(root->owner, nullptr);
	EXPECT_TRUE(root->initializer->statements.empty());
	EXPECT_EQ(root->ready->parent_class, root);
}
