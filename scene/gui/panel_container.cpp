#include "scene/gui/panel_container.h"

#include "scene/resources/style_box.h"

Ref<StyleBox> PanelContainer::_get_style() const {
	if (has_stylebox("panel")) {
		return get_stylebox("panel");
	}
	return get_stylebox("panel", "PanelContainer");
}

Size2 PanelContainer::get_minimum_size() const {
	const Ref<StyleBox> style = _get_style();
	Size2 ms;
	for (int i = 0; i < get_child_count(); i++) {
		Control *c = Object::cast_to<Control>(get_child(i));
		if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
			continue;
		}
		const Size2 minsize = c->get_combined_minimum_size();
		ms.x = MAX(ms.x, minsize.x);
		ms.y = MAX(ms.y, minsize.y);
	}
	if (style.is_valid()) {
		ms += style->get_minimum_size();
	}
	return ms;
}

void PanelContainer::_notification(int p_what) {
	if (p_what == NOTIFICATION_DRAW) {
		const Ref<StyleBox> style = _get_style();
		if (style.is_valid()) {
			style->draw(get_canvas_item(), Rect2(Point2(), get_size()));
		}
	} else if (p_what == NOTIFICATION_SORT_CHILDREN) {
		const Ref<StyleBox> style = _get_style();
		Size2 size = get_size();
		Point2 ofs;
		if (style.is_valid()) {
			size -= style->get_minimum_size();
			ofs += style->get_offset();
		}
		for (int i = 0; i < get_child_count(); i++) {
			Control *c = Object::cast_to<Control>(get_child(i));
			if (!c || !c->is_visible_in_tree() || c->is_set_as_toplevel()) {
				continue;
			}
			fit_child_in_rect(c, Rect2(ofs, size));
		}
	}
}
