#ifndef SCENE_GUI_LINK_BUTTON_H
#define SCENE_GUI_LINK_BUTTON_H

// LinkButton: a button drawn as a text link, coloured by its draw mode and
// underlined always, on hover or never.

#include "scene/gui/base_button.h"

class LinkButton : public BaseButton {
	ZVCLASS(LinkButton, BaseButton);

public:
	enum UnderlineMode {
		UNDERLINE_MODE_ALWAYS,
		UNDERLINE_MODE_ON_HOVER,
		UNDERLINE_MODE_NEVER,
	};

private:
	String text;
	UnderlineMode underline_mode = UNDERLINE_MODE_ALWAYS;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_underline_mode(UnderlineMode p_mode);
	UnderlineMode get_underline_mode() const { return underline_mode; }

	LinkButton();
};

VARIANT_ENUM_CAST(LinkButton::UnderlineMode)

#endif // SCENE_GUI_LINK_BUTTON_H
