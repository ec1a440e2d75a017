#ifndef SCENE_GUI_CONTROL_H
#define SCENE_GUI_CONTROL_H

// Control: the base of every widget. It places itself by anchors and
// margins inside its parent area, reports a minimum size, registers with
// its viewport's GUI as a root, subwindow or inner control, takes focus and
// mouse input, looks its theme items up through its theme owners and the
// default theme, and can be shown as a modal window, take part in drag and
// drop and show a tooltip. The viewport half of the GUI is in
// scene/main/viewport.h (the _gui_* operations).

#include "core/hash_map.h"
#include "core/layout_enums.h"
#include "core/map.h"
#include "core/os/input.h"
#include "core/type_info.h"
#include "scene/2d/canvas_item.h"

class Font;
class Shader;
class StyleBox;
class Texture;
class Theme;
class Viewport;

VARIANT_ENUM_CAST(Margin)

class Control : public CanvasItem {
	ZVCLASS(Control, CanvasItem);

public:
	enum Anchor {
		ANCHOR_BEGIN = 0,
		ANCHOR_END = 1,
	};

	enum GrowDirection {
		GROW_DIRECTION_BEGIN,
		GROW_DIRECTION_END,
	};

	enum FocusMode {
		FOCUS_NONE,
		FOCUS_CLICK,
		FOCUS_ALL,
	};

	enum SizeFlags {
		SIZE_FILL = 1,
		SIZE_EXPAND = 2,
		SIZE_EXPAND_FILL = SIZE_EXPAND | SIZE_FILL,
		SIZE_SHRINK_CENTER = 4,
		SIZE_SHRINK_END = 8,
	};

	enum MouseFilter {
		MOUSE_FILTER_STOP,
		MOUSE_FILTER_PASS,
		MOUSE_FILTER_IGNORE,
	};

	enum CursorShape {
		CURSOR_ARROW,
		CURSOR_IBEAM,
		CURSOR_POINTING_HAND,
		CURSOR_CROSS,
		CURSOR_WAIT,
		CURSOR_BUSY,
		CURSOR_DRAG,
		CURSOR_CAN_DROP,
		CURSOR_FORBIDDEN,
		CURSOR_VSIZE,
		CURSOR_HSIZE,
		CURSOR_BDIAGSIZE,
		CURSOR_FDIAGSIZE,
		CURSOR_MOVE,
		CURSOR_VSPLIT,
		CURSOR_HSPLIT,
		CURSOR_HELP,
		CURSOR_MAX,
	};

	enum LayoutPreset {
		PRESET_TOP_LEFT,
		PRESET_TOP_RIGHT,
		PRESET_BOTTOM_LEFT,
		PRESET_BOTTOM_RIGHT,
		PRESET_CENTER_LEFT,
		PRESET_CENTER_TOP,
		PRESET_CENTER_RIGHT,
		PRESET_CENTER_BOTTOM,
		PRESET_CENTER,
		PRESET_LEFT_WIDE,
		PRESET_TOP_WIDE,
		PRESET_RIGHT_WIDE,
		PRESET_BOTTOM_WIDE,
		PRESET_VCENTER_WIDE,
		PRESET_HCENTER_WIDE,
		PRESET_WIDE,
	};

	enum LayoutPresetMode {
		PRESET_MODE_MINSIZE,
		PRESET_MODE_KEEP_WIDTH,
		PRESET_MODE_KEEP_HEIGHT,
		PRESET_MODE_KEEP_SIZE,
	};

	enum {
		NOTIFICATION_RESIZED = 40,
		NOTIFICATION_MOUSE_ENTER = 41,
		NOTIFICATION_MOUSE_EXIT = 42,
		NOTIFICATION_FOCUS_ENTER = 43,
		NOTIFICATION_FOCUS_EXIT = 44,
		NOTIFICATION_THEME_CHANGED = 45,
		NOTIFICATION_MODAL_CLOSE = 46,
		NOTIFICATION_SCROLL_BEGIN = 47,
		NOTIFICATION_SCROLL_END = 48,
	};

	// Orders the viewport's root, subwindow and modal lists: canvas layer
	// first, then tree order; the last element is the topmost.
	struct CComparator {
		bool operator()(const Control *p_a, const Control *p_b) const;
	};

private:
	struct Data {
		Point2 pos_cache;
		Size2 size_cache;

