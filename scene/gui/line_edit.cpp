#include "scene/gui/line_edit.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/os/input_event.h"
#include "core/os/keyboard.h"
#include "core/os/os.h"
#include "scene/gui/popup_menu.h"
#include "scene/main/timer.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

// --- Text ---

void LineEdit::set_text(const String &p_text) {
	clear_internal();
	append_at_cursor(p_text);
	update();
	caret_position = 0;
	window_pos = 0;
	_text_changed();
}

void LineEdit::clear() {
	clear_internal();
	_text_changed();
}

void LineEdit::clear_internal() {
	_reset_undo_stack();
	text_width_cache = 0;
	caret_position = 0;
	window_pos = 0;
	text = "";
	update();
}

void LineEdit::append_at_cursor(const String &p_text) {
	if (max_length > 0 && text.length() + p_text.length() > max_length) {
		return; // refused whole, never cut to fit
	}
	Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		for (int i = 0; i < p_text.length(); i++) {
			text_width_cache = int(text_width_cache + font->get_char_size(p_text[i]).x);
		}
	} else {
		text_width_cache = 0;
	}
	text = text.insert(caret_position, p_text);
	set_cursor_position(caret_position + p_text.length());
}

void LineEdit::delete_char() {
	if (text.empty() || caret_position == 0) {
		return;
	}
	Ref<Font> font = get_font("font");
	if (font.is_valid()) {
		text_width_cache = int(text_width_cache - font->get_char_size(text[caret_position - 1]).x);
	}
	text.erase(caret_position - 1, 1);
	set_cursor_position(caret_position - 1);
	_text_changed();
}

void LineEdit::delete_text(int p_from, int p_to) {
	// A stale selection may reach past the end: only what exists goes.
	const int from = CLAMP(p_from, 0, text.length());
	const int to = CLAMP(p_to, from, text.length());
	if (text.empty()) {
		text_width_cache = 0;
	} else {
		Ref<Font> font = get_font("font");
		if (font.is_valid()) {
			for (int i = from; i < to; i++) {
				text_width_cache = int(text_width_cache - font->get_char_size(text[i]).x);
			}
		}
	}
	text.erase(from, to - from);

	if (caret_position >= from) {
		caret_position = caret_position <= to ? from : caret_position - (to - from);
	}
	caret_position = MIN(caret_position, text.length());
	if (window_pos > caret_position) {
		window_pos = caret_position;
	}
	_queue_text_changed();
}

void LineEdit::_queue_text_changed() {
	if (change_signal_queued) {
		return;
	}
	// Outside the tree nothing runs the queue for us: the flag waits for
	// the next immediate change.
	if (is_inside_tree()) {
		MessageQueue::get_singleton()->push_call(this, "_text_changed");
	}
	change_signal_queued = true;
}

void LineEdit::_text_changed() {
	if (expand_to_text_length) {
		minimum_size_changed();
	}
	_emit_text_change();
	_create_undo_state();
}

void LineEdit::_emit_text_change() {
	emit_signal("text_changed", text);
	change_signal_queued = false;
}

void LineEdit::_recompute_text_width_cache() {
	text_width_cache = 0;
	Ref<Font> font = get_font("font");
	if (font.is_null()) {
		return;
	}
	for (int i = 0; i < text.length(); i++) {
		text_width_cache = int(text_width_cache + font->get_char_size(text[i]).x);
	}
}

// --- Selection ---

void LineEdit::_clear_selection_record() {
	selection.begin = 0;
	selection.end = 0;
	selection.anchor = 0;
	selection.active = false;
	selection.extending = false;
	selection.double_clicked = false;
}

int LineEdit::_selection_chars_in_text() const {
	if (!selection.active) {
		return 0;
	}
	const int begin = CLAMP(selection.begin, 0, text.length());
	const int end = CLAMP(selection.end, begin, text.length());
	return end - begin;
}

void LineEdit::selection_delete() {
	if (selection.active) {
		delete_text(selection.begin, selection.end);
	}
	_clear_selection_record();
	update();
}

