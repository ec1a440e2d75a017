#ifndef SCENE_GUI_SPIN_BOX_H
#define SCENE_GUI_SPIN_BOX_H

// SpinBox: a range shown as a text field with up/down arrows. The number is
// typed (with an optional prefix and suffix), stepped by clicks that repeat
// while held, set to an end by a right click, or dragged vertically.

#include "scene/gui/range.h"

class InputEvent;
class LineEdit;
class Timer;

class SpinBox : public Range {
	ZVCLASS(SpinBox, Range);

	LineEdit *line_edit = nullptr;
	int arrow_width = 0;
	Timer *click_timer = nullptr;
	String prefix;
	String suffix;
	float value_drag_base = 0;
	bool value_drag_active = false;
	Vector2 value_drag_press_pos;
	Vector2 value_drag_return_pos;
	// What the refresh last put in the field: focus loss leaves it alone, so
	// a display rounded to the step's decimals never becomes the value.
	String shown_text;

	void _refresh_text();
	void _update_arrow_margin();
	void _apply_text(const String &p_text);
	void _text_entered(const String &p_text);
	void _line_edit_focus_exit();
	void _line_edit_input(const Ref<InputEvent> &p_event) {}
	void _range_click_timeout();
	void _gui_input(Ref<InputEvent> p_event);

protected:
	void _value_changed(double) override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	Size2 get_minimum_size() const override;

	void set_prefix(const String &p_prefix);
	String get_prefix() const { return prefix; }
	void set_suffix(const String &p_suffix);
	String get_suffix() const { return suffix; }
	void set_editable(bool p_editable);
	bool is_editable() const;
	LineEdit *get_line_edit() const { return line_edit; }

	SpinBox();
};

#endif // SCENE_GUI_SPIN_BOX_H
