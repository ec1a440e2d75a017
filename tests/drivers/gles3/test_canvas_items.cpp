#include "tests/drivers/gles3/rasterizer_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

namespace {

class CanvasItemsTest : public RasterizerTest {
protected:
	RID rt;

	void SetUp() override {
		RasterizerTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
		rt = make_target(128, 64);
	}
	void TearDown() override {
		if (rasterizer) {
			rasterizer->set_current_render_target(RID());
			storage->free(rt);
		}
		RasterizerTest::TearDown();
	}

	// Draws one item over black and leaves it for reading.
	void draw_one(Item *p_item, const Color &p_modulate = Color(1, 1, 1, 1)) {
		draw(rt, Color(0, 0, 0, 1), p_item, p_modulate);
		memdelete(p_item);
	}

	// Texel x of a strip: red, blue, red, blue...
	RID strip(int p_width) {
		return make_texture(p_width, 1, 0, [](int x, int) { return (x % 2) ? Color(0, 0, 1, 1) : Color(1, 0, 0, 1); });
	}

	static const GLPixel black, red, green, blue, white;
};

const GLPixel CanvasItemsTest::black(0, 0, 0, 255);
const GLPixel CanvasItemsTest::red(255, 0, 0, 255);
const GLPixel CanvasItemsTest::green(0, 255, 0, 255);
const GLPixel CanvasItemsTest::blue(0, 0, 255, 255);
const GLPixel CanvasItemsTest::white(255, 255, 255, 255);

TEST_F(CanvasItemsTest, RectOfNegativeWidthCoversTheSpanBehindIt) {
	draw_one(make_item({ rect(Rect2(100, 10, -50, -5), Color(0, 1, 0, 1)) }));
	EXPECT_EQ(pixel(rt, 49, 7), black);
	EXPECT_EQ(pixel(rt, 50, 5), green);
	EXPECT_EQ(pixel(rt, 99, 9), green);
	EXPECT_EQ(pixel(rt, 100, 7), black);
	EXPECT_EQ(pixel(rt, 70, 4), black);
	EXPECT_EQ(pixel(rt, 70, 10), black);
}

TEST_F(CanvasItemsTest, TexturedRectsMirrorAndTransposeByFlags) {
	RID texture = strip(2);
	struct Case {
		uint8_t flags;
		GLPixel left, right;
	} cases[] = {
		{ 0, red, blue },
		{ RasterizerCanvas::RECT_FLAG_FLIP_H, blue, red },
		{ RasterizerCanvas::RECT_FLAG_FLIP_V, red, blue },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.flags));
		draw_one(make_item({ rect(Rect2(0, 0, 8, 4), Color(1, 1, 1, 1), texture, c.flags) }));
		EXPECT_EQ(pixel(rt, 1, 1), c.left);
		EXPECT_EQ(pixel(rt, 6, 2), c.right);
	}
	storage->free(texture);
}

TEST_F(CanvasItemsTest, TiledRectRepeatsOnlyWhileDrawn) {
	RID texture = strip(2);
	uint8_t flags = RasterizerCanvas::RECT_FLAG_TILE | RasterizerCanvas::RECT_FLAG_REGION;
	Item::CommandRect *r = rect(Rect2(0, 0, 8, 2), Color(1, 1, 1, 1), texture, flags);
	r->source = Rect2(0, 0, 8, 2);
	draw_one(make_item({ r }));
	for (int x = 0; x < 8; x++) {
		EXPECT_EQ(pixel(rt, x, 0), (x % 2) ? blue : red) << x;
	}
	GLint wrap_s = 0, wrap_t = 0;
	glBindTexture(GL_TEXTURE_2D, storage->texture_owner.getornull(texture)->tex_id);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap_s);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &wrap_t);
	EXPECT_EQ(wrap_s, GL_CLAMP_TO_EDGE);
	EXPECT_EQ(wrap_t, GL_CLAMP_TO_EDGE);
	storage->free(texture);
}

