#include "core/class_db.h"
#include "core/object.h"

#include "core/core_fixture.h"
#include "core/message_queue_scope.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Declares "sig" and "other".
class SigEmitter : public Object {
	ZVCLASS(SigEmitter, Object);

protected:
	static void _bind_methods() {
		ADD_SIGNAL(MethodInfo("sig"));
		ADD_SIGNAL(MethodInfo("other"));
	}
};

// Every call of a receiver, in the order they happened.
struct Received {
	ObjectID id;
	std::string method;
	Array args;
};
std::vector<Received> received;

class SigReceiver : public Object {
	ZVCLASS(SigReceiver, Object);

public:
	std::function<void()> action;

	Variant record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		Received r;
		r.id = get_instance_id();
		r.method = "record";
		for (int i = 0; i < p_argcount; i++) {
			r.args.push_back(*p_args[i]);
		}
		received.push_back(r);
		return Variant();
	}
	// Runs the test's action, then records like record.
	void act() {
		Received r;
		r.id = get_instance_id();
		r.method = "act";
		received.push_back(r);
		if (action) {
			action();
		}
	}
	void take_int(int p_value) {}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &SigReceiver::record);
		ClassDB::bind_method(D_METHOD("act"), &SigReceiver::act);
		ClassDB::bind_method(D_METHOD("take_int", "value"), &SigReceiver::take_int);
	}
};

// Never made with memnew, so its class stays unknown to the database.
class SigUnregistered : public Object {
	ZVCLASS(SigUnregistered, Object);
};

// Makes, owns and frees the objects of one test.
class Signals : public testing::Test {
protected:
	SigEmitter *emitter = nullptr;
	std::vector<Object *> owned;

	void SetUp() override {
		received.clear();
		emitter = memnew(SigEmitter);
	}
	void TearDown() override {
		for (Object *o : owned) {
			memdelete(o);
		}
		if (emitter) {
			memdelete(emitter);
		}
		received.clear();
	}
	SigReceiver *receiver() {
		SigReceiver *r = memnew(SigReceiver);
		owned.push_back(r);
		return r;
	}
	void forget(Object *p_object) {
		for (size_t i = 0; i < owned.size(); i++) {
			if (owned[i] == p_object) {
				owned.erase(owned.begin() + i);
				return;
			}
		}
	}
	std::vector<ObjectID> order() const {
		std::vector<ObjectID> ids;
		for (const Received &r : received) {
			ids.push_back(r.id);
		}
		return ids;
	}
};

Vector<Variant> binds(const Variant &p_a = Variant(), const Variant &p_b = Variant()) {
	Vector<Variant> v;
	if (p_a.get_type() != Variant::NIL) {
		v.push_back(p_a);
	}
	if (p_b.get_type() != Variant::NIL) {
		v.push_back(p_b);
	}
	return v;
}

} // namespace

// --- Connecting ---

TEST_F(Signals, DuplicateConnectIsRefusedAndTheFirstConnectionStays) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record", binds(1), Object::CONNECT_PERSIST), OK);

	ErrorCapture capture;
	EXPECT_EQ(emitter->connect("sig", r, "record", binds(2), Object::CONNECT_ONESHOT), ERR_INVALID_PARAMETER);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Signal 'sig' is already connected to given method 'record' in that object.");
	EXPECT_EQ(capture.errors[0].text, "Condition ' s->slot_map.has(target) ' is true. returned: ERR_INVALID_PARAMETER");

	List<Object::Connection> conns;
	emitter->get_signal_connection_list("sig", &conns);
	ASSERT_EQ(conns.size(), 1);
	EXPECT_EQ(conns.front()->get().flags, uint32_t(Object::CONNECT_PERSIST));
	ASSERT_EQ(conns.front()->get().binds.size(), 1);
	EXPECT_EQ(int(conns.front()->get().binds[0]), 1);
	List<Object::Connection> incoming;
	r->get_signals_connected_to_this(&incoming);
	EXPECT_EQ(incoming.size(), 1);
}

