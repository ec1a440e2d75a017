#ifndef SCENE_GUI_BASE_BUTTON_H
#define SCENE_GUI_BASE_BUTTON_H

// BaseButton: the clickable part every button shares. Mouse clicks, the
// "ui_accept" action and a keyboard shortcut become "button_down",
// "button_up", "pressed" and "toggled"; the press, hover, toggle and
// disabled state give the draw mode subclasses draw by. ButtonGroup ties
// toggle buttons into a radio set.

#include "core/set.h"
#include "scene/gui/control.h"
#include "scene/gui/shortcut.h"

class ButtonGroup;

class BaseButton : public Control {
	ZVCLASS(BaseButton, Control);

public:
	enum DrawMode {
		DRAW_NORMAL,
		DRAW_PRESSED,
		DRAW_HOVER,
		DRAW_DISABLED,
	};

	enum ActionMode {
		ACTION_MODE_BUTTON_PRESS,
		ACTION_MODE_BUTTON_RELEASE,
	};

private:
	bool toggle_mode = false;
	FocusMode enabled_focus_mode = FOCUS_ALL;
	Ref<ShortCut> shortcut;
	ActionMode action_mode = ACTION_MODE_BUTTON_RELEASE;
	// The toggle state; only toggle mode ever sets it.
	bool status_pressed = false;
	bool hovered = false;
	bool pressing = false;
	bool press_inside = false;
	bool disabled = false;
	int32_t accept_presses = 0;
	Ref<ButtonGroup> group;

	void _unpress_group();
	void _momentary_activation();
	void _toggle_activation(bool p_release_group_midway);

protected:
	virtual void pressed();
	virtual void toggled(bool p_pressed);
	virtual void _gui_input(Ref<InputEvent> p_event);
	virtual void _unhandled_input(Ref<InputEvent> p_event);
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_pressed(bool p_pressed);
	bool is_pressed() const { return toggle_mode ? status_pressed : pressing; }
	bool is_pressing() const { return pressing; }
	bool is_hovered() const { return hovered; }
	void set_toggle_mode(bool p_on) { toggle_mode = p_on; }
	bool is_toggle_mode() const { return toggle_mode; }
	void set_disabled(bool p_disabled);
	bool is_disabled() const { return disabled; }
	void set_action_mode(ActionMode p_mode) { action_mode = p_mode; }
	ActionMode get_action_mode() const { return action_mode; }
	DrawMode get_draw_mode() const;
	void set_enabled_focus_mode(FocusMode p_mode);
	FocusMode get_enabled_focus_mode() const { return enabled_focus_mode; }
	void set_shortcut(const Ref<ShortCut> &p_shortcut);
	Ref<ShortCut> get_shortcut() const { return shortcut; }
	void set_button_group(const Ref<ButtonGroup> &p_group);
	Ref<ButtonGroup> get_button_group() const;

	String get_tooltip(const Point2 &p_pos) const override;

	BaseButton();
	~BaseButton();
};

VARIANT_ENUM_CAST(BaseButton::DrawMode)
VARIANT_ENUM_CAST(BaseButton::ActionMode)

class ButtonGroup : public Resource {
	ZVCLASS(ButtonGroup, Resource);

	friend class BaseButton;
	Set<BaseButton *> buttons;

protected:
	static void _bind_methods();

public:
	BaseButton *get_pressed_button();
	void get_buttons(List<BaseButton *> *r_buttons);

	ButtonGroup();
};

#endif // SCENE_GUI_BASE_BUTTON_H
