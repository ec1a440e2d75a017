#include "tests/drivers/gles3/scene_test_fixture.h"

#include "tests/support/error_capture.h"
#include "tests/support/test_os.h"

#include <epoxy/gl.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using ShadowAtlas = RasterizerSceneGLES3::ShadowAtlas;
using LightInstance = RasterizerSceneGLES3::LightInstance;

class ShadowAtlasTest : public SceneTest {
protected:
	std::vector<RID> lights;
	std::vector<RID> instances;
	std::vector<RID> atlases;

	void set_up_scene() override {
		set_msec(0);
	}

	void TearDown() override {
		if (scene) {
			for (RID li : instances) {
				scene->free(li);
			}
			for (RID a : atlases) {
				scene->free(a);
			}
			for (RID l : lights) {
				storage->free(l);
			}
		}
		SceneTest::TearDown();
	}

	static void set_msec(uint64_t p_msec) { TestOS::get()->set_ticks_usec(p_msec * 1000); }

	RID make_light(VisualServer::LightType p_type) {
		RID light = storage->light_create(p_type);
		lights.push_back(light);
		return light;
	}

	RID make_instance(VisualServer::LightType p_type = VisualServer::LIGHT_SPOT) {
		RID li = scene->light_instance_create(make_light(p_type));
		instances.push_back(li);
		return li;
	}

	// An atlas of p_size with the given shadow counts per quadrant.
	RID make_atlas(int p_size, std::initializer_list<int> p_counts) {
		RID atlas = scene->shadow_atlas_create();
		atlases.push_back(atlas);
		scene->shadow_atlas_set_size(atlas, p_size);
		int q = 0;
		for (int count : p_counts) {
			scene->shadow_atlas_set_quadrant_subdivision(atlas, q++, count);
		}
		return atlas;
	}

	ShadowAtlas *atlas(RID p_atlas) { return scene->shadow_atlas_owner.get(p_atlas); }
	LightInstance *instance(RID p_instance) { return scene->light_instance_owner.get(p_instance); }

	// The quadrant p_instance owns a slot in, or -1.
	int quadrant_of(RID p_atlas, RID p_instance) {
		ShadowAtlas *a = atlas(p_atlas);
		if (!a->shadow_owners.has(p_instance)) {
			return -1;
		}
		return int(a->shadow_owners[p_instance] >> ShadowAtlas::QUADRANT_SHIFT);
	}
	int slot_of(RID p_atlas, RID p_instance) {
		ShadowAtlas *a = atlas(p_atlas);
		if (!a->shadow_owners.has(p_instance)) {
			return -1;
		}
		return int(a->shadow_owners[p_instance] & ShadowAtlas::SHADOW_INDEX_MASK);
	}

	// The owner map, the slots and the instances' atlas sets agree.
	void expect_bookkeeping(RID p_atlas) {
		ShadowAtlas *a = atlas(p_atlas);
		int owned = 0;
		for (int q = 0; q < 4; q++) {
			const ShadowAtlas::Quadrant &quadrant = a->quadrants[q];
			ASSERT_EQ(quadrant.shadows.size(), int(quadrant.subdivision * quadrant.subdivision));
			for (int s = 0; s < quadrant.shadows.size(); s++) {
				RID owner = quadrant.shadows[s].owner;
				if (!owner.is_valid()) {
					continue;
				}
				owned++;
				SCOPED_TRACE(testing::Message() << "quadrant " << q << " slot " << s);
				ASSERT_TRUE(a->shadow_owners.has(owner));
				EXPECT_EQ(a->shadow_owners[owner], uint32_t(q) << 27 | uint32_t(s));
				ASSERT_TRUE(scene->light_instance_owner.owns_rid(owner));
				EXPECT_TRUE(instance(owner)->shadow_atlases.has(p_atlas));
			}
		}
		EXPECT_EQ(a->shadow_owners.size(), owned);
		for (RID li : instances) {
			if (scene->light_instance_owner.owns_rid(li)) {
				EXPECT_EQ(instance(li)->shadow_atlases.has(p_atlas), a->shadow_owners.has(li));
			}
		}
	}
};

