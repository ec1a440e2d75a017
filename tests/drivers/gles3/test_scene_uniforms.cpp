#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "tests/drivers/gles3/scene_test_fixture.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace {

typedef RasterizerSceneGLES3::State State;
typedef RasterizerSceneGLES3::LightInstance LightInstance;

// The byte layout the scene program's blocks declare.
static_assert(sizeof(State::SceneDataUBO) == 432, "");
static_assert(offsetof(State::SceneDataUBO, bg_color) == 272, "");
static_assert(offsetof(State::SceneDataUBO, fog_color_enabled) == 288, "");
static_assert(offsetof(State::SceneDataUBO, ambient_energy) == 320, "");
static_assert(offsetof(State::SceneDataUBO, z_offset) == 328, "");
static_assert(offsetof(State::SceneDataUBO, viewport_size) == 344, "");
static_assert(offsetof(State::SceneDataUBO, directional_shadow_pixel_size) == 368, "");
static_assert(offsetof(State::SceneDataUBO, time) == 376, "");
static_assert(offsetof(State::SceneDataUBO, z_far) == 380, "");
static_assert(offsetof(State::SceneDataUBO, reflection_multiplier) == 384, "");
static_assert(offsetof(State::SceneDataUBO, fog_depth_enabled) == 396, "");
static_assert(offsetof(State::SceneDataUBO, fog_height_curve) == 428, "");
static_assert(sizeof(State::EnvironmentRadianceUBO) == 80, "");
static_assert(offsetof(State::EnvironmentRadianceUBO, ambient_contribution) == 64, "");
static_assert(sizeof(State::LightDataUBO) == 160, "");
static_assert(offsetof(State::LightDataUBO, light_params) == 48, "");
static_assert(offsetof(State::LightDataUBO, shadow_matrix) == 96, "");
static_assert(sizeof(State::DirectionalLightDataUBO) == 368, "");
static_assert(offsetof(State::DirectionalLightDataUBO, shadow_matrices) == 96, "");
static_assert(offsetof(State::DirectionalLightDataUBO, shadow_split_offsets) == 352, "");
static_assert(sizeof(State::ReflectionDataUBO) == 144, "");
static_assert(offsetof(State::ReflectionDataUBO, ambient) == 48, "");
static_assert(offsetof(State::ReflectionDataUBO, local_matrix) == 80, "");

const float PI = 3.14159265358979f;
const float LINEAR_HALF = 0.21404114f; // 0.5 in sRGB

std::vector<uint8_t> buffer_bytes(uint32_t p_buffer, size_t p_size) {
	std::vector<uint8_t> bytes(p_size, 0xAB);
	glBindBuffer(GL_UNIFORM_BUFFER, p_buffer);
	glGetBufferSubData(GL_UNIFORM_BUFFER, 0, p_size, bytes.data());
	glBindBuffer(GL_UNIFORM_BUFFER, 0);
	return bytes;
}

const State::LightDataUBO &light_record(const Vector<uint8_t> &p_array, int p_index) {
	return reinterpret_cast<const State::LightDataUBO *>(p_array.ptr())[p_index];
}

} // namespace

class SceneUniformsTest : public SceneTest {
protected:
	std::vector<RID> lights;
	std::vector<RID> instances;
	CameraMatrix projection;
	Transform camera;

	void set_up_scene() override {
		scene->render_pass = 7;
		projection.set_perspective(90, 1, 0.1, 50);
		camera.origin = Vector3(0, 0, 5);
	}

	void TearDown() override {
		if (scene) {
			for (RID rid : instances) {
				LightInstance *li = scene->light_instance_owner.get(rid);
				scene->light_instance_owner.release_rid(rid);
				memdelete(li);
			}
			for (RID rid : lights) {
				storage->free(rid);
			}
		}
		SceneTest::TearDown();
	}

