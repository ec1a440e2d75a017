#include "core/class_db.h"
#include "core/object.h"
#include "core/reference.h"

#include "core/core_fixture.h"
#include "core/message_queue_scope.h"
#include "core/object_test_script.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

class CallTarget : public Object {
	ZVCLASS(CallTarget, Object);

public:
	std::vector<std::string> log;
	std::function<void()> action;

	Variant count(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		log.push_back("count " + std::to_string(p_argcount));
		return p_argcount;
	}
	void move(const Vector2 &p_to) { log.push_back("move"); }
	int add(int p_a, int p_b) { return p_a + p_b; }
	void run() {
		log.push_back("run");
		if (action) {
			action();
		}
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "count", &CallTarget::count);
		ClassDB::bind_method(D_METHOD("move", "to"), &CallTarget::move);
		ClassDB::bind_method(D_METHOD("add", "a", "b"), &CallTarget::add);
		ClassDB::bind_method(D_METHOD("run"), &CallTarget::run);
	}
};

Variant call(Object *p_object, const StringName &p_method, std::initializer_list<Variant> p_args, Variant::CallError &r_error) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	return p_object->call(p_method, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()), r_error);
}

void multilevel(Object *p_object, const StringName &p_method, std::initializer_list<Variant> p_args) {
	std::vector<const Variant *> ptrs;
	for (const Variant &v : p_args) {
		ptrs.push_back(&v);
	}
	p_object->call_multilevel(p_method, ptrs.empty() ? nullptr : ptrs.data(), int(ptrs.size()));
}

TestScriptInstance *attach_script(Object *p_object, std::vector<std::string> *p_log) {
	TestScriptInstance *si = memnew(TestScriptInstance);
	si->log = p_log;
	p_object->set_script_instance(si);
	return si;
}

} // namespace

// --- call ---

TEST(ObjectCall, FixedFormStopsAtTheFirstNilWhileCallvPassesEverything) {
	CallTarget *t = memnew(CallTarget);
	EXPECT_EQ(int(t->call("count", 1, Variant(), 3)), 1);
	Array args;
	args.push_back(1);
	args.push_back(Variant());
	args.push_back(3);
	EXPECT_EQ(int(t->callv("count", args)), 3);
	EXPECT_EQ(int(t->callv("count", Array())), 0);
	memdelete(t);
}

TEST(ObjectCall, UnknownMethodIsMethodNotFound) {
	CallTarget *t = memnew(CallTarget);
	Variant::CallError ce;
	EXPECT_EQ(call(t, "nope", {}, ce).get_type(), Variant::NIL);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_TRUE(t->has_method("add"));
	EXPECT_FALSE(t->has_method("nope"));
	memdelete(t);
}

