#include "scene/gui/link_button.h"

#include "core/class_db.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

Size2 LinkButton::get_minimum_size() const {
	Ref<Font> font = get_font("font");
	return font.is_valid() ? font->get_string_size(text) : Size2();
}

void LinkButton::_notification(int p_what) {
	if (p_what != NOTIFICATION_DRAW) {
		return;
	}
	RID ci = get_canvas_item();
	const Size2 size = get_size();
	Color color;
	bool underline = false;
	switch (get_draw_mode()) {
		case DRAW_NORMAL:
			color = get_color("font_color");
			underline = underline_mode == UNDERLINE_MODE_ALWAYS;
			break;
		case DRAW_PRESSED:
			color = has_color("font_color_pressed") ? get_color("font_color_pressed") : get_color("font_color");
			underline = underline_mode != UNDERLINE_MODE_NEVER;
			break;
		case DRAW_HOVER:
			color = get_color("font_color_hover");
			underline = underline_mode != UNDERLINE_MODE_NEVER;
			break;
		case DRAW_DISABLED:
			color = get_color("font_color_disabled");
			underline = underline_mode == UNDERLINE_MODE_ALWAYS;
			break;
	}
	if (has_focus()) {
		Ref<StyleBox> focus = get_stylebox("focus");
		if (focus.is_valid()) {
			focus->draw(ci, Rect2(Point2(), size));
		}
	}
	Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return;
	}
	const float ascent = font->get_ascent();
	draw_string(font, Point2(0, ascent), text, color);
	if (underline) {
		const int spacing = get_constant("underline_spacing");
		const int width = int(font->get_string_size(text).x);
		const int y = int(ascent + spacing);
		draw_line(Point2(0, y), Point2(width, y), color, 1.0);
	}
}

void LinkButton::set_text(const String &p_text) {
	text = p_text;
	update();
	minimum_size_changed();
}

void LinkButton::set_underline_mode(UnderlineMode p_mode) {
	underline_mode = p_mode;
	update();
}

void LinkButton::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_text", "text"), &LinkButton::set_text);
	ClassDB::bind_method(D_METHOD("get_text"), &LinkButton::get_text);
	ClassDB::bind_method(D_METHOD("set_underline_mode", "underline_mode"), &LinkButton::set_underline_mode);
	ClassDB::bind_method(D_METHOD("get_underline_mode"), &LinkButton::get_underline_mode);

	BIND_ENUM_CONSTANT(UNDERLINE_MODE_ALWAYS);
	BIND_ENUM_CONSTANT(UNDERLINE_MODE_ON_HOVER);
	BIND_ENUM_CONSTANT(UNDERLINE_MODE_NEVER);

	const uint32_t nonzero = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_NONE, "", nonzero), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "underline", PROPERTY_HINT_ENUM, "Always,On Hover,Never", nonzero), "set_underline_mode", "get_underline_mode");
}

LinkButton::LinkButton() {
	set_enabled_focus_mode(FOCUS_NONE);
	set_default_cursor_shape(CURSOR_POINTING_HAND);
}
