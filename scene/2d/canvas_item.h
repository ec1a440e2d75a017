#ifndef SCENE_2D_CANVAS_ITEM_H
#define SCENE_2D_CANVAS_ITEM_H

// CanvasItem: the base of every node that draws on a 2D canvas (Node2D and
// Control). It owns one canvas item of the visual server and keeps it under
// its parent item, or under the canvas of its layer or viewport when it is
// a canvas root; it records drawing commands only inside its deferred draw
// cycle, caches its global transform and converts between screen, canvas
// and local coordinates. Main thread only.
//
// CanvasItemMaterial: the material for canvas items whose shader follows
// from a blend and a light mode. Equal materials share one server shader.

#include "core/list.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/self_list.h"
#include "scene/main/node.h"
#include "scene/resources/material.h"
#include "scene/resources/texture.h"

class CanvasLayer;
class Mutex;
class Font;
class StyleBox;
class InputEvent;
class World2D;

class CanvasItemMaterial : public Material {
	ZVCLASS(CanvasItemMaterial, Material);

public:
	enum BlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
		BLEND_MODE_MAX,
	};

	enum LightMode {
		LIGHT_MODE_NORMAL,
		LIGHT_MODE_UNSHADED,
		LIGHT_MODE_LIGHT_ONLY,
		LIGHT_MODE_MAX,
	};

private:
	// Blend mode in bits 0-3, light mode in bits 4-7; 256 names no shader.
	typedef uint32_t MaterialKey;
	enum {
		INVALID_KEY = 256,
	};

	struct ShaderData {
		RID shader;
		int users = 0;
	};

	static Map<MaterialKey, ShaderData> shader_map; // entries with users > 0
	static SelfList<CanvasItemMaterial>::List dirty_materials;
	static Mutex *material_mutex; // null outside init_shaders/finish_shaders

	MaterialKey current_key = INVALID_KEY;
	SelfList<CanvasItemMaterial> element;
	BlendMode blend_mode = BLEND_MODE_MIX;
	LightMode light_mode = LIGHT_MODE_NORMAL;

	MaterialKey _compute_key() const { return (uint32_t(blend_mode) & 0xF) | ((uint32_t(light_mode) & 0xF) << 4); }
	// Moves the material to the shared shader of its current settings.
	void _update_shader();
	void _queue_shader_change();
	// Drops one use of p_key's shader, freeing it with the last.
	static void _release_key(MaterialKey p_key);

protected:
	static void _bind_methods();

public:
	// Refuses values outside the enumeration and keeps the old one.
	void set_blend_mode(BlendMode p_blend_mode);
	BlendMode get_blend_mode() const { return blend_mode; }
	void set_light_mode(LightMode p_light_mode);
	LightMode get_light_mode() const { return light_mode; }

	// The shared shader of the current settings; empty before the first flush.
	RID get_shader_rid() const;
	Shader::Mode get_shader_mode() const override { return Shader::MODE_CANVAS_ITEM; }

	// Class-wide: the lock exists between these two.
	static void init_shaders();
	static void finish_shaders();
	// Chooses the shader of every changed material; once per idle step.
	static void flush_changes();

	CanvasItemMaterial();
	~CanvasItemMaterial();
};

VARIANT_ENUM_CAST(CanvasItemMaterial::BlendMode)
VARIANT_ENUM_CAST(CanvasItemMaterial::LightMode)

class CanvasItem : public Node {
	ZVCLASS(CanvasItem, Node);

public:
	enum BlendMode {
		BLEND_MODE_MIX,
		BLEND_MODE_ADD,
		BLEND_MODE_SUB,
		BLEND_MODE_MUL,
		BLEND_MODE_PREMULT_ALPHA,
	};

	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 29,
		NOTIFICATION_DRAW = 30,
		NOTIFICATION_VISIBILITY_CHANGED = 31,
		NOTIFICATION_ENTER_CANVAS = 32,
		NOTIFICATION_EXIT_CANVAS = 33,
		NOTIFICATION_LOCAL_TRANSFORM_CHANGED = 35,
	};

