#include "servers/visual/gi_octree_builder.h"
#include "servers/visual/scene_fixture.h"

#include "support/error_capture.h"

#include "core/os/mutex.h"
#include "core/os/os.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

// GI probe set-up from the storage's octree data, the light check, and how
// render_probes drives both, hands a probe to the bake thread and uploads.

class GIProbes : public SceneServer {
protected:
	typedef VSS::InstanceGIProbeData GIData;
	RID world;

	void SetUp() override {
		SceneServer::SetUp();
		world = vs->scenario_create();
	}
	void TearDown() override {
		// The bake thread must be done with every queued probe first.
		if (vs) {
			wait_for_bake_queue();
		}
		SceneServer::TearDown();
	}

	void wait_for_bake_queue() {
		for (int i = 0; i < 100000; i++) {
			scene()->gi_bake_mutex->lock();
			bool empty = scene()->gi_bake_queue.empty();
			scene()->gi_bake_mutex->unlock();
			if (empty) {
				return;
			}
			OS::get_singleton()->delay_usec(10);
		}
		FAIL() << "the bake queue never emptied";
	}

	// A GI probe base over 16 units with cells of 1, holding p_data.
	RID probe_base(const PoolVector<int> &p_data, bool p_compress = false) {
		RID base = vs->gi_probe_create();
		vs->gi_probe_set_bounds(base, AABB(Vector3(-8, -8, -8), Vector3(16, 16, 16)));
		vs->gi_probe_set_cell_size(base, 1);
		vs->gi_probe_set_compress(base, p_compress);
		vs->gi_probe_set_dynamic_data(base, p_data);
		return base;
	}
	RID gi_probe(const PoolVector<int> &p_data, bool p_compress = false) {
		RID i = vs->instance_create2(probe_base(p_data, p_compress), world);
		update();
		return i;
	}
	GIData *gi(RID p_instance) { return data<GIData>(p_instance); }
	void setup(RID p_instance) { scene()->_setup_gi_probe(instance(p_instance)); }
	bool check(RID p_instance) { return scene()->_check_gi_probe(instance(p_instance)); }
	// What a bake leaves behind: the gathered lights are the applied ones.
	void pretend_baked(RID p_instance) { gi(p_instance)->light_cache = gi(p_instance)->pending_light_cache; }

	// A small valid octree: 3 levels, 4 x 4 x 4 leaves, two lit leaves.
	static GIOctreeBuilder small_octree() {
		GIOctreeBuilder b(3, 4, 4, 4);
		b.cells[b.leaf(0, 0, 0)].emission = GIOctreeBuilder::emission(255, 0, 0, 255);
		b.cells[b.leaf(3, 1, 2)].emission = GIOctreeBuilder::emission(51, 255, 0, 128);
		return b;
	}

	std::vector<int> level_sizes(RID p_instance) {
		std::vector<int> out;
		for (int i = 0; i < gi(p_instance)->level_data_rgba.size(); i++) {
			out.push_back(gi(p_instance)->level_data_rgba[i].size());
		}
		return out;
	}
};

// --- Set-up ---

