#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "scene/2d/back_buffer_copy.h"
#include "scene/2d/camera_2d.h"
#include "scene/2d/canvas_item.h"
#include "scene/2d/canvas_modulate.h"
#include "scene/2d/collision_object_2d.h"
#include "scene/2d/node_2d.h"
#include "scene/2d/parallax_background.h"
#include "scene/2d/parallax_layer.h"
#include "scene/2d/position_2d.h"
#include "scene/2d/remote_transform_2d.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/2d/y_sort.h"
#include "scene/3d/collision_object.h"
#include "scene/gui/control.h"
#include "scene/gui/label.h"
#include "scene/gui/panel.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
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

// The scene classes register here as the scene subsystem lands.

static ResourceFormatLoaderTheme *resource_loader_theme = nullptr;
static ResourceFormatLoaderText *resource_loader_text = nullptr;
static ResourceFormatSaverText *resource_saver_text = nullptr;
static ResourceFormatLoaderBMFont *resource_loader_bmfont = nullptr;

void register_scene_types() {
	// Before any class: several bind methods read the names.
	SceneStringNames::create();
	Node::init_node_hrcr();

	resource_loader_theme = memnew(ResourceFormatLoaderTheme);
	ResourceLoader::add_resource_format_loader(resource_loader_theme);
	resource_loader_text = memnew(ResourceFormatLoaderText);
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);
	resource_saver_text = memnew(ResourceFormatSaverText);
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);
	resource_loader_bmfont = memnew(ResourceFormatLoaderBMFont);
	ResourceLoader::add_resource_format_loader(resource_loader_bmfont, true);

	ClassDB::register_class<Node>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<ViewportTexture>();
	ClassDB::register_class<Timer>();
	ClassDB::register_class<CanvasLayer>();
	ClassDB::register_class<CanvasModulate>();
	ClassDB::register_class<Control>();
	ClassDB::register_class<Label>();
	ClassDB::register_class<Panel>();
	ClassDB::register_class<SceneState>();
	ClassDB::register_class<PackedScene>();

	ClassDB::register_virtual_class<CollisionObject>();

	ClassDB::register_class<Shader>();
	ClassDB::register_virtual_class<CanvasItem>();
	ClassDB::register_class<CanvasItemMaterial>();
	SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
	CanvasItemMaterial::init_shaders();
	ClassDB::register_class<Node2D>();
	ClassDB::register_class<Position2D>();
	ClassDB::register_virtual_class<CollisionObject2D>();
	ClassDB::register_class<VisibilityNotifier2D>();
	ClassDB::register_class<VisibilityEnabler2D>();
	ClassDB::register_class<YSort>();
	ClassDB::register_class<BackBufferCopy>();

	ClassDB::register_class<Camera2D>();
	ClassDB::register_class<ParallaxBackground>();
	ClassDB::register_class<ParallaxLayer>();
	ClassDB::register_class<RemoteTransform2D>();

	ClassDB::register_virtual_class<Mesh>();
	ClassDB::register_class<ArrayMesh>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<SpatialMaterial>();

	ClassDB::register_class<Environment>();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::register_class<AtlasTexture>();
	ClassDB::register_class<LargeTexture>();
	ClassDB::register_class<ProxyTexture>();
	ClassDB::register_virtual_class<Font>();
	ClassDB::register_class<BitmapFont>();
	ClassDB::register_virtual_class<StyleBox>();
	ClassDB::register_class<StyleBoxEmpty>();
	ClassDB::register_class<StyleBoxTexture>();
	ClassDB::register_class<StyleBoxFlat>();
	ClassDB::register_class<StyleBoxLine>();
	ClassDB::register_class<Theme>();

	// Start-up creates the default main loop by this name.
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();
}

void unregister_scene_types() {
	ResourceLoader::remove_resource_format_loader(resource_loader_theme);
	memdelete(resource_loader_theme);
	resource_loader_theme = nullptr;
	ResourceLoader::remove_resource_format_loader(resource_loader_text);
	memdelete(resource_loader_text);
	resource_loader_text = nullptr;
	ResourceSaver::remove_resource_format_saver(resource_saver_text);
	memdelete(resource_saver_text);
	resource_saver_text = nullptr;
	ResourceLoader::remove_resource_format_loader(resource_loader_bmfont);
	memdelete(resource_loader_bmfont);
	resource_loader_bmfont = nullptr;

	CanvasItemMaterial::finish_shaders();

	SceneStringNames::free();
}