// Shadow and reflection storage is made on first use, which can be in the
// middle of a frame: making it must leave the frame's GL state alone.
TEST_F(ShadowAtlasTest, StorageIsMadeOnFirstUseAndKeepsTheCallersState) {
	RID shadow = make_atlas(256, {});
	RID reflection = scene->reflection_atlas_create();
	atlases.push_back(reflection);
	scene->reflection_atlas_set_size(reflection, 128);
	RasterizerSceneGLES3::ReflectionAtlas *ra = scene->reflection_atlas_owner.get(reflection);
	ASSERT_EQ(atlas(shadow)->fbo, 0u);
	ASSERT_EQ(ra->color, 0u);
	ASSERT_EQ(scene->directional_shadow.fbo, 0u);
	ASSERT_TRUE(scene->shadow_cubemaps.empty());
	ASSERT_TRUE(scene->reflection_cubemaps.empty());

	GLuint fbo = 0, texture = 0, cube = 0;
	glGenFramebuffers(1, &fbo);
	glGenTextures(1, &texture);
	glGenTextures(1, &cube);
	struct Use {
		const char *name;
		std::function<void()> make;
		std::function<uint32_t()> made;
	};
	const Use uses[] = {
		{ "shadow atlas", [&] { scene->_ensure_shadow_atlas_texture(atlas(shadow)); }, [&] { return atlas(shadow)->depth; } },
		{ "reflection atlas", [&] { scene->_ensure_reflection_atlas_texture(ra); }, [&] { return ra->color; } },
		{ "directional shadow", [&] { scene->_ensure_directional_shadow(); }, [&] { return scene->directional_shadow.depth; } },
		{ "shadow cube maps", [&] { scene->_ensure_shadow_cubemaps(); }, [&] { return scene->shadow_cubemaps.empty() ? 0u : scene->shadow_cubemaps[0].cubemap; } },
		{ "reflection cube maps", [&] { scene->_ensure_reflection_cubemaps(); }, [&] { return scene->reflection_cubemaps.empty() ? 0u : scene->reflection_cubemaps[0].cubemap; } },
	};
	for (const Use &u : uses) {
		SCOPED_TRACE(u.name);
		glBindFramebuffer(GL_FRAMEBUFFER, fbo);
		glActiveTexture(GL_TEXTURE0);
		glBindTexture(GL_TEXTURE_2D, texture);
		glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
		glActiveTexture(GL_TEXTURE3);
		glViewport(1, 2, 30, 40);
		glEnable(GL_SCISSOR_TEST);
		glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
		glClearDepth(0.5);
		glDepthMask(GL_FALSE);
		glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE);

		u.make();
		EXPECT_NE(u.made(), 0u);

		GLint bound_fbo = 0, unit = 0, bound_texture = 0, bound_cube = 0, viewport[4] = {};
		GLfloat clear_color[4] = {}, clear_depth = 0;
		glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound_fbo);
		glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
		glGetIntegerv(GL_VIEWPORT, viewport);
		glGetFloatv(GL_COLOR_CLEAR_VALUE, clear_color);
		glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear_depth);
		EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
		glActiveTexture(GL_TEXTURE0);
		glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound_texture);
		glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound_cube);
		EXPECT_EQ(GLuint(bound_fbo), fbo);
		EXPECT_EQ(unit, GL_TEXTURE3);
		EXPECT_EQ(GLuint(bound_texture), texture);
		EXPECT_EQ(GLuint(bound_cube), cube);
		EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), (std::vector<GLint>{ 1, 2, 30, 40 }));
		EXPECT_EQ(std::vector<GLfloat>(clear_color, clear_color + 4), (std::vector<GLfloat>{ 0.25f, 0.5f, 0.75f, 1.0f }));
		EXPECT_EQ(clear_depth, 0.5f);
		GLboolean depth_mask = GL_TRUE, color_mask[4] = {};
		glGetBooleanv(GL_DEPTH_WRITEMASK, &depth_mask);
		glGetBooleanv(GL_COLOR_WRITEMASK, color_mask);
		EXPECT_EQ(depth_mask, GL_FALSE);
		EXPECT_EQ(std::vector<GLboolean>(color_mask, color_mask + 4), (std::vector<GLboolean>{ GL_TRUE, GL_FALSE, GL_TRUE, GL_FALSE }));

		// Made once: a second use keeps the same storage.
		const uint32_t first = u.made();
		u.make();
		EXPECT_EQ(u.made(), first);
	}
	glDisable(GL_SCISSOR_TEST);
	glClearColor(0, 0, 0, 0);
	glClearDepth(1.0);
	glDepthMask(GL_TRUE);
	glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
	glViewport(0, 0, 1, 1);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
	glDeleteTextures(1, &texture);
	glDeleteTextures(1, &cube);
	glDeleteFramebuffers(1, &fbo);
}

