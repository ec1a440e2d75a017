// The scene layer's start-up registration and its teardown. Registration
// runs once per process, so every case brings the scene layer up and takes
// it down in a child process of its own; a failed check there shows in the
// child's output and its exit code.

#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "core/resource.h"
#include "scene/main/node.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/scene_format_text.h"
#include "scene/scene_string_names.h"
#include "servers/visual/visual_server_raster.h"
#include "support/error_capture.h"
#include "support/fake_rasterizer.h"
#include "support/test_os.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs p_body in a forked child, whose failed checks print as usual; the
// parent sees them through the child's exit code.
void in_child(const std::function<void()> &p_body) {
	fflush(stdout);
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		p_body();
		fflush(stdout);
		_exit(testing::Test::HasFailure() ? 1 : 0);
	}
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child's checks failed (see above)";
}

// Settings and the raster server over the recording back end around one
// bring-up; p_before runs ahead of the registration (project values).
void with_scene_layer(const std::function<void()> &p_before, const std::function<void()> &p_body) {
	ProjectSettings *settings = memnew(ProjectSettings);
	FakeRasterizer::install();
	VisualServerRaster *vs = memnew(VisualServerRaster);
	if (p_before) {
		p_before();
	}
	register_scene_types();
	p_body();
	unregister_scene_types();
	memdelete(vs);
	FakeRasterizer::uninstall();
	memdelete(settings);
}

std::vector<std::string> loader_extensions(const char *p_type) {
	List<String> list;
	ResourceLoader::get_recognized_extensions_for_type(p_type, &list);
	std::vector<std::string> out;
	for (const List<String>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

std::vector<std::string> saver_extensions(const RES &p_resource) {
	List<String> list;
	ResourceSaver::get_recognized_extensions(p_resource, &list);
	std::vector<std::string> out;
	for (const List<String>::Element *E = list.front(); E; E = E->next()) {
		out.push_back(str(E->get()));
	}
	return out;
}

bool contains(const std::vector<std::string> &p_list, const std::string &p_item) {
	return std::find(p_list.begin(), p_list.end(), p_item) != p_list.end();
}

PropertyInfo setting_info(const char *p_name) {
	List<PropertyInfo> list;
	ProjectSettings::get_singleton()->get_property_list(&list);
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next()) {
		if (E->get().name == p_name) {
			return E->get();
		}
	}
	return PropertyInfo();
}

} // namespace

