#include "tests/drivers/gles3/rasterizer_fixture.h"

#include "servers/visual/shader_types.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

namespace {

// Canvas items drawn with material shaders compiled by the real storage.
class CanvasMaterialsTest : public RasterizerTest {
protected:
	ShaderTypes *types = nullptr;
	RID rt;
	Vector<RID> owned;

	void SetUp() override {
		RasterizerTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		types = memnew(ShaderTypes);
		initialize();
		rt = make_target(32, 16);
	}
	void TearDown() override {
		if (rasterizer) {
			rasterizer->set_current_render_target(RID());
			for (int i = owned.size() - 1; i >= 0; i--) {
				storage->free(owned[i]);
			}
			storage->update_dirty_resources();
			storage->free(rt);
		}
		RasterizerTest::TearDown();
		if (types) {
			memdelete(types);
		}
	}

	RID material(const String &p_code) {
		RID shader = storage->shader_create();
		storage->shader_set_code(shader, p_code);
		RID m = storage->material_create();
		storage->material_set_shader(m, shader);
		owned.push_back(shader);
		owned.push_back(m);
		storage->update_dirty_resources();
		return m;
	}

	// A 32x16 item of p_color with p_material.
	Item *item(const Color &p_color, RID p_material) {
		Item *i = make_item({ rect(Rect2(0, 0, 32, 16), p_color) });
		i->material = p_material;
		return i;
	}

