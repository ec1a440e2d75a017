#ifndef STYLE_BOX_H
#define STYLE_BOX_H

// Style boxes: how the background or frame of a rectangle is drawn and how
// far content keeps inside it. Every kind draws into a canvas item through
// the visual server and announces property changes with "changed".

#include "core/color.h"
#include "core/layout_enums.h"
#include "core/math/math_2d.h"
#include "core/dvector.h"
#include "core/resource.h"
#include "core/type_info.h"

class Texture;

class StyleBox : public Resource {
	ZVCLASS(StyleBox, Resource);
	OBJ_SAVE_TYPE(StyleBox);

	// Negative: the kind's own margin applies on that side.
	float margin[4];

protected:
	static void _bind_methods();

public:
	// Records "stylebox" as the extension of style-box files.
	static void register_custom_data_to_otdb();

	// The kind's own margin of a side: what an unset content margin means.
	virtual float get_style_margin(Margin p_margin) const = 0;
	virtual bool test_mask(const Point2 &p_point, const Rect2 &p_rect) const;
	virtual Size2 get_center_size() const;
	// Adds this box's commands to p_canvas_item for the rectangle p_rect.
	virtual void draw(RID p_canvas_item, const Rect2 &p_rect) const = 0;

	// The content margin of a side, stored as given (negative means unset).
	void set_default_margin(Margin p_margin, float p_value);
	float get_default_margin(Margin p_margin) const;
	// The effective margin: the content margin unless negative.
	float get_margin(Margin p_margin) const;
	Size2 get_minimum_size() const;
	Point2 get_offset() const;

	String get_base_extension() const override { return "stylebox"; }

	StyleBox();
};

// Reserves space and draws nothing.
class StyleBoxEmpty : public StyleBox {
	ZVCLASS(StyleBoxEmpty, StyleBox);

public:
	float get_style_margin(Margin p_margin) const override { return 0; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override {}
};

// A texture, or a region of it, drawn as a nine-patch.
class StyleBoxTexture : public StyleBox {
	ZVCLASS(StyleBoxTexture, StyleBox);

public:
	// The visual server's nine-patch axis modes, passed through unchanged.
	enum AxisStretchMode {
		AXIS_STRETCH_MODE_STRETCH,
		AXIS_STRETCH_MODE_TILE,
		AXIS_STRETCH_MODE_TILE_FIT,
	};

private:
	float expand_margin[4] = { 0, 0, 0, 0 };
	float margin[4] = { 0, 0, 0, 0 };
	Rect2 region_rect;
	Ref<Texture> texture;
	Ref<Texture> normal_map;
	bool draw_center = true;
	Color modulate = Color(1, 1, 1, 1);
	AxisStretchMode axis_h = AXIS_STRETCH_MODE_STRETCH;
	AxisStretchMode axis_v = AXIS_STRETCH_MODE_STRETCH;

protected:
	static void _bind_methods();

public:
	float get_style_margin(Margin p_margin) const override;
	Size2 get_center_size() const override;
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	// Any resource that is not a texture counts as none. A new texture
	// resets the region to its full size; none leaves an empty region.
	void set_texture(const Ref<Resource> &p_texture);
	Ref<Resource> get_texture() const;
	void set_normal_map(const Ref<Resource> &p_normal_map);
	Ref<Resource> get_normal_map() const;

	// The texture margins, in pixels of the region.
	void set_margin_size(Margin p_margin, float p_size);
	float get_margin_size(Margin p_margin) const;

	// How far the drawn rectangle reaches beyond the given one.
	void set_expand_margin_size(Margin p_expand_margin, float p_size);
	void set_expand_margin_size_all(float p_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_expand_margin) const;

	// Unchanged values emit nothing.
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_modulate(const Color &p_modulate);
	Color get_modulate() const { return modulate; }

	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }

	void set_h_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_h_axis_stretch_mode() const { return axis_h; }
	void set_v_axis_stretch_mode(AxisStretchMode p_mode);
	AxisStretchMode get_v_axis_stretch_mode() const { return axis_v; }

