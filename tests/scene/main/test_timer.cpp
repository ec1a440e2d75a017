// The Timer node: counting in idle frames or physics steps, repeating and
// one-shot expiry, autostart, pausing, switching the processing, and its
// script interface.

#include "scene/main/timer.h"

#include "core/class_db.h"
#include "scene/scene_fixture.h"
#include "support/error_capture.h"
#include "support/utf8_string.h"

#include <algorithm>

namespace {

class TimerTest : public SceneTest {
protected:
	Timer *timer = nullptr; // outside the tree unless a test adds it

	void SetUp() override {
		SceneTest::SetUp();
		ClassDB::register_class<Timer>();
		timer = memnew(Timer);
		timer->set_name("T");
		watch(timer, "timeout", "timeout");
	}
	void TearDown() override {
		if (!timer->get_parent()) {
			memdelete(timer);
		}
		SceneTest::TearDown();
	}
	size_t timeouts() const { return std::count(log.begin(), log.end(), "timeout"); }
};

} // namespace

TEST_F(TimerTest, StartsStoppedWithAOneSecondIdleCount) {
	EXPECT_FLOAT_EQ(timer->get_wait_time(), 1.0f);
	EXPECT_FALSE(timer->is_one_shot());
	EXPECT_FALSE(timer->has_autostart());
	EXPECT_FALSE(timer->is_paused());
	EXPECT_EQ(timer->get_timer_process_mode(), Timer::TIMER_PROCESS_IDLE);
	EXPECT_EQ(timer->get_time_left(), 0.0f);
	EXPECT_TRUE(timer->is_stopped());
	EXPECT_FALSE(timer->is_processing_internal());
}

// One timeout per step at most; the overshoot carries into the next period.
TEST_F(TimerTest, RepeatingTimerCarriesItsOvershootAndFiresOncePerStep) {
	root->add_child(timer);
	timer->start();
	tree->idle(2.5f);
	EXPECT_EQ(timeouts(), 1u);
	EXPECT_EQ(timer->get_time_left(), 0.0f); // -0.5 stored: still behind
	EXPECT_TRUE(timer->is_stopped());
	tree->idle(0.1f);
	EXPECT_EQ(timeouts(), 2u);
	EXPECT_NEAR(timer->get_time_left(), 0.4, 1e-6);
	EXPECT_FALSE(timer->is_stopped());

	// Exactly zero does not fire; the next step below zero does.
	timer->set_wait_time(0.5f);
	timer->start();
	tree->idle(0.5f);
	EXPECT_EQ(timeouts(), 2u);
	tree->idle(0.125f);
	EXPECT_EQ(timeouts(), 3u);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.375f);
}

// The state is settled before "timeout", so the handler sees it and wins.
TEST_F(TimerTest, OneShotStopsBeforeItsTimeoutAndAHandlerMayRestartIt) {
	timer->set_one_shot(true);
	timer->set_wait_time(0.25f);
	root->add_child(timer);
	timer->start();
	int handled = 0;
	bool stopped_in_handler = false;
	script(timer, { { "_restart", [&](const Variant **, int) {
						 stopped_in_handler = timer->is_stopped() && !timer->is_processing_internal();
						 if (++handled == 1) {
							 timer->start();
						 }
						 return Variant();
					 } } });
	timer->connect("timeout", timer, "_restart");

	tree->idle(0.3f);
	EXPECT_EQ(handled, 1);
	EXPECT_TRUE(stopped_in_handler);
	EXPECT_FALSE(timer->is_stopped()); // restarted by the handler
	tree->idle(0.3f);
	EXPECT_EQ(handled, 2);
	EXPECT_TRUE(timer->is_stopped());
	EXPECT_FALSE(timer->is_processing_internal());
	tree->idle(1.0f);
	EXPECT_EQ(handled, 2);
	EXPECT_EQ(timeouts(), 2u);
}

