// LineEdit's drawing as exact captures of glyphs and rectangles, its
// minimum size, the window focus and the caret blink.

#include "scene/gui/line_edit_fixture.h"

#include "core/os/main_loop.h"
#include "scene/resources/default_theme/default_theme.h"
#include "support/test_os.h"

namespace {

using Strings = std::vector<std::string>;

// Colours told apart at a glance: text red, selected text green,
// selection blue, caret yellow.
class LineEditDrawTest : public LineEditTest {
protected:
	LineEdit *colored(const String &p_text, const Rect2 &p_rect = Rect2(0, 0, 200, 20)) {
		LineEdit *e = edit(p_text, p_rect);
		e->add_color_override("font_color", Color(1, 0, 0));
		e->add_color_override("font_color_selected", Color(0, 1, 0));
		e->add_color_override("selection_color", Color(0, 0, 1));
		e->add_color_override("cursor_color", Color(1, 1, 0));
		return e;
	}
};

} // namespace

TEST_F(LineEditDrawTest, TextSelectionAndCaretDrawInOrder) {
	LineEdit *e = colored("abc");
	e->set_cursor_position(1);
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1", "b 7,11 1,0,0,1", "rect 7,3,1,10 1,1,0,1", "c 12,11 1,0,0,1" }));
	ASSERT_EQ(normal->rects.size(), 1u);
	EXPECT_EQ(str_rect(normal->rects[0]), "0,0,200,20");
	EXPECT_EQ(focus->rects.size(), 1u);

	// Selected glyphs sit on the selection colour; the caret at the end
	// comes after the loop.
	e->select(1, 2);
	e->set_cursor_position(3);
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1", "rect 7,3,5,10 0,0,1,1", "b 7,11 0,1,0,1", "c 12,11 1,0,0,1", "rect 17,3,1,10 1,1,0,1" }));
}

TEST_F(LineEditDrawTest, AlignmentPlacesTheFirstGlyph) {
	struct Case {
		LineEdit::Align align;
		float width;
		const char *text;
		int x;
	} cases[] = {
		{ LineEdit::ALIGN_LEFT, 200, "ab", 2 },
		{ LineEdit::ALIGN_FILL, 200, "ab", 2 },
		{ LineEdit::ALIGN_CENTER, 200, "ab", 95 },
		{ LineEdit::ALIGN_RIGHT, 200, "ab", 186 },
		// Never left of the left margin.
		{ LineEdit::ALIGN_CENTER, 30, "abcdefgh", 2 },
		{ LineEdit::ALIGN_RIGHT, 30, "abcdefgh", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(int(c.align)) + " " + c.text);
		LineEdit *e = colored(c.text, Rect2(0, 0, c.width, 20));
		e->set_align(c.align);
		e->set_cursor_position(0);
		trace(e);
		ASSERT_FALSE(font->glyphs.empty());
		EXPECT_EQ(int(font->glyphs[0].pos.x), c.x);
		memdelete(e);
	}
}

TEST_F(LineEditDrawTest, TextWiderThanTheFieldStopsAtTheLastWholeGlyph) {
	// Right limit 30 - 4 = 26: "e" would end at 27.
	LineEdit *e = colored("abcdefgh", Rect2(0, 0, 30, 20));
	e->set_cursor_position(0);
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1", "rect 2,3,1,10 1,1,0,1", "b 7,11 1,0,0,1", "c 12,11 1,0,0,1", "d 17,11 1,0,0,1" }));
}

TEST_F(LineEditDrawTest, SecretMasksTheTextButNotThePlaceholder) {
	LineEdit *e = colored("ab");
	e->set_secret(true);
	e->release_focus();
	EXPECT_EQ(trace(e), (Strings{ "* 2,11 1,0,0,1", "* 7,11 1,0,0,1" }));
	EXPECT_EQ(font->measured, (Strings{ "*+*", "*+*" }));

	// The placeholder is drawn clear at 0.6 of the font colour's alpha.
	e->set_text("");
	e->set_placeholder("hi");
	EXPECT_EQ(trace(e), (Strings{ "h 2,11 1,0,0,0.6", "i 7,11 1,0,0,0.6" }));
}

TEST_F(LineEditDrawTest, ReadOnlyFieldDrawsDimmedWithoutCaret) {
	LineEdit *e = colored("ab");
	Ref<RecordingIcon> icon = RecordingIcon::make(8, 6);
	e->add_icon_override("right_icon", icon);
	e->set_editable(false);
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,0.5", "b 7,11 1,0,0,0.5" }));
	EXPECT_TRUE(normal->rects.empty());
	EXPECT_EQ(read_only->rects.size(), 1u);
	EXPECT_FALSE(e->is_caret_drawn());
	// At (200 - 8 - 2, 20 / 2 - 6 / 2).
	EXPECT_EQ(icon->draws, (Strings{ "190,7 1,1,1,0.45" }));
}

