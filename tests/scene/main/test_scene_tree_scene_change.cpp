// Deferred deletion and the scene-change plumbing.

#include "scene/scene_fixture.h"
#include "support/error_capture.h"

#include <algorithm>

void register_scene_tree_class(); // test_scene_tree_loop.cpp

namespace {

class SceneTreeSceneChange : public SceneTest {
protected:
	void SetUp() override {
		register_scene_tree_class();
		SceneTest::SetUp();
	}
};

TEST_F(SceneTreeSceneChange, DeletionByIdOnceAndNeverOfReferences) {
	LogNode *n = add(root, "n");
	tree->queue_delete(n);
	tree->queue_delete(n);
	EXPECT_TRUE(n->is_queued_for_deletion());
	log.clear();
	ErrorCapture capture;
	tree->idle(0.1f);
	EXPECT_EQ(1, std::count(log.begin(), log.end(), "n exit"));
	EXPECT_TRUE(capture.errors.empty());

	// A reference held elsewhere must not be freed under its holders.
	Ref<Reference> held;
	held.instance();
	tree->queue_delete(held.ptr());
	ASSERT_EQ(1u, capture.errors.size());
	EXPECT_EQ("Condition ' Object::cast_to<Reference>(p_object) ' is true.", capture.errors[0].text);
	EXPECT_FALSE(held->is_queued_for_deletion());
	tree->idle(0.1f);
	EXPECT_EQ(1, held->reference_get_count());
}

TEST_F(SceneTreeSceneChange, EmptySceneChangeDeletesTheCurrentSceneAtTheNextFlush) {
	LogNode *scene = add(root, "scene");
	tree->set_current_scene(scene);
	EXPECT_EQ(scene, tree->get_current_scene());

	// What change_scene_to queues for an empty packed scene: a null node.
	tree->call_deferred("_change_scene", (Object *)nullptr);
	EXPECT_EQ(scene, tree->get_current_scene());
	queue->flush();
	EXPECT_EQ(nullptr, tree->get_current_scene());
	EXPECT_EQ(0, root->get_child_count());

	ErrorCapture capture;
	EXPECT_EQ(ERR_UNCONFIGURED, tree->reload_current_scene());
	ASSERT_EQ(1u, capture.errors.size());
	EXPECT_EQ("Condition ' !current_scene ' is true. returned: ERR_UNCONFIGURED", capture.errors[0].text);

	LogNode *stray = make("stray");
	tree->set_current_scene(stray);
	EXPECT_EQ("Condition ' p_scene && p_scene->get_parent() != root ' is true.", capture.errors.back().text);
	memdelete(stray);
}

} // namespace
