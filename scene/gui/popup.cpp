#include "scene/gui/popup.h"

#include "core/class_db.h"

void Popup::_notification(int p_what) {
	if (p_what == NOTIFICATION_VISIBILITY_CHANGED && popup_open && !is_visible_in_tree()) {
		popup_open = false;
		notification(NOTIFICATION_POPUP_HIDE);
		emit_signal("popup_hide");
	}
}

void Popup::_fix_size() {
	Point2 pos = get_global_position();
	const Size2 size = get_size();
	const Size2 window_size = get_viewport_rect().size;
	for (int axis = 0; axis < 2; axis++) {
		if (pos[axis] + size[axis] > window_size[axis]) {
			pos[axis] = window_size[axis] - size[axis];
		}
		if (pos[axis] < 0) {
			pos[axis] = 0;
		}
	}
	if (pos != get_position()) {
		set_global_position(pos);
	}
}

void Popup::_popup_tail() {
	_fix_size();
	Control *focusable = find_next_valid_focus();
	if (focusable) {
		focusable->grab_focus();
	}
	_post_popup();
	notification(NOTIFICATION_POST_POPUP);
	popup_open = true;
}

static Size2 _children_minsize(const Popup *p_popup, Size2 p_total) {
	for (int i = 0; i < p_popup->get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(p_popup->get_child(i));
		if (!c || !c->is_visible()) {
			continue;
		}
		Size2 m = c->get_combined_minimum_size();
		m.x += c->get_margin(MARGIN_LEFT) * (1 - c->get_anchor(MARGIN_LEFT)) + c->get_margin(MARGIN_RIGHT) * c->get_anchor(MARGIN_RIGHT);
		m.y += c->get_margin(MARGIN_TOP) * (1 - c->get_anchor(MARGIN_TOP)) + c->get_margin(MARGIN_BOTTOM) * c->get_anchor(MARGIN_BOTTOM);
		p_total.x = MAX(p_total.x, m.x);
		p_total.y = MAX(p_total.y, m.y);
	}
	return p_total;
}

void Popup::set_as_minsize() {
	set_size(_children_minsize(this, Size2()));
}

void Popup::popup_centered_minsize(const Size2 &p_minsize) {
	popup_centered(_children_minsize(this, p_minsize));
	popup_open = true;
}

void Popup::popup_centered(const Size2 &p_size) {
	const Size2 window_size = get_viewport_rect().size;
	emit_signal("about_to_show");
	const Size2 size = p_size == Size2() ? get_size() : p_size;
	set_position(((window_size - size) * 0.5).floor());
	set_size(size);
	show_modal(exclusive);
	_popup_tail();
}

void Popup::popup_centered_ratio(float p_ratio) {
	emit_signal("about_to_show");
	const Size2 window_size = get_viewport_rect().size;
	const Size2 size = (window_size * p_ratio).floor();
	set_position(((window_size - size) * 0.5).floor());
	set_size(size);
	show_modal(exclusive);
	_popup_tail();
}

void Popup::popup(const Rect2 &p_bounds) {
	emit_signal("about_to_show");
	show_modal(exclusive);
	if (p_bounds.size.x > 0 && p_bounds.size.y > 0) {
		set_position(p_bounds.position);
		set_size(p_bounds.size);
	}
	_popup_tail();
}

void Popup::_bind_methods() {
	ClassDB::bind_method(D_METHOD("popup_centered", "size"), &Popup::popup_centered, DEFVAL(Size2()));
	ClassDB::bind_method(D_METHOD("popup_centered_ratio", "ratio"), &Popup::popup_centered_ratio, DEFVAL(0.75));
	ClassDB::bind_method(D_METHOD("popup_centered_minsize", "minsize"), &Popup::popup_centered_minsize, DEFVAL(Size2()));
	ClassDB::bind_method(D_METHOD("popup", "bounds"), &Popup::popup, DEFVAL(Rect2()));
	ClassDB::bind_method(D_METHOD("set_exclusive", "enable"), &Popup::set_exclusive);
	ClassDB::bind_method(D_METHOD("is_exclusive"), &Popup::is_exclusive);

	ADD_SIGNAL(MethodInfo("about_to_show"));
	ADD_SIGNAL(MethodInfo("popup_hide"));

	ADD_GROUP("Popup", "popup_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "popup_exclusive"), "set_exclusive", "is_exclusive");

	BIND_CONSTANT(NOTIFICATION_POST_POPUP);
	BIND_CONSTANT(NOTIFICATION_POPUP_HIDE);
}

Popup::Popup() {
	set_as_toplevel(true);
	hide();
}
