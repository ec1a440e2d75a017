#include "tests/drivers/gles3/scene_test_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Reads the conditional bits a program was last asked for, through a
// member pointer: it reaches the protected field without a cast.
struct ConditionalPeek : public ShaderGLES3 {
	static uint32_t bits(const ShaderGLES3 &p_program) {
		VersionKey ShaderGLES3::*key = &ConditionalPeek::requested_version;
		return (p_program.*key).conditional_bits;
	}
};

// Panorama regions: a band looking up, one looking down, and between them
// four stripes centred on the directions -Z, +X, +Z and -X.
const Color UP(1, 0, 0, 1);
const Color DOWN(0, 1, 0, 1);
const Color STRIPES[4] = { Color(0, 0, 1, 1), Color(1, 1, 0, 1), Color(0, 1, 1, 1), Color(1, 0, 1, 1) };
enum {
	LOOK_NEG_Z,
	LOOK_POS_X,
	LOOK_POS_Z,
	LOOK_NEG_X,
};

class SkyTest : public SceneTest {
protected:
	static constexpr int SIZE = 32;

	uint32_t fbo = 0;
	uint32_t color = 0;
	uint32_t depth = 0;
	std::vector<RID> rids;
	RID panorama;

	void set_up_scene() override {
		_make_hdr_target();
	}

	void TearDown() override {
		free_color_depth_target(fbo, color, depth);
		for (RID rid : rids) {
			storage->free(rid);
		}
		SceneTest::TearDown();
	}

	// A half-float colour target with depth, cleared to black and far depth.
	void _make_hdr_target() {
		make_color_depth_target(SIZE, GL_RGBA16F, GL_HALF_FLOAT, fbo, color, depth);
		glClearColor(0, 0, 0, 0);
		glClearDepth(1.0);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
	}

	// A sky over a new panorama of p_width x p_height texels from p_pixels.
	// The panorama is set on the record directly: building a radiance map
	// would switch sRGB decoding on before the sky is drawn.
	RID sky(int p_width, int p_height, const std::function<Color(int, int)> &p_pixels) {
		panorama = make_texture(p_width, p_height, VisualServer::TEXTURE_FLAG_FILTER, p_pixels);
		RID s = storage->sky_create();
		storage->sky_owner.get(s)->panorama = panorama;
		rids.push_back(s);
		rids.push_back(panorama);
		return s;
	}

	// The regions of the panorama above, 64 x 32 texels.
	RID direction_sky() {
		return sky(64, 32, [](int p_x, int p_y) {
			float u = (p_x + 0.5f) / 64;
			float v = (p_y + 0.5f) / 32;
			if (v < 0.25f) {
				return UP;
			}
			if (v > 0.75f) {
				return DOWN;
			}
			return STRIPES[int(std::floor(u * 4 + 0.5f)) % 4];
		});
	}

	RasterizerStorageGLES3::Sky *sky_record(RID p_sky) { return storage->sky_owner.get(p_sky); }

	// What the copy program samples from the panorama for the texel p_color.
	Color sampled(const Color &p_color) {
		RasterizerStorageGLES3::Texture *t = storage->texture_owner.get(panorama);
		if (!storage->config.srgb_decode_supported || !t->srgb) {
			return p_color;
		}
		return p_color.to_linear();
	}

	Color read(int p_x, int p_y) {
		float texel[4] = {};
		glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
		glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, texel);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return Color(texel[0], texel[1], texel[2], texel[3]);
	}

	static CameraMatrix perspective(float p_fov) {
		CameraMatrix m;
		m.set_perspective(p_fov, 1.0, 0.1, 100.0);
		return m;
	}
};

#define EXPECT_COLOR_NEAR(m_a, m_b, m_tolerance) \
	do { \
		Color a_ = (m_a); \
		Color b_ = (m_b); \
		EXPECT_NEAR(a_.r, b_.r, m_tolerance) << #m_a; \
		EXPECT_NEAR(a_.g, b_.g, m_tolerance) << #m_a; \
		EXPECT_NEAR(a_.b, b_.b, m_tolerance) << #m_a; \
	} while (0)