TEST_F(Signals, ConnectRefusalsExplainThemselves) {
	SigReceiver *r = receiver();
	ErrorCapture capture;
	EXPECT_EQ(emitter->connect("sig", nullptr, "record"), ERR_INVALID_PARAMETER);
	EXPECT_EQ(emitter->connect("missing", r, "record"), ERR_INVALID_PARAMETER);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Parameter ' p_to_object ' is null.");
	EXPECT_EQ(capture.errors[1].explanation, "In Object of type 'SigEmitter': Attempt to connect nonexistent signal 'missing' to method 'SigReceiver.record'");
	EXPECT_EQ(capture.errors[1].text, "Condition ' !signal_is_valid ' is true. returned: ERR_INVALID_PARAMETER");
	EXPECT_FALSE(emitter->is_connected("sig", r, "record"));
}

TEST_F(Signals, DisconnectReportsWhatIsMissingAndDropsEmptyClassSignals) {
	SigReceiver *r = receiver();
	ErrorCapture capture;
	emitter->disconnect("sig", r, "record");
	ASSERT_EQ(emitter->connect("sig", r, "record"), OK);
	emitter->disconnect("sig", r, "act");
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].explanation, "Nonexistent signal: sig");
	EXPECT_EQ(capture.errors[0].text, "Condition ' !s ' is true.");
	EXPECT_EQ(capture.errors[1].explanation, "Disconnecting nonexistent signal 'sig', slot: " + std::to_string(r->get_instance_id()) + ":act");
	EXPECT_EQ(capture.errors[1].text, "Method/Function Failed.");

	capture.clear();
	emitter->disconnect("sig", r, "record");
	// The class still declares it: answered without a report.
	EXPECT_FALSE(emitter->is_connected("sig", r, "record"));
	EXPECT_EQ(emitter->emit_signal("sig"), ERR_UNAVAILABLE);
	EXPECT_TRUE(capture.empty());

	EXPECT_FALSE(emitter->is_connected("nope", r, "record"));
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Nonexistent signal: nope");
	EXPECT_EQ(capture.errors[0].text, "Condition ' !s ' is true. returned: false");
}

// --- Emitting ---

TEST_F(Signals, SlotsRunByTargetIdNotConnectionOrder) {
	SigReceiver *first = receiver();
	SigReceiver *second = receiver();
	SigReceiver *third = receiver();
	ASSERT_EQ(emitter->connect("sig", third, "record"), OK);
	ASSERT_EQ(emitter->connect("sig", first, "record"), OK);
	ASSERT_EQ(emitter->connect("sig", second, "record"), OK);

	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(order(), (std::vector<ObjectID>{ first->get_instance_id(), second->get_instance_id(), third->get_instance_id() }));

	// Incoming lists keep the order the connections were made in.
	List<Object::Connection> conns;
	emitter->get_signal_connection_list("sig", &conns);
	ASSERT_EQ(conns.size(), 3);
	EXPECT_EQ(conns.front()->get().target, first);
}

TEST_F(Signals, BoundValuesFollowTheEmittedOnes) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record", binds("c")), OK);
	EXPECT_EQ(emitter->emit_signal("sig", "a", "b"), OK);
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(str(String(Variant(received[0].args))), "[a, b, c]");

	// The five-value form ends at the first Nil.
	received.clear();
	EXPECT_EQ(emitter->emit_signal("sig", 1, Variant(), 3), OK);
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(str(String(Variant(received[0].args))), "[1, c]");
}

TEST_F(Signals, BlockedEmissionCallsNothingAndKeepsOneShots) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	emitter->set_block_signals(true);
	EXPECT_TRUE(emitter->is_blocking_signals());

	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), ERR_CANT_ACQUIRE_RESOURCE);
	EXPECT_TRUE(capture.empty());
	EXPECT_TRUE(received.empty());
	EXPECT_TRUE(emitter->is_connected("sig", r, "record"));

	emitter->set_block_signals(false);
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(received.size(), 1u);
	EXPECT_FALSE(emitter->is_connected("sig", r, "record"));
}

TEST_F(Signals, FailedSlotIsReportedWhileTheOthersStillRun) {
	Object *plain = memnew(Object);
	owned.push_back(plain);
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", plain, "nope"), OK);
	ASSERT_EQ(emitter->connect("sig", r, "take_int"), OK);
	ASSERT_EQ(emitter->connect("sig", r, "record"), OK);

	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig", "text"), ERR_METHOD_NOT_FOUND);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Error calling method from signal 'sig': 'Object::nope': Method not found.");
	EXPECT_EQ(capture.errors[1].text, "Error calling method from signal 'sig': 'SigReceiver::take_int': Cannot convert argument 1 from String to int.");
	EXPECT_EQ(received.size(), 1u);
}

