// LineEdit: drawing, focus and window focus, the caret blink, the input
// method and the minimum size.

#include "scene/gui/line_edit.h"

#include "core/os/main_loop.h"
#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "servers/visual_server.h"

void LineEdit::_notification(int p_what) {
	switch (p_what) {
		case MainLoop::NOTIFICATION_WM_FOCUS_IN:
			window_focused = true;
			draw_caret = true;
			update();
			break;
		case MainLoop::NOTIFICATION_WM_FOCUS_OUT:
			window_focused = false;
			draw_caret = false;
			update();
			break;
		case NOTIFICATION_DRAW:
			_draw();
			break;
		case NOTIFICATION_RESIZED:
			set_cursor_position(caret_position);
			break;
		case NOTIFICATION_FOCUS_ENTER: {
			if (!caret_blink) {
				draw_caret = true;
			}
			// Only a first guess: the next draw puts it at the caret.
			const float m = get_minimum_size().y;
			OS::get_singleton()->set_ime_position(get_global_position() + Point2(caret_position * m, m));
			OS::get_singleton()->set_ime_intermediate_text_callback(_ime_text_callback, this);
			if (OS::get_singleton()->has_virtual_keyboard()) {
				OS::get_singleton()->show_virtual_keyboard(text, get_global_rect());
			}
		} break;
		case NOTIFICATION_FOCUS_EXIT:
			OS::get_singleton()->set_ime_position(Point2());
			OS::get_singleton()->set_ime_intermediate_text_callback(nullptr, nullptr);
			ime_text = "";
			ime_selection = Vector2();
			if (OS::get_singleton()->has_virtual_keyboard()) {
				OS::get_singleton()->hide_virtual_keyboard();
			}
			break;
	}
}

void LineEdit::_draw() {
	if ((!has_focus() && !menu->has_focus()) || !window_focused) {
		draw_caret = false;
	}
	const int width = int(get_size().x);
	const int height = int(get_size().y);
	RID ci = get_canvas_item();

	Ref<StyleBox> style = get_stylebox("normal");
	float alpha = 1.0;
	if (!editable) {
		style = get_stylebox("read_only");
		alpha = 0.5;
		draw_caret = false;
	}
	Ref<Font> font = get_font("font");
	if (style.is_valid()) {
		style->draw(ci, Rect2(Point2(), get_size()));
	}
	if (has_focus()) {
		Ref<StyleBox> focus = get_stylebox("focus");
		if (focus.is_valid()) {
			focus->draw(ci, Rect2(Point2(), get_size()));
		}
	}
	// Without any font there is nothing to place text with.
	if (font.is_null() || style.is_null()) {
		return;
	}

	int x = _draw_start_x(style, width);
	int right = int(width - style->get_margin(MARGIN_RIGHT));
	const int content_height = int(height - style->get_minimum_size().y);
	const int y0 = int(style->get_offset().y);
	const int ascent = int(font->get_ascent());

	const Color selection_color = get_color("selection_color");
	Color font_color = get_color("font_color");
	const Color font_color_selected = get_color("font_color_selected");
	const Color cursor_color = get_color("cursor_color");
	const String &shown = text.empty() ? placeholder_text : text;
	if (text.empty()) {
		font_color.a *= placeholder_alpha;
	}
	font_color.a *= alpha;

	if (has_icon("right_icon")) {
		Ref<Texture> icon = get_icon("right_icon");
		right -= icon->get_width();
		icon->draw(ci, Point2(width - icon->get_width() - x, height / 2 - icon->get_height() / 2), Color(1, 1, 1, alpha * 0.9));
	}
	const int caret_height = int(font->get_height()) > content_height ? content_height : int(font->get_height());
	const bool masked = secret && !text.empty();
	VisualServer *vs = VisualServer::get_singleton();

	int i = window_pos;
	while (i < shown.length()) {
		if (i == caret_position && !ime_text.empty()) {
			_draw_ime(font, x, y0, ascent, caret_height, right, font_color);
		}
		const CharType c = masked ? CharType('*') : shown[i];
		const CharType n = masked ? CharType('*') : (i + 1 < shown.length() ? shown[i + 1] : CharType(0));
		const int w = int(font->get_char_size(c, n).x);
		if (x + w > right) {
			break;
		}
		const bool selected = selection.active && i >= selection.begin && i < selection.end;
		if (selected) {
			vs->canvas_item_add_rect(ci, Rect2(x, y0, w, caret_height), selection_color);
		}
		font->draw_char(ci, Point2(x, y0 + ascent), c, n, selected ? font_color_selected : font_color);
		if (i == caret_position && draw_caret && ime_text.empty()) {
			vs->canvas_item_add_rect(ci, Rect2(x, y0, 1, caret_height), cursor_color);
		}
		x += w;
		i++;
	}
	if (i == caret_position) {
		if (!ime_text.empty()) {
			_draw_ime(font, x, y0, ascent, caret_height, right, font_color);
		}
		if (draw_caret && ime_text.empty()) {
			vs->canvas_item_add_rect(ci, Rect2(x, y0, 1, caret_height), cursor_color);
		}
	}

	if (has_focus()) {
		OS::get_singleton()->set_ime_position(get_global_position() + Point2(x, y0 + caret_height));
		OS::get_singleton()->set_ime_intermediate_text_callback(_ime_text_callback, this);
	}
}

