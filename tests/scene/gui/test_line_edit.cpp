// LineEdit's text model: the edit operations as one table, selection,
// the caret and horizontal scrolling, the history with its bounds, the
// deferred change signal, the refused settings and the script face.

#include "scene/gui/line_edit_fixture.h"

#include "core/class_db.h"
#include "core/os/os.h"
#include "support/error_capture.h"

#include <functional>

namespace {

using Strings = std::vector<std::string>;

} // namespace

TEST_F(LineEditTest, EditOperationsChangeTextCaretAndSignals) {
	struct Case {
		const char *name;
		const char *text;
		int caret;
		int sel_begin, sel_end; // -1: no selection
		int max_length;
		std::function<void(LineEdit *)> action;
		const char *result;
		int caret_after;
		Strings at_once, at_flush;
	} cases[] = {
		{ "append fits the limit", "abc", 3, -1, -1, 5, [](LineEdit *e) { e->append_at_cursor("de"); }, "abcde", 5, {}, {} },
		{ "append over the limit is refused whole", "abcde", 5, -1, -1, 5, [](LineEdit *e) { e->append_at_cursor("f"); }, "abcde", 5, {}, {} },
		{ "append in the middle", "ad", 1, -1, -1, 0, [](LineEdit *e) { e->append_at_cursor("bc"); }, "abcd", 3, {}, {} },
		{ "delete_text, caret after the range", "abcdef", 5, -1, -1, 0, [](LineEdit *e) { e->delete_text(1, 3); }, "adef", 3, {}, { "changed adef" } },
		{ "delete_text, caret inside", "abcdef", 2, -1, -1, 0, [](LineEdit *e) { e->delete_text(1, 3); }, "adef", 1, {}, { "changed adef" } },
		{ "delete_text, caret before", "abcdef", 0, -1, -1, 0, [](LineEdit *e) { e->delete_text(1, 3); }, "adef", 0, {}, { "changed adef" } },
		{ "two removals, one signal", "abcdef", 6, -1, -1, 0, [](LineEdit *e) { e->delete_text(0, 1); e->delete_text(0, 1); }, "cdef", 4, {}, { "changed cdef" } },
		{ "delete_char", "abc", 2, -1, -1, 0, [](LineEdit *e) { e->delete_char(); }, "ac", 1, { "changed ac" }, {} },
		{ "delete_char at 0", "abc", 0, -1, -1, 0, [](LineEdit *e) { e->delete_char(); }, "abc", 0, {}, {} },
		{ "selection_delete", "abcde", 3, 1, 3, 0, [](LineEdit *e) { e->selection_delete(); }, "ade", 1, {}, { "changed ade" } },
		{ "stale selection past the end", "abcde", 0, 1, 5, 0, [](LineEdit *e) { e->set_text("ab"); e->selection_delete(); }, "a", 0, { "changed ab" }, { "changed a" } },
		{ "paste over the selection", "abcde", 3, 1, 3, 5, [](LineEdit *e) { OS::get_singleton()->set_clipboard("XY"); e->paste_text(); }, "aXYde", 3, {}, { "changed aXYde" } },
		{ "paste that does not fit changes nothing", "abcde", 3, 1, 3, 5, [](LineEdit *e) { OS::get_singleton()->set_clipboard("XYZ"); e->paste_text(); }, "abcde", 3, {}, {} },
		{ "paste of nothing", "abc", 1, -1, -1, 0, [](LineEdit *e) { OS::get_singleton()->set_clipboard(""); e->paste_text(); }, "abc", 1, {}, {} },
		{ "cut", "abcde", 3, 1, 3, 0, [](LineEdit *e) { e->cut_text(); e->append_at_cursor(OS::get_singleton()->get_clipboard()); }, "abcde", 3, {}, { "changed abcde" } },
		{ "clear", "abc", 2, -1, -1, 0, [](LineEdit *e) { e->clear(); }, "", 0, { "changed " }, {} },
		{ "caret below 0", "abcdefghij", 5, -1, -1, 0, [](LineEdit *e) { e->set_cursor_position(-5); }, "abcdefghij", 0, {}, {} },
		{ "caret past the end", "abcdefghij", 5, -1, -1, 0, [](LineEdit *e) { e->set_cursor_position(1000); }, "abcdefghij", 10, {}, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		LineEdit *e = edit();
		e->set_max_length(c.max_length);
		e->set_text(c.text);
		e->set_cursor_position(c.caret);
		if (c.sel_begin >= 0) {
			e->select(c.sel_begin, c.sel_end);
		}
		flush();
		signals.clear();

		c.action(e);
		EXPECT_EQ(signals, c.at_once);
		signals.clear();
		flush();
		EXPECT_EQ(signals, c.at_flush);
		EXPECT_EQ(str(e->get_text()), c.result);
		EXPECT_EQ(e->get_cursor_position(), c.caret_after);
		// The running width follows every insertion and removal.
		EXPECT_EQ(e->get_text_width_cache(), 5 * e->get_text().length());
		memdelete(e);
	}
}

TEST_F(LineEditTest, RefusedPasteKeepsTheSelection) {
	LineEdit *e = edit("abcde");
	e->set_max_length(5);
	e->select(1, 3);
	OS::get_singleton()->set_clipboard("XYZ");
	e->paste_text();
	EXPECT_TRUE(e->is_selection_active());
	EXPECT_EQ(e->get_selection_begin(), 1);
	EXPECT_EQ(e->get_selection_end(), 3);
}

TEST_F(LineEditTest, MaxLengthBelowTheTextKeepsItsStart) {
	LineEdit *e = edit("abc");
	e->set_max_length(2);
	EXPECT_EQ(str(e->get_text()), "ab");
	EXPECT_EQ(signals, (Strings{ "changed ab" }));
	// The cut is one undo step.
	e->undo();
	EXPECT_EQ(str(e->get_text()), "abc");

	ErrorCapture capture;
	e->set_max_length(-1);
	EXPECT_EQ(capture.texts(), (Strings{ "Condition ' p_max_length < 0 ' is true." }));
	EXPECT_EQ(e->get_max_length(), 2);
}

TEST_F(LineEditTest, RefusedSettingsReportAndChangeNothing) {
	LineEdit *e = edit("abc");
	ErrorCapture capture;
	e->set_align(LineEdit::Align(4));
	e->cursor_set_blink_speed(0);
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Index p_align=4 out of size (4=4)");
	EXPECT_EQ(capture.errors[1].text, "Condition ' p_speed <= 0 ' is true.");
	EXPECT_EQ(e->get_align(), LineEdit::ALIGN_LEFT);
	EXPECT_FLOAT_EQ(e->cursor_get_blink_speed(), 0.65f);
}

TEST_F(LineEditTest, SelectClampsOrRefusesItsRange) {
	struct Case {
		int from, to;
		bool active;
		int begin, end;
	} cases[] = {
		{ 0, 0, false, 0, 0 },
		{ 2, -1, true, 2, 5 },
		{ -3, 2, true, 0, 2 },
		{ 1, 99, true, 1, 5 },
		{ 4, 2, false, 0, 0 },
		{ 9, 10, false, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.from) + "," + std::to_string(c.to));
		LineEdit *e = edit("abcde");
		e->select(c.from, c.to);
		EXPECT_EQ(e->is_selection_active(), c.active);
		if (c.active) {
			EXPECT_EQ(e->get_selection_begin(), c.begin);
			EXPECT_EQ(e->get_selection_end(), c.end);
		}
		memdelete(e);
	}
	// A selection that changes nothing leaves the one before it.
	LineEdit *e = edit("abcde");
	e->select(1, 2);
	e->select(4, 2);
	EXPECT_EQ(e->get_selection_begin(), 1);
	e->select_all();
	EXPECT_EQ(e->get_selection_end(), 5);
	e->deselect();
	EXPECT_FALSE(e->is_selection_active());
}

