// The screen-space effect programs (resolve, screen-space reflections,
// subsurface scattering, the SSAO chain), each bound by hand on small float
// targets over the storage's quad and read back.

#include "drivers/gles3/shaders/resolve.glsl.gen.h"
#include "drivers/gles3/shaders/screen_space_reflection.glsl.gen.h"
#include "drivers/gles3/shaders/ssao.glsl.gen.h"
#include "drivers/gles3/shaders/ssao_blur.glsl.gen.h"
#include "drivers/gles3/shaders/ssao_minify.glsl.gen.h"
#include "drivers/gles3/shaders/subsurf_scattering.glsl.gen.h"

#include "core/math/camera_matrix.h"
#include "core/math/math_defs.h"
#include "tests/drivers/gles3/scene_test_fixture.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class EffectProgramTest : public FloatTargetTest {};

// The positive view distance of a depth-buffer value, as the programs
// compute it.
double linear_distance(double p_depth, double p_near, double p_far, bool p_orthogonal) {
	double z = p_depth * 2.0 - 1.0;
	if (p_orthogonal) {
		return (z + (p_far + p_near) / (p_far - p_near)) * (p_far - p_near) / 2.0;
	}
	return 2.0 * p_near * p_far / (p_far + p_near - z * (p_far - p_near));
}

TEST_F(EffectProgramTest, EveryConditionalAndTheCombinationsThePassesUseLink) {
	ResolveShaderGLES3 resolve;
	expect_versions_link(resolve, 1);

	typedef ScreenSpaceReflectionShaderGLES3 R;
	ScreenSpaceReflectionShaderGLES3 ssr;
	expect_versions_link(ssr, 2, { { R::REFLECT_ROUGHNESS, R::USE_ORTHOGONAL_PROJECTION } });

	typedef SubsurfScatteringShaderGLES3 S;
	SubsurfScatteringShaderGLES3 sss;
	expect_versions_link(sss, 6, { { S::USE_11_SAMPLES, S::ENABLE_STRENGTH_WEIGHTING }, { S::USE_17_SAMPLES, S::ENABLE_FOLLOW_SURFACE, S::ENABLE_STRENGTH_WEIGHTING },
										 { S::USE_25_SAMPLES, S::USE_ORTHOGONAL_PROJECTION, S::ENABLE_FOLLOW_SURFACE, S::ENABLE_STRENGTH_WEIGHTING } });

	typedef SsaoMinifyShaderGLES3 M;
	SsaoMinifyShaderGLES3 minify;
	expect_versions_link(minify, 2, { { M::MINIFY_START, M::USE_ORTHOGONAL_PROJECTION } });

	typedef SsaoShaderGLES3 A;
	SsaoShaderGLES3 ssao;
	expect_versions_link(ssao, 4, { { A::ENABLE_RADIUS2, A::USE_ORTHOGONAL_PROJECTION, A::SSAO_QUALITY_LOW },
										  { A::ENABLE_RADIUS2, A::USE_ORTHOGONAL_PROJECTION, A::SSAO_QUALITY_HIGH } });

	SsaoBlurShaderGLES3 blur;
	expect_versions_link(blur, 0);
}

TEST_F(EffectProgramTest, ResolveAddsSpecularWithReflectionsMixedByTheirAlpha) {
	ResolveShaderGLES3 resolve;
	resolve.init();
	GLuint specular = filled(4, 4, Color(0.2, 0.4, 0.6, 0.5));
	GLuint reflection = filled(4, 4, Color(1.0, 0.5, 0.0, 0.25));
	GLuint out = target(rgba(4, 4, {}));
	bind_units({ specular, reflection });

	struct Case {
		bool ssr;
		float r, g, b;
	};
	// s.rgb = mix(s.rgb, r.rgb * s.a, r.a), alpha 1.
	const Case cases[] = { { false, 0.2f, 0.4f, 0.6f }, { true, 0.275f, 0.3625f, 0.45f } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.ssr);
		resolve.set_conditional(ResolveShaderGLES3::USE_SSR, c.ssr);
		resolve.bind();
		draw(out, 4, 4);
		std::vector<float> px = read(out, 4, 4);
		EXPECT_NEAR(px[20], c.r, 0.0005);
		EXPECT_NEAR(px[21], c.g, 0.0005);
		EXPECT_NEAR(px[22], c.b, 0.0005);
		EXPECT_FLOAT_EQ(px[23], 1.0f);
	}
	resolve.unbind();
}

class SsaoMinifyTest : public EffectProgramTest {
protected:
	SsaoMinifyShaderGLES3 minify;