// Levels halve until one side reaches the divisor (4 with S3TC), as the
// storage's texture does; S3TC levels hold one byte per texel.
TEST_F(GIProbes, LevelBuffersFollowTheTextureMipChain) {
	struct Case {
		int subdiv, w, h, d;
		bool compress;
		std::vector<int> sizes;
		std::vector<std::string> prints;
	};
	const Case cases[] = {
		{ 8, 128, 128, 128, false, { 128 * 128 * 128 * 4, 64 * 64 * 64 * 4, 32 * 32 * 32 * 4, 16 * 16 * 16 * 4, 8 * 8 * 8 * 4, 4 * 4 * 4 * 4, 2 * 2 * 2 * 4, 4 }, {} },
		{ 8, 128, 128, 128, true, { 128 * 128 * 128, 64 * 64 * 64, 32 * 32 * 32, 16 * 16 * 16, 8 * 8 * 8, 4 * 4 * 4 }, { "S3TC", "S3TC level: 0 blocks: 0", "S3TC level: 1 blocks: 0", "S3TC level: 2 blocks: 0", "S3TC level: 3 blocks: 0", "S3TC level: 4 blocks: 0", "S3TC level: 5 blocks: 0" } },
		{ 7, 64, 32, 16, false, { 64 * 32 * 16 * 4, 32 * 16 * 8 * 4, 16 * 8 * 4 * 4, 8 * 4 * 2 * 4, 4 * 2 * 1 * 4 }, {} },
		// A side under one block: set up uncompressed instead.
		{ 4, 8, 2, 8, true, { 8 * 2 * 8 * 4, 4 * 1 * 4 * 4 }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << "x" << c.d << (c.compress ? " S3TC" : ""));
		RID p = gi_probe(GIOctreeBuilder(c.subdiv, c.w, c.h, c.d).data(), c.compress);
		ErrorCapture capture;
		fake->calls().clear();
		setup(p);
		EXPECT_EQ(level_sizes(p), c.sizes);
		std::vector<std::string> prints;
		for (const CapturedLine &l : capture.prints) {
			prints.push_back(l.text);
		}
		EXPECT_EQ(prints, c.prints);
		EXPECT_TRUE(capture.errors.empty());

		std::vector<FakeCall> created = fake->calls().named("gi_probe_dynamic_data_create");
		ASSERT_EQ(created.size(), 1u);
		EXPECT_EQ(int(created[0].args[3]), c.compress && c.sizes.size() == 6 ? 1 : 0);
		FakePart::Record *texture = storage()->get_record(gi(p)->probe_data, "gi_probe_data");
		ASSERT_NE(texture, nullptr);
		EXPECT_EQ(texture->levels.size(), gi(p)->level_data_rgba.size());
		EXPECT_EQ(gi(p)->grid_size[0], c.w);
		EXPECT_EQ(gi(p)->grid_size[1], c.h);
		EXPECT_EQ(gi(p)->grid_size[2], c.d);
		vs->free(p);
	}
}

TEST_F(GIProbes, SetupHandsTextureTransformAndBoundsToTheRenderer) {
	RID p = vs->instance_create2(probe_base(small_octree().data()), world);
	RID base = instance(p)->base;
	Transform to_cell(Basis().scaled(Vector3(0.25, 0.25, 0.25)), Vector3(2, 2, 2));
	vs->gi_probe_set_to_cell_xform(base, to_cell);
	vs->gi_probe_set_cell_size(base, 2);
	vs->gi_probe_set_dynamic_range(base, 6);
	vs->gi_probe_set_propagation(base, 0.5);
	Transform placed(Basis(Vector3(0, 0, 1), 0.5), Vector3(3, -1, 4));
	vs->instance_set_transform(p, placed);
	update();
	fake->calls().clear();
	setup(p);

	EXPECT_EQ(names_among({ "gi_probe_instance_set_light_data", "gi_probe_instance_set_transform_to_data", "gi_probe_instance_set_bounds" }),
			std::vector<std::string>({ "gi_probe_instance_set_light_data", "gi_probe_instance_set_transform_to_data", "gi_probe_instance_set_bounds" }));
	GIData *g = gi(p);
	Transform expected = to_cell * placed.affine_inverse();
	EXPECT_EQ(g->scene_to_cell_xform, expected);
	FakeCall light_data = fake->calls().named("gi_probe_instance_set_light_data")[0];
	EXPECT_EQ(RID(light_data.args[0]), g->probe_instance);
	EXPECT_EQ(RID(light_data.args[1]), base);
	EXPECT_EQ(RID(light_data.args[2]), g->probe_data);
	EXPECT_EQ(Vector3(fake->calls().named("gi_probe_instance_set_bounds")[0].args[1]), Vector3(8, 8, 8));
	EXPECT_EQ(g->dynamic_range, 6);
	EXPECT_FLOAT_EQ(g->propagation, 0.5);
	EXPECT_EQ(g->base_version, storage()->gi_probe_get_version(base));
	EXPECT_FALSE(g->invalid);
	EXPECT_TRUE(g->enabled);
	EXPECT_EQ(g->update_stage.load(), int(GIData::GI_STAGE_CHECK));
}

