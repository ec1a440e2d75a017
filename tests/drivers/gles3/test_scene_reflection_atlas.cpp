#include "tests/drivers/gles3/scene_test_fixture.h"

#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using Atlas = RasterizerSceneGLES3::ReflectionAtlas;
using ProbeInstance = RasterizerSceneGLES3::ReflectionProbeInstance;

// Reads the conditional bits a program was last asked for, through a
// member pointer: it reaches the protected field without a cast.
struct ConditionalPeek : public ShaderGLES3 {
	static uint32_t bits(const ShaderGLES3 &p_program) {
		VersionKey ShaderGLES3::*key = &ConditionalPeek::requested_version;
		return (p_program.*key).conditional_bits;
	}
};

class ReflectionAtlasTest : public SceneTest {
protected:
	std::vector<RID> scene_rids;
	std::vector<RID> storage_rids;

	// The cube maps probes draw into are made on first use: use them.
	void set_up_scene() override { scene->_ensure_reflection_cubemaps(); }

	void TearDown() override {
		// Instances before atlases, so releasing a cell finds its atlas.
		for (auto it = scene_rids.rbegin(); it != scene_rids.rend(); ++it) {
			scene->free(*it);
		}
		for (RID rid : storage_rids) {
			storage->free(rid);
		}
		SceneTest::TearDown();
	}

	RID atlas(int p_size, int p_subdiv) {
		RID rid = scene->reflection_atlas_create();
		scene_rids.insert(scene_rids.begin(), rid);
		scene->reflection_atlas_set_size(rid, p_size);
		scene->reflection_atlas_set_subdivision(rid, p_subdiv);
		// Its texture is made on first use: use it.
		scene->_ensure_reflection_atlas_texture(scene->reflection_atlas_owner.get(rid));
		return rid;
	}

	RID probe(VisualServer::ReflectionProbeUpdateMode p_mode = VisualServer::REFLECTION_PROBE_UPDATE_ONCE) {
		RID base = storage->reflection_probe_create();
		storage->reflection_probe_set_update_mode(base, p_mode);
		storage_rids.push_back(base);
		RID rid = scene->reflection_probe_instance_create(base);
		scene_rids.push_back(rid);
		return rid;
	}

	Atlas *atlas_record(RID p_atlas) { return scene->reflection_atlas_owner.get(p_atlas); }
	ProbeInstance *probe_record(RID p_probe) { return scene->reflection_probe_instance_owner.get(p_probe); }

	// Idle: no cell, no atlas, no step.
	void expect_detached(RID p_probe) {
		ProbeInstance *rpi = probe_record(p_probe);
		EXPECT_EQ(rpi->reflection_atlas_index, -1);
		EXPECT_FALSE(rpi->atlas.is_valid());
		EXPECT_EQ(rpi->render_step, -1);
		EXPECT_FALSE(scene->reflection_probe_instance_has_reflection(p_probe));
	}

	static int level_width(uint32_t p_texture, int p_level) {
		GLint width = 0;
		glBindTexture(GL_TEXTURE_2D, p_texture);
		glGetTexLevelParameteriv(GL_TEXTURE_2D, p_level, GL_TEXTURE_WIDTH, &width);
		glBindTexture(GL_TEXTURE_2D, 0);
		return width;
	}
};

TEST_F(ReflectionAtlasTest, SizeRoundsUpToAPowerOfTwoWithSixClearedLevels) {
	RID a = atlas(1000, 1);
	Atlas *ra = atlas_record(a);
	ASSERT_EQ(ra->size, 1024);
	ASSERT_NE(ra->color, 0u);
	EXPECT_EQ(level_width(ra->color, 0), 1024);
	EXPECT_EQ(level_width(ra->color, 5), 32);
	for (int level = 0; level < 6; level++) {
		SCOPED_TRACE(level);
		glBindFramebuffer(GL_FRAMEBUFFER, ra->fbo[level]);
		EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
		float texel[4] = { 1, 1, 1, 1 };
		glReadPixels(3, 3, 1, 1, GL_RGBA, GL_FLOAT, texel);
		EXPECT_EQ(texel[0] + texel[1] + texel[2] + texel[3], 0.0f);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	// The same size again keeps the texture and the probes in their cells.
	RID p = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p, a));
	uint32_t color = ra->color;
	scene->reflection_atlas_set_size(a, 1024);
	EXPECT_EQ(ra->color, color);
	EXPECT_TRUE(scene->reflection_probe_instance_has_reflection(p));
}