TEST_F(SkyTest, EnergyMultipliesTheOneColourPanorama) {
	const Color texel(0.2, 0.4, 0.6, 1);
	RID s = sky(8, 4, [&](int, int) { return texel; });
	scene->_draw_sky(sky_record(s), perspective(70), Transform(), false, 0, 2.0);

	Color expected = sampled(texel) * 2;
	const int points[][2] = { { 0, 0 }, { SIZE - 1, 0 }, { SIZE / 2, SIZE / 2 }, { 0, SIZE - 1 }, { SIZE - 1, SIZE - 1 } };
	for (const auto &p : points) {
		SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
		EXPECT_COLOR_NEAR(read(p[0], p[1]), expected, 0.005);
	}
	EXPECT_EQ(ConditionalPeek::bits(storage->copy), 0u);
}

TEST_F(SkyTest, SrgbDecodingIsSwitchedOnOncePerTexture) {
	RID s = sky(4, 4, [](int, int) { return Color(0.5, 0.5, 0.5, 1); });
	RasterizerStorageGLES3::Texture *t = storage->texture_owner.get(panorama);
	if (!storage->config.srgb_decode_supported || !t->srgb) {
		GTEST_SKIP() << "no sRGB decoding on this context";
	}
	// As a texture without the linear flag leaves it: decoding off.
	glBindTexture(GL_TEXTURE_2D, t->tex_id);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
	t->using_srgb = false;

	GLint decode = 0;
	scene->_draw_sky(sky_record(s), perspective(70), Transform(), false, 0, 1.0);
	EXPECT_TRUE(t->using_srgb);
	glBindTexture(GL_TEXTURE_2D, t->tex_id);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, &decode);
	EXPECT_EQ(decode, GL_DECODE_EXT);

	// Marked as decoding: the second draw doesn't touch the parameter.
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
	scene->_draw_sky(sky_record(s), perspective(70), Transform(), false, 0, 1.0);
	glBindTexture(GL_TEXTURE_2D, t->tex_id);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT, &decode);
	EXPECT_EQ(decode, GL_SKIP_DECODE_EXT);
	glBindTexture(GL_TEXTURE_2D, 0);
}

TEST_F(SkyTest, DirectionsFollowTheCameraAndVflipMovesOnlyThePositions) {
	struct Case {
		const char *name;
		float yaw;
		bool vflip;
		float custom_fov;
		Color centre, top, bottom;
	};
	const Case cases[] = {
		{ "forward", 0, false, 0, STRIPES[LOOK_NEG_Z], UP, DOWN },
		{ "right", float(-Math_PI / 2), false, 0, STRIPES[LOOK_POS_X], UP, DOWN },
		{ "back", float(Math_PI), false, 0, STRIPES[LOOK_POS_Z], UP, DOWN },
		{ "left", float(Math_PI / 2), false, 0, STRIPES[LOOK_NEG_X], UP, DOWN },
		{ "flipped", 0, true, 0, STRIPES[LOOK_NEG_Z], DOWN, UP },
		{ "flipped right", float(-Math_PI / 2), true, 0, STRIPES[LOOK_POS_X], DOWN, UP },
		// 60 degrees instead of 120: the top and bottom rows look 30
		// degrees up and down, inside the stripes.
		{ "custom fov", 0, false, 60, STRIPES[LOOK_NEG_Z], STRIPES[LOOK_NEG_Z], STRIPES[LOOK_NEG_Z] },
	};
	RID s = direction_sky();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
		Transform camera(Basis(Vector3(0, 1, 0), c.yaw), Vector3(5, -3, 2));
		scene->_draw_sky(sky_record(s), perspective(120), camera, c.vflip, c.custom_fov, 1.0);
		EXPECT_COLOR_NEAR(read(SIZE / 2, SIZE / 2), sampled(c.centre), 0.02);
		EXPECT_COLOR_NEAR(read(SIZE / 2, SIZE - 1), sampled(c.top), 0.02);
		EXPECT_COLOR_NEAR(read(SIZE / 2, 0), sampled(c.bottom), 0.02);
	}
}

