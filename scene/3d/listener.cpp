#include "scene/3d/listener.h"

#include "scene/3d/viewport_slot.h"

static const ViewportSlot<Listener> slot = {
	&Viewport::_listener_add,
	&Viewport::_listener_remove,
	&Viewport::_listener_set,
	&Viewport::_listener_make_next_current,
	&Viewport::get_listener,
};

void Listener::_notification(int p_what) {
	slot.notification(this, current, p_what);
}

void Listener::make_current() {
	slot.make_current(this, current);
}

void Listener::clear_current() {
	slot.clear_current(this, current);
}

bool Listener::is_current() const {
	return slot.is_current(this, current);
}

Listener::Listener() {
}