TEST_F(ReflectionAtlasTest, SizeZeroDeletesTheTextureAndDetachesEveryProbe) {
	RID a = atlas(256, 4);
	RID p1 = probe();
	RID p2 = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p1, a));
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p2, a));
	Atlas *ra = atlas_record(a);
	uint32_t color = ra->color;
	uint32_t fbo = ra->fbo[3];

	scene->reflection_atlas_set_size(a, 0);
	EXPECT_EQ(ra->size, 0);
	EXPECT_EQ(ra->color, 0u);
	EXPECT_FALSE(glIsTexture(color));
	EXPECT_FALSE(glIsFramebuffer(fbo));
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(ra->fbo[i], 0u);
	}
	expect_detached(p1);
	expect_detached(p2);
	for (int i = 0; i < ra->reflections.size(); i++) {
		EXPECT_FALSE(ra->reflections[i].owner.is_valid());
	}
	// No texture, no cells to hand out.
	EXPECT_FALSE(scene->reflection_probe_instance_begin_render(p1, a));
}

TEST_F(ReflectionAtlasTest, SubdivisionGivesAnEvenPowerOfTwoCellCount) {
	struct Case {
		int subdiv, per_side;
	};
	const Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 2 }, { 3, 2 }, { 4, 2 }, { 5, 4 }, { 8, 4 }, { 16, 4 }, { 17, 8 }, { 64, 8 }, { 65, 16 }, { -3, 0 } };
	RID a = atlas(256, 0);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.subdiv);
		scene->reflection_atlas_set_subdivision(a, c.subdiv);
		EXPECT_EQ(atlas_record(a)->subdiv, c.per_side);
		EXPECT_EQ(atlas_record(a)->reflections.size(), c.per_side * c.per_side);
	}
}

TEST_F(ReflectionAtlasTest, SubdivisionBeyondMemoryLeavesNoCells) {
	RID a = atlas(256, 4);
	RID p = probe();
	struct Case {
		int subdiv;
		std::vector<std::string> texts;
	};
	const Case cases[] = {
		// 32768 per side: 16 GiB of cells, refused by the vector.
		{ 1 << 29, { "Condition ' !_get_alloc_size_checked(p_size, &alloc_size) ' is true. returned: ERR_OUT_OF_MEMORY", "Condition ' !fits ' is true." } },
		// 65536 per side: more cells than an int counts.
		{ (1 << 30) + 1, { "Condition ' !fits ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.subdiv);
		scene->reflection_atlas_set_subdivision(a, 4);
		ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p, a));
		ErrorCapture capture;
		scene->reflection_atlas_set_subdivision(a, c.subdiv);
		EXPECT_EQ(capture.texts(), c.texts);
		EXPECT_EQ(atlas_record(a)->subdiv, 0);
		EXPECT_TRUE(atlas_record(a)->reflections.empty());
		expect_detached(p);
		EXPECT_FALSE(scene->reflection_probe_instance_begin_render(p, a));
	}
}

TEST_F(ReflectionAtlasTest, NewSubdivisionDetachesProbesAndTheSameOneKeepsThem) {
	RID a = atlas(256, 3);
	RID p = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p, a));

	scene->reflection_atlas_set_subdivision(a, 4); // still 2 per side
	EXPECT_EQ(probe_record(p)->reflection_atlas_index, 0);
	EXPECT_EQ(atlas_record(a)->reflections[0].owner, p);

	scene->reflection_atlas_set_subdivision(a, 8);
	expect_detached(p);
	EXPECT_FALSE(atlas_record(a)->reflections[0].owner.is_valid());

	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p, a));
	scene->reflection_atlas_set_subdivision(a, 0);
	expect_detached(p);
	EXPECT_TRUE(atlas_record(a)->reflections.empty());
	EXPECT_FALSE(scene->reflection_probe_instance_begin_render(p, a));
}

