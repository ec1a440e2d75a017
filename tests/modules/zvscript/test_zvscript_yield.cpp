#include "vm_fixture.h"

#include "modules/zvscript/zvscript_function.h"
#include "support/utf8_string.h"

#include <string>
#include <vector>

typedef BytecodeAssembler A;
typedef ZVScriptFunction F;

namespace {

Ref<ZVScriptFunctionState> as_state(const Variant &p_value) {
	return Ref<ZVScriptFunctionState>(Object::cast_to<ZVScriptFunctionState>(p_value.get_validated_object()));
}

Array pair(const Variant &p_first, const Variant &p_second) {
	Array a;
	a.push_back(p_first);
	a.push_back(p_second);
	return a;
}

// yield on var(0)'s signal p_signal, then return the value resumed with.
BytecodeAssembler wait_for(const char *p_signal) {
	A a;
	a.set_arguments(1);
	a.yield_signal(a.var(0), a.constant(p_signal));
	a.yield_resume(a.stack(1));
	a.ret(a.stack(1));
	return a;
}

} // namespace

TEST_F(ZVScriptVMTest, TwoYieldsResumeInTurnAndCompleteBackwards) {
	// yield; a = resumed; yield; b = resumed; return a + b
	A a;
	a.yield();
	a.yield_resume(a.stack(0));
	a.yield();
	a.yield_resume(a.stack(1));
	a.op(Variant::OP_ADD, a.stack(0), a.stack(1), a.stack(2));
	a.ret(a.stack(2));
	Ref<ZVScript> script = make_script();
	ZVScriptFunction *f = add_function(script, "f", a);

	CallOutcome out = run(f);
	Ref<ZVScriptFunctionState> first = as_state(out.result);
	ASSERT_TRUE(first.is_valid());
	EXPECT_TRUE(first->is_valid());
	EXPECT_EQ(first->get_call_state().instance_id, 0u);
	EXPECT_EQ(first->get_call_state().script_id, script->get_instance_id());
	EXPECT_EQ(first->get_call_state().ip, 1);

	VmProbe recorder;
	first->connect("completed", &recorder, "record", varray("first"));
	Ref<ZVScriptFunctionState> second = as_state(first->resume(10));
	ASSERT_TRUE(second.is_valid());
	EXPECT_FALSE(first->is_valid());
	EXPECT_EQ(second->get_previous_state(), first);
	second->connect("completed", &recorder, "record", varray("second"));
	EXPECT_EQ(recorder.log.size(), 0);

	EXPECT_EQ(second->resume(5), Variant(15));
	ASSERT_EQ(recorder.log.size(), 2);
	EXPECT_EQ(recorder.log[0], Variant(pair(15, "second")));
	EXPECT_EQ(recorder.log[1], Variant(pair(15, "first")));

	ErrorCapture capture;
	EXPECT_EQ(first->resume(1), Variant());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !function ' is true. returned: Variant()");
	EXPECT_EQ(capture.errors[0].function, "resume");
}

TEST_F(ZVScriptVMTest, ASignalResumesWithItsArguments) {
	struct Case {
		const char *signal;
		std::vector<Variant> args;
		Variant resumed;
	};
	Array three;
	three.push_back(1);
	three.push_back("two");
	three.push_back(3.0);
	const Case cases[] = {
		{ "s0", {}, Variant() },
		{ "s1", { 7 }, 7 },
		{ "s3", { 1, "two", 3.0 }, three },
	};
	Ref<ZVScript> script = make_script();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.signal);
		VmProbe emitter;
		VmProbe recorder;
		CallOutcome out = run(add_function(script, "f", wait_for(c.signal)), { &emitter });
		EXPECT_TRUE(out.reports.empty());
		Ref<ZVScriptFunctionState> state = as_state(out.result);
		ASSERT_TRUE(state.is_valid());
		state->connect("completed", &recorder, "record", varray("done"));
		std::vector<const Variant *> argptrs;
		for (const Variant &v : c.args) {
			argptrs.push_back(&v);
		}
		emitter.emit_signal(c.signal, argptrs.data(), int(argptrs.size()));
		ASSERT_EQ(recorder.log.size(), 1);
		EXPECT_EQ(recorder.log[0], Variant(pair(c.resumed, "done")));
		EXPECT_FALSE(state->is_valid());
		// One shot: a second emission finds no connection.
		emitter.emit_signal(c.signal, argptrs.data(), int(argptrs.size()));
		EXPECT_EQ(recorder.log.size(), 1);
	}
}

