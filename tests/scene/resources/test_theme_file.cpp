// The ".theme" text format: value forms, constructors, the library,
// "default", paths and every failure's explanation.

#include "scene/resources/theme_fixture.h"

#include "support/error_capture.h"
#include "support/scoped_project.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string project_dir;

void write_file(const std::string &p_name, const std::string &p_text) {
	FILE *f = fopen((project_dir + "/" + p_name).c_str(), "wb");
	ASSERT_NE(f, nullptr);
	fwrite(p_text.data(), 1, p_text.size(), f);
	fclose(f);
}

} // namespace

class ThemeFileTest : public ThemeTest {
protected:
	ResourceFormatLoaderTheme loader;
	Ref<Theme> base; // the installed default theme
	// Textures and a style box that the files name, found in the cache.
	Ref<ImageTexture> btn, a_root, a_ui, arrow_sub, arrow_root;
	Ref<StyleBoxFlat> saved_box;
	ErrorCapture *capture = nullptr;
	Error err = OK;

	static void SetUpTestSuite() {
		ThemeTest::SetUpTestSuite();
		char name[] = "/tmp/zelvo-theme-file-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		project_dir = name;
		mkdir((project_dir + "/ui").c_str(), 0700);
	}
	static void TearDownTestSuite() {
		std::string cmd = "rm -rf '" + project_dir + "'";
		EXPECT_EQ(system(cmd.c_str()), 0);
	}

	void SetUp() override {
		ThemeTest::SetUp();
		memdelete(settings);
		settings = memnew(ScopedProject(String::utf8(project_dir.c_str())));
		btn = cached_texture("res://ui/btn.png", 32, 16);
		a_root = cached_texture("res://a.png", 1, 1);
		a_ui = cached_texture("res://ui/a.png", 2, 2);
		arrow_sub = cached_texture("res://ui/sub/arrow.png", 3, 3);
		arrow_root = cached_texture("res://arrow.png", 4, 4);
		saved_box.instance();
		saved_box->set_path("res://ui/box.stylebox");

		base.instance();
		base->set_stylebox("normal", "Button", Ref<StyleBox>(memnew(StyleBoxEmpty)));
		base->set_color("font_color", "Button", Color(0.5, 0.5, 0.5));
		base->set_constant("hseparation", "Button", 2);
		Theme::set_default(base);
		capture = new ErrorCapture;
	}
	void TearDown() override {
		delete capture;
		Theme::set_default(Ref<Theme>());
		base.unref();
		btn.unref();
		a_root.unref();
		a_ui.unref();
		arrow_sub.unref();
		arrow_root.unref();
		saved_box.unref();
		ThemeTest::TearDown();
	}

	static Ref<ImageTexture> cached_texture(const char *p_path, int p_w, int p_h) {
		Ref<ImageTexture> t = make_texture(p_w, p_h);
		t->set_path(p_path);
		return t;
	}

	Ref<Theme> load_text(const std::string &p_name, const std::string &p_text) {
		write_file(p_name, p_text);
		capture->clear();
		return loader.load(String::utf8(("res://" + p_name).c_str()), "", &err);
	}
	std::string explanation() const {
		return capture->errors.empty() ? std::string() : capture->last().explanation;
	}
};