void LineEdit::select(int p_from, int p_to) {
	if (p_from == 0 && p_to == 0) {
		deselect();
		return;
	}
	const int len = text.length();
	if (p_from < 0) {
		p_from = 0;
	}
	if (p_from > len) {
		return;
	}
	if (p_to < 0 || p_to > len) {
		p_to = len;
	}
	if (p_from >= p_to) {
		return;
	}
	selection.begin = p_from;
	selection.end = p_to;
	selection.active = true;
	selection.extending = false;
	selection.double_clicked = false;
	update();
}

void LineEdit::select_all() {
	if (text.empty()) {
		return;
	}
	selection.begin = 0;
	selection.end = text.length();
	selection.active = true;
	update();
}

void LineEdit::deselect() {
	_clear_selection_record();
	update();
}

void LineEdit::shift_selection_check_pre(bool p_shift) {
	if (!selection.active && p_shift) {
		selection.anchor = caret_position;
	}
	if (!p_shift) {
		deselect();
	}
}

void LineEdit::shift_selection_check_post(bool p_shift) {
	if (p_shift) {
		selection_fill_at_cursor();
	}
}

void LineEdit::selection_fill_at_cursor() {
	selection.begin = MIN(selection.anchor, caret_position);
	selection.end = MAX(selection.anchor, caret_position);
	selection.active = selection.begin != selection.end;
}

// --- Clipboard ---

void LineEdit::copy_text() {
	// A secret field's clear text would be readable by every client of
	// the display: it never reaches the clipboard.
	if (secret || !selection.active) {
		return;
	}
	const int begin = MIN(selection.begin, text.length());
	OS::get_singleton()->set_clipboard(text.substr(begin, _selection_chars_in_text()));
}

void LineEdit::cut_text() {
	if (secret || !selection.active) {
		return;
	}
	copy_text();
	selection_delete();
}

void LineEdit::paste_text() {
	const String paste = OS::get_singleton()->get_clipboard();
	if (paste.empty()) {
		return;
	}
	// Checked before anything is removed, so a paste that does not fit
	// leaves the text and the selection as they are.
	if (max_length > 0 && text.length() - _selection_chars_in_text() + paste.length() > max_length) {
		return;
	}
	if (selection.active) {
		selection_delete();
	}
	append_at_cursor(paste);
	_queue_text_changed();
}

// --- Caret and scrolling ---

void LineEdit::set_cursor_position(int p_position) {
	caret_position = CLAMP(p_position, 0, text.length());
	if (!is_inside_tree()) {
		window_pos = caret_position;
		return;
	}
	Ref<StyleBox> style = get_stylebox("normal");
	Ref<Font> font = get_font("font");

	if (caret_position <= window_pos) {
		// A caret that jumped left of the window brings the window with it.
		if (caret_position < window_pos) {
			set_window_pos(caret_position);
		} else if (window_pos > 0) {
			set_window_pos(window_pos - 1);
		}
		update();
		return;
	}

	int width = int(get_size().x - (style.is_valid() ? style->get_minimum_size().x : 0));
	if (has_icon("right_icon")) {
		width -= get_icon("right_icon")->get_width();
	}
	if (width < 0) {
		return;
	}
	if (font.is_null()) {
		update();
		return;
	}

	// Walk left from the caret until the cells from the candidate start
	// through the caret's own cell fill the width.
	int candidate = window_pos;
	int sum = 0;
	for (int i = caret_position; i >= window_pos; i--) {
		if (i >= text.length()) {
			sum = int(font->get_char_size(' ').x);
		} else {
			const CharType next = i + 1 < text.length() ? text[i + 1] : CharType(0);
			sum = int(sum + font->get_char_size(text[i], next).x);
		}
		if (sum >= width) {
			break;
		}
		candidate = i;
	}
	if (candidate != window_pos) {
		set_window_pos(candidate);
	}
	update();
}

void LineEdit::set_window_pos(int p_position) {
	window_pos = MAX(p_position, 0);
}

// --- History ---

void LineEdit::_reset_undo_stack() {
	undo_stack.clear();
	TextOperation op;
	op.caret_position = caret_position;
	op.text = text;
	undo_stack.push_back(op);
	undo_stack_chars = text.length();
	undo_stack_position = nullptr;
}

