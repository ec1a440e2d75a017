#include "core/engine.h"

#include "core/object.h"
#include "core/version.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

// Each test gets a fresh Engine; nothing else in this program uses one.
class EngineTest : public testing::Test {
protected:
	Engine *engine = nullptr;

	void SetUp() override { engine = memnew(Engine); }
	void TearDown() override { memdelete(engine); }
};

} // namespace

TEST_F(EngineTest, NewInstanceHasDefaults) {
	EXPECT_EQ(Engine::get_singleton(), engine);
	EXPECT_EQ(engine->get_iterations_per_second(), 60);
	EXPECT_EQ(engine->get_target_fps(), 0.0f);
	EXPECT_EQ(engine->get_time_scale(), 1.0f);
	EXPECT_EQ(engine->get_frames_per_second(), 1.0f);
	EXPECT_EQ(engine->get_frames_drawn(), 0u);
	EXPECT_EQ(engine->get_physics_frames(), 0u);
	EXPECT_EQ(engine->get_idle_frames(), 0u);
	EXPECT_EQ(engine->get_frame_ticks(), 0u);
	EXPECT_EQ(engine->get_frame_step(), 0.0f);
	EXPECT_EQ(engine->get_frame_delay(), 0u);
	EXPECT_FALSE(engine->is_in_physics_frame());
	EXPECT_FALSE(engine->get_use_pixel_snap());
	EXPECT_FALSE(engine->is_editor_hint());
	engine->set_editor_hint(true);
	EXPECT_FALSE(engine->is_editor_hint());
	List<Engine::Singleton> list;
	engine->get_singletons(&list);
	EXPECT_EQ(list.size(), 0);
}

TEST_F(EngineTest, SettersStoreTheirValues) {
	engine->set_target_fps(-5);
	EXPECT_EQ(engine->get_target_fps(), 0.0f);
	engine->set_target_fps(30);
	EXPECT_EQ(engine->get_target_fps(), 30.0f);
	engine->set_time_scale(-0.5f);
	EXPECT_EQ(engine->get_time_scale(), -0.5f);
	engine->set_frame_delay(16);
	EXPECT_EQ(engine->get_frame_delay(), 16u);
	engine->set_iterations_per_second(120);
	EXPECT_EQ(engine->get_iterations_per_second(), 120);
}

TEST_F(EngineTest, IterationsBelowOneAreRefused) {
	for (int bad : { 0, -1 }) {
		ErrorCapture capture;
		engine->set_iterations_per_second(bad);
		EXPECT_EQ(engine->get_iterations_per_second(), 60);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' p_ips < 1 ' is true.");
	}
}

TEST_F(EngineTest, LaterSingletonOfSameNameWins) {
	Object first;
	Object second;
	List<Engine::Singleton> list;
	list.push_back(Engine::Singleton("Before"));
	engine->add_singleton(Engine::Singleton("Tool", &first));
	engine->add_singleton(Engine::Singleton("Tool", &second));

	engine->get_singletons(&list);
	ASSERT_EQ(list.size(), 3);
	EXPECT_EQ(list[0].name, StringName("Before"));
	EXPECT_EQ(list[1].object, &first);
	EXPECT_EQ(list[2].object, &second);
	EXPECT_TRUE(engine->has_singleton("Tool"));
	EXPECT_FALSE(engine->has_singleton("Other"));
	ErrorCapture capture;
	EXPECT_EQ(engine->get_singleton_object("Tool"), &second);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(EngineTest, MissingSingletonReportsItsName) {
	ErrorCapture capture;
	EXPECT_EQ(engine->get_singleton_object("nope"), nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !E ' is true. returned: __null");
	EXPECT_EQ(capture.errors[0].explanation, "Failed to retrieve non-existent singleton 'nope'");
	EXPECT_EQ(capture.errors[0].file, "core/engine.cpp");
}

TEST_F(EngineTest, VersionInfoComposesItsString) {
	Dictionary info = engine->get_version_info();
	Array keys = info.keys();
	const char *expected_keys[] = { "major", "minor", "patch", "status", "build", "year", "hash", "string" };
	ASSERT_EQ(keys.size(), 8);
	for (int i = 0; i < 8; i++) {
		EXPECT_EQ(keys[i], Variant(expected_keys[i]));
	}
	EXPECT_EQ(info["major"], Variant(VERSION_MAJOR));
	EXPECT_EQ(info["year"], Variant(VERSION_YEAR));

	String expected = itos(VERSION_MAJOR) + "." + itos(VERSION_MINOR);
	if (VERSION_PATCH != 0) {
		expected += "." + itos(VERSION_PATCH);
	}
	expected += String("-") + VERSION_STATUS + " (" + VERSION_BUILD + ")";
	EXPECT_EQ(info["string"], Variant(expected));
	if (VERSION_PATCH == 0) {
		EXPECT_EQ(String(info["string"]).find("." + itos(VERSION_MINOR) + "."), -1);
	}

	// The build passes the revision to the engine alone.
	String hash = info["hash"];
	EXPECT_TRUE(hash == "unknown" || (hash.length() == 40 && hash.is_valid_hex_number(false))) << hash.utf8().get_data();
}

TEST(Engine, EmptyRevisionReadsUnknown) {
	EXPECT_EQ(Engine::_revision_or_unknown(""), "unknown");
	const char *revision = "0123456789abcdef0123456789abcdef01234567";
	EXPECT_EQ(Engine::_revision_or_unknown(revision), revision);
}
