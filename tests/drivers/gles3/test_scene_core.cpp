#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/project_settings.h"
#include "tests/drivers/gles3/rasterizer_fixture.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Reads what a program keeps to itself: its custom defines and the
// conditionals its next bind asks for.
struct ShaderPeek : ShaderGLES3 {
	static std::vector<std::string> defines(const ShaderGLES3 &p_shader) {
		const Vector<CharString> &list = p_shader.*(&ShaderPeek::shader_defines);
		std::vector<std::string> out;
		for (int i = 0; i < list.size(); i++) {
			out.push_back(list[i].get_data());
		}
		return out;
	}
	static uint32_t conditionals(const ShaderGLES3 &p_shader) {
		return (p_shader.*(&ShaderPeek::requested_version)).conditional_bits;
	}
};

int buffer_size(GLenum p_target, uint32_t p_buffer) {
	GLint size = -1;
	glBindBuffer(p_target, p_buffer);
	glGetBufferParameteriv(p_target, GL_BUFFER_SIZE, &size);
	glBindBuffer(p_target, 0);
	return size;
}

int texture_width(GLenum p_bind_target, GLenum p_level_target, uint32_t p_texture) {
	GLint width = -1;
	glBindTexture(p_bind_target, p_texture);
	glGetTexLevelParameteriv(p_level_target, 0, GL_TEXTURE_WIDTH, &width);
	glBindTexture(p_bind_target, 0);
	return width;
}

bool framebuffer_complete(uint32_t p_fbo) {
	glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
	bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	return complete;
}

class SceneCoreTest : public RasterizerTest {
protected:
	RasterizerSceneGLES3 *scene() { return rasterizer->get_scene(); }

	// A whole new back end over the current settings, as at the next start.
	void restart() {
		if (storage->resources.white_tex) {
			rasterizer->finalize();
		}
		memdelete(rasterizer);
		rasterizer = memnew(RasterizerGLES3);
		storage = rasterizer->get_storage();
		canvas = rasterizer->get_canvas();
		initialize();
	}
};

