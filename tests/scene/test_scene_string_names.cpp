#include "scene/scene_string_names.h"

#include <gtest/gtest.h>

namespace {

class SceneStringNamesTest : public testing::Test {
protected:
	void SetUp() override { SceneStringNames::create(); }
	void TearDown() override { SceneStringNames::free(); }
};

} // namespace

TEST_F(SceneStringNamesTest, EntriesAreTheInternedNames) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	ASSERT_NE(sn, nullptr);
	EXPECT_NE(sn->draw, sn->_draw);
	EXPECT_EQ(sn->tree_entered, StringName("tree_entered"));
	struct Case {
		const StringName &name;
		const char *text;
	};
	const Case cases[] = {
		{ sn->dot, "." },
		{ sn->doubledot, ".." },
		{ sn->shader_unshaded, "shader/unshaded" },
		{ sn->shader_shading_mode, "shader/shading_mode" },
		{ sn->playback_speed, "playback/speed" },
		{ sn->playback_active, "playback/active" },
		{ sn->speed, "speed" },
		{ sn->default_name, "default" },
		{ sn->node_configuration_warning_changed, "node_configuration_warning_changed" },
		{ sn->_mesh_changed, "_mesh_changed" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		EXPECT_EQ(c.name, StringName(c.text));
	}
}

TEST_F(SceneStringNamesTest, MaterialNamesHaveNoLeadingZeros) {
	const SceneStringNames *sn = SceneStringNames::get_singleton();
	EXPECT_EQ(sn->material_names[0], StringName("material/0"));
	EXPECT_EQ(sn->material_names[7], StringName("material/7"));
	EXPECT_EQ(sn->material_names[10], StringName("material/10"));
	EXPECT_EQ(sn->material_names[31], StringName("material/31"));
	EXPECT_EQ(int(sizeof(sn->material_names) / sizeof(sn->material_names[0])), 32);
}

TEST_F(SceneStringNamesTest, ParentPathIsRelativeDoubleDot) {
	const NodePath &p = SceneStringNames::get_singleton()->parent_path;
	EXPECT_FALSE(p.is_absolute());
	EXPECT_FALSE(p.is_empty());
	ASSERT_EQ(p.get_name_count(), 1);
	EXPECT_EQ(p.get_name(0), StringName(".."));
}

TEST(SceneStringNames, CopiesOutliveTheTable) {
	EXPECT_EQ(SceneStringNames::get_singleton(), nullptr);
	SceneStringNames::create();
	StringName kept = SceneStringNames::get_singleton()->visibility_changed;
	SceneStringNames::free();
	EXPECT_EQ(SceneStringNames::get_singleton(), nullptr);
	EXPECT_EQ(String(kept), String("visibility_changed"));
	EXPECT_EQ(kept, StringName("visibility_changed"));
}
