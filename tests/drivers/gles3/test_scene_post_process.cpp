// The post-processing programs (effect blur's Gaussian, glow, depth-of-field
// and merge modes, the exposure reduction, tone mapping), each bound by hand
// on small float targets over the storage's quad and read back.

#include "drivers/gles3/shaders/effect_blur.glsl.gen.h"
#include "drivers/gles3/shaders/exposure.glsl.gen.h"
#include "drivers/gles3/shaders/tonemap.glsl.gen.h"

#include "servers/visual/visual_server_raster.h"
#include "tests/drivers/gles3/scene_test_fixture.h"
#include "tests/support/test_os.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

class PostProcessTest : public FloatTargetTest {};

double linear_to_srgb(double p_value) {
	double v = p_value < 0.0031308 ? 12.92 * p_value : 1.055 * std::pow(p_value, 1.0 / 2.4) - 0.055;
	return std::min(std::max(v, 0.0), 1.0);
}

double smoothstep(double p_from, double p_to, double p_x) {
	double t = std::min(std::max((p_x - p_from) / (p_to - p_from), 0.0), 1.0);
	return t * t * (3.0 - 2.0 * t);
}

TEST_F(PostProcessTest, EveryConditionalAndTheCombinationsThePassesUseLink) {
	typedef EffectBlurShaderGLES3 B;
	EffectBlurShaderGLES3 blur;
	expect_versions_link(blur, 17, { { B::USE_BLUR_SECTION, B::GAUSSIAN_HORIZONTAL }, { B::GLOW_GAUSSIAN_HORIZONTAL, B::GLOW_FIRST_PASS },
										   { B::GLOW_GAUSSIAN_HORIZONTAL, B::GLOW_FIRST_PASS, B::GLOW_USE_AUTO_EXPOSURE },
										   { B::DOF_FAR_BLUR, B::DOF_QUALITY_LOW }, { B::DOF_FAR_BLUR, B::DOF_QUALITY_MEDIUM },
										   { B::DOF_FAR_BLUR, B::DOF_QUALITY_HIGH, B::USE_ORTHOGONAL_PROJECTION },
										   { B::DOF_NEAR_BLUR, B::DOF_NEAR_FIRST_TAP, B::DOF_QUALITY_LOW },
										   { B::DOF_NEAR_BLUR, B::DOF_QUALITY_MEDIUM, B::USE_ORTHOGONAL_PROJECTION },
										   { B::DOF_NEAR_BLUR, B::DOF_NEAR_FIRST_TAP, B::DOF_QUALITY_HIGH, B::DOF_NEAR_BLUR_MERGE } });

	typedef ExposureShaderGLES3 E;
	ExposureShaderGLES3 exposure;
	expect_versions_link(exposure, 3, { { E::EXPOSURE_END, E::EXPOSURE_FORCE_SET } });

	typedef TonemapShaderGLES3 T;
	TonemapShaderGLES3 tonemap;
	expect_versions_link(tonemap, 18, { { T::USE_REINDHART_TONEMAPPER, T::USE_AUTO_EXPOSURE, T::USE_GLOW_LEVEL1, T::USE_GLOW_LEVEL3, T::USE_GLOW_SCREEN, T::USE_BCS, T::USE_COLOR_CORRECTION, T::V_FLIP },
											  { T::USE_FILMIC_TONEMAPPER, T::USE_GLOW_FILTER_BICUBIC, T::USE_GLOW_LEVEL2, T::USE_GLOW_LEVEL7, T::USE_GLOW_SOFTLIGHT },
											  { T::USE_ACES_TONEMAPPER, T::USE_GLOW_FILTER_BICUBIC, T::USE_GLOW_LEVEL1, T::USE_GLOW_LEVEL2, T::USE_GLOW_LEVEL3,
													  T::USE_GLOW_LEVEL4, T::USE_GLOW_LEVEL5, T::USE_GLOW_LEVEL6, T::USE_GLOW_LEVEL7, T::USE_GLOW_REPLACE, T::USE_AUTO_EXPOSURE },
											  { T::USE_GLOW_LEVEL4, T::USE_BCS } });
}

// --- Tone mapping ---

class TonemapTest : public PostProcessTest {
protected:
	TonemapShaderGLES3 tonemap;

	// Draws a 4x4 target from p_source with the given conditionals on,
	// then turns them off again, and returns the pixel at (x, y).
	Color tonemapped(GLuint p_source, const std::vector<int> &p_conditionals, int p_x = 1, int p_y = 1) {
		GLuint out = target(rgba(4, 4, {}));
		for (int c : p_conditionals) {
			tonemap.set_conditional(TonemapShaderGLES3::Conditionals(c), true);
		}
		tonemap.bind();
		set_uniforms();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_source);
		draw(out, 4, 4);
		for (int c : p_conditionals) {
			tonemap.set_conditional(TonemapShaderGLES3::Conditionals(c), false);
		}
		std::vector<float> px = read(out, 4, 4);
		const float *p = &px[(p_y * 4 + p_x) * 4];
		return Color(p[0], p[1], p[2], p[3]);
	}

	float exposure = 1.0f;
	float white = 1.0f;
	Vector3 bcs = Vector3(1, 1, 1);
	float grey = 1.0f;
	float glow_intensity = 1.0f;

	void set_uniforms() {
		tonemap.set_uniform(TonemapShaderGLES3::EXPOSURE, exposure);
		tonemap.set_uniform(TonemapShaderGLES3::WHITE, white);
		tonemap.set_uniform(TonemapShaderGLES3::BCS, bcs);
		tonemap.set_uniform(TonemapShaderGLES3::AUTO_EXPOSURE_GREY, grey);
		tonemap.set_uniform(TonemapShaderGLES3::GLOW_INTENSITY, glow_intensity);
		tonemap.set_uniform(TonemapShaderGLES3::GLOW_TEXTURE_SIZE, Vector2(16, 16));
	}

	static void expect_color(const Color &p_got, const double p_expected[3], double p_tolerance = 0.002) {
		EXPECT_NEAR(p_got.r, p_expected[0], p_tolerance);
		EXPECT_NEAR(p_got.g, p_expected[1], p_tolerance);
		EXPECT_NEAR(p_got.b, p_expected[2], p_tolerance);
		EXPECT_FLOAT_EQ(p_got.a, 1.0f);
	}
};

