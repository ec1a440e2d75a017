#include "compiler_test_support.h"

#include "support/recording_debugger.h"
#include "support/utf8_string.h"

#include <algorithm>

typedef ZVScriptCompiler::CodeGen CodeGen;

namespace {

std::vector<std::string> visible(const CodeGen &p_cg) {
	std::vector<std::string> names;
	for (const Map<StringName, int>::Element *E = p_cg.stack_identifiers.front(); E; E = E->next()) {
		names.push_back(str(String(E->key())) + "=" + std::to_string(E->get()));
	}
	std::sort(names.begin(), names.end());
	return names;
}

std::string record(const ZVScriptFunction::StackDebug &p_sd) {
	return std::to_string(p_sd.line) + (p_sd.added ? " +" : " -") + str(String(p_sd.identifier)) + "@" + std::to_string(p_sd.pos);
}

} // namespace

TEST(ZVScriptCodeGen, PoolsNumberEntriesByFirstUse) {
	CodeGen cg;
	EXPECT_EQ(cg.get_name_map_pos("b"), 0);
	EXPECT_EQ(cg.get_name_map_pos("a"), 1);
	EXPECT_EQ(cg.get_name_map_pos("b"), 0);
	EXPECT_EQ(cg.get_name_map_pos("c"), 2);

	// Type-strict: an int, a float and a String of the same digits are three.
	EXPECT_EQ(cg.get_constant_pos(1), 0);
	EXPECT_EQ(cg.get_constant_pos(1.0), 1);
	EXPECT_EQ(cg.get_constant_pos("1"), 2);
	EXPECT_EQ(cg.get_constant_pos(1), 0);
	EXPECT_EQ(cg.get_constant_pos(Variant()), 3);
	EXPECT_EQ(cg.constant_map.size(), 4u);
}

TEST(ZVScriptCodeGen, StackAndCallMarksOnlyGrow) {
	CodeGen cg;
	cg.alloc_stack(3);
	cg.alloc_stack(1);
	cg.alloc_call(2);
	cg.alloc_call(0);
	EXPECT_EQ(cg.stack_max, 4);
	EXPECT_EQ(cg.call_max, 2);
}

TEST(ZVScriptCodeGen, PopRestoresTheOuterScopeWithoutRecords) {
	CodeGen cg;
	cg.add_stack_identifier("x", 0);
	cg.push_stack_identifiers();
	cg.add_stack_identifier("x", 3);
	cg.add_stack_identifier("y", 4);
	EXPECT_EQ(visible(cg), (std::vector<std::string>{ "x=3", "y=4" }));
	cg.pop_stack_identifiers();
	EXPECT_EQ(visible(cg), (std::vector<std::string>{ "x=0" }));
	EXPECT_TRUE(cg.stack_debug.empty());
	EXPECT_TRUE(cg.block_identifiers.empty());
}

TEST(ZVScriptCodeGen, ScopeRecordsCarryTheLineOfEntryAndExit) {
	CodeGen cg;
	cg.record_stack_debug = true;
	cg.current_line = 5;
	cg.add_stack_identifier("a", 0);
	cg.push_stack_identifiers();
	cg.current_line = 7;
	cg.add_stack_identifier("b", 1);
	cg.add_stack_identifier("c", 2);
	cg.current_line = 9;
	cg.pop_stack_identifiers();

	// The leaving records follow the names' map order.
	Map<StringName, int> order;
	order["b"] = 1;
	order["c"] = 2;
	std::vector<std::string> expected = { "5 +a@0", "7 +b@1", "7 +c@2" };
	for (const Map<StringName, int>::Element *E = order.front(); E; E = E->next()) {
		expected.push_back("9 -" + str(String(E->key())) + "@" + std::to_string(E->get()));
	}
	std::vector<std::string> got;
	for (const List<ZVScriptFunction::StackDebug>::Element *E = cg.stack_debug.front(); E; E = E->next()) {
		got.push_back(record(E->get()));
	}
	EXPECT_EQ(got, expected);
	// The outer block's names are its own again.
	ASSERT_EQ(cg.block_identifiers.size(), 1);
	EXPECT_TRUE(cg.block_identifiers.has("a"));
}

TEST(ZVScriptCodeGen, FirstErrorWins) {
	ZVScriptParser::IdentifierNode first;
	first.line = 3;
	first.column = 4;
	ZVScriptParser::IdentifierNode second;
	second.line = 8;
	second.column = 1;

	ZVScriptCompiler c;
	c._set_error("one", &first);
	c._set_error("two", &second);
	EXPECT_EQ(str(c.get_error()), "one");
	EXPECT_EQ(c.get_error_line(), 3);
	EXPECT_EQ(c.get_error_column(), 4);

	ZVScriptCompiler without_node;
	without_node._set_error("three", nullptr);
	EXPECT_EQ(str(without_node.get_error()), "three");
	EXPECT_EQ(without_node.get_error_line(), 0);
	EXPECT_EQ(without_node.get_error_column(), 0);
}

// The level of a binary operator's right side follows a bit test on the
// left side's address type: constants, locals, globals and class
// constants move it up, self and members do not.
TEST_F(CompilerTest, StackBitTestDecidesTheRightOperandsLevel) {
	struct Case {
		const char *left;
		const char *left_addr;
		const char *right_temp;
	};
	const Case cases[] = {
		{ "1", "const(0)", "stack(2)" },
		{ "a", "var(0)", "stack(2)" },
		{ "G_ONE", "global(0)", "stack(2)" },
		{ "K", "cconst(K)", "stack(2)" },
		{ "self", "self", "stack(1)" },
		{ "m", "member(0)", "stack(1)" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.left);
		std::string source = std::string("var m\nconst K = 5\nfunc f(a):\n\treturn ") + c.left + " + -a\n";
		std::vector<std::string> code = listing(source.c_str(), "f");
		ASSERT_EQ(code.size(), 4u);
		EXPECT_EQ(code[0], std::string("2: OPERATOR - (negation) var(0) var(0) ") + c.right_temp);
		EXPECT_EQ(code[1], std::string("7: OPERATOR + ") + c.left_addr + " " + c.right_temp + " stack(1)");
		EXPECT_EQ(code[2], "12: RETURN stack(1)");
	}
}

TEST_F(CompilerTest, DebuggerPresenceDecidesScopeRecords) {
	const char *source = "func f(a):\n\tvar b = a\n\tif a:\n\t\tvar c = 1\n\treturn b\n";
	ZVScriptFunction *quiet = compile(source, "f");
	ASSERT_TRUE(quiet);
	EXPECT_TRUE(quiet->stack_debug.empty());

	RecordingDebugger *debugger = memnew(RecordingDebugger);
	ZVScriptFunction *recorded = compile(source, "f");
	memdelete(debugger);
	ASSERT_TRUE(recorded);
	std::vector<std::string> got;
	for (const List<ZVScriptFunction::StackDebug>::Element *E = recorded->stack_debug.front(); E; E = E->next()) {
		got.push_back(record(E->get()));
	}
	// Arguments enter before the body's first line and never leave; the
	// body's names leave at its last line marker, the one after its end.
	EXPECT_EQ(got, (std::vector<std::string>{ "0 +a@0", "2 +b@1", "4 +c@2", "4 -c@2", "6 -b@1" }));
}
