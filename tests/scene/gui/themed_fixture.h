#ifndef TESTS_SCENE_GUI_THEMED_FIXTURE_H
#define TESTS_SCENE_GUI_THEMED_FIXTURE_H

// The GUI fixture with the default theme installed at scale 1, and a reader
// of what a control drew: its canvas commands as short strings.

#include "scene/gui/gui_fixture.h"

#include <string>
#include <vector>

class ImageLoaderPNG;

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