TEST_F(SceneCoreTest, StartsWithoutReports) {
	while (glGetError() != GL_NO_ERROR) {
	}
	ErrorCapture capture;
	initialize();
	EXPECT_TRUE(capture.errors.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
	EXPECT_EQ(scene()->render_pass, 0u);
	EXPECT_EQ(scene()->shadow_atlas_realloc_tolerance_msec, 500u);
	EXPECT_EQ(scene()->state.debug_draw, VisualServer::VIEWPORT_DEBUG_DRAW_DISABLED);
	GLint front_face = 0;
	glGetIntegerv(GL_FRONT_FACE, &front_face);
	EXPECT_EQ(front_face, GL_CW);
	EXPECT_TRUE(glIsEnabled(GL_PROGRAM_POINT_SIZE));
}

// llvmpipe offers 64 KiB uniform blocks.
TEST_F(SceneCoreTest, UniformArraysFollowTheBlockSize) {
	initialize();
	GLint64 block_size = 0;
	glGetInteger64v(GL_MAX_UNIFORM_BLOCK_SIZE, &block_size);
	ASSERT_EQ(block_size, 65536);
	RasterizerSceneGLES3::State &state = scene()->state;
	EXPECT_EQ(state.max_ubo_lights, 409);
	EXPECT_EQ(state.max_ubo_reflections, 455);
	EXPECT_EQ(state.max_skeleton_bones, 1365);
	EXPECT_EQ(state.max_forward_lights_per_object, 8);
	EXPECT_EQ(state.ubo_light_size, 160);

	std::vector<std::string> expected = {
		"#define MAX_LIGHT_DATA_STRUCTS 409\n",
		"#define MAX_FORWARD_LIGHTS 8\n",
		"#define MAX_REFLECTION_DATA_STRUCTS 455\n",
		"#define MAX_SKELETON_BONES 1365\n",
	};
	EXPECT_EQ(ShaderPeek::defines(state.scene_shader), expected);

	EXPECT_EQ(state.spot_array_tmp.size(), 409 * 160);
	EXPECT_EQ(state.omni_array_tmp.size(), 409 * 160);
	EXPECT_EQ(state.reflection_array_tmp.size(), 455 * 144);

	struct Case {
		const char *name;
		GLenum target;
		uint32_t buffer;
		int size;
	};
	const Case cases[] = {
		{ "scene", GL_UNIFORM_BUFFER, state.scene_ubo, 432 },
		{ "radiance", GL_UNIFORM_BUFFER, state.env_radiance_ubo, 80 },
		{ "directional", GL_UNIFORM_BUFFER, state.directional_ubo, 368 },
		{ "spot", GL_UNIFORM_BUFFER, state.spot_array_ubo, 409 * 160 },
		{ "omni", GL_UNIFORM_BUFFER, state.omni_array_ubo, 409 * 160 },
		{ "reflections", GL_UNIFORM_BUFFER, state.reflection_array_ubo, 455 * 144 },
		{ "sky", GL_ARRAY_BUFFER, state.sky_verts, 96 },
		{ "immediate", GL_ARRAY_BUFFER, state.immediate_buffer, 2048 * 1024 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ASSERT_NE(c.buffer, 0u);
		EXPECT_EQ(buffer_size(c.target, c.buffer), c.size);
	}
	EXPECT_NE(state.sky_array, 0u);
	EXPECT_NE(state.immediate_array, 0u);
}

// Integer divisions, then the caps the scene program is written for; each
// limit is shown on both sides.
TEST(SceneUniformLimits, DivideTheBlockSizeAndCap) {
	struct Case {
		int64_t block_size;
		int lights, reflections, bones;
	};
	const Case cases[] = {
		{ 16384, 102, 113, 341 },
		{ 65536, 409, 455, 1365 },
		{ 98303, 614, 682, 2047 },
		{ 98304, 614, 682, 2048 },
		{ 147455, 921, 1023, 2048 },
		{ 147456, 921, 1024, 2048 },
		{ 655359, 4095, 1024, 2048 },
		{ 655360, 4096, 1024, 2048 },
		{ 1 << 30, 4096, 1024, 2048 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.block_size);
		RasterizerSceneGLES3::UniformLimits limits = RasterizerSceneGLES3::_uniform_limits(c.block_size);
		EXPECT_EQ(limits.lights, c.lights);
		EXPECT_EQ(limits.reflections, c.reflections);
		EXPECT_EQ(limits.bones, c.bones);
	}
}

TEST_F(SceneCoreTest, CubeMapsHalveFrom512) {
	initialize();
	// Made on first use, not at start-up.
	EXPECT_TRUE(scene()->shadow_cubemaps.empty());
	EXPECT_TRUE(scene()->reflection_cubemaps.empty());
	scene()->_ensure_shadow_cubemaps();
	scene()->_ensure_reflection_cubemaps();
	const int sizes[] = { 512, 256, 128, 64, 32 };
	const Vector<RasterizerSceneGLES3::ShadowCubeMap> &shadows = scene()->shadow_cubemaps;
	const Vector<RasterizerSceneGLES3::ReflectionCubeMap> &reflections = scene()->reflection_cubemaps;
	ASSERT_EQ(shadows.size(), 5);
	ASSERT_EQ(reflections.size(), 5);
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(sizes[i]);
		EXPECT_EQ(shadows[i].size, sizes[i]);
		EXPECT_EQ(texture_width(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_Z, shadows[i].cubemap), sizes[i]);
		EXPECT_EQ(reflections[i].size, sizes[i]);
		EXPECT_EQ(texture_width(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_NEGATIVE_X, reflections[i].cubemap), sizes[i]);
		EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, reflections[i].depth), sizes[i]);
		for (int face = 0; face < 6; face++) {
			EXPECT_TRUE(framebuffer_complete(shadows[i].fbo_id[face])) << "shadow face " << face;
			EXPECT_TRUE(framebuffer_complete(reflections[i].fbo_id[face])) << "reflection face " << face;
		}
	}
}

TEST_F(SceneCoreTest, ExposureChainShrinksByThirds) {
	initialize();
	const RasterizerSceneGLES3::State &state = scene()->state;
	EXPECT_EQ(state.exposure_shrink_size, 243);
	const int sizes[] = { 243, 81, 27, 9, 3, 1 };
	ASSERT_EQ(state.exposure_shrink.size(), 6);
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(sizes[i]);
		EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, state.exposure_shrink[i].color), sizes[i]);
		EXPECT_TRUE(framebuffer_complete(state.exposure_shrink[i].fbo));
	}
}