	// Draws a 4x4 level from p_source, clamped to p_from_size, and reads it.
	std::vector<unsigned> minify_to_4x4(GLuint p_source, int p_from_size) {
		GLuint tex = texture(GL_R16UI, 4, 4, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
		GLuint fbo = target(tex);
		minify.bind();
		minify.set_uniform(SsaoMinifyShaderGLES3::CAMERA_Z_NEAR, 0.1f);
		minify.set_uniform(SsaoMinifyShaderGLES3::CAMERA_Z_FAR, 100.0f);
		minify.set_uniform(SsaoMinifyShaderGLES3::FROM_SIZE, Vector2(p_from_size, p_from_size));
		minify.set_uniform(SsaoMinifyShaderGLES3::SOURCE_MIPMAP, int32_t(0));
		bind_units({ p_source });
		draw(fbo, 4, 4);
		// Integer targets read back as RGBA_INTEGER for certain.
		std::vector<unsigned> texels(64), out(16);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
		glReadPixels(0, 0, 4, 4, GL_RGBA_INTEGER, GL_UNSIGNED_INT, texels.data());
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		for (int i = 0; i < 16; i++) {
			out[i] = texels[i * 4];
		}
		return out;
	}

	// The source texel each output pixel keeps: a checker of the corners
	// of its 2x2 block, clamped to the source.
	static int picked(int p_x, int p_y, int p_from_size, bool p_y_axis) {
		int v = p_y_axis ? 2 * p_y + (p_x & 1) : 2 * p_x + (p_y & 1);
		return v < p_from_size - 1 ? v : p_from_size - 1;
	}
};

TEST_F(SsaoMinifyTest, FirstStepStoresLinearDistanceOverFarIn16Bits) {
	minify.init();
	std::vector<float> depths(64);
	for (int i = 0; i < 64; i++) {
		depths[i] = 0.5f + 0.49f * i / 63.0f;
	}
	GLuint source = depth(8, 8, depths);
	for (bool orthogonal : { false, true }) {
		SCOPED_TRACE(orthogonal);
		minify.set_conditional(SsaoMinifyShaderGLES3::MINIFY_START, true);
		minify.set_conditional(SsaoMinifyShaderGLES3::USE_ORTHOGONAL_PROJECTION, orthogonal);
		std::vector<unsigned> out = minify_to_4x4(source, 8);
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				float d = depths[picked(x, y, 8, true) * 8 + picked(x, y, 8, false)];
				double expected = linear_distance(d, 0.1, 100.0, orthogonal) / 100.0 * 65535.0;
				EXPECT_NEAR(out[y * 4 + x], expected, 1.5) << x << "," << y;
			}
		}
	}
	minify.unbind();
}

TEST_F(SsaoMinifyTest, LaterStepsCopyTheCheckerTexelClampedToTheSourceSize) {
	minify.init();
	std::vector<uint16_t> values(64);
	for (int i = 0; i < 64; i++) {
		values[i] = uint16_t(1000 + i);
	}
	GLuint source = texture(GL_R16UI, 8, 8, GL_RED_INTEGER, GL_UNSIGNED_SHORT, values.data());
	// A 7x7 level: the last column and row of the 4x4 output read texel 6.
	for (int from : { 8, 7 }) {
		SCOPED_TRACE(from);
		std::vector<unsigned> out = minify_to_4x4(source, from);
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				EXPECT_EQ(out[y * 4 + x], values[picked(x, y, from, true) * 8 + picked(x, y, from, false)]) << x << "," << y;
			}
		}
	}
	minify.unbind();
}

class SsaoTest : public EffectProgramTest {
protected:
	static constexpr int SIZE = 32;
	SsaoShaderGLES3 ssao;

