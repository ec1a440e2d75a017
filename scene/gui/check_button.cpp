#include "scene/gui/check_button.h"

#include "scene/resources/style_box.h"

#include <initializer_list>

Size2 CheckButton::get_icon_size() const {
	Size2 size;
	for (const char *name : { "on", "off" }) {
		Ref<Texture> t = Control::get_icon(name);
		if (t.is_valid()) {
			size.x = MAX(size.x, t->get_width());
			size.y = MAX(size.y, t->get_height());
		}
	}
	return size;
}

Size2 CheckButton::get_minimum_size() const {
	Size2 min = Button::get_minimum_size();
	const Size2 icon = get_icon_size();
	min.x += icon.x;
	if (get_text() != "") {
		min.x += get_constant("hseparation");
	}
	Ref<StyleBox> normal = get_stylebox("normal");
	const float margins = normal.is_valid() ? normal->get_margin(MARGIN_TOP) + normal->get_margin(MARGIN_BOTTOM) : 0;
	min.y = MAX(min.y, icon.y + margins);
	return min;
}

void CheckButton::_notification(int p_what) {
	if (p_what == NOTIFICATION_THEME_CHANGED) {
		_set_internal_margin(MARGIN_RIGHT, get_icon_size().x);
	} else if (p_what == NOTIFICATION_DRAW) {
		Ref<StyleBox> normal = get_stylebox("normal");
		const Size2 icon = get_icon_size();
		const Point2 pos(get_size().x - icon.x - (normal.is_valid() ? normal->get_margin(MARGIN_RIGHT) : 0), (get_size().y - icon.y) * 0.5f);
		Ref<Texture> mark = Control::get_icon(is_pressed() ? "on" : "off");
		if (mark.is_valid()) {
			mark->draw(get_canvas_item(), pos);
		}
	}
}

CheckButton::CheckButton() {
	set_toggle_mode(true);
	set_text_align(ALIGN_LEFT);
	_set_internal_margin(MARGIN_RIGHT, get_icon_size().x);
}