// The five pairs are real storage records whose code compiles into the
// scene program.
TEST_F(SceneCoreTest, DefaultMaterialsUseTheSceneProgram) {
	initialize();
	RasterizerSceneGLES3 *s = scene();
	struct Case {
		RID shader, material;
		const char *code;
	};
	const Case cases[] = {
		{ s->default_shader, s->default_material, "shader_type spatial;\n" },
		{ s->default_shader_two_sided, s->default_material_two_sided, "shader_type spatial; render_mode cull_disabled;\n" },
		{ s->default_world_coords_shader, s->default_world_coords_material, "shader_type spatial; render_mode world_vertex_coords;\n" },
		{ s->default_world_coords_shader_two_sided, s->default_world_coords_material_two_sided, "shader_type spatial; render_mode cull_disabled,world_vertex_coords;\n" },
		{ s->overdraw_shader, s->overdraw_material, "shader_type spatial;\nrender_mode blend_add,unshaded;\n void fragment() { ALBEDO=vec3(0.4,0.8,0.8); ALPHA=0.2; }" },
	};
	{
		ErrorCapture capture;
		storage->update_dirty_resources();
		EXPECT_TRUE(capture.errors.empty());
	}
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		EXPECT_EQ(storage->shader_get_code(c.shader), c.code);
		EXPECT_EQ(storage->material_get_shader(c.material), c.shader);
		RasterizerStorageGLES3::Shader *shader = storage->shader_owner.getornull(c.shader);
		ASSERT_NE(shader, nullptr);
		EXPECT_TRUE(shader->valid);
		EXPECT_EQ(shader->shader, &s->state.scene_shader);
		ASSERT_NE(shader->custom_code_id, 0u);

		ErrorCapture capture;
		s->state.scene_shader.set_custom_shader(shader->custom_code_id);
		s->state.scene_shader.bind();
		GLint program = 0;
		glGetIntegerv(GL_CURRENT_PROGRAM, &program);
		EXPECT_NE(program, 0);
		EXPECT_TRUE(capture.errors.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);
		s->state.scene_shader.unbind();
	}
	EXPECT_EQ(storage->shader_owner.getornull(s->default_shader_two_sided)->spatial.cull_mode, 2);
	EXPECT_TRUE(storage->shader_owner.getornull(s->default_world_coords_shader)->spatial.uses_world_coordinates);
	EXPECT_TRUE(storage->shader_owner.getornull(s->overdraw_shader)->spatial.unshaded);
	EXPECT_EQ(storage->shader_owner.getornull(s->overdraw_shader)->spatial.blend_mode, 1);
}

// --- Settings ---

TEST_F(SceneCoreTest, RenderListSizeIsClampedAtStart) {
	struct Case {
		int setting, elements;
	};
	const Case cases[] = { { 100, 1024 }, { 1023, 1024 }, { 1024, 1024 }, { 65536, 65536 }, { 1000000, 1000000 }, { 5000000, 1000000 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.setting);
		ProjectSettings::get_singleton()->set_setting("rendering/limits/rendering/max_renderable_elements", c.setting);
		restart();
		EXPECT_EQ(scene()->render_list.max_elements, c.elements);
	}
}

TEST_F(SceneCoreTest, DirectionalShadowSizeRoundsUpToAPowerOfTwo) {
	struct Case {
		int setting, size;
	};
	const Case cases[] = { { 3000, 4096 }, { 2048, 2048 }, { 2049, 4096 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.setting);
		ProjectSettings::get_singleton()->set_setting("rendering/quality/directional_shadow/size", c.setting);
		restart();
		EXPECT_EQ(scene()->directional_shadow.size, c.size);
		EXPECT_EQ(scene()->directional_shadow.light_count, 0);
		EXPECT_EQ(scene()->directional_shadow.fbo, 0u); // made on first use
		scene()->_ensure_directional_shadow();
		EXPECT_EQ(texture_width(GL_TEXTURE_2D, GL_TEXTURE_2D, scene()->directional_shadow.depth), c.size);
		EXPECT_TRUE(framebuffer_complete(scene()->directional_shadow.fbo));
	}
}

// A map GL can't attach is reported when it is first used, and rendering
// goes on.
TEST_F(SceneCoreTest, IncompleteDirectionalShadowIsReported) {
	ProjectSettings::get_singleton()->set_setting("rendering/quality/directional_shadow/size", 0);
	ErrorCapture capture;
	initialize();
	EXPECT_EQ(scene()->state.exposure_shrink.size(), 6);
	scene()->_ensure_directional_shadow();
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Directional shadow framebuffer status invalid" });
}

TEST_F(SceneCoreTest, ImmediateBufferSizeIsInKilobytes) {
	ProjectSettings::get_singleton()->set_setting("rendering/limits/buffers/immediate_buffer_size_kb", 3);
	initialize();
	EXPECT_EQ(buffer_size(GL_ARRAY_BUFFER, scene()->state.immediate_buffer), 3 * 1024);
}