		float margin[4] = { 0, 0, 0, 0 };
		float anchor[4] = { ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN, ANCHOR_BEGIN };
		FocusMode focus_mode = FOCUS_NONE;
		GrowDirection h_grow = GROW_DIRECTION_END;
		GrowDirection v_grow = GROW_DIRECTION_END;

		float rotation = 0;
		Vector2 scale = Vector2(1, 1);
		Vector2 pivot_offset;

		int h_size_flags = SIZE_FILL;
		int v_size_flags = SIZE_FILL;
		float expand = 1; // the stretch ratio
		bool minimum_size_update_pending = false;
		Point2 custom_minimum_size;

		bool pass_on_modal_close_click = true;
		MouseFilter mouse_filter = MOUSE_FILTER_STOP;

		bool clip_contents = false;
		bool block_minimum_size_adjust = false;
		bool disable_visibility_clip = false;

		Control *parent = nullptr; // the parent node when it is a control
		ObjectID drag_owner = 0; // the drag-forwarding target
		bool modal_exclusive = false;
		uint64_t modal_frame = 0;
		Ref<Theme> theme;
		// Held by id: an owner may be freed or leave while this one stays.
		ObjectID theme_owner = 0;
		String tooltip;
		CursorShape default_cursor = CURSOR_ARROW;

		List<Control *>::Element *MI = nullptr; // modal stack entry
		List<Control *>::Element *SI = nullptr; // subwindow entry
		List<Control *>::Element *RI = nullptr; // root entry

		CanvasItem *parent_canvas_item = nullptr;
		ObjectID modal_prev_focus_owner = 0;

		NodePath focus_neighbour[4];
		NodePath focus_next;
		NodePath focus_prev;

		HashMap<StringName, Ref<Texture>> icon_override;
		HashMap<StringName, Ref<Shader>> shader_override;
		HashMap<StringName, Ref<StyleBox>> style_override;
		HashMap<StringName, Ref<Font>> font_override;
		HashMap<StringName, Color> color_override;
		HashMap<StringName, int> constant_override;
		Map<Ref<Font>, int> font_refcount;
	} data;

	// Layout.
	void _set_anchor(Margin p_margin, float p_anchor);
	float _get_parent_range(int p_idx) const;
	void _size_changed();
	void _update_minimum_size();
	Transform2D _get_internal_transform() const;
	void _update_canvas_item_transform();

	// Lifecycle.
	void _enter_canvas();
	void _exit_canvas();

	// Theme.
	Control *_get_theme_owner() const;
	void _propagate_theme_changed(CanvasItem *p_at, Control *p_owner, bool p_assign = true);
	void _theme_changed();
	void _font_changed();
	void _ref_font(Ref<Font> p_sc);
	void _unref_font(Ref<Font> p_sc);

	// Focus.
	void _window_find_focus_neighbour(const Vector2 &p_dir, Node *p_at, const Point2 *p_points, float p_min, float &r_closest_dist, Control **r_closest);
	Control *_next_control(Control *p_from) const;
	Control *_prev_control(Control *p_from) const;
	String _get_tooltip() const;

	friend class Viewport;
	void _modal_stack_remove();
	void _modal_set_prev_focus_owner(ObjectID p_prev) { data.modal_prev_focus_owner = p_prev; }

protected:
	void add_child_notify(Node *p_child) override;
	void remove_child_notify(Node *p_child) override;

	void _notification(int p_what);
	static void _bind_methods();

	// Stored theme overrides: "custom_icons/<name>" and the like.
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	void get_argument_options(const StringName &p_function, int p_idx, List<String> *r_options) const override;

	// --- Editing hooks ---
	Dictionary _edit_get_state() const override;
	void _edit_set_state(const Dictionary &p_state) override;
	void _edit_set_position(const Point2 &p_position) override;
	Point2 _edit_get_position() const override;
	void _edit_set_rect(const Rect2 &p_edit_rect) override;
	Rect2 _edit_get_rect() const override;
	bool _edit_use_rect() const override { return true; }
	void _edit_set_rotation(float p_rotation) override;
	float _edit_get_rotation() const override;
	bool _edit_use_rotation() const override { return true; }
	void _edit_set_pivot(const Point2 &p_pivot) override;
	Point2 _edit_get_pivot() const override;
	bool _edit_use_pivot() const override { return true; }
	Size2 _edit_get_minimum_size() const override;