// Where the first shown character starts: drawing keeps centred and
// right-aligned text at least at the left margin.
int LineEdit::_draw_start_x(const Ref<StyleBox> &p_style, int p_width) const {
	const int text_width = text.empty() ? placeholder_width_cache : text_width_cache;
	const int left = int(p_style->get_offset().x);
	switch (align) {
		case ALIGN_FILL:
		case ALIGN_LEFT:
			return left;
		case ALIGN_CENTER:
			return window_pos != 0 ? left : MAX(left, int(p_width - text_width) / 2);
		case ALIGN_RIGHT:
			return MAX(left, int(p_width - text_width - p_style->get_margin(MARGIN_RIGHT)));
	}
	return 0;
}

void LineEdit::_draw_ime(const Ref<Font> &p_font, int &r_x, int p_y0, int p_ascent, int p_height, int p_right, const Color &p_color) {
	const bool masked = secret && !text.empty();
	VisualServer *vs = VisualServer::get_singleton();
	for (int k = 0; k < ime_text.length(); k++) {
		const CharType c = masked ? CharType('*') : ime_text[k];
		const CharType n = masked ? CharType('*') : (k + 1 < ime_text.length() ? ime_text[k + 1] : CharType(0));
		const int w = int(p_font->get_char_size(c, n).x);
		if (r_x + w > p_right) {
			return;
		}
		const bool selected = k >= ime_selection.x && k < ime_selection.x + ime_selection.y;
		vs->canvas_item_add_rect(get_canvas_item(), Rect2(r_x, p_y0 + p_height, w, selected ? 3 : 1), p_color);
		p_font->draw_char(get_canvas_item(), Point2(r_x, p_y0 + p_ascent), c, n, p_color);
		r_x += w;
	}
}

void LineEdit::_ime_text_callback(void *p_self, String p_text, Vector2 p_selection) {
	LineEdit *self = static_cast<LineEdit *>(p_self);
	self->ime_text = p_text;
	self->ime_selection = p_selection;
	self->update();
}

void LineEdit::_toggle_draw_caret() {
	draw_caret = !draw_caret;
	if (is_visible_in_tree() && has_focus() && window_focused) {
		update();
	}
}

void LineEdit::_reset_caret_blink_timer() {
	if (!caret_blink) {
		return;
	}
	caret_blink_timer->stop();
	caret_blink_timer->start();
	draw_caret = true;
	update();
}

Size2 LineEdit::get_minimum_size() const {
	Ref<StyleBox> style = get_stylebox("normal");
	Ref<Font> font = get_font("font");
	Size2 min = style.is_valid() ? style->get_minimum_size() : Size2();
	// Without a font the style box alone gives the size.
	if (font.is_null()) {
		return min;
	}
	min.y += font->get_height();
	const int space = int(font->get_char_size(' ').x);
	int text_area = get_constant("minimum_spaces") * space;
	if (expand_to_text_length) {
		text_area = MAX(text_area, int(font->get_string_size(text).x + space));
	}
	min.x += text_area;
	return min;
}