	StyleBoxTexture();
	~StyleBoxTexture();
};

// Colours, borders, rounded corners, a shadow and anti-aliased edges, all
// drawn as one triangle array.
class StyleBoxFlat : public StyleBox {
	ZVCLASS(StyleBoxFlat, StyleBox);

	Color bg_color = Color(0.6, 0.6, 0.6);
	Color shadow_color = Color(0, 0, 0, 0.6);
	PoolVector<Color> border_color; // always four entries, by side
	int border_width[4] = { 0, 0, 0, 0 };
	int expand_margin[4] = { 0, 0, 0, 0 }; // whole pixels
	int corner_radius[4] = { 0, 0, 0, 0 };
	bool draw_center = true;
	bool blend_border = false;
	bool anti_aliased = true;
	int corner_detail = 8;
	int shadow_size = 0;
	int aa_size = 1;

protected:
	static void _bind_methods();

public:
	float get_style_margin(Margin p_margin) const override;
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	void set_bg_color(const Color &p_color);
	Color get_bg_color() const { return bg_color; }

	// Drawing uses the left entry for the whole border.
	void set_border_color(Margin p_margin, const Color &p_color);
	Color get_border_color(Margin p_margin) const;
	void set_border_color_all(const Color &p_color);
	// The top entry.
	Color get_border_color_all() const;

	void set_border_width_all(int p_size);
	int get_border_width_min() const;
	void set_border_width(Margin p_margin, int p_width);
	int get_border_width(Margin p_margin) const;

	void set_border_blend(bool p_blend);
	bool get_border_blend() const { return blend_border; }

	void set_corner_radius_all(int p_radius);
	void set_corner_radius_individual(int p_top_left, int p_top_right, int p_bottom_right, int p_bottom_left);
	int get_corner_radius_min() const;
	void set_corner_radius(Corner p_corner, int p_radius);
	int get_corner_radius(Corner p_corner) const;

	// Stored truncated toward zero.
	void set_expand_margin_size(Margin p_margin, float p_size);
	void set_expand_margin_size_all(float p_size);
	void set_expand_margin_size_individual(float p_left, float p_top, float p_right, float p_bottom);
	float get_expand_margin_size(Margin p_margin) const;

	void set_draw_center(bool p_enabled);
	bool is_draw_center_enabled() const { return draw_center; }

	void set_shadow_color(const Color &p_color);
	Color get_shadow_color() const { return shadow_color; }
	// Negative sizes are kept and draw no shadow.
	void set_shadow_size(int p_size);
	int get_shadow_size() const { return shadow_size; }

	void set_anti_aliased(bool p_anti_aliased);
	bool is_anti_aliased() const { return anti_aliased; }
	// Clamped to 1..5.
	void set_aa_size(int p_aa_size);
	int get_aa_size() const { return aa_size; }
	// Clamped to 1..128.
	void set_corner_detail(int p_corner_detail);
	int get_corner_detail() const { return corner_detail; }

	StyleBoxFlat();
};

// One line along the top (or left) edge, for separators.
class StyleBoxLine : public StyleBox {
	ZVCLASS(StyleBoxLine, StyleBox);

	Color color = Color(0, 0, 0, 1);
	int thickness = 1;
	bool vertical = false;
	float grow = 1.0;

protected:
	static void _bind_methods();

public:
	float get_style_margin(Margin p_margin) const override { return thickness; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override;

	void set_color(const Color &p_color);
	Color get_color() const { return color; }
	void set_thickness(int p_thickness);
	int get_thickness() const { return thickness; }
	void set_grow(float p_grow);
	float get_grow() const { return grow; }
	// The only setter that emits no "changed".
	void set_vertical(bool p_vertical);
	bool is_vertical() const { return vertical; }
};

VARIANT_ENUM_CAST(StyleBoxTexture::AxisStretchMode)

#endif // STYLE_BOX_H