	// The visibility of a scene whose left half lies at p_left and right
	// half at p_right (linear distances), seen through a 60-degree camera.
	std::vector<float> occlusion(float p_left, float p_right) {
		CameraMatrix p;
		p.set_perspective(60, 1, 0.1, 100);
		auto to_depth = [&](float p_distance) {
			// Inverse of the linear-distance formula.
			float n = 0.1f, f = 100.0f;
			float z = (f + n - 2.0f * n * f / p_distance) / (f - n);
			return (z + 1.0f) * 0.5f;
		};
		std::vector<float> depths(SIZE * SIZE);
		for (int y = 0; y < SIZE; y++) {
			for (int x = 0; x < SIZE; x++) {
				depths[y * SIZE + x] = to_depth(x < SIZE / 2 ? p_left : p_right);
			}
		}
		GLuint scene_depth = depth(SIZE, SIZE, depths);
		GLuint chain = texture(GL_R16UI, SIZE / 2, SIZE / 2, GL_RED_INTEGER, GL_UNSIGNED_SHORT, nullptr);
		GLuint out = target(texture(GL_R32F, SIZE, SIZE, GL_RED, GL_FLOAT, nullptr));

		const float radius = 0.5f;
		ssao.bind();
		ssao.set_uniform(SsaoShaderGLES3::CAMERA_Z_NEAR, 0.1f);
		ssao.set_uniform(SsaoShaderGLES3::CAMERA_Z_FAR, 100.0f);
		ssao.set_uniform(SsaoShaderGLES3::SCREEN_SIZE, Vector2(SIZE, SIZE));
		ssao.set_uniform(SsaoShaderGLES3::RADIUS, radius);
		ssao.set_uniform(SsaoShaderGLES3::INTENSITY_DIV_R6, 1.0f / std::pow(radius, 6.0f));
		ssao.set_uniform(SsaoShaderGLES3::PROJ_INFO, Color(-2.0f / (SIZE * p.columns[0][0]), -2.0f / (SIZE * p.columns[1][1]), 1.0f / p.columns[0][0], 1.0f / p.columns[1][1]));
		ssao.set_uniform(SsaoShaderGLES3::PROJ_SCALE, float(p.get_pixels_per_meter(SIZE)));
		ssao.set_uniform(SsaoShaderGLES3::BIAS, 0.01f);
		bind_units({ scene_depth, chain, 0 });
		draw(out, SIZE, SIZE);
		ssao.unbind();
		return read(out, SIZE, SIZE, GL_RED, 1);
	}
};

TEST_F(SsaoTest, AFlatWallIsUnoccludedAndAStepOccludesTheFarSideNearIt) {
	ssao.init();
	std::vector<float> flat = occlusion(2.2f, 2.2f);
	for (int x : { 0, 10, 20, 31 }) {
		EXPECT_NEAR(flat[16 * SIZE + x], 1.0f, 0.001f) << x;
	}
	// The near half (x < 16) stands 0.2 in front of the far half: far
	// pixels within the disk (about 10 pixels) see it, those beyond don't.
	std::vector<float> step = occlusion(2.0f, 2.2f);
	EXPECT_LT(step[16 * SIZE + 17], 0.9f);
	EXPECT_NEAR(step[16 * SIZE + 30], 1.0f, 0.001f);
	EXPECT_NEAR(step[16 * SIZE + 8], 1.0f, 0.001f);
}

class SsaoBlurTest : public EffectProgramTest {
protected:
	SsaoBlurShaderGLES3 blur;
};

TEST_F(SsaoBlurTest, BlursAlongTheAxisButNotAcrossADepthEdge) {
	blur.init();
	const int size = 16;
	// Left half near and unoccluded, right half far and fully occluded.
	std::vector<float> depths(size * size), visibility(size * size);
	for (int i = 0; i < size * size; i++) {
		bool left = i % size < size / 2;
		depths[i] = left ? 0.5f : 0.99f;
		visibility[i] = left ? 1.0f : 0.0f;
	}
	GLuint source = texture(GL_R32F, size, size, GL_RED, GL_FLOAT, visibility.data());
	GLuint scene_depth = depth(size, size, depths);
	GLuint out = target(texture(GL_R32F, size, size, GL_RED, GL_FLOAT, nullptr));

	struct Case {
		float sharpness;
		float axis_x, axis_y;
		float left_of_edge; // visibility at x = 7
	};
	// x = 7 has four taps on each side of the edge, each weighing 0.3 + g.
	// Without edge weighting the far ones pull it down; with it they weigh
	// nothing; along y every tap matches.
	const double g[] = { 0.153170, 0.144893, 0.122649, 0.092902, 0.062970 };
	const double side = 4 * 0.3 + g[1] + g[2] + g[3] + g[4];
	const double near_sum = g[0] + side;
	const Case cases[] = {
		{ 0.0f, 1, 0, float(near_sum / (near_sum + side + 0.0001)) },
		{ 1000.0f, 1, 0, float(near_sum / (near_sum + 0.0001)) },
		{ 0.0f, 0, 1, float((near_sum + side) / (near_sum + side + 0.0001)) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.sharpness);
		blur.bind();
		blur.set_uniform(SsaoBlurShaderGLES3::CAMERA_Z_NEAR, 0.1f);
		blur.set_uniform(SsaoBlurShaderGLES3::CAMERA_Z_FAR, 100.0f);
		blur.set_uniform(SsaoBlurShaderGLES3::EDGE_SHARPNESS, c.sharpness);
		blur.set_uniform(SsaoBlurShaderGLES3::FILTER_SCALE, int32_t(1));
		blur.set_uniform(SsaoBlurShaderGLES3::AXIS, Vector2(c.axis_x, c.axis_y));
		blur.set_uniform(SsaoBlurShaderGLES3::SCREEN_SIZE, Vector2(size, size));
		bind_units({ source, scene_depth, 0 });
		draw(out, size, size);
		std::vector<float> px = read(out, size, size, GL_RED, 1);
		EXPECT_NEAR(px[8 * size + 7], c.left_of_edge, 0.0005);
	}
	blur.unbind();
}

