#include "scene/gui/split_container.h"

#include "core/class_db.h"
#include "core/os/input_event.h"
#include "scene/resources/texture.h"

Control *SplitContainer::_getch(int p_idx) const {
	int idx = 0;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		if (idx == p_idx) {
			return c;
		}
		idx++;
	}
	return nullptr;
}

int SplitContainer::_gap() const {
	if (dragger_visibility == DRAGGER_HIDDEN_COLLAPSED) {
		return 0;
	}
	const int sep = get_constant("separation");
	const Ref<Texture> g = get_icon("grabber");
	const int glen = g.is_valid() ? int(vertical ? g->get_height() : g->get_width()) : 0;
	return MAX(sep, glen);
}

bool SplitContainer::_can_drag() const {
	return !collapsed && _getch(0) && _getch(1) && dragger_visibility == DRAGGER_VISIBLE;
}

void SplitContainer::_resort() {
	const int axis = vertical ? 1 : 0;
	Control *first = _getch(0);
	Control *second = _getch(1);

	if (!first) {
		return;
	}
	if (!second) {
		drag_active = false;
		fit_child_in_rect(first, Rect2(Point2(), get_size()));
		return;
	}

	const bool first_expanded = (vertical ? first->get_v_size_flags() : first->get_h_size_flags()) & SIZE_EXPAND;
	const bool second_expanded = (vertical ? second->get_v_size_flags() : second->get_h_size_flags()) & SIZE_EXPAND;

	const int sep = _gap();
	const Size2 size = get_size();
	const int L = int(size[axis]);
	const int ms_first = int(first->get_combined_minimum_size()[axis]);
	const int ms_second = int(second->get_combined_minimum_size()[axis]);

	int base;
	if (first_expanded && second_expanded) {
		const float r1 = first->get_stretch_ratio();
		const float r2 = second->get_stretch_ratio();
		if (r1 + r2 > 0) {
			base = int(L * r1 / (r1 + r2) - (sep / 2));
		} else {
			// Ratios of 0 would divide 0 by 0: equal shares.
			base = L / 2 - sep / 2;
		}
	} else if (first_expanded) {
		base = L - sep - ms_second;
	} else {
		base = ms_first;
	}

	int p = collapsed ? base : base + split_offset;
	if (p >= L - sep - ms_second) {
		p = L - (ms_second + sep);
	}
	if (p <= ms_first) {
		p = ms_first;
	}
	separator_pos = p;
	if (!collapsed) {
		split_offset = p - base;
	}

	if (vertical) {
		fit_child_in_rect(first, Rect2(0, 0, size.x, p));
		const int sofs = p + sep;
		fit_child_in_rect(second, Rect2(0, sofs, size.x, size.y - sofs));
	} else {
		fit_child_in_rect(first, Rect2(0, 0, p, size.y));
		const int sofs = p + sep;
		fit_child_in_rect(second, Rect2(sofs, 0, size.x - sofs, size.y));
	}
	update();
}

Size2 SplitContainer::get_minimum_size() const {
	Size2i minimum;
	const int sep = _gap();
	const int axis = vertical ? 1 : 0;
	const int cross = vertical ? 0 : 1;

	for (int i = 0; i < 2; i++) {
		Control *c = _getch(i);
		if (!c) {
			break;
		}
		if (i == 1) {
			minimum[axis] += sep;
		}
		const Size2 ms = c->get_combined_minimum_size();
		minimum[axis] += int(ms[axis]);
		minimum[cross] = MAX(minimum[cross], int(ms[cross]));
	}
	return Size2(minimum.x, minimum.y);
}

void SplitContainer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_SORT_CHILDREN: {
			_resort();
		} break;
		case NOTIFICATION_MOUSE_ENTER: {
			mouse_over = true;
			update();
		} break;
		case NOTIFICATION_MOUSE_EXIT: {
			mouse_over = false;
			update();
		} break;
		case NOTIFICATION_DRAW: {
			if (!_getch(0) || !_getch(1) || collapsed) {
				return;
			}
			if (!mouse_over && get_constant("autohide")) {
				return;
			}
			const int sep = dragger_visibility == DRAGGER_HIDDEN_COLLAPSED ? 0 : get_constant("separation");
			if (dragger_visibility != DRAGGER_VISIBLE) {
				return;
			}
			const Ref<Texture> tex = get_icon("grabber");
			if (tex.is_null()) {
				return;
			}
			const Size2 size = get_size();
			if (vertical) {
				draw_texture(tex, Point2i(int((size.x - tex->get_width()) * 0.5f), separator_pos + (sep - tex->get_height()) / 2));
			} else {
				draw_texture(tex, Point2i(separator_pos + (sep - tex->get_width()) / 2, int((size.y - tex->get_height()) * 0.5f)));
			}
		} break;
		default:
			break;
	}
}

