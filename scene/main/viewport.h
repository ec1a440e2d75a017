#ifndef SCENE_MAIN_VIEWPORT_H
#define SCENE_MAIN_VIEWPORT_H

// Viewport: a node that owns a render target of the visual server and shows
// a 2D and a 3D world in it. The root of every scene tree is one; further
// viewports render what lies below them. Inside a tree it is a member of
// "_viewports", through which the tree reaches every viewport, and its input
// groups are named after its instance id, so each viewport has its own.
// ViewportTexture is the texture resource that shows a viewport's picture.

#include "core/list.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/os/input_event.h"
#include "core/rid.h"
#include "core/set.h"
#include "scene/gui/label.h"
#include "scene/gui/panel.h"
#include "scene/main/node.h"
#include "scene/resources/texture.h"
#include "servers/physics_server.h"

class CanvasItem;
class Camera;
class CollisionObject;
class Physics2DDirectSpaceState;
class Control;
class Listener;
class Viewport;
class World;
class World2D;

// Shows the colour texture of the viewport it is bound to, through a proxy
// texture of its own. Local to scene: each instanced scene binds its copy to
// the viewport at `viewport_path`, relative to that scene.
class ViewportTexture : public Texture {
	ZVCLASS(ViewportTexture, Texture);

	NodePath viewport_path;
	Viewport *viewport = nullptr; // bound exactly while set
	RID proxy_rid; // owned

	friend class Viewport;

	// Leaves the bound viewport and points the proxy at nothing.
	void _unbind();

protected:
	static void _bind_methods();

public:
	// Binds the texture in the local scene it now belongs to.
	void setup_local_to_scene() override;

	void set_viewport_path_in_scene(const NodePath &p_path);
	NodePath get_viewport_path_in_scene() const { return viewport_path; }

	RID get_rid() const override { return proxy_rid; }
	int get_width() const override;
	int get_height() const override;
	Size2 get_size() const override;
	bool has_alpha() const override { return false; }
	// The flags are the bound viewport's; unbound, neither reports.
	void set_flags(uint32_t p_flags) override;
	uint32_t get_flags() const override;
	Ref<Image> get_data() const override;

	ViewportTexture();
	~ViewportTexture();
};

// The panel and label of a tooltip; classes of their own so that a theme
// can style them apart.
class TooltipPanel : public Panel {
	ZVCLASS(TooltipPanel, Panel);

public:
	TooltipPanel() {}
};

class TooltipLabel : public Label {
	ZVCLASS(TooltipLabel, Label);

public:
	TooltipLabel() {}
};

class Viewport : public Node {
	ZVCLASS(Viewport, Node);

public:
	enum UpdateMode {
		UPDATE_DISABLED,
		UPDATE_ONCE,
		UPDATE_WHEN_VISIBLE,
		UPDATE_ALWAYS,
	};

	enum ClearMode {
		CLEAR_MODE_ALWAYS,
		CLEAR_MODE_NEVER,
		CLEAR_MODE_ONLY_NEXT_FRAME,
	};

	enum MSAA {
		MSAA_DISABLED,
		MSAA_2X,
		MSAA_4X,
		MSAA_8X,
		MSAA_16X,
	};

	enum Usage {
		USAGE_2D,
		USAGE_2D_NO_SAMPLING,
		USAGE_3D,
		USAGE_3D_NO_EFFECTS,
	};

	enum DebugDraw {
		DEBUG_DRAW_DISABLED,
		DEBUG_DRAW_UNSHADED,
		DEBUG_DRAW_OVERDRAW,
		DEBUG_DRAW_WIREFRAME,
	};