TEST_F(TimerTest, WaitTimeOfZeroOrLessIsRefusedWithItsExplanation) {
	for (float bad : { 0.0f, -1.0f }) {
		SCOPED_TRACE(bad);
		ErrorCapture capture;
		timer->set_wait_time(bad);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' p_time <= 0 ' is true.");
		EXPECT_EQ(capture.errors[0].explanation, "time should be greater than zero.");
		EXPECT_FLOAT_EQ(timer->get_wait_time(), 1.0f);
	}
	// A countdown under way keeps its time; the new period comes next.
	root->add_child(timer);
	timer->start();
	timer->set_wait_time(3);
	tree->idle(0.5f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.5f);
	tree->idle(0.75f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 2.75f);
}

TEST_F(TimerTest, AutostartStartsOnReadyOnceAndStopCancelsIt) {
	timer->set_autostart(true);
	root->add_child(timer);
	EXPECT_FALSE(timer->has_autostart());
	EXPECT_FALSE(timer->is_stopped());
	EXPECT_TRUE(timer->is_processing_internal());
	// Ready again: no restart.
	tree->idle(0.5f);
	timer->request_ready();
	root->remove_child(timer);
	root->add_child(timer);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.5f);

	Timer *cancelled = memnew(Timer);
	cancelled->set_autostart(true);
	cancelled->stop();
	root->add_child(cancelled);
	EXPECT_TRUE(cancelled->is_stopped());
	EXPECT_FALSE(cancelled->is_processing_internal());
}

TEST_F(TimerTest, StartedOutsideTheTreeCountsFromEntryAndFreezesInPause) {
	timer->start();
	EXPECT_FLOAT_EQ(timer->get_time_left(), 1.0f);
	tree->idle(0.5f);
	root->add_child(timer);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 1.0f);
	tree->idle(0.25f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.75f);

	tree->set_pause(true);
	tree->idle(0.25f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.75f);
	tree->set_pause(false);

	timer->set_paused(true);
	EXPECT_FALSE(timer->is_processing_internal());
	tree->idle(0.25f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.75f);
	timer->set_paused(true); // same value: nothing
	EXPECT_TRUE(timer->is_paused());
	timer->set_paused(false);
	EXPECT_TRUE(timer->is_processing_internal());
	tree->idle(0.25f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.5f);
}

TEST_F(TimerTest, SwitchingTheProcessModeCarriesTheCountdownOver) {
	root->add_child(timer);
	timer->start();
	tree->idle(0.25f);
	timer->set_timer_process_mode(Timer::TIMER_PROCESS_PHYSICS);
	EXPECT_FALSE(timer->is_processing_internal());
	EXPECT_TRUE(timer->is_physics_processing_internal());
	tree->idle(0.25f); // idle frames no longer count
	tree->iteration(0.125f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.625f);

	// Paused: nothing moves, and unpausing turns on the new mode's processing.
	timer->set_paused(true);
	timer->set_timer_process_mode(Timer::TIMER_PROCESS_IDLE);
	EXPECT_FALSE(timer->is_processing_internal());
	EXPECT_FALSE(timer->is_physics_processing_internal());
	timer->set_paused(false);
	EXPECT_TRUE(timer->is_processing_internal());
	EXPECT_FALSE(timer->is_physics_processing_internal());
	tree->idle(0.125f);
	EXPECT_FLOAT_EQ(timer->get_time_left(), 0.5f);

	// A mode outside the two is refused, so the timer never counts in both
	// or neither processing.
	for (int bad : { -1, 2 }) {
		ErrorCapture capture;
		timer->set_timer_process_mode(Timer::TimerProcessMode(bad));
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_mode=" + std::to_string(bad) + " out of size (2=2)" });
		EXPECT_EQ(timer->get_timer_process_mode(), Timer::TIMER_PROCESS_IDLE);
	}
	timer->set("process_mode", 5);
	EXPECT_EQ(timer->get_timer_process_mode(), Timer::TIMER_PROCESS_IDLE);
	EXPECT_TRUE(timer->is_processing_internal());
}

