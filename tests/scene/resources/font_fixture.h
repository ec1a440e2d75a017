#ifndef TESTS_SCENE_RESOURCES_FONT_FIXTURE_H
#define TESTS_SCENE_RESOURCES_FONT_FIXTURE_H

// The set-up of the font tests: the raster server over the recording back
// end with one canvas item to draw into, the font classes registered, and
// real files.

#include "core/project_settings.h"
#include "scene/resources/font.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_raster.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// A page with its own visual-server texture and a fixed size.
class PageTexture : public Texture {
	ZVCLASS(PageTexture, Texture);

	RID texture;
	int width;
	int height;

public:
	int get_width() const override { return width; }
	int get_height() const override { return height; }
	RID get_rid() const override { return texture; }
	bool has_alpha() const override { return true; }
	void set_flags(uint32_t p_flags) override {}
	uint32_t get_flags() const override { return 0; }

	PageTexture(int p_width = 64, int p_height = 64);
	~PageTexture();
};

// Counts the "changed" signals of the resources it watches.
class ChangeCounter : public Object {
	ZVCLASS(ChangeCounter, Object);

protected:
	static void _bind_methods();

public:
	int count = 0;

	void _changed() { count++; }
	void watch(Object *p_resource);
};

class FontTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	VisualServerRaster *vs = nullptr;
	RID canvas_item;
	ChangeCounter *changes = nullptr;
	ScopedUnixFileClasses *files = nullptr;

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	// The texture-rectangle commands the canvas item got, in order.
	std::vector<RasterizerCanvas::Item::CommandRect *> rects() const;
	void clear_canvas_item();
};

// The folder of the test fixtures (tests/data/fonts).
String font_fixture_dir();

#endif // TESTS_SCENE_RESOURCES_FONT_FIXTURE_H
