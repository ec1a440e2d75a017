#include "scene/gui/separator.h"

#include "core/class_db.h"
#include "scene/resources/style_box.h"

Size2 Separator::get_minimum_size() const {
	Size2 min(3, 3);
	if (orientation == VERTICAL) {
		min.x = get_constant("separation");
	} else {
		min.y = get_constant("separation");
	}
	return min;
}

void Separator::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	Ref<StyleBox> style = get_stylebox("separator");
	if (style.is_null()) {
		return;
	}
	const int w = int(get_size().x);
	const int h = int(get_size().y);
	const Size2 thickness = style->get_minimum_size() + style->get_center_size();
	if (orientation == VERTICAL) {
		const int t = int(thickness.x);
		style->draw(get_canvas_item(), Rect2((w - t) / 2, 0, t, h));
	} else {
		const int t = int(thickness.y);
		style->draw(get_canvas_item(), Rect2(0, (h - t) / 2, w, t));
	}
}
