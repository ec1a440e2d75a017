#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "tests/drivers/gles3/scene_test_fixture.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

typedef RasterizerSceneGLES3::Environment Env;

class EnvironmentTest : public SceneTest {
protected:
	Env *record(RID p_env) { return scene->environment_owner.getornull(p_env); }
};

TEST_F(EnvironmentTest, NewEnvironmentHasTheDefaults) {
	RID rid = scene->environment_create();
	EXPECT_TRUE(scene->is_environment(rid));
	EXPECT_EQ(scene->environment_get_background(rid), VisualServer::ENV_BG_CLEAR_COLOR);
	EXPECT_EQ(scene->environment_get_canvas_max_layer(rid), 0);

	const Env *env = record(rid);
	ASSERT_NE(env, nullptr);
	EXPECT_FALSE(env->sky.is_valid());
	EXPECT_EQ(env->sky_custom_fov, 0.0f);
	EXPECT_EQ(env->bg_color, Color(0, 0, 0, 1));
	EXPECT_EQ(env->bg_energy, 1.0f);
	EXPECT_EQ(env->ambient_color, Color(0, 0, 0, 1));
	EXPECT_EQ(env->ambient_energy, 1.0f);
	EXPECT_EQ(env->ambient_sky_contribution, 0.0f);

	EXPECT_FALSE(env->ssr_enabled);
	EXPECT_EQ(env->ssr_max_steps, 64);
	EXPECT_FLOAT_EQ(env->ssr_fade_in, 0.15f);
	EXPECT_EQ(env->ssr_fade_out, 2.0f);
	EXPECT_FLOAT_EQ(env->ssr_depth_tolerance, 0.2f);
	EXPECT_TRUE(env->ssr_roughness);

	EXPECT_FALSE(env->ssao_enabled);
	EXPECT_EQ(env->ssao_intensity, 1.0f);
	EXPECT_EQ(env->ssao_radius, 1.0f);
	EXPECT_EQ(env->ssao_intensity2, 1.0f);
	EXPECT_EQ(env->ssao_radius2, 0.0f);
	EXPECT_FLOAT_EQ(env->ssao_bias, 0.01f);
	EXPECT_EQ(env->ssao_light_affect, 0.0f);
	EXPECT_EQ(env->ssao_color, Color(0, 0, 0, 1));
	EXPECT_EQ(env->ssao_quality, VisualServer::ENV_SSAO_QUALITY_LOW);
	EXPECT_EQ(env->ssao_edge_sharpness, 4.0f);
	EXPECT_EQ(env->ssao_blur, VisualServer::ENV_SSAO_BLUR_3x3);

	EXPECT_FALSE(env->glow_enabled);
	EXPECT_EQ(env->glow_levels, 20); // levels 2 and 4
	EXPECT_FLOAT_EQ(env->glow_intensity, 0.8f);
	EXPECT_EQ(env->glow_strength, 1.0f);
	EXPECT_EQ(env->glow_bloom, 0.0f);
	EXPECT_EQ(env->glow_blend_mode, VisualServer::GLOW_BLEND_MODE_SOFTLIGHT);
	EXPECT_EQ(env->glow_hdr_bleed_threshold, 1.0f);
	EXPECT_EQ(env->glow_hdr_bleed_scale, 2.0f);
	EXPECT_FALSE(env->glow_bicubic_upscale);

	EXPECT_EQ(env->tone_mapper, VisualServer::ENV_TONE_MAPPER_LINEAR);
	EXPECT_EQ(env->tone_mapper_exposure, 1.0f);
	EXPECT_EQ(env->tone_mapper_exposure_white, 1.0f);
	EXPECT_FALSE(env->auto_exposure);
	EXPECT_EQ(env->auto_exposure_speed, 0.5f);
	EXPECT_FLOAT_EQ(env->auto_exposure_min, 0.05f);
	EXPECT_EQ(env->auto_exposure_max, 8.0f);
	EXPECT_FLOAT_EQ(env->auto_exposure_grey, 0.4f);

	EXPECT_FALSE(env->dof_blur_far_enabled);
	EXPECT_EQ(env->dof_blur_far_distance, 10.0f);
	EXPECT_EQ(env->dof_blur_far_transition, 5.0f);
	EXPECT_FLOAT_EQ(env->dof_blur_far_amount, 0.1f);
	EXPECT_EQ(env->dof_blur_far_quality, VisualServer::ENV_DOF_BLUR_QUALITY_MEDIUM);
	EXPECT_FALSE(env->dof_blur_near_enabled);
	EXPECT_EQ(env->dof_blur_near_distance, 2.0f);
	EXPECT_EQ(env->dof_blur_near_transition, 1.0f);
	EXPECT_FLOAT_EQ(env->dof_blur_near_amount, 0.1f);
	EXPECT_EQ(env->dof_blur_near_quality, VisualServer::ENV_DOF_BLUR_QUALITY_MEDIUM);

	EXPECT_FALSE(env->adjustments_enabled);
	EXPECT_EQ(env->adjustments_brightness, 1.0f);
	EXPECT_EQ(env->adjustments_contrast, 1.0f);
	EXPECT_EQ(env->adjustments_saturation, 1.0f);
	EXPECT_FALSE(env->color_correction.is_valid());

	EXPECT_FALSE(env->fog_enabled);
	EXPECT_EQ(env->fog_color, Color(0.5, 0.5, 0.5, 1));
	EXPECT_EQ(env->fog_sun_color, Color(0.8, 0.8, 0.0, 1));
	EXPECT_EQ(env->fog_sun_amount, 0.0f);
	EXPECT_TRUE(env->fog_depth_enabled);
	EXPECT_EQ(env->fog_depth_begin, 10.0f);
	EXPECT_EQ(env->fog_depth_curve, 1.0f);
	EXPECT_TRUE(env->fog_transmit_enabled);
	EXPECT_EQ(env->fog_transmit_curve, 1.0f);
	EXPECT_FALSE(env->fog_height_enabled);
	EXPECT_EQ(env->fog_height_min, 0.0f);
	EXPECT_EQ(env->fog_height_max, 100.0f);
	EXPECT_EQ(env->fog_height_curve, 1.0f);
}