void LineEdit::_create_undo_state() {
	if (undo_stack_position) {
		// The redo entries go.
		while (undo_stack.back() != undo_stack_position) {
			undo_stack_chars -= undo_stack.back()->get().text.length();
			undo_stack.erase(undo_stack.back());
		}
		undo_stack_position = nullptr;
	}
	TextOperation op;
	op.caret_position = caret_position;
	op.text = text;
	undo_stack.push_back(op);
	undo_stack_chars += text.length();
	while (undo_stack.size() > 1 && (undo_stack.size() > UNDO_MAX_ENTRIES || undo_stack_chars > UNDO_MAX_CHARS)) {
		undo_stack_chars -= undo_stack.front()->get().text.length();
		undo_stack.erase(undo_stack.front());
	}
}

void LineEdit::_apply_undo_entry(const TextOperation &p_op) {
	text = p_op.text;
	_recompute_text_width_cache();
	set_cursor_position(p_op.caret_position);
	_emit_text_change();
}

void LineEdit::undo() {
	if (!undo_stack_position) {
		if (undo_stack.size() < 2) {
			return;
		}
		undo_stack_position = undo_stack.back();
	}
	if (undo_stack_position == undo_stack.front()) {
		return;
	}
	undo_stack_position = undo_stack_position->prev();
	_apply_undo_entry(undo_stack_position->get());
}

void LineEdit::redo() {
	if (!undo_stack_position || undo_stack_position == undo_stack.back()) {
		return;
	}
	undo_stack_position = undo_stack_position->next();
	_apply_undo_entry(undo_stack_position->get());
}

// --- Settings ---

void LineEdit::set_max_length(int p_max_length) {
	ERR_FAIL_COND(p_max_length < 0);
	max_length = p_max_length;
	// Over the new limit the text is cut to it rather than refused whole.
	set_text(max_length > 0 && text.length() > max_length ? text.substr(0, max_length) : text);
}

void LineEdit::set_placeholder(const String &p_text) {
	placeholder_text = tr(p_text);
	if (max_length <= 0 || placeholder_text.length() <= max_length) {
		placeholder_width_cache = 0;
		Ref<Font> font = get_font("font");
		if (font.is_valid()) {
			for (int i = 0; i < placeholder_text.length(); i++) {
				placeholder_width_cache = int(placeholder_width_cache + font->get_char_size(placeholder_text[i]).x);
			}
		}
	}
	update();
}

void LineEdit::set_placeholder_alpha(float p_alpha) {
	placeholder_alpha = p_alpha;
	update();
}

void LineEdit::set_align(Align p_align) {
	ERR_FAIL_INDEX(p_align, 4);
	align = p_align;
	update();
}

void LineEdit::set_editable(bool p_editable) {
	editable = p_editable;
	update();
}

void LineEdit::set_secret(bool p_secret) {
	secret = p_secret;
	update();
}

void LineEdit::set_expand_to_text_length(bool p_enabled) {
	expand_to_text_length = p_enabled;
	minimum_size_changed();
	window_pos = 0;
}

void LineEdit::cursor_set_blink_enabled(bool p_enabled) {
	caret_blink = p_enabled;
	if (caret_blink) {
		caret_blink_timer->start();
	} else {
		caret_blink_timer->stop();
	}
	draw_caret = true;
}

void LineEdit::cursor_set_blink_speed(float p_speed) {
	ERR_FAIL_COND(p_speed <= 0);
	caret_blink_timer->set_wait_time(p_speed);
}

float LineEdit::cursor_get_blink_speed() const {
	return caret_blink_timer->get_wait_time();
}

void LineEdit::menu_option(int p_option) {
	switch (p_option) {
		case MENU_CUT:
			if (editable) {
				cut_text();
			}
			break;
		case MENU_COPY:
			copy_text();
			break;
		case MENU_PASTE:
			if (editable) {
				paste_text();
			}
			break;
		case MENU_CLEAR:
			if (editable) {
				clear_internal();
				_text_changed();
			}
			break;
		case MENU_SELECT_ALL:
			select_all();
			break;
		case MENU_UNDO:
			if (editable) {
				undo();
			}
			break;
		case MENU_REDO:
			if (editable) {
				redo();
			}
			break;
	}
}

