#ifndef SCENE_GUI_LINE_EDIT_H
#define SCENE_GUI_LINE_EDIT_H

// LineEdit: the one-line text field. For now it holds its text and the
// editable flag and declares its signals; typing, the caret, selection,
// history and drawing come with the rest of the class.

#include "scene/gui/control.h"

class LineEdit : public Control {
	ZVCLASS(LineEdit, Control);

	String text;
	bool editable = true;

protected:
	static void _bind_methods();

public:
	void set_text(const String &p_text);
	String get_text() const { return text; }
	void set_editable(bool p_editable);
	bool is_editable() const { return editable; }

	LineEdit();
};

#endif // SCENE_GUI_LINE_EDIT_H