TEST_F(ThemeFileTest, BadLinesFailWithTheirExplanation) {
	struct Case {
		const char *text;
		const char *reason;
	};
	const Case cases[] = {
		{ "[theme] ; main", ":1: Unknown section type: '[theme] '." },
		{ "[Theme]", ":1: Unknown section type: '[Theme]'." },
		{ "Button.normal", ":1: Expected '='." },
		{ "Button.normal =   ; nothing", ":1: Expected value after '='." },
		{ "Button.x=@missing", ":1: Invalid reference to 'missing'." },
		{ "[library]\nb=1\n[theme]\nButton.x=@ b", ":4: Invalid reference to ' b'." },
		{ "Button.x=@later\n[library]\nlater=1", ":1: Invalid reference to 'later'." },
		{ "Button.x=4px", ":1: Invalid constructor syntax: 4px" },
		{ "Button.x=#fff", ":1: Invalid constructor syntax: #fff" },
		{ "Button.x=icon(a.png", ":1: Invalid constructor parameter syntax: icon(a.png" },
		{ "Button.x=a)b(c", ":1: Invalid constructor parameter syntax: a)b(c" },
		{ "Button.x=icon(missing.png)", ":1: Couldn't find icon at path: res://ui/missing.png" },
		{ "Button.x=icon(box.stylebox)", ":1: Couldn't find icon at path: res://ui/box.stylebox" },
		{ "Button.x=sbox(btn.png)", ":1: Couldn't find stylebox at path: res://ui/btn.png" },
		{ "Button.normal=sboxt(btn.png,2,2,2)", ":1: Invalid param count for sboxt(): 'sboxt(btn.png,2,2,2)'." },
		{ "Button.x=sboxt(none.png,2,2,2,2)", ":1: Could not open texture for sboxt at path: 'none.png'." },
		{ "Button.x=sboxt(btn.png, 2, 2, 2, 2)", ":1: Invalid expand margin parameter for sboxt #1, expected integer constant, got: ' 2'." },
		{ "Button.x=sboxt(btn.png,1,2,3,4,5,6,7,x)", ":1: Invalid expand margin parameter for sboxt #8, expected integer constant, got: 'x'." },
		{ "Button.x=sboxf(1)", ":1: Invalid param count for sboxf(): 'sboxf(1)'." },
		{ "Button.x=sboxf(a,#ffffff)", ":1: Expected integer numeric constant for parameter 0 (border size)." },
		{ "Button.x=sboxf(1,2)", ":1: Expected at least 1, 2 or 3 html color codes." },
		{ "Button.x=sboxf(2,#ffffff,5,5)", ":1: Invalid expand margin count for sboxf(), expected 0 or 4, got 2: 'sboxf(2,#ffffff,5,5)'." },
		{ "Button.x=sboxf(1,#111111,101010,1,1,1)", ":1: Invalid expand margin count for sboxf(), expected 0 or 4, got 3: 'sboxf(1,#111111,101010,1,1,1)'." },
		{ "Button.x=sboxf(2,#ffffff,#000000,#111111,1,2,3,x)", ":1: Invalid expand margin parameter for sboxf #7, expected integer constant, got: 'x'." },
		{ "Button.x=thing(1)", ":1: Invalid constructor type: 'thing'." },
		{ "Button=1", ":1: Expected 'control.item=..' assign syntax." },
		{ "1Button.x=1", ":1: <Control> is not a valid identifier." },
		{ "Button.x.y=1", ":1: <Item> is not a valid identifier." },
		{ "1bad.x=@nothing", ":1: Invalid reference to 'nothing'." },
		{ "[library]\nbad name=1", ":2: <LibraryItem> is not a valid identifier." },
		{ "[library]\na=1\n\n; again\na=2", ":5: Already in library: 'a'." },
		{ "Button.x=default", ":1: Default not present for: 'Button.x'." },
		{ "Button.Normal=default", ":1: Default not present for: 'Button.Normal'." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		Ref<Theme> theme = load_text("ui/dark.theme", c.text);
		EXPECT_TRUE(theme.is_null());
		EXPECT_EQ(err, ERR_FILE_CORRUPT);
		EXPECT_EQ(explanation(), std::string("res://ui/dark.theme") + c.reason);
		ASSERT_FALSE(capture->errors.empty());
		EXPECT_EQ(capture->last().text, "Method/Function Failed, returning: RES()");
	}
}

TEST_F(ThemeFileTest, LineNumbersCountBlankAndCommentLines) {
	Ref<Theme> theme = load_text("ui/dark.theme", "; dark\n\n[theme]\nButton.a=1\r\n\nButton.b=2\nButton.normal=sboxt(btn.png,2,2,2)\nButton.c=3\n");
	EXPECT_TRUE(theme.is_null());
	EXPECT_EQ(explanation(), "res://ui/dark.theme:7: Invalid param count for sboxt(): 'sboxt(btn.png,2,2,2)'.");
}

TEST_F(ThemeFileTest, MissingFileReportsTheOpenFailure) {
	capture->clear();
	Ref<Theme> theme = loader.load("res://ui/none.theme", "", &err);
	EXPECT_TRUE(theme.is_null());
	EXPECT_EQ(err, ERR_CANT_OPEN);
	EXPECT_EQ(capture->last().text, "Condition ' err ' is true. returned: RES()");
	EXPECT_EQ(capture->last().explanation, "Unable to open theme file: res://ui/none.theme");
}

TEST_F(ThemeFileTest, EmptyAndCommentOnlyFilesGiveAnEmptyTheme) {
	const char *texts[] = { "", "\n\n", "; only a comment\n[library]\n[theme]\n   \n" };
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		Ref<Theme> theme = load_text("ui/empty.theme", text);
		ASSERT_TRUE(theme.is_valid());
		EXPECT_EQ(err, OK);
		List<StringName> types;
		theme->get_type_list(&types);
		EXPECT_EQ(types.size(), 0);
		EXPECT_TRUE(capture->errors.empty());
	}
}

