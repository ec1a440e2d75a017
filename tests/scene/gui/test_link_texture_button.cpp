// Link buttons (underline placement and modes, focus and cursor) and
// texture buttons (state textures, click mask and stretch modes).

#include "scene/gui/link_button.h"
#include "scene/gui/texture_button.h"
#include "scene/gui/themed_fixture.h"

namespace {

// Ascent 11.5; each character 20.35 wide.
class LinkFont : public RecordingFont {
	ZVCLASS(LinkFont, RecordingFont);

public:
	float get_ascent() const override { return 11.5; }
	Size2 get_char_size(CharType p_char, CharType p_next = 0) const override { return Size2(20.35, 14); }
};

class LinkTextureTest : public ThemedGuiTest {
protected:
	Ref<ImageTexture> texture(int p_width, int p_height) {
		Ref<ImageTexture> t;
		t.instance();
		t->create(p_width, p_height, Image::FORMAT_RGBA8);
		return t;
	}
	// The item's line commands as "x,y-x,y".
	std::vector<std::string> lines(CanvasItem *p_item) {
		std::vector<std::string> out;
		drawn(p_item);
		const VisualServerCanvas::Item *item = canvas_record(p_item->get_canvas_item());
		for (int i = 0; i < item->commands.size(); i++) {
			if (item->commands[i]->type == RasterizerCanvas::Item::Command::TYPE_LINE) {
				const auto *l = static_cast<const RasterizerCanvas::Item::CommandLine *>(item->commands[i]);
				out.push_back(str_rect(Rect2(l->from, l->to)));
			}
		}
		return out;
	}
};

} // namespace

TEST_F(LinkTextureTest, LinkUnderlineFollowsAscentSpacingAndMode) {
	LinkButton *link = place(memnew(LinkButton), Rect2(0, 0, 100, 30));
	EXPECT_EQ(link->get_focus_mode(), Control::FOCUS_NONE);
	EXPECT_EQ(link->get_default_cursor_shape(), Control::CURSOR_POINTING_HAND);
	Ref<LinkFont> font;
	font.instance();
	link->add_font_override("font", font);
	link->add_constant_override("underline_spacing", 2);
	link->set_text("ab");
	EXPECT_EQ(lines(link), (std::vector<std::string>{ "0,13,40,13" }));
	EXPECT_EQ(font->positions.front(), Point2(0, 11.5));

	link->set_underline_mode(LinkButton::UNDERLINE_MODE_ON_HOVER);
	EXPECT_TRUE(lines(link).empty());
	send(mouse_motion(Vector2(10, 10)));
	EXPECT_EQ(lines(link).size(), 1u);
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_EQ(link->get_draw_mode(), BaseButton::DRAW_PRESSED);
	EXPECT_EQ(lines(link).size(), 1u);
	send(mouse_button(Vector2(10, 10), BUTTON_LEFT, false));
	EXPECT_FALSE(link->has_focus());
	link->set_disabled(true);
	EXPECT_TRUE(lines(link).empty());
	link->set_underline_mode(LinkButton::UNDERLINE_MODE_NEVER);
	link->set_disabled(false);
	send(mouse_motion(Vector2(12, 10)));
	EXPECT_TRUE(lines(link).empty());
}

TEST_F(LinkTextureTest, TextureButtonMinimumSizeAndMask) {
	TextureButton *button = place(memnew(TextureButton), Rect2(0, 0, 20, 10));
	Ref<BitMap> mask;
	mask.instance();
	mask->create(Size2(20, 10));
	mask->set_bit(Point2(0, 3), true);
	button->set_click_mask(mask);
	EXPECT_EQ(button->get_minimum_size(), Size2(20, 10));
	struct Case {
		Point2 point;
		bool hit;
	} cases[] = { { Point2(-0.5, 3), true }, { Point2(0, 3), true }, { Point2(1, 3), false }, { Point2(20, 3), false }, { Point2(-1, 3), false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(str_rect(Rect2(c.point, Size2())));
		EXPECT_EQ(button->has_point(c.point), c.hit);
	}
	button->set_normal_texture(texture(8, 4));
	EXPECT_EQ(button->get_minimum_size(), Size2(8, 4));
}

TEST_F(LinkTextureTest, TextureButtonStatesFallBack) {
	TextureButton *button = place(memnew(TextureButton), Rect2(0, 0, 32, 32));
	Ref<ImageTexture> normal = texture(32, 32), hover = texture(32, 32);
	button->set_normal_texture(normal);
	button->set_hover_texture(hover);
	auto shown = [&]() {
		drawn(button);
		const VisualServerCanvas::Item *item = canvas_record(button->get_canvas_item());
		return static_cast<const RasterizerCanvas::Item::CommandRect *>(item->commands[0])->texture;
	};
	EXPECT_EQ(shown(), normal->get_rid());
	send(mouse_button(Vector2(5, 5), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	EXPECT_EQ(shown(), hover->get_rid());
	send(mouse_button(Vector2(5, 5), BUTTON_LEFT, false));
	button->set_disabled(true);
	EXPECT_EQ(shown(), normal->get_rid());
}

TEST_F(LinkTextureTest, TextureButtonStretchModes) {
	TextureButton *button = place(memnew(TextureButton), Rect2(0, 0, 300, 100));
	button->set_normal_texture(texture(100, 50));
	button->set_expand(true);
	struct Case {
		int mode;
		Size2 size;
		const char *command;
	} cases[] = {
		{ TextureButton::STRETCH_SCALE, Size2(300, 100), "rect 0,0,300,100 src 0,0,100,50" },
		{ TextureButton::STRETCH_KEEP_ASPECT, Size2(300, 100), "rect 0,0,200,100 src 0,0,100,50" },
		{ TextureButton::STRETCH_KEEP_ASPECT_CENTERED, Size2(300, 100), "rect 50,0,200,100 src 0,0,100,50" },
		{ TextureButton::STRETCH_KEEP_ASPECT_CENTERED, Size2(100, 100), "rect 0,25,100,50 src 0,0,100,50" },
		{ TextureButton::STRETCH_KEEP_ASPECT_COVERED, Size2(100, 100), "rect 0,0,100,100 src 25,0,50,50" },
		{ TextureButton::STRETCH_KEEP_CENTERED, Size2(80, 40), "rect -10,-5,100,50 src 0,0,100,50" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.command);
		button->set_size(c.size);
		button->set_stretch_mode(TextureButton::StretchMode(c.mode));
		EXPECT_EQ(drawn(button), (std::vector<std::string>{ c.command }));
	}

	// No aspect to keep for a texture with an empty side.
	Ref<ImageTexture> empty;
	empty.instance();
	button->set_normal_texture(empty);
	for (int mode : { 4, 5, 6 }) {
		button->set_stretch_mode(TextureButton::StretchMode(mode));
		EXPECT_TRUE(drawn(button).empty());
	}
}
