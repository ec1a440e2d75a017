#include "scene/gui/button.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

#include <cmath>

Ref<Texture> Button::_icon_in_use() const {
	if (icon.is_valid()) {
		return icon;
	}
	if (has_icon("icon")) {
		return Control::get_icon("icon");
	}
	return Ref<Texture>();
}

Size2 Button::get_minimum_size() const {
	Ref<Font> font = get_font("font");
	Size2 min = font.is_valid() ? font->get_string_size(display_text) : Size2();
	if (clip_text) {
		min.x = 0;
	}
	Ref<Texture> shown_icon = _icon_in_use();
	if (shown_icon.is_valid()) {
		min.y = MAX(min.y, shown_icon->get_height());
		min.x += shown_icon->get_width();
		if (display_text != "") {
			min.x += get_constant("hseparation");
		}
	}
	Ref<StyleBox> normal = get_stylebox("normal");
	if (normal.is_valid()) {
		min += normal->get_minimum_size();
	}
	return min;
}

void Button::_notification(int p_what) {
	if (p_what == NOTIFICATION_TRANSLATION_CHANGED) {
		display_text = tr(text);
		minimum_size_changed();
		update();
		return;
	}
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	RID ci = get_canvas_item();
	const Size2 size = get_size();
	Color color(0, 0, 0, 1);
	Color icon_color(1, 1, 1, 1);

	Ref<StyleBox> style;
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			style = get_stylebox("normal");
			color = get_color("font_color");
			if (has_color("icon_color_normal")) {
				icon_color = get_color("icon_color_normal");
			}
			break;
		case DRAW_PRESSED:
			style = get_stylebox("pressed");
			color = has_color("font_color_pressed") ? get_color("font_color_pressed") : get_color("font_color");
			if (has_color("icon_color_pressed")) {
				icon_color = get_color("icon_color_pressed");
			}
			break;
		case DRAW_HOVER:
			style = get_stylebox("hover");
			color = get_color("font_color_hover");
			if (has_color("icon_color_hover")) {
				icon_color = get_color("icon_color_hover");
			}
			break;
		case DRAW_DISABLED:
			style = get_stylebox("disabled");
			color = get_color("font_color_disabled");
			if (has_color("icon_color_disabled")) {
				icon_color = get_color("icon_color_disabled");
			}
			break;
	}
	if (!flat && style.is_valid()) {
		style->draw(ci, Rect2(Point2(), size));
	}
	if (has_focus()) {
		Ref<StyleBox> focus = get_stylebox("focus");
		if (focus.is_valid()) {
			focus->draw(ci, Rect2(Point2(), size));
		}
	}

	Ref<Font> font = get_font("font");
	Ref<Texture> shown_icon = _icon_in_use();
	const int hseparation = get_constant("hseparation");
	const Size2 box_min = style.is_valid() ? style->get_minimum_size() : Size2();
	const Point2 box_offset = style.is_valid() ? style->get_offset() : Point2();
	const Size2 text_size = font.is_valid() ? font->get_string_size(display_text) : Size2();
	const float left = internal_margin[MARGIN_LEFT];
	const float right = internal_margin[MARGIN_RIGHT];
	const float icon_room = shown_icon.is_valid() ? shown_icon->get_width() + hseparation : 0;

	const float base_x = ((size.x + left) - (text_size.x + box_min.x) - (right + icon_room)) * 0.5f;
	const float base_y = (size.y - (text_size.y + box_min.y)) * 0.5f;
	Point2 pos;
	switch (align) {
		case ALIGN_LEFT:
			pos.x = (style.is_valid() ? style->get_margin(MARGIN_LEFT) : 0) + icon_room + left + hseparation;
			break;
		case ALIGN_CENTER:
			pos.x = MAX(base_x, 0) + icon_room + box_offset.x;
			break;
		case ALIGN_RIGHT: {
			const float margin_right = style.is_valid() ? style->get_margin(MARGIN_RIGHT) : 0;
			if (right > 0) {
				pos.x = size.x - text_size.x - (margin_right + right) - hseparation;
			} else {
				pos.x = size.x - text_size.x - margin_right;
			}
		} break;
	}
	pos.y = base_y + box_offset.y;
	if (font.is_valid()) {
		pos.y += font->get_ascent();
		const int clip = clip_text ? int(size.x - box_min.x - icon_room) : -1;
		font->draw(ci, pos.floor(), display_text, color, clip);
	}

	if (shown_icon.is_valid()) {
		const int room = int(size.y - box_min.y);
		const float icon_y = std::floor((room - shown_icon->get_height()) * 0.5f);
		if (is_disabled()) {
			icon_color.a = 0.4;
		}
		const Point2 icon_pos = left > 0 ? box_offset + Point2(left + hseparation, icon_y) : box_offset + Point2(0, icon_y);
		shown_icon->draw(ci, icon_pos, icon_color);
	}
}

void Button::set_text(const String &p_text) {
	if (text == p_text) {
		return;
	}
	text = p_text;
	display_text = tr(p_text);
	update();
	minimum_size_changed();
}

void Button::set_icon(const Ref<Texture> &p_icon) {
	if (icon == p_icon) {
		return;
	}
	icon = p_icon;
	update();
	minimum_size_changed();
}

void Button::set_flat(bool p_flat) {
	flat = p_flat;
	update();
}

void Button::set_clip_text(bool p_clip) {
	clip_text = p_clip;
	update();
	minimum_size_changed();
}

void Button::set_text_align(TextAlign p_align) {
	align = p_align;
	update();
}

void Button::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_text", "text"), &Button::set_text);
	ClassDB::bind_method(D_METHOD("get_text"), &Button::get_text);
	ClassDB::bind_method(D_METHOD("set_button_icon", "texture"), &Button::set_button_icon);
	ClassDB::bind_method(D_METHOD("get_button_icon"), &Button::get_button_icon);
	ClassDB::bind_method(D_METHOD("set_flat", "enabled"), &Button::set_flat);
	ClassDB::bind_method(D_METHOD("set_clip_text", "enabled"), &Button::set_clip_text);
	ClassDB::bind_method(D_METHOD("get_clip_text"), &Button::get_clip_text);
	ClassDB::bind_method(D_METHOD("set_text_align", "align"), &Button::set_text_align);
	ClassDB::bind_method(D_METHOD("get_text_align"), &Button::get_text_align);
	ClassDB::bind_method(D_METHOD("is_flat"), &Button::is_flat);

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);

	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT_INTL), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "icon", PROPERTY_HINT_RESOURCE_TYPE, "Texture"), "set_button_icon", "get_button_icon");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "flat"), "set_flat", "is_flat");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "clip_text"), "set_clip_text", "get_clip_text");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right"), "set_text_align", "get_text_align");
}

Button::Button(const String &p_text) {
	set_mouse_filter(MOUSE_FILTER_STOP);
	set_text(p_text);
}