// Leaves hold their emission alone (1024 is 1.0, truncated), inner cells
// nothing; positions are in cells of their own depth, and each depth lists
// its cells depth first with child slots ascending.
TEST_F(GIProbes, SetupFillsCellsFromTheRoot) {
	GIOctreeBuilder b(3, 4, 4, 4);
	int leaves[4] = { b.leaf(3, 1, 2), b.leaf(0, 0, 0), b.leaf(1, 0, 0), b.leaf(2, 3, 0) };
	const struct {
		uint32_t emission;
		int energy[3];
	} lit[4] = {
		{ GIOctreeBuilder::emission(255, 0, 0, 255), { 8192, 0, 0 } },
		{ GIOctreeBuilder::emission(51, 255, 0, 128), { 822, 4112, 0 } },
		{ GIOctreeBuilder::emission(51, 51, 51, 255), { 1638, 1638, 1638 } },
		{ GIOctreeBuilder::emission(255, 255, 255, 0), { 0, 0, 0 } },
	};
	for (int i = 0; i < 4; i++) {
		b.cells[leaves[i]].emission = lit[i].emission;
	}
	b.cells[0].emission = GIOctreeBuilder::emission(255, 255, 255, 255); // inner: ignored
	RID p = gi_probe(b.data());
	setup(p);

	PoolVector<GIData::LocalData>::Read local = gi(p)->local_data.read();
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		for (int c = 0; c < 3; c++) {
			EXPECT_EQ(int(local[leaves[i]].energy[c]), lit[i].energy[c]);
		}
	}
	EXPECT_EQ(int(local[0].energy[0]), 0);
	const uint16_t *pos = local[leaves[0]].pos;
	EXPECT_EQ(std::vector<int>({ pos[0], pos[1], pos[2] }), std::vector<int>({ 3, 1, 2 }));
	// The depth-1 cell above leaf (3, 1, 2) covers leaves 2..3, 0..1, 2..3.
	int upper = b.cell(1, 3, 1, 2);
	pos = local[upper].pos;
	EXPECT_EQ(std::vector<int>({ pos[0], pos[1], pos[2] }), std::vector<int>({ 1, 0, 1 }));

	const Vector<Vector<uint32_t> > &levels = gi(p)->cells_by_level;
	ASSERT_EQ(levels.size(), 3);
	EXPECT_EQ(levels[0].size(), 1);
	// Depth 1: slot 0 (x 0..1, z 0..1) before slot 1 (x 2..3) before slot 5.
	ASSERT_EQ(levels[1].size(), 3);
	EXPECT_EQ(levels[1][0], uint32_t(b.cell(1, 0, 0, 0)));
	EXPECT_EQ(levels[1][1], uint32_t(b.cell(1, 2, 3, 0)));
	EXPECT_EQ(levels[1][2], uint32_t(upper));
	// Depth 2 in the same walk: (0,0,0), (1,0,0), then (2,3,0), then (3,1,2).
	ASSERT_EQ(levels[2].size(), 4);
	EXPECT_EQ(levels[2][0], uint32_t(leaves[1]));
	EXPECT_EQ(levels[2][1], uint32_t(leaves[2]));
	EXPECT_EQ(levels[2][2], uint32_t(leaves[3]));
	EXPECT_EQ(levels[2][3], uint32_t(leaves[0]));
}