TEST_F(ReflectionAtlasTest, FullAtlasRefusesUntilACellIsReleased) {
	RID a = atlas(128, 1);
	RID p1 = probe();
	RID p2 = probe();
	storage->frame.count = 42;

	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p1, a));
	EXPECT_EQ(probe_record(p1)->reflection_atlas_index, 0);
	EXPECT_EQ(probe_record(p1)->atlas, a);
	EXPECT_EQ(probe_record(p1)->render_step, 0);
	EXPECT_EQ(atlas_record(a)->reflections[0].owner, p1);
	EXPECT_EQ(atlas_record(a)->reflections[0].last_frame, 42u);

	EXPECT_FALSE(scene->reflection_probe_instance_begin_render(p2, a));
	EXPECT_EQ(probe_record(p2)->reflection_atlas_index, -1);
	EXPECT_EQ(atlas_record(a)->reflections[0].owner, p1);

	scene->reflection_probe_release_atlas_index(p1);
	expect_detached(p1);
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p2, a));
	EXPECT_EQ(atlas_record(a)->reflections[0].owner, p2);
}

TEST_F(ReflectionAtlasTest, BeginRenderKeepsTheCellAndRestartsAtStepZero) {
	RID a = atlas(128, 4);
	RID p1 = probe();
	RID p2 = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p1, a));
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p2, a));
	EXPECT_EQ(probe_record(p2)->reflection_atlas_index, 1);

	probe_record(p2)->render_step = 6;
	// Another atlas RID is ignored while the probe holds a cell.
	EXPECT_TRUE(scene->reflection_probe_instance_begin_render(p2, RID()));
	EXPECT_EQ(probe_record(p2)->reflection_atlas_index, 1);
	EXPECT_EQ(probe_record(p2)->render_step, 0);

	// The lowest free cell is taken.
	scene->reflection_probe_release_atlas_index(p1);
	RID p3 = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p3, a));
	EXPECT_EQ(probe_record(p3)->reflection_atlas_index, 0);
}

TEST_F(ReflectionAtlasTest, NeedsRedrawWithoutACellOrWhenUpdatedAlways) {
	RID a = atlas(128, 4);
	RID once = probe(VisualServer::REFLECTION_PROBE_UPDATE_ONCE);
	RID always = probe(VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS);
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(once));
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(always));

	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(once, a));
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(always, a));
	EXPECT_FALSE(scene->reflection_probe_instance_needs_redraw(once));
	EXPECT_TRUE(scene->reflection_probe_instance_needs_redraw(always));
	EXPECT_TRUE(scene->reflection_probe_instance_has_reflection(once));
}

TEST_F(ReflectionAtlasTest, CreateKeepsTheProbeAndStartsIdle) {
	RID p = probe();
	ProbeInstance *rpi = probe_record(p);
	EXPECT_EQ(rpi->self, p);
	EXPECT_EQ(rpi->probe_ptr, storage->reflection_probe_owner.get(rpi->probe));
	expect_detached(p);

	Transform xform(Basis(), Vector3(1, 2, 3));
	scene->reflection_probe_instance_set_transform(p, xform);
	EXPECT_EQ(rpi->transform, xform);
}