	// A storage light with an instance at p_origin looking down -Z.
	RID light(VisualServer::LightType p_type, const Vector3 &p_origin = Vector3()) {
		RID l = storage->light_create(p_type);
		lights.push_back(l);
		LightInstance *li = memnew(LightInstance);
		li->light = l;
		li->light_ptr = storage->light_owner.get(l);
		li->transform.origin = p_origin;
		li->self_rid = scene->light_instance_owner.create_rid(li);
		instances.push_back(li->self_rid);
		return li->self_rid;
	}
	LightInstance *inst(RID p_light_instance) { return scene->light_instance_owner.get(p_light_instance); }

	void setup_lights(std::vector<RID> p_lights, RID p_atlas = RID()) {
		scene->_setup_lights(p_lights.data(), int(p_lights.size()), camera.affine_inverse(), projection, p_atlas);
	}
};

TEST_F(SceneUniformsTest, SceneDataWithoutEnvironment) {
	storage->frame.clear_request_color = Color(0.5, 1, 0, 1);
	storage->frame.time[0] = 12.5;
	scene->state.scene_data.fog_depth_begin = 3; // kept: not the view's to change
	scene->_setup_environment(nullptr, projection, camera);

	const State::SceneDataUBO &sd = scene->state.scene_data;
	const float linear_clear[4] = { LINEAR_HALF, 1, 0, 1 };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_NEAR(sd.ambient_light_color[i], linear_clear[i], 1e-6);
		EXPECT_NEAR(sd.bg_color[i], linear_clear[i], 1e-6);
	}
	EXPECT_EQ(sd.ambient_energy, 1.0f);
	EXPECT_EQ(sd.bg_energy, 1.0f);
	EXPECT_EQ(sd.fog_color_enabled[3], 0.0f);
	EXPECT_EQ(sd.time, 12.5f);
	EXPECT_NEAR(sd.z_far, 50.0f, 1e-2);
	EXPECT_EQ(sd.fog_depth_begin, 3.0f);
	EXPECT_EQ(sd.directional_shadow_pixel_size[0], 1.0f / scene->directional_shadow.size);
	// Column-major, bottom row (0, 0, 0, 1): the origin is column 3.
	EXPECT_EQ(sd.camera_matrix[14], 5.0f);
	EXPECT_EQ(sd.camera_matrix[15], 1.0f);
	EXPECT_EQ(sd.camera_inverse_matrix[14], -5.0f);
	EXPECT_EQ(scene->state.env_radiance_data.ambient_contribution, 0.0f);

	// All of it reached the buffers.
	std::vector<uint8_t> scene_bytes = buffer_bytes(scene->state.scene_ubo, 432);
	EXPECT_EQ(memcmp(scene_bytes.data(), &sd, 432), 0);
	std::vector<uint8_t> radiance_bytes = buffer_bytes(scene->state.env_radiance_ubo, 80);
	EXPECT_EQ(memcmp(radiance_bytes.data(), &scene->state.env_radiance_data, 80), 0);

	GLint unit = storage->config.max_texture_image_units - 4, bound = 0, mode = 0, func = 0;
	glActiveTexture(GL_TEXTURE0 + unit);
	glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &mode);
	glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, &func);
	EXPECT_EQ(GLuint(bound), scene->directional_shadow.depth);
	EXPECT_EQ(mode, GL_COMPARE_REF_TO_TEXTURE);
	EXPECT_EQ(func, GL_LESS);
}

