// Theme: items, fallbacks, "changed", the font watch, the type list, the
// copy of the default theme and the items as property paths.

#include "scene/resources/theme_fixture.h"

#include "scene/resources/shader.h"
#include "support/error_capture.h"

#include <set>

namespace {

std::set<std::string> as_set(const List<StringName> &p_names) {
	std::set<std::string> out;
	for (const List<StringName>::Element *E = p_names.front(); E; E = E->next()) {
		out.insert(String(E->get()).utf8().get_data());
	}
	return out;
}

std::set<std::string> type_set(const Theme *p_theme) {
	List<StringName> types;
	p_theme->get_type_list(&types);
	return as_set(types);
}

} // namespace

class ThemeResourceTest : public ThemeTest {
protected:
	Ref<Theme> theme;

	void SetUp() override {
		ThemeTest::SetUp();
		theme.instance();
		changes->watch(theme.ptr());
	}
	void TearDown() override {
		theme.unref();
		Theme::set_default(Ref<Theme>());
		Theme::set_default_icon(Ref<Texture>());
		Theme::set_default_style(Ref<StyleBox>());
		Theme::set_default_font(Ref<Font>());
		ThemeTest::TearDown();
	}
	bool font_watched(const Ref<Font> &p_font) const {
		return p_font->is_connected("changed", const_cast<Theme *>(theme.ptr()), "_emit_theme_changed");
	}
};

TEST_F(ThemeResourceTest, MissingItemsFallBackByKind) {
	EXPECT_TRUE(theme->get_icon("x", "T").is_null());
	EXPECT_TRUE(theme->get_stylebox("x", "T").is_null());
	EXPECT_TRUE(theme->get_font("x", "T").is_null());

	Ref<Texture> icon = make_texture(4, 4);
	Ref<StyleBox> style = memnew(StyleBoxEmpty);
	Ref<Font> font = memnew(BitmapFont);
	Ref<Font> own_font = memnew(BitmapFont);
	Theme::set_default_icon(icon);
	Theme::set_default_style(style);
	Theme::set_default_font(font);

	EXPECT_EQ(theme->get_color("x", "T"), Color(0, 0, 0, 1));
	EXPECT_EQ(theme->get_constant("x", "T"), 0);
	EXPECT_TRUE(theme->get_shader("x", "T").is_null());
	EXPECT_EQ(theme->get_icon("x", "T"), icon);
	EXPECT_EQ(theme->get_stylebox("x", "T"), style);
	EXPECT_EQ(theme->get_font("x", "T"), font);
	theme->set_default_theme_font(own_font);
	EXPECT_EQ(theme->get_font("x", "T"), own_font);
	// An empty item gives the fallbacks too.
	theme->set_font("empty", "T", Ref<Font>());
	EXPECT_EQ(theme->get_font("empty", "T"), own_font);
	EXPECT_FALSE(theme->has_font("empty", "T"));
	EXPECT_EQ(changes->count, 0 + 1 + 1);
}

TEST_F(ThemeResourceTest, EmptyIconIsAnItemThatCountsAsMissing) {
	Ref<Texture> icon = make_texture(4, 4);
	Theme::set_default_icon(icon);
	theme->set_icon("x", "T", Ref<Texture>());
	EXPECT_FALSE(theme->has_icon("x", "T"));
	EXPECT_EQ(theme->get_icon("x", "T"), icon);
	List<StringName> names;
	theme->get_icon_list("T", &names);
	EXPECT_EQ(as_set(names), (std::set<std::string>{ "x" }));
	EXPECT_EQ(type_set(theme.ptr()), (std::set<std::string>{ "T" }));
}