TEST_F(ShadowAtlasTest, SizeRoundsUpToPowerOfTwoAndZeroDeletesTheTexture) {
	struct Case {
		int size, expected;
	};
	const Case cases[] = { { 3000, 4096 }, { 4096, 4096 }, { 4097, 8192 }, { 1, 1 }, { 3, 4 }, { 0, 0 } };
	RID a = make_atlas(0, {});
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		scene->shadow_atlas_set_size(a, c.size);
		ASSERT_EQ(atlas(a)->size, c.expected);
		scene->_ensure_shadow_atlas_texture(atlas(a)); // made on first use
		if (c.expected == 0) {
			EXPECT_EQ(atlas(a)->fbo, 0u);
			EXPECT_EQ(atlas(a)->depth, 0u);
			continue;
		}
		GLint width = 0, format = 0;
		glBindTexture(GL_TEXTURE_2D, atlas(a)->depth);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
		glBindTexture(GL_TEXTURE_2D, 0);
		EXPECT_EQ(width, c.expected);
		EXPECT_EQ(format, GL_DEPTH_COMPONENT24);
		glBindFramebuffer(GL_FRAMEBUFFER, atlas(a)->fbo);
		EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
		float depth = -1;
		glReadPixels(c.expected - 1, c.expected - 1, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
		EXPECT_EQ(depth, 0.0f); // cleared to 0, read as "nothing drawn"
		glBindFramebuffer(GL_FRAMEBUFFER, 0);
		float clear_value = 0;
		glGetFloatv(GL_DEPTH_CLEAR_VALUE, &clear_value);
		EXPECT_EQ(clear_value, 1.0f);
	}
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(ShadowAtlasTest, SizeAndSubdivisionRefuseBadArguments) {
	RID a = make_atlas(1024, { 4 });
	RID li = make_instance();
	ErrorCapture capture;
	scene->shadow_atlas_set_size(a, -5);
	scene->shadow_atlas_set_quadrant_subdivision(a, 4, 1);
	scene->shadow_atlas_set_quadrant_subdivision(a, 0, 16384);
	scene->shadow_atlas_set_quadrant_subdivision(a, 0, -1);
	scene->shadow_atlas_set_size(li, 512);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' p_size < 0 ' is true.",
									   "Index p_quadrant=4 out of size (4=4)",
									   "Index p_subdivision=16384 out of size (16384=16384)",
									   "Index p_subdivision=-1 out of size (16384=16384)",
									   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
									   "Condition ' !shadow_atlas ' is true.",
							   }));
	EXPECT_EQ(atlas(a)->size, 1024);
	EXPECT_EQ(atlas(a)->quadrants[0].subdivision, 2u);
}

TEST_F(ShadowAtlasTest, ShadowCountGivesSlotsPerSide) {
	struct Case {
		int count;
		uint32_t side;
	};
	const Case cases[] = {
		{ 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 4 }, { 16, 4 }, { 17, 8 }, { 64, 8 },
		{ 65, 16 }, { 256, 16 }, { 257, 32 }, { 1024, 32 }, { 1025, 64 }, { 4096, 64 }, { 4097, 128 }, { 16383, 128 }
	};
	RID a = make_atlas(256, {});
	for (const Case &c : cases) {
		SCOPED_TRACE(c.count);
		scene->shadow_atlas_set_quadrant_subdivision(a, 1, c.count);
		EXPECT_EQ(atlas(a)->quadrants[1].subdivision, c.side);
		EXPECT_EQ(atlas(a)->quadrants[1].shadows.size(), int(c.side * c.side));
		EXPECT_EQ(atlas(a)->smallest_subdivision, c.side);
	}
}

TEST_F(ShadowAtlasTest, QuadrantOrderPutsSmallestSlotsFirstAndKeepsTies) {
	struct Case {
		int counts[4];
		int order[4];
		uint32_t smallest;
	};
	const Case cases[] = {
		{ { 1, 4, 16, 64 }, { 3, 2, 1, 0 }, 1 },
		{ { 64, 16, 4, 1 }, { 0, 1, 2, 3 }, 1 },
		{ { 4, 0, 4, 16 }, { 3, 0, 2, 1 }, 2 },
		{ { 0, 0, 0, 0 }, { 0, 1, 2, 3 }, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.counts[0] << "," << c.counts[1] << "," << c.counts[2] << "," << c.counts[3]);
		RID a = make_atlas(1024, { c.counts[0], c.counts[1], c.counts[2], c.counts[3] });
		for (int i = 0; i < 4; i++) {
			EXPECT_EQ(atlas(a)->quadrant_order[i], c.order[i]);
		}
		EXPECT_EQ(atlas(a)->smallest_subdivision, c.smallest);
	}
}