double filmic(double p_x) {
	return (p_x * (0.15 * p_x + 0.10 * 0.50) + 0.20 * 0.02) / (p_x * (0.15 * p_x + 0.50) + 0.20 * 0.30) - 0.02 / 0.30;
}

TEST_F(TonemapTest, EachToneMapperFollowsItsCurveThenSrgbThenAdjustments) {
	tonemap.init();
	const double input[3] = { 0.3, 0.6, 1.2 };
	GLuint source = filled(4, 4, Color(input[0], input[1], input[2], 0.5));
	exposure = 1.5f;
	white = 4.0f;

	enum Mapper { LINEAR, REINHARD, FILMIC, ACES };
	struct Case {
		Mapper mapper;
		int conditional; // -1: none
	};
	const Case cases[] = { { LINEAR, -1 }, { REINHARD, TonemapShaderGLES3::USE_REINDHART_TONEMAPPER },
		{ FILMIC, TonemapShaderGLES3::USE_FILMIC_TONEMAPPER }, { ACES, TonemapShaderGLES3::USE_ACES_TONEMAPPER } };
	for (const Case &c : cases) {
		for (bool with_bcs : { false, true }) {
			SCOPED_TRACE(std::to_string(c.mapper) + (with_bcs ? " with BCS" : ""));
			double expected[3];
			for (int i = 0; i < 3; i++) {
				double x = input[i] * exposure;
				switch (c.mapper) {
					case LINEAR:
						break;
					case REINHARD:
						x = x * (1.0 + x / white) / (1.0 + x);
						break;
					case FILMIC:
						x = filmic(x) / filmic(white);
						break;
					case ACES:
						x = std::min(std::max(x * (2.51 * x + 0.03) / (x * (2.43 * x + 0.59) + 0.14), 0.0), 1.0);
						break;
				}
				expected[i] = linear_to_srgb(x);
			}
			std::vector<int> on;
			if (c.conditional >= 0) {
				on.push_back(c.conditional);
			}
			bcs = Vector3(1, 1, 1);
			if (with_bcs) {
				bcs = Vector3(1.1, 0.9, 0.8);
				on.push_back(TonemapShaderGLES3::USE_BCS);
				for (double &e : expected) {
					e = 0.5 + (e * bcs.x - 0.5) * bcs.y;
				}
				double grey_level = (expected[0] + expected[1] + expected[2]) * 0.33333;
				for (double &e : expected) {
					e = grey_level + (e - grey_level) * bcs.z;
				}
			}
			expect_color(tonemapped(source, on), expected);
		}
	}
	tonemap.unbind();
}

TEST_F(TonemapTest, AutoExposureFlipAndColourCorrection) {
	tonemap.init();
	// Auto exposure divides by measured / grey before the exposure.
	GLuint source = filled(4, 4, Color(0.4, 0.2, 0.1, 1));
	float measured = 0.5f;
	GLuint exposure_value = texture(GL_R32F, 1, 1, GL_RED, GL_FLOAT, &measured);
	grey = 0.25f;
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, exposure_value);
	const double halved[3] = { linear_to_srgb(0.2), linear_to_srgb(0.1), linear_to_srgb(0.05) };
	expect_color(tonemapped(source, { TonemapShaderGLES3::USE_AUTO_EXPOSURE }), halved);

	// The ramp maps each channel through its own row: red inverted, green
	// kept, blue flat.
	std::vector<float> ramp;
	for (int i = 0; i < 256; i++) {
		ramp.insert(ramp.end(), { 1.0f - i / 255.0f, i / 255.0f, 0.5f, 1.0f });
	}
	GLuint correction = rgba(256, 1, ramp);
	glActiveTexture(GL_TEXTURE3);
	glBindTexture(GL_TEXTURE_2D, correction);
	auto texel = [](double p_u) { return std::min(int(p_u * 256.0), 255) / 255.0; };
	double s[3] = { linear_to_srgb(0.4), linear_to_srgb(0.2), linear_to_srgb(0.1) };
	const double corrected[3] = { 1.0 - texel(s[0]), texel(s[1]), 0.5 };
	expect_color(tonemapped(source, { TonemapShaderGLES3::USE_COLOR_CORRECTION }), corrected);

	// V_FLIP reads the top row into the bottom one.
	std::vector<float> rows;
	for (int i = 0; i < 16; i++) {
		rows.insert(rows.end(), { i < 12 ? 0.0f : 1.0f, 0.0f, 0.0f, 1.0f });
	}
	GLuint top_red = rgba(4, 4, rows);
	EXPECT_FLOAT_EQ(tonemapped(top_red, {}, 1, 0).r, 0.0f);
	EXPECT_FLOAT_EQ(tonemapped(top_red, { TonemapShaderGLES3::V_FLIP }, 1, 0).r, 1.0f);
	tonemap.unbind();
}

TEST_F(TonemapTest, GlowLevelsAreSummedAndBlendedByMode) {
	tonemap.init();
	// A 16x16 glow chain whose level n is an even 0.1 * n.
	GLuint glow = 0;
	glGenTextures(1, &glow);
	textures.push_back(glow);
	glBindTexture(GL_TEXTURE_2D, glow);
	for (int level = 0; level <= 4; level++) {
		int size = 16 >> level;
		float v = 0.1f * level;
		std::vector<float> texels;
		for (int i = 0; i < size * size; i++) {
			texels.insert(texels.end(), { v, v, v, 1.0f });
		}
		glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA32F, size, size, 0, GL_RGBA, GL_FLOAT, texels.data());
	}
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 4);
	glActiveTexture(GL_TEXTURE2);
	glBindTexture(GL_TEXTURE_2D, glow);
	glActiveTexture(GL_TEXTURE0);

	const double base = 0.3;
	GLuint source = filled(4, 4, Color(base, base, base, 1));
	glow_intensity = 0.5f;
	typedef TonemapShaderGLES3 T;
	auto softlight = [](double c, double g) {
		g = 0.5 * g + 0.5;
		if (g <= 0.5) {
			return c - (1.0 - 2.0 * g) * c * (1.0 - c);
		}
		if (c <= 0.25) {
			return c + (2.0 * g - 1.0) * (4.0 * c * (4.0 * c + 1.0) * (c - 1.0) + 7.0 * c);
		}
		return c + (2.0 * g - 1.0) * (std::sqrt(c) - c);
	};
	const double c = linear_to_srgb(base);
	const double g2 = linear_to_srgb(0.2 * 0.5);
	const double g13 = linear_to_srgb((0.1 + 0.3) * 0.5);
	struct Case {
		const char *name;
		std::vector<int> conditionals;
		double expected;
	};
	const Case cases[] = {
		{ "level 2 additive", { T::USE_GLOW_LEVEL2 }, c + g2 },
		{ "levels 1 and 3 additive", { T::USE_GLOW_LEVEL1, T::USE_GLOW_LEVEL3 }, c + g13 },
		{ "bicubic level 2", { T::USE_GLOW_LEVEL2, T::USE_GLOW_FILTER_BICUBIC }, c + g2 },
		{ "screen", { T::USE_GLOW_LEVEL2, T::USE_GLOW_SCREEN }, c + g2 - c * g2 },
		{ "softlight", { T::USE_GLOW_LEVEL2, T::USE_GLOW_SOFTLIGHT }, softlight(c, g2) },
		{ "replace", { T::USE_GLOW_LEVEL2, T::USE_GLOW_REPLACE }, g2 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.name);
		const double expected[3] = { k.expected, k.expected, k.expected };
		expect_color(tonemapped(source, k.conditionals), expected);
	}
	tonemap.unbind();
}