TEST_F(SkyTest, OffAxisProjectionUnprojectsEachPixel) {
	RID s = direction_sky();
	// Every ray points 45 to 72 degrees right of the view axis.
	CameraMatrix off_axis;
	off_axis.set_frustum(0.1, 0.3, -0.1, 0.1, 0.1, 100);
	ASSERT_NE(off_axis.columns[2][0], 0);
	scene->_draw_sky(sky_record(s), off_axis, Transform(), false, 0, 1.0);
	EXPECT_COLOR_NEAR(read(SIZE / 2, SIZE / 2), sampled(STRIPES[LOOK_POS_X]), 0.02);

	// The quad keeps its plain corner coordinates.
	float verts[24] = {};
	glBindBuffer(GL_ARRAY_BUFFER, scene->state.sky_verts);
	glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof(verts), verts);
	glBindBuffer(GL_ARRAY_BUFFER, 0);
	const float uvw[4][3] = { { 0, 1, 0 }, { 1, 1, 0 }, { 1, 0, 0 }, { 0, 0, 0 } };
	for (int i = 0; i < 4; i++) {
		for (int j = 0; j < 3; j++) {
			EXPECT_EQ(verts[i * 6 + 3 + j], uvw[i][j]) << i << ", " << j;
		}
	}
	EXPECT_EQ(ConditionalPeek::bits(storage->copy), 0u);
}

TEST_F(SkyTest, MissingSkyOrPanoramaReportsAndDrawsNothing) {
	RID empty = storage->sky_create();
	rids.push_back(empty);
	struct Case {
		const char *name;
		RasterizerStorageGLES3::Sky *sky;
		std::vector<std::string> texts;
	};
	const Case cases[] = {
		{ "no sky", nullptr, { "Condition ' !p_sky ' is true." } },
		{ "no panorama", sky_record(empty), { "Condition ' !p_rid.is_valid() ' is true. returned: __null", "Condition ' !tex ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		scene->_draw_sky(c.sky, perspective(70), Transform(), false, 0, 1.0);
		EXPECT_EQ(capture.texts(), c.texts);
		EXPECT_COLOR_NEAR(read(SIZE / 2, SIZE / 2), Color(0, 0, 0), 0.0);
	}
}

TEST_F(SkyTest, TextureCopyFillsTheLowerLeftQuarterOpaque) {
	RID target = make_target(32, 32);
	RID texture = make_texture(4, 4, VisualServer::TEXTURE_FLAG_FILTER, [](int, int) { return Color(1, 0, 1, 0.5); });
	rids.push_back(texture);
	rids.push_back(target);
	rasterizer->set_current_render_target(target);
	RasterizerStorageGLES3::RenderTarget *rt = storage->render_target_owner.get(target);
	glBindFramebuffer(GL_FRAMEBUFFER, rt->fbo);
	glClearColor(0, 0, 0, 0);
	glClear(GL_COLOR_BUFFER_BIT);

	scene->_copy_texture_to_front_buffer(storage->texture_owner.get(texture)->tex_id);
	glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->fbo);
	EXPECT_EQ(read_pixel(2, 2), GLPixel(255, 0, 255, 255));
	EXPECT_EQ(read_pixel(15, 15), GLPixel(255, 0, 255, 255));
	EXPECT_EQ(read_pixel(16, 2), GLPixel(0, 0, 0, 0));
	EXPECT_EQ(read_pixel(2, 16), GLPixel(0, 0, 0, 0));
	glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
	EXPECT_EQ(ConditionalPeek::bits(storage->copy), 0u);
	rasterizer->set_current_render_target(RID());

	ErrorCapture capture;
	scene->_copy_texture_to_front_buffer(0);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !rt ' is true." });
}

} // namespace