TEST_F(ThemeResourceTest, OnlyNewItemsAnnounceExceptStyleBoxes) {
	theme->set_color("x", "T", Color(1, 0, 0));
	theme->set_color("x", "T", Color(0, 1, 0));
	EXPECT_EQ(changes->count, 1);
	EXPECT_EQ(theme->get_color("x", "T"), Color(0, 1, 0));
	theme->set_constant("c", "T", 1);
	theme->set_constant("c", "T", 2);
	theme->set_icon("i", "T", Ref<Texture>());
	theme->set_icon("i", "T", Ref<Texture>());
	EXPECT_EQ(changes->count, 3);

	Ref<StyleBox> style = memnew(StyleBoxEmpty);
	changes->count = 0;
	theme->set_stylebox("s", "T", style);
	theme->set_stylebox("s", "T", style);
	EXPECT_EQ(changes->count, 2);
	EXPECT_TRUE(theme->has_stylebox("s", "T"));
}

TEST_F(ThemeResourceTest, ClearingAMissingItemReportsAndStaysSilent) {
	ErrorCapture capture;
	theme->clear_color("x", "T");
	theme->set_color("y", "T", Color());
	changes->count = 0;
	theme->clear_color("x", "T");
	theme->clear_icon("x", "T");
	theme->clear_stylebox("x", "T");
	theme->clear_font("x", "T");
	theme->clear_shader("x", "T");
	theme->clear_constant("x", "T");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !color_map.has(p_type) ' is true.",
									   "Condition ' !color_map[p_type].has(p_name) ' is true.",
									   "Condition ' !icon_map.has(p_type) ' is true.",
									   "Condition ' !style_map.has(p_type) ' is true.",
									   "Condition ' !font_map.has(p_type) ' is true.",
									   "Condition ' !shader_map.has(p_type) ' is true.",
									   "Condition ' !constant_map.has(p_type) ' is true.",
							   }));
	EXPECT_EQ(capture.last().file, "scene/resources/theme.cpp");
	EXPECT_EQ(changes->count, 0);
}

TEST_F(ThemeResourceTest, ClearedTypeStaysListedAndShaderOnlyTypeIsNot) {
	theme->set_color("x", "T", Color());
	theme->clear_color("x", "T");
	EXPECT_EQ(changes->count, 2);
	List<StringName> names;
	theme->get_color_list("T", &names);
	EXPECT_EQ(names.size(), 0);

	Ref<Shader> shader = memnew(Shader);
	theme->set_shader("s", "OnlyShaders", shader);
	EXPECT_TRUE(theme->has_shader("s", "OnlyShaders"));
	EXPECT_EQ(theme->get_shader("s", "OnlyShaders"), shader);
	theme->set_constant("c", "K", 1);
	theme->set_stylebox("s", "S", Ref<StyleBox>());
	EXPECT_EQ(type_set(theme.ptr()), (std::set<std::string>{ "T", "K", "S" }));
	theme->clear_shader("s", "OnlyShaders");
	EXPECT_FALSE(theme->has_shader("s", "OnlyShaders"));
}

TEST_F(ThemeResourceTest, FontWatchCountsHoldersAndConnectsOnce) {
	Ref<BitmapFont> font = memnew(BitmapFont);
	theme->set_font("a", "T", font);
	theme->set_font("b", "T", font);
	theme->set_default_theme_font(font);
	EXPECT_TRUE(font_watched(font));
	List<Object::Connection> connections;
	font->get_signal_connection_list("changed", &connections);
	EXPECT_EQ(connections.size(), 1);

	changes->count = 0;
	font->emit_changed();
	EXPECT_EQ(changes->count, 1);

	theme->clear_font("a", "T");
	theme->set_default_theme_font(Ref<Font>());
	EXPECT_TRUE(font_watched(font));
	theme->clear_font("b", "T");
	EXPECT_FALSE(font_watched(font));
	changes->count = 0;
	font->emit_changed();
	EXPECT_EQ(changes->count, 0);
}