TEST_F(LineEditTest, UndoAndRedoWalkTheTypedHistory) {
	LineEdit *e = edit();
	type("abc");
	signals.clear();
	e->undo();
	e->undo();
	e->undo();
	EXPECT_EQ(signals, (Strings{ "changed ab", "changed a", "changed " }));
	signals.clear();
	e->undo(); // at the oldest entry
	EXPECT_EQ(signals, Strings{});
	e->redo();
	e->redo();
	EXPECT_EQ(str(e->get_text()), "ab");
	EXPECT_EQ(e->get_cursor_position(), 2);

	// Typing after an undo drops the redo entries.
	type("x");
	EXPECT_EQ(str(e->get_text()), "abx");
	signals.clear();
	e->redo();
	EXPECT_EQ(signals, Strings{});
	e->undo();
	EXPECT_EQ(str(e->get_text()), "ab");

	// set_text keeps the text it replaced for one undo.
	e->set_text("hello");
	EXPECT_EQ(e->get_cursor_position(), 0);
	e->undo();
	EXPECT_EQ(str(e->get_text()), "ab");
	EXPECT_EQ(e->get_text_width_cache(), 10);

	// A fresh field has nothing to undo.
	LineEdit *fresh = edit();
	signals.clear();
	fresh->undo();
	EXPECT_EQ(signals, Strings{});
}

