// Progress bars: the minimum size, the filled part against the foreground's
// minimum width, and the percentage.

#include "scene/gui/progress_bar.h"
#include "scene/gui/themed_fixture.h"

namespace {

typedef ThemedGuiTest ProgressBarTest;

} // namespace

TEST_F(ProgressBarTest, MinimumSizeCountsTheFontOnlyWithThePercentage) {
	ProgressBar *bar = place(memnew(ProgressBar), Rect2(0, 0, 100, 20));
	EXPECT_EQ(bar->get_minimum_size(), Size2(16, 16));
	EXPECT_EQ(bar->get_v_size_flags(), 0);
	EXPECT_EQ(bar->get_mouse_filter(), Control::MOUSE_FILTER_STOP);

	Ref<RecordingFont> font;
	font.instance();
	bar->add_font_override("font", font);
	bar->add_style_override("bg", RecordingBox::make(1, 2, 1, 2));
	EXPECT_EQ(bar->get_minimum_size(), Size2(2, 14));
	bar->set_percent_visible(false);
	EXPECT_EQ(bar->get_minimum_size(), Size2(2, 4));
}

TEST_F(ProgressBarTest, ForegroundStartsOnePixelPastItsMinimumWidth) {
	struct Case {
		float fg_min;
		double ratio;
		float width; // 0: not drawn
	} cases[] = {
		{ 6, 0, 0 },
		{ 6, 0.06, 0 },
		{ 6, 0.07, 7 },
		{ 4.5, 0.14, 14.5 },
		{ 0, 1, 100 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ratio);
		ProgressBar *bar = place(memnew(ProgressBar), Rect2(0, 0, 100, 20));
		Ref<RecordingBox> fg = RecordingBox::make(c.fg_min / 2, 0, c.fg_min / 2, 0);
		bar->add_style_override("fg", fg);
		bar->set_as_ratio(c.ratio);
		bar->set_step(0);
		bar->set_as_ratio(c.ratio);
		drawn(bar);
		if (c.width == 0) {
			EXPECT_TRUE(fg->rects.empty());
		} else {
			ASSERT_EQ(fg->rects.size(), 1u);
			EXPECT_EQ(fg->rects[0], Rect2(0, 0, c.width, 20));
		}
		memdelete(bar);
	}
}

TEST_F(ProgressBarTest, PercentageIsTruncatedAndCentred) {
	ProgressBar *bar = place(memnew(ProgressBar), Rect2(0, 0, 100, 20));
	bar->set_step(0);
	Ref<RecordingFont> font;
	font.instance();
	bar->add_font_override("font", font);
	struct Case {
		double ratio;
		const char *text;
	} cases[] = { { 0, "0%" }, { 0.339, "33%" }, { 0.999, "99%" }, { 1, "100%" } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		font->text.clear();
		font->positions.clear();
		bar->set_as_ratio(c.ratio);
		bar->update();
		drawn(bar);
		EXPECT_EQ(font->text, c.text);
	}
	// "100%": 20 wide, centred in 100; baseline at ascent + (20 - 10) / 2.
	EXPECT_EQ(font->positions[0], Point2(40, 13));

	// An empty span shows an empty bar rather than a division by zero.
	bar->set_max(0);
	font->text.clear();
	bar->update();
	drawn(bar);
	EXPECT_EQ(font->text, "0%");
}
