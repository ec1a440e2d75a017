#include "scene/main/viewport.h"

#include "core/ustring.h"

void Viewport::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			Node *parent = get_parent();
			parent_viewport = parent ? parent->get_viewport() : nullptr;
			add_to_group("_viewports");
		} break;
		case NOTIFICATION_EXIT_TREE: {
			// parent_viewport stays until the next entry.
			remove_from_group("_viewports");
		} break;
	}
}

String Viewport::get_configuration_warning() const {
	return String();
}

Viewport::Viewport() {
	String id = itos(get_instance_id());
	input_group = "_vp_input" + id;
	gui_input_group = "_vp_gui_input" + id;
	unhandled_input_group = "_vp_unhandled_input" + id;
	unhandled_key_input_group = "_vp_unhandled_key_input" + id;
}

Viewport::~Viewport() {
}
