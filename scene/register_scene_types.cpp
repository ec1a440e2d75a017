#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/project_settings.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/bit_mask.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/environment.h"
#include "scene/resources/font.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/scene_format_text.h"
#include "scene/resources/shader.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

// The scene classes register here as the scene subsystem lands.

static ResourceFormatLoaderDynamicFont *resource_loader_dynamic_font = nullptr;
static ResourceFormatLoaderStreamTexture *resource_loader_stream_texture = nullptr;
static ResourceFormatLoaderTheme *resource_loader_theme = nullptr;
static ResourceFormatLoaderText *resource_loader_text = nullptr;
static ResourceFormatSaverText *resource_saver_text = nullptr;
static ResourceFormatLoaderBMFont *resource_loader_bmfont = nullptr;

// The theme settings, then the default theme, replaced by the project's
// own theme when it names one that loads.
static void _setup_default_theme() {
	const bool hidpi = GLOBAL_DEF("gui/theme/use_hidpi", false);
	ProjectSettings::get_singleton()->set_custom_property_info("gui/theme/use_hidpi", PropertyInfo(Variant::BOOL, "gui/theme/use_hidpi", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));
	const String theme_path = GLOBAL_DEF("gui/theme/custom", "");
	ProjectSettings::get_singleton()->set_custom_property_info("gui/theme/custom", PropertyInfo(Variant::STRING, "gui/theme/custom", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));
	const String font_path = GLOBAL_DEF("gui/theme/custom_font", "");
	ProjectSettings::get_singleton()->set_custom_property_info("gui/theme/custom_font", PropertyInfo(Variant::STRING, "gui/theme/custom_font", PROPERTY_HINT_FILE, "*.tres,*.res,*.font", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED));

	Ref<Font> font;
	if (font_path != String()) {
		font = ResourceLoader::load(font_path);
		if (font.is_null()) {
			ERR_PRINT("Error loading custom font '" + font_path + "'");
		}
	}

	// Theme pictures are server textures: without a renderer there is
	// nothing to draw them with, and no way to make them.
	if (!VisualServer::get_singleton()) {
		return;
	}
	make_default_theme(hidpi, font);

	if (theme_path != String()) {
		Ref<Theme> theme = ResourceLoader::load(theme_path);
		if (theme.is_valid()) {
			Theme::set_default(theme);
			if (font.is_valid()) {
				Theme::set_default_font(font);
			}
		} else {
			ERR_PRINT("Error loading custom theme '" + theme_path + "'");
		}
	}
}

void register_scene_types() {
	// Before any class: several bind methods read the names.
	SceneStringNames::create();
	Node::init_node_hrcr();

	resource_loader_dynamic_font = memnew(ResourceFormatLoaderDynamicFont);
	ResourceLoader::add_resource_format_loader(resource_loader_dynamic_font);
	resource_loader_stream_texture = memnew(ResourceFormatLoaderStreamTexture);
	ResourceLoader::add_resource_format_loader(resource_loader_stream_texture);
	resource_loader_theme = memnew(ResourceFormatLoaderTheme);
	ResourceLoader::add_resource_format_loader(resource_loader_theme);
	resource_loader_text = memnew(ResourceFormatLoaderText);
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);
	resource_saver_text = memnew(ResourceFormatSaverText);
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
	resource_loader_bmfont = memnew(ResourceFormatLoaderBMFont);
	ResourceLoader::add_resource_format_loader(resource_loader_bmfont, true);

	ClassDB::register_class<Node>();
	ClassDB::register_class<SceneState>();
	ClassDB::register_class<PackedScene>();

	ClassDB::register_class<Shader>();

	ClassDB::register_virtual_class<Mesh>();
	ClassDB::register_class<ArrayMesh>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<SpatialMaterial>();

	ClassDB::register_class<Environment>();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<StreamTexture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::register_class<AtlasTexture>();
	ClassDB::register_class<LargeTexture>();
	ClassDB::register_class<CurveTexture>();
	ClassDB::register_class<GradientTexture>();
	ClassDB::register_class<ProxyTexture>();
	ClassDB::register_class<CubeMap>();
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
	ClassDB::register_class<Curve>();
	ClassDB::register_class<DynamicFontData>();
	ClassDB::register_class<DynamicFont>();
	DynamicFont::initialize_dynamic_fonts();
	ClassDB::register_virtual_class<StyleBox>();
	ClassDB::register_class<StyleBoxEmpty>();
	ClassDB::register_class<StyleBoxTexture>();
	ClassDB::register_class<StyleBoxFlat>();
	ClassDB::register_class<StyleBoxLine>();
	ClassDB::register_class<Theme>();
	ClassDB::register_class<BitMap>();
	ClassDB::register_class<Gradient>();

	// Start-up creates the default main loop by this name.
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();

	_setup_default_theme();
}

void unregister_scene_types() {
	clear_default_theme();
	ResourceLoader::remove_resource_format_loader(resource_loader_dynamic_font);
	memdelete(resource_loader_dynamic_font);
	resource_loader_dynamic_font = nullptr;
	ResourceLoader::remove_resource_format_loader(resource_loader_stream_texture);
	memdelete(resource_loader_stream_texture);
	resource_loader_stream_texture = nullptr;
	ResourceLoader::remove_resource_format_loader(resource_loader_theme);
	memdelete(resource_loader_theme);
	resource_loader_theme = nullptr;
	DynamicFont::finish_dynamic_fonts();

	ResourceLoader::remove_resource_format_loader(resource_loader_text);
	memdelete(resource_loader_text);
	resource_loader_text = nullptr;
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	memdelete(resource_saver_text);
	resource_saver_text = nullptr;
	ResourceLoader::remove_resource_format_loader(resource_loader_bmfont);
	memdelete(resource_loader_bmfont);
	resource_loader_bmfont = nullptr;

	SceneStringNames::free();
}
