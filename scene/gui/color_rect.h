#ifndef SCENE_GUI_COLOR_RECT_H
#define SCENE_GUI_COLOR_RECT_H

// ColorRect: fills the control with one colour.

#include "scene/gui/control.h"

class ColorRect : public Control {
	ZVCLASS(ColorRect, Control);

	Color color = Color(1, 1, 1, 1);

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_frame_color(const Color &p_color);
	Color get_frame_color() const { return color; }
};

#endif // SCENE_GUI_COLOR_RECT_H
