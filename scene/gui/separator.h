#ifndef SCENE_GUI_SEPARATOR_H
#define SCENE_GUI_SEPARATOR_H

// Separator: the theme's line-like style box drawn across the control,
// centred; horizontal in HSeparator, vertical in VSeparator.

#include "scene/gui/control.h"

class Separator : public Control {
	ZVCLASS(Separator, Control);

protected:
	Orientation orientation = HORIZONTAL;
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;
};

class HSeparator : public Separator {
	ZVCLASS(HSeparator, Separator);

public:
	HSeparator() { orientation = HORIZONTAL; }
};

class VSeparator : public Separator {
	ZVCLASS(VSeparator, Separator);

public:
	VSeparator() { orientation = VERTICAL; }
};

#endif // SCENE_GUI_SEPARATOR_H
