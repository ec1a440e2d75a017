#include "tests/drivers/gles3/scene_test_fixture.h"

#include "core/project_settings.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

typedef VisualServer VS;
typedef RasterizerSceneGLES3 Scene;
typedef RasterizerStorageGLES3 Storage;

// Counts the depth clears while it lives. Both entry points are resolved
// before the swap, so epoxy doesn't overwrite the hooks on first use.
struct DepthClearRecorder {
	static int clears; // glClear with the depth bit
	static int clear_buffers; // glClearBufferfi
	static PFNGLCLEARPROC original_clear;
	static PFNGLCLEARBUFFERFIPROC original_clear_buffer;

	static void GLAPIENTRY record_clear(GLbitfield p_mask) {
		clears += (p_mask & GL_DEPTH_BUFFER_BIT) ? 1 : 0;
		original_clear(p_mask);
	}
	static void GLAPIENTRY record_clear_buffer(GLenum p_buffer, GLint p_draw_buffer, GLfloat p_depth, GLint p_stencil) {
		clear_buffers++;
		original_clear_buffer(p_buffer, p_draw_buffer, p_depth, p_stencil);
	}
	explicit DepthClearRecorder(uint32_t p_fbo) {
		glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
		glClear(0);
		glClearBufferfi(GL_DEPTH_STENCIL, 0, 1.0, 0);
		clears = 0;
		clear_buffers = 0;
		original_clear = epoxy_glClear;
		original_clear_buffer = epoxy_glClearBufferfi;
		epoxy_glClear = record_clear;
		epoxy_glClearBufferfi = record_clear_buffer;
	}
	~DepthClearRecorder() {
		epoxy_glClear = original_clear;
		epoxy_glClearBufferfi = original_clear_buffer;
	}
};
int DepthClearRecorder::clears = 0;
int DepthClearRecorder::clear_buffers = 0;
PFNGLCLEARPROC DepthClearRecorder::original_clear = nullptr;
PFNGLCLEARBUFFERFIPROC DepthClearRecorder::original_clear_buffer = nullptr;

// sRGB encoding of a linear value, as the final conversion does it.
float to_srgb(float p_linear) {
	return p_linear < 0.0031308f ? 12.92f * p_linear : 1.055f * std::pow(p_linear, 1.0f / 2.4f) - 0.055f;
}

const float TOLERANCE = 0.005f;
const char *const UNSHADED_QUARTER = "shader_type spatial;\nrender_mode unshaded, cull_disabled;\nvoid fragment() {\n\tALBEDO = vec3(0.25);\n}\n";

#define EXPECT_COLOR_NEAR(m_got, m_r, m_g, m_b, m_a) \
	do { \
		Color got_ = (m_got); \
		EXPECT_NEAR(got_.r, (m_r), TOLERANCE); \
		EXPECT_NEAR(got_.g, (m_g), TOLERANCE); \
		EXPECT_NEAR(got_.b, (m_b), TOLERANCE); \
		EXPECT_NEAR(got_.a, (m_a), TOLERANCE); \
	} while (0)

class ScenePassTest : public SceneInstanceTest {
protected:
	static constexpr int SIZE = 16;


	void configure() override {
		ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", 64);
	}

	void TearDown() override {
		if (scene) {
			storage->frame.current_rt = nullptr;
		}
		SceneInstanceTest::TearDown();
	}