// Outside data is checked before any walk: a fault leaves the probe
// invalid with one error, and nothing is made or handed over.
TEST_F(GIProbes, MalformedDataLeavesTheProbeInvalid) {
	typedef std::function<PoolVector<int>(GIOctreeBuilder &)> Breaker;
	struct Case {
		const char *name;
		Breaker brk;
		const char *error;
	};
	const Case cases[] = {
		{ "shorter than the header", [](GIOctreeBuilder &b) { PoolVector<int> d = b.data(); d.resize(15); return d; }, "Invalid GI probe data: shorter than its header." },
		{ "header only", [](GIOctreeBuilder &b) { PoolVector<int> d = b.data(); d.resize(16); return d; }, "Invalid GI probe data: fewer cells than its cell count." },
		{ "one int short", [](GIOctreeBuilder &b) { PoolVector<int> d = b.data(); d.resize(d.size() - 1); return d; }, "Invalid GI probe data: fewer cells than its cell count." },
		{ "no cells", [](GIOctreeBuilder &b) { b.header.cell_count = 0; return b.raw_data(); }, "Invalid GI probe data: fewer cells than its cell count." },
		{ "huge cell count", [](GIOctreeBuilder &b) { b.header.cell_count = 0xFFFFFFFF; return b.raw_data(); }, "Invalid GI probe data: fewer cells than its cell count." },
		{ "subdivision 0", [](GIOctreeBuilder &b) { b.header.cell_subdiv = 0; return b.data(); }, "Invalid GI probe data: cell subdivision outside 1..16." },
		{ "subdivision 17", [](GIOctreeBuilder &b) { b.header.cell_subdiv = 17; return b.data(); }, "Invalid GI probe data: cell subdivision outside 1..16." },
		{ "width 0", [](GIOctreeBuilder &b) { b.header.width = 0; return b.data(); }, "Invalid GI probe data: grid size outside the octree." },
		{ "depth past the octree", [](GIOctreeBuilder &b) { b.header.depth = 5; return b.data(); }, "Invalid GI probe data: grid size outside the octree." },
		{ "grid past an int of bytes", [](GIOctreeBuilder &b) { b.header.cell_subdiv = 12; b.header.width = b.header.height = b.header.depth = 1024; return b.data(); }, "Invalid GI probe data: grid too large." },
		{ "child past the cells", [](GIOctreeBuilder &b) { b.cells[0].children[7] = uint32_t(b.cells.size()); return b.data(); }, "Invalid GI probe data: child index outside the cells." },
		{ "negative child", [](GIOctreeBuilder &b) { b.cells[0].children[7] = uint32_t(-2); return b.data(); }, "Invalid GI probe data: child index outside the cells." },
		{ "shared child", [](GIOctreeBuilder &b) { b.cells[0].children[6] = b.cells[0].children[0]; return b.data(); }, "Invalid GI probe data: cell reached twice." },
		{ "loop to the root", [](GIOctreeBuilder &b) { b.cells[b.cells[0].children[0]].children[3] = 0; return b.data(); }, "Invalid GI probe data: cell reached twice." },
		{ "depth past the leaves", [](GIOctreeBuilder &b) { b.cells[1].level_alpha = GIOctreeBuilder::level_alpha(3, 255); return b.data(); }, "Invalid GI probe data: cell depth outside the octree." },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GIOctreeBuilder b = small_octree();
		RID p = gi_probe(c.brk(b));
		ErrorCapture capture;
		fake->calls().clear();
		scene()->render_probes();
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ c.error }));
		EXPECT_TRUE(gi(p)->invalid);
		EXPECT_FALSE(gi(p)->enabled);
		EXPECT_FALSE(gi(p)->probe_data.is_valid());
		EXPECT_EQ(gi(p)->local_data.size(), 0);
		EXPECT_EQ(gi(p)->level_data_rgba.size(), 0);
		EXPECT_EQ(fake->calls().count("gi_probe_dynamic_data_create"), 0);
		EXPECT_EQ(fake->calls().count("gi_probe_instance_set_light_data"), 0);
		EXPECT_EQ(gi(p)->update_stage.load(), int(GIData::GI_STAGE_CHECK));
		vs->free(p);
	}
}

// Children of leaves are never walked, so they need not form a tree.
TEST_F(GIProbes, ChildrenOfLeavesAreIgnored) {
	GIOctreeBuilder b = small_octree();
	int leaf = b.leaf(0, 0, 0);
	b.cells[leaf].children[0] = 0;
	RID p = gi_probe(b.data());
	ErrorCapture capture;
	setup(p);
	EXPECT_TRUE(capture.errors.empty());
	EXPECT_FALSE(gi(p)->invalid);
}

TEST_F(GIProbes, EmptyDataKeepsTheProbeInvalidUntilDataArrives) {
	RID p = gi_probe(PoolVector<int>());
	place(light(VisualServer::LIGHT_DIRECTIONAL), world);
	update();
	for (int frame = 0; frame < 2; frame++) {
		fake->calls().clear();
		scene()->render_probes();
		EXPECT_EQ(fake->calls().count("gi_probe_get_dynamic_data"), 1); // tried again every frame
		EXPECT_EQ(fake->calls().count("gi_probe_get_propagation"), 1);
		EXPECT_EQ(fake->calls().count("light_get_type"), 0); // never checked
		EXPECT_TRUE(gi(p)->invalid);
		EXPECT_FALSE(gi(p)->probe_data.is_valid());
		EXPECT_EQ(fake->calls().count("gi_probe_instance_set_light_data"), 0);
	}
	vs->gi_probe_set_dynamic_data(instance(p)->base, small_octree().data());
	scene()->gi_bake_mutex->lock(); // keeps the bake thread off the record
	scene()->render_probes();
	EXPECT_FALSE(gi(p)->invalid);
	EXPECT_TRUE(gi(p)->enabled);
	EXPECT_TRUE(gi(p)->probe_data.is_valid());
	scene()->gi_bake_mutex->unlock();
}

