// Deferred deletion and the scene-change plumbing.

#include "core/io/resource_loader.h"
#include "scene/resources/packed_scene.h"
#include "scene/scene_fixture.h"
#include "support/error_capture.h"

#include <algorithm>

void register_scene_tree_class(); // test_scene_tree_loop.cpp

namespace {

// Serves resources kept in memory under "res://*.mem" paths.
class MemoryLoader : public ResourceFormatLoader {
public:
	Map<String, RES> files;

	RES load(const String &p_path, const String &p_original_path, Error *r_error) override {
		if (!files.has(p_path)) {
			if (r_error) {
				*r_error = ERR_FILE_NOT_FOUND;
			}
			return RES();
		}
		if (r_error) {
			*r_error = OK;
		}
		return files[p_path];
	}
	void get_recognized_extensions(List<String> *p_extensions) const override { p_extensions->push_back("mem"); }
	bool handles_type(const String &p_type) const override { return true; }
	String get_resource_type(const String &p_path) const override { return ""; }
};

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

class SceneTreeSceneFiles : public SceneTreeSceneChange {
protected:
	MemoryLoader loader;

	void SetUp() override {
		SceneTreeSceneChange::SetUp();
		ResourceLoader::add_resource_format_loader(&loader, true);
	}
	void TearDown() override {
		ResourceLoader::remove_resource_format_loader(&loader);
		loader.files.clear();
		SceneTreeSceneChange::TearDown();
	}
	// A packed one-node scene named p_name, served at p_path.
	Ref<PackedScene> serve_scene(const String &p_path, const char *p_name) {
		Node *n = memnew(Node);
		n->set_name(p_name);
		Ref<PackedScene> packed;
		packed.instance();
		EXPECT_EQ(OK, packed->pack(n));
		memdelete(n);
		packed->set_path(p_path);
		loader.files[p_path] = packed;
		return packed;
	}
};

TEST_F(SceneTreeSceneFiles, ChangeSceneLoadsInstancesAndSwitchesAtTheNextFlush) {
	serve_scene("res://a.mem", "a");
	LogNode *old_scene = add(root, "old");
	tree->set_current_scene(old_scene);

	EXPECT_EQ(OK, tree->change_scene("res://a.mem"));
	EXPECT_EQ(old_scene, tree->get_current_scene());
	log.clear();
	queue->flush();
	EXPECT_EQ(1, std::count(log.begin(), log.end(), "old exit"));
	Node *now = tree->get_current_scene();
	ASSERT_NE(nullptr, now);
	EXPECT_EQ("a", String(now->get_name()));
	EXPECT_EQ(root, now->get_parent());
	EXPECT_EQ("res://a.mem", now->get_filename());
	EXPECT_EQ(1, root->get_child_count());

	// Reloading gives a new instance of the same file in its place.
	EXPECT_EQ(OK, tree->reload_current_scene());
	queue->flush();
	ASSERT_NE(nullptr, tree->get_current_scene());
	EXPECT_EQ("res://a.mem", tree->get_current_scene()->get_filename());
	EXPECT_EQ(1, root->get_child_count());
}

TEST_F(SceneTreeSceneFiles, FailedChangesKeepTheCurrentScene) {
	loader.files["res://not_a_scene.mem"] = RES(memnew(Resource));
	Ref<PackedScene> empty;
	empty.instance();
	LogNode *scene = add(root, "scene");
	tree->set_current_scene(scene);

	const char *paths[] = { "res://missing.mem", "res://not_a_scene.mem" };
	for (const char *path : paths) {
		SCOPED_TRACE(path);
		ErrorCapture capture;
		EXPECT_EQ(ERR_CANT_OPEN, tree->change_scene(path));
		for (const auto &e : capture.errors) {
			EXPECT_NE("scene/main/scene_tree.cpp", e.file) << e.text;
		}
	}
	{
		ErrorCapture capture;
		EXPECT_EQ(ERR_CANT_CREATE, tree->change_scene_to(empty));
		ASSERT_FALSE(capture.errors.empty());
		EXPECT_EQ("Condition ' !new_scene ' is true. returned: ERR_CANT_CREATE", capture.errors.back().text);
	}
	queue->flush();
	EXPECT_EQ(scene, tree->get_current_scene());
	EXPECT_EQ(1, root->get_child_count());

	// A scene without a file cannot be loaded again.
	EXPECT_EQ(ERR_CANT_OPEN, tree->reload_current_scene());
	queue->flush();
	EXPECT_EQ(scene, tree->get_current_scene());
}

} // namespace
