#ifndef SCENE_GUI_TEXTURE_PROGRESS_H
#define SCENE_GUI_TEXTURE_PROGRESS_H

// TextureProgress: a range drawn from an under, a progress and an over
// texture, filled in a straight direction, radially, or stretched as
// nine-patches.

#include "scene/gui/range.h"
#include "scene/resources/texture.h"

class TextureProgress : public Range {
	ZVCLASS(TextureProgress, Range);

public:
	enum FillMode {
		FILL_LEFT_TO_RIGHT,
		FILL_RIGHT_TO_LEFT,
		FILL_TOP_TO_BOTTOM,
		FILL_BOTTOM_TO_TOP,
		FILL_CLOCKWISE,
		FILL_COUNTER_CLOCKWISE,
	};

private:
	Ref<Texture> under;
	Ref<Texture> progress;
	Ref<Texture> over;
	int mode = FILL_LEFT_TO_RIGHT;
	float rad_init_angle = 0;
	float rad_max_degrees = 360;
	Point2 rad_center_off;
	bool nine_patch_stretch = false;
	int stretch_margin[4] = { 0, 0, 0, 0 };

	void _draw_radial();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_under_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_under_texture() const { return under; }
	void set_progress_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_progress_texture() const { return progress; }
	void set_over_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_over_texture() const { return over; }
	void set_fill_mode(int p_fill);
	int get_fill_mode() const { return mode; }
	void set_radial_initial_angle(float p_angle);
	float get_radial_initial_angle() const { return rad_init_angle; }
	void set_fill_degrees(float p_degrees);
	float get_fill_degrees() const { return rad_max_degrees; }
	void set_radial_center_offset(const Point2 &p_offset);
	Point2 get_radial_center_offset() const { return rad_center_off; }
	void set_stretch_margin(Margin p_margin, int p_size);
	int get_stretch_margin(Margin p_margin) const;
	void set_nine_patch_stretch(bool p_stretch);
	bool get_nine_patch_stretch() const { return nine_patch_stretch; }

	Point2 get_relative_center() const;
	Point2 unit_val_to_uv(float p_val) const;
	void draw_nine_patch_stretched(const Ref<Texture> &p_texture, double p_ratio);

	TextureProgress();
};

VARIANT_ENUM_CAST(TextureProgress::FillMode)

#endif // SCENE_GUI_TEXTURE_PROGRESS_H
