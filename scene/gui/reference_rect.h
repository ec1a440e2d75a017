#ifndef SCENE_GUI_REFERENCE_RECT_H
#define SCENE_GUI_REFERENCE_RECT_H

// ReferenceRect: a plain control that marks an area and never draws.

#include "scene/gui/control.h"

class ReferenceRect : public Control {
	ZVCLASS(ReferenceRect, Control);
};

#endif // SCENE_GUI_REFERENCE_RECT_H
