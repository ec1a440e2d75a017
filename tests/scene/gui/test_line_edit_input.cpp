// LineEdit's input: the key table, mouse placement and selection, the
// context menu, and dragging text out and dropping it in.

#include "scene/gui/line_edit_fixture.h"

#include "core/input_map.h"
#include "core/os/os.h"
#include "scene/gui/label.h"
#include "scene/gui/popup_menu.h"

#include <vector>

namespace {

using Strings = std::vector<std::string>;
using Keys = std::vector<Ref<InputEventKey>>;

const uint32_t SHIFT = KEY_MASK_SHIFT;
const uint32_t CTRL = KEY_MASK_CMD;
const uint32_t ALT = KEY_MASK_ALT;
const uint32_t META = KEY_MASK_META;

// With no events mapped to actions, an event the field does not accept
// stays unhandled, so acceptance can be read from the tree.
class LineEditInputTest : public LineEditTest {
protected:
	void SetUp() override {
		LineEditTest::SetUp();
		InputMap *map = InputMap::get_singleton();
		List<StringName> actions = map->get_actions();
		for (List<StringName>::Element *E = actions.front(); E; E = E->next()) {
			while (!map->get_action_list(E->get())->empty()) {
				map->action_erase_event(E->get(), map->get_action_list(E->get())->front()->get());
			}
		}
	}

	// Through Input too, which keeps the pointer position.
	void deliver(const Ref<InputEvent> &p_event) {
		input->parse_input_event(p_event);
		send(p_event);
	}

	// x of the left edge of character p_index (left margin 2, 5 px each).
	static float at(int p_index) { return 2 + 5 * p_index; }
};

} // namespace

