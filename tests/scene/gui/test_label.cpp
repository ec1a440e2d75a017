// Label: the word cache (lines, character counts, minimum sizes, wrapping),
// where each character is drawn for every alignment, the character and line
// windows, the shadow, and the refused alignments.

#include "scene/gui/label.h"

#include "core/class_db.h"
#include "scene/gui/themed_fixture.h"
#include "support/error_capture.h"

namespace {

class LabelTest : public ThemedGuiTest {
protected:
	Ref<RecordingFont> font;

	static void SetUpTestSuite() {
		ThemedGuiTest::SetUpTestSuite();
		static bool registered = false;
		if (!registered) {
			registered = true;
			ClassDB::register_class<Label>();
		}
	}

	void SetUp() override {
		ThemedGuiTest::SetUp();
		font.instance();
	}

	// A label in the tree at p_rect with the 5 x 10 recording font (line
	// spacing 3 from the default theme), and a style box when given.
	Label *label(const String &p_text, const Rect2 &p_rect, const Ref<StyleBox> &p_box = Ref<StyleBox>()) {
		Label *l = place(memnew(Label(p_text)), p_rect);
		l->add_font_override("font", font);
		if (p_box.is_valid()) {
			l->add_style_override("normal", p_box);
		}
		return l;
	}

	// Draws p_label and returns the characters the font drew, with their
	// positions in "c x,y" form.
	std::vector<std::string> glyphs(Label *p_label) {
		font->text.clear();
		font->positions.clear();
		drawn(p_label);
		std::vector<std::string> out;
		for (size_t i = 0; i < font->text.size(); i++) {
			out.push_back(std::string(1, font->text[i]) + " " + std::to_string(int(font->positions[i].x)) + "," + std::to_string(int(font->positions[i].y)));
		}
		return out;
	}
};

using Glyphs = std::vector<std::string>;

} // namespace

TEST_F(LabelTest, EmptyLabelHasOneLineOfTheFontsHeight) {
	Label *plain = label("", Rect2(0, 0, 50, 50));
	EXPECT_EQ(plain->get_line_count(), 1);
	EXPECT_EQ(plain->get_minimum_size(), Size2(0, 10));

	Label *boxed = label("", Rect2(0, 0, 50, 50), RecordingBox::make(1, 2, 3, 4));
	EXPECT_EQ(boxed->get_minimum_size(), Size2(4, 16));

	// Outside the tree the count is 1 whatever the text.
	Label *outside = memnew(Label("a\nb\nc"));
	EXPECT_EQ(outside->get_line_count(), 1);
	memdelete(outside);
}

TEST_F(LabelTest, WordCacheCountsLinesCharactersAndSizes) {
	struct Case {
		const char *text;
		bool autowrap;
		int lines;
		int characters; // the two positions past the end count too
		Size2 minimum;
	} cases[] = {
		{ "abc", false, 1, 5, Size2(15, 10) },
		{ "a b", false, 1, 4, Size2(15, 10) },
		{ "a\n\nb", false, 3, 4, Size2(5, 36) },
		{ "a\tb", false, 1, 5, Size2(10, 10) }, // the tab counts, has no width
		{ "ab\ncdef", false, 2, 8, Size2(20, 23) },
		// Wrapped at width 12: a long word stays whole, then an empty line.
		{ "aaaa", true, 2, 6, Size2(1, 23) },
		{ "aa bb", true, 2, 6, Size2(1, 23) },
		// Breakable characters break inside the word once the line is full.
		{ "\u4e00\u4e01\u4e02\u4e03", true, 2, 6, Size2(1, 23) },
	};
	for (const Case &c : cases) {
		Label *l = label(String::utf8(c.text), Rect2(0, 0, 12, 100));
		l->set_autowrap(c.autowrap);
		l->set_size(Size2(12, 100)); // placing kept it at least as wide as the text
		EXPECT_EQ(l->get_line_count(), c.lines) << c.text;
		EXPECT_EQ(l->get_total_character_count(), c.characters) << c.text;
		EXPECT_EQ(l->get_minimum_size(), c.minimum) << c.text;
	}
}

TEST_F(LabelTest, WrappedWordsMoveWholeToTheNextLine) {
	Label *l = label("aa bb", Rect2(0, 0, 12, 100));
	l->set_autowrap(true);
	l->set_size(Size2(12, 100));
	EXPECT_EQ(glyphs(l), (Glyphs{ "a 0,8", "a 5,8", "b 0,21", "b 5,21" }));

	Label *cjk = label(String::utf8("\u4e00\u4e01\u4e02\u4e03"), Rect2(0, 0, 12, 100));
	cjk->set_autowrap(true);
	cjk->set_size(Size2(12, 100));
	EXPECT_EQ(cjk->get_line_count(), 2);
	glyphs(cjk);
	ASSERT_EQ(font->positions.size(), 4u);
	EXPECT_EQ(font->positions[1], Point2(5, 8));
	EXPECT_EQ(font->positions[2], Point2(0, 21));
	EXPECT_TRUE(canvas_record(l->get_canvas_item())->clip); // wrapping clips
}