TEST_F(SceneCoreTest, RegistersItsSettingsWithHints) {
	initialize();
	ProjectSettings *ps = ProjectSettings::get_singleton();
	EXPECT_EQ(int(ps->get("rendering/limits/rendering/max_renderable_elements")), 65536);
	EXPECT_EQ(int(ps->get("rendering/limits/buffers/immediate_buffer_size_kb")), 2048);
	EXPECT_EQ(int(ps->get("rendering/quality/subsurface_scattering/quality")), 1);
	EXPECT_EQ(double(ps->get("rendering/quality/subsurface_scattering/scale")), 1.0);
	EXPECT_EQ(bool(ps->get("rendering/quality/subsurface_scattering/follow_surface")), false);
	EXPECT_EQ(bool(ps->get("rendering/quality/subsurface_scattering/weight_samples")), true);
	EXPECT_EQ(bool(ps->get("rendering/quality/voxel_cone_tracing/high_quality")), true);
	EXPECT_EQ(int(ps->property_get_revert("rendering/quality/subsurface_scattering/quality")), 1);

	List<PropertyInfo> props;
	ps->get_property_list(&props);
	std::map<std::string, PropertyInfo> found;
	for (const List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		found[E->get().name.utf8().get_data()] = E->get();
	}
	const PropertyInfo &quality = found["rendering/quality/subsurface_scattering/quality"];
	EXPECT_EQ(quality.type, Variant::INT);
	EXPECT_EQ(quality.hint, PROPERTY_HINT_ENUM);
	EXPECT_EQ(quality.hint_string, "Low,Medium,High");
	const PropertyInfo &scale = found["rendering/quality/subsurface_scattering/scale"];
	EXPECT_EQ(scale.type, Variant::REAL);
	EXPECT_EQ(scale.hint, PROPERTY_HINT_RANGE);
	EXPECT_EQ(scale.hint_string, "0.01,8,0.01");
}

TEST_F(SceneCoreTest, IterationFollowsTheSettings) {
	initialize();
	RasterizerSceneGLES3 *s = scene();
	ProjectSettings *ps = ProjectSettings::get_singleton();
	const uint32_t vct_bit = 1u << SceneShaderGLES3::VCT_QUALITY_HIGH;

	s->iteration();
	EXPECT_EQ(s->shadow_filter_mode, 1);
	EXPECT_NE(ShaderPeek::conditionals(s->state.scene_shader) & vct_bit, 0u);

	ps->set_setting("rendering/quality/shadows/filter_mode", 2);
	ps->set_setting("rendering/quality/subsurface_scattering/quality", 2);
	ps->set_setting("rendering/quality/subsurface_scattering/scale", 0.5);
	ps->set_setting("rendering/quality/subsurface_scattering/follow_surface", true);
	ps->set_setting("rendering/quality/subsurface_scattering/weight_samples", false);
	ps->set_setting("rendering/quality/voxel_cone_tracing/high_quality", false);
	s->iteration();
	EXPECT_EQ(s->shadow_filter_mode, 2);
	EXPECT_EQ(s->subsurface_scattering_quality, 2);
	EXPECT_FLOAT_EQ(s->subsurface_scattering_size, 0.5f);
	EXPECT_TRUE(s->subsurface_scattering_follow_surface);
	EXPECT_FALSE(s->subsurface_scattering_weight_samples);
	EXPECT_EQ(ShaderPeek::conditionals(s->state.scene_shader) & vct_bit, 0u);

	ps->set_setting("rendering/quality/voxel_cone_tracing/high_quality", true);
	s->iteration();
	EXPECT_NE(ShaderPeek::conditionals(s->state.scene_shader) & vct_bit, 0u);
}

// --- Freeing ---