// The texture goes with the data, so the renderer must not see the probe
// any more: it turns invalid, and the geometry around it rebuilds its list.
TEST_F(GIProbes, DataVanishingAfterSetupDisablesTheProbe) {
	RID p = gi_probe(small_octree().data());
	RID box = place(cube(), world);
	update();
	setup(p);
	ASSERT_EQ(listed(geometry(box)->gi_probes), std::vector<VSS::Instance *>({ instance(p) }));
	geometry(box)->gi_probes_dirty = false;
	RID texture = gi(p)->probe_data;

	vs->gi_probe_set_dynamic_data(instance(p)->base, PoolVector<int>());
	fake->calls().clear();
	scene()->render_probes(); // a new version in the check stage: set-up again
	EXPECT_TRUE(gi(p)->invalid);
	EXPECT_FALSE(gi(p)->enabled);
	EXPECT_FALSE(gi(p)->probe_data.is_valid());
	EXPECT_EQ(fake->calls().named("free")[0].args[0], Variant(texture));
	EXPECT_TRUE(geometry(box)->gi_probes_dirty);
	EXPECT_EQ(fake->calls().count("gi_probe_dynamic_data_update"), 0);

	geometry(box)->gi_probes_dirty = false;
	vs->gi_probe_set_dynamic_data(instance(p)->base, small_octree().data());
	scene()->gi_bake_mutex->lock();
	scene()->render_probes();
	EXPECT_FALSE(gi(p)->invalid);
	EXPECT_TRUE(geometry(box)->gi_probes_dirty);
	scene()->gi_bake_mutex->unlock();
}

// Set-up puts every cell back to its emission, so the bake it forces must
// add every light again rather than take off what is no longer there.
TEST_F(GIProbes, SetupEmptiesTheLightCaches) {
	RID p = gi_probe(small_octree().data());
	place(light(VisualServer::LIGHT_DIRECTIONAL), world);
	update();
	setup(p);
	EXPECT_TRUE(check(p));
	pretend_baked(p);
	EXPECT_FALSE(check(p));
	setup(p);
	EXPECT_TRUE(gi(p)->light_cache.empty());
	EXPECT_TRUE(gi(p)->pending_light_cache.empty());
	EXPECT_TRUE(check(p));
}

TEST_F(GIProbes, DynamicRangeBelowOneIsTakenAsOne) {
	for (int range : { 0, -3 }) {
		SCOPED_TRACE(range);
		RID p = gi_probe(small_octree().data());
		vs->gi_probe_set_dynamic_range(instance(p)->base, range);
		ErrorCapture capture;
		setup(p);
		EXPECT_EQ(gi(p)->dynamic_range, 1);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "GI probe dynamic range must be positive; using 1.");
		EXPECT_EQ(capture.errors[0].type, ERR_HANDLER_WARNING);
		vs->free(p);
	}
}

// --- S3TC blocks ---

class GIProbeBlocks : public GIProbes {
protected:
	// A 3-level 4 x 4 x 4 grid compresses to one level of 4 blocks (one
	// per z slice); p_alphas gives the leaves of slice 0, row by row, with
	// -1 for no leaf.
	RID probe_with_slice(const int (&p_alphas)[16], GIOctreeBuilder *r_builder = nullptr) {
		GIOctreeBuilder b(3, 4, 4, 4);
		for (int t = 0; t < 16; t++) {
			if (p_alphas[t] >= 0) {
				b.cells[b.leaf(t % 4, t / 4, 0)].level_alpha = GIOctreeBuilder::level_alpha(2, p_alphas[t]);
			}
		}
		if (r_builder) {
			*r_builder = b;
		}
		return gi_probe(b.data(), true);
	}
	// The 3-bit alpha code of texel t.
	static int code(const GIData::CompBlockS3TC &p_block, int p_texel) {
		uint64_t bits = 0;
		for (int i = 0; i < 6; i++) {
			bits |= uint64_t(p_block.alpha[2 + i]) << (8 * i);
		}
		return int((bits >> (3 * p_texel)) & 7);
	}
};