// --- Exposure ---

class ExposureTest : public PostProcessTest {
protected:
	ExposureShaderGLES3 exposure;

	// One reduction pass from p_source into a new p_size square R32F level.
	std::vector<float> reduce(GLuint p_source, int p_size, const std::vector<int> &p_conditionals, GLuint *r_level = nullptr) {
		GLuint level = texture(GL_R32F, p_size, p_size, GL_RED, GL_FLOAT, nullptr);
		GLuint fbo = target(level);
		for (int c : p_conditionals) {
			exposure.set_conditional(ExposureShaderGLES3::Conditionals(c), true);
		}
		exposure.bind();
		exposure.set_uniform(ExposureShaderGLES3::SOURCE_RENDER_SIZE, source_size);
		exposure.set_uniform(ExposureShaderGLES3::TARGET_SIZE, Vector2(p_size, p_size));
		exposure.set_uniform(ExposureShaderGLES3::EXPOSURE_ADJUST, adjust);
		exposure.set_uniform(ExposureShaderGLES3::MIN_LUMINANCE, min_luminance);
		exposure.set_uniform(ExposureShaderGLES3::MAX_LUMINANCE, max_luminance);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_source);
		draw(fbo, p_size, p_size);
		for (int c : p_conditionals) {
			exposure.set_conditional(ExposureShaderGLES3::Conditionals(c), false);
		}
		if (r_level) {
			*r_level = level;
		}
		return read(fbo, p_size, p_size, GL_RED, 1);
	}

	Vector2 source_size;
	float adjust = 0.0f;
	float min_luminance = 0.0f;
	float max_luminance = 100.0f;
};

TEST_F(ExposureTest, TheChainReducesAnImageToItsAverageBrightestChannel) {
	exposure.init();
	// 27x27 texels, red the brightest channel; red runs 0..2 over the image.
	std::vector<float> image;
	double sum = 0.0;
	for (int i = 0; i < 27 * 27; i++) {
		float v = 2.0f * i / (27 * 27);
		sum += v;
		image.insert(image.end(), { v, v * 0.5f, v * 0.25f, 1.0f });
	}
	source_size = Vector2(27, 27);
	GLuint level9 = 0, level3 = 0;
	std::vector<float> first = reduce(rgba(27, 27, image), 9, { ExposureShaderGLES3::EXPOSURE_BEGIN }, &level9);
	// Each pixel of the first level averages its 3x3 block.
	for (int y : { 0, 4, 8 }) {
		for (int x : { 0, 5, 8 }) {
			double block = 0.0;
			for (int j = 0; j < 3; j++) {
				for (int i = 0; i < 3; i++) {
					block += image[((y * 3 + j) * 27 + x * 3 + i) * 4];
				}
			}
			EXPECT_NEAR(first[y * 9 + x], block / 9.0, 1e-5) << x << "," << y;
		}
	}
	reduce(level9, 3, {}, &level3);
	std::vector<float> last = reduce(level3, 1, { ExposureShaderGLES3::EXPOSURE_END, ExposureShaderGLES3::EXPOSURE_FORCE_SET });
	EXPECT_NEAR(last[0], sum / (27 * 27), 1e-5);
	exposure.unbind();
}

TEST_F(ExposureTest, ASourceSmallerThanTheTargetGivesEveryPixelATexel) {
	exposure.init();
	source_size = Vector2(2, 2);
	GLuint source = rgba(2, 2, { 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1, 4, 0, 0, 1 });
	std::vector<float> out = reduce(source, 3, { ExposureShaderGLES3::EXPOSURE_BEGIN });
	// Columns and rows read texels 0, 0, 1.
	const float expected[9] = { 1, 1, 2, 1, 1, 2, 3, 3, 4 };
	for (int i = 0; i < 9; i++) {
		EXPECT_FLOAT_EQ(out[i], expected[i]) << i;
	}
	exposure.unbind();
}

TEST_F(ExposureTest, TheLastStepEasesFromThePreviousValueUnlessForced) {
	exposure.init();
	GLuint measured = texture(GL_R32F, 3, 3, GL_RED, GL_FLOAT, std::vector<float>(9, 1.0f).data());
	float previous = 0.5f;
	GLuint prev = texture(GL_R32F, 1, 1, GL_RED, GL_FLOAT, &previous);
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, prev);
	glActiveTexture(GL_TEXTURE0);

	struct Case {
		bool force;
		float adjust, min, max;
		float expected;
	};
	const Case cases[] = {
		{ false, 0.25f, 0.0f, 10.0f, 0.625f }, // a quarter of the way
		{ false, 0.25f, 0.0f, 0.6f, 0.6f }, // clamped above
		{ false, 0.25f, 0.7f, 10.0f, 0.7f }, // clamped below
		{ false, 0.0f, 0.0f, 10.0f, 0.5f }, // no time passed
		{ true, 0.25f, 0.0f, 0.6f, 1.0f }, // set outright, unclamped
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		adjust = c.adjust;
		min_luminance = c.min;
		max_luminance = c.max;
		std::vector<float> out = c.force ? reduce(measured, 1, { ExposureShaderGLES3::EXPOSURE_END, ExposureShaderGLES3::EXPOSURE_FORCE_SET })
										 : reduce(measured, 1, { ExposureShaderGLES3::EXPOSURE_END });
		EXPECT_NEAR(out[0], c.expected, 1e-6);
	}
	exposure.unbind();
}