class SubsurfScatteringTest : public EffectProgramTest {
protected:
	static constexpr int SIZE = 16;
	SubsurfScatteringShaderGLES3 sss;

	// Draws one horizontal pass over p_diffuse with the scattering
	// strength's square root p_strength, in orthogonal mode so each offset
	// unit of the kernels spans one pixel.
	std::vector<float> scatter(GLuint p_diffuse, GLuint p_strength) {
		GLuint scene_depth = depth(SIZE, SIZE, std::vector<float>(SIZE * SIZE, 0.5f));
		GLuint out = target(rgba(SIZE, SIZE, {}));
		sss.set_conditional(SubsurfScatteringShaderGLES3::USE_ORTHOGONAL_PROJECTION, true);
		sss.bind();
		sss.set_uniform(SubsurfScatteringShaderGLES3::MAX_RADIUS, 3.0f / SIZE);
		sss.set_uniform(SubsurfScatteringShaderGLES3::UNIT_SIZE, 1.0f);
		sss.set_uniform(SubsurfScatteringShaderGLES3::CAMERA_Z_NEAR, 0.1f);
		sss.set_uniform(SubsurfScatteringShaderGLES3::CAMERA_Z_FAR, 100.0f);
		sss.set_uniform(SubsurfScatteringShaderGLES3::DIR, Vector2(1, 0));
		bind_units({ p_diffuse, p_strength, scene_depth });
		draw(out, SIZE, SIZE);
		sss.unbind();
		return read(out, SIZE, SIZE);
	}
};

TEST_F(SubsurfScatteringTest, EachKernelKeepsAnEvenColourAndNoStrengthLeavesThePixel) {
	sss.init();
	GLuint diffuse = filled(SIZE, SIZE, Color(0.25, 0.5, 0.75, 0.4));
	GLuint strong = filled(SIZE, SIZE, Color(1, 1, 1, 1));
	GLuint none = filled(SIZE, SIZE, Color(0, 0, 0, 0));
	for (int quality : { SubsurfScatteringShaderGLES3::USE_11_SAMPLES, SubsurfScatteringShaderGLES3::USE_17_SAMPLES, SubsurfScatteringShaderGLES3::USE_25_SAMPLES }) {
		SCOPED_TRACE(quality);
		sss.set_conditional(SubsurfScatteringShaderGLES3::Conditionals(quality), true);
		for (GLuint strength : { strong, none }) {
			std::vector<float> px = scatter(diffuse, strength);
			const float *p = &px[(8 * SIZE + 8) * 4];
			// The kernels' weights add up to one.
			EXPECT_NEAR(p[0], 0.25f, 0.0005f);
			EXPECT_NEAR(p[1], 0.5f, 0.0005f);
			EXPECT_NEAR(p[2], 0.75f, 0.0005f);
			EXPECT_FLOAT_EQ(p[3], 0.4f);
		}
		sss.set_conditional(SubsurfScatteringShaderGLES3::Conditionals(quality), false);
	}
}

TEST_F(SubsurfScatteringTest, StrengthWeightingKeepsNonScatteringNeighboursOut) {
	sss.init();
	// Red scattering surface on the left, blue without scattering on the
	// right; pixel 7 has the 11-sample kernel's three outer taps (weights
	// 0.03639, 0.0192831, 0.00471691) on the blue side.
	std::vector<float> colors, strengths;
	for (int i = 0; i < SIZE * SIZE; i++) {
		bool left = i % SIZE < SIZE / 2;
		colors.insert(colors.end(), { left ? 1.0f : 0.0f, 0.0f, left ? 0.0f : 1.0f, 1.0f });
		strengths.insert(strengths.end(), { left ? 1.0f : 0.0f, 0.0f, 0.0f, 1.0f });
	}
	GLuint diffuse = rgba(SIZE, SIZE, colors);
	GLuint strength = rgba(SIZE, SIZE, strengths);
	sss.set_conditional(SubsurfScatteringShaderGLES3::USE_11_SAMPLES, true);

	std::vector<float> plain = scatter(diffuse, strength);
	const float outer = 0.03639f + 0.0192831f + 0.00471691f;
	EXPECT_NEAR(plain[(8 * SIZE + 7) * 4 + 2], outer, 0.0005f);
	EXPECT_NEAR(plain[(8 * SIZE + 7) * 4 + 0], 1.0f - outer, 0.0005f);
	// Blue pixels do not scatter at all.
	EXPECT_NEAR(plain[(8 * SIZE + 8) * 4 + 2], 1.0f, 0.0005f);

	sss.set_conditional(SubsurfScatteringShaderGLES3::ENABLE_STRENGTH_WEIGHTING, true);
	std::vector<float> weighted = scatter(diffuse, strength);
	EXPECT_NEAR(weighted[(8 * SIZE + 7) * 4 + 0], 1.0f, 0.0005f);
	EXPECT_NEAR(weighted[(8 * SIZE + 7) * 4 + 2], 0.0f, 0.0005f);
}

