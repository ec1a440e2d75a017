#ifndef TESTS_SCENE_GUI_THEMED_FIXTURE_H
#define TESTS_SCENE_GUI_THEMED_FIXTURE_H

// The GUI fixture with the default theme installed at scale 1, and a reader
// of what a control drew: its canvas commands as short strings.

#include "scene/gui/gui_fixture.h"

#include <string>
#include <vector>

#include "scene/resources/font.h"
#include "scene/resources/style_box.h"

class ImageLoaderPNG;

// A style box with set margins that records the rectangles it is drawn in.
class RecordingBox : public StyleBox {
	ZVCLASS(RecordingBox, StyleBox);

public:
	float margins[4] = { 0, 0, 0, 0 };
	mutable std::vector<Rect2> rects;

	float get_style_margin(Margin p_margin) const override { return margins[p_margin]; }
	void draw(RID p_canvas_item, const Rect2 &p_rect) const override { rects.push_back(p_rect); }
	static Ref<RecordingBox> make(float p_left, float p_top, float p_right, float p_bottom);
};

// A font of 5 x 10 characters (ascent 8) that records what it draws.
class RecordingFont : public Font {
	ZVCLASS(RecordingFont, Font);

public:
	mutable std::string text;
	mutable std::vector<Point2> positions;

	float get_height() const override { return 10; }
	float get_ascent() const override { return 8; }
	float get_descent() const override { return 2; }
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override { return Size2(5, 10); }
	bool is_distance_field_hint() const override { return false; }
	float draw_char(RID p_canvas_item, const Point2 &p_pos, CharType p_char, CharType p_next = 0, const Color &p_modulate = Color(1, 1, 1)) const override {
		text += char(p_char);
		positions.push_back(p_pos);
		return 5;
	}
};

class ThemedGuiTest : public GuiTest {
protected:
	ImageLoaderPNG *png = nullptr;

	// Registers the controls under test, once per program.
	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	// Adds p_control under the root at p_rect, inside the tree.
	template <class T>
	T *place(T *p_control, const Rect2 &p_rect) {
		root->add_child(p_control);
		p_control->set_position(p_rect.position);
		p_control->set_size(p_rect.size);
		return p_control;
	}
	// Runs the pending draws and returns the item's commands:
	// "rect x,y,w,h[ tile][ src x,y,w,h]", "nine x,y,w,h src x,y,w,h
	// margins l,t,r,b", "poly n", or the command's type number.
	std::vector<std::string> drawn(CanvasItem *p_item);
};

std::string str_rect(const Rect2 &p_rect);

#endif // TESTS_SCENE_GUI_THEMED_FIXTURE_H