// --- Effect blur ---

class EffectBlurTest : public PostProcessTest {
protected:
	static constexpr int SIZE = 32;
	static constexpr int BRIGHT = 16;
	EffectBlurShaderGLES3 blur;

	// One white texel at (BRIGHT, BRIGHT) on black, alpha 0 around it.
	GLuint bright_texel() {
		std::vector<float> texels(SIZE * SIZE * 4, 0.0f);
		float *p = &texels[(BRIGHT * SIZE + BRIGHT) * 4];
		p[0] = p[1] = p[2] = p[3] = 1.0f;
		return rgba(SIZE, SIZE, texels);
	}

	std::vector<float> run(GLuint p_source, const std::vector<int> &p_conditionals, const std::function<void()> &p_uniforms) {
		GLuint out = target(rgba(SIZE, SIZE, {}));
		for (int c : p_conditionals) {
			blur.set_conditional(EffectBlurShaderGLES3::Conditionals(c), true);
		}
		blur.bind();
		blur.set_uniform(EffectBlurShaderGLES3::LOD, 0.0f);
		p_uniforms();
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, p_source);
		draw(out, SIZE, SIZE);
		for (int c : p_conditionals) {
			blur.set_conditional(EffectBlurShaderGLES3::Conditionals(c), false);
		}
		return read(out, SIZE, SIZE);
	}

	// Channel p_channel of the pixel p_offset away from the bright texel
	// along x (or y).
	static float along(const std::vector<float> &p_pixels, int p_offset, bool p_vertical, int p_channel = 0) {
		int x = BRIGHT + (p_vertical ? 0 : p_offset);
		int y = BRIGHT + (p_vertical ? p_offset : 0);
		return p_pixels[(y * SIZE + x) * 4 + p_channel];
	}
};

TEST_F(EffectBlurTest, GaussianAndGlowKernelsSpreadOneTexelByTheirWeights) {
	blur.init();
	GLuint source = bright_texel();
	typedef EffectBlurShaderGLES3 B;
	struct Case {
		int conditional;
		bool vertical;
		float pixel_size; // in texels
		float strength;
		std::vector<double> weights; // offsets 0, 1, 2, ...
	};
	// Horizontal passes step half a pixel: a pixel size of two texels
	// steps one.
	const Case cases[] = {
		{ B::GAUSSIAN_HORIZONTAL, false, 2, 1, { 0.214607, 0.189879, 0.157305, 0.071303 } },
		{ B::GAUSSIAN_VERTICAL, true, 1, 1, { 0.38774, 0.24477, 0.06136 } },
		{ B::GLOW_GAUSSIAN_HORIZONTAL, false, 2, 2, { 0.174938, 0.165569, 0.140367, 0.106595 } },
		{ B::GLOW_GAUSSIAN_VERTICAL, true, 1, 2, { 0.288713, 0.233062, 0.122581 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.conditional);
		std::vector<float> px = run(source, { c.conditional }, [&]() {
			blur.set_uniform(B::PIXEL_SIZE, Vector2(c.pixel_size / SIZE, c.pixel_size / SIZE));
			blur.set_uniform(B::GLOW_STRENGTH, c.strength);
		});
		int reach = int(c.weights.size());
		for (int offset = -reach; offset <= reach; offset++) {
			double w = std::abs(offset) < reach ? c.weights[std::abs(offset)] * c.strength : 0.0;
			EXPECT_NEAR(along(px, offset, c.vertical), w, 1e-5) << offset;
			// Nothing leaks onto the other axis.
			if (offset != 0) {
				EXPECT_EQ(along(px, offset, !c.vertical), 0.0f) << offset;
			}
		}
	}
	blur.unbind();
}

TEST_F(EffectBlurTest, FirstGlowPassKeepsWhatIsBrighterThanTheThreshold) {
	blur.init();
	GLuint source = filled(SIZE, SIZE, Color(0.5, 1.0, 0.25, 1));
	float measured = 4.0f;
	GLuint exposure_value = texture(GL_R32F, 1, 1, GL_RED, GL_FLOAT, &measured);
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, exposure_value);
	typedef EffectBlurShaderGLES3 B;
	struct Case {
		bool auto_exposure;
		float threshold, scale, bloom;
		double factor; // of the input times the exposure
	};
	// Exposure 2 makes the brightest channel 2; auto exposure (4 measured,
	// grey 2) halves it again.
	const Case cases[] = {
		{ false, 1.0f, 2.0f, 0.1f, smoothstep(1, 3, 2) },
		{ false, 3.0f, 1.0f, 0.1f, 0.1 },
		{ false, 0.5f, 1.0f, 0.1f, 1.0 },
		{ true, 0.5f, 1.0f, 0.1f, 0.5 * smoothstep(0.5, 1.5, 1.0) },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.threshold);
		std::vector<int> on = { B::GLOW_GAUSSIAN_HORIZONTAL, B::GLOW_FIRST_PASS };
		if (c.auto_exposure) {
			on.push_back(B::GLOW_USE_AUTO_EXPOSURE);
		}
		std::vector<float> px = run(source, on, [&]() {
			blur.set_uniform(B::PIXEL_SIZE, Vector2(1.0f / SIZE, 1.0f / SIZE));
			blur.set_uniform(B::GLOW_STRENGTH, 1.0f);
			blur.set_uniform(B::EXPOSURE, 2.0f);
			blur.set_uniform(B::AUTO_EXPOSURE_GREY, 2.0f);
			blur.set_uniform(B::GLOW_HDR_THRESHOLD, c.threshold);
			blur.set_uniform(B::GLOW_HDR_SCALE, c.scale);
			blur.set_uniform(B::GLOW_BLOOM, c.bloom);
		});
		EXPECT_NEAR(px[(8 * SIZE + 8) * 4 + 0], 0.5 * 2.0 * c.factor, 1e-4);
		EXPECT_NEAR(px[(8 * SIZE + 8) * 4 + 1], 1.0 * 2.0 * c.factor, 1e-4);
	}
	blur.unbind();
}

