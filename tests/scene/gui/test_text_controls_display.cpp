// What the text controls draw through the real GLES3 back end under Xvfb
// with the default theme: a few read-backs of the root viewport's target,
// not a pixel-exact image.

#include "core/class_db.h"
#include "core/input_map.h"
#include "core/message_queue.h"
#include "core/project_settings.h"
#include "drivers/gles3/rasterizer_gles3.h"
#include "drivers/png/image_loader_png.h"
#include "main/input_default.h"
#include "scene/gui/label.h"
#include "scene/gui/line_edit.h"
#include "scene/main/scene_tree.h"
#include "scene/main/viewport.h"
#include "scene/resources/default_theme/default_theme.h"
#include "scene/resources/font.h"
#include "scene/scene_string_names.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"
#include "servers/visual/visual_server_viewport.h"
#include "support/fake_physics.h"
#include "tests/support/gles3_display.h"

#include <epoxy/gl.h>

#include <functional>

namespace {

const Color CLEAR(0, 0, 1, 1);

class TextControlsDisplayTest : public GLES3DisplayTest {
protected:
	FakePhysicsServer *physics = nullptr;
	FakePhysics2DServer *physics_2d = nullptr;
	ImageLoaderPNG *png = nullptr;
	InputMap *input_map = nullptr;
	InputDefault *input = nullptr;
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
		ProjectSettings::get_singleton()->set("rendering/environment/default_clear_color", CLEAR);
		start_display();
		physics = memnew(FakePhysicsServer);
		physics_2d = memnew(FakePhysics2DServer);
		png = memnew(ImageLoaderPNG);
		input_map = memnew(InputMap);
		input_map->load_default();
		input = memnew(InputDefault);
		make_default_theme(false, Ref<Font>());

		tree = memnew(SceneTree);
		root = tree->get_root();
		tree->init();
		root->set_update_mode(Viewport::UPDATE_ALWAYS);
		root->set_size(Size2(128, 64));
		root->set_attach_to_screen_rect(Rect2(0, 0, 128, 64));
	}

	void TearDown() override {
		if (tree) {
			while (root->get_child_count()) {
				memdelete(root->get_child(0));
			}
			MessageQueue::get_singleton()->flush();
			tree->finish();
			memdelete(tree);
			clear_default_theme();
			memdelete(input);
			memdelete(input_map);
			memdelete(png);
			memdelete(physics_2d);
			memdelete(physics);
			end_display();
		}
		GLES3DisplayTest::TearDown();
	}

	void draw_frame() {
		tree->idle(0.016f);
		vs->draw(false);
	}

	GLPixel pixel(int p_x, int p_y) {
		VisualServerViewport::Viewport *vp = VisualServerGlobals::viewport->viewport_owner.getornull(root->get_viewport_rid());
		RasterizerStorageGLES3 *storage = static_cast<RasterizerStorageGLES3 *>(VisualServerGlobals::storage);
		RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.getornull(vp->render_target);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
		GLPixel p = read_pixel(p_x, rt->height - 1 - p_y);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return p;
	}

	// The pixels of the whole target that p_match picks, as points.
	std::vector<Point2i> find(const std::function<bool(const GLPixel &)> &p_match) {
		std::vector<Point2i> out;
		for (int y = 0; y < 64; y++) {
			for (int x = 0; x < 128; x++) {
				if (p_match(pixel(x, y))) {
					out.push_back(Point2i(x, y));
				}
			}
		}
		return out;
	}
};

bool reddish(const GLPixel &p_pixel) {
	return p_pixel.r > 200 && p_pixel.g < 60 && p_pixel.b < 60;
}

bool greenish(const GLPixel &p_pixel) {
	return p_pixel.g > 200 && p_pixel.r < 60 && p_pixel.b < 60;
}

bool magentaish(const GLPixel &p_pixel) {
	return p_pixel.r > 200 && p_pixel.b > 200 && p_pixel.g < 60;
}

// The smallest box around the points, both corners included.
struct Box {
	int x0, y0, x1, y1;
};

Box bounds(const std::vector<Point2i> &p_points) {
	Box b = { p_points[0].x, p_points[0].y, p_points[0].x, p_points[0].y };
	for (const Point2i &p : p_points) {
		b.x0 = MIN(b.x0, p.x);
		b.y0 = MIN(b.y0, p.y);
		b.x1 = MAX(b.x1, p.x);
		b.y1 = MAX(b.y1, p.y);
	}
	return b;
}

} // namespace

TEST_F(TextControlsDisplayTest, LabelDrawsItsTextAndShadowInsideItsRectangle) {
	Label *label = memnew(Label("HHH"));
	root->add_child(label);
	label->set_position(Vector2(8, 8));
	label->set_size(Vector2(60, 20));
	label->add_color_override("font_color", Color(1, 0, 0));
	draw_frame();
	const std::vector<Point2i> text = find(reddish);
	ASSERT_GT(text.size(), 10u);
	const Box box = bounds(text);
	EXPECT_GE(box.x0, 8);
	EXPECT_GE(box.y0, 8);
	EXPECT_LT(box.x1, 8 + 60);
	EXPECT_LT(box.y1, 8 + 20);
	EXPECT_TRUE(find(greenish).empty());

	// The shadow shows one pixel right of and below the glyphs.
	label->add_color_override("font_color_shadow", Color(0, 1, 0));
	draw_frame();
	const std::vector<Point2i> shadow = find(greenish);
	ASSERT_GT(shadow.size(), 3u);
	const Box glyphs = bounds(find(reddish));
	const Box shade = bounds(shadow);
	EXPECT_EQ(shade.x1, glyphs.x1 + 1);
	EXPECT_EQ(shade.y1, glyphs.y1 + 1);
}

TEST_F(TextControlsDisplayTest, FocusedLineEditShowsSelectionAndOneColumnCaret) {
	LineEdit *edit = memnew(LineEdit);
	root->add_child(edit);
	edit->set_position(Vector2(4, 4));
	edit->set_size(Vector2(110, 30));
	edit->add_color_override("selection_color", Color(0, 1, 0));
	edit->add_color_override("font_color_selected", Color(0, 0, 0));
	edit->add_color_override("cursor_color", Color(1, 0, 1));
	edit->set_text("HHHH");
	edit->set_cursor_position(4);
	edit->select(0, 2);
	edit->grab_focus();
	draw_frame();

	// The selection sits behind the first two glyphs only.
	Ref<Font> font = edit->get_font("font");
	const int cell = int(font->get_char_size('H').x);
	const std::vector<Point2i> selection = find(greenish);
	ASSERT_GT(selection.size(), 10u);
	const Box sel = bounds(selection);
	EXPECT_GE(sel.x0, 4 + 5);
	EXPECT_LT(sel.x1, 4 + 5 + 2 * cell);

	// The caret: one column after the fourth glyph.
	const std::vector<Point2i> caret = find(magentaish);
	ASSERT_GT(caret.size(), 5u);
	for (const Point2i &p : caret) {
		EXPECT_EQ(p.x, 4 + 5 + 4 * cell);
	}
}