// Every argument gets its own value, so a swapped pair shows; nothing is
// range-checked.
TEST_F(EnvironmentTest, SettersStoreTheirArgumentsInOrder) {
	RID rid = scene->environment_create();
	RID sky = storage->sky_create();
	RID ramp = storage->texture_create();
	const Env *env = record(rid);

	ErrorCapture capture;
	scene->environment_set_background(rid, VisualServer::ENV_BG_CANVAS);
	scene->environment_set_sky(rid, sky);
	scene->environment_set_sky_custom_fov(rid, 75.0f);
	scene->environment_set_bg_color(rid, Color(0.1, 0.2, 0.3, 0.4));
	scene->environment_set_bg_energy(rid, -2.0f);
	scene->environment_set_canvas_max_layer(rid, -7);
	EXPECT_EQ(scene->environment_get_background(rid), VisualServer::ENV_BG_CANVAS);
	EXPECT_EQ(env->sky, sky);
	EXPECT_EQ(env->sky_custom_fov, 75.0f);
	EXPECT_EQ(env->bg_color, Color(0.1, 0.2, 0.3, 0.4));
	EXPECT_EQ(env->bg_energy, -2.0f);
	EXPECT_EQ(scene->environment_get_canvas_max_layer(rid), -7);

	scene->environment_set_ambient_light(rid, Color(1, 0, 0, 1), 2.0f, 3.0f);
	EXPECT_EQ(env->ambient_color, Color(1, 0, 0, 1));
	EXPECT_EQ(env->ambient_energy, 2.0f);
	EXPECT_EQ(env->ambient_sky_contribution, 3.0f);

	scene->environment_set_dof_blur_near(rid, true, 1.0f, 2.0f, 3.0f, VisualServer::ENV_DOF_BLUR_QUALITY_HIGH);
	EXPECT_TRUE(env->dof_blur_near_enabled);
	EXPECT_EQ(env->dof_blur_near_distance, 1.0f);
	EXPECT_EQ(env->dof_blur_near_transition, 2.0f);
	EXPECT_EQ(env->dof_blur_near_amount, 3.0f);
	EXPECT_EQ(env->dof_blur_near_quality, VisualServer::ENV_DOF_BLUR_QUALITY_HIGH);
	scene->environment_set_dof_blur_far(rid, true, 4.0f, 5.0f, 6.0f, VisualServer::ENV_DOF_BLUR_QUALITY_LOW);
	EXPECT_TRUE(env->dof_blur_far_enabled);
	EXPECT_EQ(env->dof_blur_far_distance, 4.0f);
	EXPECT_EQ(env->dof_blur_far_transition, 5.0f);
	EXPECT_EQ(env->dof_blur_far_amount, 6.0f);
	EXPECT_EQ(env->dof_blur_far_quality, VisualServer::ENV_DOF_BLUR_QUALITY_LOW);

	scene->environment_set_glow(rid, true, 127, 1.0f, 2.0f, 3.0f, VisualServer::GLOW_BLEND_MODE_REPLACE, 4.0f, 5.0f, true);
	EXPECT_TRUE(env->glow_enabled);
	EXPECT_EQ(env->glow_levels, 127);
	EXPECT_EQ(env->glow_intensity, 1.0f);
	EXPECT_EQ(env->glow_strength, 2.0f);
	EXPECT_EQ(env->glow_bloom, 3.0f);
	EXPECT_EQ(int(env->glow_blend_mode), 3);
	EXPECT_EQ(env->glow_hdr_bleed_threshold, 4.0f);
	EXPECT_EQ(env->glow_hdr_bleed_scale, 5.0f);
	EXPECT_TRUE(env->glow_bicubic_upscale);

	scene->environment_set_ssr(rid, true, 300, 1.0f, 2.0f, 3.0f, false);
	EXPECT_TRUE(env->ssr_enabled);
	EXPECT_EQ(env->ssr_max_steps, 300);
	EXPECT_EQ(env->ssr_fade_in, 1.0f);
	EXPECT_EQ(env->ssr_fade_out, 2.0f);
	EXPECT_EQ(env->ssr_depth_tolerance, 3.0f);
	EXPECT_FALSE(env->ssr_roughness);

	// Radius comes before intensity here, unlike the record.
	scene->environment_set_ssao(rid, true, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, Color(0, 1, 0, 1), VisualServer::ENV_SSAO_QUALITY_HIGH, VisualServer::ENV_SSAO_BLUR_2x2, 7.0f);
	EXPECT_TRUE(env->ssao_enabled);
	EXPECT_EQ(env->ssao_radius, 1.0f);
	EXPECT_EQ(env->ssao_intensity, 2.0f);
	EXPECT_EQ(env->ssao_radius2, 3.0f);
	EXPECT_EQ(env->ssao_intensity2, 4.0f);
	EXPECT_EQ(env->ssao_bias, 5.0f);
	EXPECT_EQ(env->ssao_light_affect, 6.0f);
	EXPECT_EQ(env->ssao_color, Color(0, 1, 0, 1));
	EXPECT_EQ(env->ssao_quality, VisualServer::ENV_SSAO_QUALITY_HIGH);
	EXPECT_EQ(env->ssao_blur, VisualServer::ENV_SSAO_BLUR_2x2);
	EXPECT_EQ(env->ssao_edge_sharpness, 7.0f);

	// The luminance bounds come before the speed here.
	scene->environment_set_tonemap(rid, VisualServer::ENV_TONE_MAPPER_ACES, 1.0f, 2.0f, true, 3.0f, 4.0f, 5.0f, 6.0f);
	EXPECT_EQ(env->tone_mapper, VisualServer::ENV_TONE_MAPPER_ACES);
	EXPECT_EQ(env->tone_mapper_exposure, 1.0f);
	EXPECT_EQ(env->tone_mapper_exposure_white, 2.0f);
	EXPECT_TRUE(env->auto_exposure);
	EXPECT_EQ(env->auto_exposure_min, 3.0f);
	EXPECT_EQ(env->auto_exposure_max, 4.0f);
	EXPECT_EQ(env->auto_exposure_speed, 5.0f);
	EXPECT_EQ(env->auto_exposure_grey, 6.0f);

	scene->environment_set_adjustment(rid, true, 1.0f, 2.0f, 3.0f, ramp);
	EXPECT_TRUE(env->adjustments_enabled);
	EXPECT_EQ(env->adjustments_brightness, 1.0f);
	EXPECT_EQ(env->adjustments_contrast, 2.0f);
	EXPECT_EQ(env->adjustments_saturation, 3.0f);
	EXPECT_EQ(env->color_correction, ramp);

	scene->environment_set_fog(rid, true, Color(1, 1, 0, 1), Color(0, 1, 1, 1), 0.5f);
	EXPECT_TRUE(env->fog_enabled);
	EXPECT_EQ(env->fog_color, Color(1, 1, 0, 1));
	EXPECT_EQ(env->fog_sun_color, Color(0, 1, 1, 1));
	EXPECT_EQ(env->fog_sun_amount, 0.5f);
	scene->environment_set_fog_depth(rid, false, 1.0f, 2.0f, false, 3.0f);
	EXPECT_FALSE(env->fog_depth_enabled);
	EXPECT_EQ(env->fog_depth_begin, 1.0f);
	EXPECT_EQ(env->fog_depth_curve, 2.0f);
	EXPECT_FALSE(env->fog_transmit_enabled);
	EXPECT_EQ(env->fog_transmit_curve, 3.0f);
	scene->environment_set_fog_height(rid, true, -1.0f, 2.0f, 3.0f);
	EXPECT_TRUE(env->fog_height_enabled);
	EXPECT_EQ(env->fog_height_min, -1.0f);
	EXPECT_EQ(env->fog_height_max, 2.0f);
	EXPECT_EQ(env->fog_height_curve, 3.0f);
	EXPECT_TRUE(capture.errors.empty());

	scene->free(rid);
	storage->free(ramp);
	storage->free(sky);
}