// --- Script face ---

void LineEdit::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_text_changed"), &LineEdit::_text_changed);
	ClassDB::bind_method(D_METHOD("_toggle_draw_caret"), &LineEdit::_toggle_draw_caret);
	ClassDB::bind_method(D_METHOD("_editor_settings_changed"), &LineEdit::_editor_settings_changed);
	ClassDB::bind_method(D_METHOD("set_align", "align"), &LineEdit::set_align);
	ClassDB::bind_method(D_METHOD("get_align"), &LineEdit::get_align);
	ClassDB::bind_method(D_METHOD("_gui_input"), &LineEdit::_gui_input);
	ClassDB::bind_method(D_METHOD("clear"), &LineEdit::clear);
	ClassDB::bind_method(D_METHOD("select", "from", "to"), &LineEdit::select, DEFVAL(0), DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("select_all"), &LineEdit::select_all);
	ClassDB::bind_method(D_METHOD("deselect"), &LineEdit::deselect);
	ClassDB::bind_method(D_METHOD("set_text", "text"), &LineEdit::set_text);
	ClassDB::bind_method(D_METHOD("get_text"), &LineEdit::get_text);
	ClassDB::bind_method(D_METHOD("set_placeholder", "text"), &LineEdit::set_placeholder);
	ClassDB::bind_method(D_METHOD("get_placeholder"), &LineEdit::get_placeholder);
	ClassDB::bind_method(D_METHOD("set_placeholder_alpha", "alpha"), &LineEdit::set_placeholder_alpha);
	ClassDB::bind_method(D_METHOD("get_placeholder_alpha"), &LineEdit::get_placeholder_alpha);
	ClassDB::bind_method(D_METHOD("set_cursor_position", "position"), &LineEdit::set_cursor_position);
	ClassDB::bind_method(D_METHOD("get_cursor_position"), &LineEdit::get_cursor_position);
	ClassDB::bind_method(D_METHOD("set_expand_to_text_length", "enabled"), &LineEdit::set_expand_to_text_length);
	ClassDB::bind_method(D_METHOD("get_expand_to_text_length"), &LineEdit::get_expand_to_text_length);
	ClassDB::bind_method(D_METHOD("cursor_set_blink_enabled", "enabled"), &LineEdit::cursor_set_blink_enabled);
	ClassDB::bind_method(D_METHOD("cursor_get_blink_enabled"), &LineEdit::cursor_get_blink_enabled);
	ClassDB::bind_method(D_METHOD("cursor_set_blink_speed", "blink_speed"), &LineEdit::cursor_set_blink_speed);
	ClassDB::bind_method(D_METHOD("cursor_get_blink_speed"), &LineEdit::cursor_get_blink_speed);
	ClassDB::bind_method(D_METHOD("set_max_length", "chars"), &LineEdit::set_max_length);
	ClassDB::bind_method(D_METHOD("get_max_length"), &LineEdit::get_max_length);
	ClassDB::bind_method(D_METHOD("append_at_cursor", "text"), &LineEdit::append_at_cursor);
	ClassDB::bind_method(D_METHOD("set_editable", "enabled"), &LineEdit::set_editable);
	ClassDB::bind_method(D_METHOD("is_editable"), &LineEdit::is_editable);
	ClassDB::bind_method(D_METHOD("set_secret", "enabled"), &LineEdit::set_secret);
	ClassDB::bind_method(D_METHOD("is_secret"), &LineEdit::is_secret);
	ClassDB::bind_method(D_METHOD("menu_option", "option"), &LineEdit::menu_option);
	ClassDB::bind_method(D_METHOD("get_menu"), &LineEdit::get_menu);
	ClassDB::bind_method(D_METHOD("set_context_menu_enabled", "enable"), &LineEdit::set_context_menu_enabled);
	ClassDB::bind_method(D_METHOD("is_context_menu_enabled"), &LineEdit::is_context_menu_enabled);

	ADD_SIGNAL(MethodInfo("text_changed", PropertyInfo(Variant::STRING, "new_text")));
	ADD_SIGNAL(MethodInfo("text_entered", PropertyInfo(Variant::STRING, "new_text")));

	BIND_ENUM_CONSTANT(ALIGN_LEFT);
	BIND_ENUM_CONSTANT(ALIGN_CENTER);
	BIND_ENUM_CONSTANT(ALIGN_RIGHT);
	BIND_ENUM_CONSTANT(ALIGN_FILL);

	BIND_ENUM_CONSTANT(MENU_CUT);
	BIND_ENUM_CONSTANT(MENU_COPY);
	BIND_ENUM_CONSTANT(MENU_PASTE);
	BIND_ENUM_CONSTANT(MENU_CLEAR);
	BIND_ENUM_CONSTANT(MENU_SELECT_ALL);
	BIND_ENUM_CONSTANT(MENU_UNDO);
	BIND_ENUM_CONSTANT(MENU_REDO);
	BIND_ENUM_CONSTANT(MENU_MAX);

	const uint32_t nz = PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONZERO;
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "text", PROPERTY_HINT_NONE, "", nz), "set_text", "get_text");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "align", PROPERTY_HINT_ENUM, "Left,Center,Right,Fill", nz), "set_align", "get_align");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "max_length", PROPERTY_HINT_NONE, "", nz), "set_max_length", "get_max_length");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "editable", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_DEFAULT | PROPERTY_USAGE_STORE_IF_NONONE), "set_editable", "is_editable");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "secret", PROPERTY_HINT_NONE, "", nz), "set_secret", "is_secret");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "expand_to_text_length", PROPERTY_HINT_NONE, "", nz), "set_expand_to_text_length", "get_expand_to_text_length");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "focus_mode", PROPERTY_HINT_ENUM, "None,Click,All"), "set_focus_mode", "get_focus_mode");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "context_menu_enabled"), "set_context_menu_enabled", "is_context_menu_enabled");
	ADD_GROUP("Placeholder", "placeholder_");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "placeholder_text", PROPERTY_HINT_NONE, "", nz), "set_placeholder", "get_placeholder");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "placeholder_alpha", PROPERTY_HINT_RANGE, "0,1,0.001", nz), "set_placeholder_alpha", "get_placeholder_alpha");
	ADD_GROUP("Caret", "caret_");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "caret_blink"), "cursor_set_blink_enabled", "cursor_get_blink_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "caret_blink_speed", PROPERTY_HINT_RANGE, "0.1,10,0.01", nz), "cursor_set_blink_speed", "cursor_get_blink_speed");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "caret_position"), "set_cursor_position", "get_cursor_position");
}

