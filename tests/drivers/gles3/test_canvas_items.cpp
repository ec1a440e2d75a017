#include "tests/drivers/gles3/rasterizer_fixture.h"

#include "servers/visual/visual_server_raster.h"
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

// Particle systems whose records the test writes straight into the current
// buffer, drawn as instanced quads of one texture frame each.
class CanvasParticlesTest : public CanvasItemsTest {
protected:
	typedef RasterizerStorageGLES3::Particles::Record Record;
	RID particles;

	void SetUp() override {
		CanvasItemsTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		particles = storage->particles_create();
	}
	void TearDown() override {
		if (rasterizer) {
			storage->free(particles);
		}
		CanvasItemsTest::TearDown();
	}

	static Record at(const Vector2 &p_position, const Color &p_color, float p_frame = 0) {
		Record r = {};
		const float color[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
		memcpy(r.color, color, sizeof(color));
		r.custom[2] = p_frame;
		const float rows[3][4] = { { 1, 0, 0, p_position.x }, { 0, 1, 0, p_position.y }, { 0, 0, 1, 0 } };
		memcpy(r.xform_rows, rows, sizeof(rows));
		return r;
	}

	void set_records(std::initializer_list<Record> p_records) {
		std::vector<Record> records(p_records);
		storage->particles_set_amount(particles, int(records.size()));
		glBindBuffer(GL_ARRAY_BUFFER, storage->particles_owner.getornull(particles)->particle_buffers[0]);
		glBufferSubData(GL_ARRAY_BUFFER, 0, records.size() * sizeof(Record), records.data());
		glBindBuffer(GL_ARRAY_BUFFER, 0);
	}

	Item::CommandParticles *command(RID p_texture, int p_h_frames = 1, int p_v_frames = 1) {
		Item::CommandParticles *c = memnew(Item::CommandParticles);
		c->particles = particles;
		c->texture = p_texture;
		c->h_frames = p_h_frames;
		c->v_frames = p_v_frames;
		return c;
	}
};

TEST_F(CanvasParticlesTest, LifetimeOrderStartsAtTheFloorOfThePhase) {
	// Two particles on one spot: the one drawn last shows.
	RID texture = make_texture(4, 4, 0, [](int, int) { return Color(1, 1, 1, 1); });
	struct Case {
		VisualServer::ParticlesDrawOrder order;
		float phase;
		GLPixel top;
	} cases[] = {
		{ VisualServer::PARTICLES_DRAW_ORDER_INDEX, 0.5f, blue },
		{ VisualServer::PARTICLES_DRAW_ORDER_LIFETIME, 0, blue },
		{ VisualServer::PARTICLES_DRAW_ORDER_LIFETIME, 0.5f, red },
		// floor(1.98) = 1: the second particle goes first.
		{ VisualServer::PARTICLES_DRAW_ORDER_LIFETIME, 0.99f, red },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.phase);
		set_records({ at(Vector2(8, 8), Color(1, 0, 0, 1)), at(Vector2(8, 8), Color(0, 0, 1, 1)) });
		storage->particles_set_draw_order(particles, c.order);
		storage->particles_owner.getornull(particles)->phase = c.phase;
		draw_one(make_item({ command(texture) }));
		EXPECT_EQ(pixel(rt, 8, 8), c.top);
		// One frame of 4x4 texels around the particle.
		EXPECT_EQ(pixel(rt, 6, 6), c.top);
		EXPECT_EQ(pixel(rt, 10, 8), black);
	}
	storage->free(texture);
}

TEST_F(CanvasParticlesTest, FramesSplitTheTextureAndZeroFramesCountAsOne) {
	// Left half red, right half blue.
	RID texture = make_texture(4, 4, 0, [](int x, int) { return x < 2 ? Color(1, 0, 0, 1) : Color(0, 0, 1, 1); });
	struct Case {
		int h_frames, v_frames;
		float frame;
		int width;
		GLPixel first, last;
	} cases[] = {
		{ 2, 1, 0, 2, red, red },
		{ 2, 1, 0.5f, 2, blue, blue },
		{ 0, 0, 0, 4, red, blue },
		// Frames narrower than a texel are one texel wide.
		{ 8, 1, 0, 1, red, red },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.h_frames);
		set_records({ at(Vector2(20, 20), Color(1, 1, 1, 1), c.frame) });
		draw_one(make_item({ command(texture, c.h_frames, c.v_frames) }));
		// The lit span of the particle's row.
		std::vector<GLPixel> lit;
		for (int x = 12; x < 28; x++) {
			GLPixel p = pixel(rt, x, 20);
			if (!(p == black)) {
				lit.push_back(p);
			}
		}
		ASSERT_EQ(int(lit.size()), c.width);
		EXPECT_EQ(lit.front(), c.first);
		EXPECT_EQ(lit.back(), c.last);
	}
	storage->free(texture);
}

TEST_F(CanvasParticlesTest, GlobalParticlesUndoTheEmissionTransform) {
	RID texture = make_texture(2, 2, 0, [](int, int) { return Color(0, 1, 0, 1); });
	for (bool local : { true, false }) {
		SCOPED_TRACE(local);
		set_records({ at(Vector2(30, 10), Color(1, 1, 1, 1)) });
		storage->particles_set_use_local_coordinates(particles, local);
		storage->particles_set_emission_transform(particles, Transform(Basis(), Vector3(20, 0, 0)));
		Item *item = make_item({ command(texture) });
		item->final_transform = Transform2D(1, 0, 0, 1, 5, 0);
		draw_one(item);
		int x = local ? 35 : 15;
		EXPECT_EQ(pixel(rt, x, 10), green);
		EXPECT_EQ(pixel(rt, local ? 15 : 35, 10), black);
	}
	storage->free(texture);
}

TEST_F(CanvasParticlesTest, DrawingAsksForProcessingAndTheNextFrame) {
	set_records({ at(Vector2(8, 8), Color(1, 1, 1, 1)) });
	int before = VisualServerRaster::changes;
	// A rect after the particles draws with the item's own matrix again.
	Item *item = make_item({ command(RID()), rect(Rect2(40, 0, 4, 4), Color(1, 0, 0, 1)) });
	item->final_transform = Transform2D(1, 0, 0, 1, 0, 2);
	draw_one(item);
	EXPECT_EQ(VisualServerRaster::changes, before + 1);
	EXPECT_TRUE(storage->particles_owner.getornull(particles)->particle_element.in_list());
	EXPECT_EQ(pixel(rt, 41, 5), red);
	EXPECT_EQ(pixel(rt, 41, 1), black);

	RID gone = storage->particles_create();
	storage->free(gone);
	Item::CommandParticles *stale = command(RID());
	stale->particles = gone;
	ErrorCapture errors;
	draw_one(make_item({ stale, rect(Rect2(0, 0, 4, 4), Color(0, 1, 0, 1)) }));
	EXPECT_EQ(errors.texts(), std::vector<std::string>{ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null" });
	EXPECT_EQ(VisualServerRaster::changes, before + 1);
	EXPECT_EQ(pixel(rt, 1, 1), green);
}

} // namespace