// Quadrants of 1, 4, 16 and 64 shadows: slot sides 2048, 1024, 512, 256.
TEST_F(ShadowAtlasTest, CoverageChoosesCandidatesFromSmallestSlotsUp) {
	RID a = make_atlas(4096, { 1, 4, 16, 64 });
	scene->set_scene_pass(1);

	// Fill the 64-shadow quadrant with lights visible in this pass.
	for (int i = 0; i < 64; i++) {
		RID li = make_instance();
		ASSERT_TRUE(scene->shadow_atlas_update_light(a, li, 0.1, 1));
		ASSERT_EQ(quadrant_of(a, li), 3);
		scene->light_instance_mark_visible(li);
	}
	// Coverage 0.1 wants 256: the full 64-shadow quadrant is its only candidate.
	RID small = make_instance();
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, small, 0.1, 1));
	EXPECT_EQ(quadrant_of(a, small), -1);

	// Coverage 0.3 wants 1024: the 4-shadow quadrant is searched first.
	std::vector<int> got;
	for (int i = 0; i < 6; i++) {
		RID li = make_instance();
		ASSERT_TRUE(scene->shadow_atlas_update_light(a, li, 0.3, 1));
		got.push_back(quadrant_of(a, li));
		scene->light_instance_mark_visible(li);
	}
	EXPECT_EQ(got, (std::vector<int>{ 1, 1, 1, 1, 2, 2 }));
	expect_bookkeeping(a);
}

TEST_F(ShadowAtlasTest, UpdateReturnsTrueOnGrantAndOnChangedVersion) {
	RID a = make_atlas(1024, { 4 });
	RID li = make_instance();
	const bool expected[] = { true, false, false, true, false };
	const uint64_t versions[] = { 7, 7, 7, 8, 8 };
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		set_msec(1000 * i);
		EXPECT_EQ(scene->shadow_atlas_update_light(a, li, 1.0, versions[i]), expected[i]);
	}
	EXPECT_EQ(quadrant_of(a, li), 0);
	EXPECT_EQ(slot_of(a, li), 0);
	expect_bookkeeping(a);
}

TEST_F(ShadowAtlasTest, UpdateRefusesWithoutSizeOrQuadrantsAndBadRecords) {
	RID li = make_instance();
	RID no_size = make_atlas(0, { 4 });
	RID no_quadrants = make_atlas(1024, {});
	ErrorCapture capture;
	EXPECT_FALSE(scene->shadow_atlas_update_light(no_size, li, 0.5, 1));
	EXPECT_FALSE(scene->shadow_atlas_update_light(no_quadrants, li, 0.5, 1));
	EXPECT_TRUE(capture.empty());

	EXPECT_FALSE(scene->shadow_atlas_update_light(li, li, 0.5, 1));
	EXPECT_FALSE(scene->shadow_atlas_update_light(no_quadrants, no_size, 0.5, 1));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
									   "Condition ' !shadow_atlas ' is true. returned: false",
									   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
									   "Condition ' !li ' is true. returned: false",
							   }));

	// Out-of-range coverage is taken as its nearest end.
	scene->shadow_atlas_set_quadrant_subdivision(no_quadrants, 0, 1);
	scene->shadow_atlas_set_quadrant_subdivision(no_quadrants, 1, 4);
	RID wide = make_instance(), none = make_instance(), nan = make_instance();
	EXPECT_TRUE(scene->shadow_atlas_update_light(no_quadrants, wide, 1e30f, 1));
	EXPECT_TRUE(scene->shadow_atlas_update_light(no_quadrants, none, -3.0f, 1));
	EXPECT_TRUE(scene->shadow_atlas_update_light(no_quadrants, nan, NAN, 1));
	EXPECT_EQ(quadrant_of(no_quadrants, wide), 0);
	EXPECT_EQ(quadrant_of(no_quadrants, none), 1);
	EXPECT_EQ(quadrant_of(no_quadrants, nan), 1);
}