LineEdit::LineEdit() {
	_reset_undo_stack();
	update();
	set_focus_mode(FOCUS_ALL);
	set_default_cursor_shape(CURSOR_IBEAM);
	set_mouse_filter(MOUSE_FILTER_STOP);

	caret_blink_timer = memnew(Timer);
	add_child(caret_blink_timer);
	caret_blink_timer->set_wait_time(0.65);
	caret_blink_timer->connect("timeout", this, "_toggle_draw_caret");
	cursor_set_blink_enabled(false);

	menu = memnew(PopupMenu);
	add_child(menu);
	menu->add_item(RTR("Cut"), MENU_CUT, KEY_MASK_CMD | KEY_X);
	menu->add_item(RTR("Copy"), MENU_COPY, KEY_MASK_CMD | KEY_C);
	menu->add_item(RTR("Paste"), MENU_PASTE, KEY_MASK_CMD | KEY_V);
	menu->add_separator();
	menu->add_item(RTR("Select All"), MENU_SELECT_ALL, KEY_MASK_CMD | KEY_A);
	menu->add_item(RTR("Clear"), MENU_CLEAR);
	menu->add_separator();
	menu->add_item(RTR("Undo"), MENU_UNDO, KEY_MASK_CMD | KEY_Z);
	menu->add_item(RTR("Redo"), MENU_REDO, KEY_MASK_CMD | KEY_MASK_SHIFT | KEY_Z);
	menu->connect("id_pressed", this, "menu_option");
}
