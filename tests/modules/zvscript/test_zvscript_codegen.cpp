#include "compiler_test_support.h"

#include "support/recording_debugger.h"
#include "support/utf8_string.h"

#include <algorithm>
#include <functional>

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

// The verifier guards every compiled function here and in the class
// compiler's fuzzing, so it must see each kind of fault.
TEST_F(CompilerTest, BytecodeVerifierFindsEachFault) {
	typedef BytecodeAssembler A;
	typedef ZVScriptFunction F;
	struct Case {
		const char *name;
		std::function<void(A &)> write;
		std::vector<std::string> faults;
	};
	const Case cases[] = {
		{ "sound", [](A &a) { a.assign(a.stack(0), a.constant(1)); }, {} },
		{ "opcode past the table", [](A &a) { a.word(33); a.set_open_end(true); }, { "@0: opcode 33 out of range" } },
		{ "address type 9", [](A &a) { a.ret(9 << F::ADDR_BITS); }, { "@1: address word 150994944 has no valid type" } },
		{ "negative address", [](A &a) { a.ret(-1); }, { "@1: address word -1 has no valid type" } },
		{ "stack slot past the size", [](A &a) { a.ret(a.stack(3)); a.set_stack_size(2); }, { "@1: address 5:3 past its bound 2" } },
		{ "constant past the pool", [](A &a) { a.ret(A::addr(F::ADDR_TYPE_LOCAL_CONSTANT, 0)); }, { "@1: address 4:0 past its bound 0" } },
		{ "name index", [](A &a) { a.emit(F::OPCODE_GET_MEMBER, { 2, a.stack(0) }); }, { "@1: name index 2 out of range" } },
		{ "negative count", [](A &a) { a.emit(F::OPCODE_CONSTRUCT_ARRAY, { -1, a.stack(0) }); }, { "@1: negative count" } },
		{ "call past the call size", [](A &a) { a.call_built_in(ZVScriptFunctions::MATH_SIN, { a.stack(0) }, a.stack(0)); a.set_call_size(0); }, { "@2: argument count 1 past _call_size 0" } },
		{ "jump into an instruction", [](A &a) { a.emit(F::OPCODE_JUMP, { 1 }); }, { "@1: jump target 1 is not an instruction start" } },
		{ "jump past the end", [](A &a) { a.emit(F::OPCODE_JUMP, { 9 }); }, { "@1: jump target 9 is not an instruction start" } },
		{ "no END", [](A &a) { a.ret(a.nil()); a.set_open_end(true); }, { "the code does not end with END" } },
		{ "cut short", [](A &a) { a.emit(F::OPCODE_ASSIGN, { a.stack(0) }); a.set_open_end(true); }, { "@0: instruction runs past the end" } },
		{ "empty stack", [](A &a) { a.set_stack_size(0); }, { "stack size 0" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		A a;
		c.write(a);
		ZVScriptFunction f;
		a.finish(&f);
		if (f._stack_size == 0 && std::string(c.name) != "empty stack") {
			f._stack_size = 1;
		}
		EXPECT_EQ(verify_bytecode(f), c.faults);
	}

	// A default-argument entry inside an instruction.
	A a;
	a.jump_to_def_argument();
	a.default_argument_entry();
	a.assign(a.var(0), a.constant(1));
	a.default_argument_entry();
	a.set_arguments(1);
	ZVScriptFunction f;
	a.finish(&f);
	f.default_arguments[1] = 2;
	f._defarg_ptr = f.default_arguments.ptr();
	EXPECT_EQ(verify_bytecode(f), (std::vector<std::string>{ "default argument 1 at 2 is not an instruction start" }));
}
