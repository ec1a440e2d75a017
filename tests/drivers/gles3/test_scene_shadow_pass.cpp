#include "tests/drivers/gles3/scene_test_fixture.h"

#include "core/project_settings.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

typedef VisualServer VS;
typedef RasterizerSceneGLES3 Scene;
typedef RasterizerStorageGLES3 Storage;

// Records glCullFace while it lives. The entry point is resolved before
// the swap, so epoxy doesn't overwrite the hook on first use.
struct CullFaceRecorder {
	static std::vector<GLenum> calls;
	static PFNGLCULLFACEPROC original;

	static void GLAPIENTRY record(GLenum p_mode) {
		calls.push_back(p_mode);
		original(p_mode);
	}
	CullFaceRecorder() {
		glCullFace(GL_BACK);
		calls.clear();
		original = epoxy_glCullFace;
		epoxy_glCullFace = record;
	}
	~CullFaceRecorder() { epoxy_glCullFace = original; }
	// The face culled when drawing ended.
	static GLenum last() { return calls.empty() ? GLenum(GL_BACK) : calls.back(); }
};
std::vector<GLenum> CullFaceRecorder::calls;
PFNGLCULLFACEPROC CullFaceRecorder::original = nullptr;

// Whether a conditional of the scene program is requested, read through a
// member pointer: it reaches the protected field without a cast.
struct ConditionalPeek : public ShaderGLES3 {
	static bool on(const ShaderGLES3 &p_program, int p_conditional) {
		VersionKey ShaderGLES3::*key = &ConditionalPeek::requested_version;
		return (p_program.*key).conditional_bits & (1u << p_conditional);
	}
};

// One pixel rectangle of a depth texture.
struct Region {
	int x, y, w, h;
};

class ShadowPassTest : public SceneInstanceTest {
protected:
	static constexpr int DIRECTIONAL_SIZE = 64;


	void configure() override {
		ProjectSettings::get_singleton()->set("rendering/quality/directional_shadow/size", DIRECTIONAL_SIZE);
	}

	void set_up_scene() override {
		scene->set_scene_pass(1);
		// The tests clear the maps before the pass: make them now, as a
		// first pass would.
		scene->_ensure_directional_shadow();
		scene->_ensure_shadow_cubemaps();
	}

	// A square of side 40 at z = p_z facing +Z, drawn with p_code.
	void add_square(float p_z, const char *p_code = "shader_type spatial;\nrender_mode unshaded, cull_disabled;\n") {
		// Position and normal per vertex.
		const float v[24] = {
			-20, -20, p_z, 0, 0, 1,
			-20, 20, p_z, 0, 0, 1,
			20, 20, p_z, 0, 0, 1,
			20, -20, p_z, 0, 0, 1
		};
		add_quad_mesh(v, sizeof(v), VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL, AABB(Vector3(-20, -20, p_z), Vector3(40, 40, 0.01)), p_code);
	}

	// A light instance looking down -Z through an orthogonal projection
	// (near 0.1, far 10), the same for every pass.
	RID light(VS::LightType p_type, RID *r_light = nullptr) {
		RID l = own(storage->light_create(p_type));
		storage->light_set_shadow(l, true);
		storage->light_set_param(l, VS::LIGHT_PARAM_RANGE, 10);
		if (r_light) {
			*r_light = l;
		}
		RID li = scene->light_instance_create(l);
		scene_rids.push_back(li);
		CameraMatrix projection;
		projection.set_orthogonal(-20, 20, -20, 20, 0.1, 10);
		for (int pass = 0; pass < 4; pass++) {
			scene->light_instance_set_shadow_transform(li, projection, Transform(), 10, 0, pass, 1.0);
		}
		return li;
	}

	void shadow(RID p_light_instance, RID p_atlas, int p_pass) {
		scene->render_shadow(p_light_instance, p_atlas, p_pass, cull.data(), cull.size());
	}

