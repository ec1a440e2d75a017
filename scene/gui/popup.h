#ifndef SCENE_GUI_POPUP_H
#define SCENE_GUI_POPUP_H

// Popup: a control that stays hidden until shown as a modal window on top
// of its viewport, placed, clamped into view and given a focused child.

#include "scene/gui/control.h"

class Popup : public Control {
	ZVCLASS(Popup, Control);

	bool exclusive = false;
	bool popup_open = false;

	void _popup_tail();

protected:
	virtual void _post_popup() {}
	virtual void _fix_size();

	void _notification(int p_what);
	static void _bind_methods();

public:
	enum {
		NOTIFICATION_POST_POPUP = 80,
		NOTIFICATION_POPUP_HIDE = 81,
	};

	void set_exclusive(bool p_exclusive) { exclusive = p_exclusive; }
	bool is_exclusive() const { return exclusive; }

	virtual void popup(const Rect2 &p_bounds = Rect2());
	void popup_centered(const Size2 &p_size = Size2());
	void popup_centered_ratio(float p_ratio = 0.75);
	void popup_centered_minsize(const Size2 &p_minsize = Size2());
	void set_as_minsize();

	String get_configuration_warning() const override { return String(); }

	Popup();
};

#endif // SCENE_GUI_POPUP_H