	GLPixel draw_one(Item *p_item, const Color &p_clear, const Color &p_modulate = Color(1, 1, 1, 1), RID p_target = RID()) {
		RID target = p_target.is_valid() ? p_target : rt;
		draw(target, p_clear, p_item, p_modulate);
		memdelete(p_item);
		return pixel(target, 8, 8);
	}
};

#define EXPECT_NEAR_PIXEL(actual, expected) EXPECT_TRUE((actual).near(expected)) << (actual) << " vs " << (expected)

TEST_F(CanvasMaterialsTest, BlendModesOfMaterialShaders) {
	// Half-transparent red over (0.4, 0.4, 0.8) on a transparent target.
	struct Case {
		const char *mode;
		GLPixel expected;
	} cases[] = {
		{ "blend_mix", GLPixel(178, 51, 102, 255) },
		{ "blend_add", GLPixel(230, 102, 204, 255) },
		{ "blend_sub", GLPixel(0, 102, 204, 191) },
		{ "blend_mul", GLPixel(102, 0, 0, 128) },
		{ "blend_premul_alpha", GLPixel(255, 51, 102, 255) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		RID m = material(String("shader_type canvas_item; render_mode ") + c.mode + ";");
		GLPixel p = draw_one(item(Color(1, 0, 0, 0.5), m), Color(0.4, 0.4, 0.8, 1));
		EXPECT_NEAR_PIXEL(p, c.expected);
	}
}

TEST_F(CanvasMaterialsTest, OpaqueTargetKeepsItsAlphaUnderEveryBlendMode) {
	RID opaque = make_target(32, 16, false);
	for (const char *mode : { "blend_mix", "blend_add", "blend_sub", "blend_mul", "blend_premul_alpha" }) {
		SCOPED_TRACE(mode);
		RID m = material(String("shader_type canvas_item; render_mode ") + mode + ";");
		GLPixel p = draw_one(item(Color(1, 0, 0, 0.5), m), Color(0.4, 0.4, 0.8, 1), Color(1, 1, 1, 1), opaque);
		EXPECT_EQ(p.a, 255);
	}
	rasterizer->set_current_render_target(RID());
	storage->free(opaque);
}

TEST_F(CanvasMaterialsTest, LightModesDecideWhetherTheCanvasModulateAndBasePassApply) {
	const Color modulate(0.5, 0.5, 0.5, 1);
	struct Case {
		const char *code;
		GLPixel expected;
	} cases[] = {
		// Shaded: the canvas modulate darkens the item.
		{ "shader_type canvas_item;", GLPixel(128, 128, 128, 255) },
		{ "shader_type canvas_item; render_mode unshaded;", GLPixel(255, 255, 255, 255) },
		// Any blend but mix is unshaded too.
		{ "shader_type canvas_item; render_mode blend_add;", GLPixel(255, 255, 255, 255) },
		// Visible only where a light draws it: here, nowhere.
		{ "shader_type canvas_item; render_mode light_only;", GLPixel(0, 0, 0, 255) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		GLPixel p = draw_one(item(Color(1, 1, 1, 1), material(c.code)), Color(0, 0, 0, 1), modulate);
		EXPECT_NEAR_PIXEL(p, c.expected);
	}
}

TEST_F(CanvasMaterialsTest, LightOnlyShowsWhereLitAndUnshadedGetsNoLightPass) {
	// A red add light whose texture covers (12..20, 4..12).
	RasterizerCanvas::Light light;
	light.light_internal = canvas->light_internal_create();
	light.color = Color(1, 0, 0, 1);
	light.xform_cache = Transform2D(1, 0, 0, 1, 16, 8);
	light.rect_cache = Rect2(-4, -4, 8, 8);
	light.light_shader_xform = Transform2D(1.0f / 8, 0, 0, 1.0f / 8, -12.0f / 8, -4.0f / 8);
	light.light_shader_pos = Vector2(16, 8);
	light.radius_cache = 4;
	canvas->light_internal_update(light.light_internal, &light);

	struct Case {
		const char *code;
		GLPixel lit, unlit;
	} cases[] = {
		{ "shader_type canvas_item; render_mode light_only;", GLPixel(64, 0, 0, 255), GLPixel(0, 0, 0, 255) },
		{ "shader_type canvas_item; render_mode unshaded;", GLPixel(64, 64, 64, 255), GLPixel(64, 64, 64, 255) },
		{ "shader_type canvas_item;", GLPixel(128, 64, 64, 255), GLPixel(64, 64, 64, 255) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		Item *i = item(Color(0.25f, 0.25f, 0.25f, 1), material(c.code));
		i->global_rect_cache = Rect2(0, 0, 32, 16);
		draw(rt, Color(0, 0, 0, 1), i, Color(1, 1, 1, 1), &light);
		memdelete(i);
		EXPECT_NEAR_PIXEL(pixel(rt, 16, 8), c.lit);
		EXPECT_NEAR_PIXEL(pixel(rt, 4, 8), c.unlit);
	}
	canvas->light_internal_free(light.light_internal);
}

TEST_F(CanvasMaterialsTest, MaterialUniformsAndTexturesReachTheShader) {
	RID m = material("shader_type canvas_item;\n"
					 "uniform vec4 tint;\n"
					 "uniform sampler2D extra : hint_black;\n"
					 "uniform sampler2D other : hint_white;\n"
					 "void fragment() { COLOR = tint + texture(extra, UV) * texture(other, UV); }\n");
	storage->material_set_param(m, "tint", Color(0, 1, 0, 1));
	storage->update_dirty_resources();
	// Without textures the hints' defaults: black times white adds nothing.
	EXPECT_EQ(draw_one(item(Color(1, 1, 1, 1), m), Color(0, 0, 0, 1)), GLPixel(0, 255, 0, 255));

	RID red = make_texture(2, 2, 0, [](int, int) { return Color(1, 0, 0, 1); });
	storage->material_set_param(m, "extra", red);
	storage->update_dirty_resources();
	EXPECT_EQ(draw_one(item(Color(1, 1, 1, 1), m), Color(0, 0, 0, 1)), GLPixel(255, 255, 0, 255));
	storage->material_set_param(m, "extra", Variant());
	storage->update_dirty_resources();
	storage->free(red);
}

TEST_F(CanvasMaterialsTest, MaterialOfTheOwnerItemIsUsed) {
	RID m = material("shader_type canvas_item; void fragment() { COLOR = vec4(0.0, 0.0, 1.0, 1.0); }");
	Item *owner = item(Color(1, 1, 1, 1), m);
	Item *child = item(Color(1, 0, 0, 1), RID());
	child->material_owner = owner;
	EXPECT_EQ(draw_one(child, Color(0, 0, 0, 1)), GLPixel(0, 0, 255, 255));
	memdelete(owner);
}

TEST_F(CanvasMaterialsTest, MaterialsThatCannotShadeTheCanvasDrawAsNone) {
	RID spatial;
	{
		// The spatial program doesn't exist in this back end yet.
		ErrorCapture quiet;
		spatial = material("shader_type spatial; void fragment() { ALBEDO = vec3(0.0, 0.0, 1.0); }");
	}
	EXPECT_EQ(draw_one(item(Color(1, 0, 0, 1), spatial), Color(0, 0, 0, 1)), GLPixel(255, 0, 0, 255));

	RID gone = storage->material_create();
	storage->free(gone);
	ErrorCapture errors;
	EXPECT_EQ(draw_one(item(Color(0, 1, 0, 1), gone), Color(0, 0, 0, 1)), GLPixel(0, 255, 0, 255));
	EXPECT_EQ(errors.texts(), std::vector<std::string>{ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null" });
}

TEST_F(CanvasMaterialsTest, ScreenReadingShadersSeeWhatWasDrawnBefore) {
	RID m = material("shader_type canvas_item; void fragment() { COLOR = texture(SCREEN_TEXTURE, SCREEN_UV); }");
	Item *first = make_item({ rect(Rect2(0, 0, 32, 16), Color(0, 1, 0, 1)) });
	Item *second = item(Color(1, 0, 0, 1), m);
	first->next = second;
	draw(rt, Color(0, 0, 0, 1), first);
	EXPECT_TRUE(canvas->screen_copied);
	EXPECT_EQ(pixel(rt, 8, 8), GLPixel(0, 255, 0, 255));
	memdelete(first);
	memdelete(second);
}

TEST_F(CanvasMaterialsTest, TimeShadersAskForTheNextFrame) {
	RID timed = material("shader_type canvas_item; void fragment() { COLOR = vec4(fract(TIME)); }");
	RID still = material("shader_type canvas_item; void fragment() { COLOR = vec4(1.0); }");
	int before = VisualServerRaster::changes;
	draw_one(item(Color(1, 1, 1, 1), still), Color(0, 0, 0, 1));
	EXPECT_EQ(VisualServerRaster::changes, before);
	draw_one(item(Color(1, 1, 1, 1), timed), Color(0, 0, 0, 1));
	EXPECT_EQ(VisualServerRaster::changes, before + 1);
}

} // namespace
