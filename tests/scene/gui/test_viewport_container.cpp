// ViewportContainer: sizes, update modes, drawing and input forwarding to
// child viewports.

#include "scene/gui/themed_fixture.h"
#include "scene/gui/viewport_container.h"
#include "scene/main/timer.h"
#include "scene/main/viewport.h"
#include "support/error_capture.h"

namespace {

class ViewportContainerTest : public ThemedGuiTest {
protected:
	ViewportContainer *vc = nullptr;
	Viewport *a = nullptr;
	Viewport *b = nullptr;

	void SetUp() override {
		ThemedGuiTest::SetUp();
		vc = place(memnew(ViewportContainer), Rect2(10, 20, 640, 480));
		a = viewport("a", Size2(300, 100));
		b = viewport("b", Size2(100, 200));
		vc->add_child(memnew(Timer));
		flush();
	}
	Viewport *viewport(const char *p_name, const Size2 &p_size) {
		Viewport *v = memnew(Viewport);
		v->set_name(p_name);
		v->set_size(p_size);
		vc->add_child(v);
		return v;
	}
};

} // namespace

TEST_F(ViewportContainerTest, SizesAndShrink) {
	EXPECT_EQ(vc->get_minimum_size(), Size2(300, 200));
	vc->set_stretch(true);
	EXPECT_EQ(vc->get_minimum_size(), Size2());
	// Nothing resized until a resize or a shrink change.
	EXPECT_EQ(a->get_size(), Size2(300, 100));

	vc->set_stretch_shrink(2);
	EXPECT_EQ(a->get_size(), Size2(320, 240));
	EXPECT_EQ(b->get_size(), Size2(320, 240));
	vc->set_size(Size2(101, 51));
	EXPECT_EQ(a->get_size(), Size2(50, 25));

	ErrorCapture errors;
	vc->set_stretch_shrink(0);
	vc->set_stretch_shrink(-3);
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Condition ' p_shrink < 1 ' is true.", "Condition ' p_shrink < 1 ' is true." }));
	EXPECT_EQ(vc->get_stretch_shrink(), 2);
}

TEST_F(ViewportContainerTest, UpdateModesFollowVisibility) {
	EXPECT_EQ(a->get_update_mode(), Viewport::UPDATE_ALWAYS);
	vc->hide();
	EXPECT_EQ(a->get_update_mode(), Viewport::UPDATE_DISABLED);
	EXPECT_EQ(b->get_update_mode(), Viewport::UPDATE_DISABLED);
	vc->show();
	EXPECT_EQ(a->get_update_mode(), Viewport::UPDATE_ALWAYS);
}

TEST_F(ViewportContainerTest, DrawsEachViewport) {
	EXPECT_EQ(drawn(vc), (std::vector<std::string>{ "rect 0,0,300,100", "rect 0,0,100,200" }));
	vc->set_stretch(true);
	EXPECT_EQ(drawn(vc), (std::vector<std::string>{ "rect 0,0,640,480", "rect 0,0,640,480" }));
}

TEST_F(ViewportContainerTest, ForwardsInputScaledIntoTheViewports) {
	vc->set_stretch(true);
	vc->set_stretch_shrink(2);
	b->set_disable_input(true);
	Control *target = memnew(Control);
	target->set_name("target");
	a->add_child(target);
	target->set_size(Size2(320, 240));
	log_input(target);
	flush();

	send(mouse_button(Vector2(110, 70), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	ASSERT_FALSE(log.empty());
	EXPECT_EQ(log.front(), "target _gui_input InputEventMouseButton (50, 25) down");

	// Hidden: the viewports neither update nor take input.
	log.clear();
	vc->hide();
	send(mouse_button(Vector2(110, 70), BUTTON_LEFT, false));
	vc->_input(mouse_button(Vector2(110, 70), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_TRUE(log.empty());
}