TEST_F(ThemeResourceTest, ReplacingAFontMovesTheWatch) {
	Ref<BitmapFont> first = memnew(BitmapFont);
	Ref<BitmapFont> second = memnew(BitmapFont);
	theme->set_font("a", "T", first);
	theme->set_font("a", "T", second);
	EXPECT_FALSE(font_watched(first));
	EXPECT_TRUE(font_watched(second));
	EXPECT_EQ(changes->count, 1);

	theme->set_default_theme_font(second);
	changes->count = 0;
	theme->set_default_theme_font(second);
	EXPECT_EQ(changes->count, 0);
	theme->set_default_theme_font(first);
	EXPECT_EQ(changes->count, 1);
	EXPECT_TRUE(font_watched(first));
}

TEST_F(ThemeResourceTest, CopyDefaultThemeSharesItemsButNotTheWatch) {
	Ref<Theme> source = memnew(Theme);
	Ref<BitmapFont> font = memnew(BitmapFont);
	Ref<Shader> shader = memnew(Shader);
	source->set_font("f", "T", font);
	source->set_color("c", "T", Color(1, 0, 0));
	theme->set_shader("s", "T", shader);
	theme->set_constant("old", "K", 3);

	// Without a default theme nothing happens.
	theme->copy_default_theme();
	EXPECT_EQ(changes->count, 2);

	Theme::set_default(source);
	changes->count = 0;
	theme->copy_default_theme();
	EXPECT_EQ(changes->count, 1);
	EXPECT_EQ(theme->get_font("f", "T"), font);
	EXPECT_EQ(theme->get_color("c", "T"), Color(1, 0, 0));
	EXPECT_FALSE(theme->has_constant("old", "K"));
	EXPECT_EQ(theme->get_shader("s", "T"), shader);
	EXPECT_FALSE(font_watched(font));

	ErrorCapture capture;
	theme->clear_font("f", "T");
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !font_refcount.has(p_sc) ' is true." }));
	EXPECT_FALSE(theme->has_font("f", "T"));
	EXPECT_EQ(changes->count, 2);
	EXPECT_TRUE(source->has_font("f", "T"));

	// The default theme copying itself keeps its tables and announces once.
	ChangeCount *source_changes = memnew(ChangeCount);
	source_changes->watch(source.ptr());
	source->copy_default_theme();
	EXPECT_EQ(source_changes->count, 1);
	EXPECT_TRUE(source->has_color("c", "T"));
	memdelete(source_changes);
}

// --- Property paths ---

TEST_F(ThemeResourceTest, PathsReadItemsWithoutFallbacks) {
	Theme::set_default_icon(make_texture(4, 4));
	Ref<Texture> icon = make_texture(2, 2);
	theme->set_icon("x", "Label", icon);
	theme->set_constant("z", "button", 7);

	struct Case {
		const char *path;
		bool handled;
		Variant value;
	};
	const Case cases[] = {
		{ "Label/icons/x", true, icon },
		{ "Label/icons/missing", true, Variant(Ref<Texture>()) },
		{ "Label/styles/missing", true, Variant(Ref<StyleBox>()) },
		{ "Label/fonts/missing", true, Variant(Ref<Font>()) },
		{ "Label/colors/missing", true, Color(0, 0, 0, 1) },
		{ "button/constants/z", true, 7 },
		{ "button/constants/none", true, 0 },
		{ "Label/shaders/x", false, Variant() },
		{ "Label", false, Variant() },
		{ "Label/other/x", false, Variant() },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		bool valid = false;
		Variant value = theme->get(c.path, &valid);
		EXPECT_EQ(valid, c.handled);
		if (c.handled) {
			EXPECT_EQ(value.get_type(), c.value.get_type());
			EXPECT_TRUE(value == c.value);
		}
	}
}