TEST_F(LineEditTest, ScriptInsertionIsNotRecorded) {
	LineEdit *e = edit();
	type("ab");
	e->append_at_cursor("zz");
	e->undo(); // the newest entry is "ab", so this goes to the one before
	EXPECT_EQ(str(e->get_text()), "a");
}

TEST_F(LineEditTest, RemovalsOutsideTheTreeWaitForAnImmediateChange) {
	LineEdit *e = memnew(LineEdit);
	e->connect("text_changed", sink, "_changed");
	e->set_text("abcd");
	signals.clear();
	e->delete_text(0, 1);
	e->delete_text(0, 1);
	flush();
	EXPECT_EQ(signals, Strings{});
	e->append_at_cursor("x");
	e->clear();
	EXPECT_EQ(signals, (Strings{ "changed " }));
	memdelete(e);
}

TEST_F(LineEditTest, HistoryKeepsAtMostAThousandEntries) {
	LineEdit *e = edit();
	std::string typed(1500, 'a');
	type(typed.c_str());
	EXPECT_EQ(e->get_undo_stack_size(), LineEdit::UNDO_MAX_ENTRIES);
	int steps = 0;
	String before = e->get_text();
	while (true) {
		e->undo();
		if (e->get_text() == before) {
			break;
		}
		before = e->get_text();
		steps++;
	}
	EXPECT_EQ(steps, 999);
	EXPECT_EQ(e->get_text().length(), 501);
}

TEST_F(LineEditTest, HistoryKeepsItsCharacterBudget) {
	LineEdit *e = edit();
	e->set_text(String(std::string(100000, 'x').c_str()));
	e->set_cursor_position(100000);
	type(std::string(60, 'a').c_str());
	// At most 4 Mi characters of 100,000-character texts: 41 entries.
	EXPECT_LE(e->get_undo_stack_chars(), LineEdit::UNDO_MAX_CHARS);
	EXPECT_EQ(e->get_undo_stack_size(), 41);
	EXPECT_EQ(e->get_text().length(), 100060);

	// The newest entry stays even when it alone is over the budget.
	std::string huge(LineEdit::UNDO_MAX_CHARS + 10, 'y');
	e->set_text(String(huge.c_str()));
	EXPECT_EQ(e->get_undo_stack_size(), 1);
	type("b");
	EXPECT_EQ(e->get_undo_stack_size(), 1);
}

