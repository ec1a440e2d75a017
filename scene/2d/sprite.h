#ifndef SCENE_2D_SPRITE_H
#define SCENE_2D_SPRITE_H

// Sprite: draws one texture, a region of it or one cell of a sprite sheet,
// centred or offset and optionally mirrored. It follows edits of its texture
// as a change receptor, so a changed picture is redrawn.

#include "scene/2d/node_2d.h"
#include "scene/resources/texture.h"

class Sprite : public Node2D {
	ZVCLASS(Sprite, Node2D);

	Ref<Texture> texture;
	Ref<Texture> normal_map;

	bool centered = true;
	Point2 offset;

	bool hflip = false;
	bool vflip = false;
	bool region = false;
	Rect2 region_rect;
	bool region_filter_clip = false;

	int frame = 0;
	int vframes = 1;
	int hframes = 1;

	void _get_rects(Rect2 &r_src_rect, Rect2 &r_dst_rect, bool &r_filter_clip) const;

protected:
	void _notification(int p_what);
	static void _bind_methods();

	void _changed_callback(Object *p_changed, const char *p_prop) override;
	void _validate_property(PropertyInfo &r_property) const override;

public:
	Rect2 _edit_get_rect() const override;
	bool _edit_is_selected_on_click(const Point2 &p_point, double p_tolerance) const override;
	void _edit_set_pivot(const Point2 &p_pivot) override { set_offset(p_pivot); }
	Point2 _edit_get_pivot() const override { return offset; }
	bool _edit_use_pivot() const override { return true; }

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_normal_map(const Ref<Texture> &p_texture);
	Ref<Texture> get_normal_map() const { return normal_map; }

	void set_centered(bool p_center);
	bool is_centered() const { return centered; }
	void set_offset(const Point2 &p_offset);
	Point2 get_offset() const { return offset; }
	void set_flip_h(bool p_flip);
	bool is_flipped_h() const { return hflip; }
	void set_flip_v(bool p_flip);
	bool is_flipped_v() const { return vflip; }

	void set_region(bool p_region);
	bool is_region() const { return region; }
	void set_region_rect(const Rect2 &p_region_rect);
	Rect2 get_region_rect() const { return region_rect; }
	void set_region_filter_clip(bool p_enable);
	bool is_region_filter_clip_enabled() const { return region_filter_clip; }

	void set_frame(int p_frame);
	int get_frame() const { return frame; }
	void set_vframes(int p_amount);
	int get_vframes() const { return vframes; }
	void set_hframes(int p_amount);
	int get_hframes() const { return hframes; }

	~Sprite() override;
};

#endif // SCENE_2D_SPRITE_H
