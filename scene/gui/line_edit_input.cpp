// LineEdit: keys, mouse, the context menu and drag and drop.

#include "scene/gui/line_edit.h"

#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/label.h"
#include "scene/gui/popup_menu.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

namespace {

// ASCII letters, digits and '_'; everything else separates words.
bool is_word_char(CharType p_char) {
	return (p_char >= 'a' && p_char <= 'z') || (p_char >= 'A' && p_char <= 'Z') || (p_char >= '0' && p_char <= '9') || p_char == '_';
}

} // namespace

int LineEdit::_word_start_left() const {
	int i = caret_position;
	bool in_word = false;
	while (i > 0) {
		const bool w = is_word_char(text[i - 1]);
		if (in_word && !w) {
			break;
		}
		in_word = w;
		i--;
	}
	return i;
}

int LineEdit::_word_end_right() const {
	int i = caret_position;
	bool in_word = false;
	while (i < text.length()) {
		const bool w = is_word_char(text[i]);
		if (in_word && !w) {
			break;
		}
		in_word = w;
		i++;
	}
	return i;
}

void LineEdit::_gui_input(Ref<InputEvent> p_event) {
	Ref<InputEventMouseButton> button = p_event;
	if (button.is_valid()) {
		_mouse_button(button);
		return;
	}
	Ref<InputEventMouseMotion> motion = p_event;
	if (motion.is_valid()) {
		if ((motion->get_button_mask() & BUTTON_MASK_LEFT) && selection.extending) {
			set_cursor_at_pixel_pos(int(motion->get_position().x));
			selection_fill_at_cursor();
		}
		return;
	}
	Ref<InputEventKey> k = p_event;
	if (k.is_null() || !k->is_pressed()) {
		return;
	}
	if (k->get_command() && _shortcut_key(k)) {
		accept_event();
		return;
	}
	_reset_caret_blink_timer();
	if (k->get_metakey()) {
		return;
	}
	if (k->get_scancode() == KEY_ENTER || k->get_scancode() == KEY_KP_ENTER) {
		// Reported even when read-only, and left to other handlers.
		emit_signal("text_entered", text);
		if (OS::get_singleton()->has_virtual_keyboard()) {
			OS::get_singleton()->hide_virtual_keyboard();
		}
		return;
	}
	if (_edit_key(k)) {
		accept_event();
		update();
		return;
	}
	_type_key(k);
}

// The Ctrl shortcuts; true when the key is one of them, also on a field
// that is not editable.
bool LineEdit::_shortcut_key(const Ref<InputEventKey> &p_key) {
	switch (p_key->get_scancode()) {
		case KEY_A:
			select(0, -1);
			break;
		case KEY_C:
			copy_text();
			break;
		case KEY_K:
			if (editable) {
				deselect();
				text = text.substr(0, caret_position);
				_recompute_text_width_cache();
				_text_changed();
			}
			break;
		case KEY_U:
			if (editable) {
				deselect();
				text = text.substr(caret_position, text.length() - caret_position);
				_recompute_text_width_cache();
				set_cursor_position(0);
				_text_changed();
			}
			break;
		case KEY_V:
		case KEY_Y:
			if (editable) {
				paste_text();
			}
			break;
		case KEY_X:
			if (editable) {
				cut_text();
			}
			break;
		case KEY_Z:
			if (editable) {
				if (p_key->get_shift()) {
					redo();
				} else {
					undo();
				}
			}
			break;
		default:
			return false;
	}
	return true;
}

// Backspace and Delete: true when handled (on a read-only field, always).
bool LineEdit::_backspace_key(bool p_alt, bool p_command) {
	if (!editable) {
		return true;
	}
	if (selection.active) {
		selection_delete();
		return true;
	}
	if (p_alt) {
		return false;
	}
	if (p_command) {
		const int w = _word_start_left();
		delete_text(w, caret_position);
		set_cursor_position(w);
		return true;
	}
	delete_char();
	return true;
}

bool LineEdit::_delete_key(bool p_shift, bool p_alt, bool p_command) {
	if (!editable) {
		return true;
	}
	if (p_shift && !p_command && !p_alt) {
		cut_text();
		return true;
	}
	if (selection.active) {
		selection_delete();
		return true;
	}
	if (caret_position == text.length()) {
		return true;
	}
	if (p_alt) {
		return false;
	}
	if (p_command) {
		delete_text(caret_position, _word_end_right());
		return true;
	}
	set_cursor_position(caret_position + 1);
	delete_char();
	return true;
}

// The editing and caret rows; true when the key was handled.
bool LineEdit::_edit_key(const Ref<InputEventKey> &p_key) {
	const uint32_t scancode = p_key->get_scancode();
	const bool shift = p_key->get_shift();
	const bool alt = p_key->get_alt();
	const bool command = p_key->get_command();
	// The keypad moves only while Num Lock gives no character.
	const bool keypad = scancode == KEY_KP_1 || scancode == KEY_KP_4 || scancode == KEY_KP_6 || scancode == KEY_KP_7;
	if (keypad && p_key->get_unicode() != 0) {
		return false;
	}
	int to = 0;
	switch (scancode) {
		case KEY_BACKSPACE:
			return _backspace_key(alt, command);
		case KEY_DELETE:
			return _delete_key(shift, alt, command);
		case KEY_KP_7:
		case KEY_HOME:
		case KEY_UP:
			to = 0;
			break;
		case KEY_KP_1:
		case KEY_END:
		case KEY_DOWN:
			to = text.length();
			break;
		case KEY_KP_4:
		case KEY_LEFT:
			if (alt) {
				return false;
			}
			to = command ? _word_start_left() : caret_position - 1;
			break;
		case KEY_KP_6:
		case KEY_RIGHT:
			if (alt) {
				// Unlike Left, the Shift check still runs.
				shift_selection_check_pre(shift);
				return false;
			}
			to = command ? _word_end_right() : caret_position + 1;
			break;
		default:
			return false;
	}
	shift_selection_check_pre(shift);
	set_cursor_position(to);
	shift_selection_check_post(shift);
	return true;
}

