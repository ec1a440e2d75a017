#ifndef SCENE_GUI_LINE_EDIT_H
#define SCENE_GUI_LINE_EDIT_H

// LineEdit: the one-line text field. It holds the text with a caret, a
// selection, a bounded undo history, an optional length limit, a secret
// (masked) mode and a placeholder, and scrolls horizontally to keep the
// caret in view. Keys, mouse, the context menu and drag and drop live in
// line_edit_input.cpp; drawing, focus and the caret blink in
// line_edit_draw.cpp.

#include "core/list.h"
#include "scene/gui/control.h"

class Font;
class StyleBox;
class InputEventKey;
class InputEventMouseButton;
class PopupMenu;
class Timer;

class LineEdit : public Control {
	ZVCLASS(LineEdit, Control);

public:
	enum Align {
		ALIGN_LEFT,
		ALIGN_CENTER,
		ALIGN_RIGHT,
		ALIGN_FILL,
	};

	enum MenuItems {
		MENU_CUT,
		MENU_COPY,
		MENU_PASTE,
		MENU_CLEAR,
		MENU_SELECT_ALL,
		MENU_UNDO,
		MENU_REDO,
		MENU_MAX,
	};

	// The history keeps whole texts, so it is bounded twice: by entries and
	// by characters summed over them. The oldest entries go first; the
	// newest always stays.
	static constexpr int UNDO_MAX_ENTRIES = 1000;
	static constexpr int UNDO_MAX_CHARS = 4 * 1024 * 1024;

private:
	struct TextOperation {
		int caret_position = 0;
		String text;
	};

	struct Selection {
		int begin = 0;
		int end = 0;
		int anchor = 0; // the fixed end while Shift or a drag extends it
		bool active = false;
		bool extending = false;
		bool double_clicked = false;
		bool drag_pending = false;
	};

	Align align = ALIGN_LEFT;
	bool editable = true;
	bool secret = false;
	bool change_signal_queued = false;
	String text;
	String placeholder_text;
	float placeholder_alpha = 0.6;
	String ime_text;
	Vector2 ime_selection;
	bool context_menu_enabled = true;
	PopupMenu *menu = nullptr;
	int caret_position = 0;
	int window_pos = 0;
	int max_length = 0;
	int text_width_cache = 0;
	int placeholder_width_cache = 0;
	Selection selection;
	List<TextOperation> undo_stack;
	List<TextOperation>::Element *undo_stack_position = nullptr;
	int64_t undo_stack_chars = 0; // characters summed over undo_stack
	Timer *caret_blink_timer = nullptr;
	bool expand_to_text_length = false;
	bool caret_blink = false;
	bool draw_caret = true;
	bool window_focused = true;

	// --- Model (line_edit.cpp) ---
	void _clear_selection_record();
	void _queue_text_changed();
	void _create_undo_state();
	void _reset_undo_stack();
	void _apply_undo_entry(const TextOperation &p_op);
	void _recompute_text_width_cache();
	int _selection_chars_in_text() const;

	// --- Input (line_edit_input.cpp) ---
	bool _shortcut_key(const Ref<InputEventKey> &p_key);
	bool _edit_key(const Ref<InputEventKey> &p_key);
	bool _backspace_key(bool p_alt, bool p_command);
	bool _delete_key(bool p_shift, bool p_alt, bool p_command);
	void _type_key(const Ref<InputEventKey> &p_key);
	void _mouse_button(const Ref<InputEventMouseButton> &p_button);
	int _word_start_left() const;
	int _word_end_right() const;

	// --- Drawing (line_edit_draw.cpp) ---
	void _draw();
	int _draw_start_x(const Ref<StyleBox> &p_style, int p_width) const;
	void _draw_ime(const Ref<Font> &p_font, int &r_x, int p_y0, int p_ascent, int p_height, int p_right, const Color &p_color);
	void _toggle_draw_caret();
	void _reset_caret_blink_timer();
	static void _ime_text_callback(void *p_self, String p_text, Vector2 p_selection);
	void _editor_settings_changed() {}

protected:
	void _notification(int p_what);
	static void _bind_methods();

	void _gui_input(Ref<InputEvent> p_event);

public:
	Size2 get_minimum_size() const override;
	Variant get_drag_data(const Point2 &p_point) override;
	bool can_drop_data(const Point2 &p_point, const Variant &p_data) const override;
	void drop_data(const Point2 &p_point, const Variant &p_data) override;
	bool is_text_field() const override { return true; }

	// Empties the field and the history, which keeps the state from before.
	void set_text(const String &p_text);
	String get_text() const { return text; }
	void clear();
	void clear_internal();
	// Inserts at the caret; refused whole when over max_length. Emits and
	// records nothing.
	void append_at_cursor(const String &p_text);
	void delete_char();
	// Removes [p_from, p_to) (the part inside the text) and asks for one
	// deferred "text_changed".
	void delete_text(int p_from, int p_to);
	void selection_delete();

	void set_cursor_position(int p_position);
	int get_cursor_position() const { return caret_position; }
	void set_window_pos(int p_position);
	int get_window_pos() const { return window_pos; }
	// Puts the caret before the character under the local x.
	void set_cursor_at_pixel_pos(int p_x);

	void select(int p_from = 0, int p_to = -1);
	void select_all();
	void deselect();
	bool is_selection_active() const { return selection.active; }
	int get_selection_begin() const { return selection.begin; }
	int get_selection_end() const { return selection.end; }

	void copy_text();
	void cut_text();
	void paste_text();
	void undo();
	void redo();
	// Entries in the history and characters summed over them.
	int get_undo_stack_size() const { return undo_stack.size(); }
	int64_t get_undo_stack_chars() const { return undo_stack_chars; }

	void shift_selection_check_pre(bool p_shift);
	void shift_selection_check_post(bool p_shift);
	void selection_fill_at_cursor();

	void set_max_length(int p_max_length);
	int get_max_length() const { return max_length; }
	void set_placeholder(const String &p_text);
	String get_placeholder() const { return placeholder_text; }
	void set_placeholder_alpha(float p_alpha);
	float get_placeholder_alpha() const { return placeholder_alpha; }
	void set_align(Align p_align);
	Align get_align() const { return align; }
	void set_editable(bool p_editable);
	bool is_editable() const { return editable; }
	void set_secret(bool p_secret);
	bool is_secret() const { return secret; }
	void set_expand_to_text_length(bool p_enabled);
	bool get_expand_to_text_length() const { return expand_to_text_length; }
	void set_context_menu_enabled(bool p_enable) { context_menu_enabled = p_enable; }
	bool is_context_menu_enabled() const { return context_menu_enabled; }
	PopupMenu *get_menu() const { return menu; }
	int get_text_width_cache() const { return text_width_cache; }

	void cursor_set_blink_enabled(bool p_enabled);
	bool cursor_get_blink_enabled() const { return caret_blink; }
	void cursor_set_blink_speed(float p_speed);
	float cursor_get_blink_speed() const;
	bool is_caret_drawn() const { return draw_caret; }

	void menu_option(int p_option);

	void _text_changed();
	void _emit_text_change();

	LineEdit();
};

VARIANT_ENUM_CAST(LineEdit::Align);
VARIANT_ENUM_CAST(LineEdit::MenuItems);

#endif // SCENE_GUI_LINE_EDIT_H
