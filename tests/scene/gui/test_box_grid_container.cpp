// Box and grid layouts against worked cases, with the default theme's gaps.

#include "scene/gui/box_container.h"
#include "scene/gui/grid_container.h"
#include "scene/gui/label.h"
#include "scene/gui/margin_container.h"
#include "scene/gui/themed_fixture.h"
#include "support/error_capture.h"

namespace {

class BoxGridTest : public ThemedGuiTest {
protected:
	Control *child(Container *p_parent, const Size2 &p_min, int p_h_flags = Control::SIZE_FILL, float p_ratio = 1) {
		Control *c = memnew(Control);
		c->set_custom_minimum_size(p_min);
		c->set_h_size_flags(p_h_flags);
		c->set_stretch_ratio(p_ratio);
		p_parent->add_child(c);
		return c;
	}
	std::string xs(Container *p_parent) {
		std::string out;
		for (int i = 0; i < p_parent->get_child_count(); i++) {
			Control *c = Object::cast_to<Control>(p_parent->get_child(i));
			out += (out.empty() ? "" : " ") + std::to_string(int(c->get_position().x)) + "+" + std::to_string(int(c->get_size().x));
		}
		return out;
	}
};

} // namespace

TEST_F(BoxGridTest, HBoxLayouts) {
	struct Child {
		float min;
		int flags;
		float ratio;
	};
	struct Case {
		const char *name;
		float width;
		int separation; // -1: the theme's
		int align;
		std::vector<Child> children;
		const char *placed;
	} cases[] = {
		{ "begin", 100, -1, BoxContainer::ALIGN_BEGIN, { { 10, 1, 1 }, { 20, 1, 1 }, { 30, 1, 1 } }, "0+10 14+20 38+30" },
		{ "center", 100, -1, BoxContainer::ALIGN_CENTER, { { 10, 1, 1 }, { 20, 1, 1 }, { 30, 1, 1 } }, "16+10 30+20 54+30" },
		{ "end", 100, -1, BoxContainer::ALIGN_END, { { 10, 1, 1 }, { 20, 1, 1 }, { 30, 1, 1 } }, "32+10 46+20 70+30" },
		{ "odd slack centred", 101, -1, BoxContainer::ALIGN_CENTER, { { 10, 1, 1 }, { 20, 1, 1 }, { 30, 1, 1 } }, "16+10 30+20 54+30" },
		{ "last stretching takes the rest", 101, 0, 0, { { 0, 3, 1 }, { 0, 3, 1 } }, "0+50 50+51" },
		{ "too small share keeps the minimum", 100, 0, 0, { { 80, 3, 1 }, { 0, 3, 1 } }, "0+80 80+20" },
		{ "ratios", 90, 0, 0, { { 0, 3, 1 }, { 0, 3, 2 } }, "0+30 30+60" },
		{ "stretch ignores alignment", 100, 0, BoxContainer::ALIGN_END, { { 80, 3, 1 }, { 10, 1, 1 } }, "0+90 90+10" },
		{ "zero ratios keep alignment", 100, 0, BoxContainer::ALIGN_END, { { 10, 1, 1 }, { 10, 3, 0 } }, "80+10 90+10" },
		{ "overflow: last stretching ends at the box", 50, 0, 0, { { 40, 1, 1 }, { 30, 3, 1 } }, "0+40 40+30" },
		{ "shrink centre inside a stretched share", 100, 0, 0, { { 10, 2 | 4, 1 }, { 0, 3, 1 } }, "20+10 50+50" },
	};
	for (const Case &k : cases) {
		HBoxContainer *box = place(memnew(HBoxContainer), Rect2(0, 0, k.width, 30));
		if (k.separation >= 0) {
			box->add_constant_override("separation", k.separation);
		}
		for (const Child &c : k.children) {
			child(box, Size2(c.min, 5), c.flags, c.ratio);
		}
		box->set_alignment(BoxContainer::AlignMode(k.align));
		flush();
		EXPECT_EQ(xs(box), k.placed) << k.name;
		memdelete(box);
	}
}