TEST_F(EffectBlurTest, DepthOfFieldKernelsWeighTapsAcrossTheBlurRange) {
	blur.init();
	GLuint source = bright_texel();
	// Everything at depth 0.99: about 9.1 from a camera with planes 0.1
	// and 100.
	GLuint scene_depth = depth(SIZE, SIZE, std::vector<float>(SIZE * SIZE, 0.99f));
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, scene_depth);
	typedef EffectBlurShaderGLES3 B;
	const std::vector<double> low = { 0.153388, 0.221461, 0.250301, 0.221461, 0.153388 };
	const std::vector<double> medium = { 0.055037, 0.072806, 0.090506, 0.105726, 0.116061, 0.119726, 0.116061, 0.105726, 0.090506, 0.072806, 0.055037 };
	const std::vector<double> high = { 0.028174, 0.032676, 0.037311, 0.041944, 0.046421, 0.050582, 0.054261, 0.057307, 0.059587, 0.060998, 0.061476,
		0.060998, 0.059587, 0.057307, 0.054261, 0.050582, 0.046421, 0.041944, 0.037311, 0.032676, 0.028174 };
	struct Case {
		const char *name;
		int mode, quality;
		float begin, end;
		const std::vector<double> *kernel; // null: the texel stays sharp
		float alpha; // at the bright texel's neighbour, -1 to skip
	};
	const Case cases[] = {
		{ "far LOW", B::DOF_FAR_BLUR, B::DOF_QUALITY_LOW, 1.0f, 2.0f, &low, -1 },
		{ "far MEDIUM", B::DOF_FAR_BLUR, B::DOF_QUALITY_MEDIUM, 1.0f, 2.0f, &medium, -1 },
		{ "far HIGH", B::DOF_FAR_BLUR, B::DOF_QUALITY_HIGH, 1.0f, 2.0f, &high, -1 },
		{ "far, all in focus", B::DOF_FAR_BLUR, B::DOF_QUALITY_LOW, 20.0f, 30.0f, nullptr, -1 },
		{ "near, all near", B::DOF_NEAR_BLUR, B::DOF_QUALITY_MEDIUM, 20.0f, 15.0f, &medium, 1.0f },
		{ "near, all far", B::DOF_NEAR_BLUR, B::DOF_QUALITY_MEDIUM, 5.0f, 3.0f, &medium, 0.0f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<int> on = { c.mode, c.quality };
		if (c.mode == B::DOF_NEAR_BLUR) {
			on.push_back(B::DOF_NEAR_FIRST_TAP);
		}
		std::vector<float> px = run(source, on, [&]() {
			blur.set_uniform(B::CAMERA_Z_NEAR, 0.1f);
			blur.set_uniform(B::CAMERA_Z_FAR, 100.0f);
			blur.set_uniform(B::DOF_BEGIN, c.begin);
			blur.set_uniform(B::DOF_END, c.end);
			blur.set_uniform(B::DOF_DIR, Vector2(1, 0));
			// One pixel a tap.
			blur.set_uniform(B::DOF_RADIUS, 1.0f / SIZE);
		});
		if (!c.kernel) {
			EXPECT_FLOAT_EQ(along(px, 0, false), 1.0f);
			EXPECT_FLOAT_EQ(along(px, 1, false), 0.0f);
			continue;
		}
		const std::vector<double> &k = *c.kernel;
		double total = 0.0;
		for (double w : k) {
			total += w;
		}
		int half = int(k.size()) / 2;
		for (int offset = -half - 1; offset <= half + 1; offset++) {
			double w = std::abs(offset) <= half ? k[half + offset] / total : 0.0;
			EXPECT_NEAR(along(px, offset, false), w, 1e-5) << offset;
		}
		if (c.alpha >= 0) {
			EXPECT_NEAR(along(px, 1, false, 3), c.alpha, 1e-5);
		}
	}
	blur.unbind();
}

TEST_F(EffectBlurTest, SsaoMergeDarkensByOcclusionWhereTheSurfaceTakesItAndCopyKeepsTexels) {
	blur.init();
	GLuint occlusion = filled(SIZE, SIZE, Color(0.25, 0, 0, 1));
	glActiveTexture(GL_TEXTURE1);
	glBindTexture(GL_TEXTURE_2D, occlusion);
	typedef EffectBlurShaderGLES3 B;
	const Color tint(0.2, 0.1, 0.0, 1.0);
	for (float affect : { 0.0f, 0.5f, 1.0f }) {
		SCOPED_TRACE(affect);
		const double color[3] = { 0.8, 0.6, 0.4 };
		GLuint source = filled(SIZE, SIZE, Color(color[0], color[1], color[2], affect));
		std::vector<float> px = run(source, { B::SSAO_MERGE }, [&]() { blur.set_uniform(B::SSAO_COLOR, tint); });
		const double tint_rgb[3] = { tint.r, tint.g, tint.b };
		for (int i = 0; i < 3; i++) {
			double occluded = color[i] * (tint_rgb[i] + (1.0 - tint_rgb[i]) * 0.25);
			EXPECT_NEAR(px[i], color[i] + (occluded - color[i]) * affect, 1e-5) << i;
		}
		EXPECT_FLOAT_EQ(px[3], 1.0f);
	}

	std::vector<float> copy = run(bright_texel(), { B::SIMPLE_COPY }, []() {});
	EXPECT_FLOAT_EQ(along(copy, 0, false), 1.0f);
	EXPECT_FLOAT_EQ(along(copy, 1, false), 0.0f);
	blur.unbind();
}

} // namespace