private:
	SelfList<Node> xform_change; // in the tree's transform-notify list
	RID canvas_item; // owned
	String canvas_group; // set exactly while a canvas root inside the tree
	CanvasLayer *canvas_layer = nullptr;

	Color modulate = Color(1, 1, 1, 1);
	Color self_modulate = Color(1, 1, 1, 1);

	List<CanvasItem *> *child_items = nullptr; // made on first use
	List<CanvasItem *>::Element *parent_item_entry = nullptr;

	int light_mask = 1;

	bool first_draw = false;
	bool visible = true;
	bool pending_update = false;
	bool toplevel = false;
	bool drawing = false;
	bool block_transform_notify = false;
	bool show_behind_parent = false;
	bool use_parent_material = false;
	bool notify_local_transform = false;
	bool notify_transform = false;

	Ref<Material> material;

	mutable Transform2D global_transform;
	mutable bool global_transform_dirty = true;

	void _toplevel_raise_self();
	void _update_callback();
	void _propagate_visibility_changed(bool p_visible);
	void _enter_canvas();
	void _exit_canvas();
	void _enter_tree();
	void _exit_tree();
	void _moved_in_parent();
	// The world whose canvas a root of this item's layer or viewport uses.
	Ref<World2D> _find_world_2d() const;
	bool _draw_guard() const;

protected:
	// The transform-change step: run after every change of the local
	// transform.
	void _notify_transform() {
		if (!is_inside_tree()) {
			return;
		}
		_notify_transform(this);
		if (!block_transform_notify && notify_local_transform) {
			notification(NOTIFICATION_LOCAL_TRANSFORM_CHANGED);
		}
	}
	void _notify_transform(CanvasItem *p_node);

	void item_rect_changed(bool p_size_changed = true);

	void _notification(int p_what);
	static void _bind_methods();