TEST_F(Signals, MissingMethodOfAnUnregisteredClassIsIgnored) {
	SigUnregistered target;
	ASSERT_FALSE(ClassDB::class_exists("SigUnregistered"));
	ASSERT_EQ(emitter->connect("sig", &target, "nope"), OK);
	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_TRUE(capture.empty());
	emitter->disconnect("sig", &target, "nope");
}

TEST_F(Signals, UndeclaredSignalEmitsNothingSilently) {
	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), ERR_UNAVAILABLE);
	EXPECT_EQ(emitter->emit_signal("never_declared"), ERR_UNAVAILABLE);
	EXPECT_TRUE(capture.empty());
}

TEST_F(Signals, EmissionRunsOverTheConnectionsItStartedWith) {
	SigReceiver *actor = receiver();
	SigReceiver *later = receiver();
	SigReceiver *added = receiver();
	ASSERT_EQ(emitter->connect("sig", actor, "act"), OK);
	ASSERT_EQ(emitter->connect("sig", later, "record"), OK);
	actor->action = [&]() {
		emitter->disconnect("sig", later, "record");
		emitter->connect("sig", added, "record");
	};

	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(order(), (std::vector<ObjectID>{ actor->get_instance_id(), later->get_instance_id() }));

	actor->action = nullptr;
	received.clear();
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(order(), (std::vector<ObjectID>{ actor->get_instance_id(), added->get_instance_id() }));
}

TEST_F(Signals, TargetFreedDuringEmissionIsSkippedWithAReport) {
	SigReceiver *actor = receiver();
	SigReceiver *doomed = receiver();
	SigReceiver *last = receiver();
	ASSERT_EQ(emitter->connect("sig", actor, "act"), OK);
	ASSERT_EQ(emitter->connect("sig", doomed, "record"), OK);
	ASSERT_EQ(emitter->connect("sig", last, "record"), OK);
	actor->action = [&]() {
		forget(doomed);
		memdelete(doomed);
	};
	ObjectID doomed_id = doomed->get_instance_id();

	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !target ' is true. Continuing..:");
	EXPECT_EQ(order(), (std::vector<ObjectID>{ actor->get_instance_id(), last->get_instance_id() }));
	EXPECT_NE(order()[1], doomed_id);
}

TEST_F(Signals, OneShotIsRemovedAtTheEndOfItsEmission) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(emitter->emit_signal("sig"), ERR_UNAVAILABLE);
	EXPECT_EQ(received.size(), 1u);
	List<Object::Connection> incoming;
	r->get_signals_connected_to_this(&incoming);
	EXPECT_TRUE(incoming.empty());
}

TEST_F(Signals, OneShotConnectionMayFreeItsTarget) {
	Object *plain = memnew(Object);
	ObjectID id = plain->get_instance_id();
	ASSERT_EQ(emitter->connect("sig", plain, "free", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_TRUE(capture.empty());
	List<Object::Connection> all;
	emitter->get_all_signal_connections(&all);
	EXPECT_TRUE(all.empty());
}

TEST_F(Signals, NestedEmissionOfAOneShotMakesTheOuterRemovalFail) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "act", Vector<Variant>(), Object::CONNECT_ONESHOT), OK);
	int depth = 0;
	r->action = [&]() {
		if (depth++ == 0) {
			emitter->emit_signal("sig");
		}
	};

	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(received.size(), 2u);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Nonexistent signal: sig");
}

TEST_F(Signals, FreeingEitherEndRemovesTheConnectionOnBothSides) {
	SigReceiver *target = receiver();
	SigEmitter *source = memnew(SigEmitter);
	ASSERT_EQ(source->connect("sig", target, "record"), OK);
	ASSERT_EQ(emitter->connect("other", target, "record"), OK);
	ASSERT_EQ(emitter->connect("sig", target, "act"), OK);

	// The source goes: the target's incoming list forgets it.
	memdelete(source);
	List<Object::Connection> incoming;
	target->get_signals_connected_to_this(&incoming);
	EXPECT_EQ(incoming.size(), 2);

	// The target goes: the source's slots forget it.
	forget(target);
	memdelete(target);
	List<Object::Connection> all;
	emitter->get_all_signal_connections(&all);
	EXPECT_TRUE(all.empty());
	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), ERR_UNAVAILABLE);
	EXPECT_TRUE(capture.empty());
}