class ScreenSpaceReflectionTest : public EffectProgramTest {
protected:
	static constexpr int SIZE = 32;
	ScreenSpaceReflectionShaderGLES3 ssr;
};

TEST_F(ScreenSpaceReflectionTest, AFloorReflectsTheWallBehindItAndAWallFacingTheCameraNothing) {
	ssr.init();
	// A 60-degree camera over a blue floor at y = -1 that meets a red wall
	// at z = -6; depth, normals and colour made per pixel.
	CameraMatrix p;
	p.set_perspective(60, 1, 0.1, 100);
	const float tan_half = std::tan(30.0f * float(Math_PI) / 180.0f);
	std::vector<float> depths, normals, colors;
	for (int y = 0; y < SIZE; y++) {
		for (int x = 0; x < SIZE; x++) {
			Vector3 dir(((x + 0.5f) / SIZE * 2 - 1) * tan_half, ((y + 0.5f) / SIZE * 2 - 1) * tan_half, -1);
			float floor_t = dir.y < 0 ? -1.0f / dir.y : 1e9f;
			bool floor = floor_t < 6.0f;
			float z = floor ? -floor_t : -6.0f;
			float ndc = (p.columns[2][2] * z + p.columns[3][2]) / -z;
			depths.push_back(ndc * 0.5f + 0.5f);
			normals.insert(normals.end(), { 0.5f, floor ? 1.0f : 0.5f, floor ? 0.5f : 1.0f, 0.0f });
			colors.insert(colors.end(), { floor ? 0.0f : 1.0f, 0.0f, floor ? 1.0f : 0.0f, 1.0f });
		}
	}
	GLuint color = rgba(SIZE, SIZE, colors);
	GLuint normal = rgba(SIZE, SIZE, normals);
	GLuint scene_depth = depth(SIZE, SIZE, depths);
	GLuint out = target(rgba(SIZE, SIZE, {}));

	ssr.bind();
	// The values the pass gives a half-size level of SIZE x SIZE.
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::PIXEL_SIZE, Vector2(2.0f / SIZE, 2.0f / SIZE));
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::VIEWPORT_SIZE, Vector2(SIZE, SIZE));
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::CAMERA_Z_NEAR, 0.1f);
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::CAMERA_Z_FAR, 100.0f);
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::PROJECTION, p);
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::INVERSE_PROJECTION, p.inverse());
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::FILTER_MIPMAP_LEVELS, 1.0f);
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::NUM_STEPS, int32_t(64));
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::DEPTH_TOLERANCE, 0.5f);
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::DISTANCE_FADE, 0.0f);
	ssr.set_uniform(ScreenSpaceReflectionShaderGLES3::CURVE_FADE_IN, 0.0f);
	bind_units({ color, normal, scene_depth });
	draw(out, SIZE, SIZE);
	ssr.unbind();
	std::vector<float> px = read(out, SIZE, SIZE);

	// Floor pixel (16, 4) lies at z = -2.4; its ray meets the wall near
	// y = 0.5, well inside the screen, and fades neither way.
	const float *floor_px = &px[(4 * SIZE + 16) * 4];
	EXPECT_NEAR(floor_px[0], 1.0f, 0.001f);
	EXPECT_NEAR(floor_px[2], 0.0f, 0.001f);
	EXPECT_NEAR(floor_px[3], 1.0f, 0.001f);
	// The wall's rays come back towards the camera and meet nothing.
	const float *wall_px = &px[(20 * SIZE + 20) * 4];
	EXPECT_EQ(wall_px[3], 0.0f);
	EXPECT_EQ(wall_px[0], 0.0f);
}

} // namespace

