// What 2D nodes draw, through the real GLES3 back end under Xvfb: a scene
// tree's root viewport is drawn and its render target read back.

#include "scene/2d/canvas_fixture.h"
#include "scene/2d/canvas_modulate.h"

#include "core/class_db.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "core/input_map.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "drivers/png/image_loader_png.h"
#include "main/input_default.h"
#include "scene/gui/button.h"
#include "scene/resources/font.h"
#include "scene/main/input_test_helpers.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/scene_string_names.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_viewport.h"
#include "tests/support/gles3_display.h"

#include <epoxy/gl.h>

namespace {

const Color CLEAR(0, 0, 1, 1);

class CanvasDisplayTest : public GLES3DisplayTest {
protected:
	FakePhysicsServer *physics = nullptr;
	FakePhysics2DServer *physics_2d = nullptr;
	SceneTree *tree = nullptr;
	Viewport *root = nullptr;

	static void SetUpTestSuite() {
		SceneStringNames::create();
		Node::init_node_hrcr();
	}
	static void TearDownTestSuite() {
		SceneStringNames::free();
	}

	void SetUp() override {
		GLES3DisplayTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		begin_display();
		GLOBAL_DEF("node/name_num_separator", 0);
		GLOBAL_DEF("node/name_casing", 0);
		// The viewports clear with this colour, read at every frame.
		ProjectSettings::get_singleton()->set("rendering/environment/default_clear_color", CLEAR);
		start_display();
		physics = memnew(FakePhysicsServer);
		physics_2d = memnew(FakePhysics2DServer);

		ClassDB::register_class<Node>();
		ClassDB::register_virtual_class<CanvasItem>();
		ClassDB::register_class<Node2D>();
		ClassDB::register_class<Probe>();
		ClassDB::register_class<CanvasModulate>();

		tree = memnew(SceneTree);
		root = tree->get_root();
		tree->init();
		root->set_update_mode(Viewport::UPDATE_ALWAYS);
		root->set_size(Size2(64, 64));
	}

	void TearDown() override {
		if (tree) {
			tree->finish();
			memdelete(tree);
			memdelete(physics_2d);
			memdelete(physics);
			end_display();
		}
		GLES3DisplayTest::TearDown();
	}

	// One idle step of the tree, then one frame of the visual server.
	void draw_frame() {
		tree->idle(0.016f);
		vs->draw(false);
	}

	// The pixel at canvas position (x, y) of the root viewport's target.
	GLPixel pixel(int p_x, int p_y) {
		VisualServerViewport::Viewport *vp = VisualServerGlobals::viewport->viewport_owner.getornull(root->get_viewport_rid());
		RasterizerStorageGLES3 *storage = static_cast<RasterizerStorageGLES3 *>(VisualServerGlobals::storage);
		RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.getornull(vp->render_target);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
		GLPixel p = read_pixel(p_x, rt->height - 1 - p_y);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return p;
	}

	Probe *red_rect() {
		Probe *p = memnew(Probe);
		p->on_draw = [](Probe *p_probe) { p_probe->draw_rect(Rect2(8, 8, 16, 16), Color(1, 0, 0)); };
		root->add_child(p);
		return p;
	}
};

} // namespace

TEST_F(CanvasDisplayTest, AFilledRectShowsInsideAndTheClearColourOutside) {
	red_rect();
	draw_frame();
	EXPECT_TRUE(pixel(16, 16).near(GLPixel(255, 0, 0, 255))) << pixel(16, 16);
	EXPECT_TRUE(pixel(40, 40).near(GLPixel(0, 0, 255, 255))) << pixel(40, 40);
}

TEST_F(CanvasDisplayTest, CanvasModulateHalvesTheCanvas) {
	red_rect();
	CanvasModulate *m = memnew(CanvasModulate);
	m->set_color(Color(0.5, 0.5, 0.5, 1));
	root->add_child(m);
	draw_frame();
	GLPixel inside = pixel(16, 16);
	EXPECT_TRUE(inside.near(GLPixel(128, 0, 0, 255)) || inside.near(GLPixel(127, 0, 0, 255))) << inside;
}

// A default-theme Button shows its "normal" box, and its "pressed" box
// while the mouse holds it.
TEST_F(CanvasDisplayTest, DefaultThemeButtonShowsNormalThenPressedBox) {
	ImageLoaderPNG *png = memnew(ImageLoaderPNG);
	InputMap *input_map = memnew(InputMap);
	input_map->load_default();
	InputDefault *input = memnew(InputDefault);
	ClassDB::register_class<Control>();
	ClassDB::register_virtual_class<BaseButton>();
	ClassDB::register_class<Button>();
	make_default_theme(false, Ref<Font>());
	root->set_attach_to_screen_rect(Rect2(0, 0, 64, 64));

	Button *button = memnew(Button);
	root->add_child(button);
	button->set_position(Vector2(8, 8));
	button->set_size(Vector2(40, 40));
	draw_frame();
	const GLPixel normal = pixel(28, 28);
	EXPECT_FALSE(normal.near(GLPixel(0, 0, 255, 255))) << normal;
	EXPECT_TRUE(pixel(60, 60).near(GLPixel(0, 0, 255, 255))) << pixel(60, 60);

	tree->input_event(mouse_button(Vector2(28, 28), BUTTON_LEFT, true, BUTTON_MASK_LEFT));
	ASSERT_EQ(button->get_draw_mode(), BaseButton::DRAW_PRESSED);
	draw_frame();
	const GLPixel pressed = pixel(28, 28);
	EXPECT_FALSE(pressed.near(GLPixel(0, 0, 255, 255))) << pressed;
	EXPECT_FALSE(pressed.near(normal)) << pressed << " " << normal;

	// Released with the pointer still over it: the hover box.
	tree->input_event(mouse_button(Vector2(28, 28), BUTTON_LEFT, false));
	draw_frame();
	EXPECT_FALSE(pixel(28, 28).near(pressed)) << pixel(28, 28);

	memdelete(button);
	MessageQueue::get_singleton()->flush();
	clear_default_theme();
	memdelete(input);
	memdelete(input_map);
	memdelete(png);
}