void SplitContainer::_gui_input(Ref<InputEvent> p_event) {
	const Ref<InputEventMouseButton> mb = p_event;
	// A release always ends a drag, even one whose conditions went away.
	if (mb.is_valid() && mb->get_button_index() == BUTTON_LEFT && !mb->is_pressed()) {
		drag_active = false;
	}
	if (!_can_drag()) {
		drag_active = false;
		return;
	}

	if (mb.is_valid() && mb->get_button_index() == BUTTON_LEFT && mb->is_pressed()) {
		const int sep = get_constant("separation");
		const float coord = vertical ? mb->get_position().y : mb->get_position().x;
		if (coord > separator_pos && coord < separator_pos + sep) {
			drag_active = true;
			drag_press_coord = int(coord);
			drag_press_offset = split_offset;
		}
		return;
	}

	const Ref<InputEventMouseMotion> mm = p_event;
	if (mm.is_valid() && drag_active) {
		const float coord = vertical ? mm->get_position().y : mm->get_position().x;
		split_offset = drag_press_offset + int(coord - drag_press_coord);
		queue_sort();
		emit_signal("dragged", split_offset);
	}
}

Control::CursorShape SplitContainer::get_cursor_shape(const Point2 &p_pos) const {
	const CursorShape split_shape = vertical ? CURSOR_VSIZE : CURSOR_HSIZE;
	if (drag_active) {
		return split_shape;
	}
	if (_can_drag()) {
		const int sep = get_constant("separation");
		const float coord = vertical ? p_pos.y : p_pos.x;
		if (coord > separator_pos && coord < separator_pos + sep) {
			return split_shape;
		}
	}
	return Container::get_cursor_shape(p_pos);
}

void SplitContainer::set_split_offset(int p_offset) {
	if (split_offset == p_offset) {
		return;
	}
	split_offset = p_offset;
	queue_sort();
}

void SplitContainer::set_collapsed(bool p_collapsed) {
	if (collapsed == p_collapsed) {
		return;
	}
	collapsed = p_collapsed;
	if (collapsed) {
		drag_active = false;
	}
	queue_sort();
}

void SplitContainer::set_dragger_visibility(DraggerVisibility p_visibility) {
	dragger_visibility = p_visibility;
	if (dragger_visibility != DRAGGER_VISIBLE) {
		drag_active = false;
	}
	queue_sort();
	update();
}

void SplitContainer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_gui_input"), &SplitContainer::_gui_input);
	ClassDB::bind_method(D_METHOD("set_split_offset", "offset"), &SplitContainer::set_split_offset);
	ClassDB::bind_method(D_METHOD("get_split_offset"), &SplitContainer::get_split_offset);
	ClassDB::bind_method(D_METHOD("set_collapsed", "collapsed"), &SplitContainer::set_collapsed);
	ClassDB::bind_method(D_METHOD("is_collapsed"), &SplitContainer::is_collapsed);
	ClassDB::bind_method(D_METHOD("set_dragger_visibility", "mode"), &SplitContainer::set_dragger_visibility);
	ClassDB::bind_method(D_METHOD("get_dragger_visibility"), &SplitContainer::get_dragger_visibility);

	ADD_SIGNAL(MethodInfo("dragged", PropertyInfo(Variant::INT, "offset")));

	ADD_PROPERTY(PropertyInfo(Variant::INT, "split_offset"), "set_split_offset", "get_split_offset");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "collapsed"), "set_collapsed", "is_collapsed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "dragger_visibility", PROPERTY_HINT_ENUM, "Visible,Hidden,Hidden & Collapsed"), "set_dragger_visibility", "get_dragger_visibility");

	BIND_ENUM_CONSTANT(DRAGGER_VISIBLE);
	BIND_ENUM_CONSTANT(DRAGGER_HIDDEN);
	BIND_ENUM_CONSTANT(DRAGGER_HIDDEN_COLLAPSED);
}

SplitContainer::SplitContainer(bool p_vertical) {
	vertical = p_vertical;
}