// The screen-space passes of the scene renderer, driven on a small 3D render
// target made current in the storage's frame, with its buffers filled by
// hand.
namespace {

// Reads what a program built and the uniform values a version holds, through
// member pointers to the protected fields.
struct EffectPassPeek : public ShaderGLES3 {
	static std::vector<uint32_t> built(const ShaderGLES3 &p_program) {
		HashMap<VersionKey, Version, VersionKeyHash, VersionKeyCompare> ShaderGLES3::*cache = &EffectPassPeek::version_cache;
		std::vector<uint32_t> bits;
		for (const VersionKey *k = (p_program.*cache).next(nullptr); k; k = (p_program.*cache).next(k)) {
			bits.push_back(k->conditional_bits);
		}
		return bits;
	}
	static bool has(const ShaderGLES3 &p_program, uint32_t p_bits) {
		std::vector<uint32_t> bits = built(p_program);
		return std::find(bits.begin(), bits.end(), p_bits) != bits.end();
	}
	// p_count floats of uniform p_uniform in the version with p_bits.
	static std::vector<float> uniform(ShaderGLES3 &p_program, uint32_t p_bits, int p_uniform, int p_count) {
		HashMap<VersionKey, Version, VersionKeyHash, VersionKeyCompare> ShaderGLES3::*cache = &EffectPassPeek::version_cache;
		VersionKey key;
		key.conditional_bits = p_bits;
		Version *v = (p_program.*cache).getptr(key);
		std::vector<float> out(16, -12345.0f);
		if (!v || !v->linked || v->uniform_locations[p_uniform] < 0) {
			ADD_FAILURE() << "no version " << p_bits << " with uniform " << p_uniform;
		} else {
			glGetUniformfv(v->id, v->uniform_locations[p_uniform], out.data());
		}
		out.resize(p_count);
		return out;
	}
	static std::vector<int> uniform_int(ShaderGLES3 &p_program, uint32_t p_bits, int p_uniform) {
		HashMap<VersionKey, Version, VersionKeyHash, VersionKeyCompare> ShaderGLES3::*cache = &EffectPassPeek::version_cache;
		VersionKey key;
		key.conditional_bits = p_bits;
		Version *v = (p_program.*cache).getptr(key);
		std::vector<int> out(1, -12345);
		if (v && v->linked && v->uniform_locations[p_uniform] >= 0) {
			glGetUniformiv(v->id, v->uniform_locations[p_uniform], out.data());
		}
		return out;
	}
};

uint32_t bit(int p_conditional) {
	return 1u << p_conditional;
}

class MrtPassTest : public EnvironmentPassTest {
protected:
	RID target;

	void TearDown() override {
		if (scene && target.is_valid()) {
			storage->frame.current_rt = nullptr;
			storage->free(target);
		}
		EnvironmentPassTest::TearDown();
	}

	// An opaque HDR target with 3D buffers and effects, made current.
	void make_current(int p_width, int p_height) {
		target = storage->render_target_create();
		storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_TRANSPARENT, false);
		storage->render_target_set_size(target, p_width, p_height);
		rt = storage->render_target_owner.get(target);
		ASSERT_TRUE(rt && rt->buffers.effects_active);
		storage->frame.current_rt = rt;
	}

	// Fills colour attachment p_attachment of the 3D buffers, and depth.
	void fill(int p_attachment, const Color &p_color, float p_depth = 1.0f) {
		const GLenum all[4] = { GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3 };
		glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
		glDrawBuffers(4, all);
		const float c[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
		glClearBufferfv(GL_COLOR, p_attachment, c);
		glDepthMask(GL_TRUE);
		glClearBufferfi(GL_DEPTH_STENCIL, 0, p_depth, 0);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}

	GLint filter(GLuint p_texture, GLenum p_which) {
		GLint value = 0;
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_texture);
		glGetTexParameteriv(GL_TEXTURE_2D, p_which, &value);
		glBindTexture(GL_TEXTURE_2D, 0);
		return value;
	}
};

const Color DIFFUSE(0.25, 0.5, 0.125, 1);
const Color SPECULAR(0.25, 0.125, 0.5, 1);
const Color LIT(0.5, 0.625, 0.625, 1);

TEST_F(MrtPassTest, WithoutEffectsSpecularIsAddedAndCopiedBackByResolveAndCopyAlone) {
	make_current(16, 16);
	fill(0, DIFFUSE);
	fill(1, SPECULAR);
	scene->_render_mrts(env, projection);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	expect_rgb(read(rt->effects.mip_maps[0].sizes[0].fbo, 3, 5), LIT);
	expect_rgb(read(rt->buffers.fbo, 15, 15), LIT);
	GLint draw_buffer = 0;
	glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
	glGetIntegerv(GL_DRAW_BUFFER1, &draw_buffer);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	EXPECT_EQ(draw_buffer, GL_NONE);

	EXPECT_EQ(EffectPassPeek::built(scene->state.resolve_shader), std::vector<uint32_t>{ 0 });
	EXPECT_EQ(EffectPassPeek::built(scene->state.effect_blur_shader), std::vector<uint32_t>{ bit(EffectBlurShaderGLES3::SIMPLE_COPY) });
	const ShaderGLES3 *unused[] = { &scene->state.ssao_minify_shader, &scene->state.ssao_shader, &scene->state.ssao_blur_shader,
		&scene->state.sss_shader, &scene->state.ssr_shader, &scene->state.exposure_shader, &scene->state.tonemap_shader };
	for (const ShaderGLES3 *program : unused) {
		EXPECT_TRUE(EffectPassPeek::built(*program).empty()) << program->get_shader_name().utf8().get_data();
	}
}