	enum ShadowAtlasQuadrantSubdiv {
		SHADOW_ATLAS_QUADRANT_SUBDIV_DISABLED,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1,
		SHADOW_ATLAS_QUADRANT_SUBDIV_4,
		SHADOW_ATLAS_QUADRANT_SUBDIV_16,
		SHADOW_ATLAS_QUADRANT_SUBDIV_64,
		SHADOW_ATLAS_QUADRANT_SUBDIV_256,
		SHADOW_ATLAS_QUADRANT_SUBDIV_1024,
		SHADOW_ATLAS_QUADRANT_SUBDIV_MAX,
	};

	enum RenderInfo {
		RENDER_INFO_OBJECTS_IN_FRAME,
		RENDER_INFO_VERTICES_IN_FRAME,
		RENDER_INFO_MATERIAL_CHANGES_IN_FRAME,
		RENDER_INFO_SHADER_CHANGES_IN_FRAME,
		RENDER_INFO_SURFACE_CHANGES_IN_FRAME,
		RENDER_INFO_DRAW_CALLS_IN_FRAME,
		RENDER_INFO_MAX,
	};

	// The user interface state inside this viewport. It owns none of the
	// controls: each removes itself when it is hidden or leaves.
	struct GUI {
		bool key_event_accepted = false;
		Control *mouse_focus = nullptr;
		int mouse_focus_button = -1; // -1: no button holds the focus
		Control *key_focus = nullptr;
		Control *mouse_over = nullptr;
		Control *tooltip = nullptr;
		// The popup, its label and the drag preview are the viewport's own
		// controls, yet something else may free them: held by id.
		ObjectID tooltip_popup = 0;
		ObjectID tooltip_label = 0;
		Point2 tooltip_pos;
		Point2 last_mouse_pos;
		Point2 drag_accum;
		bool drag_attempted = false;
		Variant drag_data; // nil: no drag
		ObjectID drag_preview = 0;
		float tooltip_timer = -1.0; // negative: stopped
		float tooltip_delay = 0.7;
		List<Control *> modal_stack; // the last element is the top
		Transform2D focus_inv_xform;
		bool subwindow_order_dirty = false;
		List<Control *> subwindows;
		bool roots_order_dirty = false;
		List<Control *> roots;
		int canvas_sort_index = 0;

		GUI() {}
		~GUI();
	};

private:
	friend class ViewportTexture;

	Viewport *parent_viewport = nullptr; // the viewport of the parent node

	// Registered cameras and listeners, keyed by instance id so the order
	// they are tried in is the same from run to run.
	Listener *current_listener = nullptr;
	Map<ObjectID, Listener *> listeners;
	bool arvr = false;
	Camera *current_camera = nullptr;
	Map<ObjectID, Camera *> cameras;

	RID viewport_rid; // owned
	RID canvas_rid; // of the World2D in use, while inside the tree
	bool audio_listener_3d = false;
	bool audio_listener_2d = false;

	Transform2D canvas_transform;
	Transform2D global_canvas_transform;
	Transform2D stretch_transform;
	Size2 size;
	Rect2 to_screen_rect;

	// Collision-contact debug drawing, made only with the tree's hint.
	RID debug_contacts_2d_item;
	RID debug_contacts_3d_multimesh;
	RID debug_contacts_3d_instance;

	bool size_override_enabled = false;
	bool size_override_stretch_enabled = false;
	Size2 size_override_size = Size2(1, 1);
	Size2 size_override_margin;

	bool transparent_bg = false;
	bool vflip = false;
	ClearMode clear_mode = CLEAR_MODE_ALWAYS;
	bool snap_controls_to_pixels = true;

	// Physics object picking.
	bool physics_object_picking = false;
	List<Ref<InputEvent>> physics_picking_events;
	ObjectID picking_capture_id = 0;
	ObjectID picking_over_id = 0;
	Vector2 picking_last_mouse_position = Vector2(1e20, 1e20); // none yet
	Map<ObjectID, uint64_t> picking_2d_mouseover;

	Ref<World2D> world_2d; // never null
	Ref<World> world;
	Ref<World> own_world;

	// Built once from the instance id.
	StringName input_group;
	StringName gui_input_group;
	StringName unhandled_input_group;
	StringName unhandled_key_input_group;