TEST_F(SceneUniformsTest, SceneDataFromEnvironment) {
	struct Case {
		VisualServer::EnvironmentBG mode;
		float bg[4];
	};
	const Case cases[] = {
		{ VisualServer::ENV_BG_CLEAR_COLOR, { 0, 0, LINEAR_HALF, 1 } },
		{ VisualServer::ENV_BG_COLOR, { 1, LINEAR_HALF, 0, 1 } },
		{ VisualServer::ENV_BG_SKY, { 0, 0, 0, 1 } },
		{ VisualServer::ENV_BG_KEEP, { 0, 0, 0, 1 } },
	};
	storage->frame.clear_request_color = Color(0, 0, 0.5, 1);
	RasterizerSceneGLES3::Environment env;
	env.bg_color = Color(1, 0.5, 0, 1);
	env.bg_energy = 2;
	env.ambient_color = Color(0.5, 0.5, 0.5, 1);
	env.ambient_energy = 3;
	env.ambient_sky_contribution = 0.25;
	env.fog_enabled = true;
	env.fog_height_enabled = true;
	env.fog_height_max = 40;
	env.ssao_light_affect = 0.75;
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.mode));
		env.bg_mode = c.mode;
		scene->_setup_environment(&env, projection, camera);
		const State::SceneDataUBO &sd = scene->state.scene_data;
		for (int i = 0; i < 4; i++) {
			EXPECT_NEAR(sd.bg_color[i], c.bg[i], 1e-6);
		}
		EXPECT_NEAR(sd.ambient_light_color[0], LINEAR_HALF, 1e-6);
		EXPECT_EQ(sd.ambient_energy, 3.0f);
		EXPECT_EQ(sd.bg_energy, 2.0f);
		EXPECT_EQ(sd.fog_color_enabled[3], 1.0f);
		EXPECT_EQ(sd.fog_height_enabled, 1u);
		EXPECT_EQ(sd.fog_height_max, 40.0f);
		EXPECT_EQ(sd.ambient_occlusion_affect_light, 0.75f);
		EXPECT_EQ(scene->state.env_radiance_data.ambient_contribution, 0.25f);
	}
}

TEST_F(SceneUniformsTest, OmniAndSpotRecords) {
	RID spot = light(VisualServer::LIGHT_SPOT, Vector3(1, 2, 3));
	RID omni = light(VisualServer::LIGHT_OMNI, Vector3(0, 0, -5));
	RasterizerStorageGLES3::Light *spot_light = inst(spot)->light_ptr;
	storage->light_set_param(inst(spot)->light, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 45);
	storage->light_set_param(inst(spot)->light, VisualServer::LIGHT_PARAM_RANGE, 0);
	storage->light_set_param(inst(spot)->light, VisualServer::LIGHT_PARAM_ENERGY, 2);
	storage->light_set_color(inst(spot)->light, Color(1, 0.5, 0));
	storage->light_set_negative(inst(omni)->light, true);
	storage->light_set_param(inst(omni)->light, VisualServer::LIGHT_PARAM_RANGE, 4);
	storage->light_set_param(inst(omni)->light, VisualServer::LIGHT_PARAM_ENERGY, 1);
	ASSERT_EQ(spot_light->param[VisualServer::LIGHT_PARAM_RANGE], 0.0f);

	setup_lights({ spot, omni });
	ASSERT_EQ(scene->state.spot_light_count, 1);
	ASSERT_EQ(scene->state.omni_light_count, 1);
	EXPECT_EQ(inst(spot)->light_index, 0);
	EXPECT_EQ(inst(spot)->last_pass, 7u);
	EXPECT_EQ(inst(omni)->last_pass, 7u);

	const State::LightDataUBO &s = light_record(scene->state.spot_array_tmp, 0);
	EXPECT_NEAR(s.light_params[1], 0.70710678f, 1e-6);
	EXPECT_NEAR(s.light_pos_inv_radius[3], 1000.0f, 1e-2);
	// View space: the camera sits at z = 5.
	EXPECT_NEAR(s.light_pos_inv_radius[2], -2.0f, 1e-6);
	EXPECT_NEAR(s.light_direction_attenuation[2], -1.0f, 1e-6);
	EXPECT_NEAR(s.light_color_energy[0], 2 * PI, 1e-5);
	EXPECT_NEAR(s.light_color_energy[1], 2 * PI * LINEAR_HALF, 1e-5);
	EXPECT_EQ(s.light_params[3], 0.0f);

	const State::LightDataUBO &o = light_record(scene->state.omni_array_tmp, 0);
	EXPECT_NEAR(o.light_color_energy[0], -PI, 1e-5);
	EXPECT_NEAR(o.light_color_energy[2], -PI, 1e-5);
	EXPECT_NEAR(o.light_pos_inv_radius[3], 0.25f, 1e-6);
	EXPECT_EQ(o.light_direction_attenuation[0], 0.0f);
	EXPECT_EQ(o.light_direction_attenuation[2], 0.0f);

	std::vector<uint8_t> uploaded = buffer_bytes(scene->state.spot_array_ubo, 160);
	EXPECT_EQ(memcmp(uploaded.data(), &s, 160), 0);
}

