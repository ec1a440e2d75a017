// Theme overrides and lookup: the override, the owner walk along the class
// chain, the default theme, owners following the tree, font change
// connections, and the neutral answers without any default theme.

#include "scene/gui/gui_fixture.h"
#include "scene/resources/font.h"
#include "scene/resources/shader.h"
#include "scene/resources/style_box.h"
#include "scene/resources/theme.h"
#include "support/error_capture.h"

namespace {

// A canvas item that is not a control, as a 2D node is.
class PlainItem : public CanvasItem {
	ZVCLASS(PlainItem, CanvasItem);

public:
	Transform2D get_transform() const override { return Transform2D(); }
};

int connections(Object *p_source, const char *p_signal) {
	List<Object::Connection> list;
	p_source->get_signal_connection_list(p_signal, &list);
	return list.size();
}

class ControlTheme : public GuiTest {
protected:
	Ref<Theme> def;

	void SetUp() override {
		GuiTest::SetUp();
		def.instance();
		def->set_color("font_color", "LogControl", Color(0, 0, 1));
		def->set_color("font_color", "Button", Color(1, 1, 1));
		def->set_constant("c", "LogControl", 3);
		def->set_stylebox("panel", "Control", Ref<StyleBox>(memnew(StyleBoxEmpty)));
		def->set_icon("icon", "Control", Ref<Texture>(memnew(ImageTexture)));
		Theme::set_default(def);
	}
	void TearDown() override {
		def.unref();
		GuiTest::TearDown();
	}
};

} // namespace

TEST_F(ControlTheme, AnOverrideAnswersOnlyWithoutAType) {
	LogControl *c = control(root, "c");
	c->add_color_override("font_color", Color(0, 1, 0));
	struct Case {
		const char *type;
		Color color;
	} cases[] = {
		{ nullptr, Color(0, 1, 0) },
		{ "", Color(0, 1, 0) },
		{ "Button", Color(1, 1, 1) },
		// The own class given explicitly skips the override too.
		{ "LogControl", Color(0, 0, 1) },
		{ "Unregistered", Color(0, 0, 0, 1) },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.type ? k.type : "none");
		StringName type = k.type ? StringName(k.type) : StringName();
		EXPECT_EQ(c->get_color("font_color", type), k.color);
	}
	EXPECT_TRUE(c->has_color_override("font_color"));
	EXPECT_TRUE(c->has_color("font_color"));
	EXPECT_FALSE(c->has_color("missing"));
}

TEST_F(ControlTheme, OwnerThemesFromTheInnermostOutwardAlongTheClassChain) {
	Ref<Theme> outer;
	outer.instance();
	outer->set_constant("c", "LogControl", 2);
	outer->set_constant("only_outer", "Control", 9);
	Ref<Theme> inner;
	inner.instance();
	inner->set_constant("c", "Control", 1);

	LogControl *a = control(root, "a");
	a->set_theme(outer);
	LogControl *b = control(a, "b");
	b->set_theme(inner);
	LogControl *leaf = control(b, "leaf");

	EXPECT_EQ(leaf->get_theme_owner(), b);
	// Present in both: the inner theme wins, though only for a base class.
	EXPECT_EQ(leaf->get_constant("c"), 1);
	EXPECT_EQ(leaf->get_constant("only_outer"), 9);
	EXPECT_TRUE(leaf->has_constant("only_outer"));
	EXPECT_EQ(leaf->get_theme(), Ref<Theme>());
}

TEST_F(ControlTheme, StyleboxesFollowTheClassChainInTheDefaultThemeOnly) {
	LogControl *c = control(root, "c");
	EXPECT_EQ(c->get_stylebox("panel"), def->get_stylebox("panel", "Control"));
	EXPECT_FALSE(c->has_stylebox("panel"));
	// Icons are looked up under the search type alone: the fallback.
	EXPECT_NE(c->get_icon("icon"), def->get_icon("icon", "Control"));
	EXPECT_FALSE(c->has_icon("icon"));
}

TEST_F(ControlTheme, AnOwnersDefaultFontComesBeforeOuterThemes) {
	Ref<Font> inner_font = memnew(BitmapFont);
	Ref<Font> outer_font = memnew(BitmapFont);
	Ref<Theme> outer;
	outer.instance();
	outer->set_font("font", "LogControl", outer_font);
	Ref<Theme> inner;
	inner.instance();
	inner->set_default_theme_font(inner_font);

	LogControl *a = control(root, "a");
	a->set_theme(outer);
	LogControl *b = control(a, "b");
	b->set_theme(inner);
	EXPECT_EQ(b->get_font("font"), inner_font);
	EXPECT_EQ(b->get_font("other"), inner_font);
	// Presence ignores default fonts.
	EXPECT_FALSE(b->has_font("other"));
	EXPECT_TRUE(b->has_font("font"));
}

TEST_F(ControlTheme, AnOwnerUnderANonControlEndsTheWalk) {
	Ref<Theme> far;
	far.instance();
	far->set_constant("c", "LogControl", 5);
	Ref<Theme> near;
	near.instance();

	LogControl *a = control(root, "a");
	a->set_theme(far);
	Node *gap = add(a, "gap");
	LogControl *b = control(gap, "b");
	b->set_theme(near);
	LogControl *leaf = control(b, "leaf");
	EXPECT_EQ(leaf->get_constant("c"), 3); // the default theme's
}