// The post-processing passes of the scene renderer, driven on a small 3D
// render target made current in the storage's frame, with the finished
// image filled into its 3D buffers by hand.
namespace {

// What a program built, and the uniform values a version holds, through
// member pointers to the protected fields.
struct PostPassPeek : public ShaderGLES3 {
	typedef HashMap<VersionKey, Version, VersionKeyHash, VersionKeyCompare> Cache;
	static std::vector<uint32_t> built(const ShaderGLES3 &p_program) {
		Cache ShaderGLES3::*cache = &PostPassPeek::version_cache;
		std::vector<uint32_t> bits;
		for (const VersionKey *k = (p_program.*cache).next(nullptr); k; k = (p_program.*cache).next(k)) {
			bits.push_back(k->conditional_bits);
		}
		std::sort(bits.begin(), bits.end());
		return bits;
	}
	static float uniform(ShaderGLES3 &p_program, uint32_t p_bits, int p_uniform) {
		Cache ShaderGLES3::*cache = &PostPassPeek::version_cache;
		VersionKey key;
		key.conditional_bits = p_bits;
		Version *v = (p_program.*cache).getptr(key);
		float out[16] = { -12345.0f };
		if (!v || !v->linked || v->uniform_locations[p_uniform] < 0) {
			ADD_FAILURE() << "no version " << p_bits << " with uniform " << p_uniform;
			return out[0];
		}
		glGetUniformfv(v->id, v->uniform_locations[p_uniform], out);
		return out[0];
	}
};

uint32_t bits_of(std::initializer_list<int> p_conditionals) {
	uint32_t bits = 0;
	for (int c : p_conditionals) {
		bits |= 1u << c;
	}
	return bits;
}

double to_srgb(double p_x) {
	double c = p_x < 0.0031308 ? 12.92 * p_x : 1.055 * std::pow(p_x, 1.0 / 2.4) - 0.055;
	return std::min(std::max(c, 0.0), 1.0);
}

double filmic_curve(double p_x) {
	return (p_x * (0.15 * p_x + 0.10 * 0.50) + 0.20 * 0.02) / (p_x * (0.15 * p_x + 0.50) + 0.20 * 0.30) - 0.02 / 0.30;
}

double tone_map(VisualServer::EnvironmentToneMapper p_mapper, double p_c, double p_white) {
	switch (p_mapper) {
		case VisualServer::ENV_TONE_MAPPER_REINHARDT:
			return p_c * (1 + p_c / p_white) / (1 + p_c);
		case VisualServer::ENV_TONE_MAPPER_FILMIC:
			return filmic_curve(p_c) / filmic_curve(p_white);
		case VisualServer::ENV_TONE_MAPPER_ACES:
			return std::min(std::max(p_c * (2.51 * p_c + 0.03) / (p_c * (2.43 * p_c + 0.59) + 0.14), 0.0), 1.0);
		default:
			return p_c;
	}
}

// Brightness, contrast and saturation on an sRGB colour.
Color bcs(Color p_c, const Vector3 &p_bcs) {
	p_c = p_c * p_bcs.x;
	p_c = Color(0.5, 0.5, 0.5) + (p_c - Color(0.5, 0.5, 0.5)) * p_bcs.y;
	const float grey = (p_c.r + p_c.g + p_c.b) * 0.33333f;
	return Color(grey, grey, grey) + (p_c - Color(grey, grey, grey)) * p_bcs.z;
}

class PostPassTest : public EnvironmentPassTest {
protected:
	std::vector<RID> rids;

	void TearDown() override {
		if (scene) {
			storage->frame.current_rt = nullptr;
			for (RID rid : rids) {
				storage->free(rid);
			}
		}
		EnvironmentPassTest::TearDown();
	}

	// An HDR target with 3D buffers and effects, made current.
	void make_current(int p_width, int p_height, bool p_transparent = false, bool p_vflip = false) {
		RID target = storage->render_target_create();
		rids.push_back(target);
		storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_TRANSPARENT, p_transparent);
		storage->render_target_set_flag(target, RasterizerStorage::RENDER_TARGET_VFLIP, p_vflip);
		storage->render_target_set_size(target, p_width, p_height);
		rt = storage->render_target_owner.get(target);
		ASSERT_TRUE(rt && rt->buffers.effects_active);
		storage->frame.current_rt = rt;
	}

	// The finished image: attachment 0 of the 3D buffers, rows from p_row
	// up when p_row is given.
	void fill(const Color &p_color, int p_row = 0) {
		glBindFramebuffer(GL_FRAMEBUFFER, rt->buffers.fbo);
		const GLenum first = GL_COLOR_ATTACHMENT0;
		glDrawBuffers(1, &first);
		glEnable(GL_SCISSOR_TEST);
		glScissor(0, p_row, rt->width, rt->height);
		const float c[4] = { p_color.r, p_color.g, p_color.b, p_color.a };
		glClearBufferfv(GL_COLOR, 0, c);
		glDisable(GL_SCISSOR_TEST);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}

	Color output(int p_x = 0, int p_y = 0) { return read(rt->fbo, p_x, p_y); }

	float exposure() {
		float value = -1;
		glBindFramebuffer(GL_READ_FRAMEBUFFER, rt->exposure.fbo);
		glReadPixels(0, 0, 1, 1, GL_RED, GL_FLOAT, &value);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return value;
	}
};