	// --- Layout ---
	virtual Size2 get_minimum_size() const;
	virtual Size2 get_combined_minimum_size() const;
	void minimum_size_changed();

	void set_anchors_preset(LayoutPreset p_preset, bool p_keep_margin = false);
	void set_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);
	void set_anchors_and_margins_preset(LayoutPreset p_preset, LayoutPresetMode p_resize_mode = PRESET_MODE_MINSIZE, int p_margin = 0);

	// A side outside 0..3 is reported; setters then change nothing and
	// getters answer 0.
	void set_anchor(Margin p_margin, float p_anchor, bool p_keep_margin = false, bool p_push_opposite_anchor = true);
	float get_anchor(Margin p_margin) const;
	void set_margin(Margin p_margin, float p_value);
	float get_margin(Margin p_margin) const;
	void set_anchor_and_margin(Margin p_margin, float p_anchor, float p_pos, bool p_push_opposite_anchor = false);

	void set_begin(const Point2 &p_point);
	void set_end(const Point2 &p_point);
	Point2 get_begin() const;
	Point2 get_end() const;

	void set_position(const Point2 &p_point);
	void set_global_position(const Point2 &p_point);
	Point2 get_position() const { return data.pos_cache; }
	Point2 get_global_position() const;
	void set_size(const Size2 &p_size);
	Size2 get_size() const { return data.size_cache; }
	Rect2 get_rect() const;
	Rect2 get_global_rect() const;
	Rect2 get_window_rect() const;
	Size2 get_parent_area_size() const;

	void set_rotation(float p_radians);
	void set_rotation_degrees(float p_degrees);
	float get_rotation() const { return data.rotation; }
	float get_rotation_degrees() const;
	void set_scale(const Vector2 &p_scale);
	Vector2 get_scale() const { return data.scale; }
	void set_pivot_offset(const Vector2 &p_pivot);
	Vector2 get_pivot_offset() const { return data.pivot_offset; }

	void set_custom_minimum_size(const Size2 &p_custom);
	Size2 get_custom_minimum_size() const { return data.custom_minimum_size; }

	void set_h_grow_direction(GrowDirection p_direction);
	GrowDirection get_h_grow_direction() const { return data.h_grow; }
	void set_v_grow_direction(GrowDirection p_direction);
	GrowDirection get_v_grow_direction() const { return data.v_grow; }

	void set_h_size_flags(int p_flags);
	int get_h_size_flags() const { return data.h_size_flags; }
	void set_v_size_flags(int p_flags);
	int get_v_size_flags() const { return data.v_size_flags; }
	void set_stretch_ratio(float p_ratio);
	float get_stretch_ratio() const { return data.expand; }

	void set_clip_contents(bool p_clip);
	bool is_clipping_contents() const { return data.clip_contents; }
	void set_disable_visibility_clip(bool p_ignore);
	bool is_visibility_clip_disabled() const { return data.disable_visibility_clip; }
	void set_block_minimum_size_adjust(bool p_block) { data.block_minimum_size_adjust = p_block; }
	bool is_minimum_size_adjust_blocked() const { return data.block_minimum_size_adjust; }

	Control *get_parent_control() const { return data.parent; }
	Control *get_root_parent_control() const;
	bool is_toplevel_control() const;

	Transform2D get_transform() const override;

	// --- Focus ---
	void set_focus_mode(FocusMode p_focus_mode);
	FocusMode get_focus_mode() const { return data.focus_mode; }
	bool has_focus() const;
	void grab_focus();
	void release_focus();
	Control *get_focus_owner() const;
	void grab_click_focus();

	Control *find_next_valid_focus() const;
	Control *find_prev_valid_focus() const;
	// The neighbour on that side, by path or by position; p_count counts
	// the paths followed so far.
	Control *_get_focus_neighbour(Margin p_margin, int p_count = 0);

	void set_focus_neighbour(Margin p_margin, const NodePath &p_neighbour);
	NodePath get_focus_neighbour(Margin p_margin) const;
	void set_focus_next(const NodePath &p_next) { data.focus_next = p_next; }
	NodePath get_focus_next() const { return data.focus_next; }
	void set_focus_previous(const NodePath &p_prev) { data.focus_prev = p_prev; }
	NodePath get_focus_previous() const { return data.focus_prev; }

	// --- Theme ---
	void set_theme(const Ref<Theme> &p_theme);
	Ref<Theme> get_theme() const;

	void add_icon_override(const StringName &p_name, const Ref<Texture> &p_icon);
	void add_shader_override(const StringName &p_name, const Ref<Shader> &p_shader);
	void add_style_override(const StringName &p_name, const Ref<StyleBox> &p_style);
	void add_font_override(const StringName &p_name, const Ref<Font> &p_font);
	void add_color_override(const StringName &p_name, const Color &p_color);
	void add_constant_override(const StringName &p_name, int p_constant);

	Ref<Texture> get_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Shader> get_shader(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<StyleBox> get_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	Ref<Font> get_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	Color get_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	int get_constant(const StringName &p_name, const StringName &p_type = StringName()) const;

	bool has_icon_override(const StringName &p_name) const;
	bool has_shader_override(const StringName &p_name) const;
	bool has_stylebox_override(const StringName &p_name) const;
	bool has_font_override(const StringName &p_name) const;
	bool has_color_override(const StringName &p_name) const;
	bool has_constant_override(const StringName &p_name) const;

	bool has_icon(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_shader(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_stylebox(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_font(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_color(const StringName &p_name, const StringName &p_type = StringName()) const;
	bool has_constant(const StringName &p_name, const StringName &p_type = StringName()) const;

	// The control whose theme applies here; null when none (or it is gone).
	Control *get_theme_owner() const { return _get_theme_owner(); }

	// --- Input, modal stack, drag and drop, tooltip, cursor ---
	virtual bool has_point(const Point2 &p_point) const;
	virtual bool clips_input() const;
	virtual void set_drag_forwarding(Control *p_target);
	virtual Variant get_drag_data(const Point2 &p_point);
	virtual bool can_drop_data(const Point2 &p_point, const Variant &p_data) const;
	virtual void drop_data(const Point2 &p_point, const Variant &p_data);
	virtual String get_tooltip(const Point2 &p_pos) const;
	virtual CursorShape get_cursor_shape(const Point2 &p_pos = Point2i()) const;
	virtual bool is_text_field() const;

	void set_mouse_filter(MouseFilter p_filter);
	MouseFilter get_mouse_filter() const { return data.mouse_filter; }
	void accept_event();
	void warp_mouse(const Point2 &p_to_pos);

	void show_modal(bool p_exclusive = false);
	bool is_window_modal_on_top() const;
	uint64_t get_modal_frame() const { return data.modal_frame; }
	bool is_modal_exclusive() const { return data.modal_exclusive; }
	void set_pass_on_modal_close_click(bool p_pass_on) { data.pass_on_modal_close_click = p_pass_on; }
	bool pass_on_modal_close_click() const { return data.pass_on_modal_close_click; }

	void force_drag(const Variant &p_data, Control *p_control);
	void set_drag_preview(Control *p_control);

	void set_tooltip(const String &p_tooltip) { data.tooltip = p_tooltip; }
	void set_default_cursor_shape(CursorShape p_shape) { data.default_cursor = p_shape; }
	CursorShape get_default_cursor_shape() const { return data.default_cursor; }

	// Read by the viewport and by tests.
	bool is_root_control() const { return data.RI != nullptr; }
	bool is_subwindow_control() const { return data.SI != nullptr; }
	bool is_on_modal_stack() const { return data.MI != nullptr; }
	CanvasItem *get_parent_canvas_item() const { return data.parent_canvas_item; }

	Control();
	~Control();
};

VARIANT_ENUM_CAST(Control::FocusMode)
VARIANT_ENUM_CAST(Control::SizeFlags)
VARIANT_ENUM_CAST(Control::CursorShape)
VARIANT_ENUM_CAST(Control::LayoutPreset)
VARIANT_ENUM_CAST(Control::LayoutPresetMode)
VARIANT_ENUM_CAST(Control::MouseFilter)
VARIANT_ENUM_CAST(Control::GrowDirection)
VARIANT_ENUM_CAST(Control::Anchor)

#endif // SCENE_GUI_CONTROL_H