TEST_F(SceneCoreTest, FreeReleasesEachKindOfRecord) {
	initialize();
	RasterizerSceneGLES3 *s = scene();
	RID probe = storage->reflection_probe_create();
	RID env = s->environment_create();
	RID gi = s->gi_probe_instance_create();
	RID atlas = s->reflection_atlas_create();
	s->reflection_atlas_set_size(atlas, 256);
	RID probe_instance = s->reflection_probe_instance_create(probe);

	ErrorCapture capture;
	EXPECT_TRUE(s->free(env));
	EXPECT_FALSE(s->is_environment(env));
	EXPECT_TRUE(s->free(gi));
	EXPECT_FALSE(s->gi_probe_instance_owner.owns_rid(gi));
	EXPECT_TRUE(s->free(probe_instance));
	EXPECT_FALSE(s->reflection_probe_instance_owner.owns_rid(probe_instance));
	EXPECT_TRUE(s->free(atlas));
	EXPECT_FALSE(s->reflection_atlas_owner.owns_rid(atlas));
	EXPECT_TRUE(capture.errors.empty()) << (capture.errors.empty() ? "" : capture.errors[0].text);

	// Once more, and for what is not ours: false and silent.
	EXPECT_FALSE(s->free(env));
	EXPECT_FALSE(s->free(gi));
	EXPECT_FALSE(s->free(RID()));
	EXPECT_FALSE(s->free(probe));
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_TRUE(storage->free(probe));
}

// A reflection atlas goes through its own resize to 0 first, which
// detaches the probes rendered into it.
TEST_F(SceneCoreTest, FreeingAReflectionAtlasDetachesItsProbes) {
	initialize();
	RasterizerSceneGLES3 *s = scene();
	RID probe = storage->reflection_probe_create();
	RID atlas = s->reflection_atlas_create();
	s->reflection_atlas_set_size(atlas, 256);
	s->reflection_atlas_set_subdivision(atlas, 1);
	RID probe_instance = s->reflection_probe_instance_create(probe);
	ASSERT_TRUE(s->reflection_probe_instance_begin_render(probe_instance, atlas));
	ASSERT_TRUE(s->reflection_probe_instance_has_reflection(probe_instance));

	EXPECT_TRUE(s->free(atlas));
	EXPECT_FALSE(s->reflection_probe_instance_has_reflection(probe_instance));
	EXPECT_TRUE(s->free(probe_instance));
	EXPECT_TRUE(storage->free(probe));
}

// A light instance gives up its slot in every atlas holding one; an atlas
// that lost track of it is reported and skipped.
TEST_F(SceneCoreTest, FreeingALightInstanceReleasesItsShadowSlots) {
	initialize();
	RasterizerSceneGLES3 *s = scene();
	typedef RasterizerSceneGLES3::ShadowAtlas Atlas;
	RID atlas_rids[3];
	Atlas *atlases[3];
	for (int i = 0; i < 3; i++) {
		atlases[i] = memnew(Atlas);
		atlases[i]->quadrants[2].subdivision = 2;
		atlases[i]->quadrants[2].shadows.resize(4);
		atlas_rids[i] = s->shadow_atlas_owner.create_rid(atlases[i]);
	}
	RasterizerSceneGLES3::LightInstance *light = memnew(RasterizerSceneGLES3::LightInstance);
	RID light_rid = s->light_instance_owner.create_rid(light);
	RID other = s->light_instance_owner.create_rid(memnew(RasterizerSceneGLES3::LightInstance));
	for (int i = 0; i < 3; i++) {
		light->shadow_atlases.insert(atlas_rids[i]);
		atlases[i]->quadrants[2].shadows[3].owner = other;
	}
	// Slot 3 of quadrant 2 in the first two atlases; the third never knew.
	for (int i = 0; i < 2; i++) {
		atlases[i]->quadrants[2].shadows[3].owner = light_rid;
		atlases[i]->shadow_owners[light_rid] = (2u << Atlas::QUADRANT_SHIFT) | 3u;
	}

	ErrorCapture capture;
	EXPECT_TRUE(s->free(light_rid));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !shadow_atlas->shadow_owners.has(p_rid) ' is true. Continuing..:" });
	EXPECT_FALSE(s->light_instance_owner.owns_rid(light_rid));
	for (int i = 0; i < 2; i++) {
		SCOPED_TRACE(i);
		EXPECT_FALSE(atlases[i]->quadrants[2].shadows[3].owner.is_valid());
		EXPECT_FALSE(atlases[i]->shadow_owners.has(light_rid));
	}
	EXPECT_EQ(atlases[2]->quadrants[2].shadows[3].owner, other);

	capture.clear();
	EXPECT_TRUE(s->free(other));
	for (int i = 0; i < 3; i++) {
		EXPECT_TRUE(s->free(atlas_rids[i]));
		EXPECT_FALSE(s->shadow_atlas_owner.owns_rid(atlas_rids[i]));
	}
	EXPECT_TRUE(capture.errors.empty());
}

// --- GI probe instances ---

