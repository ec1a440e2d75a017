#ifndef SCENE_GUI_MENU_BUTTON_H
#define SCENE_GUI_MENU_BUTTON_H

// MenuButton: a flat button that opens its own PopupMenu right below
// itself, and offers unhandled key events to the menu so its shortcuts work
// while it is closed.

#include "scene/gui/button.h"

class PopupMenu;

class MenuButton : public Button {
	ZVCLASS(MenuButton, Button);

	PopupMenu *popup = nullptr;
	bool disable_shortcuts = false;

	void _unhandled_key_input(Ref<InputEvent> p_event);
	Array _get_items() const;
	void _set_items(const Array &p_items);

protected:
	void pressed() override;
	static void _bind_methods();

public:
	PopupMenu *get_popup() const { return popup; }
	void set_disable_shortcuts(bool p_disabled) { disable_shortcuts = p_disabled; }

	MenuButton();
};

#endif // SCENE_GUI_MENU_BUTTON_H
