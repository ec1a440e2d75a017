#ifndef SCENE_GUI_BUTTON_H
#define SCENE_GUI_BUTTON_H

// Button: the standard push button, a text and an optional icon over the
// theme's style box for the draw mode. ToolButton is the flat variant with
// its own theme type.

#include "scene/gui/base_button.h"
#include "scene/resources/texture.h"

class Button : public BaseButton {
	ZVCLASS(Button, BaseButton);

public:
	enum TextAlign {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
	};

private:
	bool flat = false;
	String text;
	String display_text;
	Ref<Texture> icon;
	bool clip_text = false;
	TextAlign align = ALIGN_CENTER;
	float internal_margin[4] = { 0, 0, 0, 0 };

	Ref<Texture> _icon_in_use() const;

protected:
	void _set_internal_margin(Margin p_margin, float p_value) { internal_margin[p_margin] = p_value; }
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_text(const String &p_text);
	String get_text() const { return text; }
	// One operation under both names.
	void set_icon(const Ref<Texture> &p_icon);
	void set_button_icon(const Ref<Texture> &p_icon) { set_icon(p_icon); }
	Ref<Texture> get_button_icon() const { return icon; }
	void set_flat(bool p_flat);
	bool is_flat() const { return flat; }
	void set_clip_text(bool p_clip);
	bool get_clip_text() const { return clip_text; }
	void set_text_align(TextAlign p_align);
	TextAlign get_text_align() const { return align; }

	explicit Button(const String &p_text = String());
};

VARIANT_ENUM_CAST(Button::TextAlign)

class ToolButton : public Button {
	ZVCLASS(ToolButton, Button);

public:
	ToolButton() { set_flat(true); }
};

#endif // SCENE_GUI_BUTTON_H
