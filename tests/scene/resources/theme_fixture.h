#ifndef TESTS_SCENE_RESOURCES_THEME_FIXTURE_H
#define TESTS_SCENE_RESOURCES_THEME_FIXTURE_H

// The set-up of the theme and style-box tests: the raster server over the
// recording back end with one canvas item to draw into, the picture, font,
// theme and style-box classes registered, real files, and readers for the
// signals a resource emits and the commands a style box adds.

#include "core/project_settings.h"
#include "scene/resources/font.h"
#include "scene/resources/style_box.h"
#include "scene/resources/texture.h"
#include "scene/resources/theme.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_raster.h"
#include "support/unix_file_classes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Records the names of the signals it is connected to, in order.
class SignalLog : public Object {
	ZVCLASS(SignalLog, Object);

protected:
	static void _bind_methods();

public:
	std::vector<std::string> names;

	void _record(const String &p_name) { names.push_back(p_name.utf8().get_data()); }
	// Logs p_signal of p_object under its own name.
	void watch(Object *p_object, const String &p_signal);
};

// Counts the "changed" signals of the resources it watches.
class ChangeCount : public Object {
	ZVCLASS(ChangeCount, Object);

protected:
	static void _bind_methods();

public:
	int count = 0;

	void _changed() { count++; }
	void watch(Object *p_resource);
};

class ThemeTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	VisualServerRaster *vs = nullptr;
	RID canvas_item;
	SignalLog *signals = nullptr;
	ChangeCount *changes = nullptr;
	ScopedUnixFileClasses *files = nullptr;

	static void SetUpTestSuite();
	void SetUp() override;
	void TearDown() override;

	// An RGBA texture of that size, flags 0.
	static Ref<ImageTexture> make_texture(int p_width, int p_height);

	void clear_canvas_item();
	// All commands the canvas item holds, in order.
	std::vector<RasterizerCanvas::Item::Command *> commands() const;
	// The only command, of the expected type; null (and a failure) otherwise.
	template <class T>
	T *only_command(RasterizerCanvas::Item::Command::Type p_type) const {
		std::vector<RasterizerCanvas::Item::Command *> all = commands();
		EXPECT_EQ(all.size(), 1u);
		if (all.size() != 1 || all[0]->type != p_type) {
			ADD_FAILURE() << "unexpected command";
			return nullptr;
		}
		return static_cast<T *>(all[0]);
	}
};

#endif // TESTS_SCENE_RESOURCES_THEME_FIXTURE_H