// A key no row handled: a typed character, if it is one.
void LineEdit::_type_key(const Ref<InputEventKey> &p_key) {
	if (p_key->get_alt() || p_key->get_command()) {
		update();
		return;
	}
	const uint32_t unicode = p_key->get_unicode();
	if (unicode < 32 || p_key->get_scancode() == KEY_DELETE) {
		return;
	}
	if (!editable) {
		update();
		return;
	}
	selection_delete();
	append_at_cursor(String(CharType(unicode)));
	_text_changed();
	accept_event();
	update();
}

void LineEdit::_mouse_button(const Ref<InputEventMouseButton> &p_button) {
	if (p_button->get_button_index() == BUTTON_RIGHT && p_button->is_pressed() && context_menu_enabled) {
		menu->set_position(get_global_transform().xform(get_local_mouse_position()));
		menu->set_size(Vector2(1, 1));
		menu->popup();
		grab_focus();
		return;
	}
	if (p_button->get_button_index() != BUTTON_LEFT) {
		return;
	}
	_reset_caret_blink_timer();

	if (p_button->is_pressed()) {
		// Without Shift the selection is judged against the new caret
		// below: clearing it first would make a press inside it unable
		// to start a drag.
		if (p_button->get_shift()) {
			shift_selection_check_pre(true);
		}
		set_cursor_at_pixel_pos(int(p_button->get_position().x));
		if (p_button->get_shift()) {
			selection_fill_at_cursor();
			selection.extending = true;
		} else {
			if (p_button->is_doubleclick()) {
				selection.active = true;
				selection.begin = 0;
				selection.end = text.length();
				selection.double_clicked = true;
			}
			selection.drag_pending = false;
			if (selection.active && selection.begin <= caret_position && caret_position <= selection.end) {
				selection.drag_pending = true;
			} else {
				deselect();
				selection.extending = true;
				selection.anchor = caret_position;
			}
		}
	} else {
		if (!selection.extending && !selection.double_clicked) {
			// A press inside the selection that did not become a drag.
			selection.begin = 0;
			selection.end = 0;
			selection.anchor = 0;
			selection.active = false;
		}
		selection.extending = false;
		selection.double_clicked = false;
		if (OS::get_singleton()->has_virtual_keyboard()) {
			OS::get_singleton()->show_virtual_keyboard(text, get_global_rect());
		}
	}
	update();
}

void LineEdit::set_cursor_at_pixel_pos(int p_x) {
	Ref<Font> font = get_font("font");
	Ref<StyleBox> style = get_stylebox("normal");
	const int left = style.is_valid() ? int(style->get_offset().x) : 0;
	const int right_margin = style.is_valid() ? int(style->get_margin(MARGIN_RIGHT)) : 0;

	// Unlike drawing, centre and right are not held at the left margin.
	int pixel = 0;
	switch (align) {
		case ALIGN_FILL:
		case ALIGN_LEFT:
			pixel = left;
			break;
		case ALIGN_CENTER:
			pixel = window_pos != 0 ? left : int(get_size().x - text_width_cache) / 2;
			break;
		case ALIGN_RIGHT:
			pixel = int(get_size().x - text_width_cache - right_margin);
			break;
	}

	int i = window_pos;
	while (i < text.length()) {
		if (font.is_valid()) {
			pixel = int(pixel + font->get_char_size(text[i]).x);
		}
		if (pixel > p_x) {
			break;
		}
		i++;
	}
	set_cursor_position(i);
}

// --- Drag and drop ---

Variant LineEdit::get_drag_data(const Point2 &p_point) {
	// A secret field's clear text never leaves it.
	if (secret || !selection.drag_pending || !selection.active) {
		return Variant();
	}
	const int begin = MIN(selection.begin, text.length());
	const String dragged = text.substr(begin, _selection_chars_in_text());
	if (is_inside_tree()) {
		Label *preview = memnew(Label);
		preview->set_text(dragged);
		set_drag_preview(preview);
	}
	return dragged;
}

bool LineEdit::can_drop_data(const Point2 &p_point, const Variant &p_data) const {
	return editable && p_data.get_type() == Variant::STRING;
}

void LineEdit::drop_data(const Point2 &p_point, const Variant &p_data) {
	if (!can_drop_data(p_point, p_data)) {
		return;
	}
	const String dropped = p_data;
	set_cursor_at_pixel_pos(int(p_point.x));

	// The range that moves out first: the selection record, cut to the text.
	const int begin = CLAMP(selection.begin, 0, text.length());
	const int end = CLAMP(selection.end, begin, text.length());
	const int removed = end - begin;
	int at = caret_position;
	if (removed > 0) {
		if (at > begin && at < end) {
			return; // dropped inside the range it came from
		}
		if (at >= end) {
			at -= removed;
		}
	}
	if (max_length > 0 && text.length() - removed + dropped.length() > max_length) {
		return;
	}

	const String before = text;
	Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		for (int i = begin; i < end; i++) {
			text_width_cache = int(text_width_cache - font->get_char_size(text[i]).x);
		}
	}
	text.erase(begin, removed);
	caret_position = at;
	append_at_cursor(dropped);
	selection.begin = caret_position - dropped.length();
	selection.end = caret_position;
	if (text != before) {
		_text_changed();
	}
}
