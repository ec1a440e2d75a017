// The root viewport follows the window: stretch modes, aspects and bars.

#include "scene/scene_fixture.h"

#include "support/fake_rasterizer.h"
#include "support/test_os.h"

void register_scene_tree_class(); // test_scene_tree_loop.cpp

namespace {

class SceneTreeStretch : public SceneTest {
protected:
	void SetUp() override {
		register_scene_tree_class();
		SceneTest::SetUp();
	}
	void window(int p_width, int p_height) {
		TestOS::get()->set_test_video_mode(OS::VideoMode(p_width, p_height));
		TestOS::get()->set_window_size(Size2(p_width, p_height));
	}
	// The bar widths the next drawn frame hands the back end.
	std::vector<int> drawn_bars() {
		FakeRasterizer::get_last()->calls().clear();
		visual_server->draw(false);
		std::vector<FakeCall> margins = FakeRasterizer::get_last()->calls().named("draw_window_margins");
		if (margins.size() != 1) {
			return { -1, -1, -1, -1 };
		}
		Array m = margins[0].args[0];
		return { int(m[0]), int(m[1]), int(m[2]), int(m[3]) };
	}
	void TearDown() override {
		window(1024, 600);
		SceneTest::TearDown();
	}
};

TEST_F(SceneTreeStretch, Layouts) {
	struct Case {
		int w, h;
		SceneTree::StretchMode mode;
		SceneTree::StretchAspect aspect;
		float shrink;
		Rect2 attach;
		Size2 root_size;
		bool override_on;
		Size2 override_size;
		int bars[4]; // left, top, right, bottom
	};
	const Case cases[] = {
		{ 1280, 720, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, 1, Rect2(26, 0, 1228, 720), Size2(1228, 720), true, Size2(1024, 600), { 26, 0, 26, 0 } },
		{ 1281, 720, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, 1, Rect2(27, 0, 1228, 720), Size2(1228, 720), true, Size2(1024, 600), { 27, 0, 27, 0 } },
		{ 800, 900, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, 1, Rect2(0, 216, 800, 468), Size2(800, 468), true, Size2(1024, 600), { 0, 216, 0, 216 } },
		{ 1280, 720, SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_KEEP, 2, Rect2(0, 0, 1280, 720), Size2(640, 360), false, Size2(), { 0, 0, 0, 0 } },
		{ 1280, 720, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_EXPAND, 1, Rect2(0, 0, 1280, 720), Size2(1280, 720), true, Size2(1066, 600), { 0, 0, 0, 0 } },
		{ 800, 900, SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_EXPAND, 1, Rect2(0, 0, 800, 900), Size2(800, 900), true, Size2(1024, 1152), { 0, 0, 0, 0 } },
		{ 1024, 600, SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, 2, Rect2(0, 0, 1024, 600), Size2(512, 300), false, Size2(), { 0, 0, 0, 0 } },
		// A shrink of 0 lays out as 1 rather than making the root infinite.
		{ 1280, 720, SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_KEEP, 0, Rect2(0, 0, 1280, 720), Size2(1280, 720), false, Size2(), { 0, 0, 0, 0 } },
		{ 1024, 600, SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, 0, Rect2(0, 0, 1024, 600), Size2(1024, 600), false, Size2(), { 0, 0, 0, 0 } },
		// A zero side ignores the aspect instead of dividing by zero.
		{ 1280, 0, SceneTree::STRETCH_MODE_VIEWPORT, SceneTree::STRETCH_ASPECT_KEEP, 1, Rect2(0, 0, 1280, 0), Size2(1024, 600), false, Size2(), { 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " mode " + std::to_string(c.mode) + " aspect " + std::to_string(c.aspect));
		window(c.w, c.h);
		tree->idle(0); // the frame notices the new window size
		tree->set_screen_stretch(c.mode, c.aspect, Size2(1024.9, 600.7), c.shrink);
		EXPECT_EQ(c.attach, root->get_attach_to_screen_rect());
		EXPECT_EQ(c.root_size, root->get_size());
		EXPECT_EQ(c.bars[0], drawn_bars()[0]);
		EXPECT_EQ(c.bars[1], drawn_bars()[1]);
		EXPECT_EQ(c.bars[2], drawn_bars()[2]);
		EXPECT_EQ(c.bars[3], drawn_bars()[3]);
		EXPECT_EQ(c.override_on, root->is_size_override_enabled());
		EXPECT_EQ(c.override_on, root->is_size_override_stretch_enabled());
		if (c.override_on) {
			EXPECT_EQ(c.override_size, root->get_size_override());
		}
	}
}

// Bars of a stretched layout would cover the full-window root otherwise.
TEST_F(SceneTreeStretch, TheDisabledModeClearsTheBars) {
	window(1280, 720);
	tree->idle(0);
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_2D, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600));
	EXPECT_EQ((std::vector<int>{ 26, 0, 26, 0 }), drawn_bars());
	tree->set_screen_stretch(SceneTree::STRETCH_MODE_DISABLED, SceneTree::STRETCH_ASPECT_KEEP, Size2(1024, 600));
	EXPECT_EQ((std::vector<int>{ 0, 0, 0, 0 }), drawn_bars());
}

} // namespace
