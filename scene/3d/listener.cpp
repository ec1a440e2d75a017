#include "scene/3d/listener.h"

#include "scene/main/viewport.h"

void Listener::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_WORLD: {
			bool first = get_viewport()->_listener_add(this);
			if (current || first) {
				make_current();
			}
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			if (is_current()) {
				clear_current();
				current = true; // reclaims the viewport when it comes back
			} else {
				current = false;
			}
			get_viewport()->_listener_remove(this);
		} break;
	}
}

void Listener::make_current() {
	current = true;
	if (is_inside_tree()) {
		get_viewport()->_listener_set(this);
	}
}

void Listener::clear_current() {
	current = false;
	if (is_inside_tree() && get_viewport()->get_listener() == this) {
		get_viewport()->_listener_set(nullptr);
		get_viewport()->_listener_make_next_current(this);
	}
}

bool Listener::is_current() const {
	if (is_inside_tree()) {
		return get_viewport()->get_listener() == this;
	}
	return current;
}

Listener::Listener() {
}