// One quadrant of one slot: every new light competes for the same slot.
TEST_F(ShadowAtlasTest, SlotIsTakenOnlyAfterTheTolerance) {
	RID a = make_atlas(1024, { 1 });
	RID first = make_instance(), second = make_instance();
	scene->set_scene_pass(1);
	set_msec(10000);
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, first, 0.5, 1));

	scene->set_scene_pass(2);
	set_msec(10499);
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, second, 0.5, 1));
	EXPECT_EQ(slot_of(a, first), 0);
	set_msec(10501);
	EXPECT_TRUE(scene->shadow_atlas_update_light(a, second, 0.5, 5));
	EXPECT_EQ(slot_of(a, second), 0);
	EXPECT_EQ(slot_of(a, first), -1);
	EXPECT_EQ(atlas(a)->quadrants[0].shadows[0].version, 5u);
	EXPECT_EQ(atlas(a)->quadrants[0].shadows[0].allocation_tick, 10501u);
	expect_bookkeeping(a);

	// The loser now waits for the young slot in turn.
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, first, 0.5, 1));
	expect_bookkeeping(a);
}

// The clock keeps only the low 32 bits of milliseconds, and ages are
// unsigned 64-bit differences: just after the wrap every slot looks old.
TEST_F(ShadowAtlasTest, AgesUseTheLow32BitsOfTheClock) {
	RID a = make_atlas(1024, { 1 });
	RID first = make_instance(), second = make_instance();
	set_msec((uint64_t(1) << 32) - 100);
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, first, 0.5, 1));
	EXPECT_EQ(atlas(a)->quadrants[0].shadows[0].allocation_tick, 0xFFFFFF9Cu);

	scene->set_scene_pass(1);
	set_msec((uint64_t(1) << 32) + 50);
	EXPECT_TRUE(scene->shadow_atlas_update_light(a, second, 0.5, 1));
	EXPECT_EQ(atlas(a)->quadrants[0].shadows[0].allocation_tick, 50u);
	expect_bookkeeping(a);
}

TEST_F(ShadowAtlasTest, SlotOfLightVisibleThisPassIsNeverTaken) {
	RID a = make_atlas(1024, { 1 });
	RID first = make_instance(), second = make_instance();
	scene->set_scene_pass(4);
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, first, 0.5, 1));
	scene->light_instance_mark_visible(first);
	EXPECT_EQ(instance(first)->last_scene_pass, 4u);

	set_msec(1000000);
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, second, 0.5, 1));
	EXPECT_EQ(slot_of(a, first), 0);

	scene->set_scene_pass(5);
	EXPECT_TRUE(scene->shadow_atlas_update_light(a, second, 0.5, 1));
	EXPECT_EQ(slot_of(a, second), 0);
	expect_bookkeeping(a);
}

// Four slots held by lights last seen in passes 3, 1, 1, 2: the oldest pass
// loses, the lower index on ties.
TEST_F(ShadowAtlasTest, TakeoverPicksOldestPassThenLowerIndex) {
	RID a = make_atlas(1024, { 4 });
	const uint64_t passes[] = { 3, 1, 1, 2 };
	RID holders[4];
	for (int i = 0; i < 4; i++) {
		holders[i] = make_instance();
		ASSERT_TRUE(scene->shadow_atlas_update_light(a, holders[i], 0.5, 1));
		ASSERT_EQ(slot_of(a, holders[i]), i);
		scene->set_scene_pass(passes[i]);
		scene->light_instance_mark_visible(holders[i]);
	}
	scene->set_scene_pass(10);
	set_msec(2000);
	const int expected_slots[] = { 1, 2, 3, 0 };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		RID newcomer = make_instance();
		ASSERT_TRUE(scene->shadow_atlas_update_light(a, newcomer, 0.5, 1));
		EXPECT_EQ(slot_of(a, newcomer), expected_slots[i]);
		EXPECT_EQ(slot_of(a, holders[expected_slots[i]]), -1);
		scene->light_instance_mark_visible(newcomer);
	}
	expect_bookkeeping(a);
}

// A light in a 64-shadow slot whose coverage grows moves to the 4-shadow
// quadrant, but only once its slot is older than the tolerance.
TEST_F(ShadowAtlasTest, LightMovesToBetterFitAfterTheTolerance) {
	RID a = make_atlas(4096, { 1, 4, 16, 64 });
	RID li = make_instance();
	set_msec(1000);
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, li, 0.1, 3));
	ASSERT_EQ(quadrant_of(a, li), 3);
	int old_slot = slot_of(a, li);

	set_msec(1400);
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, li, 0.3, 3));
	EXPECT_EQ(quadrant_of(a, li), 3);

	set_msec(1600);
	EXPECT_TRUE(scene->shadow_atlas_update_light(a, li, 0.3, 3));
	EXPECT_EQ(quadrant_of(a, li), 1);
	const ShadowAtlas::Quadrant::Shadow &old_shadow = atlas(a)->quadrants[3].shadows[old_slot];
	EXPECT_FALSE(old_shadow.owner.is_valid());
	EXPECT_EQ(old_shadow.version, 0u);
	expect_bookkeeping(a);

	// Same best subdivision: it stays, whatever the age.
	set_msec(100000);
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, li, 0.4, 3));
	EXPECT_EQ(quadrant_of(a, li), 1);
}