TEST_F(PostPassTest, ToneMappersFollowTheirFormulasThenSrgbAndBcs) {
	make_current(8, 8);
	typedef VisualServer V;
	struct Case {
		V::EnvironmentToneMapper mapper;
		float exposure, white;
		bool adjust;
	};
	const Case cases[] = {
		{ V::ENV_TONE_MAPPER_LINEAR, 1, 1, false },
		{ V::ENV_TONE_MAPPER_LINEAR, 2, 1, false },
		{ V::ENV_TONE_MAPPER_REINHARDT, 1, 4, false },
		{ V::ENV_TONE_MAPPER_FILMIC, 1.5, 6, false },
		{ V::ENV_TONE_MAPPER_ACES, 1, 1, false },
		{ V::ENV_TONE_MAPPER_LINEAR, 1, 1, true },
		{ V::ENV_TONE_MAPPER_REINHARDT, 2, 3, true },
		{ V::ENV_TONE_MAPPER_FILMIC, 1, 6, true },
		{ V::ENV_TONE_MAPPER_ACES, 0.5, 1, true },
	};
	const Color input(0.25, 0.214, 0.8, 1);
	const Vector3 adjustments(1.2, 0.8, 0.5);
	fill(input);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.adjust);
		SCOPED_TRACE(int(c.mapper));
		env->tone_mapper = c.mapper;
		env->tone_mapper_exposure = c.exposure;
		env->tone_mapper_exposure_white = c.white;
		env->adjustments_enabled = c.adjust;
		env->adjustments_brightness = adjustments.x;
		env->adjustments_contrast = adjustments.y;
		env->adjustments_saturation = adjustments.z;
		scene->_post_process(env, projection);

		const float in[3] = { input.r, input.g, input.b };
		float out[3];
		for (int i = 0; i < 3; i++) {
			out[i] = to_srgb(tone_map(c.mapper, in[i] * c.exposure, c.white));
		}
		const Color want(out[0], out[1], out[2]);
		expect_rgb(output(3, 3), c.adjust ? bcs(want, adjustments) : want);
	}
	// The background round trip and doubled exposure, by number.
	env->adjustments_enabled = false;
	env->tone_mapper = V::ENV_TONE_MAPPER_LINEAR;
	env->tone_mapper_exposure = 2;
	fill(Color(0.25, 0.2140, 0.2140, 1));
	scene->_post_process(env, projection);
	EXPECT_NEAR(output().r, 0.7354, 0.005);
	env->tone_mapper_exposure = 1;
	scene->_post_process(env, projection);
	EXPECT_NEAR(output().g, 0.5, 0.005);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PostPassTest, ColourCorrectionNeedsATextureElseOnlyBcsApplies) {
	make_current(8, 8);
	fill(Color(0.214, 0.05, 0.6, 1));
	env->adjustments_enabled = true;
	env->adjustments_brightness = 0.9;
	env->adjustments_contrast = 1.1;
	env->adjustments_saturation = 0.7;
	env->color_correction = env_rid;
	{
		ErrorCapture capture;
		scene->_post_process(env, projection);
		EXPECT_TRUE(capture.empty());
	}
	typedef TonemapShaderGLES3 T;
	EXPECT_EQ(PostPassPeek::built(scene->state.tonemap_shader), std::vector<uint32_t>{ bits_of({ T::USE_BCS }) });
	const Color srgb(to_srgb(0.214), to_srgb(0.05), to_srgb(0.6));
	expect_rgb(output(), bcs(srgb, Vector3(0.9, 1.1, 0.7)));

	RID ramp = make_texture(16, 1, 0, [](int, int) { return Color(0.25, 0.5, 0.75, 1); });
	rids.push_back(ramp);
	env->color_correction = ramp;
	scene->_post_process(env, projection);
	// Whatever the lookup, the ramp answers its one colour, as stored.
	const Color stored = Color(0.25, 0.5, 0.75).to_linear();
	expect_rgb(output(), stored, 0.01f);
	EXPECT_EQ(PostPassPeek::built(scene->state.tonemap_shader).back(), bits_of({ T::USE_BCS, T::USE_COLOR_CORRECTION }));
}

TEST_F(PostPassTest, WithoutEnvironmentOrOnTransparentTargetsOnlyTheSrgbCopyRuns) {
	make_current(8, 8, false, true);
	fill(Color(0.214, 0.214, 0.214, 0.5));
	fill(Color(1, 0, 0, 0.5), 4); // the top half red
	scene->_post_process(nullptr, projection);
	// Flipped: the red top half lands at the bottom; alpha is dropped.
	expect_rgb(output(0, 0), Color(1, 0, 0));
	expect_rgb(output(0, 7), Color(0.5, 0.5, 0.5));
	EXPECT_FLOAT_EQ(output(0, 7).a, 1.0f);

	make_current(8, 8, true);
	fill(Color(0.214, 0.214, 0.214, 0.5));
	env->auto_exposure = true;
	env->glow_enabled = true;
	env->tone_mapper_exposure = 4;
	scene->_post_process(env, projection);
	expect_rgb(output(0, 0), Color(0.5, 0.5, 0.5));
	EXPECT_NEAR(output(0, 0).a, 0.5f, 0.005f);
	EXPECT_TRUE(PostPassPeek::built(scene->state.tonemap_shader).empty());
	EXPECT_TRUE(PostPassPeek::built(scene->state.exposure_shader).empty());
	EXPECT_TRUE(PostPassPeek::built(scene->state.effect_blur_shader).empty());
}

