#include "core/undo_redo.h"

#include "core/class_db.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The test OS with a millisecond clock the test sets. It stands in for the
// program's OS while it lives and puts that one back afterwards.
class ClockOS : public TestOS {
	OS *previous;

public:
	uint64_t usec = 0;

	void set_msec(uint64_t p_msec) { usec = p_msec * 1000; }
	uint64_t get_ticks_usec() const override { return usec; }

	explicit ClockOS(OS *p_previous) :
			previous(p_previous) {}
	~ClockOS() { singleton = previous; }
};

// Records every value x takes and every call of "record".
class UndoTarget : public Object {
	ZVCLASS(UndoTarget, Object);

	int x = 0;

protected:
	static void _bind_methods() {
		ClassDB::bind_method(D_METHOD("set_x", "x"), &UndoTarget::set_x);
		ClassDB::bind_method(D_METHOD("get_x"), &UndoTarget::get_x);
		ADD_PROPERTY(PropertyInfo(Variant::INT, "x"), "set_x", "get_x");
		ClassDB::bind_vararg_method(METHOD_FLAGS_DEFAULT, "record", &UndoTarget::record);
		ClassDB::bind_method(D_METHOD("clear_history_of", "undo_redo"), &UndoTarget::clear_history_of);
	}

public:
	std::vector<int> x_history;
	std::vector<int> argument_counts;

	void set_x(int p_x) {
		x = p_x;
		x_history.push_back(p_x);
	}
	int get_x() const { return x; }

	Variant record(const Variant **p_args, int p_argcount, Variant::CallError &r_error) {
		argument_counts.push_back(p_argcount);
		r_error.error = Variant::CallError::CALL_OK;
		return Variant();
	}

	void clear_history_of(Object *p_undo_redo) { Object::cast_to<UndoRedo>(p_undo_redo)->clear_history(); }
};

// Counts its deletions, to see which objects the history lets go.
int counted_deletions = 0;

class UndoCounted : public Reference {
	ZVCLASS(UndoCounted, Reference);

public:
	~UndoCounted() { counted_deletions++; }
};

class UndoRedoTest : public testing::Test {
protected:
	ClockOS *clock = nullptr;
	UndoRedo *ur = nullptr;
	UndoTarget *target = nullptr;

	void SetUp() override {
		ClassDB::register_class<UndoTarget>();
		ClassDB::register_class<UndoRedo>();
		clock = new ClockOS(OS::get_singleton());
		clock->set_msec(10000);
		ur = memnew(UndoRedo);
		target = memnew(UndoTarget);
	}
	void TearDown() override {
		memdelete(ur);
		if (target) {
			memdelete(target);
		}
		delete clock;
	}

	// One action setting x to p_do, undone by setting it to p_undo.
	void set_x_action(const String &p_name, int p_do, int p_undo, UndoRedo::MergeMode p_mode = UndoRedo::MERGE_DISABLE) {
		ur->create_action(p_name, p_mode);
		ur->add_do_method(target, "set_x", p_do);
		ur->add_undo_method(target, "set_x", p_undo);
		ur->commit_action();
	}

	Variant script_call(const char *p_method, const std::vector<Variant> &p_args, Variant::CallError &r_error) {
		std::vector<const Variant *> ptrs;
		for (const Variant &v : p_args) {
			ptrs.push_back(&v);
		}
		return ur->call(p_method, ptrs.data(), int(ptrs.size()), r_error);
	}
};

} // namespace