TEST_F(CanvasItemsTest, NinePatchBordersMapOneToOne) {
	// Columns: 10 red, 5 green, 5 yellow, 10 blue; rows alike in grey shades.
	RID texture = make_texture(30, 30, 0, [](int x, int) {
		if (x < 10) {
			return Color(1, 0, 0, 1);
		} else if (x < 15) {
			return Color(0, 1, 0, 1);
		} else if (x < 20) {
			return Color(1, 1, 0, 1);
		}
		return Color(0, 0, 1, 1);
	});
	GLPixel yellow(255, 255, 0, 255);
	struct Case {
		VisualServer::NinePatchAxisMode mode;
		GLPixel at26; // the centre: stretched 8x, or tiled every 10 pixels
	} cases[] = {
		{ VisualServer::NINE_PATCH_STRETCH, green },
		{ VisualServer::NINE_PATCH_TILE, yellow },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mode));
		Item::CommandNinePatch *np = memnew(Item::CommandNinePatch);
		np->rect = Rect2(0, 0, 100, 60);
		np->texture = texture;
		np->color = Color(1, 1, 1, 1);
		for (float &m : np->margin) {
			m = 10;
		}
		np->axis_x = c.mode;
		np->axis_y = c.mode;
		draw_one(make_item({ np }));
		EXPECT_EQ(pixel(rt, 0, 30), red);
		EXPECT_EQ(pixel(rt, 9, 30), red);
		EXPECT_EQ(pixel(rt, 10, 30), green);
		EXPECT_EQ(pixel(rt, 26, 30), c.at26);
		EXPECT_EQ(pixel(rt, 89, 30), yellow);
		EXPECT_EQ(pixel(rt, 90, 30), blue);
		EXPECT_EQ(pixel(rt, 99, 30), blue);
		EXPECT_EQ(pixel(rt, 100, 30), black);
	}
	storage->free(texture);
}

TEST_F(CanvasItemsTest, ModulateIsTheItemsTimesTheCanvas) {
	Item *item = make_item({ rect(Rect2(0, 0, 4, 4), Color(1, 1, 1, 1)) });
	item->final_modulate = Color(1, 0.5, 1, 1);
	draw_one(item, Color(1, 1, 0, 1));
	EXPECT_TRUE(pixel(rt, 1, 1).near(GLPixel(255, 128, 0, 255))) << pixel(rt, 1, 1);
}

TEST_F(CanvasItemsTest, AnInvisibleItemDrawsNothing) {
	Item *item = make_item({ rect(Rect2(0, 0, 4, 4), Color(1, 1, 1, 1)) });
	item->final_modulate = Color(1, 1, 1, 0.001f);
	uint64_t before = storage->frame.canvas_draw_commands;
	draw_one(item);
	EXPECT_EQ(storage->frame.canvas_draw_commands, before);
}

TEST_F(CanvasItemsTest, TransformsClipsAndCircles) {
	Item::CommandTransform *move = memnew(Item::CommandTransform);
	move->transform = Transform2D(1, 0, 0, 1, 40, 0);
	Item::CommandClipIgnore *ignore = memnew(Item::CommandClipIgnore);
	ignore->ignore = true;
	Item::CommandCircle *circle = memnew(Item::CommandCircle);
	circle->pos = Vector2(60, 32);
	circle->radius = 20;
	circle->color = Color(0, 0, 1, 1);
	// Drawn within the clip (4, 4, 8, 8), then moved by 40 and unclipped.
	Item *item = make_item({ rect(Rect2(0, 0, 32, 32), Color(1, 0, 0, 1)), move, ignore, rect(Rect2(0, 40, 8, 8), Color(0, 1, 0, 1)), circle });
	item->final_clip_owner = item;
	item->final_clip_rect = Rect2(4, 4, 8, 8);
	draw_one(item);
	EXPECT_EQ(pixel(rt, 3, 5), black);
	EXPECT_EQ(pixel(rt, 4, 4), red);
	EXPECT_EQ(pixel(rt, 11, 11), red);
	EXPECT_EQ(pixel(rt, 12, 11), black);
	EXPECT_EQ(pixel(rt, 11, 12), black);
	EXPECT_EQ(pixel(rt, 40, 40), green);
	EXPECT_EQ(pixel(rt, 47, 47), green);
	EXPECT_EQ(pixel(rt, 7, 44), black);
	// The circle is moved by the transform too, to (100, 32); its first
	// outer vertex lies straight below the centre, at (100, 52).
	EXPECT_EQ(pixel(rt, 100, 32), blue);
	EXPECT_EQ(pixel(rt, 100, 50), blue);
	EXPECT_EQ(pixel(rt, 100, 54), black);
	EXPECT_EQ(pixel(rt, 82, 31), blue);
	EXPECT_EQ(pixel(rt, 83, 14), black);
	EXPECT_EQ(pixel(rt, 123, 32), black);
}