TEST_F(SceneUniformsTest, LightCountsStopAtTheirCapacity) {
	std::vector<RID> all;
	for (int i = 0; i < 17; i++) {
		all.push_back(light(VisualServer::LIGHT_DIRECTIONAL));
	}
	for (int i = 0; i < 6; i++) {
		all.push_back(light(VisualServer::LIGHT_OMNI, Vector3(i, 0, 0)));
	}
	// As if the GL allowed only four records per array.
	scene->state.max_ubo_lights = 4;
	setup_lights(all);
	EXPECT_EQ(scene->state.directional_light_count, 16);
	EXPECT_EQ(scene->state.directional_lights[15], inst(all[15]));
	EXPECT_EQ(inst(all[16])->last_pass, 0u);
	EXPECT_EQ(scene->state.omni_light_count, 4);
	EXPECT_EQ(inst(all[20])->last_pass, 7u);
	EXPECT_EQ(inst(all[21])->last_pass, 0u);
	EXPECT_NEAR(light_record(scene->state.omni_array_tmp, 3).light_pos_inv_radius[0], 3.0f, 1e-6);

	// Past 4096 culled lights the rest are not looked at.
	std::vector<RID> many(RasterizerSceneGLES3::RenderList::MAX_LIGHTS + 1);
	many.back() = all[17];
	ErrorCapture capture;
	setup_lights(many);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' i >= RenderList::MAX_LIGHTS ' is true. Breaking..:" });
	EXPECT_EQ(scene->state.omni_light_count, 0);
}

TEST_F(SceneUniformsTest, ShadowedLightsUseTheirAtlasSlot) {
	RasterizerSceneGLES3::ShadowAtlas *atlas = memnew(RasterizerSceneGLES3::ShadowAtlas);
	atlas->size = 1024;
	atlas->quadrants[3].subdivision = 2;
	atlas->quadrants[3].shadows.resize(4);
	RID atlas_rid = scene->shadow_atlas_owner.create_rid(atlas);

	RID omni = light(VisualServer::LIGHT_OMNI);
	RID spot = light(VisualServer::LIGHT_SPOT);
	RID broken = light(VisualServer::LIGHT_SPOT);
	for (RID l : { omni, spot, broken }) {
		storage->light_set_shadow(inst(l)->light, true);
	}
	storage->light_omni_set_shadow_detail(inst(omni)->light, VisualServer::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL);
	atlas->shadow_owners[omni] = (3u << 27) | 1; // right column, top row
	atlas->shadow_owners[spot] = (3u << 27) | 2; // left column, bottom row
	atlas->shadow_owners[broken] = (3u << 27) | 4;

	ErrorCapture capture;
	setup_lights({ omni, spot, broken }, atlas_rid);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' shadow >= (uint32_t)shadow_atlas->quadrants[quadrant].shadows.size() ' is true. Continuing..:" });
	ASSERT_EQ(scene->state.spot_light_count, 1);
	EXPECT_EQ(inst(broken)->last_pass, 0u);

	const State::LightDataUBO &o = light_record(scene->state.omni_array_tmp, 0);
	EXPECT_EQ(o.light_params[3], 1.0f);
	const float omni_clamp[4] = { 0.75f, 0.5f, 0.25f, 0.125f };
	const State::LightDataUBO &s = light_record(scene->state.spot_array_tmp, 0);
	EXPECT_EQ(s.light_params[3], 1.0f);
	const float spot_clamp[4] = { 0.5f, 0.75f, 0.25f, 0.25f };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_FLOAT_EQ(o.light_clamp[i], omni_clamp[i]);
		EXPECT_FLOAT_EQ(s.light_clamp[i], spot_clamp[i]);
	}
	// The spot matrix maps the light's own position to its slot's centre
	// column (identity projection: x, y scaled by the bias into the rect).
	CameraMatrix m;
	memcpy(m.columns, s.shadow_matrix, sizeof(m.columns));
	Vector3 view = camera.affine_inverse().xform(Vector3());
	Plane at_light = m.xform4(Plane(view.x, view.y, view.z, 1));
	EXPECT_FLOAT_EQ(at_light.normal.x, 0.5f + 0.125f);
	EXPECT_FLOAT_EQ(at_light.normal.y, 0.75f + 0.125f);
	EXPECT_FLOAT_EQ(at_light.d, 1.0f);

	scene->shadow_atlas_owner.release_rid(atlas_rid);
	memdelete(atlas);
}