TEST_F(ShadowAtlasTest, RecuttingAQuadrantFreesItsSlots) {
	RID a = make_atlas(1024, { 4, 16 });
	RID in_q0 = make_instance(), in_q1 = make_instance();
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, in_q0, 0.5, 1)); // 256 wanted: quadrant 0
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, in_q1, 0.1, 1)); // 64 wanted: quadrant 1
	ASSERT_EQ(quadrant_of(a, in_q0), 0);
	ASSERT_EQ(quadrant_of(a, in_q1), 1);

	// A count that rounds to the same cut changes nothing.
	scene->shadow_atlas_set_quadrant_subdivision(a, 1, 10);
	EXPECT_EQ(quadrant_of(a, in_q1), 1);

	scene->shadow_atlas_set_quadrant_subdivision(a, 1, 64);
	EXPECT_EQ(quadrant_of(a, in_q1), -1);
	EXPECT_EQ(quadrant_of(a, in_q0), 0);
	EXPECT_TRUE(instance(in_q1)->shadow_atlases.empty());
	expect_bookkeeping(a);

	EXPECT_TRUE(scene->shadow_atlas_update_light(a, in_q1, 0.1, 1));
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, in_q0, 0.5, 1));
	expect_bookkeeping(a);
}

TEST_F(ShadowAtlasTest, ResizingOrFreeingAnAtlasReleasesEverySlot) {
	RID a = make_atlas(1024, { 4 }), b = make_atlas(1024, { 4 });
	RID li = make_instance();
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, li, 0.5, 1));
	ASSERT_TRUE(scene->shadow_atlas_update_light(b, li, 0.5, 1));

	scene->shadow_atlas_set_size(a, 0);
	EXPECT_TRUE(atlas(a)->shadow_owners.empty());
	EXPECT_FALSE(instance(li)->shadow_atlases.has(a));
	EXPECT_TRUE(instance(li)->shadow_atlases.has(b));
	EXPECT_EQ(atlas(a)->quadrants[0].shadows.size(), 4);
	EXPECT_FALSE(scene->shadow_atlas_update_light(a, li, 0.5, 1));

	scene->shadow_atlas_set_size(a, 2048);
	EXPECT_TRUE(scene->shadow_atlas_update_light(a, li, 0.5, 1));
	expect_bookkeeping(a);
	expect_bookkeeping(b);

	// Freeing an atlas empties it first: no instance keeps its RID.
	EXPECT_TRUE(scene->free(b));
	EXPECT_FALSE(instance(li)->shadow_atlases.has(b));
	EXPECT_TRUE(instance(li)->shadow_atlases.has(a));
}

TEST_F(ShadowAtlasTest, FreeingALightInstanceReleasesItsSlotInEveryAtlas) {
	RID a = make_atlas(1024, { 1 }), b = make_atlas(512, { 1 });
	RID gone = make_instance(), next = make_instance();
	ASSERT_TRUE(scene->shadow_atlas_update_light(a, gone, 0.5, 1));
	ASSERT_TRUE(scene->shadow_atlas_update_light(b, gone, 0.5, 1));

	ErrorCapture capture;
	EXPECT_TRUE(scene->free(gone));
	EXPECT_TRUE(capture.empty());
	EXPECT_TRUE(atlas(a)->shadow_owners.empty());
	EXPECT_TRUE(atlas(b)->shadow_owners.empty());
	// The slots are free at once, however young.
	EXPECT_TRUE(scene->shadow_atlas_update_light(a, next, 0.5, 1));
	EXPECT_TRUE(scene->shadow_atlas_update_light(b, next, 0.5, 1));
	expect_bookkeeping(a);
	expect_bookkeeping(b);

	// An atlas that lost track of the instance is reported and skipped.
	atlas(a)->shadow_owners.erase(next);
	EXPECT_TRUE(scene->free(next));
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !shadow_atlas->shadow_owners.has(p_rid) ' is true. Continuing..:" }));
	EXPECT_TRUE(atlas(b)->shadow_owners.empty());
}