TEST_F(MrtPassTest, SsaoConditionalsFollowQualityAndSecondRadiusAboveOneThousandth) {
	// Low enough that the depth chain's last level is empty.
	make_current(16, 8);
	typedef SsaoShaderGLES3 S;
	struct Case {
		VisualServer::EnvironmentSSAOQuality quality;
		float radius2;
		uint32_t bits;
	};
	const Case cases[] = {
		{ VisualServer::ENV_SSAO_QUALITY_MEDIUM, 0.0f, 0 },
		{ VisualServer::ENV_SSAO_QUALITY_MEDIUM, 0.0009f, 0 },
		{ VisualServer::ENV_SSAO_QUALITY_MEDIUM, 0.001f, bit(S::ENABLE_RADIUS2) },
		{ VisualServer::ENV_SSAO_QUALITY_MEDIUM, 0.002f, bit(S::ENABLE_RADIUS2) },
		{ VisualServer::ENV_SSAO_QUALITY_LOW, 0.0f, bit(S::SSAO_QUALITY_LOW) },
		{ VisualServer::ENV_SSAO_QUALITY_HIGH, 0.5f, bit(S::SSAO_QUALITY_HIGH) | bit(S::ENABLE_RADIUS2) },
	};
	env->ssao_enabled = true;
	env->ssao_blur = VisualServer::ENV_SSAO_BLUR_DISABLED;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.radius2);
		SCOPED_TRACE(int(c.quality));
		env->ssao_quality = c.quality;
		env->ssao_radius2 = c.radius2;
		scene->state.ssao_shader.clear_caches();
		scene->_render_mrts(env, projection);
		EXPECT_EQ(EffectPassPeek::built(scene->state.ssao_shader), std::vector<uint32_t>{ c.bits });
		EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	}
}

TEST_F(MrtPassTest, SsaoProjectionInfoReadsTheStoredPositionsAndScaleIsWholePixels) {
	make_current(32, 16);
	fill(0, DIFFUSE, 0.5f);
	fill(1, Color(0, 0, 0, 0), 0.5f);
	env->ssao_enabled = true;
	env->ssao_radius = 2.0f;
	env->ssao_intensity = 3.0f;
	env->ssao_blur = VisualServer::ENV_SSAO_BLUR_2x2;
	CameraMatrix p = projection;
	// Off the usual places, so a swapped index shows.
	p.columns[0][2] = 0.25f;
	p.columns[1][2] = -0.5f;
	scene->_render_mrts(env, p);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	typedef SsaoShaderGLES3 S;
	const uint32_t bits = bit(S::SSAO_QUALITY_LOW);
	std::vector<float> info = EffectPassPeek::uniform(scene->state.ssao_shader, bits, S::PROJ_INFO, 4);
	const float m00 = p.columns[0][0], m11 = p.columns[1][1];
	EXPECT_FLOAT_EQ(info[0], -2.0f / (32 * m00));
	EXPECT_FLOAT_EQ(info[1], -2.0f / (16 * m11));
	EXPECT_FLOAT_EQ(info[2], (1.0f - 0.25f) / m00);
	EXPECT_FLOAT_EQ(info[3], (1.0f - 0.5f) / m11);
	EXPECT_FLOAT_EQ(EffectPassPeek::uniform(scene->state.ssao_shader, bits, S::PROJ_SCALE, 1)[0], float(p.get_pixels_per_meter(32)));
	EXPECT_FLOAT_EQ(EffectPassPeek::uniform(scene->state.ssao_shader, bits, S::INTENSITY_DIV_R6, 1)[0], 3.0f / 64.0f);
	EXPECT_EQ(EffectPassPeek::uniform_int(scene->state.ssao_blur_shader, 0, SsaoBlurShaderGLES3::FILTER_SCALE)[0], 2);
	// The minify chain ran once per level and the merge once.
	EXPECT_EQ(EffectPassPeek::built(scene->state.ssao_minify_shader).size(), 2u);
	EXPECT_TRUE(EffectPassPeek::has(scene->state.effect_blur_shader, bit(EffectBlurShaderGLES3::SSAO_MERGE)));
	// A flat surface facing the camera occludes nothing.
	expect_rgb(read(rt->effects.mip_maps[0].sizes[0].fbo, 8, 4), DIFFUSE, 0.01f);
}

