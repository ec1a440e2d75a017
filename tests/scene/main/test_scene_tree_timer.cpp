// One-shot timers counted in idle frames.

#include "scene/scene_fixture.h"

void register_scene_tree_class(); // test_scene_tree_loop.cpp

namespace {

class SceneTreeTimers : public SceneTest {
protected:
	void SetUp() override {
		register_scene_tree_class();
		SceneTest::SetUp();
	}
};

TEST_F(SceneTreeTimers, FireOnceBelowZeroInCreationOrder) {
	Ref<SceneTreeTimer> zero = tree->create_timer(0);
	Ref<SceneTreeTimer> later = tree->create_timer(0.05f);
	watch(zero.ptr(), "timeout", "zero");
	watch(later.ptr(), "timeout", "later");

	tree->idle(0); // 0 - 0 is not below zero
	EXPECT_TRUE(log.empty());
	tree->idle(0.1f);
	EXPECT_EQ((EventLog{ "zero", "later" }), log);
	EXPECT_LT(zero->get_time_left(), 0);
	EXPECT_FLOAT_EQ(-0.05f, later->get_time_left());

	tree->idle(0.1f);
	EXPECT_EQ(2u, log.size());
	EXPECT_FLOAT_EQ(-0.05f, later->get_time_left());
}

TEST_F(SceneTreeTimers, PausedTreeHoldsTimersThatDoNotProcessInPause) {
	Ref<SceneTreeTimer> held = tree->create_timer(1, false);
	Ref<SceneTreeTimer> running = tree->create_timer(1, true);
	tree->set_pause(true);
	tree->idle(0.25f);
	EXPECT_FLOAT_EQ(1.0f, held->get_time_left());
	EXPECT_FLOAT_EQ(0.75f, running->get_time_left());
	tree->set_pause(false);
	tree->idle(0.25f);
	EXPECT_FLOAT_EQ(0.75f, held->get_time_left());
}

} // namespace
