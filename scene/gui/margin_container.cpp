#include "scene/gui/margin_container.h"

Size2 MarginContainer::get_minimum_size() const {
	const int margin_left = get_constant("margin_left");
	const int margin_top = get_constant("margin_top");
	const int margin_right = get_constant("margin_right");
	const int margin_bottom = get_constant("margin_bottom");

	Size2 max;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || !c->is_visible()) {
			continue;
		}
		const Size2 s = c->get_combined_minimum_size();
		max.x = MAX(max.x, s.x);
		max.y = MAX(max.y, s.y);
	}
	max.x += margin_left + margin_right;
	max.y += margin_top + margin_bottom;
	return max;
}

void MarginContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_SORT_CHILDREN) {
		return;
	}
	const int margin_left = get_constant("margin_left");
	const int margin_top = get_constant("margin_top");
	const int margin_right = get_constant("margin_right");
	const int margin_bottom = get_constant("margin_bottom");

	const Size2 s = get_size();
	const int w = int(s.x - margin_left - margin_right);
	const int h = int(s.y - margin_top - margin_bottom);
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel()) {
			continue;
		}
		fit_child_in_rect(c, Rect2(margin_left, margin_top, w, h));
	}
}