// The gradient-texture form is inert: no lookup, no message, no change.
TEST_F(EnvironmentTest, GradientFogChangesNothing) {
	RID rid = scene->environment_create();
	ErrorCapture capture;
	scene->environment_set_fog(rid, true, 1.0f, 2.0f, RID());
	scene->environment_set_fog(RID(), true, 1.0f, 2.0f, RID());
	EXPECT_FALSE(record(rid)->fog_enabled);
	EXPECT_EQ(record(rid)->fog_color, Color(0.5, 0.5, 0.5, 1));
	EXPECT_TRUE(capture.empty());
}

TEST_F(EnvironmentTest, IsEnvironmentOnlyForItsOwnRecords) {
	RID env = scene->environment_create();
	RID atlas = scene->reflection_atlas_create();
	ErrorCapture capture;
	EXPECT_TRUE(scene->is_environment(env));
	EXPECT_FALSE(scene->is_environment(RID()));
	EXPECT_FALSE(scene->is_environment(atlas));
	EXPECT_TRUE(capture.errors.empty());
	scene->free(atlas);
}

TEST_F(EnvironmentTest, BadRidsAreReportedAndChangeNothing) {
	RID env = scene->environment_create();
	RID gone = scene->environment_create();
	ASSERT_TRUE(scene->free(gone));
	const char *owner_message = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";

	struct Case {
		const char *name;
		RID rid;
		std::vector<std::string> background, layer, setter;
	};
	const Case cases[] = {
		{ "empty", RID(),
				{ "Condition ' !env ' is true. returned: VisualServer::ENV_BG_MAX" },
				{ "Condition ' !env ' is true. returned: -1" },
				{ "Condition ' !env ' is true." } },
		{ "freed", gone,
				{ owner_message, "Condition ' !env ' is true. returned: VisualServer::ENV_BG_MAX" },
				{ owner_message, "Condition ' !env ' is true. returned: -1" },
				{ owner_message, "Condition ' !env ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		{
			ErrorCapture capture;
			EXPECT_EQ(scene->environment_get_background(c.rid), VisualServer::ENV_BG_MAX);
			EXPECT_EQ(capture.texts(), c.background);
		}
		{
			ErrorCapture capture;
			EXPECT_EQ(scene->environment_get_canvas_max_layer(c.rid), -1);
			EXPECT_EQ(capture.texts(), c.layer);
		}
		{
			ErrorCapture capture;
			scene->environment_set_background(c.rid, VisualServer::ENV_BG_SKY);
			scene->environment_set_glow(c.rid, true, 1, 0, 0, 0, VisualServer::GLOW_BLEND_MODE_ADDITIVE, 0, 0, true);
			EXPECT_EQ(capture.errors.size(), 2 * c.setter.size());
			EXPECT_EQ(capture.last().text, c.setter.back());
		}
	}
	EXPECT_EQ(scene->environment_get_background(env), VisualServer::ENV_BG_CLEAR_COLOR);
	EXPECT_FALSE(record(env)->glow_enabled);
}

// Environments are released like the renderer's other records.
TEST_F(EnvironmentTest, FreeReleasesTheEnvironment) {
	RID env = scene->environment_create();
	ErrorCapture capture;
	EXPECT_TRUE(scene->free(env));
	EXPECT_FALSE(scene->is_environment(env));
	EXPECT_FALSE(scene->free(env));
	EXPECT_TRUE(capture.errors.empty());
}

} // namespace
