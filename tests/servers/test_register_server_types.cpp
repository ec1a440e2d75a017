#include "support/fake_rasterizer.h"

#include "core/class_db.h"
#include "core/engine.h"
#include "core/project_settings.h"
#include "core/script_debugger_remote.h"
#include "servers/audio_server.h"
#include "servers/register_server_types.h"
#include "servers/visual/shader_types.h"
#include "servers/visual/visual_server_raster.h"

#include <gtest/gtest.h>

// One pass through the servers' registration, as start-up and shutdown make
// it: the class database, the settings, the debugger hook and the named
// singletons.
TEST(RegisterServerTypes, ClassesSettingsHookAndSingletons) {
	ProjectSettings *settings = memnew(ProjectSettings);
	ASSERT_EQ(ShaderTypes::get_singleton(), nullptr);
	register_server_types();

	struct ClassRow {
		const char *name;
		bool creatable;
	};
	const ClassRow rows[] = {
		{ "VisualServer", false },
		{ "AudioServer", true },
		{ "PhysicsServer", false },
		{ "Physics2DServer", false },
		{ "ARVRServer", true },
		{ "ARVRInterface", false },
		{ "AudioStream", false },
		{ "AudioStreamPlayback", false },
		{ "AudioStreamRandomPitch", true },
		{ "AudioEffect", false },
		{ "AudioBusLayout", true },
		{ "Physics2DDirectBodyState", false },
		{ "Physics2DDirectSpaceState", false },
		{ "Physics2DShapeQueryResult", false },
		{ "Physics2DTestMotionResult", true },
		{ "Physics2DShapeQueryParameters", true },
		{ "PhysicsShapeQueryParameters", true },
		{ "PhysicsDirectBodyState", false },
		{ "PhysicsDirectSpaceState", false },
		{ "PhysicsShapeQueryResult", false },
	};
	for (const ClassRow &row : rows) {
		EXPECT_TRUE(ClassDB::class_exists(row.name)) << row.name;
		EXPECT_EQ(ClassDB::can_instance(row.name), row.creatable) << row.name;
	}
	EXPECT_NE(ShaderTypes::get_singleton(), nullptr);

	for (const char *key : { "physics/2d/physics_engine", "physics/3d/physics_engine" }) {
		EXPECT_EQ(String(settings->get_setting(key)), "DEFAULT");
		List<PropertyInfo> props;
		settings->get_property_list(&props);
		bool found = false;
		for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
			if (E->get().name == key) {
				found = true;
				EXPECT_EQ(E->get().hint, PROPERTY_HINT_ENUM);
				EXPECT_EQ(E->get().hint_string, "DEFAULT");
			}
		}
		EXPECT_TRUE(found) << key;
	}

	// The debugger's report of texture memory.
	ASSERT_NE(ScriptDebuggerRemote::resource_usage_func, nullptr);
	List<ScriptDebuggerRemote::ResourceUsage> usage;
	ScriptDebuggerRemote::resource_usage_func(&usage); // no visual server
	EXPECT_EQ(usage.size(), 0);
	FakeRasterizer::install();
	VisualServerRaster *vs = memnew(VisualServerRaster);
	ScriptDebuggerRemote::resource_usage_func(&usage);
	EXPECT_EQ(usage.size(), 0);
	VisualServer::TextureInfo big;
	big.texture = vs->texture_create();
	big.size = Vector2(256, 128);
	big.format = Image::FORMAT_RGBA8;
	big.bytes = 131072;
	big.path = "res://big.png";
	VisualServer::TextureInfo cut = big;
	cut.size = Vector2(64.9, 32);
	FakeRasterizer::get_last()->storage->texture_usage.push_back(big);
	FakeRasterizer::get_last()->storage->texture_usage.push_back(cut);
	ScriptDebuggerRemote::resource_usage_func(&usage);
	ASSERT_EQ(usage.size(), 2);
	const ScriptDebuggerRemote::ResourceUsage &first = usage.front()->get();
	EXPECT_EQ(first.format_text, "256x128 " + Image::get_format_name(Image::FORMAT_RGBA8));
	EXPECT_EQ(first.type_name, "Texture");
	EXPECT_EQ(first.resource_path, "res://big.png");
	EXPECT_EQ(first.rid, big.texture);
	EXPECT_EQ(first.video_bytes, 131072);
	EXPECT_EQ(usage.back()->get().format_text, "64x32 " + Image::get_format_name(Image::FORMAT_RGBA8));

	// Only the servers that exist are published, in their fixed order.
	Engine *engine = Engine::get_singleton() ? nullptr : memnew(Engine);
	List<Engine::Singleton> before;
	Engine::get_singleton()->get_singletons(&before);
	register_server_singletons();
	List<Engine::Singleton> after;
	Engine::get_singleton()->get_singletons(&after);
	std::vector<std::string> added;
	int index = 0;
	for (const List<Engine::Singleton>::Element *E = after.front(); E; E = E->next(), index++) {
		if (index >= before.size()) {
			added.push_back(String(E->get().name).utf8().get_data());
		}
	}
	std::vector<std::string> expected{ "VisualServer" };
	if (AudioServer::get_singleton()) {
		expected.push_back("AudioServer");
	}
	EXPECT_EQ(added, expected);
	EXPECT_EQ(Engine::get_singleton()->get_singleton_object("VisualServer"), vs);

	if (engine) {
		memdelete(engine);
	}
	memdelete(vs);
	FakeRasterizer::uninstall();

	unregister_server_types();
	EXPECT_EQ(ShaderTypes::get_singleton(), nullptr);
	ScriptDebuggerRemote::resource_usage_func = nullptr;
	memdelete(settings);
}
