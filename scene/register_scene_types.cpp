#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/io/resource_saver.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "scene/audio/audio_player.h"
#include "scene/3d/camera.h"
#include "scene/3d/listener.h"
#include "scene/3d/spatial.h"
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
#include "scene/2d/sprite.h"
#include "scene/2d/visibility_notifier_2d.h"
#include "scene/2d/y_sort.h"
#include "scene/3d/collision_object.h"
#include "scene/gui/control.h"
#include "scene/gui/label.h"
#include "scene/gui/base_button.h"
#include "scene/gui/button.h"
#include "scene/gui/box_container.h"
#include "scene/gui/center_container.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/color_rect.h"
#include "scene/gui/line_edit.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/link_button.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/menu_button.h"
#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/option_button.h"
#include "scene/gui/panel.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/popup.h"
#include "scene/gui/popup_menu.h"
#include "scene/gui/progress_bar.h"
#include "scene/gui/range.h"
#include "scene/gui/reference_rect.h"
#include "scene/gui/scroll_bar.h"
#include "scene/gui/scroll_container.h"
#include "scene/gui/separator.h"
#include "scene/gui/shortcut.h"
#include "scene/gui/slider.h"
#include "scene/gui/spin_box.h"
#include "scene/gui/split_container.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/texture_progress.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/viewport_container.h"
#include "scene/main/canvas_layer.h"
#include "scene/main/instance_placeholder.h"
#include "scene/main/node.h"
#include "scene/main/resource_preloader.h"
#include "scene/main/scene_tree.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "scene/resources/animation.h"
#include "scene/resources/audio_stream_sample.h"
#include "scene/resources/bit_mask.h"
#include "scene/resources/box_shape.h"
#include "scene/resources/capsule_shape.h"
#include "scene/resources/capsule_shape_2d.h"
#include "scene/resources/circle_shape_2d.h"
#include "scene/resources/color_ramp.h"
#include "scene/resources/concave_polygon_shape.h"
#include "scene/resources/concave_polygon_shape_2d.h"
#include "scene/resources/convex_polygon_shape.h"
#include "scene/resources/convex_polygon_shape_2d.h"
#include "scene/resources/curve.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/dynamic_font.h"
#include "scene/resources/environment.h"
#include "scene/resources/font.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/resources/packed_scene.h"
#include "scene/resources/plane_shape.h"
#include "scene/resources/ray_shape.h"
#include "scene/resources/rectangle_shape_2d.h"
#include "scene/resources/scene_format_text.h"
#include "scene/resources/segment_shape_2d.h"
#include "scene/resources/shader.h"
#include "scene/resources/shape.h"
#include "scene/resources/shape_2d.h"
#include "scene/resources/shape_line_2d.h"
#include "scene/resources/sphere_shape.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "scene/resources/world.h"
#include "scene/resources/world_2d.h"
#include "scene/scene_string_names.h"
#include "servers/visual_server.h"

// Start-up registration of the scene layer, in a fixed order: names, format
// plug-ins, the classes in fifteen groups (a yield between groups), retired
// class names, settings, then the default theme. A class gets its line in
// its group when it exists; the groups list every class in order, so a new
// line goes right after the class it follows there.

// The format plug-ins this registration owns; the tables only refer to them.
static ResourceFormatSaverText *resource_saver_text = nullptr;
static ResourceFormatLoaderText *resource_loader_text = nullptr;
static ResourceFormatLoaderDynamicFont *resource_loader_dynamic_font = nullptr;
static ResourceFormatLoaderStreamTexture *resource_loader_stream_texture = nullptr;
static ResourceFormatLoaderTheme *resource_loader_theme = nullptr;
static ResourceFormatSaverShader *resource_saver_shader = nullptr;
static ResourceFormatLoaderShader *resource_loader_shader = nullptr;
static ResourceFormatLoaderBMFont *resource_loader_bmfont = nullptr;

// Recorded by the first concrete material class registered; later ones
// change nothing.
void Material::register_custom_data_to_otdb() {
	ClassDB::add_resource_base_extension("material", get_class_name_static());
}