TEST_F(Signals, DeferredConnectionQueuesACopyAndOneShotGoesFirst) {
	ScopedMessageQueue queue;
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record", binds(3), Object::CONNECT_DEFERRED | Object::CONNECT_ONESHOT), OK);
	EXPECT_EQ(emitter->emit_signal("sig", 1), OK);
	EXPECT_TRUE(received.empty());
	EXPECT_FALSE(emitter->is_connected("sig", r, "record"));

	queue->flush();
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(str(String(Variant(received[0].args))), "[1, 3]");
}

TEST_F(Signals, DeferredConnectionReportsItsFailedCallAtTheFlush) {
	ScopedMessageQueue queue;
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "nope", Vector<Variant>(), Object::CONNECT_DEFERRED), OK);
	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_TRUE(capture.empty());
	queue->flush();
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Error calling deferred method: 'SigReceiver::nope': Method not found.");
}

TEST_F(Signals, ScriptEmitSignalChecksItsFirstArgument) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record"), OK);
	MethodBind *emit = ClassDB::get_method("SigEmitter", "emit_signal");
	ASSERT_NE(emit, nullptr);

	ErrorCapture capture;
	Variant::CallError ce;
	emit->call(emitter, nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);

	Variant name = 1;
	const Variant *args[] = { &name };
	emit->call(emitter, args, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.expected, Variant::STRING);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_argcount < 1 ' is true. returned: Variant()",
									   "Condition ' p_args[0]->get_type() != Variant::STRING ' is true. returned: Variant()",
							   }));
	EXPECT_TRUE(received.empty());

	Variant text = "sig";
	Variant value = 7;
	const Variant *good[] = { &text, &value };
	emit->call(emitter, good, 2, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	ASSERT_EQ(received.size(), 1u);
	EXPECT_EQ(str(String(Variant(received[0].args))), "[7]");
}

TEST_F(Signals, EmitterCannotBeFreedByAHandler) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "act"), OK);
	Variant::CallError ce;
	r->action = [&]() {
		emitter->call("free", nullptr, 0, ce);
	};
	ErrorCapture capture;
	EXPECT_EQ(emitter->emit_signal("sig"), OK);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Object is locked and can't be freed.");
}

// --- User signals and records ---

TEST_F(Signals, UserSignalRefusalsKeepTheFirstDeclaration) {
	MethodInfo first("custom", PropertyInfo(Variant::INT, "amount"));
	emitter->add_user_signal(first);
	ErrorCapture capture;
	emitter->add_user_signal(MethodInfo(""));
	emitter->add_user_signal(MethodInfo("sig"));
	emitter->add_user_signal(MethodInfo("custom"));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_signal.name == \"\" ' is true.",
									   "Condition ' ClassDB::has_signal(get_class_name(), p_signal.name) ' is true.",
									   "Condition ' signal_map.has(p_signal.name) ' is true.",
							   }));

	List<MethodInfo> signals;
	emitter->get_signal_list(&signals);
	ASSERT_GE(signals.size(), 1);
	const MethodInfo &last = signals.back()->get();
	EXPECT_EQ(str(last.name), "custom");
	EXPECT_EQ(last.arguments.size(), 1);
}

TEST_F(Signals, UserSignalWithoutConnectionsEmitsAndIsListed) {
	Array args;
	Dictionary arg;
	arg["name"] = "amount";
	arg["type"] = int(Variant::INT);
	args.push_back(arg);
	args.push_back(5); // not a dictionary: an argument with the defaults
	emitter->call("add_user_signal", "custom", args);

	EXPECT_TRUE(bool(emitter->call("has_user_signal", "custom")));
	EXPECT_FALSE(bool(emitter->call("has_user_signal", "sig")));
	EXPECT_EQ(emitter->emit_signal("custom"), OK);
	EXPECT_TRUE(Array(emitter->call("get_signal_connection_list", "custom")).empty());

	// Class signals first (from Object up), then user signals.
	Array list = emitter->call("get_signal_list");
	ASSERT_GE(list.size(), 3);
	Dictionary user = list[list.size() - 1];
	EXPECT_EQ(str(user["name"]), "custom");
	Array user_args = user["args"];
	ASSERT_EQ(user_args.size(), 2);
	EXPECT_EQ(str(Dictionary(user_args[0])["name"]), "amount");
	EXPECT_EQ(int(Dictionary(user_args[0])["type"]), int(Variant::INT));
	EXPECT_EQ(int(Dictionary(user_args[1])["type"]), int(Variant::NIL));

	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("custom", r, "record"), OK);
	emitter->disconnect("custom", r, "record");
	EXPECT_TRUE(bool(emitter->call("has_user_signal", "custom")));
}

