// The built-in theme: its items, shared objects, scales, fonts and the
// lifetime of the textures it makes.

#include "scene/resources/theme_fixture.h"

#include "core/object.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/default_theme/default_theme.h"
#include "support/fake_rasterizer.h"

#include <set>

namespace {

struct ItemCounts {
	int types = 0, styles = 0, icons = 0, fonts = 0, colors = 0, constants = 0, shaders = 0;
	int total() const { return styles + icons + fonts + colors + constants; }
};

ItemCounts count_items(const Theme *p_theme) {
	ItemCounts c;
	List<StringName> types;
	p_theme->get_type_list(&types);
	for (const List<StringName>::Element *E = types.front(); E; E = E->next()) {
		c.types++;
		List<StringName> names;
		p_theme->get_stylebox_list(E->get(), &names);
		c.styles += names.size();
		names.clear();
		p_theme->get_icon_list(E->get(), &names);
		c.icons += names.size();
		names.clear();
		p_theme->get_font_list(E->get(), &names);
		c.fonts += names.size();
		names.clear();
		p_theme->get_color_list(E->get(), &names);
		c.colors += names.size();
		names.clear();
		p_theme->get_constant_list(E->get(), &names);
		c.constants += names.size();
		names.clear();
		p_theme->get_shader_list(E->get(), &names);
		c.shaders += names.size();
	}
	return c;
}

// Every texture the theme reaches: icons, style-box textures, font pages.
std::set<ObjectID> texture_ids(const Theme *p_theme) {
	std::set<ObjectID> ids;
	List<StringName> types;
	p_theme->get_type_list(&types);
	for (const List<StringName>::Element *T = types.front(); T; T = T->next()) {
		List<StringName> names;
		p_theme->get_icon_list(T->get(), &names);
		for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
			ids.insert(p_theme->get_icon(E->get(), T->get())->get_instance_id());
		}
		names.clear();
		p_theme->get_stylebox_list(T->get(), &names);
		for (const List<StringName>::Element *E = names.front(); E; E = E->next()) {
			Ref<StyleBoxTexture> box = p_theme->get_stylebox(E->get(), T->get());
			if (box.is_valid()) {
				ids.insert(Ref<Texture>(box->get_texture())->get_instance_id());
			}
		}
	}
	return ids;
}

} // namespace

class DefaultThemeTest : public ThemeTest {
protected:
	ImageLoaderPNG *png = nullptr;

	void SetUp() override {
		ThemeTest::SetUp();
		png = memnew(ImageLoaderPNG);
	}
	void TearDown() override {
		clear_default_theme();
		memdelete(png);
		ThemeTest::TearDown();
	}

	static Ref<Theme> theme() { return Theme::get_default(); }
	static Ref<StyleBoxTexture> box(const char *p_name, const char *p_type) {
		return theme()->get_stylebox(p_name, p_type);
	}
	static Ref<Texture> box_texture(const char *p_name, const char *p_type) {
		return box(p_name, p_type)->get_texture();
	}
};

TEST_F(DefaultThemeTest, InstallsEveryItemAtScaleOne) {
	make_default_theme(false, Ref<Font>());
	ASSERT_TRUE(theme().is_valid());
	const ItemCounts c = count_items(theme().ptr());
	EXPECT_EQ(c.types, 46);
	EXPECT_EQ(c.total(), 390);
	EXPECT_EQ(c.styles, 121);
	EXPECT_EQ(c.icons, 69);
	EXPECT_EQ(c.fonts, 28);
	EXPECT_EQ(c.colors, 93);
	EXPECT_EQ(c.constants, 79);
	EXPECT_EQ(c.shaders, 0);

	EXPECT_EQ(theme()->get_color("font_color", "Button"), Color(224 / 255.0f, 224 / 255.0f, 224 / 255.0f, 1));
	EXPECT_EQ(theme()->get_color("completion_existing_color", "TextEdit"), Color(223 / 255.0f, 223 / 255.0f, 223 / 255.0f, 33 / 255.0f));
	EXPECT_EQ(theme()->get_constant("hseparation", "Button"), 2);
	EXPECT_EQ(theme()->get_constant("margin_left", "MarginContainer"), 8);

	// The fallbacks are made from the error picture and are no items.
	Ref<Texture> icon = theme()->get_icon("no such icon", "Nothing");
	ASSERT_TRUE(icon.is_valid());
	EXPECT_EQ(icon->get_size(), Size2(32, 32));
	Ref<StyleBoxTexture> style = theme()->get_stylebox("no such box", "Nothing");
	ASSERT_TRUE(style.is_valid());
	EXPECT_EQ(style->get_margin_size(MARGIN_LEFT), 2);
	EXPECT_EQ(style->get_default_margin(MARGIN_LEFT), -1);
}

