#ifndef SCENE_GUI_TEXTURE_BUTTON_H
#define SCENE_GUI_TEXTURE_BUTTON_H

// TextureButton: a button drawn with one texture per draw state, an
// optional one-bit click mask and seven stretch modes.

#include "scene/gui/base_button.h"
#include "scene/resources/bit_mask.h"
#include "scene/resources/texture.h"

class TextureButton : public BaseButton {
	ZVCLASS(TextureButton, BaseButton);

public:
	enum StretchMode : int {
		STRETCH_SCALE,
		STRETCH_TILE,
		STRETCH_KEEP,
		STRETCH_KEEP_CENTERED,
		STRETCH_KEEP_ASPECT,
		STRETCH_KEEP_ASPECT_CENTERED,
		STRETCH_KEEP_ASPECT_COVERED,
	};

private:
	Ref<Texture> normal;
	Ref<Texture> pressed_texture;
	Ref<Texture> hover;
	Ref<Texture> disabled_texture;
	Ref<Texture> focused;
	Ref<BitMap> click_mask;
	bool expand = false;
	StretchMode stretch_mode = STRETCH_SCALE;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;
	bool has_point(const Point2 &p_point) const override;

	void set_normal_texture(const Ref<Texture> &p_texture);
	void set_pressed_texture(const Ref<Texture> &p_texture);
	void set_hover_texture(const Ref<Texture> &p_texture);
	void set_disabled_texture(const Ref<Texture> &p_texture);
	void set_focused_texture(const Ref<Texture> &p_texture);
	void set_click_mask(const Ref<BitMap> &p_mask);
	Ref<Texture> get_normal_texture() const { return normal; }
	Ref<Texture> get_pressed_texture() const { return pressed_texture; }
	Ref<Texture> get_hover_texture() const { return hover; }
	Ref<Texture> get_disabled_texture() const { return disabled_texture; }
	Ref<Texture> get_focused_texture() const { return focused; }
	Ref<BitMap> get_click_mask() const { return click_mask; }
	void set_expand(bool p_expand);
	bool get_expand() const { return expand; }
	void set_stretch_mode(StretchMode p_mode);
	StretchMode get_stretch_mode() const { return stretch_mode; }
};

VARIANT_ENUM_CAST(TextureButton::StretchMode)

#endif // SCENE_GUI_TEXTURE_BUTTON_H