	// Every depth value of p_fbo's p_size x p_size depth attachment.
	static std::vector<float> read_depth(uint32_t p_fbo, int p_size) {
		std::vector<float> depth(p_size * p_size);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, p_fbo);
		glReadPixels(0, 0, p_size, p_size, GL_DEPTH_COMPONENT, GL_FLOAT, depth.data());
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return depth;
	}

	static void clear_depth(uint32_t p_fbo) {
		glBindFramebuffer(GL_FRAMEBUFFER, p_fbo);
		glDisable(GL_SCISSOR_TEST);
		glDepthMask(GL_TRUE);
		glClearDepth(1.0);
		glClear(GL_DEPTH_BUFFER_BIT);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
	}

	// How many texels inside and outside p_region were written (below 1).
	static void count_written(const std::vector<float> &p_depth, int p_size, const Region &p_region, int &r_inside, int &r_outside) {
		r_inside = 0;
		r_outside = 0;
		for (int y = 0; y < p_size; y++) {
			for (int x = 0; x < p_size; x++) {
				bool inside = x >= p_region.x && x < p_region.x + p_region.w && y >= p_region.y && y < p_region.y + p_region.h;
				if (p_depth[y * p_size + x] < 0.999f) {
					(inside ? r_inside : r_outside)++;
				}
			}
		}
	}

	void expect_only(uint32_t p_fbo, int p_size, const Region &p_region) {
		int inside = 0;
		int outside = 0;
		count_written(read_depth(p_fbo, p_size), p_size, p_region, inside, outside);
		EXPECT_EQ(inside, p_region.w * p_region.h);
		EXPECT_EQ(outside, 0);
	}

	// An atlas of p_size whose quadrant 0 has p_slots slots, holding p_light_instance.
	RID atlas_with(RID p_light_instance, int p_size, int p_slots) {
		RID atlas = scene->shadow_atlas_create();
		scene_rids.insert(scene_rids.begin(), atlas);
		scene->shadow_atlas_set_size(atlas, p_size);
		scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, p_slots);
		for (int q = 1; q < 4; q++) {
			scene->shadow_atlas_set_quadrant_subdivision(atlas, q, 0);
		}
		EXPECT_TRUE(scene->shadow_atlas_update_light(atlas, p_light_instance, 1.0, 1));
		scene->_ensure_shadow_atlas_texture(scene->shadow_atlas_owner.get(atlas));
		return atlas;
	}
};

// Without the maps made up front, as in a game's first 3D frame.
class ShadowPassFirstUseTest : public ShadowPassTest {
protected:
	void set_up_scene() override { scene->set_scene_pass(1); }

	// Texels drawn by the pass (between the clear and the far plane), and
	// texels left as the new map's storage was cleared (0).
	static void count_drawn(const std::vector<float> &p_depth, int &r_drawn, int &r_untouched) {
		r_drawn = 0;
		r_untouched = 0;
		for (float d : p_depth) {
			r_drawn += (d > 0.0f && d < 0.999f) ? 1 : 0;
			r_untouched += d == 0.0f ? 1 : 0;
		}
	}
};

