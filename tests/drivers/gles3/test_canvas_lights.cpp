#include "tests/drivers/gles3/rasterizer_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

class CanvasLightsTest : public RasterizerTest {
protected:
	void SetUp() override {
		RasterizerTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		initialize();
	}

	RasterizerCanvasGLES3::LightUBO read_block(RID p_light_internal) {
		RasterizerCanvasGLES3::LightUBO block;
		RasterizerCanvasGLES3::LightInternal *li = canvas->light_record_owner.getornull(p_light_internal);
		glBindBuffer(GL_UNIFORM_BUFFER, li->block_buffer);
		glGetBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(block), &block);
		glBindBuffer(GL_UNIFORM_BUFFER, 0);
		return block;
	}

	// A light at p_position whose texture covers the canvas square of side
	// p_size centred on it, as the viewport drawing would set it up.
	void place(RasterizerCanvas::Light &r_light, const Vector2 &p_position, float p_size) {
		r_light.xform_cache = Transform2D(1, 0, 0, 1, p_position.x, p_position.y);
		r_light.rect_cache = Rect2(-p_size / 2, -p_size / 2, p_size, p_size);
		Vector2 corner = p_position - Vector2(p_size, p_size) / 2;
		r_light.light_shader_xform = Transform2D(1 / p_size, 0, 0, 1 / p_size, -corner.x / p_size, -corner.y / p_size);
		r_light.light_shader_pos = p_position;
		r_light.radius_cache = p_size / 2;
	}
};

TEST_F(CanvasLightsTest, LightBlockFromTheLightsFields) {
	RID li = canvas->light_internal_create();
	RasterizerCanvas::Light light;
	light.light_internal = li;

	struct Case {
		VisualServer::CanvasLightMode mode;
		float radius;
		float smooth;
		int buffer;
		float outside_alpha, gradient, distance_mult, pixel_size;
	} cases[] = {
		{ VisualServer::CANVAS_LIGHT_MODE_MASK, 100, 0, 2048, 1, 10 * 0.9090909090909091f / 100, 110, 1.0f / 2048 },
		{ VisualServer::CANVAS_LIGHT_MODE_ADD, 0, 1, 2048, 0, 0, 0, 2.0f / 2048 },
		{ VisualServer::CANVAS_LIGHT_MODE_MIX, 50, 0, 256, 0, 10 * 0.9090909090909091f / 50, 55, 1.0f / 256 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mode));
		light.mode = c.mode;
		light.radius_cache = c.radius;
		light.shadow_smooth = c.smooth;
		light.shadow_buffer_size = c.buffer;
		light.shadow_gradient_length = 10;
		light.color = Color(1, 0.5f, 0.25f, 0.5f);
		light.energy = 2;
		light.height = 7;
		light.light_shader_pos = Vector2(3, 4);
		light.xform_cache = Transform2D(1, 0, 0, 1, 10, 20);
		canvas->light_internal_update(li, &light);
		RasterizerCanvasGLES3::LightUBO b = read_block(li);
		EXPECT_FLOAT_EQ(b.light_outside_alpha, c.outside_alpha);
		EXPECT_FLOAT_EQ(b.shadow_gradient, c.gradient);
		EXPECT_FLOAT_EQ(b.shadow_distance_mult, c.distance_mult);
		EXPECT_FLOAT_EQ(b.shadowpixel_size, c.pixel_size);
		EXPECT_FLOAT_EQ(b.light_color[0], 2);
		EXPECT_FLOAT_EQ(b.light_color[3], 1);
		EXPECT_FLOAT_EQ(b.light_height, 7);
		EXPECT_FLOAT_EQ(b.light_pos[0], 3);
		EXPECT_FLOAT_EQ(b.light_pos[1], 4);
		// The inverse of the light's transform, as columns.
		EXPECT_FLOAT_EQ(b.light_local_matrix[12], -10);
		EXPECT_FLOAT_EQ(b.light_local_matrix[13], -20);
		EXPECT_FLOAT_EQ(b.light_local_matrix[15], 1);
	}

	canvas->light_internal_free(li);
	{
		ErrorCapture capture;
		canvas->light_internal_update(li, &light);
		canvas->light_internal_free(li);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({
										   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
										   "Condition ' !li ' is true.",
										   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
										   "Condition ' !li ' is true.",
								   }));
	}
}