TEST_F(LineEditTest, WindowFollowsTheCaret) {
	// Text area 40 - 6 = 34 px: six 5 px cells fit, the seventh does not.
	LineEdit *e = edit("abcdefghij", Rect2(0, 0, 40, 20));
	e->set_cursor_position(0);
	EXPECT_EQ(e->get_window_pos(), 0);
	std::vector<int> windows;
	for (int i = 1; i <= 10; i++) {
		e->set_cursor_position(i);
		windows.push_back(e->get_window_pos());
	}
	// At the end the caret's cell is one space wide.
	EXPECT_EQ(windows, (std::vector<int>{ 0, 0, 0, 0, 0, 1, 2, 3, 4, 5 }));
	// One step left moves the window one back; a jump takes it to the caret.
	e->set_cursor_position(4);
	EXPECT_EQ(e->get_window_pos(), 4);
	e->set_cursor_position(1);
	EXPECT_EQ(e->get_window_pos(), 1);
	e->set_cursor_position(1);
	EXPECT_EQ(e->get_window_pos(), 0);

	// A field whose icon leaves no room does not scroll.
	LineEdit *tiny = edit("abc", Rect2(0, 0, 40, 20));
	tiny->add_icon_override("right_icon", RecordingIcon::make(100, 4));
	tiny->set_cursor_position(0);
	tiny->set_cursor_position(3);
	EXPECT_EQ(tiny->get_window_pos(), 0);
}

TEST_F(LineEditTest, SecretFieldKeepsItsTextOffTheClipboard) {
	LineEdit *e = edit("hunter2");
	e->set_secret(true);
	OS::get_singleton()->set_clipboard("before");
	e->select_all();
	e->copy_text();
	e->cut_text();
	e->menu_option(LineEdit::MENU_CUT);
	EXPECT_EQ(str(OS::get_singleton()->get_clipboard()), "before");
	EXPECT_EQ(str(e->get_text()), "hunter2");
	// Pasting in still works.
	e->paste_text();
	EXPECT_EQ(str(e->get_text()), "before");
}

TEST_F(LineEditTest, MenuOptionsDispatchAndRespectEditable) {
	LineEdit *e = edit("abc");
	e->menu_option(LineEdit::MENU_SELECT_ALL);
	e->menu_option(LineEdit::MENU_COPY);
	EXPECT_EQ(str(OS::get_singleton()->get_clipboard()), "abc");
	e->set_editable(false);
	e->menu_option(LineEdit::MENU_CLEAR);
	e->menu_option(LineEdit::MENU_CUT);
	EXPECT_EQ(str(e->get_text()), "abc");
	e->set_editable(true);
	e->menu_option(LineEdit::MENU_CLEAR);
	EXPECT_EQ(str(e->get_text()), "");
	e->menu_option(LineEdit::MENU_UNDO);
	EXPECT_EQ(str(e->get_text()), "abc");
	e->menu_option(LineEdit::MENU_REDO);
	EXPECT_EQ(str(e->get_text()), "");
	e->menu_option(LineEdit::MENU_MAX); // no item
	EXPECT_EQ(signals, (Strings{ "changed ", "changed abc", "changed " }));
}

TEST_F(LineEditTest, ScriptFaceReadsAndWritesTheProperties) {
	LineEdit *e = edit();
	struct Case {
		const char *property;
		Variant initial, set;
	} cases[] = {
		{ "text", String(), String("hey") },
		{ "align", 0, 2 },
		{ "max_length", 0, 10 },
		{ "editable", true, false },
		{ "secret", false, true },
		{ "expand_to_text_length", false, true },
		{ "focus_mode", 2, 1 },
		{ "context_menu_enabled", true, false },
		{ "placeholder_text", String(), String("name") },
		{ "placeholder_alpha", 0.6, 0.25 },
		{ "caret_blink", false, true },
		{ "caret_blink_speed", 0.65, 1.5 },
		{ "caret_position", 0, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.property);
		bool valid = false;
		const Variant initial = e->get(c.property, &valid);
		ASSERT_TRUE(valid);
		if (initial.get_type() == Variant::REAL) {
			EXPECT_NEAR(double(initial), double(c.initial), 1e-6);
		} else {
			EXPECT_TRUE(initial == c.initial) << str(String(initial));
		}
		e->set(c.property, c.set);
		const Variant now = e->get(c.property);
		if (now.get_type() == Variant::REAL) {
			EXPECT_NEAR(double(now), double(c.set), 1e-6);
		} else {
			EXPECT_TRUE(now == c.set) << str(String(now));
		}
	}
	EXPECT_TRUE(e->is_text_field());
	EXPECT_EQ(ClassDB::get_integer_constant("LineEdit", "MENU_MAX"), 7);
}
