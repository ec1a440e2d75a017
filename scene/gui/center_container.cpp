#include "scene/gui/center_container.h"

#include "core/class_db.h"

Size2 CenterContainer::get_minimum_size() const {
	if (use_top_left) {
		return Size2();
	}
	Size2 ms;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel() || !c->is_visible()) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		ms.x = MAX(ms.x, minsize.x);
		ms.y = MAX(ms.y, minsize.y);
	}
	return ms;
}

void CenterContainer::set_use_top_left(bool p_enable) {
	use_top_left = p_enable;
	queue_sort();
}

void CenterContainer::_notification(int p_what) {
	if (p_what != NOTIFICATION_SORT_CHILDREN) {
		return;
	}
	const Size2 size = get_size();
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		const Point2 ofs = use_top_left ? (-minsize * 0.5).floor() : ((size - minsize) * 0.5).floor();
		fit_child_in_rect(c, Rect2(ofs, minsize));
	}
}

void CenterContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_use_top_left", "enable"), &CenterContainer::set_use_top_left);
	ClassDB::bind_method(D_METHOD("is_using_top_left"), &CenterContainer::is_using_top_left);

	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "use_top_left"), "set_use_top_left", "is_using_top_left");
}
