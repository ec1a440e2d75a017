#include "scene/gui/progress_bar.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

#include <cmath>

Size2 ProgressBar::get_minimum_size() const {
	Ref<StyleBox> bg = get_stylebox("bg");
	Ref<Font> font = get_font("font");
	Size2 min;
	if (bg.is_valid()) {
		min = bg->get_minimum_size() + bg->get_center_size();
	}
	if (percent_visible && font.is_valid()) {
		const float bg_min = bg.is_valid() ? bg->get_minimum_size().y : 0;
		min.y = MAX(min.y, bg_min + font->get_height());
	}
	return min;
}

void ProgressBar::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	Ref<StyleBox> bg = get_stylebox("bg");
	Ref<StyleBox> fg = get_stylebox("fg");
	Ref<Font> font = get_font("font");
	const Color font_color = get_color("font_color");
	const Size2 size = get_size();

	if (bg.is_valid()) {
		draw_style_box(bg, Rect2(Point2(), size));
	}
	const double ratio = get_as_ratio();
	const float fg_min = fg.is_valid() ? fg->get_minimum_size().x : 0;
	const int mp = int(fg_min);
	const double fill = ratio * size.x - mp;
	// The ratio is finite, but a huge bar must not overflow the int.
	const int p = (std::isfinite(fill) && std::fabs(fill) < 1e9) ? int(fill) : 0;
	if (p > 0 && fg.is_valid()) {
		draw_style_box(fg, Rect2(0, 0, p + fg_min, size.y));
	}
	if (percent_visible && font.is_valid()) {
		const String text = itos(int64_t(ratio * 100)) + "%";
		font->draw_halign(get_canvas_item(), Point2(0, font->get_ascent() + (size.y - font->get_height()) * 0.5), HALIGN_CENTER, size.x, text, font_color);
	}
}

void ProgressBar::set_percent_visible(bool p_visible) {
	percent_visible = p_visible;
	update();
}

void ProgressBar::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_percent_visible", "visible"), &ProgressBar::set_percent_visible);
	ClassDB::bind_method(D_METHOD("is_percent_visible"), &ProgressBar::is_percent_visible);
	ADD_GROUP("Percent", "percent_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "percent_visible"), "set_percent_visible", "is_percent_visible");
}

ProgressBar::ProgressBar() {
	set_v_size_flags(0);
}
