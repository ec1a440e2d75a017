#include "vm_fixture.h"

#include "core/os/thread.h"
#include "core/script_debugger.h"
#include "modules/zvscript/zvscript_function.h"
#include "support/test_os.h"
#include "support/utf8_string.h"

#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

typedef BytecodeAssembler A;
typedef ZVScriptFunction F;

namespace {

const char *const STACK_SETTING = "debug/settings/zvscript/max_call_stack";

// Records every break with the language's error text and the innermost
// call level the language shows at that moment.
class BreakDebugger : public ScriptDebugger {
public:
	struct Break {
		std::string error;
		bool can_continue = false;
		int line = -1; // the innermost level's current line
		int ip = -1; // and code position
		int depth = 0; // levels pushed
	};
	std::vector<Break> breaks;
	int polls = 0;

	void debug(ScriptLanguage *p_script, bool p_can_continue) override {
		ZVScriptLanguage *lang = static_cast<ZVScriptLanguage *>(p_script);
		Break b;
		b.error = str(p_script->debug_get_error());
		b.can_continue = p_can_continue;
		b.depth = lang->_debug_call_stack_pos;
		const ZVScriptLanguage::CallLevel *level = lang->get_call_level(0);
		if (level) {
			b.line = *level->line;
			b.ip = *level->ip;
		}
		breaks.push_back(b);
	}
	void line_poll() override { polls++; }
	void send_message(const String &p_message, const Array &p_args) override {}
	void send_error(const String &p_func, const String &p_file, int p_line, const String &p_err, const String &p_descr, ErrorHandlerType p_type, const Vector<ScriptLanguage::StackInfo> &p_stack_info) override {}
	bool is_profiling() const override { return false; }
	void add_profiling_frame_data(const StringName &p_name, const Array &p_data) override {}
	void profiling_start() override {}
	void profiling_end() override {}
	void profiling_set_frame_times(float p_frame_time, float p_idle_time, float p_physics_time, float p_physics_frame_time) override {}
};

// f(a, b = 10, c = 20) returning [a, b, c].
BytecodeAssembler three_with_two_defaults() {
	A a;
	a.set_arguments(3);
	a.jump_to_def_argument();
	a.default_argument_entry();
	a.assign(a.var(1), a.constant(10));
	a.default_argument_entry();
	a.assign(a.var(2), a.constant(20));
	a.default_argument_entry();
	a.construct_array({ a.var(0), a.var(1), a.var(2) }, a.stack(3));
	a.ret(a.stack(3));
	return a;
}

// Runs p_body on an engine thread and waits for it.
void run_on_thread(std::function<void()> p_body) {
	Thread *thread = Thread::create([](void *p_ud) { (*static_cast<std::function<void()> *>(p_ud))(); }, &p_body);
	ASSERT_TRUE(thread);
	Thread::wait_to_finish(thread);
	memdelete(thread);
}

// Runs p_body on a plain thread with a stack of p_stack_size bytes.
void run_on_small_stack(size_t p_stack_size, std::function<void()> p_body) {
	pthread_attr_t attr;
	pthread_attr_init(&attr);
	pthread_attr_setstacksize(&attr, p_stack_size);
	pthread_t thread;
	auto trampoline = [](void *p_ud) -> void * {
		(*static_cast<std::function<void()> *>(p_ud))();
		return nullptr;
	};
	ASSERT_EQ(pthread_create(&thread, &attr, trampoline, &p_body), 0);
	pthread_join(thread, nullptr);
	pthread_attr_destroy(&attr);
}

} // namespace

// --- Entry ---