TEST_F(PostPassTest, DepthOfFieldRadiusIsAmountSquaredOverTheQualityKernel) {
	make_current(16, 16);
	const Color input(0.3, 0.6, 0.1, 1);
	fill(input);
	typedef EffectBlurShaderGLES3 B;
	typedef VisualServer V;
	struct Case {
		V::EnvironmentDOFBlurQuality quality;
		int conditional;
		float radius;
	};
	const Case cases[] = {
		{ V::ENV_DOF_BLUR_QUALITY_LOW, B::DOF_QUALITY_LOW, 0.01f },
		{ V::ENV_DOF_BLUR_QUALITY_MEDIUM, B::DOF_QUALITY_MEDIUM, 0.004f },
		{ V::ENV_DOF_BLUR_QUALITY_HIGH, B::DOF_QUALITY_HIGH, 0.002f },
		// Stored by the setters as given; the passes use the last kernel.
		{ V::EnvironmentDOFBlurQuality(3), B::DOF_QUALITY_HIGH, 0.002f },
	};
	env->dof_blur_far_enabled = true;
	env->dof_blur_near_enabled = true;
	env->dof_blur_far_amount = 0.2f;
	env->dof_blur_near_amount = 0.2f;
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.quality));
		env->dof_blur_far_quality = c.quality;
		env->dof_blur_near_quality = c.quality;
		scene->_post_process(env, projection);
		EXPECT_FLOAT_EQ(PostPassPeek::uniform(scene->state.effect_blur_shader, bits_of({ c.conditional, B::DOF_FAR_BLUR }), B::DOF_RADIUS), c.radius);
		EXPECT_FLOAT_EQ(PostPassPeek::uniform(scene->state.effect_blur_shader, bits_of({ c.conditional, B::DOF_NEAR_BLUR }), B::DOF_RADIUS), c.radius);
		// Everything lies at the far plane: blurred far, and flat it stays.
		expect_rgb(output(5, 5), Color(to_srgb(input.r), to_srgb(input.g), to_srgb(input.b)));
	}
	GLint mag = 0, min = 0;
	glBindTexture(GL_TEXTURE_2D, rt->effects.mip_maps[0].color);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &mag);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &min);
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(mag, GL_LINEAR);
	EXPECT_EQ(min, GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(PostPassTest, GlowLevelsBeyondTheHalfChainUseItsLastLevel) {
	struct Case {
		int flags, chain, mask;
	};
	const Case cases[] = {
		{ (1 << 2) | (1 << 4), 3, 1 << 2 },
		{ (1 << 2) | (1 << 4), 5, (1 << 2) | (1 << 4) },
		{ 0x7f, 2, 3 },
		{ 1, 1, 1 },
		{ 0, 3, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.flags);
		EXPECT_EQ(RasterizerSceneGLES3::_glow_level_mask(c.flags, c.chain), c.mask);
	}

	make_current(16, 16);
	ASSERT_EQ(rt->effects.mip_maps[1].sizes.size(), 3);
	fill(Color(0.5, 0.5, 0.5, 1));
	env->glow_enabled = true;
	env->glow_levels = (1 << 2) | (1 << 4);
	env->glow_blend_mode = VisualServer::GLOW_BLEND_MODE_ADDITIVE;
	scene->_post_process(env, projection);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	typedef TonemapShaderGLES3 T;
	typedef EffectBlurShaderGLES3 B;
	EXPECT_EQ(PostPassPeek::built(scene->state.tonemap_shader), std::vector<uint32_t>{ bits_of({ T::USE_GLOW_LEVEL3 }) });
	// Levels 0 to 2 ran; the first one with the bright-pass.
	EXPECT_EQ(PostPassPeek::built(scene->state.effect_blur_shader),
			(std::vector<uint32_t>{ bits_of({ B::GLOW_GAUSSIAN_HORIZONTAL }), bits_of({ B::GLOW_FIRST_PASS, B::GLOW_GAUSSIAN_HORIZONTAL }), bits_of({ B::GLOW_GAUSSIAN_VERTICAL }) }));
	EXPECT_FLOAT_EQ(PostPassPeek::uniform(scene->state.effect_blur_shader, bits_of({ B::GLOW_GAUSSIAN_VERTICAL }), B::LOD), 2.0f);
	// A grey below the threshold adds no glow.
	expect_rgb(output(8, 8), Color(to_srgb(0.5), to_srgb(0.5), to_srgb(0.5)));

	env->glow_levels = 0;
	scene->state.tonemap_shader.clear_caches();
	scene->_post_process(env, projection);
	EXPECT_EQ(PostPassPeek::built(scene->state.tonemap_shader), std::vector<uint32_t>{ 0 });
}

TEST_F(PostPassTest, GlowBrightPassIsBlendedOverTheToneMappedImage) {
	make_current(16, 16);
	fill(Color(1.5, 1.5, 1.5, 1));
	env->tone_mapper_exposure = 0.25;
	env->glow_enabled = true;
	env->glow_levels = 1 << 0;
	env->glow_intensity = 0.8;
	env->glow_strength = 1.0;
	env->glow_hdr_bleed_threshold = 0.0;
	env->glow_hdr_bleed_scale = 0.1;
	env->glow_blend_mode = VisualServer::GLOW_BLEND_MODE_SCREEN;
	scene->_post_process(env, projection);

	// The horizontal kernel's weights add up to a little over one, the
	// vertical one's to one; the bright pass keeps all (luminance > 0.1).
	const double horizontal = 0.214607 + 2 * (0.189879 + 0.157305 + 0.071303);
	const double c = to_srgb(1.5 * 0.25);
	const double g = to_srgb(1.5 * horizontal * 0.25 * 0.8);
	EXPECT_NEAR(output(8, 8).r, c + g - c * g, 0.005);
}

TEST_F(PostPassTest, AutoExposureSetsFirstThenEasesBySpeedAndSnapsAfterAPause) {
	make_current(16, 16);
	env->auto_exposure = true;
	env->auto_exposure_speed = 0.5;
	env->auto_exposure_grey = 0.4;
	env->auto_exposure_min = 0.05;
	env->auto_exposure_max = 8;
	const int changes = VisualServerRaster::changes;
	uint64_t tick = 5000000;

	// Values pass through the half-float image: compare to 1e-3.
	TestOS::get()->set_ticks_usec(tick);
	fill(Color(0.3, 0.6, 0.2, 1));
	scene->_post_process(env, projection);
	EXPECT_NEAR(exposure(), 0.6f, 1e-3);
	EXPECT_EQ(rt->last_exposure_tick, tick);
	// The image divided by exposure / grey: 0.6 becomes 0.4.
	EXPECT_NEAR(output().g, to_srgb(0.4), 0.005);

	struct Step {
		uint64_t elapsed;
		bool snaps;
	};
	const Step steps[] = { { 16666, false }, { 16666, false }, { 1000000, false }, { 1000001, true }, { 2000000, true } };
	fill(Color(0.2, 0.1, 0.1, 1));
	std::vector<float> values = { exposure() };
	for (const Step &s : steps) {
		tick += s.elapsed;
		TestOS::get()->set_ticks_usec(tick);
		scene->_post_process(env, projection);
		values.push_back(exposure());
	}
	// The last step snapped to the measured value; the others eased to it.
	const double measured = values.back();
	EXPECT_NEAR(measured, 0.2, 1e-3);
	for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
		SCOPED_TRACE(steps[i].elapsed);
		const double previous = values[i];
		const double eased = previous + (measured - previous) * 0.5 * (steps[i].elapsed * 0.000001);
		EXPECT_NEAR(values[i + 1], steps[i].snaps ? measured : eased, 1e-5);
	}
	EXPECT_EQ(VisualServerRaster::changes, changes + 1 + 5);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(PostPassTest, TargetWithoutChainsIsToneMappedFromTheEffectCopy) {
	make_current(1, 8);
	ASSERT_TRUE(rt->effects.mip_maps[0].sizes.empty());
	fill(Color(0.1, 0.2, 0.05, 1));
	env->glow_enabled = true;
	env->dof_blur_far_enabled = true;
	env->auto_exposure = false;
	env->tone_mapper_exposure = 2;
	scene->_post_process(env, projection);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	expect_rgb(output(0, 4), Color(to_srgb(0.2), to_srgb(0.4), to_srgb(0.1)));
	EXPECT_TRUE(PostPassPeek::built(scene->state.effect_blur_shader).empty());

	ErrorCapture capture;
	storage->frame.current_rt = nullptr;
	scene->_post_process(env, projection);
	scene->_blur_effect_buffer();
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !rt ' is true.", "Condition ' !rt ' is true." }));
}

} // namespace