TEST_F(MrtPassTest, SubsurfaceScatteringWithoutStrengthKeepsTheImageAndRestoresFilters) {
	make_current(16, 16);
	fill(0, DIFFUSE, 0.5f);
	fill(1, SPECULAR, 0.5f);
	fill(3, Color(0, 0, 0, 0), 0.5f);
	scene->state.used_sss = true;
	scene->_render_mrts(env, projection);
	scene->state.used_sss = false;
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	expect_rgb(read(rt->buffers.fbo, 7, 7), LIT);
	EXPECT_EQ(EffectPassPeek::built(scene->state.sss_shader).size(), 1u);
	EXPECT_EQ(filter(rt->effects.mip_maps[0].color, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
	EXPECT_EQ(filter(rt->effects.mip_maps[0].color, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(MrtPassTest, ReflectionsTraceOnTheHalfChainWithMarchAndMarginsInOneSpan) {
	make_current(32, 16);
	fill(0, DIFFUSE);
	fill(1, SPECULAR);
	fill(2, Color(0.5, 0.5, 1.0, 0.0));
	env->ssr_enabled = true;
	env->ssr_max_steps = 12;
	scene->_render_mrts(env, projection);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	typedef ScreenSpaceReflectionShaderGLES3 R;
	const uint32_t bits = bit(R::REFLECT_ROUGHNESS);
	EXPECT_EQ(EffectPassPeek::built(scene->state.ssr_shader), std::vector<uint32_t>{ bits });
	std::vector<float> pixel = EffectPassPeek::uniform(scene->state.ssr_shader, bits, R::PIXEL_SIZE, 2);
	std::vector<float> viewport = EffectPassPeek::uniform(scene->state.ssr_shader, bits, R::VIEWPORT_SIZE, 2);
	EXPECT_FLOAT_EQ(pixel[0], 2.0f / 16);
	EXPECT_FLOAT_EQ(pixel[1], 2.0f / 8);
	// Positions are screen coordinates over pixel_size.
	EXPECT_FLOAT_EQ(viewport[0], 1.0f / pixel[0]);
	EXPECT_FLOAT_EQ(viewport[1], 1.0f / pixel[1]);
	EXPECT_FLOAT_EQ(EffectPassPeek::uniform(scene->state.ssr_shader, bits, R::FILTER_MIPMAP_LEVELS, 1)[0], float(rt->effects.mip_maps[0].sizes.size()));
	EXPECT_EQ(EffectPassPeek::uniform_int(scene->state.ssr_shader, bits, R::NUM_STEPS)[0], 12);
	EXPECT_TRUE(EffectPassPeek::has(scene->state.resolve_shader, bit(ResolveShaderGLES3::USE_SSR)));
	// The reflections sampled the blurred chain.
	EXPECT_TRUE(EffectPassPeek::has(scene->state.effect_blur_shader, bit(EffectBlurShaderGLES3::GAUSSIAN_HORIZONTAL)));
	EXPECT_EQ(filter(rt->depth, GL_TEXTURE_COMPARE_MODE), GL_NONE);
}

TEST_F(MrtPassTest, ScreenTextureGetsTheBlurredLevels) {
	make_current(16, 16);
	fill(0, DIFFUSE);
	fill(1, SPECULAR);
	scene->state.used_screen_texture = true;
	scene->_render_mrts(env, projection);
	scene->state.used_screen_texture = false;

	const RT::Effects::MipMaps &full = rt->effects.mip_maps[0];
	ASSERT_EQ(full.sizes.size(), 4);
	// A flat image stays flat through every level, scaled by the horizontal
	// kernel's weights, which add up to a little over one.
	const double gain = 0.214607 + 2 * (0.189879 + 0.157305 + 0.071303);
	for (int level = 1; level < full.sizes.size(); level++) {
		SCOPED_TRACE(level);
		expect_rgb(read(full.sizes[level].fbo, 0, 0), LIT * float(std::pow(gain, level)));
	}
	expect_rgb(read(rt->buffers.fbo, 0, 0), LIT);
}

TEST_F(MrtPassTest, TargetOnePixelWideHasNoChainsAndStillGetsItsSpecular) {
	make_current(1, 8);
	ASSERT_TRUE(rt->effects.mip_maps[0].sizes.empty());
	fill(0, DIFFUSE);
	fill(1, SPECULAR);
	env->ssao_enabled = true;
	env->ssr_enabled = true;
	scene->state.used_screen_texture = true;
	scene->_render_mrts(env, projection);
	scene->state.used_screen_texture = false;
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	expect_rgb(read(rt->buffers.fbo, 0, 3), LIT);
}

TEST_F(MrtPassTest, MissingTargetOrEnvironmentIsReported) {
	make_current(8, 8);
	ErrorCapture capture;
	scene->_render_mrts(nullptr, projection);
	storage->frame.current_rt = nullptr;
	scene->_render_mrts(env, projection);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !env ' is true.", "Condition ' !rt ' is true." }));
}

} // namespace