TEST_F(ZVScriptVMTest, ArgumentCountsAndDefaultEntries) {
	struct Case {
		int argc;
		Variant::CallError::Error error;
		int argument;
		std::vector<int> result; // empty: Nil
	};
	const Case cases[] = {
		{ 4, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS, 3, {} },
		{ 0, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 1, {} },
		{ 1, Variant::CallError::CALL_OK, 0, { 1, 10, 20 } },
		{ 2, Variant::CallError::CALL_OK, 0, { 1, 2, 20 } },
		{ 3, Variant::CallError::CALL_OK, 0, { 1, 2, 3 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.argc);
		std::vector<Variant> args;
		for (int i = 0; i < c.argc; i++) {
			args.push_back(i + 1);
		}
		CallOutcome out = run_code(three_with_two_defaults(), args);
		EXPECT_EQ(out.error.error, c.error);
		if (c.error != Variant::CallError::CALL_OK) {
			EXPECT_EQ(out.error.argument, c.argument);
		}
		Variant expected;
		if (!c.result.empty()) {
			Array arr;
			for (int v : c.result) {
				arr.push_back(v);
			}
			expected = arr;
		}
		EXPECT_EQ(out.result, expected);
		EXPECT_TRUE(out.reports.empty());
	}
}

TEST_F(ZVScriptVMTest, AFunctionWithoutCodeReturnsNilAndLeavesTheCallError) {
	ZVScriptFunction f;
	Variant::CallError err;
	err.error = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	ErrorCapture capture;
	EXPECT_EQ(f.call(nullptr, nullptr, 0, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL);
	EXPECT_TRUE(capture.empty());
}

TEST_F(ZVScriptVMTest, SelfCountsAReferenceOnlyOnceTheOwnerIsHeld) {
	Ref<ZVScript> script = make_script();
	A a;
	a.ret(a.self());
	ZVScriptFunction *f = add_function(script, "f", a);

	// Not yet held: a plain value, so dropping it can't free the object.
	VmRefProbe *fresh = memnew(VmRefProbe);
	ZVScriptInstance *inst = attach(fresh, script);
	CallOutcome out = run(f, {}, inst);
	EXPECT_FALSE(out.result.is_ref());
	EXPECT_EQ(static_cast<Object *>(out.result), fresh);
	EXPECT_FALSE(fresh->is_referenced());

	Ref<VmRefProbe> held = fresh;
	out = run(f, {}, inst);
	EXPECT_TRUE(out.result.is_ref());
	EXPECT_EQ(held->reference_get_count(), 2);
	out.result = Variant();
	EXPECT_EQ(held->reference_get_count(), 1);

	VmProbe plain;
	out = run(f, {}, attach(&plain, script));
	EXPECT_FALSE(out.result.is_ref());
	EXPECT_EQ(static_cast<Object *>(out.result), &plain);
}

// --- Addressing ---

TEST_F(ZVScriptVMTest, BadAddressesFailTheInstruction) {
	struct Case {
		const char *name;
		int address;
		std::string report; // the report of _get_variant, "" for none
		std::string explanation;
		std::string script_error;
	};
	const std::string internal = "Internal Script Error! - opcode #8 (report please).";
	const Case cases[] = {
		{ "type 9", 9 << 24, "Method/Function Failed, returning: nullptr", "Bad Code! (Addressing Mode)", internal },
		{ "negative", -1, "Method/Function Failed, returning: nullptr", "Bad Code! (Addressing Mode)", internal },
		{ "stack", A::stack(2), "Index address=2 out of size (_stack_size=2)", "", internal },
		{ "variable", A::var(7), "Index address=7 out of size (_stack_size=2)", "", internal },
		{ "constant", A::addr(F::ADDR_TYPE_LOCAL_CONSTANT, 1), "Index address=1 out of size (_constant_count=1)", "", internal },
		{ "class constant", A::addr(F::ADDR_TYPE_CLASS_CONSTANT, 5), "Index address=5 out of size (_global_names_count=1)", "", internal },
		{ "missing constant", A::addr(F::ADDR_TYPE_CLASS_CONSTANT, 0), "Method/Function Failed, returning: nullptr", "ZVScriptCompiler bug...", internal },
		{ "global", A::global(0xFFFFFF), "Index address=16777215 out of size (ZVScriptLanguage::get_singleton()->get_global_array_size()=" + std::to_string(language->get_global_array_size()) + ")", "", internal },
		{ "self", A::self(), "", "", "Cannot access self without instance." },
		{ "member", A::member(0), "", "", "Cannot access member without instance." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		A a;
		a.constant(5);
		a.name("zvvm_missing");
		a.set_stack_size(2);
		a.assign(a.stack(0), c.address);
		a.ret(a.constant(5));
		CallOutcome out = run_code(a);
		EXPECT_EQ(out.result, Variant());
		EXPECT_EQ(out.error.error, Variant::CallError::CALL_OK);
		ASSERT_EQ(out.script_errors.size(), 1u);
		EXPECT_EQ(out.script_errors[0], c.script_error);
		if (c.report.empty()) {
			EXPECT_EQ(out.reports.size(), 1u);
		} else {
			ASSERT_EQ(out.reports.size(), 2u);
			EXPECT_EQ(out.reports[0].text, c.report);
			EXPECT_EQ(out.reports[0].explanation, c.explanation);
		}
	}
}

TEST_F(ZVScriptVMTest, AMemberIndexPastTheMembersIsAnIndexError) {
	Ref<ZVScript> script = make_script();
	A a;
	a.ret(a.member(1));
	ZVScriptFunction *f = add_function(script, "f", a);
	VmProbe owner;
	CallOutcome out = run(f, {}, attach(&owner, script, 1));
	ASSERT_EQ(out.reports.size(), 2u);
	EXPECT_EQ(out.reports[0].text, "Index address=1 out of size (members.size()=1)");
	EXPECT_EQ(out.script_errors, std::vector<std::string>{ "Internal Script Error! - opcode #26 (report please)." });
}

TEST_F(ZVScriptVMTest, AddressesResolveToTheirValues) {
	Ref<ZVScript> base = make_script();
	Ref<ZVScript> derived = make_script();
	set_base(derived, base);
	language->_add_global("zvvm_global", 42);
	int global = language->get_global_map().find("zvvm_global")->get();

	// A function of the base script, run on an instance of the derived one.
	A a;
	a.construct_array({ a.self(), a.klass(), a.member(1), a.global(global), a.nil(), a.constant("c") }, a.stack(0));
	a.ret(a.stack(0));
	ZVScriptFunction *f = add_function(base, "f", a);
	VmProbe owner;
	ZVScriptInstance *inst = attach(&owner, derived, 2);
	inst->members.set(1, "m1");
	CallOutcome out = run(f, {}, inst);
	ASSERT_TRUE(out.reports.empty());
	Array r = out.result;
	ASSERT_EQ(r.size(), 6);
	EXPECT_EQ(static_cast<Object *>(r[0]), &owner);
	EXPECT_EQ(static_cast<Object *>(r[1]), derived.ptr());
	EXPECT_EQ(r[2], Variant("m1"));
	EXPECT_EQ(r[3], Variant(42));
	EXPECT_EQ(r[4], Variant());
	EXPECT_EQ(r[5], Variant("c"));

	// Without an instance the class is the function's own script.
	A b;
	b.ret(b.klass());
	out = run(add_function(base, "g", b));
	EXPECT_EQ(static_cast<Object *>(out.result), base.ptr());
}

TEST_F(ZVScriptVMTest, ClassConstantsSearchTheBasesBeforeTheEnclosingClass) {
	// outer { K = "outer", L = "outer"; inner extends ibase }, ibase { K = "base" }.
	Ref<ZVScript> outer = make_script();
	Ref<ZVScript> ibase = make_script();
	Ref<ZVScript> inner = make_script();
	set_base(inner, ibase);
	inner->owner_script = outer.ptr();
	outer->constants["K"] = "outer";
	outer->constants["L"] = "outer";
	ibase->constants["K"] = "base";

	A a;
	a.construct_array({ a.class_constant("K"), a.class_constant("L") }, a.stack(0));
	a.ret(a.stack(0));
	CallOutcome out = run(add_function(inner, "f", a));
	ASSERT_TRUE(out.reports.empty());
	Array r = out.result;
	EXPECT_EQ(r[0], Variant("base"));
	EXPECT_EQ(r[1], Variant("outer"));
}

TEST_F(ZVScriptVMTest, AMemberWriteLandsInItsOwnInstanceOnly) {
	Ref<ZVScript> script = make_script();
	A a;
	a.assign(a.member(0), a.constant(7));
	ZVScriptFunction *f = add_function(script, "f", a);
	VmProbe one;
	VmProbe two;
	ZVScriptInstance *first = attach(&one, script, 1);
	ZVScriptInstance *second = attach(&two, script);
	second->members = first->members; // shares the buffer until written
	run(f, {}, first);
	EXPECT_EQ(first->members[0], Variant(7));
	EXPECT_EQ(second->members[0], Variant());
}

// --- Error exit ---

TEST_F(ZVScriptVMTest, ErrorsNameTheFunctionFileAndLine) {
	struct Case {
		const char *path;
		const char *class_name;
		bool instance;
		std::string function;
		std::string file;
	};
	const Case cases[] = {
		{ "res://a.zv", "", true, "f", "res://a.zv" },
		{ "res://a.zv", "Inner", true, "Inner.f", "res://a.zv" },
		{ "res://a.zv", "Inner", false, "f", "res://a.zv" },
		{ "", "", false, "f", "<built-in>" },
		{ "", "Inner", true, "Inner.f", "<built-in>" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.path) + " " + c.class_name);
		Ref<ZVScript> script = make_script(c.path);
		script->name = c.class_name;
		A a;
		a.line(12);
		a.emit(F::OPCODE_CALL_SELF);
		ZVScriptFunction *f = add_function(script, "f", a);
		VmProbe owner;
		CallOutcome out = run(f, {}, c.instance ? attach(&owner, script) : nullptr);
		ASSERT_EQ(out.reports.size(), 1u);
		const CapturedError &e = out.reports[0];
		EXPECT_EQ(e.type, ERR_HANDLER_SCRIPT);
		EXPECT_EQ(e.text, "Internal Script Error! - opcode #17 (report please).");
		EXPECT_EQ(e.function, c.function);
		EXPECT_EQ(e.file, c.file);
		EXPECT_EQ(e.line, 12);
	}
}

TEST_F(ZVScriptVMTest, ADebuggerTakesTheErrorOnTheMainThreadOnly) {
	BreakDebugger debugger;
	restart_language();
	A a;
	a.line(3);
	a.assert_true(a.constant(false));
	Ref<ZVScript> script = make_script();
	ZVScriptFunction *f = add_function(script, "f", a);

	CallOutcome out = run(f);
	EXPECT_TRUE(out.reports.empty());
	ASSERT_EQ(debugger.breaks.size(), 1u);
	EXPECT_EQ(debugger.breaks[0].error, "Assertion failed.");
	EXPECT_FALSE(debugger.breaks[0].can_continue);
	EXPECT_EQ(debugger.breaks[0].line, 3);
	EXPECT_EQ(debugger.breaks[0].depth, 1);
	EXPECT_EQ(language->_debug_call_stack_pos, 0);

	// Elsewhere the error prints, and the call stack is left alone.
	int depth_seen = -1;
	VmProbe probe;
	probe.on_poke = [&]() {
		depth_seen = language->_debug_call_stack_pos;
		return Variant();
	};
	A b;
	b.call(b.constant(&probe), "poke", {}, b.stack(0));
	b.assert_true(b.constant(false));
	ZVScriptFunction *g = add_function(script, "g", b);
	run_on_thread([&]() { out = run(g); });
	EXPECT_EQ(depth_seen, 0);
	EXPECT_EQ(out.script_errors, std::vector<std::string>{ "Assertion failed." });
	EXPECT_EQ(debugger.breaks.size(), 1u);
	run(g);
	EXPECT_EQ(depth_seen, 1);
}

// --- Runaway recursion ---

namespace {

// f calls the probe, whose poke calls f again: a recursion through the
// engine, as a script calling itself through a method would make.
struct Runaway {
	VmProbe probe;
	ZVScriptFunction *f = nullptr;
	int deepest = 0;

	BytecodeAssembler code() {
		A a;
		a.call(a.constant(&probe), "poke", {}, a.stack(0));
		a.ret(a.constant(1));
		return a;
	}
	void arm(ZVScriptFunction *p_function) {
		f = p_function;
		probe.on_poke = [this]() {
			deepest = MAX(deepest, ZVScriptFunction::get_thread_call_depth());
			Variant::CallError err;
			return f->call(nullptr, nullptr, 0, err);
		};
	}
};

} // namespace

TEST_F(ZVScriptVMTest, RunawayRecursionEndsInOneStackOverflowError) {
	Ref<ZVScript> script = make_script();
	Runaway runaway;
	runaway.arm(add_function(script, "runaway", runaway.code()));
	const std::vector<std::string> overflow = { "Stack Overflow (Stack Size: 1024)" };

	CallOutcome out = run(runaway.f);
	EXPECT_EQ(out.result, Variant(1));
	EXPECT_EQ(out.script_errors, overflow);
	EXPECT_LE(runaway.deepest, 1024);
	EXPECT_EQ(ZVScriptFunction::get_thread_call_depth(), 0);

	// On a worker thread, and on one whose stack is too small for the
	// depth limit; then the next call works.
	run_on_thread([&]() { out = run(runaway.f); });
	EXPECT_EQ(out.result, Variant(1));
	EXPECT_EQ(out.script_errors, overflow);
	run_on_small_stack(512 * 1024, [&]() { out = run(runaway.f); });
	EXPECT_EQ(out.result, Variant(1));
	EXPECT_EQ(out.script_errors, overflow);
	runaway.probe.on_poke = nullptr;
	out = run(runaway.f);
	EXPECT_EQ(out.result, Variant(1));
	EXPECT_TRUE(out.reports.empty());
}

TEST_F(ZVScriptVMTest, RunawayRecursionWithADebuggerBreaksOnceAndReturns) {
	BreakDebugger debugger;
	restart_language();
	Ref<ZVScript> script = make_script();
	Runaway runaway;
	runaway.arm(add_function(script, "runaway", runaway.code()));
	CallOutcome out = run(runaway.f);
	EXPECT_EQ(out.result, Variant(1));
	EXPECT_TRUE(out.reports.empty());
	ASSERT_EQ(debugger.breaks.size(), 1u);
	EXPECT_EQ(debugger.breaks[0].error, "Stack Overflow (Stack Size: 1024)");
	EXPECT_FALSE(debugger.breaks[0].can_continue);
	EXPECT_EQ(language->_debug_call_stack_pos, 0);
	EXPECT_EQ(ZVScriptFunction::get_thread_call_depth(), 0);
}

TEST_F(ZVScriptVMTest, ARaisedDepthLimitStillEndsBeforeTheNativeStack) {
	settings->set_setting(STACK_SETTING, 10000000);
	restart_language();
	Ref<ZVScript> script = make_script();
	Runaway runaway;
	runaway.arm(add_function(script, "runaway", runaway.code()));
	CallOutcome out = run(runaway.f);
	EXPECT_EQ(out.result, Variant(1));
	EXPECT_EQ(out.script_errors, std::vector<std::string>{ "Stack Overflow (Stack Size: 10000000)" });

	// A frame too large for what is left fails the same way.
	A big;
	big.set_stack_size(16 * 1024 * 1024 / int(sizeof(Variant)));
	big.ret(big.constant(1));
	out = run_code(big);
	EXPECT_EQ(out.result, Variant());
	EXPECT_EQ(out.script_errors, std::vector<std::string>{ "Stack Overflow (Stack Size: 10000000)" });
}

TEST_F(ZVScriptVMTest, ALevelThePushRefusedIsNotPopped) {
	// A call stack that could not be had refuses every push.
	settings->set_setting(STACK_SETTING, INT32_MAX);
	BreakDebugger debugger;
	{
		ErrorCapture quiet;
		restart_language();
	}
	ASSERT_EQ(language->get_call_stack_capacity(), 0);
	A a;
	a.ret(a.constant(4));
	CallOutcome out = run_code(a);
	EXPECT_EQ(out.result, Variant(4));
	EXPECT_TRUE(out.reports.empty());
	EXPECT_EQ(language->_debug_call_stack_pos, 0);
	ASSERT_EQ(debugger.breaks.size(), 1u);
	EXPECT_EQ(debugger.breaks[0].error, "Stack Overflow (Stack Size: 0)");
}

// --- Debugger hooks ---

TEST_F(ZVScriptVMTest, LinesStepAndStopAtBreakpoints) {
	BreakDebugger debugger;
	restart_language();
	Ref<ZVScript> script = make_script("res://steps.zv");
	A a;
	for (int line = 1; line <= 4; line++) {
		a.line(line);
	}
	a.breakpoint();
	ZVScriptFunction *f = add_function(script, "f", a);

	// Two lines to step into, and a breakpoint on line 4.
	debugger.set_depth(-1);
	debugger.set_lines_left(2);
	debugger.insert_breakpoint(4, "res://steps.zv");
	run(f);
	ASSERT_EQ(debugger.breaks.size(), 3u);
	EXPECT_EQ(debugger.breaks[0].error, "Breakpoint");
	EXPECT_EQ(debugger.breaks[0].line, 2);
	EXPECT_EQ(debugger.breaks[0].ip, 4); // past the line marker
	EXPECT_TRUE(debugger.breaks[0].can_continue);
	EXPECT_EQ(debugger.breaks[1].error, "Breakpoint");
	EXPECT_EQ(debugger.breaks[1].line, 4);
	EXPECT_EQ(debugger.breaks[2].error, "Breakpoint Statement");
	EXPECT_EQ(debugger.breaks[2].ip, 8);
	EXPECT_TRUE(debugger.breaks[2].can_continue);
	EXPECT_EQ(debugger.polls, 4);
}

TEST_F(ZVScriptVMTest, ABreakpointStatementWithoutADebuggerDoesNothing) {
	A a;
	a.breakpoint();
	a.ret(a.constant(3));
	CallOutcome out = run_code(a);
	EXPECT_EQ(out.result, Variant(3));
	EXPECT_TRUE(out.reports.empty());
}

// --- Profiling ---

TEST_F(ZVScriptVMTest, ProfilingSplitsSelfTimeFromCallTime) {
	VmProbe probe;
	A a;
	a.call(a.constant(&probe), "get_value", {}, a.stack(0));
	a.ret(a.stack(0));
	Ref<ZVScript> script = make_script();
	ZVScriptFunction *f = add_function(script, "f", a);

	run(f);
	EXPECT_EQ(f->profile.call_count.load(), 0u);

	// Entry, before and after the call, exit: 10 ms of its own, 5 in the call.
	language->profiling_enabled = true;
	TestOS::get()->set_ticks_script({ 100000, 103000, 108000, 115000 });
	run(f);
	EXPECT_EQ(TestOS::get()->get_ticks_script_left(), 0u);
	EXPECT_EQ(f->profile.call_count.load(), 1u);
	EXPECT_EQ(f->profile.frame_call_count.load(), 1u);
	EXPECT_EQ(f->profile.total_time.load(), 15000u);
	EXPECT_EQ(f->profile.frame_total_time.load(), 15000u);
	EXPECT_EQ(f->profile.self_time.load(), 10000u);
	EXPECT_EQ(f->profile.frame_self_time.load(), 10000u);
}

TEST_F(ZVScriptVMTest, ProfilingSwitchedOnDuringACallLeavesThatCallOut) {
	VmProbe probe;
	probe.on_poke = [&]() {
		language->profiling_enabled = true;
		return Variant();
	};
	A a;
	a.call(a.constant(&probe), "poke", {}, a.stack(0));
	Ref<ZVScript> script = make_script();
	ZVScriptFunction *f = add_function(script, "f", a);
	run(f);
	EXPECT_TRUE(language->profiling_enabled.load());
	EXPECT_EQ(f->profile.call_count.load(), 0u);
	EXPECT_EQ(f->profile.total_time.load(), 0u);
	EXPECT_EQ(f->profile.self_time.load(), 0u);
}