TEST_F(ShadowPassFirstUseTest, FirstPassMakesTheMapItDrawsInto) {
	add_square(-5);
	ASSERT_EQ(scene->directional_shadow.fbo, 0u);
	scene->set_directional_shadow_count(1);
	shadow(light(VS::LIGHT_DIRECTIONAL), RID(), 0);
	ASSERT_NE(scene->directional_shadow.fbo, 0u);
	int drawn = 0, untouched = 0;
	count_drawn(read_depth(scene->directional_shadow.fbo, DIRECTIONAL_SIZE), drawn, untouched);
	EXPECT_EQ(drawn, DIRECTIONAL_SIZE * DIRECTIONAL_SIZE);

	// A spot light's slot: a quarter of a 64 atlas with one slot a quadrant.
	RID li = light(VS::LIGHT_SPOT);
	RID atlas = scene->shadow_atlas_create();
	scene_rids.insert(scene_rids.begin(), atlas);
	scene->shadow_atlas_set_size(atlas, 64);
	scene->shadow_atlas_set_quadrant_subdivision(atlas, 0, 1);
	ASSERT_TRUE(scene->shadow_atlas_update_light(atlas, li, 1.0, 1));
	Scene::ShadowAtlas *a = scene->shadow_atlas_owner.get(atlas);
	ASSERT_EQ(a->fbo, 0u);
	shadow(li, atlas, 0);
	ASSERT_NE(a->fbo, 0u);
	count_drawn(read_depth(a->fbo, 64), drawn, untouched);
	EXPECT_EQ(drawn, 32 * 32);
	EXPECT_EQ(untouched, 64 * 64 - 32 * 32);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShadowPassTest, DirectionalLightsShareTheTextureByCount) {
	const int s = DIRECTIONAL_SIZE;
	const int h = s / 2;
	struct Case {
		int count;
		Region regions[4];
	};
	const Case cases[] = {
		{ 1, { { 0, 0, s, s } } },
		{ 2, { { 0, 0, s, h }, { 0, h, s, h } } },
		{ 3, { { 0, 0, h, h }, { h, 0, h, h }, { 0, h, h, h } } },
		{ 4, { { 0, 0, h, h }, { h, 0, h, h }, { 0, h, h, h }, { h, h, h, h } } },
	};
	add_square(-5);
	uint64_t scene_pass = 1;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		scene->set_scene_pass(++scene_pass);
		scene->set_directional_shadow_count(c.count);
		for (int i = 0; i < c.count; i++) {
			SCOPED_TRACE(i);
			RID li = light(VS::LIGHT_DIRECTIONAL);
			clear_depth(scene->directional_shadow.fbo);
			shadow(li, RID(), 0);
			expect_only(scene->directional_shadow.fbo, s, c.regions[i]);
			EXPECT_EQ(scene->light_instance_owner.get(li)->light_directional_index, i);
		}
	}
	EXPECT_FALSE(glIsEnabled(GL_DITHER));
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShadowPassTest, SplitsDivideTheLightsRectangle) {
	const int s = DIRECTIONAL_SIZE;
	const int h = s / 2;
	const int q = s / 4;
	struct Case {
		VS::LightDirectionalShadowMode mode;
		int pass;
		Region region; // within the second of two lights' rectangle (0, h, s, h)
	};
	const Case cases[] = {
		{ VS::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 0, { 0, h, s, h } },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0, { 0, h, s, q } },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 1, { 0, h + q, s, q } },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 0, { 0, h, h, q } },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 1, { h, h, h, q } },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 2, { 0, h + q, h, q } },
		{ VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 3, { h, h + q, h, q } },
	};
	add_square(-5);
	scene->set_directional_shadow_count(2);
	RID first = light(VS::LIGHT_DIRECTIONAL);
	shadow(first, RID(), 0);
	RID l;
	RID second = light(VS::LIGHT_DIRECTIONAL, &l);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.mode << " pass " << c.pass);
		storage->light_directional_set_shadow_mode(l, c.mode);
		clear_depth(scene->directional_shadow.fbo);
		// Placed at its first pass of the frame; later passes reuse the rectangle.
		shadow(second, RID(), c.pass);
		expect_only(scene->directional_shadow.fbo, s, c.region);
	}
	EXPECT_EQ(scene->light_instance_owner.get(second)->directional_rect, Rect2(0, h, s, h));
}

TEST_F(ShadowPassTest, DirectionalLightBeyondTheFourthGetsNoShadow) {
	add_square(-5);
	scene->set_directional_shadow_count(5);
	std::vector<RID> lights;
	for (int i = 0; i < 5; i++) {
		lights.push_back(light(VS::LIGHT_DIRECTIONAL));
	}
	for (int i = 0; i < 4; i++) {
		shadow(lights[i], RID(), 0);
	}
	std::vector<float> before = read_depth(scene->directional_shadow.fbo, DIRECTIONAL_SIZE);

	ErrorCapture capture;
	shadow(lights[4], RID(), 0);
	EXPECT_TRUE(capture.empty());
	EXPECT_EQ(read_depth(scene->directional_shadow.fbo, DIRECTIONAL_SIZE), before);
	EXPECT_TRUE(scene->light_instance_owner.get(lights[4])->directional_rect.has_no_area());
}

TEST_F(ShadowPassTest, BiasScalesWithTheSplitsBiasScale) {
	RID l;
	RID li = light(VS::LIGHT_DIRECTIONAL, &l);
	storage->light_set_param(l, VS::LIGHT_PARAM_SHADOW_BIAS, 0.2);
	storage->light_set_param(l, VS::LIGHT_PARAM_SHADOW_NORMAL_BIAS, 0.4);
	storage->light_set_param(l, VS::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE, 0.5);
	storage->light_directional_set_shadow_mode(l, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS);
	CameraMatrix projection;
	projection.set_orthogonal(-20, 20, -20, 20, 0.1, 10);
	// m = (bias_scale - 1) x split scale + 1
	struct Case {
		float bias_scale, m;
	};
	const Case cases[] = { { 1.0, 1.0 }, { 3.0, 2.0 }, { 0.5, 0.75 } };
	scene->set_directional_shadow_count(1);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bias_scale);
		scene->light_instance_set_shadow_transform(li, projection, Transform(), 10, 0, 1, c.bias_scale);
		shadow(li, RID(), 1);
		EXPECT_FLOAT_EQ(scene->state.scene_data.z_offset, 0.2f * c.m);
		EXPECT_FLOAT_EQ(scene->state.scene_data.z_slope_scale, 0.4f * c.m);
		EXPECT_FLOAT_EQ(scene->state.scene_data.shadow_dual_paraboloid_render_zfar, 10.0f);
	}
}

