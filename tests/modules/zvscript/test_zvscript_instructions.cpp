#include "vm_fixture.h"

#include "core/class_db.h"
#include "modules/zvscript/zvscript_function.h"
#include "scene/main/node.h"
#include "support/utf8_string.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

typedef BytecodeAssembler A;
typedef ZVScriptFunction F;

namespace {

class ZVScriptInstructionTest : public ZVScriptVMTest {
protected:
	static void SetUpTestSuite() {
		ZVScriptVMTest::SetUpTestSuite();
		ClassDB::register_class<Node>();
	}
};

// One instruction (or a few) on the arguments var(0), var(1), ...: what
// the call returns, the failed check it reports and the script error.
struct Case {
	const char *name;
	std::function<void(A &)> code;
	std::vector<Variant> args;
	Variant result;
	std::string error; // script error text, "" for none
	std::string check; // failed-check report before it, "" for none

	Case(const char *p_name, std::function<void(A &)> p_code, std::vector<Variant> p_args, Variant p_result, std::string p_error = "", std::string p_check = "") :
			name(p_name), code(p_code), args(p_args), result(p_result), error(p_error), check(p_check) {}
};

std::string check_text(const char *p_condition) {
	return std::string("Condition ' ") + p_condition + " ' is true. Breaking..:";
}

std::string internal(int p_opcode) {
	return "Internal Script Error! - opcode #" + std::to_string(p_opcode) + " (report please).";
}

// sum = 0; for x in var(0): sum += x; return sum. With p_mark, the
// iterator starts as "untouched" and is returned instead.
void for_loop(A &a, bool p_mark = false) {
	A::Label loop = a.label();
	A::Label done = a.label();
	a.assign(a.stack(1), a.constant(0));
	a.assign(a.stack(3), a.constant("untouched"));
	a.iterate_begin(a.stack(2), a.var(0), done, a.stack(3));
	a.bind(loop);
	a.op(Variant::OP_ADD, a.stack(1), a.stack(3), a.stack(1));
	a.iterate(a.stack(2), a.var(0), done, a.stack(3));
	a.jump(loop);
	a.bind(done);
	a.ret(p_mark ? a.stack(3) : a.stack(1));
}

Array array_of(std::initializer_list<Variant> p_values) {
	Array arr;
	for (const Variant &v : p_values) {
		arr.push_back(v);
	}
	return arr;
}

} // namespace

