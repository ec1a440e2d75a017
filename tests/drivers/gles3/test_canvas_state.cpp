#include "tests/drivers/gles3/rasterizer_fixture.h"

#include "core/project_settings.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

namespace {

class CanvasStateTest : public RasterizerTest {
protected:
	void SetUp() override {
		RasterizerTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}

	static GLint buffer_size(uint32_t p_target, uint32_t p_buffer) {
		GLint size = -1;
		glBindBuffer(p_target, p_buffer);
		glGetBufferParameteriv(p_target, GL_BUFFER_SIZE, &size);
		glBindBuffer(p_target, 0);
		return size;
	}
};

TEST_F(CanvasStateTest, InitializeMakesTheStreamBuffersFromTheSettings) {
	EXPECT_EQ(canvas->stream_buffer_size, 131072u);
	EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER, canvas->stream_buffer), 131072);
	EXPECT_EQ(buffer_size(GL_ELEMENT_ARRAY_BUFFER, canvas->stream_index_buffer), 131072);
	EXPECT_EQ(buffer_size(GL_UNIFORM_BUFFER, canvas->item_block_buffer), 80);
	EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER, canvas->unit_quad_buffer), 32);
	EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER, canvas->particle_quad_buffer), 64);
}

class CanvasSmallBuffersTest : public RasterizerTest {};

TEST_F(CanvasSmallBuffersTest, ZeroSizesGiveTheMinimumAndStillDrawPolygons) {
	ProjectSettings::get_singleton()->set("rendering/limits/buffers/canvas_polygon_buffer_size_kb", 0);
	ProjectSettings::get_singleton()->set("rendering/limits/buffers/canvas_polygon_index_buffer_size_kb", 0);
	initialize();
	EXPECT_EQ(canvas->stream_buffer_size, 128u);

	// 64 points (512 bytes) and 186 indices don't fit the buffers as made:
	// they grow rather than draw stale data.
	RID rt = make_target(32, 32);
	Item::CommandPolygon *polygon = memnew(Item::CommandPolygon);
	const int n = 64;
	for (int i = 0; i < n; i++) {
		float angle = i * Math_PI * 2 / n;
		polygon->points.push_back(Vector2(16, 16) + Vector2(Math::cos(angle), Math::sin(angle)) * 12);
	}
	for (int i = 1; i < n - 1; i++) {
		polygon->indices.push_back(0);
		polygon->indices.push_back(i);
		polygon->indices.push_back(i + 1);
	}
	polygon->count = polygon->indices.size();
	polygon->colors.push_back(Color(0, 1, 0, 1));
	Item *item = make_item({ polygon });
	draw(rt, Color(0, 0, 0, 1), item);
	EXPECT_EQ(pixel(rt, 16, 16), GLPixel(0, 255, 0, 255));
	EXPECT_EQ(pixel(rt, 16, 6), GLPixel(0, 255, 0, 255));
	EXPECT_EQ(pixel(rt, 1, 1), GLPixel(0, 0, 0, 255));
	EXPECT_GE(canvas->stream_buffer_size, 512u);
	memdelete(item);
	rasterizer->set_current_render_target(RID());
	storage->free(rt);
}

TEST_F(CanvasStateTest, WithoutATargetTheCanvasIsTheWindowFromTheTopLeft) {
	rasterizer->set_current_render_target(RID());
	glClearColor(0, 0, 0, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	Item *item = make_item({ rect(Rect2(0, 0, 1, 1), Color(1, 0, 0, 1)) });
	canvas->canvas_begin();
	canvas->canvas_render_items(item, 0, Color(1, 1, 1, 1), nullptr);
	canvas->canvas_end();
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	EXPECT_EQ(read_pixel(0, WINDOW_HEIGHT - 1), GLPixel(255, 0, 0, 255));
	EXPECT_EQ(read_pixel(1, WINDOW_HEIGHT - 1), GLPixel(0, 0, 0, 255));
	EXPECT_EQ(read_pixel(0, WINDOW_HEIGHT - 2), GLPixel(0, 0, 0, 255));
	memdelete(item);
}

TEST_F(CanvasStateTest, CanvasBeginHonoursAClearRequest) {
	RID rt = make_target(8, 8);
	draw(rt, Color(0, 1, 1, 1), nullptr);
	EXPECT_FALSE(storage->frame.clear_request);
	{
		// Nothing is left for the unbind to clear.
		ErrorCapture capture;
		rasterizer->set_current_render_target(RID());
		EXPECT_TRUE(capture.prints.empty());
	}
	EXPECT_EQ(pixel(rt, 4, 4), GLPixel(0, 255, 255, 255));
	storage->free(rt);
}

TEST_F(CanvasStateTest, VerticallyFlippedTargetsDrawUpward) {
	RID rt = make_target(8, 8);
	storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_VFLIP, true);
	Item *item = make_item({ rect(Rect2(0, 0, 1, 1), Color(1, 0, 0, 1)) });
	draw(rt, Color(0, 0, 0, 1), item);
	// Canvas (0, 0) is GL's first row here.
	EXPECT_EQ(pixel(rt, 0, 7), GLPixel(255, 0, 0, 255));
	EXPECT_EQ(pixel(rt, 0, 0), GLPixel(0, 0, 0, 255));
	memdelete(item);
	rasterizer->set_current_render_target(RID());
	storage->free(rt);
}