TEST_F(Signals, ConnectionDictionaryFormsUseTheirFixedKeys) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record", binds(1, 2), Object::CONNECT_DEFERRED | Object::CONNECT_ONESHOT), OK);
	List<Object::Connection> conns;
	emitter->get_signal_connection_list("sig", &conns);
	ASSERT_EQ(conns.size(), 1);

	struct Form {
		const char *what;
		Dictionary dict;
		std::vector<std::string> keys;
	};
	Array listed = emitter->call("get_signal_connection_list", "sig");
	Array incoming = r->call("get_incoming_connections");
	ASSERT_EQ(listed.size(), 1);
	ASSERT_EQ(incoming.size(), 1);
	const Form forms[] = {
		{ "connection", Variant(conns.front()->get()), { "source", "signal", "target", "method", "flags", "binds" } },
		{ "signal list", listed[0], { "signal", "method", "source", "target", "binds", "flags" } },
		{ "incoming", incoming[0], { "source", "signal_name", "method_name" } },
	};
	for (const Form &f : forms) {
		SCOPED_TRACE(f.what);
		Array keys = f.dict.keys();
		std::vector<std::string> names;
		for (int i = 0; i < keys.size(); i++) {
			names.push_back(str(keys[i]));
		}
		EXPECT_EQ(names, f.keys);
		EXPECT_EQ(f.dict["source"].operator Object *(), emitter);
	}
	Dictionary d = forms[0].dict;
	EXPECT_EQ(int(d["flags"]), 5);
	EXPECT_EQ(str(String(d["binds"])), "[1, 2]");
	EXPECT_EQ(str(d["signal"]), "sig");
	EXPECT_EQ(str(d["method"]), "record");
	EXPECT_EQ(d["target"].operator Object *(), r);
	EXPECT_EQ(str(Dictionary(incoming[0])["signal_name"]), "sig");

	// Rebuilt from its Dictionary; absent keys keep the defaults.
	Object::Connection back(d);
	EXPECT_EQ(back.source, emitter);
	EXPECT_EQ(back.flags, 5u);
	EXPECT_EQ(back.binds.size(), 2);
	Dictionary partial;
	partial["signal"] = "sig";
	partial["method"] = "record";
	Object::Connection sparse(partial);
	EXPECT_EQ(sparse.source, nullptr);
	EXPECT_EQ(sparse.target, nullptr);
	EXPECT_EQ(sparse.flags, 0u);
	EXPECT_TRUE(sparse.binds.empty());
	EXPECT_EQ(sparse.signal, StringName("sig"));
}

TEST_F(Signals, PersistentConnectionsAreFoundOnTheSourceOnly) {
	SigReceiver *r = receiver();
	ASSERT_EQ(emitter->connect("sig", r, "record"), OK);
	EXPECT_FALSE(emitter->has_persistent_signal_connections());
	ASSERT_EQ(emitter->connect("other", r, "record", Vector<Variant>(), Object::CONNECT_PERSIST), OK);
	EXPECT_TRUE(emitter->has_persistent_signal_connections());
	EXPECT_FALSE(r->has_persistent_signal_connections());
}

TEST_F(Signals, ConnectionOrderComparesSourceSignalTargetMethod) {
	Object::Connection a;
	a.source = emitter;
	a.signal = "sig";
	a.method = "record";
	Object::Connection b = a;
	EXPECT_FALSE(a < b);
	EXPECT_FALSE(b < a);
	b.method = "act";
	EXPECT_NE(a < b, b < a);
	b = a;
	b.source = reinterpret_cast<Object *>(reinterpret_cast<uintptr_t>(emitter) + 1);
	EXPECT_TRUE(a < b);
}