TEST(ObjectCall, FreeWithArgumentsIsRefusedAndDeletesNothing) {
	CallTarget *t = memnew(CallTarget);
	ObjectID id = t->get_instance_id();
	Variant::CallError ce;
	call(t, "free", { 1 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_MANY_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ObjectDB::get_instance(id), t);

	call(t, "free", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(ObjectCall, FreeOfAReferenceIsRefused) {
	Ref<Reference> r = memnew(Reference);
	EXPECT_TRUE(r->has_method("free"));
	ErrorCapture capture;
	Variant::CallError ce;
	call(r.ptr(), "free", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	EXPECT_EQ(ce.argument, 0);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Can't 'free' a reference.");
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: Variant()");
	EXPECT_EQ(r->reference_get_count(), 1);
}

TEST(ObjectCall, FreeInsideTheObjectsOwnCallIsRefusedUntilItReturns) {
	CallTarget *t = memnew(CallTarget);
	ObjectID id = t->get_instance_id();
	Variant::CallError inner;
	t->action = [&]() { call(t, "free", {}, inner); };
	ErrorCapture capture;
	Variant::CallError ce;
	call(t, "run", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(inner.error, Variant::CallError::CALL_ERROR_METHOD_NOT_FOUND);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Object is locked and can't be freed.");
	ASSERT_EQ(ObjectDB::get_instance(id), t);

	t->action = nullptr;
	call(t, "free", {}, ce);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

TEST(ObjectCall, ScriptIsAskedFirstAndOnlyAMissingMethodFallsThrough) {
	CallTarget *t = memnew(CallTarget);
	std::vector<std::string> log;
	TestScriptInstance *si = attach_script(t, &log);
	si->methods["add"] = Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS;
	si->methods["run"] = Variant::CallError::CALL_ERROR_INSTANCE_IS_NULL;
	si->methods["count"] = Variant::CallError::CALL_OK;
	si->methods["free"] = Variant::CallError::CALL_OK;

	Variant::CallError ce;
	// A script error other than a missing method or instance stops the call.
	call(t, "add", { 1, 2 }, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(str(call(t, "count", {}, ce)), "from script");
	// Instance is null lets the class answer, as does a method the script
	// lacks.
	call(t, "run", {}, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(int(call(t, "move", { Vector2() }, ce).get_type()), int(Variant::NIL));
	EXPECT_EQ(ce.error, Variant::CallError::CALL_OK);
	EXPECT_EQ(t->log, (std::vector<std::string>{ "run", "move" }));
	EXPECT_EQ(log, (std::vector<std::string>{ "call add", "call count", "call run" }));
	EXPECT_TRUE(t->has_method("free"));

	// The script's own "free" is never reached.
	ObjectID id = t->get_instance_id();
	call(t, "free", {}, ce);
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	EXPECT_EQ(log.size(), 3u);
}

TEST(ObjectCall, ScriptCallChecksItsFirstArgument) {
	CallTarget *t = memnew(CallTarget);
	MethodBind *bind = ClassDB::get_method("CallTarget", "call");
	ASSERT_NE(bind, nullptr);
	Variant::CallError ce;
	bind->call(t, nullptr, 0, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS);
	EXPECT_EQ(ce.argument, 0);

	Variant name = NodePath("count");
	const Variant *by_name[] = { &name };
	bind->call(t, by_name, 1, ce);
	EXPECT_EQ(ce.error, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT);
	EXPECT_EQ(ce.argument, 0);
	EXPECT_EQ(ce.expected, Variant::STRING);

	Variant text = "add", a = 2, b = 3;
	const Variant *good[] = { &text, &a, &b };
	EXPECT_EQ(int(bind->call(t, good, 3, ce)), 5);
	memdelete(t);
}

// --- Multilevel calls ---

TEST(ObjectCall, MultilevelReportsArgumentErrorsWithFixedTexts) {
	CallTarget *t = memnew(CallTarget);
	struct Case {
		const char *method;
		std::vector<Variant> args;
		std::string explanation;
	};
	const Case cases[] = {
		{ "move", { Dictionary() }, "Error Calling Function: move - Invalid type for argument 0, expected Vector2" },
		{ "add", { 1, 2, 3 }, "Error Calling Function: add - Too many arguments, expected 2" },
		{ "add", { 1 }, "Error Calling Function: add - Too few arguments, expected 2" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.explanation);
		std::vector<const Variant *> ptrs;
		for (const Variant &v : c.args) {
			ptrs.push_back(&v);
		}
		ErrorCapture capture;
		t->call_multilevel(c.method, ptrs.data(), int(ptrs.size()));
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].explanation, c.explanation);
		EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: true");
	}
	EXPECT_TRUE(t->log.empty());

	// A method nobody has is simply skipped.
	ErrorCapture capture;
	multilevel(t, "nope", {});
	EXPECT_TRUE(capture.empty());
	memdelete(t);
}

TEST(ObjectCall, MultilevelReachesScriptAndClassInTheirOrder) {
	CallTarget *t = memnew(CallTarget);
	std::vector<std::string> log;
	attach_script(t, &log);
	t->action = [&]() { log.push_back("class"); };
	t->call_multilevel("run");
	t->call_multilevel_reversed("run", nullptr, 0);
	EXPECT_EQ(log, (std::vector<std::string>{ "multilevel run", "class", "class", "reversed run" }));
	memdelete(t);
}

TEST(ObjectCall, MultilevelFreeRefusalsAndDeletion) {
	Ref<Reference> r = memnew(Reference);
	ErrorCapture capture;
	multilevel(r.ptr(), "free", {});
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Can't 'free' a reference.");
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");

	CallTarget *t = memnew(CallTarget);
	ObjectID id = t->get_instance_id();
	t->action = [&]() { multilevel(t, "free", {}); };
	capture.clear();
	t->call("run");
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].explanation, "Object is locked and can't be freed.");
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed.");

	t->action = nullptr;
	multilevel(t, "free", {});
	EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
}

// --- Deferred calls ---

TEST(ObjectCall, DeferredCallOfAFreedObjectDoesNothing) {
	ScopedMessageQueue queue;
	CallTarget *t = memnew(CallTarget);
	t->call_deferred("run");
	memdelete(t);
	ErrorCapture capture;
	queue->flush();
	EXPECT_TRUE(capture.empty());
}

TEST(ObjectCall, MethodListHasTheClassThenTheScript) {
	CallTarget *t = memnew(CallTarget);
	std::vector<std::string> log;
	TestScriptInstance *si = attach_script(t, &log);
	si->methods["scripted"] = Variant::CallError::CALL_OK;
	List<MethodInfo> methods;
	t->get_method_list(&methods);
	ASSERT_GT(methods.size(), 4);
	EXPECT_EQ(str(methods.front()->get().name), "count");
	EXPECT_EQ(str(methods.back()->get().name), "scripted");

	Array listed = t->call("get_method_list");
	EXPECT_EQ(listed.size(), methods.size());
	EXPECT_EQ(str(Dictionary(listed[0])["name"]), "count");
	memdelete(t);
}

// --- Console dialogs answer through a deferred call ---

namespace {

class DialogListener : public Object {
	ZVCLASS(DialogListener, Object);

public:
	Array answers;
	void on_button(int p_index) { answers.push_back(p_index); }
	void on_text(bool p_ok, const String &p_text) {
		answers.push_back(p_ok);
		answers.push_back(p_text);
	}

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("on_button", "index"), &DialogListener::on_button);
		ClassDB::bind_method(D_METHOD("on_text", "ok", "text"), &DialogListener::on_text);
	}
};

} // namespace

TEST(OSDialog, AnswersArriveAtTheNextFlush) {
	ScopedMessageQueue queue;
	DialogListener *listener = memnew(DialogListener);
	Vector<String> buttons;
	buttons.push_back("Yes");
	buttons.push_back("No");
	ErrorCapture quiet;
	TestOS::get()->set_stdin_lines({ "2\n", "\n" });
	EXPECT_EQ(OS::get_singleton()->dialog_show("T", "D", buttons, listener, "on_button"), OK);
	EXPECT_EQ(OS::get_singleton()->dialog_input_text("T", "D", "partial", listener, "on_text"), OK);
	EXPECT_TRUE(listener->answers.empty());
	queue->flush();
	EXPECT_EQ(str(String(Variant(listener->answers))), "[1, True, partial]");
	memdelete(listener);
}