TEST_F(DefaultThemeTest, BuiltInFontCoversLatinOne) {
	const struct {
		bool hidpi;
		float height, ascent;
		Size2 page;
	} cases[] = { { false, 14, 11, Size2(128, 256) }, { true, 25, 19, Size2(256, 512) } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.hidpi);
		make_default_theme(c.hidpi, Ref<Font>());
		Ref<BitmapFont> font = theme()->get_font("font", "Button");
		ASSERT_TRUE(font.is_valid());
		EXPECT_EQ(font->get_height(), c.height);
		EXPECT_EQ(font->get_ascent(), c.ascent);
		EXPECT_EQ(font->get_character_count(), 191);
		ASSERT_EQ(font->get_texture_count(), 1);
		Ref<Texture> page = font->get_texture(0);
		EXPECT_EQ(page->get_size(), c.page);
		EXPECT_EQ(page->get_flags(), uint32_t(Texture::FLAGS_DEFAULT));
		EXPECT_EQ(font->get_string_size("Ay").y, c.height);
		EXPECT_GT(font->get_char_size(' ').x, 0);
		EXPECT_GT(font->get_char_size(0xa0).x, 0);
		EXPECT_GT(font->get_char_size(0xff).y, 0);
		EXPECT_EQ(font->get_char_size(0x7f).x, 0); // not in the font
		EXPECT_EQ(theme()->get_font("title_font", "WindowDialog"), font);
		clear_default_theme();
	}
}

TEST_F(DefaultThemeTest, SharedObjectsAreOneObject) {
	make_default_theme(false, Ref<Font>());
	EXPECT_EQ(box("normal", "Button"), box("normal", "MenuButton"));
	EXPECT_EQ(box("normal", "Button"), box("custom_button", "Tree"));
	EXPECT_EQ(box("focus", "LinkButton"), box("cursor", "Tree"));
	EXPECT_EQ(box("panel", "TabContainer"), box("panelf", "Panel"));
	EXPECT_NE(theme()->get_stylebox("normal", "ToolButton"), theme()->get_stylebox("disabled", "ToolButton"));

	// Boxes of one picture share its texture; icons never do.
	EXPECT_NE(box("scroll", "HScrollBar"), box("scroll_focus", "HScrollBar"));
	EXPECT_EQ(box_texture("scroll", "HScrollBar"), box_texture("scroll_focus", "VScrollBar"));
	EXPECT_NE(theme()->get_icon("checked", "CheckBox"), theme()->get_icon("checked", "PopupMenu"));

	const char *arrows[] = { "increment", "increment_highlight", "decrement", "decrement_highlight" };
	Ref<Texture> blank = theme()->get_icon("increment", "HScrollBar");
	EXPECT_EQ(blank->get_size(), Size2(0, 0));
	for (const char *type : { "HScrollBar", "VScrollBar" }) {
		for (const char *name : arrows) {
			EXPECT_EQ(theme()->get_icon(name, type), blank) << type << " " << name;
		}
	}

	// Changing the shared focus box shows through every holder.
	box("focus", "LinkButton")->set_default_margin(MARGIN_LEFT, 9);
	EXPECT_EQ(box("cursor", "Tree")->get_default_margin(MARGIN_LEFT), 9);
}

TEST_F(DefaultThemeTest, ScaleOneUsesThePicturesAsDecoded) {
	make_default_theme(false, Ref<Font>());
	Ref<Texture> checker = theme()->get_icon("bg", "ColorPickerButton");
	EXPECT_EQ(checker->get_size(), Size2(16, 16));
	EXPECT_NE(Ref<ImageTexture>(checker)->get_format(), Image::FORMAT_RGBA8); // a grey picture
	EXPECT_EQ(checker->get_flags(), uint32_t(Texture::FLAG_FILTER));
	EXPECT_EQ(theme()->get_icon("close", "Icons")->get_size(), Size2(16, 16));
	EXPECT_EQ(box_texture("normal", "Button")->get_flags(), uint32_t(Texture::FLAG_FILTER));
	EXPECT_EQ(box("normal", "Button")->get_default_margin(MARGIN_LEFT), 6);
	EXPECT_EQ(box("normal", "LineEdit")->get_default_margin(MARGIN_LEFT), -1);
}

