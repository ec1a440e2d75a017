// Margin, centre and panel containers: minimum sizes, placement and which
// children count.

#include "scene/gui/center_container.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/panel_container.h"
#include "scene/gui/themed_fixture.h"
#include "scene/resources/theme.h"

namespace {

class MarginCenterPanelTest : public ThemedGuiTest {
protected:
	Control *child(Container *p_parent, const Size2 &p_min) {
		Control *c = memnew(Control);
		c->set_custom_minimum_size(p_min);
		p_parent->add_child(c);
		return c;
	}
};

} // namespace

TEST_F(MarginCenterPanelTest, MarginContainer) {
	MarginContainer *m = place(memnew(MarginContainer), Rect2(0, 0, 100, 50));
	// The default theme: 8 on the left, 0 elsewhere.
	EXPECT_EQ(m->get_minimum_size(), Size2(8, 0));
	m->add_constant_override("margin_top", 3);
	m->add_constant_override("margin_right", 5);
	m->add_constant_override("margin_bottom", 7);
	Control *a = child(m, Size2(10, 20));
	Control *hidden = child(m, Size2(200, 200));
	hidden->hide();
	EXPECT_EQ(m->get_minimum_size(), Size2(23, 30));
	flush();
	EXPECT_EQ(a->get_rect(), Rect2(8, 3, 87, 40));
	EXPECT_EQ(hidden->get_rect(), Rect2(8, 3, 200, 200));

	// Margins past the size: a negative rectangle, the child keeps its minimum.
	m->add_constant_override("margin_left", 60);
	m->add_constant_override("margin_right", 60);
	flush();
	EXPECT_EQ(m->get_minimum_size(), Size2(130, 30));
	EXPECT_EQ(a->get_position(), Vector2(60, 3));
	EXPECT_EQ(a->get_size().x, 10);
}

TEST_F(MarginCenterPanelTest, CenterContainer) {
	CenterContainer *c = place(memnew(CenterContainer), Rect2(0, 0, 100, 50));
	Control *odd = child(c, Size2(11, 7));
	Control *hidden = child(c, Size2(300, 300));
	hidden->hide();
	EXPECT_EQ(c->get_minimum_size(), Size2(11, 7));
	flush();
	EXPECT_EQ(odd->get_rect(), Rect2(44, 21, 11, 7));
	EXPECT_EQ(hidden->get_position(), Vector2(-100, -125));

	c->set_use_top_left(true);
	EXPECT_TRUE(c->is_using_top_left());
	odd->set_custom_minimum_size(Size2(10, 7));
	flush();
	EXPECT_EQ(c->get_minimum_size(), Size2());
	EXPECT_EQ(odd->get_rect(), Rect2(-5, -4, 10, 7));
}

TEST_F(MarginCenterPanelTest, PanelContainer) {
	PanelContainer *p = place(memnew(PanelContainer), Rect2(0, 0, 100, 50));
	Ref<RecordingBox> box = RecordingBox::make(1, 2, 3, 4);
	Ref<Theme> theme;
	theme.instance();
	theme->set_stylebox("panel", "PanelContainer", box);
	p->set_theme(theme);
	Control *a = child(p, Size2(10, 10));
	Control *hidden = child(p, Size2(300, 300));
	hidden->set_position(Vector2(9, 9));
	hidden->hide();
	EXPECT_EQ(p->get_minimum_size(), Size2(14, 16));
	flush();
	EXPECT_EQ(a->get_rect(), Rect2(1, 2, 96, 44));
	EXPECT_EQ(hidden->get_position(), Vector2(9, 9));
	drawn(p);
	ASSERT_FALSE(box->rects.empty());
	EXPECT_EQ(box->rects.back(), Rect2(0, 0, 100, 50));

}