TEST_F(CanvasLightsTest, AnAddLightBrightensOnlyWithinItsTexture) {
	RID rt = make_target(64, 64);
	RasterizerCanvas::Light light;
	light.light_internal = canvas->light_internal_create();
	light.color = Color(1, 0, 0, 1);
	place(light, Vector2(32, 32), 16);
	canvas->light_internal_update(light.light_internal, &light);

	Item *item = make_item({ rect(Rect2(0, 0, 64, 64), Color(0.25f, 0.25f, 0.25f, 1)) });
	item->global_rect_cache = Rect2(0, 0, 64, 64);
	draw(rt, Color(0, 0, 0, 1), item, Color(1, 1, 1, 1), &light);
	EXPECT_TRUE(pixel(rt, 32, 32).near(GLPixel(128, 64, 64, 255))) << pixel(rt, 32, 32);
	EXPECT_TRUE(pixel(rt, 25, 25).near(GLPixel(128, 64, 64, 255))) << pixel(rt, 25, 25);
	EXPECT_TRUE(pixel(rt, 20, 32).near(GLPixel(64, 64, 64, 255))) << pixel(rt, 20, 32);
	EXPECT_TRUE(pixel(rt, 32, 45).near(GLPixel(64, 64, 64, 255))) << pixel(rt, 32, 45);

	// A light that misses the item's mask, or its z range, adds no pass.
	for (int pass = 0; pass < 2; pass++) {
		light.item_cull_mask = pass == 0 ? 2 : 1;
		light.z_min = pass == 0 ? -1024 : 5;
		Item *again = make_item({ rect(Rect2(0, 0, 64, 64), Color(0.25f, 0.25f, 0.25f, 1)) });
		again->global_rect_cache = Rect2(0, 0, 64, 64);
		draw(rt, Color(0, 0, 0, 1), again, Color(1, 1, 1, 1), &light);
		EXPECT_TRUE(pixel(rt, 32, 32).near(GLPixel(64, 64, 64, 255))) << pixel(rt, 32, 32);
		memdelete(again);
	}

	memdelete(item);
	canvas->light_internal_free(light.light_internal);
	rasterizer->set_current_render_target(RID());
	storage->free(rt);
}

class CanvasShadowMapTest : public CanvasLightsTest {
protected:
	RID buffer;
	RID occluder;
	RasterizerCanvas::LightOccluderInstance instance;

	void SetUp() override {
		CanvasLightsTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		buffer = storage->canvas_light_shadow_buffer_create(256);
		occluder = storage->canvas_light_occluder_create();
		instance.polygon_buffer = occluder;
	}
	void TearDown() override {
		if (storage) {
			storage->free(buffer);
			storage->free(occluder);
		}
		CanvasLightsTest::TearDown();
	}

	// The distance texture's red channel, row by row.
	std::vector<float> distances() {
		RasterizerStorageGLES3::CanvasLightShadow *cls = storage->canvas_light_shadow_owner.getornull(buffer);
		std::vector<float> out(cls->size * cls->height * 4);
		glBindTexture(GL_TEXTURE_2D, cls->distance);
		glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_FLOAT, out.data());
		glBindTexture(GL_TEXTURE_2D, 0);
		std::vector<float> red;
		for (size_t i = 0; i < out.size(); i += 4) {
			red.push_back(out[i]);
		}
		return red;
	}
};

TEST_F(CanvasShadowMapTest, AnEmptyListClearsToFarAndStoresBandZero) {
	CameraMatrix projection;
	canvas->canvas_light_shadow_buffer_update(buffer, Transform2D(), 1, 0.1f, 110, nullptr, &projection);
	for (float d : distances()) {
		ASSERT_EQ(d, 1.0f);
	}

	CameraMatrix expected;
	float n = 0.1f * Math::tan(Math::deg2rad(45.0));
	expected.set_frustum(-n, n, -n, n, 0.1f, 110);
	expected = expected * CameraMatrix(Transform().looking_at(Vector3(0, 1, 0), Vector3(0, 0, -1)).affine_inverse());
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 4; j++) {
			EXPECT_FLOAT_EQ(projection.columns[i][j], expected.columns[i][j]) << i << ", " << j;
		}
	}
}

