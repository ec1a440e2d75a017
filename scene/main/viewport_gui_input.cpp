// The GUI's share of input: which control gets an event and how it travels
// up the control ancestors.

#include "scene/main/viewport.h"

// No control class exists yet, so nothing can have registered: every event
// passes the GUI untouched.
void Viewport::_gui_input_event(Ref<InputEvent> p_event) {
}

void Viewport::_vp_input_text(const String &p_text) {
}

bool Viewport::gui_has_modal_stack() const {
	return !gui.modal_stack.empty();
}

Variant Viewport::gui_get_drag_data() const {
	return gui.drag_data;
}

void Viewport::_gui_show_tooltip() {
}

void Viewport::_gui_remove_focus() {
}