TEST_F(ThemeFileTest, ValuesBecomeConstantsAndColours) {
	struct Case {
		const char *value;
		Variant expected;
	};
	const Case cases[] = {
		{ "123456", 123456 },
		{ "-4", -4 },
		{ "+4", 4 },
		{ "12345a", Color::html("12345a") },
		{ "#123456", Color(0x12 / 255.0f, 0x34 / 255.0f, 0x56 / 255.0f) },
		{ "#80ff0000", Color(1, 0, 0, 128 / 255.0f) },
		{ "#ff0000 ; red", Color(1, 0, 0, 1) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.value);
		Ref<Theme> theme = load_text("ui/v.theme", std::string("  Label . item = ") + c.value + "\n");
		ASSERT_TRUE(theme.is_valid());
		if (c.expected.get_type() == Variant::INT) {
			EXPECT_EQ(theme->get_constant("item", "Label"), int(c.expected));
			EXPECT_FALSE(theme->has_color("item", "Label"));
		} else {
			EXPECT_EQ(theme->get_color("item", "Label"), Color(c.expected));
			EXPECT_FALSE(theme->has_constant("item", "Label"));
		}
	}
}

TEST_F(ThemeFileTest, ConstructorsBuildAndLoadResources) {
	Ref<Theme> theme = load_text("ui/dark.theme",
			"Button.flat=sboxf(1,#202020,#404040,#606060,4,4,4,4)\n"
			"Button.white=sboxf(2,#ffffff)\n"
			"Button.greedy=sboxf(1,#111111,101010,1,2,3,4)\n"
			"Button.tex=sboxt(btn.png,1,2,3,4,5,6,7,8)\n"
			"Button.saved=sbox(box.stylebox)\n"
			"Button.sub=icon(sub/arrow.png)\n"
			"Button.abs=icon(res://arrow.png)\n"
			"Button.junk=icon(a.png)junk\n"
			"Button.twice=1\n"
			"Button.twice=2");
	ASSERT_TRUE(theme.is_valid());
	EXPECT_EQ(err, OK);

	Ref<StyleBoxFlat> flat = theme->get_stylebox("flat", "Button");
	ASSERT_TRUE(flat.is_valid());
	EXPECT_EQ(flat->get_border_width_min(), 1);
	EXPECT_EQ(flat->get_border_width(MARGIN_LEFT), 1);
	EXPECT_EQ(flat->get_bg_color(), Color::html("#202020"));
	EXPECT_EQ(flat->get_border_color(MARGIN_LEFT), Color::html("#404040"));
	EXPECT_EQ(flat->get_border_color_all(), Color::html("#404040"));
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(flat->get_expand_margin_size(Margin(i)), 4);
	}
	Ref<StyleBoxFlat> white = theme->get_stylebox("white", "Button");
	ASSERT_TRUE(white.is_valid());
	EXPECT_EQ(white->get_bg_color(), Color(1, 1, 1));
	EXPECT_EQ(white->get_border_color_all(), Color(1, 1, 1));
	Ref<StyleBoxFlat> greedy = theme->get_stylebox("greedy", "Button");
	ASSERT_TRUE(greedy.is_valid());
	EXPECT_EQ(greedy->get_border_color_all(), Color::html("101010"));
	EXPECT_EQ(greedy->get_expand_margin_size(MARGIN_BOTTOM), 4);

	Ref<StyleBoxTexture> tex = theme->get_stylebox("tex", "Button");
	ASSERT_TRUE(tex.is_valid());
	EXPECT_EQ(tex->get_texture(), btn);
	EXPECT_EQ(tex->get_region_rect(), Rect2(0, 0, 32, 16));
	for (int i = 0; i < 4; i++) {
		EXPECT_EQ(tex->get_expand_margin_size(Margin(i)), i + 1);
		EXPECT_EQ(tex->get_margin_size(Margin(i)), i + 5);
	}
	EXPECT_EQ(theme->get_stylebox("saved", "Button"), saved_box);
	EXPECT_EQ(theme->get_icon("sub", "Button"), arrow_sub);
	EXPECT_EQ(theme->get_icon("abs", "Button"), arrow_root);
	EXPECT_EQ(theme->get_icon("junk", "Button"), a_ui);
	EXPECT_EQ(theme->get_constant("twice", "Button"), 2);
}

