// Start-up of the scene layer as far as themes go: the default theme, a
// project's own theme and font, the theme-file loader, and what shutdown
// clears.

#include "scene/register_scene_types.h"

#include "core/io/resource_loader.h"
#include "drivers/png/image_loader_png.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "servers/visual/visual_server_raster.h"
#include "support/error_capture.h"
#include "support/fake_rasterizer.h"
#include "support/scoped_project.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

class RegisterSceneThemeTest : public testing::Test {
protected:
	std::string dir;
	ScopedUnixFileClasses *files = nullptr;
	ScopedProject *project = nullptr;
	VisualServerRaster *vs = nullptr;
	ImageLoaderPNG *png = nullptr;

	void SetUp() override {
		char name[] = "/tmp/zelvo-scene-types-XXXXXX";
		ASSERT_NE(mkdtemp(name), nullptr);
		dir = name;
		files = new ScopedUnixFileClasses;
		project = new ScopedProject(String::utf8(dir.c_str()));
		FakeRasterizer::install();
		vs = memnew(VisualServerRaster);
		png = memnew(ImageLoaderPNG);
	}
	void TearDown() override {
		memdelete(png);
		memdelete(vs);
		FakeRasterizer::uninstall();
		delete project;
		delete files;
		EXPECT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
	}
	void write(const char *p_name, const char *p_text) {
		FILE *f = fopen((dir + "/" + p_name).c_str(), "wb");
		ASSERT_NE(f, nullptr);
		fputs(p_text, f);
		fclose(f);
	}
};

TEST_F(RegisterSceneThemeTest, BuildsTheDefaultThemeAndClearsItAtShutdown) {
	write("mine.theme", "Button.hseparation=99\n");
	register_scene_types();
	Ref<Theme> theme = Theme::get_default();
	ASSERT_TRUE(theme.is_valid());
	EXPECT_EQ(theme->get_constant("hseparation", "Button"), 2);
	EXPECT_EQ(bool(ProjectSettings::get_singleton()->get("gui/theme/use_hidpi")), false);
	EXPECT_EQ(String(ProjectSettings::get_singleton()->get("gui/theme/custom")), "");
	Ref<BitmapFont> font = theme->get_font("missing", "Nothing");
	ASSERT_TRUE(font.is_valid());
	EXPECT_EQ(font->get_height(), 14);

	// Theme files load through the table.
	Ref<Theme> mine = ResourceLoader::load("res://mine.theme");
	ASSERT_TRUE(mine.is_valid());
	EXPECT_EQ(mine->get_constant("hseparation", "Button"), 99);
	mine.unref();
	theme.unref();
	font.unref();

	unregister_scene_types();
	EXPECT_TRUE(Theme::get_default().is_null());
	Ref<Theme> fresh = memnew(Theme);
	EXPECT_TRUE(fresh->get_font("x", "y").is_null());
	EXPECT_TRUE(fresh->get_icon("x", "y").is_null());
	EXPECT_TRUE(fresh->get_stylebox("x", "y").is_null());
}

TEST_F(RegisterSceneThemeTest, ProjectThemeReplacesTheDefaultAndABadFontIsReported) {
	write("ui.theme", "Button.hseparation=7\n");
	ProjectSettings::get_singleton()->set("gui/theme/use_hidpi", true);
	ProjectSettings::get_singleton()->set("gui/theme/custom", "res://ui.theme");
	ProjectSettings::get_singleton()->set("gui/theme/custom_font", "res://missing.fnt");
	ErrorCapture capture;
	register_scene_types();
	bool reported = false;
	for (const CapturedError &e : capture.errors) {
		reported = reported || e.text == "Error loading custom font 'res://missing.fnt'";
	}
	EXPECT_TRUE(reported);

	Ref<Theme> theme = Theme::get_default();
	ASSERT_TRUE(theme.is_valid());
	EXPECT_EQ(theme->get_constant("hseparation", "Button"), 7);
	// The built-in high-density font stays the default font.
	Ref<BitmapFont> font = theme->get_font("missing", "Nothing");
	ASSERT_TRUE(font.is_valid());
	EXPECT_EQ(font->get_height(), 25);
	theme.unref();
	font.unref();
	unregister_scene_types();
}
