#ifndef SCENE_GUI_TEXTURE_RECT_H
#define SCENE_GUI_TEXTURE_RECT_H

// TextureRect: one texture drawn inside the control by a stretch mode.

#include "scene/gui/control.h"
#include "scene/resources/texture.h"

class TextureRect : public Control {
	ZVCLASS(TextureRect, Control);

public:
	enum StretchMode : int {
		STRETCH_SCALE_ON_EXPAND,
		STRETCH_SCALE,
		STRETCH_TILE,
		STRETCH_KEEP,
		STRETCH_KEEP_CENTERED,
		STRETCH_KEEP_ASPECT,
		STRETCH_KEEP_ASPECT_CENTERED,
		STRETCH_KEEP_ASPECT_COVERED,
	};

private:
	bool expand = false;
	Ref<Texture> texture;
	StretchMode stretch_mode = STRETCH_SCALE_ON_EXPAND;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_texture(const Ref<Texture> &p_texture);
	Ref<Texture> get_texture() const { return texture; }
	void set_expand(bool p_expand);
	bool has_expand() const { return expand; }
	void set_stretch_mode(StretchMode p_mode);
	StretchMode get_stretch_mode() const { return stretch_mode; }

	TextureRect();
};

VARIANT_ENUM_CAST(TextureRect::StretchMode)

#endif // SCENE_GUI_TEXTURE_RECT_H