TEST_F(LineEditDrawTest, FieldWithoutFocusOrFontDrawsNoCaret) {
	LineEdit *e = colored("a");
	e->release_focus();
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1" }));
	EXPECT_FALSE(e->is_caret_drawn());

	// No font anywhere: only the style box, and the size is its own.
	clear_default_theme();
	LineEdit *bare = place(memnew(LineEdit), Rect2(0, 0, 50, 20));
	bare->add_style_override("normal", normal);
	bare->set_text("abc");
	normal->rects.clear();
	EXPECT_EQ(trace(bare), Strings{});
	EXPECT_EQ(normal->rects.size(), 1u);
	EXPECT_EQ(bare->get_minimum_size(), Size2(6, 8));
}

TEST_F(LineEditDrawTest, MinimumSizeIsSpacesOrTheTextPlusMargins) {
	LineEdit *e = edit("ab");
	e->add_constant_override("minimum_spaces", 12);
	// Margins 6 x 8, font height 10, twelve 5 px spaces.
	EXPECT_EQ(e->get_minimum_size(), Size2(66, 18));
	e->set_text("abcdefghijklmnop");
	EXPECT_EQ(e->get_minimum_size(), Size2(66, 18));
	e->set_expand_to_text_length(true);
	EXPECT_EQ(e->get_minimum_size(), Size2(6 + 80 + 5, 18));
	e->set_cursor_position(16);
	type("q");
	EXPECT_EQ(e->get_minimum_size(), Size2(6 + 85 + 5, 18));
	e->set_text("ab");
	EXPECT_EQ(e->get_minimum_size(), Size2(66, 18));
}

TEST_F(LineEditDrawTest, WindowFocusHidesAndShowsTheCaret) {
	LineEdit *e = colored("a");
	e->set_cursor_position(0);
	e->notification(MainLoop::NOTIFICATION_WM_FOCUS_OUT);
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1" }));
	e->notification(MainLoop::NOTIFICATION_WM_FOCUS_IN);
	EXPECT_TRUE(e->is_caret_drawn());
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1", "rect 2,3,1,10 1,1,0,1" }));
}

TEST_F(LineEditDrawTest, BlinkTogglesTheCaretAndAKeyRestartsIt) {
	LineEdit *e = colored("ab");
	e->cursor_set_blink_enabled(true);
	EXPECT_TRUE(e->is_caret_drawn());
	tree->idle(0.6);
	EXPECT_TRUE(e->is_caret_drawn());
	tree->idle(0.1);
	EXPECT_FALSE(e->is_caret_drawn());
	tree->idle(0.65);
	EXPECT_TRUE(e->is_caret_drawn());

	// A key shows the caret at once and the count starts again.
	send(key_press(KEY_LEFT));
	tree->idle(0.6);
	EXPECT_TRUE(e->is_caret_drawn());
	tree->idle(0.1);
	EXPECT_FALSE(e->is_caret_drawn());
	send(key_press(KEY_RIGHT));
	EXPECT_TRUE(e->is_caret_drawn());

	e->cursor_set_blink_speed(0.2);
	EXPECT_FLOAT_EQ(e->cursor_get_blink_speed(), 0.2f);
	e->cursor_set_blink_enabled(false);
	tree->idle(1.0);
	EXPECT_TRUE(e->is_caret_drawn());
}

TEST_F(LineEditDrawTest, CompositionShowsUnderlinedAtTheCaretUntilFocusLeaves) {
	LineEdit *e = colored("ab");
	// Focus entry guessed caret 2 times the minimum height 18.
	TestOS *os = TestOS::get();
	EXPECT_EQ(os->ime_position, Point2(36, 18));
	ASSERT_NE(os->ime_callback, nullptr);
	ASSERT_EQ(os->ime_instance, e);

	e->set_cursor_position(1);
	os->ime_callback(os->ime_instance, "xy", Vector2(1, 1));
	// One pixel under the composition, three under its selected part; no caret.
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1", "rect 7,13,5,1 1,0,0,1", "x 7,11 1,0,0,1", "rect 12,13,5,3 1,0,0,1", "y 12,11 1,0,0,1", "b 17,11 1,0,0,1" }));
	EXPECT_EQ(os->ime_position, Point2(22, 13));

	e->release_focus();
	EXPECT_EQ(os->ime_callback, nullptr);
	EXPECT_EQ(os->ime_position, Point2());
	EXPECT_EQ(trace(e), (Strings{ "a 2,11 1,0,0,1", "b 7,11 1,0,0,1" }));
}