TEST_F(BoxGridTest, BoxMinimumAndWhichChildrenCount) {
	HBoxContainer *box = place(memnew(HBoxContainer), Rect2(0, 0, 100, 30));
	EXPECT_EQ(box->get_minimum_size(), Size2());
	EXPECT_EQ(box->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	child(box, Size2(10, 5));
	Control *hidden = child(box, Size2(50, 50));
	hidden->hide();
	Control *top = child(box, Size2(50, 50));
	top->set_as_toplevel(true);
	top->set_position(Vector2(7, 7));
	child(box, Size2(20, 8));
	child(box, Size2(30.9f, 2));
	EXPECT_EQ(box->get_minimum_size(), Size2(68, 8));
	flush();
	EXPECT_EQ(hidden->get_position(), Vector2());
	EXPECT_EQ(top->get_position(), Vector2(7, 7));
	EXPECT_EQ(Object::cast_to<Control>(box->get_child(3))->get_position().x, 14);

	// Hidden only through the box: still counted for the minimum.
	box->hide();
	EXPECT_EQ(box->get_minimum_size(), Size2(68, 8));

	VBoxContainer *vbox = place(memnew(VBoxContainer), Rect2(0, 0, 100, 100));
	child(vbox, Size2(10, 5));
	child(vbox, Size2(30, 7));
	EXPECT_EQ(vbox->get_minimum_size(), Size2(30, 16));
	flush();
	EXPECT_EQ(Object::cast_to<Control>(vbox->get_child(1))->get_rect(), Rect2(0, 9, 100, 7));
}

TEST_F(BoxGridTest, SpacerAndCaptionedChild) {
	HBoxContainer *box = place(memnew(HBoxContainer), Rect2(0, 0, 100, 30));
	child(box, Size2(10, 5));
	box->add_spacer(true);
	Control *spacer = Object::cast_to<Control>(box->get_child(0));
	ASSERT_TRUE(spacer);
	EXPECT_EQ(spacer->get_h_size_flags(), Control::SIZE_EXPAND_FILL);
	EXPECT_EQ(spacer->get_v_size_flags(), Control::SIZE_FILL);
	EXPECT_EQ(spacer->get_mouse_filter(), Control::MOUSE_FILTER_PASS);
	flush();
	EXPECT_EQ(xs(box), "0+86 90+10");

	VBoxContainer *vbox = place(memnew(VBoxContainer), Rect2(0, 0, 100, 100));
	Control *field = memnew(Control);
	MarginContainer *mc = vbox->add_margin_child("Name:", field, true);
	ASSERT_EQ(vbox->get_child_count(), 2);
	Label *caption = Object::cast_to<Label>(vbox->get_child(0));
	ASSERT_TRUE(caption);
	EXPECT_EQ(caption->get_text(), "Name:");
	EXPECT_EQ(vbox->get_child(1), mc);
	EXPECT_EQ(field->get_parent(), mc);
	EXPECT_EQ(mc->get_v_size_flags(), Control::SIZE_EXPAND_FILL);
	EXPECT_EQ(mc->get_constant("margin_left"), 0);
}

TEST_F(BoxGridTest, GridMinimumAndColumns) {
	GridContainer *grid = place(memnew(GridContainer), Rect2(0, 0, 100, 100));
	EXPECT_EQ(grid->get_minimum_size(), Size2());
	watch(grid, "minimum_size_changed", "min");
	grid->set_columns(2);
	flush();
	grid->set_columns(2);
	flush();
	EXPECT_EQ(log, (EventLog{ "min", "min" }));
	for (int i = 0; i < 5; i++) {
		child(grid, Size2(10, 10));
	}
	EXPECT_EQ(grid->get_minimum_size(), Size2(24, 38));
	flush();
	const Vector2 cells[] = { { 0, 0 }, { 14, 0 }, { 0, 14 }, { 14, 14 }, { 0, 28 } };
	for (int i = 0; i < 5; i++) {
		EXPECT_EQ(Object::cast_to<Control>(grid->get_child(i))->get_position(), cells[i]) << i;
	}

	// A hidden child takes no cell; a top-level one does.
	Object::cast_to<Control>(grid->get_child(1))->hide();
	Object::cast_to<Control>(grid->get_child(2))->set_as_toplevel(true);
	flush();
	EXPECT_EQ(Object::cast_to<Control>(grid->get_child(2))->get_position(), Vector2(14, 0));
	EXPECT_EQ(Object::cast_to<Control>(grid->get_child(4))->get_position(), Vector2(14, 14));

	ErrorCapture errors;
	grid->set_columns(0);
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Condition ' p_columns < 1 ' is true." }));
	EXPECT_EQ(grid->get_columns(), 2);
	grid->set_columns(2000);
	EXPECT_EQ(grid->get_columns(), 2000);
	EXPECT_EQ(grid->get_minimum_size(), Size2(10 * 4 + 4 * 3, 10));
}

TEST_F(BoxGridTest, GridExpandedColumns) {
	struct Case {
		float width;
		const char *placed;
	} cases[] = {
		{ 100, "0+50 50+50" },
		{ 70, "0+30 30+50" },
	};
	for (const Case &k : cases) {
		GridContainer *grid = place(memnew(GridContainer), Rect2(0, 0, k.width, 20));
		grid->add_constant_override("hseparation", 0);
		grid->set_columns(2);
		child(grid, Size2(30, 10), Control::SIZE_EXPAND_FILL);
		child(grid, Size2(50, 10), Control::SIZE_EXPAND_FILL);
		flush();
		EXPECT_EQ(xs(grid), k.placed) << k.width;
		memdelete(grid);
	}

	// An expanding row takes the height the others leave.
	GridContainer *grid = place(memnew(GridContainer), Rect2(0, 0, 20, 100));
	child(grid, Size2(10, 10));
	Control *tall = child(grid, Size2(10, 10));
	tall->set_v_size_flags(Control::SIZE_EXPAND_FILL);
	flush();
	EXPECT_EQ(tall->get_rect(), Rect2(0, 14, 10, 86));
}