TEST_F(DefaultThemeTest, HighDensityDoublesPicturesMarginsAndScaledConstants) {
	make_default_theme(true, Ref<Font>());
	EXPECT_EQ(theme()->get_constant("hseparation", "Button"), 4);
	EXPECT_EQ(theme()->get_constant("hseparation", "ToolButton"), 3);
	EXPECT_EQ(theme()->get_constant("line_separation", "ItemList"), 4);
	EXPECT_EQ(theme()->get_constant("vseparation", "ItemList"), 2);
	EXPECT_EQ(theme()->get_constant("shadow_offset_x", "TooltipLabel"), 1);
	EXPECT_EQ(theme()->get_constant("shadow_offset_x", "Label"), 2);
	EXPECT_EQ(theme()->get_constant("autohide", "HSplitContainer"), 2);
	EXPECT_EQ(theme()->get_constant("margin_left", "MarginContainer"), 16);
	EXPECT_EQ(theme()->get_constant("margin_top", "MarginContainer"), 0);

	Ref<Texture> checked = theme()->get_icon("checked", "CheckBox");
	EXPECT_EQ(checked->get_size(), Size2(32, 32));
	EXPECT_EQ(Ref<ImageTexture>(checked)->get_format(), Image::FORMAT_RGBA8);

	Ref<StyleBoxTexture> focus = box("focus", "LinkButton");
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(focus->get_margin_size(Margin(i)), 10);
		EXPECT_EQ(focus->get_default_margin(Margin(i)), 8);
		EXPECT_EQ(focus->get_expand_margin_size(Margin(i)), 2);
	}
	EXPECT_EQ(box("normal", "LineEdit")->get_default_margin(MARGIN_TOP), -2);
	EXPECT_EQ(theme()->get_stylebox("panel", "ButtonGroup")->get_default_margin(MARGIN_TOP), -1);
	EXPECT_EQ(theme()->get_stylebox("normal", "Label")->get_default_margin(MARGIN_TOP), -1);
	EXPECT_EQ(theme()->get_stylebox("normal", "RichTextLabel")->get_default_margin(MARGIN_TOP), 0);
	EXPECT_EQ(theme()->get_stylebox("normal", "CheckButton")->get_default_margin(MARGIN_LEFT), 12);
	EXPECT_EQ(box("tab_fg", "TabContainer")->get_expand_margin_size(MARGIN_TOP), 4);
}

TEST_F(DefaultThemeTest, CustomFontReplacesTheBuiltInOne) {
	Ref<BitmapFont> custom = memnew(BitmapFont);
	make_default_theme(true, custom);
	List<StringName> types;
	theme()->get_type_list(&types);
	int fonts = 0;
	for (const List<StringName>::Element *T = types.front(); T; T = T->next()) {
		List<StringName> names;
		theme()->get_font_list(T->get(), &names);
		for (const List<StringName>::Element *E = names.front(); E; E = E->next(), fonts++) {
			EXPECT_EQ(theme()->get_font(E->get(), T->get()), custom);
		}
	}
	EXPECT_EQ(fonts, 28);
	EXPECT_EQ(theme()->get_font("missing", "Nothing"), custom);
	// The pictures still follow the density.
	EXPECT_EQ(theme()->get_icon("close", "Icons")->get_size(), Size2(32, 32));
}

TEST_F(DefaultThemeTest, OtherScalesResizeAfterOrInsteadOfHq2x) {
	Ref<Theme> t = memnew(Theme);
	Ref<Texture> icon;
	Ref<StyleBox> style;
	fill_default_theme(t, Ref<Font>(), Ref<Font>(), icon, style, 1.5);
	EXPECT_EQ(t->get_constant("hseparation", "MenuButton"), 4);
	EXPECT_EQ(t->get_constant("minimum_spaces", "LineEdit"), 18);
	EXPECT_EQ(t->get_constant("line_separation", "RichTextLabel"), 1);
	EXPECT_EQ(t->get_icon("close", "Icons")->get_size(), Size2(24, 24));
	EXPECT_EQ(Ref<ImageTexture>(t->get_icon("close", "Icons"))->get_format(), Image::FORMAT_RGBA8);

	Ref<Theme> half = memnew(Theme);
	fill_default_theme(half, Ref<Font>(), Ref<Font>(), icon, style, 0.5);
	EXPECT_EQ(half->get_icon("port", "GraphNode")->get_size(), Size2(5, 5));
	EXPECT_EQ(Ref<StyleBoxTexture>(half->get_stylebox("focus", "LinkButton"))->get_margin_size(MARGIN_LEFT), 2.5f);
}

TEST_F(DefaultThemeTest, TexturesLiveOnlyThroughTheTheme) {
	FakeLog &log = FakeRasterizer::get_last()->calls();
	log.clear();
	make_default_theme(false, Ref<Font>());
	std::set<ObjectID> ids = texture_ids(theme().ptr());
	ids.insert(theme()->get_icon("no such icon", "Nothing")->get_instance_id());
	ids.insert(Ref<Texture>(box("no such box", "Nothing")->get_texture())->get_instance_id());
	Ref<BitmapFont> font = theme()->get_font("font", "Button");
	ids.insert(font->get_texture(0)->get_instance_id());
	font.unref();
	// Every texture made is one the theme reaches: the cache kept none.
	EXPECT_EQ(int(ids.size()), log.count("texture_create"));
	// A texture of three boxes is held by those three alone.
	EXPECT_EQ(box_texture("scroll", "HScrollBar")->reference_get_count(), 4 + 1);

	clear_default_theme();
	for (ObjectID id : ids) {
		EXPECT_EQ(ObjectDB::get_instance(id), nullptr);
	}
	EXPECT_EQ(log.count("free"), log.count("texture_create"));
	EXPECT_TRUE(Theme::get_default().is_null());
}