TEST_F(CanvasItemsTest, PrimitivesAndPolygonsCheckTheirArrays) {
	auto primitive = [](int p_points, int p_colors) {
		Item::CommandPrimitive *p = memnew(Item::CommandPrimitive);
		const Vector2 corners[5] = { Vector2(0, 0), Vector2(16, 0), Vector2(16, 16), Vector2(0, 16), Vector2(8, 20) };
		for (int i = 0; i < p_points; i++) {
			p->points.push_back(corners[i]);
		}
		for (int i = 0; i < p_colors; i++) {
			p->colors.push_back(Color(0, 1, 0, 1));
		}
		return p;
	};
	{
		ErrorCapture capture;
		draw_one(make_item({ primitive(0, 0), primitive(5, 5) }));
		EXPECT_EQ(capture.texts(), std::vector<std::string>({
										   "Condition ' primitive->points.size() < 1 ' is true. Continuing..:",
										   "Condition ' primitive->points.size() > 4 ' is true. Continuing..:",
								   }));
		EXPECT_EQ(pixel(rt, 8, 8), black);
	}
	// One colour for all: the constant colour. Two colours for four points
	// fit nothing: drawn white.
	draw_one(make_item({ primitive(4, 1) }));
	EXPECT_EQ(pixel(rt, 8, 8), green);
	draw_one(make_item({ primitive(4, 2) }));
	EXPECT_EQ(pixel(rt, 8, 8), white);

	auto polygon = [](std::vector<int> p_indices, int p_count) {
		Item::CommandPolygon *p = memnew(Item::CommandPolygon);
		p->points.push_back(Vector2(0, 0));
		p->points.push_back(Vector2(16, 0));
		p->points.push_back(Vector2(16, 16));
		p->points.push_back(Vector2(0, 16));
		for (int i : p_indices) {
			p->indices.push_back(i);
		}
		p->count = p_count;
		p->colors.push_back(Color(0, 0, 1, 1));
		return p;
	};
	{
		ErrorCapture capture;
		draw_one(make_item({ polygon({ 0, 1, 2, 0, 2, 4 }, 6), polygon({ 0, 1, 2 }, 6) }));
		EXPECT_EQ(capture.texts(), std::vector<std::string>({
										   "A polygon index is outside its points; the polygon is not drawn.",
										   "Condition ' polygon->count < 0 || polygon->count > polygon->indices.size() ' is true. Continuing..:",
								   }));
		EXPECT_EQ(pixel(rt, 12, 4), black);
	}
	draw_one(make_item({ polygon({ 0, 1, 2, 0, 2, 3 }, 6) }));
	EXPECT_EQ(pixel(rt, 12, 4), blue);
	EXPECT_EQ(pixel(rt, 4, 12), blue);
}

TEST_F(CanvasItemsTest, MultilinesAreDrawnInChunksThatFitTheStreamBuffer) {
	struct Case {
		int colors; // 1, or one per vertex
		uint64_t draws;
	} cases[] = {
		{ 1, 2 }, // 8192 + 1808 pairs
		{ 20000, 4 }, // 2730 x 3 + 1810 pairs
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.colors);
		Item::CommandPolyLine *lines = memnew(Item::CommandPolyLine);
		lines->multiline = true;
		for (int i = 0; i < 10000; i++) {
			float y = 0.5f + (i % 64);
			lines->lines.push_back(Vector2(0, y));
			lines->lines.push_back(Vector2(128, y));
		}
		for (int i = 0; i < c.colors; i++) {
			lines->line_colors.push_back(Color(1, 0, 0, 1));
		}
		uint64_t before = storage->frame.canvas_draw_commands;
		draw_one(make_item({ lines }));
		EXPECT_EQ(storage->frame.canvas_draw_commands - before, c.draws);
		EXPECT_EQ(pixel(rt, 64, 63), red);
	}
}

TEST_F(CanvasItemsTest, BackBufferCopiesFillTheScreenTexture) {
	for (bool full : { true, false }) {
		SCOPED_TRACE(full);
		Item *first = make_item({ rect(Rect2(0, 0, 128, 64), Color(0, 1, 0, 1)) });
		Item *second = make_item({ rect(Rect2(0, 0, 4, 4), Color(1, 0, 0, 1)) });
		first->next = second;
		second->copy_back_buffer = memnew(Item::CopyBackBuffer);
		second->copy_back_buffer->full = full;
		second->copy_back_buffer->screen_rect = Rect2(0, 0, 64, 32);
		{
			ErrorCapture capture;
			draw(rt, Color(0, 0, 0, 1), first);
			EXPECT_TRUE(capture.errors.empty());
		}
		EXPECT_EQ(pixel(rt, 1, 1), red);
		EXPECT_EQ(pixel(rt, 100, 40), green);
		// The screen texture holds the target as it was before the second item.
		const RasterizerStorageGLES3::RenderTarget *target = storage->render_target_owner.getornull(rt);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, target->effects.mip_maps[0].sizes[0].fbo);
		EXPECT_EQ(read_pixel(1, 62), green);
		EXPECT_TRUE(canvas->screen_copied);
		memdelete(first);
		memdelete(second);
	}
}

} // namespace