TEST_F(UndoRedoTest, NewInstanceHasEmptyHistory) {
	EXPECT_EQ(ur->get_version(), 1u);
	EXPECT_EQ(ur->get_current_action_name(), "");
	ErrorCapture capture;
	ur->undo();
	ur->redo();
	EXPECT_EQ(ur->get_version(), 1u);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(UndoRedoTest, CommitUndoAndRedo) {
	ur->create_action("A");
	ur->add_do_property(target, "x", 1);
	ur->add_undo_property(target, "x", 0);
	ur->commit_action();
	EXPECT_EQ(target->get_x(), 1);
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(ur->get_current_action_name(), "A");

	ur->undo();
	EXPECT_EQ(target->get_x(), 0);
	EXPECT_EQ(ur->get_version(), 1u);
	EXPECT_EQ(ur->get_current_action_name(), "");

	ur->redo();
	EXPECT_EQ(target->get_x(), 1);
	EXPECT_EQ(ur->get_version(), 2u);
}

TEST_F(UndoRedoTest, NestedActionsRunAsOne) {
	ur->create_action("A");
	ur->create_action("B");
	ur->add_do_method(target, "set_x", 1);
	ur->commit_action();
	EXPECT_EQ(target->get_x(), 0);
	ur->add_do_method(target, "set_x", 2);
	ur->commit_action();
	EXPECT_EQ(target->x_history, (std::vector<int>{ 1, 2 }));
	EXPECT_EQ(ur->get_current_action_name(), "A");
}

TEST_F(UndoRedoTest, MergeEndsKeepsFirstUndoAndLastDo) {
	set_x_action("M", 1, 0, UndoRedo::MERGE_ENDS);
	clock->set_msec(10100);
	target->x_history.clear();
	set_x_action("M", 2, 1, UndoRedo::MERGE_ENDS);
	EXPECT_EQ(target->x_history, (std::vector<int>{ 2 }));

	ur->undo();
	EXPECT_EQ(target->get_x(), 0);
	// One action only: nothing is left to undo.
	EXPECT_EQ(ur->get_current_action_name(), "");
	uint64_t version = ur->get_version();
	ur->undo();
	EXPECT_EQ(ur->get_version(), version);
}

TEST_F(UndoRedoTest, MergeAllUndoesLaterStepsFirst) {
	set_x_action("M", 1, 0, UndoRedo::MERGE_ALL);
	clock->set_msec(10100);
	target->x_history.clear();
	set_x_action("M", 2, 1, UndoRedo::MERGE_ALL);
	EXPECT_EQ(target->x_history, (std::vector<int>{ 1, 2 }));

	target->x_history.clear();
	ur->undo();
	EXPECT_EQ(target->x_history, (std::vector<int>{ 1, 0 }));
	EXPECT_EQ(target->get_x(), 0);
}

TEST_F(UndoRedoTest, MergeWindowIsEightHundredMillisecondsFromLastTick) {
	set_x_action("A", 1, 0, UndoRedo::MERGE_ENDS);
	clock->set_msec(10799);
	set_x_action("A", 2, 1, UndoRedo::MERGE_ENDS); // merges; the window restarts
	clock->set_msec(11599);
	set_x_action("A", 3, 2, UndoRedo::MERGE_ENDS); // 800 ms: a new action
	ur->undo();
	EXPECT_EQ(ur->get_current_action_name(), "A");
	ur->undo();
	EXPECT_EQ(ur->get_current_action_name(), "");
	EXPECT_EQ(target->get_x(), 0);
}

TEST_F(UndoRedoTest, OtherNameOrDisabledModeAppends) {
	set_x_action("A", 1, 0, UndoRedo::MERGE_ALL);
	set_x_action("B", 2, 1, UndoRedo::MERGE_ALL);
	set_x_action("B", 3, 2, UndoRedo::MERGE_DISABLE);
	ur->undo();
	EXPECT_EQ(ur->get_current_action_name(), "B");
	ur->undo();
	EXPECT_EQ(ur->get_current_action_name(), "A");
}

TEST_F(UndoRedoTest, AddOutsideActionIsRefused) {
	ErrorCapture capture;
	ur->add_do_method(target, "set_x", 1);
	ur->add_undo_method(target, "set_x", 1);
	ur->add_do_property(target, "x", 1);
	ur->add_undo_property(target, "x", 1);
	ur->add_do_reference(target);
	ur->add_undo_reference(target);
	ASSERT_EQ(capture.errors.size(), 6u);
	for (const CapturedError &e : capture.errors) {
		EXPECT_EQ(e.text, "Condition ' action_level <= 0 ' is true.");
		EXPECT_EQ(e.file, "core/undo_redo.cpp");
	}
	EXPECT_EQ(capture.errors[0].function, "add_do_method");

	ur->create_action("Empty");
	ur->commit_action();
	ur->undo();
	EXPECT_TRUE(target->x_history.empty());
}

TEST_F(UndoRedoTest, MisuseIsReported) {
	ErrorCapture capture;
	ur->create_action("A");
	ur->add_do_method(nullptr, "set_x", 1);
	EXPECT_EQ(ur->get_current_action_name(), "");
	ur->undo();
	ur->redo();
	ur->clear_history();
	ur->commit_action();
	ur->commit_action();
	std::vector<std::string> expected = {
		"Condition ' p_object == __null ' is true.",
		"Condition ' action_level > 0 ' is true. returned: \"\"",
		"Condition ' action_level > 0 ' is true.",
		"Condition ' action_level > 0 ' is true.",
		"Condition ' action_level > 0 ' is true.",
		"Condition ' action_level <= 0 ' is true.",
	};
	EXPECT_EQ(capture.texts(), expected);
}

TEST_F(UndoRedoTest, FreedTargetEmptiesTheHistory) {
	set_x_action("A", 1, 0);
	set_x_action("B", 2, 1);
	memdelete(target);
	target = nullptr;

	ErrorCapture capture;
	ur->undo();
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !obj ' is true.");
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(ur->get_current_action_name(), "");
	ur->redo();
	ur->undo();
	EXPECT_EQ(ur->get_version(), 2u);

	// The empty history takes new actions as usual.
	target = memnew(UndoTarget);
	set_x_action("C", 5, 4);
	EXPECT_EQ(ur->get_current_action_name(), "C");
}

TEST_F(UndoRedoTest, ScriptAddMethodChecksItsArguments) {
	struct Case {
		const char *name;
		std::vector<Variant> args;
		Variant::CallError::Error error;
		int argument;
		Variant::Type expected;
	};
	const Case cases[] = {
		{ "one argument", { Variant(target) }, Variant::CallError::CALL_ERROR_TOO_FEW_ARGUMENTS, 0, Variant::NIL },
		{ "number first", { Variant(1), Variant("set_x") }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 0, Variant::OBJECT },
		{ "number as method", { Variant(target), Variant(1) }, Variant::CallError::CALL_ERROR_INVALID_ARGUMENT, 1, Variant::STRING },
	};
	ur->create_action("A");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Variant::CallError error;
		script_call("add_do_method", c.args, error);
		EXPECT_EQ(error.error, c.error);
		EXPECT_EQ(error.argument, c.argument);
		if (c.error == Variant::CallError::CALL_ERROR_INVALID_ARGUMENT) {
			EXPECT_EQ(error.expected, c.expected);
		}
	}
	Variant::CallError error;
	script_call("add_do_method", { Variant(target), Variant("record"), 1, 2, 3, 4, 5, 6, 7 }, error);
	EXPECT_EQ(error.error, Variant::CallError::CALL_OK);
	script_call("add_do_method", { Variant(target), Variant("record"), 3, Variant(), 7 }, error);
	ur->commit_action();
	// Five at most are kept; a call stops at the first Nil.
	EXPECT_EQ(target->argument_counts, (std::vector<int>{ 5, 1 }));
}