TEST_F(ShadowPassTest, OmniCubeSizeFollowsTheSlot) {
	struct Case {
		int slot, cube;
	};
	const Case cases[] = { { 256, 512 }, { 255, 256 }, { 100, 128 }, { 16, 32 }, { 8, 32 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.slot);
		int index = scene->_get_shadow_cubemap_index(c.slot);
		ASSERT_GE(index, 0);
		EXPECT_EQ(scene->shadow_cubemaps[index].size, c.cube);
	}
}

TEST_F(ShadowPassTest, OmniCubeFacesFoldIntoTheSlotAsParaboloids) {
	add_square(-5);
	RID l;
	RID li = light(VS::LIGHT_OMNI, &l);
	storage->light_omni_set_shadow_mode(l, VS::LIGHT_OMNI_SHADOW_CUBE);
	storage->light_set_param(l, VS::LIGHT_PARAM_SHADOW_BIAS, 0.3);
	// Atlas 128: quadrant 64 with 2 x 2 slots of 32, so the 64 cube.
	RID atlas = atlas_with(li, 128, 4);
	Scene::ShadowAtlas *a = scene->shadow_atlas_owner.get(atlas);
	uint32_t key = a->shadow_owners[li];
	int slot = key & Scene::ShadowAtlas::SHADOW_INDEX_MASK;
	Region region = { (slot % 2) * 32, (slot / 2) * 32, 32, 32 };
	clear_depth(a->fbo);

	int cube = scene->_get_shadow_cubemap_index(32);
	ASSERT_EQ(scene->shadow_cubemaps[cube].size, 64);
	for (int face = 0; face < 6; face++) {
		clear_depth(scene->shadow_cubemaps[cube].fbo_id[face]);
	}
	for (int face = 0; face < 5; face++) {
		shadow(li, atlas, face);
		EXPECT_EQ(scene->state.scene_data.z_offset, 0.0f);
		EXPECT_EQ(scene->state.scene_data.z_slope_scale, 0.0f);
	}
	int inside = 0;
	int outside = 0;
	count_written(read_depth(scene->shadow_cubemaps[cube].fbo_id[0], 64), 64, { 0, 0, 64, 64 }, inside, outside);
	EXPECT_EQ(inside, 64 * 64);
	// Nothing reaches the atlas until the last face is folded in.
	expect_only(a->fbo, 128, { 0, 0, 0, 0 });

	shadow(li, atlas, 5);
	std::vector<float> depth = read_depth(a->fbo, 128);
	count_written(depth, 128, region, inside, outside);
	EXPECT_GT(inside, 0);
	EXPECT_EQ(outside, 0);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShadowPassTest, DualParaboloidHalvesAndCulling) {
	add_square(-5, "shader_type spatial;\nrender_mode unshaded;\n"); // culled
	RID l;
	RID li = light(VS::LIGHT_OMNI, &l);
	RID atlas = atlas_with(li, 64, 1);
	struct Case {
		VS::LightOmniShadowDetail detail;
		bool reverse_cull;
		int pass;
		Region region; // the slot is quadrant 0: (0, 0, 32, 32)
		GLenum culled;
		float side;
	};
	const Case cases[] = {
		{ VS::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, false, 0, { 0, 0, 16, 32 }, GL_BACK, 1.0 },
		{ VS::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, false, 1, { 16, 0, 16, 32 }, GL_FRONT, -1.0 },
		{ VS::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL, false, 1, { 0, 16, 32, 16 }, GL_FRONT, -1.0 },
		{ VS::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, true, 0, { 0, 0, 16, 32 }, GL_FRONT, 1.0 },
		{ VS::LIGHT_OMNI_SHADOW_DETAIL_VERTICAL, true, 1, { 16, 0, 16, 32 }, GL_BACK, -1.0 },
	};
	Scene::ShadowAtlas *a = scene->shadow_atlas_owner.get(atlas);
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.detail << " reverse " << c.reverse_cull << " pass " << c.pass);
		storage->light_omni_set_shadow_detail(l, c.detail);
		storage->light_set_reverse_cull_face_mode(l, c.reverse_cull);
		glBindFramebuffer(GL_FRAMEBUFFER, a->fbo);
		glDepthMask(GL_TRUE);
		glClearDepth(0.5);
		glClear(GL_DEPTH_BUFFER_BIT);
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		{
			CullFaceRecorder recorder;
			shadow(li, atlas, c.pass);
			EXPECT_EQ(CullFaceRecorder::last(), c.culled);
		}
		EXPECT_EQ(scene->state.scene_data.shadow_dual_paraboloid_render_side, c.side);
		// The pass clears its half to 1 and no more.
		std::vector<float> depth = read_depth(a->fbo, 64);
		int cleared_inside = 0;
		int cleared_outside = 0;
		for (int y = 0; y < 64; y++) {
			for (int x = 0; x < 64; x++) {
				bool inside = x >= c.region.x && x < c.region.x + c.region.w && y >= c.region.y && y < c.region.y + c.region.h;
				if (std::fabs(depth[y * 64 + x] - 0.5f) > 0.001f) {
					(inside ? cleared_inside : cleared_outside)++;
				}
			}
		}
		EXPECT_EQ(cleared_inside, c.region.w * c.region.h);
		EXPECT_EQ(cleared_outside, 0);
		EXPECT_FALSE(ConditionalPeek::on(scene->state.scene_shader, SceneShaderGLES3::RENDER_DEPTH_DUAL_PARABOLOID));
	}
}