TEST_F(SceneUniformsTest, DirectionalLightSplits) {
	RID sun = light(VisualServer::LIGHT_DIRECTIONAL);
	LightInstance *li = inst(sun);
	li->transform.basis.rotate(Vector3(1, 0, 0), -Math_PI / 2); // looking down
	storage->light_set_shadow(li->light, true);
	storage->light_directional_set_shadow_mode(li->light, VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS);
	int s = scene->directional_shadow.size;
	li->directional_rect = Rect2(0, s / 2, s, s / 2);
	li->shadow_transforms[0].split = 10;
	li->shadow_transforms[1].split = 30;

	setup_lights({ sun });
	scene->state.directional_data.shadow_split_offsets[2] = 99;
	scene->_setup_directional_light(0, camera.affine_inverse(), true);
	const State::DirectionalLightDataUBO &d = scene->state.directional_data;
	EXPECT_EQ(scene->state.directional_light, li);
	EXPECT_NEAR(d.light_direction_attenuation[1], -1.0f, 1e-6);
	EXPECT_NEAR(d.light_direction_attenuation[2], 0.0f, 1e-6);
	EXPECT_EQ(d.light_direction_attenuation[3], 1.0f);
	EXPECT_EQ(d.shadow_split_offsets[0], 10.0f);
	EXPECT_EQ(d.shadow_split_offsets[1], 30.0f);
	EXPECT_EQ(d.shadow_split_offsets[2], 99.0f); // not the shader's to read
	// The second split: the lower half of the light's rectangle.
	const float clamp[4] = { 0, 0.75f, 1, 0.25f };
	for (int i = 0; i < 4; i++) {
		EXPECT_FLOAT_EQ(d.light_clamp[i], clamp[i]);
	}
	// Split 1's matrix takes the world origin (identity shadow transform and
	// projection) to the centre of its part of the texture.
	CameraMatrix m;
	memcpy(m.columns, d.shadow_matrices[1], sizeof(m.columns));
	Vector3 view = camera.affine_inverse().xform(Vector3());
	Plane at_origin = m.xform4(Plane(view.x, view.y, view.z, 1));
	EXPECT_FLOAT_EQ(at_origin.normal.x, 0.5f);
	EXPECT_FLOAT_EQ(at_origin.normal.y, 0.875f);
	std::vector<uint8_t> uploaded = buffer_bytes(scene->state.directional_ubo, 368);
	EXPECT_EQ(memcmp(uploaded.data(), &d, 368), 0);

	ErrorCapture capture;
	scene->_setup_directional_light(1, camera.affine_inverse(), true);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_index=1 out of size (state.directional_light_count=1)" });
}

