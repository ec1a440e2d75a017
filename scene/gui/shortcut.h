#ifndef SCENE_GUI_SHORTCUT_H
#define SCENE_GUI_SHORTCUT_H

// ShortCut: one input event wrapped as a resource, matched against
// incoming events by buttons and menus.

#include "core/os/input_event.h"
#include "core/resource.h"

class ShortCut : public Resource {
	ZVCLASS(ShortCut, Resource);

	Ref<InputEvent> shortcut;

protected:
	static void _bind_methods();

public:
	void set_shortcut(const Ref<InputEvent> &p_shortcut);
	Ref<InputEvent> get_shortcut() const { return shortcut; }
	bool is_valid() const { return shortcut.is_valid(); }
	bool is_shortcut(const Ref<InputEvent> &p_event) const;
	String get_as_text() const;
};

#endif // SCENE_GUI_SHORTCUT_H