static void _register_format_plugins() {
	// The table positions follow from appending versus adding at front: the
	// loader table ends up as bitmap font, shader, text, then those before.
	resource_loader_dynamic_font = memnew(ResourceFormatLoaderDynamicFont);
	ResourceLoader::add_resource_format_loader(resource_loader_dynamic_font);

	resource_loader_stream_texture = memnew(ResourceFormatLoaderStreamTexture);
	ResourceLoader::add_resource_format_loader(resource_loader_stream_texture);

	resource_loader_theme = memnew(ResourceFormatLoaderTheme);
	ResourceLoader::add_resource_format_loader(resource_loader_theme);

	resource_saver_text = memnew(ResourceFormatSaverText);
	ResourceSaver::add_resource_format_saver(resource_saver_text, true);

	resource_loader_text = memnew(ResourceFormatLoaderText);
	ResourceFormatLoaderText::singleton = resource_loader_text;
	ResourceLoader::add_resource_format_loader(resource_loader_text, true);

	resource_saver_shader = memnew(ResourceFormatSaverShader);
	ResourceSaver::add_resource_format_saver(resource_saver_shader, true);

	resource_loader_shader = memnew(ResourceFormatLoaderShader);
	ResourceLoader::add_resource_format_loader(resource_loader_shader, true);

	resource_loader_bmfont = memnew(ResourceFormatLoaderBMFont);
	ResourceLoader::add_resource_format_loader(resource_loader_bmfont, true);
}

// Groups 1 to 4: nodes, then the GUI controls.
static void _register_node_groups() {
	// Group 1.
	ClassDB::register_class<Object>();
	ClassDB::register_class<Node>();
	// Resource's "get_local_scene" returns a Node, which the core cannot see.
	ClassDB::bind_method(D_METHOD("get_local_scene"), &Resource::get_local_scene);
	ClassDB::register_virtual_class<InstancePlaceholder>();
	ClassDB::register_class<Viewport>();
	ClassDB::register_class<ViewportTexture>();
	ClassDB::register_class<Timer>();
	ClassDB::register_class<CanvasLayer>();
	ClassDB::register_class<CanvasModulate>();
	ClassDB::register_class<ResourcePreloader>();
	ClassDB::register_class<ButtonGroup>();
	ClassDB::register_virtual_class<BaseButton>();
	OS::get_singleton()->yield();

	// Group 2: ShortCut, Control, Button, Label, the scroll bars, ranges and
	// sliders, popups, the simple buttons and Panel.
	ClassDB::register_class<ShortCut>();
	ClassDB::register_class<Control>();
	ClassDB::register_class<Button>();
	ClassDB::register_class<Label>();
	ClassDB::register_virtual_class<ScrollBar>();
	ClassDB::register_class<HScrollBar>();
	ClassDB::register_class<VScrollBar>();
	ClassDB::register_class<ProgressBar>();
	ClassDB::register_virtual_class<Slider>();
	ClassDB::register_class<HSlider>();
	ClassDB::register_class<VSlider>();
	ClassDB::register_class<Popup>();
	ClassDB::register_class<MenuButton>();
	ClassDB::register_class<CheckBox>();
	ClassDB::register_class<CheckButton>();
	ClassDB::register_class<ToolButton>();
	ClassDB::register_class<LinkButton>();
	ClassDB::register_class<Panel>();
	ClassDB::register_virtual_class<Range>();
	OS::get_singleton()->yield();

	// Group 3: texture and colour rects, tabs, separators and containers,
	// GraphNode and GraphEdit.
	ClassDB::register_class<TextureRect>();
	ClassDB::register_class<ColorRect>();
	ClassDB::register_class<NinePatchRect>();
	ClassDB::register_virtual_class<Separator>();
	ClassDB::register_class<HSeparator>();
	ClassDB::register_class<VSeparator>();
	ClassDB::register_class<TextureButton>();
	ClassDB::register_class<Container>();
	ClassDB::register_virtual_class<BoxContainer>();
	ClassDB::register_class<HBoxContainer>();
	ClassDB::register_class<VBoxContainer>();
	ClassDB::register_class<GridContainer>();
	ClassDB::register_class<CenterContainer>();
	ClassDB::register_class<ScrollContainer>();
	ClassDB::register_class<PanelContainer>();
	ClassDB::register_virtual_class<SplitContainer>();
	ClassDB::register_class<HSplitContainer>();
	ClassDB::register_class<VSplitContainer>();
	OS::get_singleton()->yield();

	// Group 4: ItemList, the file dialog, LineEdit, PopupMenu, Tree,
	// TextEdit, the pickers, RichTextLabel, the dialogs, VideoPlayer and the
	// last containers.
	ClassDB::register_class<TextureProgress>();
	ClassDB::register_class<LineEdit>();
	ClassDB::register_class<PopupMenu>();
	ClassDB::register_class<OptionButton>();
	ClassDB::register_class<SpinBox>();
	ClassDB::register_class<ReferenceRect>();
	ClassDB::register_class<MarginContainer>();
	ClassDB::register_class<ViewportContainer>();
	OS::get_singleton()->yield();
}