TEST_F(SceneCoreTest, GIProbeInstanceCachesItsDataTexture) {
	initialize();
	RasterizerSceneGLES3 *s = scene();
	RID probe = storage->gi_probe_create();
	RID data = storage->gi_probe_dynamic_data_create(64, 32, 16, RasterizerStorage::GI_COMPRESSION_NONE);
	RID gi = s->gi_probe_instance_create();
	const RasterizerSceneGLES3::GIProbeInstance *gipi = s->gi_probe_instance_owner.getornull(gi);
	ASSERT_NE(gipi, nullptr);
	EXPECT_EQ(gipi->probe, nullptr);
	EXPECT_EQ(gipi->texture, 0u);
	EXPECT_EQ(gipi->texel_size, Vector3());
	EXPECT_EQ(gipi->transform_to_data, Transform());

	ErrorCapture capture;
	s->gi_probe_instance_set_light_data(gi, probe, data);
	const RasterizerStorageGLES3::GIProbeData *gipd = storage->gi_probe_data_owner.getornull(data);
	EXPECT_EQ(gipi->data, data);
	EXPECT_EQ(gipi->probe, storage->gi_probe_owner.getornull(probe));
	EXPECT_EQ(gipi->texture, gipd->tex_id);
	EXPECT_EQ(gipi->texel_size, Vector3(0.015625, 0.03125, 0.0625));

	Transform xform(Basis(), Vector3(1, 2, 3));
	s->gi_probe_instance_set_transform_to_data(gi, xform);
	s->gi_probe_instance_set_bounds(gi, Vector3(64, 32, 16));
	EXPECT_EQ(gipi->transform_to_data, xform);
	EXPECT_EQ(gipi->bounds, Vector3(64, 32, 16));

	// No data: data and probe follow, the cached texture stays.
	s->gi_probe_instance_set_light_data(gi, RID(), RID());
	EXPECT_FALSE(gipi->data.is_valid());
	EXPECT_EQ(gipi->probe, nullptr);
	EXPECT_EQ(gipi->texture, gipd->tex_id);
	EXPECT_EQ(gipi->texel_size, Vector3(0.015625, 0.03125, 0.0625));
	EXPECT_TRUE(capture.errors.empty());

	EXPECT_TRUE(s->free(gi));
	EXPECT_TRUE(storage->free(data));
	EXPECT_TRUE(storage->free(probe));
}

TEST_F(SceneCoreTest, GIProbeInstanceReportsBadRids) {
	initialize();
	RasterizerSceneGLES3 *s = scene();
	RID probe = storage->gi_probe_create();
	RID data = storage->gi_probe_dynamic_data_create(4, 4, 4, RasterizerStorage::GI_COMPRESSION_NONE);
	RID gone = storage->gi_probe_dynamic_data_create(8, 8, 8, RasterizerStorage::GI_COMPRESSION_NONE);
	ASSERT_TRUE(storage->free(gone));
	RID gi = s->gi_probe_instance_create();
	const RasterizerSceneGLES3::GIProbeInstance *gipi = s->gi_probe_instance_owner.getornull(gi);
	s->gi_probe_instance_set_light_data(gi, probe, data);
	const char *owner_message = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";

	{
		// A data object that is gone: data and probe are stored, the cache kept.
		ErrorCapture capture;
		s->gi_probe_instance_set_light_data(gi, probe, gone);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner_message, "Condition ' !gipd ' is true." }));
		EXPECT_EQ(gipi->data, gone);
		EXPECT_NE(gipi->probe, nullptr);
		EXPECT_EQ(gipi->texel_size, Vector3(0.25, 0.25, 0.25));
	}
	{
		ErrorCapture capture;
		s->gi_probe_instance_set_light_data(gi, data, RID());
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ owner_message });
		EXPECT_EQ(gipi->probe, nullptr);
	}
	{
		ErrorCapture capture;
		s->gi_probe_instance_set_light_data(RID(), probe, data);
		s->gi_probe_instance_set_transform_to_data(RID(), Transform(Basis(), Vector3(1, 1, 1)));
		s->gi_probe_instance_set_bounds(RID(), Vector3(1, 1, 1));
		EXPECT_EQ(capture.texts(), std::vector<std::string>(3, "Condition ' !gipi ' is true."));
		EXPECT_EQ(gipi->transform_to_data, Transform());
		EXPECT_EQ(gipi->bounds, Vector3());
	}
	EXPECT_TRUE(s->free(gi));
	EXPECT_TRUE(storage->free(data));
	EXPECT_TRUE(storage->free(probe));
}

} // namespace
