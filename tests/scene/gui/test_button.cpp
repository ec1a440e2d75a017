// Text, tool, check and switch buttons over the default theme: minimum
// sizes, what each mode draws and in which order, and the state icons.

#include "scene/gui/button.h"
#include "scene/gui/check_box.h"
#include "scene/gui/check_button.h"
#include "scene/gui/themed_fixture.h"
#include "scene/resources/default_theme/default_theme.h"

namespace {

class ButtonTest : public ThemedGuiTest {
protected:
	Ref<ImageTexture> texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}
	const RasterizerCanvas::Item::CommandRect *last_rect(CanvasItem *p_item) {
		drawn(p_item);
		const VisualServerCanvas::Item *item = canvas_record(p_item->get_canvas_item());
		const RasterizerCanvas::Item::Command *c = item->commands[item->commands.size() - 1];
		return c->type == RasterizerCanvas::Item::Command::TYPE_RECT ? static_cast<const RasterizerCanvas::Item::CommandRect *>(c) : nullptr;
	}
};

} // namespace

TEST_F(ButtonTest, MinimumSizesWithTheDefaultTheme) {
	Button *button = place(memnew(Button), Rect2());
	Button *flat = place(memnew(Button), Rect2());
	flat->set_flat(true);
	Button *with_icon = place(memnew(Button), Rect2());
	with_icon->set_button_icon(texture(16, 30));
	ToolButton *tool = place(memnew(ToolButton), Rect2());
	CheckBox *check = place(memnew(CheckBox), Rect2());
	CheckButton *toggle = place(memnew(CheckButton), Rect2());
	struct Case {
		const char *name;
		Control *control;
		Size2 size;
	} cases[] = {
		{ "Button", button, Size2(12, 20) },
		{ "flat Button", flat, Size2(12, 20) },
		// The icon without a text adds no separation.
		{ "icon only", with_icon, Size2(16, 30) + with_icon->get_stylebox("normal")->get_minimum_size() },
		{ "CheckBox", check, Size2(24, 24) },
		{ "CheckButton", toggle, Size2(76, 40) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(c.control->get_minimum_size(), c.size);
	}
	EXPECT_TRUE(tool->is_flat());
	EXPECT_EQ(tool->get_stylebox("normal"), tool->get_stylebox("normal", "ToolButton"));
}

TEST_F(ButtonTest, HidpiThemeScalesTheMinimumSize) {
	clear_default_theme();
	make_default_theme(true, Ref<Font>());
	Button *button = place(memnew(Button), Rect2());
	EXPECT_EQ(button->get_minimum_size(), Size2(24, 37));
}

TEST_F(ButtonTest, FlatButtonsDrawOnlyTheFocusFrameTextAndIcon) {
	Button *button = place(memnew(Button), Rect2(0, 0, 80, 30));
	const size_t framed = drawn(button).size();
	button->set_flat(true);
	EXPECT_EQ(drawn(button).size(), framed - 1);
	button->grab_focus();
	EXPECT_EQ(drawn(button).size(), framed);
}

TEST_F(ButtonTest, ModesPickTheirBoxAndADisabledIconIsFaded) {
	Button *button = place(memnew(Button), Rect2(0, 0, 80, 30));
	Ref<RecordingBox> boxes[4];
	const char *names[4] = { "normal", "pressed", "hover", "disabled" };
	for (int i = 0; i < 4; i++) {
		boxes[i] = RecordingBox::make(2, 2, 2, 2);
		button->add_style_override(names[i], boxes[i]);
	}
	drawn(button);
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	drawn(button);
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, false));
	button->set_disabled(true);
	button->set_button_icon(texture(8, 8));
	const RasterizerCanvas::Item::CommandRect *icon = last_rect(button);
	ASSERT_NE(icon, nullptr);
	EXPECT_FLOAT_EQ(icon->modulate.a, 0.4f);
	// The box's offset (2, 2), then the row floor((int(30 - 4) - 8) / 2) = 9.
	EXPECT_EQ(icon->rect, Rect2(2, 11, 8, 8));
	EXPECT_EQ(boxes[0]->rects.size(), 1u);
	EXPECT_EQ(boxes[1]->rects.size(), 1u);
	EXPECT_EQ(boxes[3]->rects.size(), 1u);
	EXPECT_EQ(boxes[3]->rects[0], Rect2(0, 0, 80, 30));
}

TEST_F(ButtonTest, CheckBoxTogglesAndShowsRadioMarksInAGroup) {
	CheckBox *check = place(memnew(CheckBox), Rect2(0, 0, 100, 24));
	EXPECT_TRUE(check->is_toggle_mode());
	EXPECT_EQ(check->get_text_align(), Button::ALIGN_LEFT);
	click(Vector2(5, 5));
	EXPECT_TRUE(check->is_pressed());
	struct Case {
		bool grouped, pressed;
		const char *icon;
	} cases[] = {
		{ false, true, "checked" },
		{ false, false, "unchecked" },
		{ true, true, "radio_checked" },
		{ true, false, "radio_unchecked" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.icon);
		check->set_button_group(c.grouped ? Ref<ButtonGroup>(memnew(ButtonGroup)) : Ref<ButtonGroup>());
		check->set_pressed(c.pressed);
		check->set_disabled(true);
		const RasterizerCanvas::Item::CommandRect *mark = last_rect(check);
		ASSERT_NE(mark, nullptr);
		EXPECT_EQ(mark->texture, check->get_icon(c.icon)->get_rid());
		EXPECT_EQ(mark->modulate, Color(1, 1, 1, 1));
		EXPECT_EQ(mark->rect.position.y, float(int((24 - mark->rect.size.y) / 2)));
		check->set_disabled(false);
	}
}

TEST_F(ButtonTest, CheckButtonSwitchSitsAtTheRight) {
	CheckButton *toggle = place(memnew(CheckButton), Rect2(0, 0, 200, 41));
	const RasterizerCanvas::Item::CommandRect *off = last_rect(toggle);
	ASSERT_NE(off, nullptr);
	EXPECT_EQ(off->texture, toggle->get_icon("off")->get_rid());
	const Size2 icon = toggle->get_icon("off")->get_size();
	EXPECT_EQ(off->rect.position, Point2(200 - icon.x - toggle->get_stylebox("normal")->get_margin(MARGIN_RIGHT), (41 - icon.y) / 2));
	toggle->set_pressed(true);
	EXPECT_EQ(last_rect(toggle)->texture, toggle->get_icon("on")->get_rid());
}