TEST(RegisterSceneTypes, ClassesPluginsNamesAndYields) {
	in_child([] {
				int yields = TestOS::get()->yield_count;
				ErrorCapture capture;
				with_scene_layer(nullptr, [&] {
					EXPECT_TRUE(capture.errors.empty()) << testing::PrintToString(capture.texts());
					EXPECT_EQ(TestOS::get()->yield_count - yields, 17);
					EXPECT_NE(SceneStringNames::get_singleton(), nullptr);

					struct Kind {
						const char *name;
						bool instantiable;
					};
					const Kind kinds[] = {
						{ "Node", true }, { "InstancePlaceholder", false }, { "Viewport", true }, { "ViewportTexture", true },
						{ "Timer", true }, { "CanvasLayer", true }, { "ResourcePreloader", true }, { "Spatial", true },
						{ "Camera", true }, { "Listener", true }, { "ArrayMesh", true }, { "SpatialMaterial", true },
						{ "Material", false }, { "World", true }, { "Environment", true }, { "World2D", true },
						{ "Texture", false }, { "SceneState", false }, { "PackedScene", true }, { "SceneTree", true },
						{ "SceneTreeTimer", false }, { "StreamTexture", true }, { "ImageTexture", true },
						{ "AtlasTexture", true }, { "LargeTexture", true }, { "CurveTexture", true },
						{ "GradientTexture", true }, { "ProxyTexture", true }, { "CubeMap", true }, { "Animation", true }, { "Curve", true },
						{ "Curve2D", true }, { "Curve3D", true },
						{ "BitMap", true }, { "Gradient", true }, { "Font", false }, { "BitmapFont", true },
						{ "DynamicFontData", true }, { "DynamicFont", true }, { "Shader", true }, { "ShaderMaterial", true }, { "StyleBox", false },
						{ "StyleBoxEmpty", true }, { "StyleBoxTexture", true }, { "StyleBoxFlat", true },
						{ "StyleBoxLine", true }, { "Theme", true }, { "AudioStreamPlayer", true },
						{ "AudioStreamSample", true }, { "Container", true },
						{ "BoxContainer", false }, { "HBoxContainer", true }, { "VBoxContainer", true },
						{ "GridContainer", true }, { "CenterContainer", true }, { "ScrollContainer", true },
						{ "PanelContainer", true }, { "SplitContainer", false }, { "HSplitContainer", true },
						{ "VSplitContainer", true }, { "MarginContainer", true }, { "ViewportContainer", true },
						{ "Popup", true }, { "PopupMenu", true }, { "MenuButton", true }, { "OptionButton", true },
						{ "Shape", false }, { "RayShape", true }, { "SphereShape", true }, { "BoxShape", true },
						{ "CapsuleShape", true }, { "PlaneShape", true }, { "ConvexPolygonShape", true },
						{ "ConcavePolygonShape", true }, { "Shape2D", false }, { "LineShape2D", true },
						{ "SegmentShape2D", true }, { "RayShape2D", true }, { "CircleShape2D", true },
						{ "RectangleShape2D", true }, { "CapsuleShape2D", true }, { "ConvexPolygonShape2D", true },
						{ "ConcavePolygonShape2D", true },
					};
					for (const Kind &k : kinds) {
						SCOPED_TRACE(k.name);
						EXPECT_TRUE(ClassDB::class_exists(k.name));
						EXPECT_TRUE(ClassDB::is_class_exposed(k.name));
						EXPECT_EQ(ClassDB::can_instance(k.name), k.instantiable);
					}

					// Retired names give their successors; a virtual class
					// gives nothing.
					Object *mesh = ClassDB::instance("Mesh");
					EXPECT_NE(Object::cast_to<ArrayMesh>(mesh), nullptr);
					Object *material = ClassDB::instance("FixedSpatialMaterial");
					EXPECT_NE(Object::cast_to<SpatialMaterial>(material), nullptr);
					Ref<Resource> keep_mesh(Object::cast_to<Resource>(mesh));
					Ref<Resource> keep_material(Object::cast_to<Resource>(material));
					{
						ErrorCapture refused;
						EXPECT_EQ(ClassDB::instance("Texture"), nullptr);
					}

					// "material" belongs to the whole family, not to the
					// first class that recorded it.
					List<String> material_exts;
					ClassDB::get_extensions_for_type("SpatialMaterial", &material_exts);
					bool found = false;
					for (const List<String>::Element *E = material_exts.front(); E; E = E->next()) {
						found = found || E->get() == "material";
					}
					EXPECT_TRUE(found);
					List<String> sample_exts;
					ClassDB::get_extensions_for_type("AudioStreamSample", &sample_exts);
					found = false;
					for (const List<String>::Element *E = sample_exts.front(); E; E = E->next()) {
						found = found || E->get() == "sample";
					}
					EXPECT_TRUE(found);

					// The text formats stand first in their tables.
					std::vector<std::string> loaders = loader_extensions("PackedScene");
					ASSERT_FALSE(loaders.empty());
					EXPECT_EQ(loaders[0], "tscn");
					Ref<PackedScene> scene;
					scene.instance();
					std::vector<std::string> savers = saver_extensions(scene);
					ASSERT_FALSE(savers.empty());
					EXPECT_EQ(savers[0], "tscn");
					EXPECT_NE(ResourceFormatLoaderText::singleton, nullptr);
					EXPECT_NE(ResourceFormatSaverText::singleton, nullptr);
					EXPECT_TRUE(contains(loader_extensions("StreamTexture"), "stex"));
					// Shader files stand before the text format for shaders.
					std::vector<std::string> shader_loaders = loader_extensions("Shader");
					ASSERT_FALSE(shader_loaders.empty());
					EXPECT_EQ(shader_loaders[0], "shader");
					Ref<Shader> shader;
					shader.instance();
					std::vector<std::string> shader_savers = saver_extensions(shader);
					ASSERT_FALSE(shader_savers.empty());
					EXPECT_EQ(shader_savers[0], "shader");

					// Resource's node-typed method, bound from this side, last.
					List<MethodInfo> methods;
					ClassDB::get_method_list("Resource", &methods, true);
					ASSERT_FALSE(methods.empty());
					EXPECT_EQ(str(methods.back()->get().name), "get_local_scene");
					EXPECT_EQ(str(methods.back()->get().return_info.class_name), "Node");
				});
				// Taken out of their tables before they were freed.
				EXPECT_FALSE(contains(loader_extensions("PackedScene"), "tscn"));
				EXPECT_FALSE(contains(loader_extensions("StreamTexture"), "stex"));
				EXPECT_FALSE(contains(loader_extensions("Shader"), "shader"));
				Ref<PackedScene> scene;
				scene.instance();
				EXPECT_FALSE(contains(saver_extensions(scene), "tscn"));
				EXPECT_EQ(ResourceFormatLoaderText::singleton, nullptr);
				EXPECT_EQ(ResourceFormatSaverText::singleton, nullptr);
				EXPECT_EQ(SceneStringNames::get_singleton(), nullptr);
	});
}