TEST_F(CanvasStateTest, WindowMargins) {
	struct Case {
		int margins[4]; // left, top, right, bottom
		int black_x0, black_x1, black_y0, black_y1; // a bar, from the top
	} cases[] = {
		{ { 20, 0, 0, 0 }, 0, 20, 0, WINDOW_HEIGHT },
		{ { 0, 0, 16, 0 }, WINDOW_WIDTH - 16, WINDOW_WIDTH, 0, WINDOW_HEIGHT },
		{ { 0, 12, 0, 0 }, 0, WINDOW_WIDTH, 0, 12 },
		{ { 0, 0, 0, 30 }, 0, WINDOW_WIDTH, WINDOW_HEIGHT - 30, WINDOW_HEIGHT },
		{ { 0, 0, 0, 0 }, 0, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.margins[0] << " " << c.margins[1] << " " << c.margins[2] << " " << c.margins[3]);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		glClearColor(1, 1, 1, 1);
		glClear(GL_COLOR_BUFFER_BIT);
		int margins[4] = { c.margins[0], c.margins[1], c.margins[2], c.margins[3] };
		RID images[4];
		canvas->draw_window_margins(margins, images);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		for (int y : { 0, WINDOW_HEIGHT / 2, WINDOW_HEIGHT - 1 }) {
			for (int x : { 0, 11, 12, 19, 20, 29, 30, WINDOW_WIDTH - 17, WINDOW_WIDTH - 16, WINDOW_WIDTH - 1 }) {
				for (int yy : { y, 11, 12, WINDOW_HEIGHT - 31, WINDOW_HEIGHT - 30 }) {
					bool black = x >= c.black_x0 && x < c.black_x1 && yy >= c.black_y0 && yy < c.black_y1;
					GLPixel expected = black ? GLPixel(0, 0, 0, 255) : GLPixel(255, 255, 255, 255);
					EXPECT_EQ(read_pixel(x, WINDOW_HEIGHT - 1 - yy), expected) << x << ", " << yy;
				}
			}
		}
	}
}

TEST_F(CanvasStateTest, AnImageAfterABlackBarIsBoundAgain) {
	// The black bar binds on unit 0 behind the texture cache; the same image
	// on a later side must still be bound, not drawn black.
	RID red = make_texture(4, 4, 0, [](int, int) { return Color(1, 0, 0, 1); });
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glClearColor(1, 1, 1, 1);
	glClear(GL_COLOR_BUFFER_BIT);
	int margins[4] = { 10, 10, 10, 10 };
	RID images[4] = { red, red, RID(), red };
	canvas->draw_window_margins(margins, images);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	// Left (image), right (black), then top and bottom (image again).
	EXPECT_EQ(read_pixel(5, WINDOW_HEIGHT / 2), GLPixel(255, 0, 0, 255));
	EXPECT_EQ(read_pixel(WINDOW_WIDTH - 5, WINDOW_HEIGHT / 2), GLPixel(0, 0, 0, 255));
	EXPECT_EQ(read_pixel(WINDOW_WIDTH / 2, WINDOW_HEIGHT - 5), GLPixel(255, 0, 0, 255));
	EXPECT_EQ(read_pixel(WINDOW_WIDTH / 2, 5), GLPixel(255, 0, 0, 255));
	storage->free(red);
}

TEST_F(CanvasStateTest, TextureBindingCacheAndUnknownTextures) {
	RID rt = make_target(8, 8);
	RID texture = make_texture(2, 2, 0, [](int, int) { return Color(0, 0, 1, 1); });
	RID unknown = storage->render_target_create();
	rasterizer->set_current_render_target(rt);
	canvas->canvas_begin();
	canvas->canvas_render_items(nullptr, 0, Color(1, 1, 1, 1), nullptr);

	RasterizerStorageGLES3::Texture *record = canvas->_bind_canvas_texture(texture, RID());
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->tex_id, storage->texture_owner.getornull(texture)->tex_id);
	EXPECT_EQ(canvas->_bind_canvas_texture(texture, RID()), record);
	{
		ErrorCapture capture;
		EXPECT_EQ(canvas->_bind_canvas_texture(unknown, RID()), nullptr);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null" }));
	}
	EXPECT_FALSE(canvas->bound_texture.is_valid());
	GLint bound = 0;
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	EXPECT_EQ(GLuint(bound), storage->resources.white_tex);
	canvas->canvas_end();
	rasterizer->set_current_render_target(RID());
	storage->free(texture);
	storage->free(unknown);
	storage->free(rt);
}

} // namespace