TEST_F(LabelTest, HorizontalAlignmentPlacesEachLine) {
	// Box offsets left 1, top 2, right margin 3; width 100, "a b" is 15 wide.
	struct Case {
		Label::Align align;
		Glyphs expected;
	} cases[] = {
		{ Label::ALIGN_LEFT, { "a 1,10", "b 11,10" } },
		{ Label::ALIGN_CENTER, { "a 42,10", "b 52,10" } }, // no box offset
		{ Label::ALIGN_RIGHT, { "a 82,10", "b 92,10" } },
		{ Label::ALIGN_FILL, { "a 1,10", "b 11,10" } }, // the last line is not filled
	};
	for (const Case &c : cases) {
		Label *l = label("a b", Rect2(0, 0, 100, 50), RecordingBox::make(1, 2, 3, 4));
		l->set_align(c.align);
		EXPECT_EQ(glyphs(l), c.expected) << c.align;
	}

	// A wrapped line is stretched by the free width over its spaces.
	Label *fill = label("a b cccc", Rect2(0, 0, 20, 50));
	fill->set_autowrap(true);
	fill->set_size(Size2(20, 50));
	fill->set_align(Label::ALIGN_FILL);
	EXPECT_EQ(glyphs(fill), (Glyphs{ "a 0,8", "b 15,8", "c 0,21", "c 5,21", "c 10,21", "c 15,21" }));
}

TEST_F(LabelTest, VerticalAlignmentUsesTheFreeHeight) {
	// Height 80, line pitch 13; one line leaves 70, four lines leave 31.
	struct Case {
		const char *text;
		Label::VAlign valign;
		int lines_skipped;
		Glyphs expected;
	} cases[] = {
		{ "a", Label::VALIGN_TOP, 0, { "a 0,8" } },
		{ "a", Label::VALIGN_CENTER, 0, { "a 0,43" } },
		{ "a", Label::VALIGN_BOTTOM, 0, { "a 0,78" } },
		{ "a", Label::VALIGN_FILL, 0, { "a 0,8" } }, // one line stays on top
		{ "a\nb\nc\nd", Label::VALIGN_FILL, 0, { "a 0,8", "b 0,31", "c 0,54", "d 0,77" } },
		// Skipped lines add no separation: the shown ones start at the top.
		{ "a\nb\nc\nd", Label::VALIGN_FILL, 2, { "c 0,8", "d 0,31" } },
	};
	for (const Case &c : cases) {
		Label *l = label(c.text, Rect2(0, 0, 50, 80));
		l->set_valign(c.valign);
		l->set_lines_skipped(c.lines_skipped);
		EXPECT_EQ(glyphs(l), c.expected) << c.text << " " << c.valign << " skip " << c.lines_skipped;
	}
}

TEST_F(LabelTest, CharacterAndLineWindows) {
	Ref<RecordingBox> box = RecordingBox::make(0, 0, 0, 0);
	Label *l = label("ab\ncd\nef", Rect2(0, 0, 50, 80), box);
	struct Case {
		int visible_characters;
		int lines_skipped;
		int max_lines;
		const char *drawn;
	} cases[] = {
		{ -1, 0, -1, "abcdef" },
		{ -7, 0, -1, "abcdef" }, // any negative value shows all
		{ 0, 0, -1, "" },
		{ 3, 0, -1, "abc" },
		{ 1, 1, -1, "c" }, // skipped lines do not count
		{ -1, 1, 1, "cd" },
		{ -1, 0, 0, "ab" }, // no lines still draws one
		{ -1, 5, -1, "" },
	};
	for (const Case &c : cases) {
		l->set_visible_characters(c.visible_characters);
		l->set_lines_skipped(c.lines_skipped);
		l->set_max_lines_visible(c.max_lines);
		glyphs(l);
		EXPECT_EQ(font->text, c.drawn) << c.visible_characters << " " << c.lines_skipped << " " << c.max_lines;
	}
	// The box is drawn even when no character is.
	l->set_visible_characters(0);
	box->rects.clear();
	glyphs(l);
	EXPECT_EQ(box->rects, std::vector<Rect2>{ Rect2(0, 0, 50, 80) });
}