TEST_F(ThemeResourceTest, PathsWriteItemsOfTheirKind) {
	Ref<Texture> icon = make_texture(2, 2);
	Ref<StyleBox> style = memnew(StyleBoxFlat);
	bool valid = false;
	theme->set("Button/icons/i", icon, &valid);
	EXPECT_TRUE(valid);
	theme->set("Button/styles/s", style, &valid);
	theme->set("Button/colors/c", Color(0, 1, 0), &valid);
	theme->set("Button/constants/k", 12, &valid);
	theme->set("Button/icons", icon, &valid); // empty item name
	theme->set("Button/icons/four/ignored", icon, &valid);
	theme->set("Button/icons/wrong", style, &valid); // not a texture
	EXPECT_EQ(theme->get_icon("i", "Button"), icon);
	EXPECT_EQ(theme->get_stylebox("s", "Button"), style);
	EXPECT_EQ(theme->get_color("c", "Button"), Color(0, 1, 0));
	EXPECT_EQ(theme->get_constant("k", "Button"), 12);
	EXPECT_TRUE(theme->has_icon("", "Button"));
	EXPECT_TRUE(theme->has_icon("four", "Button"));
	EXPECT_FALSE(theme->has_icon("wrong", "Button"));
	List<StringName> names;
	theme->get_icon_list("Button", &names);
	EXPECT_EQ(as_set(names), (std::set<std::string>{ "i", "", "four", "wrong" }));

	theme->set("Button/shaders/x", Ref<Shader>(memnew(Shader)), &valid);
	EXPECT_FALSE(valid);
	EXPECT_FALSE(theme->has_shader("x", "Button"));
}

TEST_F(ThemeResourceTest, PropertyListIsSortedAfterTheDefaultFont) {
	theme->set_color("font_color", "Label", Color());
	theme->set_icon("x", "Label", Ref<Texture>());
	theme->set_color("a", "LineEdit", Color());
	theme->set_constant("z", "button", 0);
	theme->set_shader("s", "Label", Ref<Shader>(memnew(Shader)));

	List<PropertyInfo> list;
	theme->get_property_list(&list);
	List<PropertyInfo> base;
	Ref<Resource> plain = memnew(Resource);
	plain->get_property_list(&base);

	// The object model puts "script" last; the theme's own entries follow
	// its base classes' others.
	std::vector<std::string> names;
	std::vector<uint32_t> usages;
	std::vector<PropertyInfo> infos;
	int i = 0;
	for (const List<PropertyInfo>::Element *E = list.front(); E; E = E->next(), i++) {
		if (i < base.size() - 1) {
			EXPECT_EQ(E->get().name, base[i].name);
			continue;
		}
		names.push_back(E->get().name.utf8().get_data());
		usages.push_back(E->get().usage);
		infos.push_back(E->get());
	}
	EXPECT_EQ(names, (std::vector<std::string>{ "Theme", "default_font", "Label/colors/font_color", "Label/icons/x", "LineEdit/colors/a", "button/constants/z", "script" }));
	usages.pop_back();
	EXPECT_EQ(usages, (std::vector<uint32_t>{ PROPERTY_USAGE_CATEGORY, 7, 7, 16391, 7, 7 }));
	EXPECT_EQ(infos[3].type, Variant::OBJECT);
	EXPECT_EQ(infos[3].hint, PROPERTY_HINT_RESOURCE_TYPE);
	EXPECT_EQ(infos[3].hint_string, "Texture");
	EXPECT_EQ(infos[5].type, Variant::INT);
	EXPECT_EQ(infos[2].type, Variant::COLOR);
}

TEST_F(ThemeResourceTest, ScriptMethodsReachTheItems) {
	theme->set_color("c", "T", Color(1, 0, 0));
	theme->set_constant("k", "T", 1);
	Variant::CallError err;
	Variant names = theme->call("get_color_list", "T");
	EXPECT_EQ(names.get_type(), Variant::POOL_STRING_ARRAY);
	EXPECT_EQ(PoolVector<String>(names).size(), 1);
	Variant types = theme->call("get_type_list", "ignored");
	EXPECT_EQ(PoolVector<String>(types).size(), 1);
	EXPECT_EQ(PoolVector<String>(theme->call("get_icon_list", "Missing")).size(), 0);

	Ref<BitmapFont> font = memnew(BitmapFont);
	theme->set("default_font", font);
	EXPECT_EQ(theme->get_default_theme_font(), font);
	EXPECT_TRUE(font_watched(font));
}