TEST_F(CanvasShadowMapTest, OccludersOfOtherMasksAreNotDrawn) {
	// A square around the light's origin, seen by every band.
	PoolVector<Vector2> lines;
	const Vector2 square[4] = { Vector2(-10, -10), Vector2(10, -10), Vector2(10, 10), Vector2(-10, 10) };
	for (int i = 0; i < 4; i++) {
		lines.push_back(square[i]);
		lines.push_back(square[(i + 1) % 4]);
	}
	storage->canvas_light_occluder_set_polylines(occluder, lines);

	instance.light_mask = 2;
	canvas->canvas_light_shadow_buffer_update(buffer, Transform2D(), 1, 0.1f, 110, &instance, nullptr);
	for (float d : distances()) {
		ASSERT_EQ(d, 1.0f);
	}

	instance.light_mask = 3;
	canvas->canvas_light_shadow_buffer_update(buffer, Transform2D(), 1, 0.1f, 110, &instance, nullptr);
	std::vector<float> d = distances();
	// The middle column of every band sees the square's side 10 away: a
	// depth short of the far plane's 1.
	for (int band = 0; band < 4; band++) {
		float value = d[(band * 4 + 1) * 256 + 128];
		EXPECT_LT(value, 1.0f) << band;
		EXPECT_GT(value, 0.5f) << band;
	}
}

TEST_F(CanvasShadowMapTest, AnOccluderShadowsWhatLiesBehindIt) {
	RID rt = make_target(128, 64);
	RasterizerCanvas::Light light;
	light.light_internal = canvas->light_internal_create();
	light.color = Color(1, 0, 0, 1);
	light.shadow_buffer = buffer;
	light.shadow_buffer_size = 256;
	light.shadow_color = Color(0, 0, 0, 0);
	place(light, Vector2(64, 32), 128);

	// A wall at x = 80 from y = 16 to 48, right of the light.
	PoolVector<Vector2> lines;
	lines.push_back(Vector2(80, 16));
	lines.push_back(Vector2(80, 48));
	storage->canvas_light_occluder_set_polylines(occluder, lines);

	canvas->canvas_light_shadow_buffer_update(buffer, light.xform_cache.affine_inverse(), 1, light.radius_cache * 0.001f, light.radius_cache * 1.1f, &instance, &light.shadow_matrix_cache);
	canvas->light_internal_update(light.light_internal, &light);

	Item *item = make_item({ rect(Rect2(0, 0, 128, 64), Color(0.25f, 0.25f, 0.25f, 1)) });
	item->global_rect_cache = Rect2(0, 0, 128, 64);
	draw(rt, Color(0, 0, 0, 1), item, Color(1, 1, 1, 1), &light);
	// Behind the wall: the base colour alone; beside the light: lit.
	EXPECT_TRUE(pixel(rt, 100, 32).near(GLPixel(64, 64, 64, 255))) << pixel(rt, 100, 32);
	EXPECT_TRUE(pixel(rt, 40, 32).near(GLPixel(128, 64, 64, 255))) << pixel(rt, 40, 32);
	EXPECT_TRUE(pixel(rt, 72, 32).near(GLPixel(128, 64, 64, 255))) << pixel(rt, 72, 32);

	memdelete(item);
	canvas->light_internal_free(light.light_internal);
	rasterizer->set_current_render_target(RID());
	storage->free(rt);
}

TEST_F(CanvasShadowMapTest, AMissingShadowBufferLightsWithoutShadows) {
	RID rt = make_target(64, 64);
	RasterizerCanvas::Light light;
	light.light_internal = canvas->light_internal_create();
	light.color = Color(1, 0, 0, 1);
	// Names a buffer the storage doesn't hold.
	light.shadow_buffer = occluder;
	place(light, Vector2(32, 32), 64);
	canvas->light_internal_update(light.light_internal, &light);
	Item *item = make_item({ rect(Rect2(0, 0, 64, 64), Color(0.25f, 0.25f, 0.25f, 1)) });
	item->global_rect_cache = Rect2(0, 0, 64, 64);
	{
		ErrorCapture capture;
		draw(rt, Color(0, 0, 0, 1), item, Color(1, 1, 1, 1), &light);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null" }));
	}
	EXPECT_TRUE(pixel(rt, 32, 20).near(GLPixel(128, 64, 64, 255))) << pixel(rt, 32, 20);
	memdelete(item);
	canvas->light_internal_free(light.light_internal);
	rasterizer->set_current_render_target(RID());
	storage->free(rt);
}

} // namespace