// Groups 5 to 7: 3D nodes.
static void _register_3d_groups() {
	// Group 5.
	ClassDB::register_class<Spatial>();
	OS::get_singleton()->yield();

	// Group 6.
	ClassDB::register_class<Camera>();
	ClassDB::register_class<Listener>();
	OS::get_singleton()->yield();

	// Group 7: 3D physics nodes, paths, notifiers and joints.
	ClassDB::register_virtual_class<CollisionObject>();
	ClassDB::register_class<Curve3D>();
	OS::get_singleton()->yield();
}

// Groups 8 and 9: the dialog setting, shaders and 2D nodes.
static void _register_2d_groups() {
	// Group 8: MeshLibrary, then the dialog swap, then shaders, canvas items
	// and their material (its idle callback and shaders right after it),
	// then the 2D nodes. Dialogs read the swap when they add their buttons,
	// so it reaches AcceptDialog before any dialog exists.
	GLOBAL_DEF("gui/common/swap_ok_cancel", bool(OS::get_singleton()->get_swap_ok_cancel()));
	ClassDB::register_class<Shader>();
	ClassDB::register_class<ShaderMaterial>();
	ClassDB::register_virtual_class<CanvasItem>();
	ClassDB::register_class<CanvasItemMaterial>();
	SceneTree::add_idle_callback(CanvasItemMaterial::flush_changes);
	CanvasItemMaterial::init_shaders();
	ClassDB::register_class<Node2D>();
	ClassDB::register_class<Sprite>();
	ClassDB::register_class<Position2D>();
	ClassDB::register_virtual_class<CollisionObject2D>();
	ClassDB::register_class<VisibilityNotifier2D>();
	ClassDB::register_class<VisibilityEnabler2D>();
	ClassDB::register_class<YSort>();
	ClassDB::register_class<BackBufferCopy>();
	OS::get_singleton()->yield();

	// Group 9: Camera2D, 2D joints, tile maps, parallax and touch buttons.
	ClassDB::register_class<Camera2D>();
	ClassDB::register_class<ParallaxBackground>();
	ClassDB::register_class<ParallaxLayer>();
	ClassDB::register_class<RemoteTransform2D>();
	OS::get_singleton()->yield();
}

// Groups 10 to 15: resources, then the scene tree itself.
static void _register_resource_groups() {
	// Group 10.
	ClassDB::register_virtual_class<Mesh>();
	ClassDB::register_class<ArrayMesh>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<SpatialMaterial>();
	SceneTree::add_idle_callback(SpatialMaterial::flush_changes);
	SpatialMaterial::init_shaders();
	OS::get_singleton()->yield();

	// Group 11: 3D shapes and the mesh tools.
	ClassDB::register_virtual_class<Shape>();
	ClassDB::register_class<RayShape>();
	ClassDB::register_class<SphereShape>();
	ClassDB::register_class<BoxShape>();
	ClassDB::register_class<CapsuleShape>();
	ClassDB::register_class<PlaneShape>();
	ClassDB::register_class<ConvexPolygonShape>();
	ClassDB::register_class<ConcavePolygonShape>();
	OS::get_singleton()->yield();

	// Group 12.
	ClassDB::register_class<World>();
	ClassDB::register_class<Environment>();
	ClassDB::register_class<World2D>();
	ClassDB::register_virtual_class<Texture>();
	ClassDB::register_class<StreamTexture>();
	ClassDB::register_class<ImageTexture>();
	ClassDB::register_class<AtlasTexture>();
	ClassDB::register_class<LargeTexture>();
	ClassDB::register_class<CurveTexture>();
	ClassDB::register_class<GradientTexture>();
	ClassDB::register_class<ProxyTexture>();
	ClassDB::register_class<CubeMap>();
	ClassDB::register_class<Animation>();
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
	OS::get_singleton()->yield();

	// Group 13: audio players and streams.
	ClassDB::register_class<AudioStreamPlayer>();
	ClassDB::register_class<AudioStreamSample>();
	ClassDB::add_resource_base_extension("sample", AudioStreamSample::get_class_name_static());
	OS::get_singleton()->yield();

	// Group 14: 2D shapes, curves, paths and navigation.
	ClassDB::register_virtual_class<Shape2D>();
	ClassDB::register_class<LineShape2D>();
	ClassDB::register_class<SegmentShape2D>();
	ClassDB::register_class<RayShape2D>();
	ClassDB::register_class<CircleShape2D>();
	ClassDB::register_class<RectangleShape2D>();
	ClassDB::register_class<CapsuleShape2D>();
	ClassDB::register_class<ConvexPolygonShape2D>();
	ClassDB::register_class<ConcavePolygonShape2D>();
	ClassDB::register_class<Curve2D>();
	OS::get_singleton()->yield();

	// Group 15.
	ClassDB::register_virtual_class<SceneState>();
	ClassDB::register_class<PackedScene>();
	// Start-up creates the default main loop by this name.
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();
}