TEST_F(ControlTheme, SettingAThemeNotifiesTheSubtreeBottomUp) {
	Ref<Theme> t;
	t.instance();
	LogControl *a = control(root, "a");
	LogControl *b = control(a, "b");
	LogControl *c = control(b, "c");
	LogControl *own = control(a, "own");
	Ref<Theme> own_theme;
	own_theme.instance();
	own->set_theme(own_theme);
	log.clear();

	a->set_theme(t);
	EXPECT_EQ(log, EventLog({ "c theme", "b theme", "a theme" }));
	EXPECT_EQ(c->get_theme_owner(), a);
	EXPECT_EQ(own->get_theme_owner(), own);

	log.clear();
	a->set_theme(t);
	EXPECT_EQ(log, EventLog());

	// A new item changes the theme: every control under it hears.
	t->set_color("x", "Control", Color());
	EXPECT_EQ(log, EventLog({ "c theme", "b theme", "a theme" }));

	// Dropping its theme hands b's subtree to the parent's owner.
	b->set_theme(t);
	log.clear();
	b->set_theme(Ref<Theme>());
	EXPECT_EQ(log, EventLog({ "c theme", "b theme" }));
	EXPECT_EQ(b->get_theme_owner(), a);
	EXPECT_EQ(c->get_theme_owner(), a);
}

TEST_F(ControlTheme, OwnersFollowChildrenAndSkipCanvasItemsBetween) {
	Ref<Theme> t;
	t.instance();
	t->set_constant("c", "LogControl", 7);
	LogControl *a = control(root, "a");
	a->set_theme(t);

	// Added under the owner, and through a canvas item that is no control.
	LogControl *direct = control(a, "direct");
	PlainItem *item = memnew(PlainItem);
	a->add_child(item);
	LogControl *beyond = control(item, "beyond");
	EXPECT_EQ(direct->get_theme_owner(), a);
	EXPECT_EQ(beyond->get_theme_owner(), a);
	EXPECT_EQ(beyond->get_parent_control(), nullptr);

	a->remove_child(direct);
	EXPECT_EQ(direct->get_theme_owner(), nullptr);
	memdelete(direct);

	// Leaving with the canvas item, the control lets go of its owner, so a
	// freed owner is never looked at.
	a->remove_child(item);
	EXPECT_EQ(beyond->get_theme_owner(), nullptr);
	memdelete(a);
	EXPECT_EQ(beyond->get_constant("c"), 3);
	memdelete(item);
}

TEST_F(ControlTheme, OneConnectionPerFont) {
	LogControl *c = control(root, "c");
	Ref<Font> f = memnew(BitmapFont);
	Ref<Font> g = memnew(BitmapFont);
	c->add_font_override("a", f);
	c->add_font_override("b", f);
	EXPECT_EQ(connections(f.ptr(), "changed"), 1);
	c->add_font_override("a", g);
	EXPECT_EQ(connections(f.ptr(), "changed"), 1);
	c->add_font_override("b", g);
	EXPECT_EQ(connections(f.ptr(), "changed"), 0);
	EXPECT_EQ(connections(g.ptr(), "changed"), 1);

	ErrorCapture capture;
	c->add_font_override("a", Ref<Font>());
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' p_font.is_null() ' is true." }));
	EXPECT_EQ(capture.last().function, "add_font_override");
	EXPECT_EQ(c->get_font("a"), g);
	EXPECT_EQ(connections(g.ptr(), "changed"), 1);

	// A font that changes makes the control redraw and re-measure.
	flush();
	watch(c, "minimum_size_changed", "c minimum");
	log.clear();
	g->emit_changed();
	flush();
	EXPECT_EQ(log, EventLog({ "c theme", "c minimum" }));
}

TEST_F(ControlTheme, NullResourcesAreRefused) {
	LogControl *c = control(root, "c");
	log.clear();
	ErrorCapture capture;
	c->add_icon_override("i", Ref<Texture>());
	c->add_shader_override("s", Ref<Shader>());
	c->add_style_override("st", Ref<StyleBox>());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' p_icon.is_null() ' is true.", "Condition ' p_shader.is_null() ' is true.", "Condition ' p_style.is_null() ' is true." }));
	EXPECT_EQ(log, EventLog());
}

TEST_F(ControlTheme, WithoutADefaultThemeLookupsAnswerNeutrally) {
	LogControl *c = control(root, "c");
	Theme::set_default(Ref<Theme>());
	EXPECT_EQ(c->get_color("font_color"), Color(0, 0, 0, 1));
	EXPECT_EQ(c->get_constant("c"), 0);
	EXPECT_TRUE(c->get_stylebox("panel").is_null());
	EXPECT_TRUE(c->get_font("font").is_null());
	EXPECT_TRUE(c->get_icon("icon").is_null());
	EXPECT_FALSE(c->has_color("font_color"));

	List<String> options;
	c->get_argument_options("get_color", 0, &options);
	EXPECT_EQ(options.size(), 0);
	List<PropertyInfo> properties;
	c->get_property_list(&properties);
	for (List<PropertyInfo>::Element *E = properties.front(); E; E = E->next()) {
		EXPECT_FALSE(String(E->get().name).begins_with("custom_")) << String(E->get().name).utf8().get_data();
	}
}