TEST_F(SceneUniformsTest, ReflectionRecords) {
	RID atlas = scene->reflection_atlas_create();
	scene->reflection_atlas_set_size(atlas, 256);
	scene->reflection_atlas_set_subdivision(atlas, 16);
	RasterizerSceneGLES3::ReflectionAtlas *ra = scene->reflection_atlas_owner.get(atlas);
	ASSERT_EQ(ra->subdiv, 4);

	RID exterior_probe = storage->reflection_probe_create();
	RID interior_probe = storage->reflection_probe_create();
	storage->reflection_probe_set_as_interior(interior_probe, true);
	storage->reflection_probe_set_interior_ambient(interior_probe, Color(0.5, 0.5, 0.5));
	storage->reflection_probe_set_interior_ambient_energy(interior_probe, 2);
	storage->reflection_probe_set_interior_ambient_probe_contribution(interior_probe, 0.5);
	storage->reflection_probe_set_extents(exterior_probe, Vector3(2, 3, 4));
	RID exterior = scene->reflection_probe_instance_create(exterior_probe);
	RID interior = scene->reflection_probe_instance_create(interior_probe);
	RID unplaced = scene->reflection_probe_instance_create(exterior_probe);
	RasterizerSceneGLES3::ReflectionProbeInstance *ext = scene->reflection_probe_instance_owner.get(exterior);
	RasterizerSceneGLES3::ReflectionProbeInstance *in = scene->reflection_probe_instance_owner.get(interior);
	ext->reflection_atlas_index = 6;
	ext->atlas = atlas;
	ra->reflections.ptrw()[6].owner = exterior;
	in->reflection_atlas_index = 0;
	in->atlas = atlas;
	ra->reflections.ptrw()[0].owner = interior;

	RID probes[] = { unplaced, exterior, RID(), interior };
	{
		ErrorCapture capture;
		scene->_setup_reflections(probes, 4, camera.affine_inverse(), projection, atlas, nullptr);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' rpi->reflection_atlas_index < 0 ' is true. Continuing..:", "Condition ' !rpi ' is true. Continuing..:" }));
	}
	ASSERT_EQ(scene->state.reflection_probe_count, 2);
	EXPECT_EQ(ext->reflection_index, 0);
	EXPECT_EQ(in->reflection_index, 1);
	EXPECT_EQ(ext->last_pass, 7u);
	const State::ReflectionDataUBO *rd = reinterpret_cast<const State::ReflectionDataUBO *>(scene->state.reflection_array_tmp.ptr());
	const float ext_expect[][4] = {
		{ 2, 3, 4, 0 }, // box_extents
		{ 0, 0, 0, 0 }, // ambient: exterior, no environment
		{ 0.5f, 0.25f, 0.25f, 0.25f }, // atlas_clamp: cell 6 of 4 x 4
	};
	const float in_ambient[4] = { 2 * LINEAR_HALF, 2 * LINEAR_HALF, 2 * LINEAR_HALF, 0.5f };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_FLOAT_EQ(rd[0].box_extents[i], ext_expect[0][i]);
		EXPECT_FLOAT_EQ(rd[0].ambient[i], ext_expect[1][i]);
		EXPECT_FLOAT_EQ(rd[0].atlas_clamp[i], ext_expect[2][i]);
		EXPECT_NEAR(rd[1].ambient[i], in_ambient[i], 1e-6);
	}
	EXPECT_EQ(rd[1].params[2], 1.0f);
	EXPECT_EQ(rd[0].params[2], 0.0f);
	// View space to probe space: the camera's origin is 5 in front of it.
	EXPECT_FLOAT_EQ(rd[0].local_matrix[14], 5.0f);

	// With an environment the exterior probe takes its ambient light.
	RasterizerSceneGLES3::Environment env;
	env.ambient_color = Color(0.5, 0.5, 0.5);
	env.ambient_energy = 4;
	scene->_setup_reflections(probes + 1, 1, camera.affine_inverse(), projection, atlas, &env);
	EXPECT_NEAR(rd[0].ambient[0], 4 * LINEAR_HALF, 1e-6);
	std::vector<uint8_t> uploaded = buffer_bytes(scene->state.reflection_array_ubo, 144);
	EXPECT_EQ(memcmp(uploaded.data(), &rd[0], 144), 0);

	// No atlas: every probe is reported and skipped; a full array stops.
	{
		ErrorCapture capture;
		scene->_setup_reflections(probes + 1, 1, camera.affine_inverse(), projection, RID(), nullptr);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !reflection_atlas ' is true. Continuing..:" });
	}
	scene->state.max_ubo_reflections = 1;
	scene->_setup_reflections(probes + 1, 3, camera.affine_inverse(), projection, atlas, nullptr);
	EXPECT_EQ(scene->state.reflection_probe_count, 1);

	for (RID rid : { exterior, interior, unplaced, atlas, exterior_probe, interior_probe }) {
		if (!scene->free(rid)) {
			storage->free(rid);
		}
	}
}