	bool disable_3d = false;
	UpdateMode update_mode = UPDATE_WHEN_VISIBLE;
	RID render_texture_rid; // the visual-server viewport's, never freed here
	uint32_t render_texture_flags = 0; // shared by every bound texture
	DebugDraw debug_draw = DEBUG_DRAW_DISABLED;
	Usage usage = USAGE_3D;
	int shadow_atlas_size = 0;
	ShadowAtlasQuadrantSubdiv shadow_atlas_quadrant_subdiv[4];
	MSAA msaa = MSAA_DISABLED;
	bool hdr = true;

	Ref<ViewportTexture> texture;
	Set<ViewportTexture *> attached_textures;

	GUI gui;
	bool disable_input = false;

	// viewport.cpp
	void _update_stretch_transform();
	void _update_global_transform();
	void _enter_tree();
	void _exit_tree();
	void _ready();
	void _make_debug_contacts(const Ref<World2D> &p_world_2d, const Ref<World> &p_world);
	void _draw_debug_contacts();
	void _drop_mouse_focus();

	// viewport_input.cpp
	bool _is_attached_to_screen() const;
	Vector2 _get_window_offset() const;
	Transform2D _get_input_pre_xform() const;
	Transform2D _get_input_local_xform() const;
	Ref<InputEvent> _make_input_local(const Ref<InputEvent> &p_event);
	PhysicsDirectSpaceState *_get_space_3d() const;
	bool _pick_ray(const Vector2 &p_pos, PhysicsDirectSpaceState *p_space, PhysicsDirectSpaceState::RayResult &r_result) const;
	void _test_new_mouseover(ObjectID p_new_id);
	void _pick_2d(Physics2DDirectSpaceState *p_space, const Ref<InputEvent> &p_event, const Vector2 &p_pos);
	// The picking pass of one physics step.
	void _process_picking();

	// viewport_gui_input.cpp
	void _gui_input_event(Ref<InputEvent> p_event);
	Control *_gui_find_control(const Point2 &p_global);
	Control *_gui_find_control_at_pos(CanvasItem *p_node, const Point2 &p_global, const Transform2D &p_xform, Transform2D &r_inv_xform);
	void _gui_sort_subwindows();
	void _gui_sort_roots();
	void _gui_set_cursor_shape(int p_shape);
	bool _gui_drop(Control *p_at_control, Point2 p_at_pos, bool p_just_check);
	// The drag preview, if it still exists.
	Control *_gui_get_drag_preview() const;
	Control *_gui_get_tooltip_popup() const;
	void _gui_delete_drag_preview();
	void _gui_end_drag();

	// viewport_world.cpp
	void _propagate_enter_world(Node *p_node);
	void _propagate_exit_world(Node *p_node);
	// The exit half of a 3D world change, before the world fields change.
	void _world_change_begin();
	// The enter half, after they changed.
	void _world_change_end();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	// --- Render-target settings ---

	void set_use_arvr(bool p_use_arvr);
	bool use_arvr() const { return arvr; }
	void set_transparent_background(bool p_enable);
	bool has_transparent_background() const { return transparent_bg; }
	void set_update_mode(UpdateMode p_mode);
	UpdateMode get_update_mode() const { return update_mode; }
	void set_vflip(bool p_enable);
	bool get_vflip() const { return vflip; }
	void set_clear_mode(ClearMode p_mode);
	ClearMode get_clear_mode() const { return clear_mode; }
	void set_disable_3d(bool p_disable);
	bool is_3d_disabled() const { return disable_3d; }
	void set_usage(Usage p_usage);
	Usage get_usage() const { return usage; }
	void set_debug_draw(DebugDraw p_debug_draw);
	DebugDraw get_debug_draw() const { return debug_draw; }
	// The four below ignore a value equal to the stored one.
	void set_shadow_atlas_size(int p_size);
	int get_shadow_atlas_size() const { return shadow_atlas_size; }
	void set_hdr(bool p_hdr);
	bool get_hdr() const { return hdr; }
	void set_msaa(MSAA p_msaa);
	MSAA get_msaa() const { return msaa; }
	void set_shadow_atlas_quadrant_subdiv(int p_quadrant, ShadowAtlasQuadrantSubdiv p_subdiv);
	ShadowAtlasQuadrantSubdiv get_shadow_atlas_quadrant_subdiv(int p_quadrant) const;
	// Shows the viewport in that rectangle of screen 0; all zero: nowhere.
	void set_attach_to_screen_rect(const Rect2 &p_rect);
	Rect2 get_attach_to_screen_rect() const { return to_screen_rect; }