TEST_F(ShadowPassTest, MissingRecordsEndThePassWithTheirReport) {
	RID spot_light;
	RID spot = light(VS::LIGHT_SPOT, &spot_light);
	RID other = light(VS::LIGHT_SPOT);
	RID atlas = atlas_with(other, 64, 1);
	RID freed = scene->light_instance_create(own(storage->light_create(VS::LIGHT_SPOT)));
	scene->free(freed);
	Scene::ShadowAtlas *a = scene->shadow_atlas_owner.get(atlas);
	clear_depth(a->fbo);
	const uint64_t pass_before = scene->render_pass;

	struct Case {
		RID light_instance;
		RID atlas;
		std::string message;
	};
	const Case cases[] = {
		{ RID(), atlas, "Condition ' !light_instance ' is true." },
		{ freed, atlas, "Condition ' !light_instance ' is true." },
		{ spot, RID(), "Condition ' !shadow_atlas ' is true." },
		{ spot, atlas, "Condition ' !shadow_atlas->shadow_owners.has(p_light) ' is true." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		ErrorCapture capture;
		shadow(c.light_instance, c.atlas, 0);
		EXPECT_EQ(capture.last().text, c.message);
	}
	// A slot key that names no slot of its quadrant.
	a->shadow_owners[spot] = 5;
	{
		ErrorCapture capture;
		shadow(spot, atlas, 0);
		EXPECT_EQ(capture.last().text, "Index (int)shadow=5 out of size (shadow_atlas->quadrants[quadrant].shadows.size()=1)");
	}
	a->shadow_owners.erase(spot);
	EXPECT_EQ(scene->render_pass, pass_before + 5);
	expect_only(a->fbo, 64, { 0, 0, 0, 0 });
	(void)spot_light;
}

// A lit white floor seen from above, a directional light coming down at
// 45 degrees towards +X and, with p_occluder, a 1 x 1 square one unit
// above the floor's centre, drawn into a 16 x 16 target; pixels are read
// in linear colour, before post-processing.
class ShadowSceneTest : public ShadowPassTest {
protected:
	static constexpr int SIZE = 16;
	const char *const WHITE = "shader_type spatial;\nrender_mode cull_disabled;\nvoid fragment() {\n\tALBEDO = vec3(1.0);\n}\n";

	void add_horizontal(float p_x0, float p_z0, float p_x1, float p_z1, float p_y) {
		// Position and normal per vertex; clockwise seen from above.
		const float v[24] = {
			p_x0, p_y, p_z0, 0, 1, 0,
			p_x1, p_y, p_z0, 0, 1, 0,
			p_x1, p_y, p_z1, 0, 1, 0,
			p_x0, p_y, p_z1, 0, 1, 0
		};
		add_quad_mesh(v, sizeof(v), VS::ARRAY_FORMAT_VERTEX | VS::ARRAY_FORMAT_NORMAL, AABB(Vector3(p_x0, p_y - 0.01, p_z0), Vector3(p_x1 - p_x0, 0.02, p_z1 - p_z0)), WHITE);
	}

	// With p_others, four other shadowed directional lights take the
	// texture's rectangles first.
	Storage::RenderTarget *view(bool p_occluder, bool p_others = false) {
		add_horizontal(-10, -10, 10, 10, 0);
		if (p_occluder) {
			add_horizontal(-0.5, -0.5, 0.5, 0.5, 1);
		}

		RID l = own(storage->light_create(VS::LIGHT_DIRECTIONAL));
		storage->light_set_shadow(l, true);
		// Enough bias that the floor doesn't shadow itself at 64 texels.
		storage->light_set_param(l, VS::LIGHT_PARAM_SHADOW_BIAS, 0.3);
		RID li = scene->light_instance_create(l);
		scene_rids.push_back(li);
		const Vector3 dir = Vector3(1, -1, 0).normalized();
		scene->light_instance_set_transform(li, Transform().looking_at(dir, Vector3(0, 1, 0)));
		CameraMatrix light_projection;
		light_projection.set_orthogonal(-5, 5, -5, 5, 0.1, 20);
		Transform light_view = Transform().looking_at(dir, Vector3(0, 1, 0));
		light_view.origin = -dir * 10;
		scene->light_instance_set_shadow_transform(li, light_projection, light_view, 20, 20, 0, 1.0);

		RID atlas = scene->shadow_atlas_create();
		scene_rids.insert(scene_rids.begin(), atlas);
		scene->shadow_atlas_set_size(atlas, 64);

		RID env = scene->environment_create();
		scene_rids.push_back(env);
		scene->environment_set_background(env, VS::ENV_BG_COLOR);
		scene->environment_set_bg_color(env, Color(0, 0, 0));
		scene->environment_set_ambient_light(env, Color(0, 0, 0), 0, 0);

		scene->set_scene_pass(1);
		scene->set_directional_shadow_count(p_others ? 5 : 1);
		for (int i = 0; p_others && i < 4; i++) {
			shadow(light(VS::LIGHT_DIRECTIONAL), RID(), 0);
		}
		shadow(li, atlas, 0);

		RID rt_rid = own(storage->render_target_create());
		storage->render_target_set_size(rt_rid, SIZE, SIZE);
		Storage::RenderTarget *rt = storage->render_target_owner.get(rt_rid);
		storage->frame.current_rt = rt;
		Transform camera = Transform().looking_at(Vector3(0, -1, 0), Vector3(0, 0, -1));
		camera.origin = Vector3(0, 10, 0);
		CameraMatrix projection;
		projection.set_orthogonal(-4, 4, -4, 4, 0.1, 20);
		scene->render_scene(camera, projection, true, cull.data(), cull.size(), &li, 1, nullptr, 0, env, atlas, RID(), RID(), 0);

		storage->frame.current_rt = nullptr;
		return rt;
	}

	static float red_at(const Storage::RenderTarget *p_rt, int p_x, int p_y) {
		float c[4] = {};
		glBindFramebuffer(GL_READ_FRAMEBUFFER, p_rt->buffers.fbo);
		glReadBuffer(GL_COLOR_ATTACHMENT0);
		glReadPixels(p_x, p_y, 1, 1, GL_RGBA, GL_FLOAT, c);
		glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
		return c[0];
	}
};

// Pixel (10, 8) sees the floor at x = 1.25, z = -0.25: inside the square's
// shadow (x 0.5..1.5); pixel (3, 3) sees it far from the shadow. Lit, the
// white floor reads cos 45 degrees.
TEST_F(ShadowSceneTest, OccluderShadowsTheFloorUnderIt) {
	Storage::RenderTarget *rt = view(true);
	EXPECT_NEAR(red_at(rt, 10, 8), 0.0, 0.01);
	EXPECT_NEAR(red_at(rt, 3, 3), 0.7071, 0.05);
}

TEST_F(ShadowSceneTest, FloorIsLitWithoutOccluder) {
	EXPECT_NEAR(red_at(view(false), 10, 8), 0.7071, 0.05);
}

// The fifth light finds no rectangle: lit as if it cast no shadow rather
// than sampling another light's map.
TEST_F(ShadowSceneTest, LightWithoutRectangleIsDrawnUnshadowed) {
	Storage::RenderTarget *rt = view(true, true);
	EXPECT_NEAR(red_at(rt, 10, 8), 0.7071, 0.05);
	EXPECT_NEAR(red_at(rt, 3, 3), 0.7071, 0.05);
}

} // namespace