TEST_F(LabelTest, PercentVisibleFollowsTheCharacterCount) {
	Label *l = label("abcdefgh", Rect2(0, 0, 100, 20)); // 10 characters
	l->set_percent_visible(0.5);
	EXPECT_EQ(l->get_visible_characters(), 5);
	glyphs(l);
	EXPECT_EQ(font->text, "abcde");

	// A new text keeps the fraction.
	l->set_text("abcdefghijklmnopqr"); // 20
	EXPECT_EQ(l->get_visible_characters(), 10);

	for (float percent : { 1.0f, -0.5f, 2.0f }) {
		l->set_percent_visible(percent);
		EXPECT_EQ(l->get_visible_characters(), -1) << percent;
		EXPECT_EQ(l->get_percent_visible(), 1.0f) << percent;
	}

	l->set_visible_characters(5);
	EXPECT_FLOAT_EQ(l->get_percent_visible(), 0.25f);
}

TEST_F(LabelTest, MaxLinesLimitTheMeasuredHeightAtTheNextRebuild) {
	Label *l = label("a\nb\nc", Rect2(0, 0, 50, 80));
	EXPECT_EQ(l->get_minimum_size().y, 36);
	l->set_max_lines_visible(2);
	EXPECT_EQ(l->get_minimum_size().y, 36); // the cache is still clean
	l->set_uppercase(false); // marks it dirty
	EXPECT_EQ(l->get_minimum_size().y, 23);
	l->set_max_lines_visible(0); // only values above 0 limit the height
	l->set_uppercase(false);
	EXPECT_EQ(l->get_minimum_size().y, 36);

	EXPECT_EQ(l->get_visible_line_count(), 0);
	l->set_max_lines_visible(-1);
	EXPECT_EQ(l->get_visible_line_count(), 3);

	// The box's height counts: (80 - 50 + 3) / 13 lines fit.
	Label *boxed = label("a\nb\nc", Rect2(0, 0, 50, 80), RecordingBox::make(0, 0, 0, 50));
	boxed->set_max_lines_visible(1);
	boxed->get_minimum_size();
	boxed->set_size(Size2(50, 80));
	EXPECT_EQ(boxed->get_visible_line_count(), 1);
	boxed->set_max_lines_visible(-1);
	EXPECT_EQ(boxed->get_visible_line_count(), 2);
}

TEST_F(LabelTest, ClipTextAsksForNoWidth) {
	Label *l = label("abcd", Rect2(0, 0, 10, 10));
	EXPECT_EQ(l->get_minimum_size(), Size2(20, 10));
	l->set_clip_text(true);
	EXPECT_EQ(l->get_minimum_size(), Size2(1, 10));
	l->set_autowrap(true);
	EXPECT_EQ(l->get_minimum_size(), Size2(1, 1));
	drawn(l);
	EXPECT_TRUE(canvas_record(l->get_canvas_item())->clip);
}

TEST_F(LabelTest, ShadowAndUppercase) {
	Label *l = label("ab", Rect2(0, 0, 50, 20));
	l->set_uppercase(true);
	l->add_color_override("font_color_shadow", Color(0, 0, 0, 0.5));
	EXPECT_EQ(glyphs(l), (Glyphs{ "A 1,9", "B 6,9", "A 0,8", "B 5,8" }));

	l->add_constant_override("shadow_as_outline", 1);
	l->set_visible_characters(1);
	EXPECT_EQ(glyphs(l), (Glyphs{ "A 1,9", "A -1,9", "A 1,7", "A -1,7", "A 0,8" }));
}

TEST_F(LabelTest, RefusedAlignmentsReportAndKeepTheValue) {
	Label *l = label("a", Rect2(0, 0, 10, 10));
	l->set_align(Label::ALIGN_RIGHT);
	l->set_valign(Label::VALIGN_BOTTOM);
	ErrorCapture capture;
	l->set_align(Label::Align(4));
	l->set_valign(Label::VAlign(7));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Index p_align=4 out of size (4=4)",
									   "Index p_align=7 out of size (4=4)",
							   }));
	EXPECT_EQ(l->get_align(), Label::ALIGN_RIGHT);
	EXPECT_EQ(l->get_valign(), Label::VALIGN_BOTTOM);
}

TEST_F(LabelTest, ScriptInterface) {
	Label *l = label("", Rect2(0, 0, 10, 10));
	l->set("text", "hi");
	l->set("align", 2);
	l->set("max_lines_visible", 3);
	EXPECT_EQ(l->get_text(), "hi");
	EXPECT_EQ(l->get_align(), Label::ALIGN_RIGHT);
	EXPECT_EQ(int(l->get("max_lines_visible")), 3);
	EXPECT_EQ(int(ClassDB::get_integer_constant("Label", "VALIGN_FILL")), 3);
	EXPECT_EQ(int(l->call("get_total_character_count")), 4);
}