	// A 3D render target made current.
	Storage::RenderTarget *target(int p_width = SIZE, int p_height = SIZE, bool p_transparent = false, bool p_no_effects = false) {
		RID rt = own(storage->render_target_create());
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_transparent);
		storage->render_target_set_flag(rt, RasterizerStorage::RENDER_TARGET_NO_3D_EFFECTS, p_no_effects);
		storage->render_target_set_size(rt, p_width, p_height);
		Storage::RenderTarget *record = storage->render_target_owner.get(rt);
		storage->frame.current_rt = record;
		return record;
	}

	RID environment(VS::EnvironmentBG p_bg, float p_grey = 0.5, float p_exposure = 1.0) {
		RID env = scene->environment_create();
		scene_rids.push_back(env);
		scene->environment_set_background(env, p_bg);
		scene->environment_set_bg_color(env, Color(p_grey, p_grey, p_grey));
		scene->environment_set_tonemap(env, VS::ENV_TONE_MAPPER_LINEAR, p_exposure, 1.0, false, 0.05, 8.0, 0.5, 0.4);
		return env;
	}

	// A rectangle at z = -2, x from p_x0 to p_x1, over the whole height the
	// camera sees, drawn unshaded with albedo 0.25.
	void add_quad(float p_x0, float p_x1) {
		const float v[12] = { p_x0, -5, -2, p_x0, 5, -2, p_x1, 5, -2, p_x1, -5, -2 };
		add_quad_mesh(v, sizeof(v), VS::ARRAY_FORMAT_VERTEX, AABB(Vector3(p_x0, -5, -2.01), Vector3(p_x1 - p_x0, 10, 0.02)), UNSHADED_QUARTER);
	}

	// The camera at the origin looking down -Z with a 90 degree view, so
	// x = +-2 at z = -2 are the screen's edges.
	void render(RID p_env, RID p_probe = RID(), int p_face = 0) {
		CameraMatrix projection;
		projection.set_perspective(90, 1, 0.1, 100);
		scene->render_scene(Transform(), projection, false, cull.data(), cull.size(), nullptr, 0, nullptr, 0, p_env, RID(), RID(), p_probe, p_face);
	}

	static Color read(uint32_t p_fbo, int p_x, int p_y) {
		float c[4] = {};
		glBindFramebuffer(GL_READ_FRAMEBUFFER, p_fbo);
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, c);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return Color(c[0], c[1], c[2], c[3]);
	}

	static void fill(uint32_t p_fbo, const Color &p_color) {
		glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
		GLenum first = GL_COLOR_ATTACHMENT0;
		glDrawBuffers(1, &first);
		glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
		const float c[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
		glClearBufferfv(GL_COLOR, 0, c);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}
};

TEST_F(ScenePassTest, BackgroundColourRoundTrip) {
	struct Case {
		float exposure;
		bool quad;
		float expected; // final, sRGB
	};
	// 0.5 clears to linear 0.2140 and comes back; 0.25 x 2 = 0.5 linear.
	const Case cases[] = { { 1.0, false, 0.5 }, { 2.0, true, 0.7354 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.exposure);
		if (c.quad) {
			add_quad(-3, 3);
		}
		Storage::RenderTarget *rt = target();
		render(environment(VS::ENV_BG_COLOR, 0.5, c.exposure));
		EXPECT_COLOR_NEAR(read(rt->fbo, SIZE / 2, SIZE / 2), c.expected, c.expected, c.expected, 1.0);
	}
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ScenePassTest, TransparentTargetGetsOnlyTheSrgbCopy) {
	add_quad(-3, 0); // the left half
	Storage::RenderTarget *rt = target(SIZE, SIZE, true);
	render(environment(VS::ENV_BG_COLOR, 0.5, 2.0));
	// No exposure: 0.25 itself, converted; the background stays clear.
	const float quarter = to_srgb(0.25);
	EXPECT_COLOR_NEAR(read(rt->fbo, 2, SIZE / 2), quarter, quarter, quarter, 1.0);
	EXPECT_COLOR_NEAR(read(rt->fbo, SIZE - 3, SIZE / 2), 0, 0, 0, 0);
}