TEST_F(ReflectionAtlasTest, WrongRidsReportAndChangeNothing) {
	RID a = atlas(128, 1);
	RID p = probe();
	const std::string foreign = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";
	struct Case {
		const char *name;
		std::function<void()> call;
		std::vector<std::string> texts;
	};
	const std::vector<Case> cases = {
		{ "set_size", [&] { scene->reflection_atlas_set_size(p, 64); }, { foreign, "Condition ' !reflection_atlas ' is true." } },
		{ "set_subdivision", [&] { scene->reflection_atlas_set_subdivision(p, 4); }, { foreign, "Condition ' !reflection_atlas ' is true." } },
		{ "instance_create", [&] { EXPECT_FALSE(scene->reflection_probe_instance_create(a).is_valid()); }, { foreign, "Condition ' !probe ' is true. returned: RID()" } },
		{ "set_transform", [&] { scene->reflection_probe_instance_set_transform(a, Transform()); }, { foreign, "Condition ' !rpi ' is true." } },
		{ "release", [&] { scene->reflection_probe_release_atlas_index(a); }, { foreign, "Condition ' !rpi ' is true." } },
		{ "needs_redraw", [&] { EXPECT_FALSE(scene->reflection_probe_instance_needs_redraw(a)); }, { foreign, "Condition ' !rpi ' is true. returned: false" } },
		{ "has_reflection", [&] { EXPECT_FALSE(scene->reflection_probe_instance_has_reflection(a)); }, { foreign, "Condition ' !rpi ' is true. returned: false" } },
		{ "begin_render", [&] { EXPECT_FALSE(scene->reflection_probe_instance_begin_render(a, a)); }, { foreign, "Condition ' !rpi ' is true. returned: false" } },
		{ "begin_render atlas", [&] { EXPECT_FALSE(scene->reflection_probe_instance_begin_render(p, p)); }, { foreign, "Condition ' !reflection_atlas ' is true. returned: false" } },
		{ "postprocess_step", [&] { EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(a)); }, { foreign, "Condition ' !rpi ' is true. returned: true" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		ErrorCapture capture;
		c.call();
		EXPECT_EQ(capture.texts(), c.texts);
	}
	EXPECT_EQ(atlas_record(a)->size, 128);
	EXPECT_EQ(atlas_record(a)->subdiv, 1);
	EXPECT_FALSE(atlas_record(a)->reflections[0].owner.is_valid());
	EXPECT_EQ(probe_record(p)->transform, Transform());
}

TEST_F(ReflectionAtlasTest, ReleaseRefusesACellOwnedBySomeoneElse) {
	RID a = atlas(128, 1);
	RID p1 = probe();
	RID p2 = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p1, a));
	// p2 claims p1's cell without owning it.
	probe_record(p2)->reflection_atlas_index = 0;
	probe_record(p2)->atlas = a;
	{
		ErrorCapture capture;
		scene->reflection_probe_release_atlas_index(p2);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' reflection_atlas->reflections[rpi->reflection_atlas_index].owner != rpi->self ' is true." });
	}
	EXPECT_EQ(atlas_record(a)->reflections[0].owner, p1);
	probe_record(p2)->reflection_atlas_index = -1;
	probe_record(p2)->atlas = RID();
}

TEST_F(ReflectionAtlasTest, FilterSourceIsTheLargestCubeMapNotAboveTwiceTheCell) {
	struct Case {
		int size, subdiv, cube_size;
	};
	const Case cases[] = { { 2048, 4, 512 }, { 1024, 4, 512 }, { 512, 4, 256 }, { 256, 8, 64 }, { 64, 8, 32 }, { 16, 1, 32 } };
	ASSERT_EQ(scene->reflection_cubemaps.size(), 5);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.size);
		int index = scene->_get_reflection_cubemap_index(c.size / c.subdiv);
		ASSERT_GE(index, 0);
		EXPECT_EQ(scene->reflection_cubemaps[index].size, c.cube_size);
	}
}

TEST_F(ReflectionAtlasTest, SixPostprocessStepsFinishTheProbe) {
	RID a = atlas(64, 4);
	RID p = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p, a));
	for (int step = 0; step < 5; step++) {
		EXPECT_FALSE(scene->reflection_probe_instance_postprocess_step(p)) << step;
	}
	EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(p));
	EXPECT_EQ(probe_record(p)->render_step, 6);
	// Only the paraboloid layout stays asked for.
	EXPECT_EQ(ConditionalPeek::bits(storage->shaders.cubemap_filter), 1u << CubemapFilterShaderGLES3::USE_DUAL_PARABOLOID);

	ErrorCapture capture;
	EXPECT_TRUE(scene->reflection_probe_instance_postprocess_step(p));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' rpi->render_step >= 6 ' is true. returned: true" });
	EXPECT_EQ(probe_record(p)->render_step, 6);
}