TEST_F(ZVScriptVMTest, AFailedYieldOnASignalStillHandsOverTheState) {
	VmProbe emitter;
	Object *freed = memnew(VmProbe);
	memdelete(freed);
	Object *null_object = nullptr;
	struct Case {
		const char *name;
		Variant object;
		Variant signal;
		std::string error;
	};
	const Case cases[] = {
		{ "not an object", 5, "s0", "First argument of yield() not of type object." },
		{ "not a name", &emitter, 5, "Second argument of yield() not a string (for signal name)." },
		{ "null", null_object, "s0", "First argument of yield() is null." },
		{ "freed", freed, "s0", "First argument of yield() is a previously freed instance." },
		{ "empty name", &emitter, "", "Second argument of yield() is an empty string (for signal name)." },
		{ "refused", &emitter, "nope", "Error connecting to signal: nope during yield()." },
	};
	Ref<ZVScript> script = make_script();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		A a;
		a.set_arguments(2);
		a.yield_signal(a.var(0), a.var(1));
		a.ret(a.constant(1));
		CallOutcome out = run(add_function(script, "f", a), { c.object, c.signal });
		EXPECT_EQ(out.script_errors, std::vector<std::string>{ c.error });
		Ref<ZVScriptFunctionState> state = as_state(out.result);
		ASSERT_TRUE(state.is_valid());
		EXPECT_TRUE(state->is_valid());
	}
}

TEST_F(ZVScriptVMTest, AStateWhoseOwnerWasFreedIsNotResumed) {
	Ref<ZVScript> script = make_script();
	A a;
	a.yield();
	a.ret(a.constant(1));
	ZVScriptFunction *f = add_function(script, "f", a);
	VmProbe *owner = memnew(VmProbe);
	CallOutcome out = run(f, {}, attach(owner, script));
	Ref<ZVScriptFunctionState> state = as_state(out.result);
	ASSERT_TRUE(state.is_valid());
	EXPECT_EQ(state->get_call_state().instance_id, owner->get_instance_id());
	memdelete(owner);

	EXPECT_TRUE(state->is_valid());
	EXPECT_FALSE(state->is_valid(true));
	ErrorCapture capture;
	EXPECT_EQ(state->resume(), Variant());
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Variant()");
	EXPECT_EQ(capture.errors[0].explanation, "Resumed after yield, but class instance is gone");
}

TEST_F(ZVScriptVMTest, AStateOutlivingItsFunctionReportsTheScriptGone) {
	Ref<VmRefProbe> held = memnew(VmRefProbe);
	Ref<ZVScript> script = make_script();
	A a;
	a.set_arguments(1);
	a.yield();
	a.ret(a.var(0));
	CallOutcome out = run(add_function(script, "f", a), { held });
	Ref<ZVScriptFunctionState> state = as_state(out.result);
	ASSERT_TRUE(state.is_valid());
	EXPECT_EQ(held->reference_get_count(), 2); // held, and the saved stack

	// Recompiling or freeing the script deletes the function: the saved
	// stack goes with it.
	script.unref();
	EXPECT_EQ(held->reference_get_count(), 1);
	EXPECT_FALSE(state->is_valid());
	for (int signal = 0; signal < 2; signal++) {
		SCOPED_TRACE(signal);
		ErrorCapture capture;
		Variant::CallError err;
		const Variant bound = state;
		const Variant *args[] = { &bound };
		Variant ret = signal ? state->_signal_callback(args, 1, err) : state->resume();
		EXPECT_EQ(ret, Variant());
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Variant()");
		EXPECT_EQ(capture.errors[0].explanation, "Resumed after yield, but script is gone");
	}
}

TEST_F(ZVScriptVMTest, ADroppedStateReleasesItsSavedStack) {
	Ref<VmRefProbe> held = memnew(VmRefProbe);
	Ref<ZVScript> script = make_script();
	A a;
	a.set_arguments(1);
	a.yield();
	ZVScriptFunction *f = add_function(script, "f", a);
	CallOutcome out = run(f, { held });
	EXPECT_EQ(held->reference_get_count(), 2);
	EXPECT_TRUE(f->pending_states.first());
	out.result = Variant();
	EXPECT_EQ(held->reference_get_count(), 1);
	EXPECT_FALSE(f->pending_states.first());
}

TEST_F(ZVScriptVMTest, TheSignalCallbackChecksItsArguments) {
	Ref<ZVScript> script = make_script();
	VmProbe emitter;
	CallOutcome out = run(add_function(script, "f", wait_for("s0")), { &emitter });
	Ref<ZVScriptFunctionState> state = as_state(out.result);
	ASSERT_TRUE(state.is_valid());

	Variant::CallError err;
	EXPECT_EQ(state->_signal_callback(nullptr, 0, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(err.argument, 1);

	const Variant first = 1;
	const Variant not_a_state = 2;
	const Variant *args[] = { &first, &not_a_state };
	EXPECT_EQ(state->_signal_callback(args, 2, err), Variant());
	EXPECT_EQ(err.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(err.argument, 1);
	EXPECT_EQ(err.expected, Variant::OBJECT);
	EXPECT_TRUE(state->is_valid());

	// Through the method table, as the signal calls it.
	const Variant bound = state;
	const Variant *good[] = { &first, &bound };
	Variant ret = state->call("_signal_callback", good, 2, err);
	EXPECT_EQ(err.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ret, Variant(1));
	EXPECT_FALSE(state->is_valid());
}
