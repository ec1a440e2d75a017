// The plain drawn controls: nine-patch, texture and colour rectangles,
// panels, reference rectangles and separators, as exact canvas commands.

#include "scene/gui/color_rect.h"
#include "scene/gui/nine_patch_rect.h"
#include "scene/gui/panel.h"
#include "scene/gui/reference_rect.h"
#include "scene/gui/separator.h"
#include "scene/gui/texture_rect.h"
#include "scene/gui/themed_fixture.h"
#include "support/error_capture.h"

namespace {

class DrawnControls : public ThemedGuiTest {
protected:
	Ref<ImageTexture> texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}
};

} // namespace

TEST_F(DrawnControls, MouseFiltersFromTheConstructors) {
	EXPECT_EQ(place(memnew(TextureRect), Rect2())->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	EXPECT_EQ(place(memnew(NinePatchRect), Rect2())->get_mouse_filter(), Control::MOUSE_FILTER_IGNORE);
	EXPECT_EQ(place(memnew(ColorRect), Rect2())->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
	EXPECT_EQ(place(memnew(Panel), Rect2())->get_mouse_filter(), Control::MOUSE_FILTER_STOP);
}

TEST_F(DrawnControls, NinePatchMarginsRegionAndCommand) {
	NinePatchRect *n = place(memnew(NinePatchRect), Rect2(0, 0, 50, 40));
	EXPECT_EQ(n->get_minimum_size(), Size2());
	EXPECT_TRUE(drawn(n).empty());
	const int margins[4] = { 8, 4, 8, 4 };
	for (int i = 0; i < 4; i++) {
		n->set_patch_margin(Margin(i), margins[i]);
	}
	EXPECT_EQ(n->get_minimum_size(), Size2(16, 8));

	watch(n, "texture_changed", "texture_changed");
	watch(n, "item_rect_changed", "item_rect_changed");
	Ref<ImageTexture> t = texture(32, 32);
	n->set_texture(t);
	n->set_texture(t);
	n->set_region_rect(Rect2(1, 2, 3, 4));
	n->set_region_rect(Rect2(1, 2, 3, 4));
	n->set_texture(Ref<Texture>());
	n->set_texture(t);
	EXPECT_EQ(log, (EventLog{ "texture_changed", "item_rect_changed", "texture_changed", "texture_changed" }));
	EXPECT_EQ(drawn(n), (std::vector<std::string>{ "nine 0,0,50,40 src 1,2,3,4 margins 8,4,8,4" }));

	ErrorCapture errors;
	n->set_patch_margin(Margin(4), 3);
	EXPECT_EQ(n->get_patch_margin(Margin(4)), 0);
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Index p_margin=4 out of size (4=4)", "Index p_margin=4 out of size (4=4)" }));
	EXPECT_EQ(n->get_minimum_size(), Size2(16, 8));
}

TEST_F(DrawnControls, TextureRectStretchModes) {
	TextureRect *r = place(memnew(TextureRect), Rect2(0, 0, 100, 100));
	r->set_texture(texture(64, 32));
	EXPECT_EQ(r->get_minimum_size(), Size2(64, 32));
	r->set_expand(true);
	EXPECT_EQ(r->get_minimum_size(), Size2());
	struct Case {
		int mode;
		Size2 size;
		const char *command; // nullptr: nothing drawn
	} cases[] = {
		{ TextureRect::STRETCH_SCALE_ON_EXPAND, Size2(100, 100), "rect 0,0,100,100" },
		{ TextureRect::STRETCH_SCALE, Size2(100, 100), "rect 0,0,100,100" },
		{ TextureRect::STRETCH_TILE, Size2(100, 100), "rect 0,0,100,100 tile src 0,0,100,100" },
		{ TextureRect::STRETCH_KEEP, Size2(100, 100), "rect 0,0,64,32" },
		{ TextureRect::STRETCH_KEEP_CENTERED, Size2(100, 100), "rect 18,34,64,32" },
		{ TextureRect::STRETCH_KEEP_ASPECT, Size2(100, 100), "rect 0,0,100,50" },
		{ TextureRect::STRETCH_KEEP_ASPECT_CENTERED, Size2(100, 100), "rect 0,25,100,50" },
		{ TextureRect::STRETCH_KEEP_ASPECT_CENTERED, Size2(101, 100), "rect 0,25,101,50" },
		{ TextureRect::STRETCH_KEEP_ASPECT_CENTERED, Size2(300, 100), "rect 50,0,200,100" },
		{ TextureRect::STRETCH_KEEP_ASPECT_COVERED, Size2(100, 100), "rect 0,0,100,100 src 16,0,32,32" },
		{ 8, Size2(100, 100), nullptr },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.command ? c.command : "nothing");
		r->set_size(c.size);
		r->set_stretch_mode(TextureRect::StretchMode(c.mode));
		const std::vector<std::string> commands = drawn(r);
		if (c.command) {
			EXPECT_EQ(commands, (std::vector<std::string>{ c.command }));
		} else {
			EXPECT_TRUE(commands.empty());
		}
	}
}

TEST_F(DrawnControls, TextureWithAnEmptySideDrawsNothingInAspectModes) {
	TextureRect *r = place(memnew(TextureRect), Rect2(0, 0, 100, 100));
	Ref<ImageTexture> empty;
	empty.instance();
	r->set_texture(empty);
	for (int mode : { 5, 6, 7 }) {
		SCOPED_TRACE(mode);
		r->set_stretch_mode(TextureRect::StretchMode(mode));
		EXPECT_TRUE(drawn(r).empty());
	}
}

TEST_F(DrawnControls, ColorRectFillsItsRectangle) {
	ColorRect *r = place(memnew(ColorRect), Rect2(5, 5, 30, 20));
	EXPECT_EQ(r->get_frame_color(), Color(1, 1, 1, 1));
	r->set_frame_color(Color(1, 0, 0));
	EXPECT_EQ(drawn(r), (std::vector<std::string>{ "rect 0,0,30,20" }));
	const VisualServerCanvas::Item *item = canvas_record(r->get_canvas_item());
	EXPECT_EQ(static_cast<const RasterizerCanvas::Item::CommandRect *>(item->commands[0])->modulate, Color(1, 0, 0));
}

TEST_F(DrawnControls, SeparatorsCentreTheirLineAndReferenceRectsNeverDraw) {
	HSeparator *h = place(memnew(HSeparator), Rect2(0, 0, 100, 10));
	VSeparator *v = place(memnew(VSeparator), Rect2(0, 0, 9, 50));
	EXPECT_EQ(h->get_minimum_size(), Size2(3, 4));
	EXPECT_EQ(v->get_minimum_size(), Size2(4, 3));
	const std::vector<std::string> line = drawn(h);
	ASSERT_EQ(line.size(), 1u);
	EXPECT_EQ(line[0].substr(0, 17), "nine 0,1,100,8 sr");
	h->set_size(Size2(100, 3.9));
	EXPECT_EQ(drawn(h)[0].substr(0, 17), "nine 0,-2,100,8 s");
	struct Case {
		Separator *separator;
		Size2 size;
		float thickness;
		Rect2 expect;
	} cases[] = {
		{ h, Size2(100, 10), 1, Rect2(0, 4, 100, 1) },
		{ h, Size2(100.7, 3.9), 1, Rect2(0, 1, 100, 1) },
		// Thicker than the control: the halving truncates toward zero.
		{ h, Size2(100, 4), 7, Rect2(0, -1, 100, 7) },
		{ v, Size2(9, 50), 2, Rect2(3, 0, 2, 50) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(str_rect(c.expect));
		Ref<RecordingBox> line = RecordingBox::make(c.thickness / 2, c.thickness / 2, c.thickness / 2, c.thickness / 2);
		c.separator->add_style_override("separator", line);
		c.separator->set_size(c.size);
		drawn(c.separator);
		ASSERT_EQ(line->rects.size(), 1u);
		EXPECT_EQ(line->rects[0], c.expect);
	}

	ReferenceRect *ref = place(memnew(ReferenceRect), Rect2(0, 0, 50, 50));
	ref->update();
	EXPECT_TRUE(drawn(ref).empty());
}

TEST_F(DrawnControls, PanelDrawsItsBoxEvenWhenEmpty) {
	Panel *p = place(memnew(Panel), Rect2(0, 0, 0, 0));
	Ref<RecordingBox> box = RecordingBox::make(1, 1, 1, 1);
	p->add_style_override("panel", box);
	drawn(p);
	ASSERT_EQ(box->rects.size(), 1u);
	EXPECT_EQ(box->rects[0], Rect2());
}