TEST_F(GIProbeBlocks, FullBlockOfOneAlphaHasEqualEndsAndCodesZero) {
	int alphas[16];
	for (int &a : alphas) {
		a = 77;
	}
	RID p = probe_with_slice(alphas);
	ErrorCapture capture;
	setup(p);
	ASSERT_EQ(gi(p)->level_data_s3tc.size(), 1);
	ASSERT_EQ(gi(p)->level_data_s3tc[0].size(), 1);
	GIData::CompBlockS3TC block = gi(p)->level_data_s3tc[0][0];
	EXPECT_EQ(block.offset, 0u);
	EXPECT_EQ(block.source_count, 16u);
	EXPECT_EQ(block.alpha[0], 77);
	EXPECT_EQ(block.alpha[1], 77);
	for (int i = 2; i < 8; i++) {
		EXPECT_EQ(block.alpha[i], 0);
	}
	// Only level 0 is made: the cells above it are in no block.
	std::vector<std::string> prints;
	for (const CapturedLine &l : capture.prints) {
		prints.push_back(l.text);
	}
	EXPECT_EQ(prints, std::vector<std::string>({ "S3TC", "S3TC level: 0 blocks: 1" }));
}

TEST_F(GIProbeBlocks, PartBlockRunsFromItsAlphaDownToZero) {
	const int alphas[16] = { 200, -1, -1, -1, -1, 200, -1, -1, -1, -1, -1, -1, -1, -1, -1, 200 };
	RID p = probe_with_slice(alphas);
	setup(p);
	ASSERT_EQ(gi(p)->level_data_s3tc[0].size(), 1);
	GIData::CompBlockS3TC block = gi(p)->level_data_s3tc[0][0];
	EXPECT_EQ(block.source_count, 3u);
	EXPECT_EQ(block.alpha[0], 200);
	EXPECT_EQ(block.alpha[1], 0);
	for (int t = 0; t < 16; t++) {
		EXPECT_EQ(code(block, t), alphas[t] < 0 ? 1 : 0) << "texel " << t;
	}
}

// Between the ends: q = round((v - min) * 7 / (max - min)); 7 is code 0,
// 0 is code 1, the rest 8 - q.
TEST_F(GIProbeBlocks, FullBlockCodesSpanItsEnds) {
	int alphas[16];
	for (int t = 0; t < 16; t++) {
		alphas[t] = 10;
	}
	const struct {
		int texel, alpha, code;
	} cases[] = { { 0, 80, 0 }, { 1, 10, 1 }, { 2, 20, 7 }, { 3, 45, 4 }, { 4, 50, 4 }, { 5, 70, 2 }, { 6, 75, 0 } };
	for (const auto &c : cases) {
		alphas[c.texel] = c.alpha;
	}
	RID p = probe_with_slice(alphas);
	setup(p);
	GIData::CompBlockS3TC block = gi(p)->level_data_s3tc[0][0];
	EXPECT_EQ(block.alpha[0], 80);
	EXPECT_EQ(block.alpha[1], 10);
	for (const auto &c : cases) {
		EXPECT_EQ(code(block, c.texel), c.code) << "texel " << c.texel;
	}
	EXPECT_EQ(code(block, 15), 1);
}

// A cell the root does not reach sits at the origin: as a 17th cell there
// it is reported and left out, and set-up goes on.
TEST_F(GIProbeBlocks, SeventeenthCellOfABlockIsReportedAndLeftOut) {
	int alphas[16];
	for (int &a : alphas) {
		a = 255;
	}
	GIOctreeBuilder b(3, 4, 4, 4);
	probe_with_slice(alphas, &b);
	GIOctreeBuilder::Cell stray = b.cells[b.leaf(1, 1, 0)];
	b.cells.push_back(stray);
	RID p = gi_probe(b.data(), true);
	ErrorCapture capture;
	setup(p);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' k.source_count == 16 ' is true. Continuing..:");
	EXPECT_EQ(capture.errors[0].function, "_setup_gi_probe");
	EXPECT_EQ(gi(p)->level_data_s3tc[0][0].source_count, 16u);
	EXPECT_FALSE(gi(p)->invalid);
}

TEST_F(GIProbeBlocks, BlocksAreOrderedByOffsetWithinTheirLevel) {
	GIOctreeBuilder b(4, 8, 8, 8);
	b.leaf(5, 6, 3); // block (1, 1) of slice 3: 1 + 1 * 2 + 3 * 4 = 15
	b.leaf(0, 0, 1); // slice 1: 4
	b.leaf(4, 0, 0); // 1
	RID p = gi_probe(b.data(), true);
	setup(p);
	ASSERT_EQ(gi(p)->level_data_s3tc.size(), 2);
	std::vector<uint32_t> offsets;
	for (int i = 0; i < gi(p)->level_data_s3tc[0].size(); i++) {
		offsets.push_back(gi(p)->level_data_s3tc[0][i].offset);
	}
	EXPECT_EQ(offsets, std::vector<uint32_t>({ 1, 4, 15 }));
	// Level 1 is one block per slice: the cells above the last two leaves
	// share slice 0.
	EXPECT_EQ(gi(p)->level_data_s3tc[1].size(), 2);
}