TEST_F(ZVScriptInstructionTest, InstructionsGiveTheirResultsAndErrorTexts) {
	VmProbe probe;
	Node *node = memnew(Node);
	Ref<VmRefProbe> counted = memnew(VmRefProbe);
	Object *freed = memnew(VmProbe);
	memdelete(freed);
	Ref<ZVScript> scripted_class = make_script("res://dir/scripted.zv");
	Ref<ZVScript> other_class = make_script("res://other.zv");
	Ref<ZVScript> derived_class = make_script("res://derived.zv");
	set_base(derived_class, scripted_class);
	derived_class->set_path("res://derived.zv");
	VmProbe scripted_probe;
	attach(&scripted_probe, derived_class);
	Ref<ZVScriptNativeClass> object_class = memnew(ZVScriptNativeClass("Object"));
	Ref<ZVScriptNativeClass> reference_class = memnew(ZVScriptNativeClass("Reference"));
	Object *null_object = nullptr;

	const Case cases[] = {
		// --- Operators ---
		{ "int add", [](A &a) { a.op(Variant::OP_ADD, a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { 2, 3 }, 5 },
		{ "string add", [](A &a) { a.op(Variant::OP_ADD, a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { "a", "b" }, "ab" },
		{ "division by zero", [](A &a) { a.op(Variant::OP_DIVIDE, a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { 7, 0 }, Variant(), "Division By Zero in operator '/'." },
		{ "bad operands", [](A &a) { a.op(Variant::OP_ADD, a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { 1, "x" }, Variant(), "Invalid operands 'int' and 'String' in operator '+'." },
		{ "operator code", [](A &a) { a.emit(F::OPCODE_OPERATOR, { int(Variant::OP_MAX), a.var(0), a.var(0), a.var(0) }); }, { 1 }, Variant(), internal(0), check_text("op >= Variant::OP_MAX") },
		{ "result untouched", [](A &a) { a.assign(a.stack(2), a.constant("kept")); a.op(Variant::OP_DIVIDE, a.var(0), a.var(1), a.stack(2)); }, { 1, 0 }, Variant(), "Division By Zero in operator '/'." },

		// --- is ---
		{ "is not an object", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { 1, object_class }, Variant(), "Left operand of 'is' is not an instance of anything." },
		{ "is null", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { null_object, object_class }, Variant(), "Left operand of 'is' is not an instance of anything." },
		{ "is freed", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { freed, object_class }, Variant(), "Left operand of 'is' is a previously freed instance." },
		{ "is no class", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { &probe, 3 }, Variant(), "Right operand of 'is' is not a class." },
		{ "is plain object", [&](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { &probe, &probe }, Variant(), "Right operand of 'is' is not a class (type: 'VmProbe')." },
		{ "is engine class", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { node, object_class }, true },
		{ "is other engine class", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { node, reference_class }, false },
		{ "is base script", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { &scripted_probe, scripted_class }, true },
		{ "is other script", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { &scripted_probe, other_class }, false },
		{ "is script unscripted", [](A &a) { a.extends_test(a.var(0), a.var(1), a.stack(2)); a.ret(a.stack(2)); }, { &probe, scripted_class }, false },

		// --- Keyed and named access ---
		{ "set", [](A &a) { a.set(a.var(0), a.constant("k"), a.constant(1)); a.get(a.var(0), a.constant("k"), a.stack(1)); a.ret(a.stack(1)); }, { Dictionary() }, 1 },
		{ "set refused", [](A &a) { a.set(a.var(0), a.constant("k"), a.constant(1)); }, { 5 }, Variant(), "Invalid set index 'k' (on base: 'int') with value of type 'int'" },
		{ "set empty key", [](A &a) { a.set(a.var(0), a.constant(""), a.var(0)); }, { 5 }, Variant(), "Invalid set index of type 'String' (on base: 'int') with value of type 'int'" },
		{ "get", [](A &a) { a.get(a.var(0), a.constant(1), a.stack(1)); a.ret(a.stack(1)); }, { array_of({ 4, 5 }) }, 5 },
		{ "get refused", [](A &a) { a.get(a.var(0), a.constant(5), a.stack(1)); }, { array_of({ 4 }) }, Variant(), "Invalid get index '5' (on base: 'Array')." },
		{ "get on freed", [](A &a) { a.get(a.var(0), a.constant("x"), a.stack(1)); }, { freed }, Variant(), "Invalid get index 'x' (on base: 'previously freed instance')." },
		{ "set named", [](A &a) { a.set_named(a.var(0), "value", a.constant(9)); a.get_named(a.var(0), "value", a.stack(1)); a.ret(a.stack(1)); }, { &probe }, 9 },
		{ "set named refused", [](A &a) { a.set_named(a.var(0), "nope", a.constant(9)); }, { &scripted_probe }, Variant(), "Invalid set index 'nope' (on base: 'VmProbe (derived.zv)') with value of type 'int'." },
		{ "get named method", [](A &a) { a.get_named(a.var(0), "twice", a.stack(1)); }, { &probe }, Variant(), "Invalid get index 'twice' (on base: 'VmProbe'). Did you mean '.twice()' or funcref(obj, \"twice\") ?" },
		{ "get named missing", [](A &a) { a.get_named(a.var(0), "zz", a.stack(1)); }, { null_object }, Variant(), "Invalid get index 'zz' (on base: 'null instance')." },
		{ "name index", [](A &a) { a.emit(F::OPCODE_GET_NAMED, { a.var(0), 3, a.stack(1) }); }, { 1 }, Variant(), internal(5), check_text("indexname < 0 || indexname >= _global_names_count") },
		{ "member without instance", [](A &a) { a.set_member("value", a.constant(1)); }, {}, Variant(), "Cannot access member without instance." },
		{ "get member without instance", [](A &a) { a.get_member("value", a.stack(0)); }, {}, Variant(), "Cannot access member without instance." },

		// --- Assignments and constructors ---
		{ "assign", [](A &a) { a.assign_true(a.stack(0)); a.assign_false(a.stack(1)); a.assign(a.stack(2), a.constant(3)); a.construct_array({ a.stack(0), a.stack(1), a.stack(2) }, a.stack(3)); a.ret(a.stack(3)); }, {}, array_of({ true, false, 3 }) },
		{ "construct", [](A &a) { a.construct(Variant::VECTOR2, { a.var(0), a.var(1) }, a.stack(2)); a.ret(a.stack(2)); }, { 1.5, 2 }, Vector2(1.5, 2) },
		{ "construct refused", [](A &a) { a.construct(Variant::VECTOR2, { a.var(0), a.var(1) }, a.stack(2)); }, { 1, Array() }, Variant(), "Invalid type in 'Vector2' constructor. Cannot convert argument 2 from Array to float." },
		{ "dictionary", [](A &a) { a.construct_dictionary({ { a.var(0), a.constant(1) }, { a.constant("b"), a.constant(2) }, { a.var(0), a.constant(3) } }, a.stack(1)); a.call(a.stack(1), "keys", {}, a.stack(2)); a.construct_array({ a.stack(2), a.stack(1) }, a.stack(3)); a.ret(a.stack(3)); }, { "a" }, Variant() },

		// --- Calls ---
		{ "call", [](A &a) { a.call(a.var(0), "twice", { a.constant(4) }, a.stack(1)); a.ret(a.stack(1)); }, { &probe }, 8 },
		{ "call drops its result", [](A &a) { a.call(a.var(0), "twice", { a.constant(4) }, 9 << 24, false); a.ret(a.constant(1)); }, { &probe }, 1 },
		{ "nonexistent", [](A &a) { a.call(a.var(0), "foo", {}, a.stack(1)); }, { node }, Variant(), "Invalid call. Nonexistent function 'foo' in base 'Node'." },
		{ "too many", [](A &a) { a.call(a.var(0), "twice", { a.constant(1), a.constant(2) }, a.stack(1)); }, { &probe }, Variant(), "Invalid call to function 'twice' in base 'VmProbe'. Expected 1 arguments." },
		{ "via call", [](A &a) { a.call(a.var(0), "call", { a.constant("twice"), a.constant("x") }, a.stack(1)); }, { &probe }, Variant(), "Invalid type in function 'twice (via call)' in base 'VmProbe'. Cannot convert argument 1 from String to int." },
		{ "via call, name refused", [](A &a) { a.call(a.var(0), "call", { a.constant(5) }, a.stack(1)); }, { &probe }, Variant(), "Invalid type in function '5 (via call)' in base 'VmProbe'. Cannot convert argument 1 from int to String." },
		{ "free a reference", [](A &a) { a.call(a.var(0), "free", {}, a.stack(1), false); }, { counted }, Variant(), "Attempted to free a reference." },
		{ "null instance", [](A &a) { a.call(a.var(0), "poke", {}, a.stack(1)); }, { null_object }, Variant(), "Attempt to call function 'poke' in base 'null instance' on a null instance." },
		{ "call count", [](A &a) { a.emit(F::OPCODE_CALL_RETURN, { -1, a.var(0), 0, a.stack(1) }); }, { 1 }, Variant(), internal(15), check_text("argc < 0") },
		{ "call name", [](A &a) { a.emit(F::OPCODE_CALL, { 0, a.var(0), 7, a.stack(1) }); }, { 1 }, Variant(), internal(14), check_text("nameg < 0 || nameg >= _global_names_count") },
		{ "built-in", [](A &a) { a.call_built_in(ZVScriptFunctions::MATH_ABS, { a.var(0) }, a.stack(1)); a.ret(a.stack(1)); }, { -3 }, 3 },
		{ "built-in refused", [](A &a) { a.call_built_in(ZVScriptFunctions::MATH_ABS, {}, a.stack(1)); }, {}, Variant(), "Invalid call to built-in function 'abs'. Expected 1 arguments." },
		{ "call self", [](A &a) { a.emit(F::OPCODE_CALL_SELF); }, {}, Variant(), internal(17) },
		{ "resume without state", [](A &a) { a.yield_resume(a.stack(0)); }, {}, Variant(), "Invalid Resume (bug?)" },

		// --- Flow ---
		{ "jump if", [](A &a) { A::Label t = a.label(); a.jump_if(a.var(0), t); a.ret(a.constant(1)); a.bind(t); a.ret(a.constant(2)); }, { true }, 2 },
		{ "jump if not", [](A &a) { A::Label t = a.label(); a.jump_if_not(a.var(0), t); a.ret(a.constant(1)); a.bind(t); a.ret(a.constant(2)); }, { true }, 1 },
		{ "jump target", [](A &a) { a.emit(F::OPCODE_JUMP, { -2 }); }, {}, Variant(), internal(22), check_text("to < 0 || to > _code_size") },
		{ "false condition reads no target", [](A &a) { a.emit(F::OPCODE_JUMP_IF, { a.var(0), 1000 }); a.ret(a.constant(1)); }, { false }, 1 },
		{ "for array", [](A &a) { for_loop(a); }, { array_of({ 1, 2, 3 }) }, 6 },
		{ "for int", [](A &a) { for_loop(a); }, { 4 }, 6 },
		{ "for empty", [](A &a) { for_loop(a, true); }, { Array() }, "untouched" },
		{ "for bool", [](A &a) { for_loop(a); }, { true }, Variant(), "Unable to iterate on object of type  bool'." },
		{ "for target", [](A &a) { a.emit(F::OPCODE_ITERATE_BEGIN, { a.stack(1), a.var(0), -1, a.stack(2) }); a.end(); a.end(); a.end(); }, { Array() }, Variant(), internal(27), check_text("jumpto < 0 || jumpto > _code_size") },
		{ "for too short", [](A &a) { a.set_open_end(true); a.emit(F::OPCODE_ITERATE_BEGIN, { a.stack(1), a.var(0), 5, a.stack(2) }); }, { Array() }, Variant(), internal(27), check_text("(ip + 8) > _code_size") },
		{ "assert", [](A &a) { a.assert_true(a.var(0)); a.ret(a.constant(1)); }, { 1 }, 1 },
		{ "assert fails", [](A &a) { a.assert_true(a.var(0)); }, { Array() }, Variant(), "Assertion failed." },
		{ "truncated", [](A &a) { a.set_open_end(true); a.emit(F::OPCODE_ASSIGN, { a.var(0) }); }, { 1 }, Variant(), internal(8), check_text("(ip + 3) > _code_size") },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		A a;
		a.set_arguments(int(c.args.size()));
		c.code(a);
		CallOutcome out = run_code(a, c.args);
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK);
		if (std::string(c.name) == "dictionary") {
			// A repeated key keeps its first place and takes the last value.
			Array r = out.result;
			ASSERT_EQ(r.size(), 2);
			EXPECT_EQ(r[0], Variant(array_of({ "a", "b" })));
			Dictionary d = r[1];
			EXPECT_EQ(d["a"], Variant(3));
			continue;
		}
		EXPECT_EQ(out.result, c.result);
		std::vector<std::string> errors;
		if (!c.error.empty()) {
			errors.push_back(c.error);
		}
		EXPECT_EQ(out.script_errors, errors);
		if (!c.check.empty()) {
			ASSERT_FALSE(out.reports.empty());
			EXPECT_EQ(out.reports[0].text, c.check);
			EXPECT_EQ(out.reports[0].file, "modules/zvscript/zvscript_function.cpp");
		}
		// Nothing else of ours reported (the engine may add its own).
		size_t ours = 0;
		for (const CapturedError &e : out.reports) {
			ours += e.file.rfind("core/", 0) != 0;
		}
		EXPECT_EQ(ours, errors.size() + (c.check.empty() ? 0 : 1));
	}
	memdelete(node);
}

// --- Members of the owner ---

TEST_F(ZVScriptInstructionTest, MemberInstructionsUseTheOwnersProperties) {
	struct Case {
		const char *name;
		std::function<void(A &)> code;
		Variant result;
		std::string error;
	};
	const Case cases[] = {
		{ "set and get", [](A &a) { a.set_member("value", a.constant(5)); a.get_member("value", a.stack(0)); a.ret(a.stack(0)); }, 5, "" },
		{ "set missing", [](A &a) { a.set_member("nope", a.constant(5)); }, Variant(), "Internal error setting property: nope" },
		{ "set wrong type", [](A &a) { a.set_member("value", a.constant(Array())); }, Variant(), "Error setting property 'value' with value of type Array." },
		{ "get missing", [](A &a) { a.get_member("nope", a.stack(0)); }, Variant(), "Internal error getting property: nope" },
	};
	Ref<ZVScript> script = make_script();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VmProbe owner;
		A a;
		c.code(a);
		CallOutcome out = run(add_function(script, "f", a), {}, attach(&owner, script));
		EXPECT_EQ(out.result, c.result);
		EXPECT_EQ(out.script_errors, c.error.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.error });
	}
}

// --- Base calls ---

TEST_F(ZVScriptInstructionTest, BaseCallsWalkTheFunctionsOwnScriptsBases) {
	// root (native VmProbe) <- middle <- leaf; the function runs from middle.
	Ref<ZVScript> root = make_script();
	Ref<ZVScript> middle = make_script();
	Ref<ZVScript> leaf = make_script();
	set_base(middle, root);
	set_base(leaf, middle);
	root->native = Ref<ZVScriptNativeClass>(memnew(ZVScriptNativeClass("VmProbe")));

	A in_root;
	in_root.set_arguments(1);
	in_root.op(Variant::OP_MULTIPLY, in_root.var(0), in_root.constant(10), in_root.stack(1));
	in_root.ret(in_root.stack(1));
	add_function(root, "scaled", in_root);
	// The leaf's own "scaled" must not be found from middle's code.
	A in_leaf;
	in_leaf.ret(in_leaf.constant("leaf"));
	add_function(leaf, "scaled", in_leaf);

	struct Case {
		const char *name;
		std::function<void(A &)> code;
		bool instance;
		Variant result;
		std::string error;
	};
	const Case cases[] = {
		{ "script base", [](A &a) { a.call_self_base("scaled", { a.constant(4) }, a.stack(0)); a.ret(a.stack(0)); }, true, 40, "" },
		{ "native method", [](A &a) { a.call_self_base("twice", { a.constant(4) }, a.stack(0)); a.ret(a.stack(0)); }, true, 8, "" },
		{ "init does nothing", [](A &a) { a.call_self_base("_init", {}, a.stack(0)); a.ret(a.constant(1)); }, true, 1, "" },
		{ "missing", [](A &a) { a.call_self_base("zz", {}, a.stack(0)); }, true, Variant(), "Invalid call. Nonexistent function 'zz'." },
		{ "no instance", [](A &a) { a.call_self_base("twice", { a.constant(4) }, a.stack(0)); }, false, Variant(), "Attempt to call function 'twice' on a null instance." },
		{ "name index", [](A &a) { a.emit(F::OPCODE_CALL_SELF_BASE, { 5, 0, a.stack(0) }); }, true, Variant(), "compiler bug, function name not found" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VmProbe owner;
		A a;
		c.code(a);
		ZVScriptFunction *f = add_function(middle, "f", a);
		CallOutcome out = run(f, {}, c.instance ? attach(&owner, leaf) : nullptr);
		EXPECT_EQ(out.result, c.result);
		EXPECT_EQ(out.script_errors, c.error.empty() ? std::vector<std::string>() : std::vector<std::string>{ c.error });
		EXPECT_EQ(out.reports.size(), out.script_errors.size());
	}

	// Without a base or native class, "_init" has nothing to call.
	Ref<ZVScript> alone = make_script();
	A a;
	a.call_self_base("_init", {}, a.stack(0));
	a.ret(a.constant(2));
	CallOutcome out = run(add_function(alone, "_init", a));
	EXPECT_EQ(out.result, Variant(2));
	EXPECT_TRUE(out.reports.empty());
}

// --- The int and float fast path ---

TEST_F(ZVScriptInstructionTest, FastOperatorsGiveWhatTheGenericPathGives) {
	const double nan = std::numeric_limits<double>::quiet_NaN();
	const Variant values[] = { 0, 1, -1, 3, -7, INT64_MAX, INT64_MIN, 2.5, -0.0, nan, std::numeric_limits<double>::infinity(), "s" };
	const Variant::Operator ops[] = {
		Variant::OP_ADD, Variant::OP_SUBTRACT, Variant::OP_MULTIPLY, Variant::OP_DIVIDE, Variant::OP_MODULE,
		Variant::OP_EQUAL, Variant::OP_NOT_EQUAL, Variant::OP_LESS, Variant::OP_LESS_EQUAL, Variant::OP_GREATER, Variant::OP_GREATER_EQUAL
	};
	for (Variant::Operator op : ops) {
		A a;
		a.set_arguments(2);
		a.op(op, a.var(0), a.var(1), a.stack(2));
		a.ret(a.stack(2));
		Ref<ZVScript> script = make_script();
		ZVScriptFunction *f = add_function(script, "f", a);
		for (const Variant &x : values) {
			for (const Variant &y : values) {
				SCOPED_TRACE(str(Variant::get_operator_name(op)) + " " + str(x) + " " + str(y));
				Variant expected;
				bool valid = false;
				Variant::evaluate(op, x, y, expected, valid);
				CallOutcome out = run(f, { x, y });
				EXPECT_EQ(out.script_errors.empty(), valid);
				if (!valid) {
					continue;
				}
				ASSERT_EQ(out.result.get_type(), expected.get_type());
				if (expected.get_type() == Variant::REAL && std::isnan(double(expected))) {
					EXPECT_TRUE(std::isnan(double(out.result)));
				} else {
					EXPECT_TRUE(out.result.hash_compare(expected));
					EXPECT_EQ(std::signbit(double(out.result)), std::signbit(double(expected)));
				}
			}
		}
	}
}

// acc = acc * 31 + x over the loop, so order and every element count; the
// slot p_result (acc, the counter or the loop variable) is returned.
static void ordered_loop(A &a, int p_result) {
	A::Label loop = a.label();
	A::Label done = a.label();
	a.assign(a.stack(1), a.constant(0));
	a.assign(a.stack(3), a.constant("untouched"));
	a.iterate_begin(a.stack(2), a.var(0), done, a.stack(3));
	a.bind(loop);
	a.op(Variant::OP_MULTIPLY, a.stack(1), a.constant(31), a.stack(1));
	a.op(Variant::OP_ADD, a.stack(1), a.stack(3), a.stack(1));
	a.iterate(a.stack(2), a.var(0), done, a.stack(3));
	a.jump(loop);
	a.bind(done);
	a.ret(a.stack(p_result));
}

TEST_F(ZVScriptInstructionTest, LoopsOverNumbersAndRangesStepAsTheGenericProtocol) {
	const Variant containers[] = {
		0, 1, 5, -3, INT64_MIN, 2.5, -0.5,
		Vector2(-3, 2), Vector2(2, -3), Vector3(5, -4, -3), Vector3(-4, 5, 3), Vector3(0, 9, 4), Vector3(3, 3, 1), Vector3(1, 5, -1)
	};
	Ref<ZVScript> script = make_script();
	A acc_code, counter_code, item_code;
	acc_code.set_arguments(1);
	counter_code.set_arguments(1);
	item_code.set_arguments(1);
	ordered_loop(acc_code, 1);
	ordered_loop(counter_code, 2);
	ordered_loop(item_code, 3);
	ZVScriptFunction *acc_f = add_function(script, "acc", acc_code);
	ZVScriptFunction *counter_f = add_function(script, "counter", counter_code);
	ZVScriptFunction *item_f = add_function(script, "item", item_code);
	for (const Variant &c : containers) {
		SCOPED_TRACE(str(c));
		// The same loop through the protocol itself.
		int64_t acc = 0;
		Variant counter;
		Variant item = "untouched";
		bool valid = false;
		bool more = c.iter_init(counter, valid);
		ASSERT_TRUE(valid);
		while (more) {
			item = c.iter_get(counter, valid);
			ASSERT_TRUE(valid);
			acc = int64_t(uint64_t(acc) * 31 + uint64_t(int64_t(item)));
			more = c.iter_next(counter, valid);
		}
		const struct {
			ZVScriptFunction *f;
			Variant expected;
		} runs[] = { { acc_f, acc }, { counter_f, counter }, { item_f, item } };
		for (const auto &r : runs) {
			CallOutcome out = run(r.f, { c });
			EXPECT_TRUE(out.script_errors.empty());
			EXPECT_EQ(out.result.get_type(), r.expected.get_type());
			EXPECT_EQ(out.result, r.expected);
		}
	}
}

TEST_F(ZVScriptInstructionTest, AssignmentReplacesAnyValueWithAnyValue) {
	Array shared_array = array_of({ 1 });
	const Variant values[] = { Variant(), true, false, 7, INT64_MIN, 2.5, -0.0, "text", shared_array, Vector3(1, 2, 3) };
	A a;
	a.set_arguments(2);
	a.assign(a.stack(2), a.var(0));
	a.assign(a.stack(2), a.var(1));
	a.ret(a.stack(2));
	Ref<ZVScript> script = make_script();
	ZVScriptFunction *f = add_function(script, "f", a);
	for (const Variant &before : values) {
		for (const Variant &after : values) {
			SCOPED_TRACE(str(before) + " then " + str(after));
			CallOutcome out = run(f, { before, after });
			EXPECT_TRUE(out.script_errors.empty());
			ASSERT_EQ(out.result.get_type(), after.get_type());
			EXPECT_TRUE(out.result.hash_compare(after));
			EXPECT_EQ(std::signbit(double(out.result)), std::signbit(double(after)));
		}
	}
	// The array is shared, not copied.
	CallOutcome out = run(f, { 1, shared_array });
	Array result = out.result;
	result.push_back(2);
	EXPECT_EQ(shared_array.size(), 2);
}
