#ifndef SCENE_GUI_CHECK_BUTTON_H
#define SCENE_GUI_CHECK_BUTTON_H

// CheckButton: a toggle button with an on/off switch at its right.

#include "scene/gui/button.h"

class CheckButton : public Button {
	ZVCLASS(CheckButton, Button);

	Size2 get_icon_size() const;

protected:
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;

	CheckButton();
};

#endif // SCENE_GUI_CHECK_BUTTON_H