TEST_F(ShadowAtlasTest, DirectionalShadowSizeFollowsCountAndSplits) {
	struct Case {
		int light_count;
		VisualServer::LightDirectionalShadowMode mode;
		int expected;
	};
	const Case cases[] = {
		{ 1, VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 4096 },
		{ 1, VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 2048 },
		{ 1, VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 2048 },
		{ 2, VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 1024 },
		{ 3, VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL, 2048 },
	};
	scene->directional_shadow.size = 4096;
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.light_count << " lights, mode " << int(c.mode));
		RID light = make_light(VisualServer::LIGHT_DIRECTIONAL);
		storage->light_directional_set_shadow_mode(light, c.mode);
		RID li = scene->light_instance_create(light);
		instances.push_back(li);
		scene->directional_shadow.current_light = 3;
		scene->set_directional_shadow_count(c.light_count);
		EXPECT_EQ(scene->directional_shadow.current_light, 0);
		EXPECT_EQ(scene->get_directional_light_shadow_size(li), c.expected);
	}

	ErrorCapture capture;
	EXPECT_EQ(scene->get_directional_light_shadow_size(RID()), 0);
	scene->set_directional_shadow_count(0);
	EXPECT_EQ(scene->get_directional_light_shadow_size(instances[0]), 0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !p_rid.is_valid() ' is true. returned: __null",
									   "Condition ' !light_instance ' is true. returned: 0",
									   "Condition ' directional_shadow.light_count == 0 ' is true. returned: 0",
							   }));
}

TEST_F(ShadowAtlasTest, LightInstanceStartsEmptyAndNeedsARealLight) {
	RID light = make_light(VisualServer::LIGHT_OMNI);
	RID li = scene->light_instance_create(light);
	instances.push_back(li);
	LightInstance *record = instance(li);
	ASSERT_NE(record, nullptr);
	EXPECT_EQ(record->self_rid, li);
	EXPECT_EQ(record->light, light);
	EXPECT_EQ(record->light_ptr, storage->light_owner.get(light));
	EXPECT_EQ(record->transform, Transform());
	EXPECT_EQ(record->last_scene_pass, 0u);
	EXPECT_EQ(record->last_pass, 0u);
	EXPECT_EQ(record->directional_rect, Rect2());
	EXPECT_TRUE(record->shadow_atlases.empty());

	RID atlas_rid = make_atlas(0, {});
	ErrorCapture capture;
	EXPECT_EQ(scene->light_instance_create(RID()), RID());
	EXPECT_EQ(scene->light_instance_create(atlas_rid), RID());
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' !light_instance->light_ptr ' is true. returned: RID()",
									   "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null",
									   "Condition ' !light_instance->light_ptr ' is true. returned: RID()",
							   }));
}

TEST_F(ShadowAtlasTest, ShadowTransformPassDependsOnLightType) {
	CameraMatrix projection;
	projection.set_orthogonal(-4, 4, -4, 4, 0.5, 20);
	Transform xform(Basis(), Vector3(1, 2, 3));

	struct Case {
		VisualServer::LightType type;
		int pass;
		int written; // -1: refused
	};
	const Case cases[] = {
		{ VisualServer::LIGHT_SPOT, 2, 0 },
		{ VisualServer::LIGHT_OMNI, 7, 0 },
		{ VisualServer::LIGHT_DIRECTIONAL, 3, 3 },
		{ VisualServer::LIGHT_DIRECTIONAL, 4, -1 },
		{ VisualServer::LIGHT_DIRECTIONAL, -1, -1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "type " << int(c.type) << " pass " << c.pass);
		RID li = make_instance(c.type);
		ErrorCapture capture;
		scene->light_instance_set_shadow_transform(li, projection, xform, 20, 5, c.pass, 1.5);
		for (int i = 0; i < 4; i++) {
			const LightInstance::ShadowTransform &entry = instance(li)->shadow_transforms[i];
			bool written = i == c.written;
			EXPECT_EQ(entry.transform == xform, written) << "entry " << i;
			EXPECT_EQ(entry.projection.columns[0][0] == projection.columns[0][0], written) << "entry " << i;
			if (written) {
				EXPECT_EQ(entry.far, 20.0f);
				EXPECT_EQ(entry.split, 5.0f);
				EXPECT_EQ(entry.bias_scale, 1.5f);
			}
		}
		if (c.written == -1) {
			EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_pass=" + std::to_string(c.pass) + " out of size (4=4)" }));
		} else {
			EXPECT_TRUE(capture.empty());
		}
	}

	RID li = instances.back();
	Transform moved(Basis(), Vector3(4, 5, 6));
	scene->light_instance_set_transform(li, moved);
	EXPECT_EQ(instance(li)->transform, moved);
}