TEST_F(ScenePassTest, ClearColourFollowsTheBackgroundMode) {
	const float lin = Color(0.5, 0.5, 0.5).to_linear().r; // 0.2140
	struct Case {
		const char *name;
		int bg; // -1: no environment
		bool request;
		bool transparent;
		bool overdraw;
		Color expected; // the view's buffer, linear
	};
	const Color kept(0.7, 0.7, 0.7, 0.7);
	const Case cases[] = {
		{ "no environment, clear request", -1, true, false, false, Color(lin, lin, lin, 1) },
		{ "no environment, no request", -1, false, false, false, Color(0, 0, 0, 0) },
		{ "clear colour", VS::ENV_BG_CLEAR_COLOR, true, false, false, Color(lin, lin, lin, 1) },
		{ "colour", VS::ENV_BG_COLOR, true, false, false, Color(lin, lin, lin, 1) },
		{ "colour and sky", VS::ENV_BG_COLOR_SKY, false, false, false, Color(lin, lin, lin, 1) },
		{ "sky", VS::ENV_BG_SKY, true, false, false, Color(0, 0, 0, 0) },
		{ "keep", VS::ENV_BG_KEEP, true, false, false, kept },
		{ "transparent target", VS::ENV_BG_COLOR, true, true, false, Color(0, 0, 0, 0) },
		{ "overdraw", VS::ENV_BG_COLOR, true, false, true, Color(0, 0, 0, 0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Storage::RenderTarget *rt = target(SIZE, SIZE, c.transparent);
		fill(rt->buffers.fbo, kept);
		storage->frame.clear_request = c.request;
		storage->frame.clear_request_color = Color(0.5, 0.5, 0.5, 1);
		scene->set_debug_draw_mode(c.overdraw ? VS::VIEWPORT_DEBUG_DRAW_OVERDRAW : VS::VIEWPORT_DEBUG_DRAW_DISABLED);
		render(c.bg < 0 ? RID() : environment(VS::EnvironmentBG(c.bg), 0.5));
		scene->set_debug_draw_mode(VS::VIEWPORT_DEBUG_DRAW_DISABLED);
		EXPECT_COLOR_NEAR(read(rt->buffers.fbo, SIZE / 2, SIZE / 2), c.expected.r, c.expected.g, c.expected.b, c.expected.a);
		EXPECT_FALSE(storage->frame.clear_request);
	}
}

TEST_F(ScenePassTest, MultipleRenderTargetsNeedAllSixConditions) {
	struct Case {
		const char *name;
		bool env, ssao, ssr, sss, transparent, no_effects, overdraw;
		VS::EnvironmentBG bg;
		bool mrt;
	};
	const Case cases[] = {
		{ "SSAO", true, true, false, false, false, false, false, VS::ENV_BG_COLOR, true },
		{ "SSR", true, false, true, false, false, false, false, VS::ENV_BG_SKY, true },
		{ "subsurface scattering", true, false, false, true, false, false, false, VS::ENV_BG_CLEAR_COLOR, true },
		{ "no environment", false, true, true, true, false, false, false, VS::ENV_BG_COLOR, false },
		{ "no effect used", true, false, false, false, false, false, false, VS::ENV_BG_COLOR, false },
		{ "transparent target", true, true, false, false, true, false, false, VS::ENV_BG_COLOR, false },
		{ "target without 3D effects", true, true, false, false, false, true, false, VS::ENV_BG_COLOR, false },
		{ "overdraw", true, true, false, false, false, false, true, VS::ENV_BG_COLOR, false },
		{ "canvas background", true, true, false, false, false, false, false, VS::ENV_BG_CANVAS, false },
		{ "kept background", true, true, false, false, false, false, false, VS::ENV_BG_KEEP, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Storage::RenderTarget *rt = target(SIZE, SIZE, c.transparent, c.no_effects);
		RID env = environment(c.bg);
		Scene::Environment *e = scene->environment_owner.get(env);
		e->ssao_enabled = c.ssao;
		e->ssr_enabled = c.ssr;
		scene->state.used_sss = c.sss;
		scene->state.debug_draw = c.overdraw ? VS::VIEWPORT_DEBUG_DRAW_OVERDRAW : VS::VIEWPORT_DEBUG_DRAW_DISABLED;
		EXPECT_EQ(scene->_scene_bind_target(c.env ? e : nullptr, nullptr, 0), c.mrt);

		GLint bound = 0;
		glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
		EXPECT_EQ(uint32_t(bound), rt->buffers.active ? rt->buffers.fbo : rt->effects.mip_maps[0].sizes[0].fbo);
		GLint buffers[4] = {};
		for (int i = 0; i < 4; i++) {
			glGetIntegerv(GL_DRAW_BUFFER0 + i, &buffers[i]);
		}
		EXPECT_EQ(buffers[0], GL_COLOR_ATTACHMENT0);
		EXPECT_EQ(buffers[1], c.mrt ? GL_COLOR_ATTACHMENT1 : GL_NONE);
		EXPECT_EQ(buffers[2], c.mrt ? GL_COLOR_ATTACHMENT2 : GL_NONE);
		EXPECT_EQ(buffers[3], c.mrt && c.sss ? GL_COLOR_ATTACHMENT3 : GL_NONE);
	}
	scene->state.used_sss = false;
	scene->state.debug_draw = VS::VIEWPORT_DEBUG_DRAW_DISABLED;
}

TEST_F(ScenePassTest, DrawBuffersReturnToTheFirstAfterMultipleRenderTargets) {
	add_quad(-3, 3);
	Storage::RenderTarget *rt = target();
	RID env = environment(VS::ENV_BG_COLOR);
	scene->environment_set_ssr(env, true, 8, 0.15, 2.0, 0.2, false);
	render(env);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	GLint second = -1;
	glGetIntegerv(GL_DRAW_BUFFER1, &second);
	GLint first = -1;
	glGetIntegerv(GL_DRAW_BUFFER0, &first);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(first, GL_COLOR_ATTACHMENT0);
	EXPECT_EQ(second, GL_NONE);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ScenePassTest, SkyIsDrawnUnlessOverdrawOrTransparent) {
	RID panorama = own(make_texture(8, 4, VS::TEXTURE_FLAG_FILTER, [](int, int) { return Color(0.6, 0.6, 0.6); }));
	RID sky = own(storage->sky_create());
	// Set directly: a radiance map isn't needed to draw the panorama.
	storage->sky_owner.get(sky)->panorama = panorama;
	struct Case {
		const char *name;
		bool overdraw, transparent, drawn;
	};
	const Case cases[] = {
		{ "sky", false, false, true },
		{ "overdraw", true, false, false },
		{ "transparent target", false, true, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Storage::RenderTarget *rt = target(SIZE, SIZE, c.transparent);
		RID env = environment(VS::ENV_BG_SKY);
		scene->environment_set_sky(env, sky);
		scene->set_debug_draw_mode(c.overdraw ? VS::VIEWPORT_DEBUG_DRAW_OVERDRAW : VS::VIEWPORT_DEBUG_DRAW_DISABLED);
		render(env);
		scene->set_debug_draw_mode(VS::VIEWPORT_DEBUG_DRAW_DISABLED);
		const float red = read(rt->buffers.fbo, SIZE / 2, SIZE / 2).r;
		if (c.drawn) {
			EXPECT_GT(red, 0.2f);
		} else {
			EXPECT_EQ(red, 0.0f);
		}
	}
	storage->sky_owner.get(sky)->panorama = RID();
}

TEST_F(ScenePassTest, CanvasBackgroundIsCopiedInLinear) {
	Storage::RenderTarget *rt = target();
	fill(rt->fbo, Color(0.5, 0.5, 0.5, 0.3)); // the 2D canvas drawn before
	render(environment(VS::ENV_BG_CANVAS, 1.0));
	const float lin = Color(0.5, 0.5, 0.5).to_linear().r;
	EXPECT_COLOR_NEAR(read(rt->buffers.fbo, SIZE / 2, SIZE / 2), lin, lin, lin, 1.0);
}

TEST_F(ScenePassTest, DepthIsClearedOnceWithThePrePass) {
	add_quad(-3, 3);
	struct Case {
		const char *name;
		bool no_prepass;
		bool overdraw;
		int clears; // in the pre-pass
		int clear_buffers; // before the colour pass
		uint64_t passes;
	};
	const Case cases[] = {
		{ "pre-pass", false, false, 1, 0, 2 },
		{ "pre-pass disabled", true, false, 0, 1, 1 },
		{ "overdraw", false, true, 0, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Storage::RenderTarget *rt = target();
		RID env = environment(VS::ENV_BG_COLOR);
		storage->config.no_depth_prepass = c.no_prepass;
		scene->set_debug_draw_mode(c.overdraw ? VS::VIEWPORT_DEBUG_DRAW_OVERDRAW : VS::VIEWPORT_DEBUG_DRAW_DISABLED);
		const uint64_t before = scene->render_pass;
		{
			DepthClearRecorder recorder(rt->buffers.fbo);
			render(env);
			EXPECT_EQ(DepthClearRecorder::clears, c.clears);
			EXPECT_EQ(DepthClearRecorder::clear_buffers, c.clear_buffers);
		}
		EXPECT_EQ(scene->render_pass - before, c.passes);
		scene->set_debug_draw_mode(VS::VIEWPORT_DEBUG_DRAW_DISABLED);
	}
}

TEST_F(ScenePassTest, ReflectionProbeFaceGoesToTheCubeOfItsCell) {
	Storage::RenderTarget *rt = target();
	fill(rt->fbo, Color(0.9, 0.9, 0.9, 1));
	RID atlas = scene->reflection_atlas_create();
	scene_rids.push_back(atlas);
	scene->reflection_atlas_set_size(atlas, 64);
	scene->reflection_atlas_set_subdivision(atlas, 2); // cells of 32: the 64 cube
	RID probe = own(storage->reflection_probe_create());
	RID instance = scene->reflection_probe_instance_create(probe);
	scene_rids.insert(scene_rids.begin(), instance);
	RID env = environment(VS::ENV_BG_COLOR);

	{
		ErrorCapture capture;
		render(env, instance, 2);
		EXPECT_EQ(capture.last().text, "Condition ' !ref_atlas ' is true.");
	}

	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(instance, atlas));
	scene->_ensure_reflection_cubemaps(); // as the first probe pass would
	int cube = scene->_get_reflection_cubemap_index(32);
	ASSERT_EQ(scene->reflection_cubemaps[cube].size, 64);
	fill(scene->reflection_cubemaps[cube].fbo_id[2], Color(0, 0, 0, 0));
	render(env, instance, 2);
	const float lin = Color(0.5, 0.5, 0.5).to_linear().r;
	EXPECT_COLOR_NEAR(read(scene->reflection_cubemaps[cube].fbo_id[2], 32, 32), lin, lin, lin, 1.0);
	EXPECT_EQ(scene->state.scene_data.reflection_multiplier, 0.0f);
	// No post-processing: the target keeps what it had.
	EXPECT_COLOR_NEAR(read(rt->fbo, SIZE / 2, SIZE / 2), 0.9, 0.9, 0.9, 1.0);
}

TEST_F(ScenePassTest, ViewWithoutRenderTargetIsRefused) {
	storage->frame.current_rt = nullptr;
	const uint64_t before = scene->render_pass;
	ErrorCapture capture;
	render(RID());
	EXPECT_EQ(capture.last().text, "Condition ' !rt ' is true.");
	EXPECT_EQ(scene->render_pass, before + 1);
}

TEST_F(ScenePassTest, TargetsWithoutMipChainDrawIntoTheirOwnFramebuffer) {
	struct Case {
		int width, height;
		bool no_effects;
	};
	// A side of one pixel makes no chains; without effects no 3D buffers.
	const Case cases[] = { { 1, 8, true }, { 8, 1, true }, { 1, 8, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " no effects " << c.no_effects);
		Storage::RenderTarget *rt = target(c.width, c.height, false, c.no_effects);
		ASSERT_TRUE(rt->effects.mip_maps[0].sizes.empty());
		fill(rt->fbo, Color(0.9, 0.9, 0.9, 1));
		ErrorCapture capture;
		render(environment(VS::ENV_BG_COLOR));
		EXPECT_TRUE(capture.errors.empty());
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
		if (c.no_effects) {
			EXPECT_LT(read(rt->fbo, 0, 0).r, 0.6f);
		}
	}
}

} // namespace