	int get_render_info(RenderInfo p_info);
	RID get_viewport_rid() const { return viewport_rid; }
	Ref<ViewportTexture> get_texture() const { return texture; }

	void set_snap_controls_to_pixels(bool p_enable) { snap_controls_to_pixels = p_enable; }
	bool is_snap_controls_to_pixels_enabled() const { return snap_controls_to_pixels; }
	void set_as_audio_listener(bool p_enable) { audio_listener_3d = p_enable; }
	bool is_audio_listener() const { return audio_listener_3d; }
	void set_as_audio_listener_2d(bool p_enable) { audio_listener_2d = p_enable; }
	bool is_audio_listener_2d() const { return audio_listener_2d; }
	// Switching it off drops the queued events.
	void set_physics_object_picking(bool p_enable);
	bool get_physics_object_picking() const { return physics_object_picking; }
	void set_disable_input(bool p_disable) { disable_input = p_disable; }
	bool is_input_disabled() const { return disable_input; }

	// --- Size and transforms ---

	// Floored to whole pixels; "size_changed" only on a change.
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return size; }
	Size2 get_camera_rect_size() const { return size; }
	// A size with both sides negative keeps the previous one.
	void set_size_override(bool p_enable, const Size2 &p_size = Size2(-1, -1), const Vector2 &p_margin = Vector2());
	Size2 get_size_override() const { return size_override_size; }
	bool is_size_override_enabled() const { return size_override_enabled; }
	void set_size_override_stretch(bool p_enable);
	bool is_size_override_stretch_enabled() const { return size_override_stretch_enabled; }
	Transform2D get_stretch_transform() const { return stretch_transform; }

	void set_canvas_transform(const Transform2D &p_transform);
	Transform2D get_canvas_transform() const { return canvas_transform; }
	void set_global_canvas_transform(const Transform2D &p_transform);
	Transform2D get_global_canvas_transform() const { return global_canvas_transform; }
	Transform2D get_final_transform() const { return stretch_transform * global_canvas_transform; }
	Vector2 get_camera_coords(const Vector2 &p_viewport_coords) const;
	Rect2 get_visible_rect() const;

	// Always empty: a viewport needs no configuration to work.
	String get_configuration_warning() const override;

	// --- Worlds (viewport_world.cpp) ---

	Ref<World2D> get_world_2d() const;
	Ref<World2D> find_world_2d() const;
	void set_world_2d(const Ref<World2D> &p_world_2d);
	Ref<World> get_world() const;
	Ref<World> find_world() const;
	void set_world(const Ref<World> &p_world);
	void set_use_own_world(bool p_use);
	bool is_using_own_world() const { return own_world.is_valid(); }
	// The per-frame visibility update of both worlds; inside the tree only.
	void update_worlds();

	// --- Cameras and listeners (viewport_world.cpp) ---

	Camera *get_camera() const { return current_camera; }
	Listener *get_listener() const { return current_listener; }

	// True when the set then holds exactly this one camera.
	bool _camera_add(Camera *p_camera);
	void _camera_remove(Camera *p_camera);
	void _camera_set(Camera *p_camera);
	void _camera_make_next_current(Camera *p_exclude);
	void _camera_transform_changed_notify() {}
	bool _listener_add(Listener *p_listener);
	void _listener_remove(Listener *p_listener);
	void _listener_set(Listener *p_listener);
	void _listener_make_next_current(Listener *p_exclude);
	void _listener_transform_changed_notify() {}

	// The draw-order counter of the canvas roots in the world's canvas.
	void gui_reset_canvas_sort_index() { gui.canvas_sort_index = 0; }
	int gui_get_canvas_sort_index() { return gui.canvas_sort_index++; }

	// Sends p_what to p_node and every descendant outside nested viewports.
	void _propagate_viewport_notification(Node *p_node, int p_what);

	// --- Input routing (viewport_input.cpp) ---

	// Entries of the scene tree, in window coordinates.
	void _vp_input(const Ref<InputEvent> &p_event);
	void _vp_unhandled_input(const Ref<InputEvent> &p_event);
	// Input-method text for the keyboard focus owner.
	void _vp_input_text(const String &p_text);
	// Events in this viewport's coordinates.
	void input(const Ref<InputEvent> &p_event);
	void unhandled_input(const Ref<InputEvent> &p_event);
	Vector2 get_mouse_position() const;
	void warp_mouse(const Vector2 &p_pos);
	int get_physics_picking_queue_length() const { return physics_picking_events.size(); }

	// --- GUI: focus, modal stack, roots and subwindows (viewport_gui.cpp) ---

	void _gui_control_grab_focus(Control *p_control);
	void _gui_remove_focus();
	void _gui_unfocus_control(Control *p_control);
	bool _gui_control_has_focus(const Control *p_control);
	Control *_gui_get_focus_owner();
	void _gui_accept_event();
	void _gui_grab_click_focus(Control *p_control);

	List<Control *>::Element *_gui_show_modal(Control *p_control);
	void _gui_remove_from_modal_stack(List<Control *>::Element *p_entry, ObjectID p_prev_focus_owner);
	void _gui_remove_modal_control(List<Control *>::Element *p_entry);
	void _gui_sort_modal_stack();
	bool _gui_is_modal_on_top(const Control *p_control);
	Control *get_modal_stack_top() const;
	bool gui_has_modal_stack() const;

	List<Control *>::Element *_gui_add_root_control(Control *p_control);
	List<Control *>::Element *_gui_add_subwindow_control(Control *p_control);
	void _gui_remove_root_control(List<Control *>::Element *p_entry);
	void _gui_remove_subwindow_control(List<Control *>::Element *p_entry);
	void _gui_set_root_order_dirty();
	void _gui_set_subwindow_order_dirty();

	void _gui_hid_control(Control *p_control);
	void _gui_remove_control(Control *p_control);

	// Delivers up the ancestors of p_control (event local to it).
	void _gui_call_input(Control *p_control, const Ref<InputEvent> &p_input);

	// --- GUI: drag and drop, tooltips (viewport_gui.cpp) ---

	void _gui_force_drag(Control *p_base, const Variant &p_data, Control *p_control);
	void _gui_set_drag_preview(Control *p_base, Control *p_control);
	Variant gui_get_drag_data() const;
	void _gui_show_tooltip();
	void _gui_cancel_tooltip();
	// Read-only views of the GUI record, for controls and tests.
	const GUI &_gui_state() const { return gui; }

	Viewport();
	~Viewport();
};

VARIANT_ENUM_CAST(Viewport::UpdateMode)
VARIANT_ENUM_CAST(Viewport::ShadowAtlasQuadrantSubdiv)
VARIANT_ENUM_CAST(Viewport::MSAA)
VARIANT_ENUM_CAST(Viewport::Usage)
VARIANT_ENUM_CAST(Viewport::DebugDraw)
VARIANT_ENUM_CAST(Viewport::ClearMode)
VARIANT_ENUM_CAST(Viewport::RenderInfo)

#endif // SCENE_MAIN_VIEWPORT_H