public:
	// --- Editing hooks ---
	virtual void _edit_set_state(const Dictionary &p_state) {}
	virtual Dictionary _edit_get_state() const;
	virtual void _edit_set_position(const Point2 &p_position) {}
	virtual Point2 _edit_get_position() const { return Point2(); }
	virtual bool _edit_use_position() const { return false; }
	virtual void _edit_set_rect(const Rect2 &p_rect) {}
	virtual Rect2 _edit_get_rect() const { return Rect2(-32, -32, 64, 64); }
	virtual bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const { return true; }
	virtual bool _edit_use_rect() const { return false; }
	virtual void _edit_set_rotation(float p_rotation) {}
	virtual float _edit_get_rotation() const { return 0.0; }
	virtual bool _edit_use_rotation() const { return false; }
	virtual void _edit_set_pivot(const Point2 &p_pivot) {}
	virtual Point2 _edit_get_pivot() const { return Point2(); }
	virtual bool _edit_use_pivot() const { return false; }
	virtual Size2 _edit_get_minimum_size() const { return Size2(-1, -1); }
	Rect2 _edit_get_item_and_children_rect() const;

	// --- Membership and hierarchy ---
	RID get_canvas_item() const { return canvas_item; }
	// The parent node when it is a canvas item and this one is not top-level.
	CanvasItem *get_parent_item() const;
	CanvasItem *get_toplevel() const;
	void set_as_toplevel(bool p_toplevel);
	bool is_set_as_toplevel() const { return toplevel; }
	// The layer number this item draws in; 0 in the viewport's canvas.
	int get_canvas_layer() const;
	CanvasLayer *get_canvas_layer_node() const { return canvas_layer; }
	RID get_canvas() const;
	Ref<World2D> get_world_2d() const;
	RID get_viewport_rid() const;
	Rect2 get_viewport_rect() const;

	// --- Visibility ---
	void set_visible(bool p_visible);
	bool is_visible() const { return visible; }
	bool is_visible_in_tree() const;
	void show();
	void hide();

	// --- Draw cycle ---
	// Requests one redraw at the next message-queue flush.
	void update();

	// --- Appearance ---
	virtual void set_light_mask(int p_light_mask);
	int get_light_mask() const { return light_mask; }
	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }
	void set_self_modulate(const Color &p_self_modulate);
	Color get_self_modulate() const { return self_modulate; }
	void set_draw_behind_parent(bool p_enable);
	bool is_draw_behind_parent_enabled() const { return show_behind_parent; }
	void _set_on_top(bool p_on_top) { set_draw_behind_parent(!p_on_top); }
	bool _is_on_top() const { return !show_behind_parent; }
	virtual void set_material(const Ref<Material> &p_material);
	Ref<Material> get_material() const { return material; }
	virtual void set_use_parent_material(bool p_use_parent_material);
	bool get_use_parent_material() const { return use_parent_material; }

	// --- Drawing: only inside the draw cycle ---
	void draw_line(const Point2 &p_from, const Point2 &p_to, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline(const Vector<Point2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_polyline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline(const Vector<Point2> &p_points, const Color &p_color, float p_width = 1.0, bool p_antialiased = false);
	void draw_multiline_colors(const Vector<Point2> &p_points, const Vector<Color> &p_colors, float p_width = 1.0, bool p_antialiased = false);
	void draw_rect(const Rect2 &p_rect, const Color &p_color, bool p_filled = true);
	void draw_circle(const Point2 &p_pos, float p_radius, const Color &p_color);
	void draw_texture(const Ref<Texture> &p_texture, const Point2 &p_pos, const Color &p_modulate = Color(1, 1, 1, 1), const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect(const Ref<Texture> &p_texture, const Rect2 &p_rect, bool p_tile, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_texture_rect_region(const Ref<Texture> &p_texture, const Rect2 &p_rect, const Rect2 &p_src_rect, const Color &p_modulate = Color(1, 1, 1, 1), bool p_transpose = false, const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_clip_uv = true);
	void draw_style_box(const Ref<StyleBox> &p_style_box, const Rect2 &p_rect);
	void draw_primitive(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs, const Ref<Texture> &p_texture = Ref<Texture>(), float p_width = 1, const Ref<Texture> &p_normal_map = Ref<Texture>());
	void draw_polygon(const Vector<Point2> &p_points, const Vector<Color> &p_colors, const Vector<Point2> &p_uvs = Vector<Point2>(), const Ref<Texture> &p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	void draw_colored_polygon(const Vector<Point2> &p_points, const Color &p_color, const Vector<Point2> &p_uvs = Vector<Point2>(), const Ref<Texture> &p_texture = Ref<Texture>(), const Ref<Texture> &p_normal_map = Ref<Texture>(), bool p_antialiased = false);
	void draw_string(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_text, const Color &p_modulate = Color(1, 1, 1, 1), int p_clip_w = -1);
	// The advance of the drawn character; 0 when refused.
	float draw_char(const Ref<Font> &p_font, const Point2 &p_pos, const String &p_char, const String &p_next = "", const Color &p_modulate = Color(1, 1, 1, 1));
	void draw_set_transform(const Point2 &p_offset, float p_rot, const Size2 &p_scale);
	void draw_set_transform_matrix(const Transform2D &p_matrix);

	// --- Transforms ---
	// The transform relative to the parent item.
	virtual Transform2D get_transform() const = 0;
	virtual Transform2D get_global_transform() const;
	virtual Transform2D get_global_transform_with_canvas() const;
	Transform2D get_canvas_transform() const;
	Transform2D get_viewport_transform() const;
	Point2 make_canvas_position_local(const Point2 &p_screen_point) const;
	Ref<InputEvent> make_input_local(const Ref<InputEvent> &p_event) const;
	Point2 get_global_mouse_position() const;
	Point2 get_local_mouse_position() const;

	void set_notify_transform(bool p_enable);
	bool is_transform_notification_enabled() const { return notify_transform; }
	void set_notify_local_transform(bool p_enable) { notify_local_transform = p_enable; }
	bool is_local_transform_notification_enabled() const { return notify_local_transform; }
	void set_block_transform_notify(bool p_enable) { block_transform_notify = p_enable; }
	bool is_block_transform_notify_enabled() const { return block_transform_notify; }

	CanvasItem();
	~CanvasItem();
};

VARIANT_ENUM_CAST(CanvasItem::BlendMode)

#endif // SCENE_2D_CANVAS_ITEM_H