TEST(RegisterSceneTypes, SettingsWithTheirDefaultsHintsAndProjectValues) {
	in_child([] {
				ProjectSettings *ps = nullptr;
				with_scene_layer(
						[&] {
							ps = ProjectSettings::get_singleton();
							ps->set_setting("layer_names/2d_physics/layer_7", "Walls");
							ps->set_setting("gui/common/swap_ok_cancel", true);
						},
						[&] {
							const char *kinds[4] = { "2d_render", "2d_physics", "3d_render", "3d_physics" };
							for (const char *kind : kinds) {
								for (int n = 0; n <= 21; n++) {
									String key = String("layer_names/") + kind + "/layer_" + itos(n);
									SCOPED_TRACE(str(key));
									EXPECT_EQ(ps->has_setting(key), n >= 1 && n <= 20);
									if (n >= 1 && n <= 20) {
										EXPECT_EQ(ps->property_get_revert(key), Variant(""));
									}
								}
							}
							EXPECT_EQ(String(ps->get_setting("layer_names/2d_physics/layer_7")), "Walls");
							EXPECT_EQ(ps->get_setting("layer_names/2d_physics/layer_8"), Variant(""));
							// The project's value wins over the OS's preference.
							EXPECT_EQ(ps->get_setting("gui/common/swap_ok_cancel"), Variant(true));
							EXPECT_EQ(ps->property_get_revert("gui/common/swap_ok_cancel"), Variant(false));

							struct Hint {
								const char *name;
								Variant::Type type;
								PropertyHint hint;
								const char *hint_string;
								Variant value;
							};
							const Hint hints[] = {
								{ "gui/theme/use_hidpi", Variant::BOOL, PROPERTY_HINT_NONE, "", false },
								{ "gui/theme/custom", Variant::STRING, PROPERTY_HINT_FILE, "*.tres,*.res,*.theme", "" },
								{ "gui/theme/custom_font", Variant::STRING, PROPERTY_HINT_FILE, "*.tres,*.res,*.font", "" },
								{ "node/name_num_separator", Variant::INT, PROPERTY_HINT_ENUM, "None,Space,Underscore,Dash", 0 },
								{ "node/name_casing", Variant::INT, PROPERTY_HINT_ENUM, "PascalCase,camelCase,snake_case", 0 },
							};
							for (const Hint &h : hints) {
								SCOPED_TRACE(h.name);
								PropertyInfo info = setting_info(h.name);
								EXPECT_EQ(info.type, h.type);
								EXPECT_EQ(info.hint, h.hint);
								EXPECT_EQ(str(info.hint_string), h.hint_string);
								EXPECT_EQ(ps->get_setting(h.name), h.value);
							}
											});
	});
}
