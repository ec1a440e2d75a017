#ifndef SCENE_GUI_PANEL_H
#define SCENE_GUI_PANEL_H

// Panel: fills its rectangle with the theme's "panel" style box and stops
// pointer events.

#include "scene/gui/control.h"

class Panel : public Control {
	ZVCLASS(Panel, Control);

protected:
	void _notification(int p_what);

public:
	Panel();
};

#endif // SCENE_GUI_PANEL_H