// Every texel of a w x h region of the bound GL_TEXTURE_2D level.
std::vector<Color> read_region(int p_level, int p_level_size, int p_x, int p_y, int p_w, int p_h) {
	std::vector<float> texels(size_t(p_level_size) * p_level_size * 4);
	glGetTexImage(GL_TEXTURE_2D, p_level, GL_RGBA, GL_FLOAT, texels.data());
	std::vector<Color> out;
	for (int y = p_y; y < p_y + p_h; y++) {
		for (int x = p_x; x < p_x + p_w; x++) {
			const float *t = &texels[(size_t(y) * p_level_size + x) * 4];
			out.push_back(Color(t[0], t[1], t[2], t[3]));
		}
	}
	return out;
}

TEST_F(ReflectionAtlasTest, FirstDrawFillsTheLowerHalfWithTheFlippedHemisphere) {
	const Color minus_z(1, 0, 0, 1);
	const Color plus_z(0, 0, 1, 1);
	// 2 x 2 cells of 32; the probe takes cell 1, the bottom right one.
	RID a = atlas(64, 4);
	RID other = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(other, a));
	RID p = probe();
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p, a));

	const RasterizerSceneGLES3::ReflectionCubeMap &cube = scene->reflection_cubemaps[scene->_get_reflection_cubemap_index(32)];
	for (int face = 0; face < 6; face++) {
		Color c = face == 4 ? minus_z : (face == 5 ? plus_z : Color(0, 1, 0, 1));
		glBindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[face]);
		glClearColor(c.r, c.g, c.b, c.a);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	// Step 0 writes the faces unfiltered.
	EXPECT_FALSE(scene->reflection_probe_instance_postprocess_step(p));
	glBindTexture(GL_TEXTURE_2D, atlas_record(a)->color);
	std::vector<Color> lower = read_region(0, 64, 32 + 16, 8, 1, 1);
	std::vector<Color> upper = read_region(0, 64, 32 + 16, 24, 1, 1);
	glBindTexture(GL_TEXTURE_2D, 0);
	EXPECT_EQ(lower[0], minus_z);
	EXPECT_EQ(upper[0], plus_z);
}

TEST_F(ReflectionAtlasTest, FilteringAOneColourCubeLeavesEveryLevelOfTheCellAtThatColour) {
	const Color colour(0.25, 0.5, 0.75, 1);
	// 2 x 2 cells of 64 (level 5 keeps two rows, one per hemisphere): the
	// probe takes cell 3, the top right one.
	RID a = atlas(128, 4);
	RID others[3] = { probe(), probe(), probe() };
	for (RID o : others) {
		ASSERT_TRUE(scene->reflection_probe_instance_begin_render(o, a));
	}
	RID p = probe(VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS);
	ASSERT_TRUE(scene->reflection_probe_instance_begin_render(p, a));
	ASSERT_EQ(probe_record(p)->reflection_atlas_index, 3);

	const RasterizerSceneGLES3::ReflectionCubeMap &cube = scene->reflection_cubemaps[scene->_get_reflection_cubemap_index(64)];
	ASSERT_EQ(cube.size, 128);
	for (int face = 0; face < 6; face++) {
		glBindFramebuffer(GL_FRAMEBUFFER, cube.fbo_id[face]);
		glClearColor(colour.r, colour.g, colour.b, colour.a);
		glClear(GL_COLOR_BUFFER_BIT);
	}
	glBindFramebuffer(GL_FRAMEBUFFER, 0);

	bool done = false;
	for (int step = 0; step < 6 && !done; step++) {
		done = scene->reflection_probe_instance_postprocess_step(p);
	}
	ASSERT_TRUE(done);

	Atlas *ra = atlas_record(a);
	glBindTexture(GL_TEXTURE_2D, ra->color);
	for (int level = 0; level < 6; level++) {
		SCOPED_TRACE(level);
		int side = 64 >> level;
		for (const Color &c : read_region(level, 128 >> level, side, side, side, side)) {
			ASSERT_NEAR(c.r, colour.r, 0.01);
			ASSERT_NEAR(c.g, colour.g, 0.01);
			ASSERT_NEAR(c.b, colour.b, 0.01);
		}
		// The neighbouring cell below stays cleared.
		for (const Color &c : read_region(level, 128 >> level, side, 0, side, side)) {
			ASSERT_EQ(c.r + c.g + c.b + c.a, 0.0f);
		}
	}
	glBindTexture(GL_TEXTURE_2D, 0);
}

} // namespace