TEST_F(ThemeFileTest, ThemeAtTheRootResolvesRelativePaths) {
	Ref<Theme> theme = load_text("root.theme", "Button.icon=icon(a.png)");
	ASSERT_TRUE(theme.is_valid());
	EXPECT_EQ(theme->get_icon("icon", "Button"), a_root);
}

TEST_F(ThemeFileTest, LibraryAndDefaultHandOnTheSameValues) {
	Ref<Theme> theme = load_text("ui/lib.theme",
			"Label.first=1\n"
			"[library]\n"
			"red=#ff0000\n"
			"box=sboxf(1,#000000)\n"
			"inherit=default\n"
			"[theme]\n"
			"Label.font_color=@red\n"
			"Label.a=@box\n"
			"Label.b=@box\n"
			"Button.normal=@inherit\n"
			"Button.font_color=defaults\n"
			"Button.hseparation=default(x)");
	ASSERT_TRUE(theme.is_valid());
	EXPECT_EQ(theme->get_constant("first", "Label"), 1);
	EXPECT_EQ(theme->get_color("font_color", "Label"), Color(1, 0, 0));
	EXPECT_EQ(theme->get_stylebox("a", "Label"), theme->get_stylebox("b", "Label"));
	EXPECT_EQ(theme->get_stylebox("normal", "Button"), base->get_stylebox("normal", "Button"));
	EXPECT_EQ(theme->get_color("font_color", "Button"), Color(0.5, 0.5, 0.5));
	EXPECT_EQ(theme->get_constant("hseparation", "Button"), 2);
}

TEST_F(ThemeFileTest, DefaultWithoutADefaultThemeFails) {
	Theme::set_default(Ref<Theme>());
	Ref<Theme> theme = load_text("ui/d.theme", "Button.normal=default");
	EXPECT_TRUE(theme.is_null());
	EXPECT_EQ(explanation(), "res://ui/d.theme:1: Default not present for: 'Button.normal'.");
}

TEST_F(ThemeFileTest, LoaderAnswersForThemeFilesOnly) {
	List<String> extensions;
	loader.get_recognized_extensions(&extensions);
	ASSERT_EQ(extensions.size(), 1);
	EXPECT_EQ(extensions.front()->get(), "theme");
	EXPECT_TRUE(loader.handles_type("Theme"));
	EXPECT_FALSE(loader.handles_type("StyleBox"));
	EXPECT_EQ(loader.get_resource_type("res://x.THEME"), "Theme");
	EXPECT_EQ(loader.get_resource_type("res://x.tres"), "");
}