// --- Light check ---

class GIProbeCheck : public GIProbes {
protected:
	RID p;

	void SetUp() override {
		GIProbes::SetUp();
		p = gi_probe(small_octree().data());
		setup(p);
	}
	RID lamp(VisualServer::LightType p_type, const Vector3 &p_origin = Vector3()) {
		RID base = light(p_type);
		vs->light_set_param(base, VisualServer::LIGHT_PARAM_ENERGY, 1);
		vs->light_set_param(base, VisualServer::LIGHT_PARAM_INDIRECT_ENERGY, 1);
		RID i = place(base, world, p_origin);
		update();
		return i;
	}
};

TEST_F(GIProbeCheck, NoLightsAndNothingBakedIsNoChange) {
	EXPECT_FALSE(check(p));
	EXPECT_TRUE(gi(p)->pending_light_cache.empty());
}

// Every field counts, whatever the light type: an omni light whose spot
// angle changes has changed too.
TEST_F(GIProbeCheck, AnyChangeOfABakedLightIsSeen) {
	struct Case {
		const char *name;
		std::function<void(RID)> change;
	};
	const Case cases[] = {
		{ "nothing", [](RID) {} },
		{ "moved", [this](RID l) { vs->instance_set_transform(l, Transform(Basis(), Vector3(1, 0, 0))); } },
		{ "spot angle", [this](RID l) { vs->light_set_param(instance(l)->base, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 30); } },
		{ "spot attenuation", [this](RID l) { vs->light_set_param(instance(l)->base, VisualServer::LIGHT_PARAM_SPOT_ATTENUATION, 2); } },
		{ "indirect energy", [this](RID l) { vs->light_set_param(instance(l)->base, VisualServer::LIGHT_PARAM_INDIRECT_ENERGY, 2); } },
		{ "colour", [this](RID l) { vs->light_set_color(instance(l)->base, Color(1, 0.5, 0.5)); } },
		{ "hidden", [this](RID l) { vs->instance_set_visible(l, false); } },
		{ "removed", [this](RID l) { vs->free(l); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RID l = lamp(VisualServer::LIGHT_OMNI);
		ASSERT_EQ(gi(p)->lights.size(), 1);
		EXPECT_TRUE(check(p)); // never baked
		pretend_baked(p);
		c.change(l);
		update();
		EXPECT_EQ(check(p), std::string(c.name) != "nothing");
		if (std::string(c.name) != "removed") {
			vs->free(l);
		}
		update();
		check(p);
		pretend_baked(p);
	}
}

// A hidden directional light is still gathered, so moving it is a change.
TEST_F(GIProbeCheck, HiddenDirectionalLightThatMovesIsAChange) {
	RID sun = lamp(VisualServer::LIGHT_DIRECTIONAL);
	vs->instance_set_visible(sun, false);
	update();
	EXPECT_TRUE(check(p));
	pretend_baked(p);
	EXPECT_FALSE(gi(p)->pending_light_cache[sun].visible);
	vs->instance_set_transform(sun, Transform(Basis(Vector3(1, 0, 0), 0.3), Vector3()));
	EXPECT_TRUE(check(p));
}

// Lights are keyed by their instance's RID; their state is taken in the
// probe's cell space.
TEST_F(GIProbeCheck, GatheringOrderMakesNoChange) {
	RID sun = lamp(VisualServer::LIGHT_DIRECTIONAL);
	RID moon = lamp(VisualServer::LIGHT_DIRECTIONAL);
	RID bulb = lamp(VisualServer::LIGHT_OMNI, Vector3(1, 2, 3));
	EXPECT_TRUE(check(p));
	pretend_baked(p);
	EXPECT_EQ(gi(p)->light_cache.size(), 3);
	EXPECT_EQ(gi(p)->light_cache[bulb].transform, gi(p)->scene_to_cell_xform * Transform(Basis(), Vector3(1, 2, 3)));
	EXPECT_EQ(gi(p)->light_cache[bulb].type, VisualServer::LIGHT_OMNI);

	List<VSS::Instance *> &directional = scenario(world)->directional_lights;
	directional.erase(directional.front());
	directional.push_back(instance(sun));
	ASSERT_EQ(directional.front()->get(), instance(moon));
	EXPECT_FALSE(check(p));
}

// --- The frame's GI work ---

TEST_F(GIProbes, SetupForcesAHandOverToTheBakeThread) {
	RID p = gi_probe(small_octree().data());
	scene()->gi_bake_mutex->lock(); // the bake thread cannot take the queue
	scene()->render_probes();
	EXPECT_FALSE(gi(p)->invalid);
	EXPECT_EQ(gi(p)->update_stage.load(), int(GIData::GI_STAGE_LIGHTING));
	ASSERT_EQ(scene()->gi_bake_queue.size(), 1);
	EXPECT_EQ(scene()->gi_bake_queue.front()->get(), instance(p));

	// While lighting, the record belongs to the bake thread: no set-up, no
	// check, no second hand-over.
	vs->gi_probe_set_dynamic_data(instance(p)->base, small_octree().data());
	fake->calls().clear();
	scene()->render_probes();
	EXPECT_EQ(fake->calls().count("gi_probe_get_dynamic_data"), 0);
	EXPECT_EQ(fake->calls().count("light_get_type"), 0);
	EXPECT_EQ(scene()->gi_bake_queue.size(), 1);
	scene()->gi_bake_mutex->unlock();
}

// In the check stage the lights are gathered every frame; only a change,
// or a new propagation, hands the probe over.
TEST_F(GIProbes, PropagationChangeForcesABakeWithoutLightChanges) {
	RID p = gi_probe(small_octree().data());
	place(light(VisualServer::LIGHT_DIRECTIONAL), world);
	update();
	setup(p);
	check(p);
	pretend_baked(p);

	gi(p)->pending_light_cache.clear();
	scene()->gi_bake_mutex->lock();
	scene()->render_probes();
	EXPECT_EQ(gi(p)->pending_light_cache.size(), 1); // checked again
	EXPECT_EQ(gi(p)->update_stage.load(), int(GIData::GI_STAGE_CHECK));
	EXPECT_TRUE(scene()->gi_bake_queue.empty());

	vs->gi_probe_set_propagation(instance(p)->base, 0.25);
	scene()->render_probes();
	EXPECT_FLOAT_EQ(gi(p)->propagation, 0.25);
	EXPECT_EQ(gi(p)->update_stage.load(), int(GIData::GI_STAGE_LIGHTING));
	EXPECT_EQ(scene()->gi_bake_queue.size(), 1);
	scene()->gi_bake_mutex->unlock();
}

// Each level goes up whole, depth >> m slices from slice 0, and the probe
// returns to the check stage.
TEST_F(GIProbes, UploadSendsEveryLevelThenReturnsToCheck) {
	for (bool compress : { false, true }) {
		SCOPED_TRACE(compress);
		RID p = gi_probe(GIOctreeBuilder(5, 16, 8, 8).data(), compress);
		setup(p);
		GIData *g = gi(p);
		for (int m = 0; m < g->level_data_rgba.size(); m++) {
			PoolVector<uint8_t>::Write w = g->level_data_rgba[m].write();
			for (int i = 0; i < g->level_data_rgba[m].size(); i++) {
				w[i] = uint8_t(i * 7 + m);
			}
		}
		g->update_stage = GIData::GI_STAGE_UPLOAD; // as the bake leaves it
		fake->calls().clear();
		scene()->render_probes();

		std::vector<FakeCall> uploads = fake->calls().named("gi_probe_dynamic_data_update");
		ASSERT_EQ(int(uploads.size()), g->level_data_rgba.size());
		FakePart::Record *texture = storage()->get_record(g->probe_data, "gi_probe_data");
		for (int m = 0; m < int(uploads.size()); m++) {
			SCOPED_TRACE(m);
			EXPECT_EQ(RID(uploads[m].args[0]), g->probe_data);
			EXPECT_EQ(int(uploads[m].args[1]), 0);
			EXPECT_EQ(int(uploads[m].args[2]), 8 >> m);
			EXPECT_EQ(int(uploads[m].args[3]), m);
			const Vector<uint8_t> &level = texture->levels[m];
			ASSERT_EQ(level.size(), g->level_data_rgba[m].size());
			EXPECT_EQ(memcmp(level.ptr(), g->level_data_rgba[m].read().ptr(), level.size()), 0);
		}
		EXPECT_EQ(g->update_stage.load(), int(GIData::GI_STAGE_CHECK));
		vs->free(p);
	}
}