static void _define_settings() {
	// Names of the 20 layers of each kind, for n = 1 to 20.
	const char *kinds[4] = { "layer_names/2d_render/layer_", "layer_names/2d_physics/layer_", "layer_names/3d_render/layer_", "layer_names/3d_physics/layer_" };
	for (int i = 1; i <= 20; i++) {
		for (const char *kind : kinds) {
			GLOBAL_DEF(String(kind) + itos(i), "");
		}
	}

	ProjectSettings *settings = ProjectSettings::get_singleton();
	const uint32_t restart = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_RESTART_IF_CHANGED;
	GLOBAL_DEF("gui/theme/use_hidpi", false);
	settings->set_custom_property_info("gui/theme/use_hidpi", PropertyInfo(Variant::BOOL, "gui/theme/use_hidpi", PROPERTY_HINT_NONE, "", restart));
	GLOBAL_DEF("gui/theme/custom", "");
	settings->set_custom_property_info("gui/theme/custom", PropertyInfo(Variant::STRING, "gui/theme/custom", PROPERTY_HINT_FILE, "*.tres,*.res,*.theme", restart));
	GLOBAL_DEF("gui/theme/custom_font", "");
	settings->set_custom_property_info("gui/theme/custom_font", PropertyInfo(Variant::STRING, "gui/theme/custom_font", PROPERTY_HINT_FILE, "*.tres,*.res,*.font", restart));
}

// The default theme, replaced by the project's own theme and font when it
// names ones that load.
static void _setup_default_theme() {
	const bool hidpi = GLOBAL_GET("gui/theme/use_hidpi");
	const String theme_path = GLOBAL_GET("gui/theme/custom");
	const String font_path = GLOBAL_GET("gui/theme/custom_font");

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
	OS::get_singleton()->yield();
	Node::init_node_hrcr();

	_register_format_plugins();
	OS::get_singleton()->yield();

	_register_node_groups();
	_register_3d_groups();
	_register_2d_groups();
	_register_resource_groups();

	ClassDB::add_compatibility_class("ImageSkyBox", "PanoramaSky");
	ClassDB::add_compatibility_class("FixedSpatialMaterial", "SpatialMaterial");
	ClassDB::add_compatibility_class("Mesh", "ArrayMesh");
	OS::get_singleton()->yield();

	_define_settings();
	_setup_default_theme();
}

// Each plug-in leaves its table before it is freed, so that a late load or
// save cannot reach it.
void unregister_scene_types() {
	clear_default_theme();
	if (resource_loader_dynamic_font) {
		ResourceLoader::remove_resource_format_loader(resource_loader_dynamic_font);
		memdelete(resource_loader_dynamic_font);
		resource_loader_dynamic_font = nullptr;
	}
	if (resource_loader_stream_texture) {
		ResourceLoader::remove_resource_format_loader(resource_loader_stream_texture);
		memdelete(resource_loader_stream_texture);
		resource_loader_stream_texture = nullptr;
	}
	if (resource_loader_theme) {
		ResourceLoader::remove_resource_format_loader(resource_loader_theme);
		memdelete(resource_loader_theme);
		resource_loader_theme = nullptr;
	}
	DynamicFont::finish_dynamic_fonts();
	if (resource_saver_text) {
		ResourceSaver::remove_resource_format_saver(resource_saver_text);
		memdelete(resource_saver_text);
		resource_saver_text = nullptr;
		ResourceFormatSaverText::singleton = nullptr;
	}
	if (resource_loader_text) {
		ResourceLoader::remove_resource_format_loader(resource_loader_text);
		memdelete(resource_loader_text);
		resource_loader_text = nullptr;
		ResourceFormatLoaderText::singleton = nullptr;
	}
	if (resource_saver_shader) {
		ResourceSaver::remove_resource_format_saver(resource_saver_shader);
		memdelete(resource_saver_shader);
		resource_saver_shader = nullptr;
	}
	if (resource_loader_shader) {
		ResourceLoader::remove_resource_format_loader(resource_loader_shader);
		memdelete(resource_loader_shader);
		resource_loader_shader = nullptr;
	}
	if (resource_loader_bmfont) {
		ResourceLoader::remove_resource_format_loader(resource_loader_bmfont);
		memdelete(resource_loader_bmfont);
		resource_loader_bmfont = nullptr;
	}

	SpatialMaterial::finish_shaders();
	CanvasItemMaterial::finish_shaders();

	SceneStringNames::free();
}