TEST_F(TimerTest, ScriptInterface) {
	struct Method {
		const char *name;
		std::vector<std::string> args;
		bool is_const;
	};
	const Method methods[] = {
		{ "set_wait_time", { "time_sec" }, false },
		{ "get_wait_time", {}, true },
		{ "set_one_shot", { "enable" }, false },
		{ "is_one_shot", {}, true },
		{ "set_autostart", { "enable" }, false },
		{ "has_autostart", {}, true },
		{ "start", {}, false },
		{ "stop", {}, false },
		{ "set_paused", { "paused" }, false },
		{ "is_paused", {}, true },
		{ "is_stopped", {}, true },
		{ "get_time_left", {}, true },
		{ "set_timer_process_mode", { "mode" }, false },
		{ "get_timer_process_mode", {}, true },
	};
	List<MethodInfo> bound;
	ClassDB::get_method_list("Timer", &bound, true);
	ASSERT_EQ(bound.size(), int(sizeof(methods) / sizeof(methods[0])));
	int i = 0;
	for (const List<MethodInfo>::Element *E = bound.front(); E; E = E->next(), i++) {
		const Method &m = methods[i];
		SCOPED_TRACE(m.name);
		EXPECT_EQ(str(E->get().name), m.name);
		std::vector<std::string> args;
		for (const List<PropertyInfo>::Element *A = E->get().arguments.front(); A; A = A->next()) {
			args.push_back(str(A->get().name));
		}
		EXPECT_EQ(args, m.args);
		EXPECT_EQ(bool(E->get().flags & METHOD_FLAG_CONST), m.is_const);
		EXPECT_TRUE(E->get().default_arguments.empty());
	}
	MethodBind *set_mode = ClassDB::get_method("Timer", "set_timer_process_mode");
	ASSERT_NE(set_mode, nullptr);
	EXPECT_EQ(set_mode->get_argument_type(0), Variant::INT);

	struct Prop {
		const char *name;
		Variant::Type type;
		PropertyHint hint;
		const char *hint_string;
		uint32_t usage;
	};
	const Prop props[] = {
		{ "process_mode", Variant::INT, PROPERTY_HINT_ENUM, "Physics,Idle", PROPERTY_USAGE_DEFAULT },
		{ "wait_time", Variant::REAL, PROPERTY_HINT_EXP_RANGE, "0.01,4096,0.01", PROPERTY_USAGE_DEFAULT },
		{ "one_shot", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "autostart", Variant::BOOL, PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT },
		{ "paused", Variant::BOOL, PROPERTY_HINT_NONE, "", 0 },
		{ "time_left", Variant::REAL, PROPERTY_HINT_NONE, "", 0 },
	};
	List<PropertyInfo> list;
	ClassDB::get_property_list("Timer", &list, true);
	ASSERT_EQ(list.size(), int(sizeof(props) / sizeof(props[0])));
	i = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		const Prop &p = props[i];
		SCOPED_TRACE(p.name);
		EXPECT_EQ(str(E->get().name), p.name);
		EXPECT_EQ(E->get().type, p.type);
		EXPECT_EQ(E->get().hint, p.hint);
		EXPECT_EQ(str(E->get().hint_string), p.hint_string);
		EXPECT_EQ(E->get().usage, p.usage);
	}
	EXPECT_TRUE(ClassDB::has_signal("Timer", "timeout"));
	bool valid = false;
	EXPECT_EQ(int(ClassDB::get_integer_constant("Timer", "TIMER_PROCESS_IDLE", &valid)), 1);
	EXPECT_TRUE(valid);
	EXPECT_EQ(str(ClassDB::get_integer_constant_enum("Timer", "TIMER_PROCESS_PHYSICS", true)), "TimerProcessMode");

	// "time_left" has no setter.
	timer->set("time_left", 5.0);
	EXPECT_TRUE(timer->is_stopped());
}
