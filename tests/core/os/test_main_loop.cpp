#include "core/os/main_loop.h"

#include "core/class_db.h"
#include "core/os/input_event.h"

#include "core/core_fixture.h"
#include "core/script_fakes.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

class MainLoopTest : public testing::Test {
protected:
	FakeLanguage language;
	Ref<FakeScript> script;
	MainLoop *loop = nullptr;

	void SetUp() override {
		script = Ref<FakeScript>(memnew(FakeScript(&language)));
		loop = memnew(MainLoop);
	}
	void TearDown() override { memdelete(loop); }

	// Gives the loop the script and starts it; the instance the script made.
	FakeInstance *start() {
		loop->set_init_script(script);
		loop->init();
		return script->last_instance;
	}
};

} // namespace

TEST_F(MainLoopTest, WithoutAScriptEverythingIsQuiet) {
	ErrorCapture capture;
	loop->init();
	EXPECT_FALSE(loop->iteration(0.016f));
	EXPECT_FALSE(loop->idle(0.016f));
	loop->input_text("a");
	loop->drop_files(Vector<String>(), 0);
	loop->finish();
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	EXPECT_TRUE(capture.empty());
}

TEST_F(MainLoopTest, InitAttachesTheInitScriptAndCallsInitialize) {
	FakeInstance *si = start();
	ASSERT_NE(si, nullptr);
	EXPECT_EQ(loop->get_script_instance(), si);
	EXPECT_EQ(si->owner, loop);
	EXPECT_EQ(si->calls, std::vector<std::string>({ "_initialize(0)" }));
}

TEST_F(MainLoopTest, IterationEndsTheLoopWhenTheScriptSaysSo) {
	int count = 0;
	script->methods["_iteration"] = [&count](const Variant **p_args, int) {
		count++;
		return count == 3;
	};
	FakeInstance *si = start();
	EXPECT_FALSE(loop->iteration(0.5f));
	EXPECT_FALSE(loop->iteration(0.5f));
	EXPECT_TRUE(loop->iteration(0.5f));
	EXPECT_EQ(si->last_args, std::vector<Variant>({ 0.5 }));
	// "_idle" is missing: Nil reads as false, without a report.
	ErrorCapture capture;
	EXPECT_FALSE(loop->idle(0.25f));
	EXPECT_TRUE(capture.empty());
}

TEST_F(MainLoopTest, IdleAnswersWithTheTruthOfTheResult) {
	struct Case {
		Variant result;
		bool expected;
	};
	const Case cases[] = { { true, true }, { 1, true }, { "x", true }, { 0, false }, { "", false }, { Variant(), false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(str(c.result));
		script->methods["_idle"] = [&c](const Variant **, int) { return c.result; };
		FakeInstance *si = start();
		EXPECT_EQ(loop->idle(0.1f), c.expected);
		loop->finish();
		ASSERT_EQ(loop->get_script_instance(), nullptr);
		EXPECT_NE(si, nullptr);
	}
}

TEST_F(MainLoopTest, FinishCallsFinalizeBeforeDetaching) {
	bool destroyed = false;
	bool attached_during_finalize = false;
	script->methods["_finalize"] = [&](const Variant **, int) {
		attached_during_finalize = loop->get_script_instance() != nullptr && !destroyed;
		return Variant();
	};
	FakeInstance *si = start();
	si->destroyed = &destroyed;
	loop->finish();
	EXPECT_TRUE(attached_during_finalize);
	EXPECT_TRUE(destroyed);
	EXPECT_EQ(loop->get_script_instance(), nullptr);
	EXPECT_TRUE(loop->get_script().is_null());
}

TEST_F(MainLoopTest, EventsTextAndFilesReachTheScript) {
	FakeInstance *si = start();
	Ref<InputEventKey> key;
	key.instance();
	loop->input_event(key);
	EXPECT_EQ(si->last_args, std::vector<Variant>({ Variant(key) }));
	loop->input_text("hello");
	EXPECT_EQ(si->last_args, std::vector<Variant>({ Variant("hello") }));

	Vector<String> files;
	files.push_back("/tmp/a.png");
	files.push_back("/tmp/b.png");
	loop->drop_files(files, 1);
	ASSERT_EQ(si->last_args.size(), 2u);
	EXPECT_EQ(si->last_args[0].get_type(), Variant::POOL_STRING_ARRAY);
	PoolStringArray paths = si->last_args[0];
	ASSERT_EQ(paths.size(), 2);
	EXPECT_EQ(paths[1], "/tmp/b.png");
	EXPECT_EQ(si->last_args[1], Variant(1));

	EXPECT_EQ(si->calls, std::vector<std::string>({ "_initialize(0)", "_input_event(1)", "_input_text(1)", "_drop_files(2)" }));
}

TEST_F(MainLoopTest, ScriptCallsReachTheOverride) {
	class QuitAtOnce : public MainLoop {
	public:
		bool iteration(float p_time) override { return true; }
	};
	MainLoop *derived = memnew(QuitAtOnce);
	EXPECT_EQ(derived->call("iteration", 0.1), Variant(true));
	EXPECT_EQ(loop->call("iteration", 0.1), Variant(false));
	memdelete(derived);

	bool valid = false;
	EXPECT_EQ(int(loop->get("NOTIFICATION_TRANSLATION_CHANGED", &valid)), 90);
	EXPECT_TRUE(valid);
	EXPECT_FALSE(ClassDB::has_method("MainLoop", "drop_files"));
	EXPECT_FALSE(ClassDB::has_method("MainLoop", "set_init_script"));
}