TEST_F(LineEditInputTest, KeyTable) {
	struct Case {
		const char *name;
		const char *text;
		int caret;
		int sel_begin, sel_end; // -1: none
		bool editable;
		Keys keys;
		const char *result;
		int caret_after;
		int sel_begin_after, sel_end_after; // -1: none
		bool accepted; // of the last key
		Strings signals; // after the keys and a flush
	} cases[] = {
		{ "word left", "foo bar", 7, -1, -1, true, { key_press(KEY_LEFT, 0, CTRL) }, "foo bar", 4, -1, -1, true, {} },
		{ "word left twice", "foo bar", 7, -1, -1, true, { key_press(KEY_LEFT, 0, CTRL), key_press(KEY_LEFT, 0, CTRL) }, "foo bar", 0, -1, -1, true, {} },
		{ "word right twice", "foo bar", 0, -1, -1, true, { key_press(KEY_RIGHT, 0, CTRL), key_press(KEY_RIGHT, 0, CTRL) }, "foo bar", 7, -1, -1, true, {} },
		{ "word right", "foo bar", 0, -1, -1, true, { key_press(KEY_RIGHT, 0, CTRL) }, "foo bar", 3, -1, -1, true, {} },
		{ "non-ASCII letters separate words", "ab cd \u00e9\u00e9", 8, -1, -1, true, { key_press(KEY_LEFT, 0, CTRL) }, "ab cd \u00e9\u00e9", 3, -1, -1, true, {} },
		{ "word backspace", "foo ab_1c", 9, -1, -1, true, { key_press(KEY_BACKSPACE, 0, CTRL) }, "foo ", 4, -1, -1, true, { "changed foo " } },
		{ "word backspace twice", "foo ab_1c", 9, -1, -1, true, { key_press(KEY_BACKSPACE, 0, CTRL), key_press(KEY_BACKSPACE, 0, CTRL) }, "", 0, -1, -1, true, { "changed " } },
		{ "word delete", "  foo bar", 0, -1, -1, true, { key_press(KEY_DELETE, 0, CTRL) }, " bar", 0, -1, -1, true, { "changed  bar" } },
		{ "backspace", "abc", 2, -1, -1, true, { key_press(KEY_BACKSPACE) }, "ac", 1, -1, -1, true, { "changed ac" } },
		{ "backspace over a selection", "abcde", 1, 1, 4, true, { key_press(KEY_BACKSPACE) }, "ae", 1, -1, -1, true, { "changed ae" } },
		{ "delete", "abc", 1, -1, -1, true, { key_press(KEY_DELETE) }, "ac", 1, -1, -1, true, { "changed ac" } },
		{ "delete at the end", "abc", 3, -1, -1, true, { key_press(KEY_DELETE) }, "abc", 3, -1, -1, true, {} },
		{ "shift+delete cuts", "abcde", 4, 1, 4, true, { key_press(KEY_DELETE, 0, SHIFT), key_press(KEY_V, 'v', CTRL), key_press(KEY_V, 'v', CTRL) }, "abcdbcde", 7, -1, -1, true, { "changed abcdbcde" } },
		{ "shift+delete with nothing selected", "abc", 1, -1, -1, true, { key_press(KEY_DELETE, 0, SHIFT) }, "abc", 1, -1, -1, true, {} },
		{ "shift+right three times", "abcdef", 1, -1, -1, true, { key_press(KEY_RIGHT, 0, SHIFT), key_press(KEY_RIGHT, 0, SHIFT), key_press(KEY_RIGHT, 0, SHIFT) }, "abcdef", 4, 1, 4, true, {} },
		{ "shift+left shrinks", "abcdef", 1, -1, -1, true, { key_press(KEY_RIGHT, 0, SHIFT), key_press(KEY_RIGHT, 0, SHIFT), key_press(KEY_RIGHT, 0, SHIFT), key_press(KEY_LEFT, 0, SHIFT) }, "abcdef", 3, 1, 3, true, {} },
		{ "home clears the selection", "abcdef", 1, -1, -1, true, { key_press(KEY_RIGHT, 0, SHIFT), key_press(KEY_RIGHT, 0, SHIFT), key_press(KEY_HOME) }, "abcdef", 0, -1, -1, true, {} },
		{ "shift+end", "abcdef", 2, -1, -1, true, { key_press(KEY_END, 0, SHIFT) }, "abcdef", 6, 2, 6, true, {} },
		{ "up and down", "abcdef", 2, -1, -1, true, { key_press(KEY_DOWN), key_press(KEY_UP) }, "abcdef", 0, -1, -1, true, {} },
		{ "enter", "abc", 1, -1, -1, true, { key_press(KEY_ENTER) }, "abc", 1, -1, -1, false, { "entered abc" } },
		{ "keypad enter, read-only", "abc", 1, -1, -1, false, { key_press(KEY_KP_ENTER) }, "abc", 1, -1, -1, false, { "entered abc" } },
		{ "tab", "abc", 1, -1, -1, true, { key_press(KEY_TAB, '\t') }, "abc", 1, -1, -1, false, {} },
		{ "escape", "abc", 1, -1, -1, true, { key_press(KEY_ESCAPE, 27) }, "abc", 1, -1, -1, false, {} },
		{ "keypad 4 with a character types it", "ab", 2, -1, -1, true, { key_press(KEY_KP_4, '4') }, "ab4", 3, -1, -1, true, { "changed ab4" } },
		{ "keypad 4 without one moves", "ab", 2, -1, -1, true, { key_press(KEY_KP_4) }, "ab", 1, -1, -1, true, {} },
		{ "keypad 6, 7 and 1 move", "abc", 1, -1, -1, true, { key_press(KEY_KP_6), key_press(KEY_KP_7), key_press(KEY_KP_1) }, "abc", 3, -1, -1, true, {} },
		{ "typing replaces the selection", "abcd", 1, 1, 3, true, { key_press(KEY_X, 'x') }, "axd", 2, -1, -1, true, { "changed axd", "changed axd" } },
		{ "alt+letter", "abc", 1, -1, -1, true, { key_press(KEY_X, 'x', ALT) }, "abc", 1, -1, -1, false, {} },
		{ "ctrl+letter", "abc", 1, -1, -1, true, { key_press(KEY_Q, 'q', CTRL) }, "abc", 1, -1, -1, false, {} },
		{ "meta+left", "abc", 1, -1, -1, true, { key_press(KEY_LEFT, 0, META) }, "abc", 1, -1, -1, false, {} },
		{ "alt+left keeps the selection", "abcd", 1, 1, 3, true, { key_press(KEY_LEFT, 0, ALT) }, "abcd", 1, 1, 3, false, {} },
		{ "alt+right drops it first", "abcd", 1, 1, 3, true, { key_press(KEY_RIGHT, 0, ALT) }, "abcd", 1, -1, -1, false, {} },
		{ "ctrl+a", "abc", 1, -1, -1, true, { key_press(KEY_A, 'a', CTRL) }, "abc", 1, 0, 3, true, {} },
		{ "ctrl+c then ctrl+v", "abc", 3, 0, 2, true, { key_press(KEY_C, 'c', CTRL), key_press(KEY_END), key_press(KEY_V, 'v', CTRL) }, "abcab", 5, -1, -1, true, { "changed abcab" } },
		{ "ctrl+x then ctrl+y", "abc", 2, 0, 2, true, { key_press(KEY_X, 'x', CTRL), key_press(KEY_END), key_press(KEY_Y, 'y', CTRL) }, "cab", 3, -1, -1, true, { "changed cab" } },
		{ "ctrl+k", "abcd", 2, -1, -1, true, { key_press(KEY_K, 'k', CTRL) }, "ab", 2, -1, -1, true, { "changed ab" } },
		{ "ctrl+u", "abcd", 2, 0, 1, true, { key_press(KEY_U, 'u', CTRL) }, "cd", 0, -1, -1, true, { "changed cd" } },
		{ "ctrl+z and ctrl+shift+z", "abc", 3, -1, -1, true, { key_press(KEY_BACKSPACE), key_press(KEY_Z, 'z', CTRL), key_press(KEY_Z, 'z', CTRL | SHIFT) }, "ab", 2, -1, -1, true, { "changed ab", "changed abc", "changed ab" } },
		{ "read-only: backspace", "abc", 2, -1, -1, false, { key_press(KEY_BACKSPACE) }, "abc", 2, -1, -1, true, {} },
		{ "read-only: delete", "abc", 1, -1, -1, false, { key_press(KEY_DELETE, 0, SHIFT) }, "abc", 1, -1, -1, true, {} },
		{ "read-only: ctrl+k", "abc", 1, -1, -1, false, { key_press(KEY_K, 'k', CTRL) }, "abc", 1, -1, -1, true, {} },
		{ "read-only: typing", "abc", 1, -1, -1, false, { key_press(KEY_X, 'x') }, "abc", 1, -1, -1, false, {} },
		{ "read-only: moving and selecting", "abc", 1, -1, -1, false, { key_press(KEY_RIGHT, 0, SHIFT) }, "abc", 2, 1, 2, true, {} },
		{ "a released key does nothing", "abc", 1, -1, -1, true, { key(KEY_BACKSPACE, false) }, "abc", 1, -1, -1, false, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LineEdit *e = edit(String::utf8(c.text));
		e->set_cursor_position(c.caret);
		if (c.sel_begin >= 0) {
			e->select(c.sel_begin, c.sel_end);
		}
		e->set_editable(c.editable);
		signals.clear();
		bool accepted = false;
		for (const Ref<InputEventKey> &k : c.keys) {
			accepted = press(k);
		}
		flush();
		EXPECT_EQ(str(e->get_text()), c.result);
		EXPECT_EQ(e->get_cursor_position(), c.caret_after);
		EXPECT_EQ(e->is_selection_active(), c.sel_begin_after >= 0);
		if (c.sel_begin_after >= 0) {
			EXPECT_EQ(e->get_selection_begin(), c.sel_begin_after);
			EXPECT_EQ(e->get_selection_end(), c.sel_end_after);
		}
		EXPECT_EQ(accepted, c.accepted);
		EXPECT_EQ(signals, c.signals);
		EXPECT_EQ(e->get_text_width_cache(), 5 * e->get_text().length());
		memdelete(e);
	}
}

TEST_F(LineEditInputTest, ClickPutsTheCaretBeforeTheCellUnderThePointer) {
	LineEdit *e = edit("abcd");
	struct Case {
		float x;
		int caret;
	} cases[] = { { 0, 0 }, { 6, 0 }, { 7, 1 }, { 16, 2 }, { 21, 3 }, { 22, 4 }, { 150, 4 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.x);
		click(Vector2(c.x, 5));
		EXPECT_EQ(e->get_cursor_position(), c.caret);
	}
	// Centred, a click measures from the cached width without the margin.
	e->set_align(LineEdit::ALIGN_CENTER);
	click(Vector2(92, 5)); // the text starts at (200 - 20) / 2 = 90
	EXPECT_EQ(e->get_cursor_position(), 0);
	click(Vector2(95, 5));
	EXPECT_EQ(e->get_cursor_position(), 1);
	e->set_align(LineEdit::ALIGN_RIGHT);
	click(Vector2(181, 5)); // the text starts at 200 - 20 - 4 = 176
	EXPECT_EQ(e->get_cursor_position(), 1);
}

TEST_F(LineEditInputTest, MouseSelectsByDragDoubleClickAndShiftClick) {
	LineEdit *e = edit("abcdef");
	// Press, drag, release: the selection runs from the press.
	send(mouse_button(Vector2(at(1), 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	send(mouse_motion(Vector2(at(4), 5), Vector2(), BUTTON_MASK_LEFT));
	send(mouse_button(Vector2(at(4), 5), BUTTON_LEFT, false));
	ASSERT_TRUE(e->is_selection_active());
	EXPECT_EQ(e->get_selection_begin(), 1);
	EXPECT_EQ(e->get_selection_end(), 4);

	// A press inside it that does not become a drag clears it on release.
	click(Vector2(at(2), 5));
	EXPECT_FALSE(e->is_selection_active());
	EXPECT_EQ(e->get_cursor_position(), 2);

	// Shift+click extends from the caret.
	Ref<InputEventMouseButton> shift_press = mouse_button(Vector2(at(5), 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT);
	shift_press->set_shift(true);
	send(shift_press);
	send(mouse_button(Vector2(at(5), 5), BUTTON_LEFT, false));
	EXPECT_TRUE(e->is_selection_active());
	EXPECT_EQ(e->get_selection_begin(), 2);
	EXPECT_EQ(e->get_selection_end(), 5);

	// A double click selects the whole text and the release keeps it.
	e->deselect();
	Ref<InputEventMouseButton> twice = mouse_button(Vector2(at(1), 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT);
	twice->set_doubleclick(true);
	send(twice);
	send(mouse_button(Vector2(at(1), 5), BUTTON_LEFT, false));
	EXPECT_TRUE(e->is_selection_active());
	EXPECT_EQ(e->get_selection_begin(), 0);
	EXPECT_EQ(e->get_selection_end(), 6);
}

TEST_F(LineEditInputTest, ContextMenuHoldsNineEntriesAndOpensAtThePointer) {
	LineEdit *e = edit("abc", Rect2(20, 30, 100, 20));
	PopupMenu *menu = e->get_menu();
	struct Item {
		const char *text;
		int id;
		uint32_t accel;
		bool separator;
	} items[] = {
		{ "Cut", 0, 268435544, false },
		{ "Copy", 1, 268435523, false },
		{ "Paste", 2, 268435542, false },
		{ "", 0, 0, true },
		{ "Select All", 4, 268435521, false },
		{ "Clear", 3, 0, false },
		{ "", 0, 0, true },
		{ "Undo", 5, 268435546, false },
		{ "Redo", 6, 301989978, false },
	};
	ASSERT_EQ(menu->get_item_count(), 9);
	for (int i = 0; i < 9; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(menu->is_item_separator(i), items[i].separator);
		if (!items[i].separator) {
			EXPECT_EQ(str(menu->get_item_text(i)), items[i].text);
			EXPECT_EQ(menu->get_item_id(i), items[i].id);
			EXPECT_EQ(menu->get_item_accelerator(i), items[i].accel);
		}
	}

	e->release_focus();
	e->set_context_menu_enabled(false);
	send(mouse_button(Vector2(25, 35), BUTTON_RIGHT, true, BUTTON_MASK_RIGHT));
	send(mouse_button(Vector2(25, 35), BUTTON_RIGHT, false));
	EXPECT_FALSE(menu->is_visible());
	EXPECT_FALSE(e->has_focus());

	e->set_context_menu_enabled(true);
	deliver(mouse_button(Vector2(25, 35), BUTTON_RIGHT, true, BUTTON_MASK_RIGHT));
	EXPECT_TRUE(menu->is_visible());
	EXPECT_EQ(menu->get_position(), Vector2(25, 35));
	EXPECT_TRUE(e->has_focus());

	// Choosing an item runs it.
	menu->activate_item(4);
	EXPECT_TRUE(e->is_selection_active());
}

TEST_F(LineEditInputTest, SelectedTextDragsOutUnlessSecret) {
	LineEdit *e = edit("abcde");
	e->select(1, 3);
	send(mouse_button(Vector2(at(2), 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	Variant data = e->get_drag_data(Vector2(at(2), 5));
	ASSERT_EQ(data.get_type(), Variant::STRING);
	EXPECT_EQ(str(String(data)), "bc");
	// The preview, a Label, hangs under the field's top control.
	bool preview = false;
	for (int i = 0; i < e->get_child_count(); i++) {
		preview = preview || Object::cast_to<Label>(e->get_child(i));
	}
	EXPECT_TRUE(preview);

	// No drag unless the press landed in the selection.
	e->set_secret(true);
	EXPECT_EQ(e->get_drag_data(Vector2(at(2), 5)).get_type(), Variant::NIL);
	e->set_secret(false);
	send(mouse_button(Vector2(at(2), 5), BUTTON_LEFT, false));
	send(mouse_button(Vector2(at(4), 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_EQ(e->get_drag_data(Vector2(at(4), 5)).get_type(), Variant::NIL);
}

TEST_F(LineEditInputTest, DropsAreStringsOnEditableFieldsOnly) {
	LineEdit *e = edit("abc");
	EXPECT_TRUE(e->can_drop_data(Vector2(), String("x")));
	EXPECT_FALSE(e->can_drop_data(Vector2(), 5));
	e->drop_data(Vector2(at(3), 5), 5);
	EXPECT_EQ(str(e->get_text()), "abc");
	e->set_editable(false);
	EXPECT_FALSE(e->can_drop_data(Vector2(), String("x")));
	e->drop_data(Vector2(at(3), 5), String("x"));
	EXPECT_EQ(str(e->get_text()), "abc");
}

TEST_F(LineEditInputTest, DropMovesTheSelectionOrInsertsAtThePointer) {
	struct Case {
		const char *name;
		const char *text;
		int sel_begin, sel_end; // -1: none
		int max_length;
		int drop_at;
		const char *data;
		const char *result;
		int sel_begin_after, sel_end_after;
	} cases[] = {
		{ "moved right", "abcde", 1, 3, 0, 4, "bc", "adbce", 2, 4 },
		{ "moved to the end", "abcde", 1, 3, 0, 5, "bc", "adebc", 3, 5 },
		{ "moved left", "abcde", 3, 5, 0, 1, "de", "adebc", 1, 3 },
		{ "dropped inside its range", "abcde", 1, 4, 0, 2, "bcd", "abcde", 1, 4 },
		{ "from elsewhere", "abc", -1, -1, 0, 3, "XY", "abcXY", 3, 5 },
		{ "over the limit", "abc", -1, -1, 4, 3, "XY", "abc", 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LineEdit *e = edit(c.text);
		e->set_max_length(c.max_length);
		e->set_text(c.text);
		if (c.sel_begin >= 0) {
			e->select(c.sel_begin, c.sel_end);
		}
		signals.clear();
		e->drop_data(Vector2(at(c.drop_at), 5), String(c.data));
		EXPECT_EQ(str(e->get_text()), c.result);
		EXPECT_EQ(e->get_selection_begin(), c.sel_begin_after);
		EXPECT_EQ(e->get_selection_end(), c.sel_end_after);
		EXPECT_EQ(e->get_text_width_cache(), 5 * e->get_text().length());
		// A drop that changed the text is announced and undoable.
		const bool changed = std::string(c.result) != c.text;
		EXPECT_EQ(signals, changed ? Strings{ "changed " + std::string(c.result) } : Strings{});
		e->undo();
		EXPECT_EQ(str(e->get_text()), c.text);
		memdelete(e);
	}
}
