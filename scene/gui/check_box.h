#ifndef SCENE_GUI_CHECK_BOX_H
#define SCENE_GUI_CHECK_BOX_H

// CheckBox: a toggle button with a check mark at its left, or a radio mark
// while it belongs to a button group.

#include "scene/gui/button.h"

class CheckBox : public Button {
	ZVCLASS(CheckBox, Button);

	Size2 get_icon_size() const;
	bool is_radio() const { return get_button_group().is_valid(); }

protected:
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;

	explicit CheckBox(const String &p_text = String());
};

#endif // SCENE_GUI_CHECK_BOX_H
