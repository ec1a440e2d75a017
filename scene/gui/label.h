#ifndef SCENE_GUI_LABEL_H
#define SCENE_GUI_LABEL_H

// Label: a control that shows a text. So far it only holds the text; the
// layout and drawing of the lines are still to come.

#include "scene/gui/control.h"

class Label : public Control {
	ZVCLASS(Label, Control);

	String text;

protected:
	static void _bind_methods();

public:
	void set_text(const String &p_string);
	String get_text() const { return text; }

	Label(const String &p_text = String());
};

#endif // SCENE_GUI_LABEL_H