// Folds a depth cube into a depth target: every face holds view depth 4
// except -Z, which holds 8, so each half's centre shows which face it read.
TEST_F(ShadowAtlasTest, CubeToDualParaboloidWritesDistanceOverFar) {
	const int side = 16, target_size = 32;
	const float z_near = 0.5, z_far = 20, bias = 0.25;
	auto stored = [&](float p_linear) {
		return ((z_far + z_near - 2 * z_near * z_far / p_linear) / (z_far - z_near) + 1) / 2;
	};

	GLuint cube, cube_fbo, target, target_fbo;
	glGenTextures(1, &cube);
	glBindTexture(GL_TEXTURE_CUBE_MAP, cube);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
	glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
	glGenFramebuffers(1, &cube_fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, cube_fbo);
	for (int face = 0; face < 6; face++) {
		GLenum target_face = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
		glTexImage2D(target_face, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
		glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, target_face, cube, 0);
		glClearDepth(stored(target_face == GL_TEXTURE_CUBE_MAP_NEGATIVE_Z ? 8 : 4));
		glClear(GL_DEPTH_BUFFER_BIT);
	}
	glClearDepth(1.0);

	glGenTextures(1, &target);
	glBindTexture(GL_TEXTURE_2D, target);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, target_size, target_size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	glGenFramebuffers(1, &target_fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, target_fbo);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, target, 0);
	ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
	glViewport(0, 0, target_size, target_size);
	glEnable(GL_DEPTH_TEST);
	glDepthFunc(GL_ALWAYS);
	glActiveTexture(GL_TEXTURE0);
	glBindTexture(GL_TEXTURE_CUBE_MAP, cube);

	CubeToDpShaderGLES3 program;
	program.init();
	std::vector<float> halves[2];
	for (int z_flip = 0; z_flip < 2; z_flip++) {
		glClear(GL_DEPTH_BUFFER_BIT);
		program.bind();
		program.set_uniform(CubeToDpShaderGLES3::Z_FLIP, z_flip == 1);
		program.set_uniform(CubeToDpShaderGLES3::Z_FAR, z_far);
		program.set_uniform(CubeToDpShaderGLES3::Z_NEAR, z_near);
		program.set_uniform(CubeToDpShaderGLES3::BIAS, bias);
		glBindVertexArray(storage->resources.quadie_array);
		glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
		halves[z_flip].resize(target_size * target_size);
		glReadPixels(0, 0, target_size, target_size, GL_DEPTH_COMPONENT, GL_FLOAT, halves[z_flip].data());
	}
	program.unbind();
	glBindVertexArray(0);
	glDisable(GL_DEPTH_TEST);
	glDepthFunc(GL_LESS);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
	glDeleteFramebuffers(1, &cube_fbo);
	glDeleteFramebuffers(1, &target_fbo);
	glDeleteTextures(1, &cube);
	glDeleteTextures(1, &target);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	// The expected value at a pixel centre: its direction n from uv, the
	// face depth along n, over the far plane.
	struct Case {
		int x, y, z_flip;
		float face_depth;
	};
	const Case cases[] = {
		{ 16, 16, 1, 4 }, { 16, 16, 0, 8 }, { 12, 18, 0, 8 }, { 12, 18, 1, 4 }, { 2, 16, 1, 4 }, { 2, 16, 0, 4 }, { 30, 30, 1, 4 }, { 24, 4, 1, 4 }
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.x << "," << c.y << " z_flip " << c.z_flip);
		float u = (c.x + 0.5f) / target_size, v = (c.y + 0.5f) / target_size;
		Vector3 n(2 * u - 1, 2 * v - 1, 0);
		n.z = 0.5f - 0.5f * (n.x * n.x + n.y * n.y);
		n.normalize();
		float dominant = MAX(MAX(std::fabs(n.x), std::fabs(n.y)), std::fabs(n.z));
		float expected = (c.face_depth / dominant + bias) / z_far;
		EXPECT_NEAR(halves[c.z_flip][c.y * target_size + c.x], expected, 0.002);
	}
}

} // namespace