TEST_F(UndoRedoTest, ClearHistoryKeepsVersion) {
	set_x_action("A", 1, 0);
	set_x_action("B", 2, 1);
	ur->undo();
	ur->clear_history();
	EXPECT_EQ(ur->get_version(), 2u);
	EXPECT_EQ(ur->get_current_action_name(), "");
	ur->redo();
	EXPECT_EQ(target->get_x(), 1);
}

TEST_F(UndoRedoTest, DiscardedRedoDeletesItsObjects) {
	UndoTarget *made = memnew(UndoTarget);
	ur->create_action("Make");
	ur->add_do_reference(made);
	ur->commit_action();
	ur->undo();
	uint64_t version_before = ur->get_version();
	set_x_action("Other", 1, 0);
	EXPECT_FALSE(ObjectDB::instance_validate(made));
	EXPECT_EQ(ur->get_version(), version_before + 1);
}

TEST_F(UndoRedoTest, CountedObjectsAreReleasedNotDeleted) {
	counted_deletions = 0;
	Ref<UndoCounted> kept;
	kept.instance();
	UndoCounted *owned = memnew(UndoCounted);

	ur->create_action("Make");
	ur->add_do_reference(kept.ptr());
	ur->add_do_reference(owned);
	ur->commit_action();
	ur->undo();
	set_x_action("Other", 1, 0);
	// The history's own object went; the one held elsewhere stayed.
	EXPECT_EQ(counted_deletions, 1);
	EXPECT_EQ(kept->reference_get_count(), 1);
}

TEST_F(UndoRedoTest, MergeEndsIgnoresUndoFormsButTakesDoReference) {
	set_x_action("M", 1, 0, UndoRedo::MERGE_ENDS);
	UndoTarget *made = memnew(UndoTarget);
	ErrorCapture capture;
	ur->create_action("M", UndoRedo::MERGE_ENDS);
	ur->add_undo_property(target, "x", 5);
	ur->add_undo_reference(target);
	ur->add_do_reference(made);
	ur->commit_action();
	EXPECT_TRUE(capture.errors.empty());
	ur->undo();
	EXPECT_EQ(target->get_x(), 0);
	ur->clear_history();
	EXPECT_FALSE(ObjectDB::instance_validate(made));
}

TEST_F(UndoRedoTest, CallbacksSeeEveryStep) {
	struct Seen {
		std::vector<std::string> commits;
		int methods = 0;
		int properties = 0;
	} seen;
	ur->set_commit_notify_callback([](void *p_ud, const String &p_name) { static_cast<Seen *>(p_ud)->commits.push_back(p_name.utf8().get_data()); }, &seen);
	ur->set_method_notify_callback([](void *p_ud, Object *, const StringName &, VARIANT_ARG_LIST) { static_cast<Seen *>(p_ud)->methods++; }, &seen);
	ur->set_property_notify_callback([](void *p_ud, Object *, const StringName &, const Variant &) { static_cast<Seen *>(p_ud)->properties++; }, &seen);

	set_x_action("M", 1, 0, UndoRedo::MERGE_ALL);
	clock->set_msec(10001);
	ur->create_action("M", UndoRedo::MERGE_ALL);
	ur->add_do_property(target, "x", 2);
	ur->commit_action();
	EXPECT_EQ(seen.commits, (std::vector<std::string>{ "M", "M" }));
	EXPECT_EQ(seen.methods, 2);
	EXPECT_EQ(seen.properties, 1);

	ur->set_commit_notify_callback(nullptr, nullptr);
	set_x_action("N", 1, 0);
	EXPECT_EQ(seen.commits.size(), 2u);
}

TEST_F(UndoRedoTest, CallThatClearsHistoryStopsTheList) {
	ur->create_action("A");
	ur->add_do_method(target, "clear_history_of", ur);
	ur->add_do_method(target, "set_x", 1);
	ur->commit_action();
	EXPECT_TRUE(target->x_history.empty());
	EXPECT_EQ(ur->get_current_action_name(), "");
}

TEST_F(UndoRedoTest, DestructorLetsOwnedObjectsGo) {
	UndoTarget *removed = memnew(UndoTarget);
	ur->create_action("Remove");
	ur->add_undo_reference(removed);
	ur->commit_action();
	memdelete(ur);
	ur = memnew(UndoRedo);
	EXPECT_FALSE(ObjectDB::instance_validate(removed));
}
