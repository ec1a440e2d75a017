// The GI probe bake: light add and remove in fixed point, the downscale,
// the RGBA8 and DXT5 level writes, and the bake thread's hand-over.

#include "servers/visual/gi_octree_builder.h"
#include "servers/visual/scene_fixture.h"
#include "support/error_capture.h"

#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <thread>
#include <vector>

namespace {

typedef VisualServerScene VSS;
typedef VSS::InstanceGIProbeData GIProbe;

const uint32_t NONE = GIOctreeBuilder::NO_CHILD;

// The shared builder, with leaves that take their look in one call.
class GIOctree : public GIOctreeBuilder {
public:
	using GIOctreeBuilder::GIOctreeBuilder;

	int subdiv() const { return int(header.cell_subdiv); }
	uint32_t leaf(int p_x, int p_y, int p_z, const Vector3 &p_normal = Vector3(0, 1, 0), uint32_t p_albedo = 0xFFFFFF, uint8_t p_alpha = 255) {
		const uint32_t c = uint32_t(GIOctreeBuilder::leaf(p_x, p_y, p_z));
		cells[c].normal = normal(p_normal.normalized());
		cells[c].albedo = p_albedo;
		cells[c].level_alpha = level_alpha(subdiv() - 1, p_alpha);
		return c;
	}
};

void fill_local(GIProbe *p_probe, const GIOctree &p_tree, uint32_t p_cell, int p_level, int p_x, int p_y, int p_z) {
	GIProbe::LocalData &local = p_probe->local_data.write()[p_cell];
	const int shift = p_tree.subdiv() - 1 - p_level;
	local.pos[0] = p_x >> shift;
	local.pos[1] = p_y >> shift;
	local.pos[2] = p_z >> shift;
	local.energy[0] = local.energy[1] = local.energy[2] = 0;
	p_probe->cells_by_level[p_level].push_back(p_cell);
	const int half = (1 << (p_tree.subdiv() - 1)) >> (p_level + 1);
	for (int slot = 0; slot < 8; slot++) {
		const uint32_t child = p_tree.cells[p_cell].children[slot];
		if (child != NONE) {
			fill_local(p_probe, p_tree, child, p_level + 1, p_x + (slot & 1 ? half : 0), p_y + (slot & 2 ? half : 0), p_z + (slot & 4 ? half : 0));
		}
	}
}

// The record as a completed setup leaves it: local data, level lists, zero
// level buffers and, for S3TC, the blocks each cell falls in (alpha halves
// left zero; the bake only copies them).
void prepare(GIProbe *p_probe, const GIOctree &p_tree, RasterizerStorage::GIProbeCompression p_compression = RasterizerStorage::GI_COMPRESSION_NONE, int p_dynamic_range = 1, float p_propagation = 1) {
	p_probe->dynamic_data = p_tree.data();
	p_probe->local_data.resize(int(p_tree.cells.size()));
	p_probe->cells_by_level.clear();
	p_probe->cells_by_level.resize(p_tree.subdiv());
	fill_local(p_probe, p_tree, 0, 0, 0, 0, 0);
	p_probe->compression = p_compression;
	p_probe->dynamic_range = p_dynamic_range;
	p_probe->propagation = p_propagation;
	p_probe->light_cache.clear();
	p_probe->pending_light_cache.clear();
	p_probe->level_data_rgba.clear();
	p_probe->level_data_s3tc.clear();
	const int k = p_compression == RasterizerStorage::GI_COMPRESSION_S3TC ? 4 : 1;
	for (int i = 0; i < p_tree.subdiv(); i++) {
		const int w = p_tree.header.width >> i, h = p_tree.header.height >> i, d = p_tree.header.depth >> i;
		PoolVector<uint8_t> level;
		level.resize(w * h * d * 4 / k);
		memset(level.write().ptr(), 0, level.size());
		p_probe->level_data_rgba.push_back(level);
		if (w <= k || h <= k || d <= k) {
			break;
		}
	}
	if (k == 1) {
		return;
	}
	const int levels = p_probe->level_data_rgba.size();
	std::vector<std::map<uint32_t, GIProbe::CompBlockS3TC> > blocks(levels);
	for (uint32_t c = 0; c < p_tree.cells.size(); c++) {
		const int mip = p_tree.subdiv() - 1 - int(p_tree.cells[c].level_alpha >> 16);
		if (mip >= levels) {
			continue;
		}
		const GIProbe::LocalData &local = p_probe->local_data.read()[c];
		const uint32_t bw = (p_tree.header.width >> mip) >> 2, bh = (p_tree.header.height >> mip) >> 2;
		const uint32_t offset = (local.pos[0] >> 2) + (local.pos[1] >> 2) * bw + local.pos[2] * bw * bh;
		GIProbe::CompBlockS3TC &b = blocks[mip][offset];
		b.offset = offset;
		if (b.source_count < 16) {
			b.sources[b.source_count++] = c;
		}
	}
	for (int m = 0; m < levels; m++) {
		PoolVector<GIProbe::CompBlockS3TC> list;
		for (const auto &e : blocks[m]) {
			list.push_back(e.second);
		}
		p_probe->level_data_s3tc.push_back(list);
	}
}

int32_t energy(GIProbe *p_probe, uint32_t p_cell, int p_channel) {
	return p_probe->local_data.read()[p_cell].energy[p_channel];
}

void set_energy(GIProbe *p_probe, uint32_t p_cell, int32_t p_r, int32_t p_g, int32_t p_b) {
	GIProbe::LocalData &local = p_probe->local_data.write()[p_cell];
	local.energy[0] = p_r;
	local.energy[1] = p_g;
	local.energy[2] = p_b;
}

std::vector<uint8_t> bytes(const PoolVector<uint8_t> &p_level) {
	PoolVector<uint8_t>::Read r = p_level.read();
	return std::vector<uint8_t>(r.ptr(), r.ptr() + p_level.size());
}

std::vector<int32_t> energies(GIProbe *p_probe) {
	std::vector<int32_t> out;
	PoolVector<GIProbe::LocalData>::Read r = p_probe->local_data.read();
	for (int i = 0; i < p_probe->local_data.size(); i++) {
		out.insert(out.end(), r[i].energy, r[i].energy + 3);
	}
	return out;
}

// A light whose -Z axis (its forward) is p_forward.
GIProbe::LightCache light_state(VisualServer::LightType p_type, const Vector3 &p_origin, const Vector3 &p_forward, const Color &p_color = Color(1, 0.5, 0.25)) {
	GIProbe::LightCache l;
	l.type = p_type;
	const Vector3 z = -p_forward.normalized();
	const Vector3 helper = Math::abs(z.y) > 0.9f ? Vector3(1, 0, 0) : Vector3(0, 1, 0);
	const Vector3 x = helper.cross(z).normalized();
	l.transform = Transform(Basis(x, z.cross(x), z), p_origin);
	l.color = p_color;
	l.radius = 20;
	l.spot_angle = 45;
	return l;
}

// Keys for the light maps; any RID will do, the bake only orders by them.
class LightKeys {
public:
	RID operator()(int p_index) {
		while (int(rids.size()) <= p_index) {
			rids.push_back(owner.create_rid(memnew(RID_Data)));
		}
		return rids[p_index];
	}
	~LightKeys() {
		for (const RID &rid : rids) {
			RID_Data *data = owner.getornull(rid);
			owner.release_rid(rid);
			memdelete(data);
		}
	}

private:
	RID_Owner<RID_Data> owner;
	std::vector<RID> rids;
};

class GIProbeBake : public testing::Test {
protected:
	GIProbe probe{ nullptr };
	LightKeys keys;

	// Bakes with exactly p_lights present.
	void bake_with(const std::map<int, GIProbe::LightCache> &p_lights, GIProbe *p_probe = nullptr) {
		GIProbe *target = p_probe ? p_probe : &probe;
		target->pending_light_cache.clear();
		for (const auto &e : p_lights) {
			target->pending_light_cache[keys(e.first)] = e.second;
		}
		VSS::_bake_gi_probe_data(target);
	}
};

// --- Lights ---

TEST_F(GIProbeBake, DirectionalLightAddsAlbedoTimesNdotLToTheLeafItReaches) {
	GIOctree tree(3, 4, 4, 4);
	const uint32_t lit = tree.leaf(1, 1, 1, Vector3(0, 1, 0), 0xFF8040);
	prepare(&probe, tree);
	bake_with({ { 0, light_state(VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0)) } });
	// Light units 1024, 512, 256 times albedo 255, 128, 64 over 255.
	EXPECT_EQ(energy(&probe, lit, 0), 1024);
	EXPECT_EQ(energy(&probe, lit, 1), 257);
	EXPECT_EQ(energy(&probe, lit, 2), 64);
}

TEST_F(GIProbeBake, LeafGetsNothingWhenFacingAwayOccludedOutOfReachOrOutsideTheCone) {
	struct Case {
		const char *name;
		Vector3 normal;
		bool blocker; // an occupied leaf between the light and the target
		VisualServer::LightType type;
		Vector3 origin, forward;
		float radius;
		int32_t expect_lit; // 1: the target gets light, 0: it gets none
	};
	const Case cases[] = {
		{ "directional, facing it", Vector3(0, 1, 0), false, VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0), 20, 1 },
		{ "directional, facing away", Vector3(0, -1, 0), false, VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0), 20, 0 },
		{ "directional, occluded", Vector3(0, 1, 0), true, VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0), 20, 0 },
		{ "omni, in reach", Vector3(0, 1, 0), false, VisualServer::LIGHT_OMNI, Vector3(1.5, 7.5, 1.5), Vector3(0, -1, 0), 20, 1 },
		{ "omni, out of reach", Vector3(0, 1, 0), false, VisualServer::LIGHT_OMNI, Vector3(1.5, 7.5, 1.5), Vector3(0, -1, 0), 5, 0 },
		{ "omni, occluded", Vector3(0, 1, 0), true, VisualServer::LIGHT_OMNI, Vector3(1.5, 7.5, 1.5), Vector3(0, -1, 0), 20, 0 },
		{ "spot, inside the cone", Vector3(0, 1, 0), false, VisualServer::LIGHT_SPOT, Vector3(1.5, 7.5, 1.5), Vector3(0, -1, 0), 20, 1 },
		{ "spot, pointing away", Vector3(0, 1, 0), false, VisualServer::LIGHT_SPOT, Vector3(1.5, 7.5, 1.5), Vector3(0, 1, 0), 20, 0 },
		{ "spot, sideways", Vector3(0, 1, 0), false, VisualServer::LIGHT_SPOT, Vector3(1.5, 7.5, 1.5), Vector3(1, 0, 0), 20, 0 },
		{ "unknown type", Vector3(0, 1, 0), false, VisualServer::LightType(3), Vector3(1.5, 7.5, 1.5), Vector3(0, -1, 0), 20, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		GIOctree tree(4, 8, 8, 8);
		const uint32_t target = tree.leaf(1, 1, 1, c.normal);
		if (c.blocker) {
			tree.leaf(1, 4, 1, Vector3(1, 0, 0));
		}
		prepare(&probe, tree);
		GIProbe::LightCache l = light_state(c.type, c.origin, c.forward);
		l.radius = c.radius;
		bake_with({ { 0, l } });
		EXPECT_EQ(energy(&probe, target, 0) > 0, c.expect_lit == 1);
	}
}

TEST_F(GIProbeBake, SpotLightFallsOffTowardTheConeEdge) {
	// Straight below the spot the factor is 1; off axis it is
	// (1 - angle / spot_angle) ^ spot_attenuation of the omni light's value.
	GIOctree tree(4, 8, 8, 8);
	const uint32_t below = tree.leaf(1, 0, 1);
	const uint32_t aside = tree.leaf(5, 0, 1);
	prepare(&probe, tree);
	GIProbe::LightCache omni = light_state(VisualServer::LIGHT_OMNI, Vector3(1.97, 6, 1.97), Vector3(0, -1, 0), Color(100, 100, 100));
	GIProbe::LightCache spot = omni;
	spot.type = VisualServer::LIGHT_SPOT;
	spot.spot_angle = 60;
	spot.spot_attenuation = 2;
	bake_with({ { 0, omni } });
	const double omni_below = energy(&probe, below, 0), omni_aside = energy(&probe, aside, 0);
	bake_with({ { 0, spot } });
	ASSERT_GT(omni_aside, 0);
	EXPECT_NEAR(energy(&probe, below, 0) / omni_below, 1.0, 1e-4);
	const Vector3 d = (Vector3(5.03, 0.97, 1.97) - spot.transform.origin).normalized();
	const double angle = Math::acos(d.dot(Vector3(0, -1, 0))) * 57.29577951308232;
	EXPECT_NEAR(energy(&probe, aside, 0) / omni_aside, std::pow(1 - angle / 60, 2), 1e-4);
}

TEST_F(GIProbeBake, BrightCellsKeepEnergiesPast16Bits) {
	GIOctree tree(3, 4, 4, 4);
	const uint32_t lit = tree.leaf(1, 1, 1);
	prepare(&probe, tree, RasterizerStorage::GI_COMPRESSION_NONE, 1);
	bake_with({ { 0, light_state(VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0), Color(70, 70, 70)) } });
	EXPECT_EQ(energy(&probe, lit, 0), 70 * 1024);
	// A 16-bit sum would have wrapped to 6144, a dim texel.
	const std::vector<uint8_t> leaf_level = bytes(probe.level_data_rgba[0]);
	EXPECT_EQ(leaf_level[((1 * 4 + 1) * 4 + 1) * 4], 255);
	bake_with({});
	EXPECT_EQ(energy(&probe, lit, 0), 0);
}

TEST_F(GIProbeBake, HugeOrNonFiniteLightsNeitherCrashNorHang) {
	const float inf = std::numeric_limits<float>::infinity();
	const float nan = std::numeric_limits<float>::quiet_NaN();
	struct Case {
		VisualServer::LightType type;
		Vector3 origin, forward;
		float energy, radius, attenuation;
	};
	const Case cases[] = {
		{ VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0), 1e30f, 1, 1 },
		{ VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0), nan, 1, 1 },
		{ VisualServer::LIGHT_OMNI, Vector3(1e30f, 1e30f, 0), Vector3(0, -1, 0), 1, 1e31f, 1 },
		{ VisualServer::LIGHT_OMNI, Vector3(1, 1e20f, 1), Vector3(0, -1, 0), 1, inf, -3 },
		{ VisualServer::LIGHT_SPOT, Vector3(nan, 2, 2), Vector3(0, -1, 0), 1, 20, 1 },
		{ VisualServer::LIGHT_SPOT, Vector3(2, 7, 2), Vector3(0, -1, 0), inf, 20, -1 },
	};
	int i = 0;
	for (const Case &c : cases) {
		SCOPED_TRACE(i++);
		GIOctree tree(3, 4, 4, 4);
		tree.leaf(1, 1, 1);
		tree.leaf(2, 0, 3, Vector3(1, 1, 0));
		prepare(&probe, tree);
		GIProbe::LightCache l = light_state(c.type, c.origin, c.forward);
		l.energy = c.energy;
		l.radius = c.radius;
		l.attenuation = c.attenuation;
		const std::vector<int32_t> before = energies(&probe);
		bake_with({ { 0, l } });
		bake_with({});
		EXPECT_EQ(energies(&probe), before);
	}
	// A zero basis has no direction and lights nothing.
	GIOctree tree(3, 4, 4, 4);
	tree.leaf(1, 1, 1);
	prepare(&probe, tree);
	GIProbe::LightCache l = light_state(VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0));
	l.transform.basis = Basis(0, 0, 0, 0, 0, 0, 0, 0, 0);
	bake_with({ { 0, l } });
	EXPECT_EQ(energies(&probe), std::vector<int32_t>(energies(&probe).size(), 0));
}

// --- Downscale ---

TEST_F(GIProbeBake, DownscaleAveragesChildrenByPropagation) {
	struct Case {
		float propagation;
		std::vector<int32_t> children; // red energies of leaves in slots 0, 1, ...
		int32_t expected;
	};
	const Case cases[] = {
		{ 1, { 1000 }, 1000 }, // one child copied
		{ 0, { 1000 }, 125 }, // one eighth
		{ 0, { 12 }, 2 }, // 1.5 rounds away from zero
		{ 0, { 4 }, 1 }, // 0.5 too
		{ 0, { 3 }, 0 },
		{ 0, { -12 }, -2 }, // a wrapped sum: away from zero downward
		{ 0.5, { 100, 300 }, 80 }, // divisor 8 + (2 - 8) * 0.5
		{ 1, { 100, 300, 500 }, 300 },
		{ 2, { 1000 }, 1000 }, // clamped to 1
		{ -1, { 1000 }, 125 }, // clamped to 0
		{ std::numeric_limits<float>::quiet_NaN(), { 1000 }, 125 },
		{ 1, { 2000000000, 2000000000, 2000000000 }, 2000000000 }, // no 32-bit overflow in the sum
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		GIOctree tree(2, 2, 2, 2);
		std::vector<uint32_t> leaves;
		for (size_t i = 0; i < c.children.size(); i++) {
			leaves.push_back(tree.leaf(i & 1, (i >> 1) & 1, (i >> 2) & 1));
		}
		prepare(&probe, tree);
		for (size_t i = 0; i < leaves.size(); i++) {
			set_energy(&probe, leaves[i], c.children[i], 0, 0);
		}
		VSS::_bake_gi_downscale_light(0, 0, &tree.cells[0], &tree.header, probe.local_data.write().ptr(), c.propagation);
		EXPECT_EQ(energy(&probe, 0, 0), c.expected);
	}
}

TEST_F(GIProbeBake, DownscaleRecursesAndGivesChildlessInnerCellsZero) {
	GIOctree tree(3, 4, 4, 4);
	const uint32_t leaf = tree.leaf(3, 0, 0);
	tree.cells.push_back(tree.cells[1]); // an inner cell without children
	for (uint32_t &child : tree.cells.back().children) {
		child = NONE;
	}
	tree.cells[0].children[2] = uint32_t(tree.cells.size() - 1);
	prepare(&probe, tree);
	set_energy(&probe, leaf, 800, 80, 8);
	set_energy(&probe, uint32_t(tree.cells.size() - 1), 555, 555, 555);
	VSS::_bake_gi_downscale_light(0, 0, &tree.cells[0], &tree.header, probe.local_data.write().ptr(), 1);
	EXPECT_EQ(energy(&probe, 1, 0), 800); // the leaf's parent copies it
	EXPECT_EQ(energy(&probe, uint32_t(tree.cells.size() - 1), 0), 0);
	EXPECT_EQ(energy(&probe, 0, 0), 400); // mean of 800 and 0
}

// --- RGBA8 writes ---

TEST_F(GIProbeBake, TexelsScaleEnergyByDynamicRangeAndCarryAlpha) {
	struct Case {
		int32_t energy;
		int dynamic_range;
		uint8_t expected;
	};
	const Case cases[] = {
		{ 4096, 4, 255 }, // 256 clamped
		{ 1020, 1, 255 },
		{ 1019, 1, 254 },
		{ 1024, 2, 128 },
		{ 3, 1, 0 },
		{ -5, 1, 0 }, // wrapped sums write black
		{ 65636, 1, 255 }, // a 16-bit energy would have read 100
		{ 2000, 0, 255 }, // a range below 1 counts as 1
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.energy);
		GIOctree tree(3, 4, 2, 2);
		const uint32_t leaf = tree.leaf(3, 1, 1, Vector3(0, 1, 0), 0xFFFFFF, 0x9A);
		prepare(&probe, tree, RasterizerStorage::GI_COMPRESSION_NONE, c.dynamic_range, 1);
		set_energy(&probe, leaf, c.energy, 0, c.energy);
		VSS::_bake_gi_probe_data(&probe);
		const std::vector<uint8_t> level0 = bytes(probe.level_data_rgba[0]);
		const size_t t = ((1 * 2 + 1) * 4 + 3) * 4;
		EXPECT_EQ(level0[t + 0], c.expected);
		EXPECT_EQ(level0[t + 1], 0);
		EXPECT_EQ(level0[t + 2], c.expected);
		EXPECT_EQ(level0[t + 3], 0x9A);
		// Level 1 is 2 x 1 x 1: the leaf's parent at (1, 0, 0), the mean
		// of one child under propagation 1.
		const std::vector<uint8_t> level1 = bytes(probe.level_data_rgba[1]);
		ASSERT_EQ(level1.size(), 8u);
		EXPECT_EQ(level1[4], c.expected);
	}
}

TEST_F(GIProbeBake, CellsOutsideTheLevelAreNotWritten) {
	// A 3 x 4 x 4 grid in a cube of 4: leaves at x = 3 lie outside it. One
	// would land on texel (0, 1, 0), one past the end of the buffer.
	GIOctree tree(3, 3, 4, 4);
	tree.leaf(3, 0, 0);
	tree.leaf(3, 3, 3);
	prepare(&probe, tree);
	GIProbe::LocalData *local = probe.local_data.write().ptr();
	for (int i = 0; i < probe.local_data.size(); i++) {
		local[i].energy[0] = local[i].energy[1] = local[i].energy[2] = 4000;
	}
	VSS::_bake_gi_probe_data(&probe);
	ASSERT_EQ(probe.level_data_rgba.size(), 2);
	for (int m = 0; m < 2; m++) {
		const std::vector<uint8_t> level = bytes(probe.level_data_rgba[m]);
		EXPECT_EQ(level, std::vector<uint8_t>(level.size(), 0)) << "level " << m;
	}
}

// --- DXT5 writes ---

class GIProbeBakeS3TC : public GIProbeBake {
protected:
	// A 4 x 4 x 4 probe: one level of four blocks, block z for slice z.
	GIOctree tree{ 3, 4, 4, 4 };

	std::vector<uint8_t> block(int p_offset) {
		std::vector<uint8_t> level = bytes(probe.level_data_rgba[0]);
		return std::vector<uint8_t>(level.begin() + 16 * p_offset, level.begin() + 16 * p_offset + 16);
	}
	static uint16_t color0(const std::vector<uint8_t> &p_block) { return p_block[8] | (p_block[9] << 8); }
	static uint16_t color1(const std::vector<uint8_t> &p_block) { return p_block[10] | (p_block[11] << 8); }
	static uint32_t codes(const std::vector<uint8_t> &p_block) { return p_block[12] | (p_block[13] << 8) | (p_block[14] << 16) | (uint32_t(p_block[15]) << 24); }
	static uint32_t code_at(const std::vector<uint8_t> &p_block, int p_x, int p_y) { return (codes(p_block) >> (2 * (p_y * 4 + p_x))) & 3; }

	// Fills slice 0 with 16 leaves; their cell indices by texel.
	std::vector<uint32_t> full_slice() {
		std::vector<uint32_t> cells;
		for (int y = 0; y < 4; y++) {
			for (int x = 0; x < 4; x++) {
				cells.push_back(tree.leaf(x, y, 0));
			}
		}
		return cells;
	}
};

TEST_F(GIProbeBakeS3TC, FullBlackBlockHasZeroEndpointsAndCodes) {
	full_slice();
	prepare(&probe, tree, RasterizerStorage::GI_COMPRESSION_S3TC);
	ASSERT_EQ(probe.level_data_s3tc.size(), 1);
	ASSERT_EQ(probe.level_data_rgba[0].size(), 64);
	VSS::_bake_gi_probe_data(&probe);
	EXPECT_EQ(block(0), std::vector<uint8_t>(16, 0));
}

TEST_F(GIProbeBakeS3TC, BlockOfFewCellsRunsFromTheBrightEndToBlack) {
	const uint32_t white = tree.leaf(1, 2, 0);
	const uint32_t grey = tree.leaf(2, 2, 0);
	const uint32_t dim = tree.leaf(3, 3, 0);
	prepare(&probe, tree, RasterizerStorage::GI_COMPRESSION_S3TC, 2);
	// At range 2 the colours are energy / 2048: 1.2 (clamped to full
	// white), 0.25 and 0.7 along the one grey axis.
	const uint8_t alpha[8] = { 0xFF, 0, 1, 2, 3, 4, 5, 6 };
	memcpy(probe.level_data_s3tc[0].write()[0].alpha, alpha, 8);
	set_energy(&probe, white, 2458, 2458, 2458); // q = 0.5: position 0
	set_energy(&probe, grey, 512, 512, 512); // q = 2.875: position 2
	set_energy(&probe, dim, 1434, 1434, 1434); // q = 1.75: position 1
	VSS::_bake_gi_probe_data(&probe);
	const std::vector<uint8_t> b = block(0);
	EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 8), std::vector<uint8_t>(alpha, alpha + 8));
	EXPECT_EQ(color0(b), 0xFFFF);
	EXPECT_EQ(color1(b), 0);
	EXPECT_EQ(code_at(b, 1, 2), 0u);
	EXPECT_EQ(code_at(b, 2, 2), 3u);
	EXPECT_EQ(code_at(b, 3, 3), 2u);
	EXPECT_EQ(code_at(b, 0, 0), 1u); // empty texels: the black end
	EXPECT_EQ(codes(b) & 0x3, 1u);
	EXPECT_EQ(block(1), std::vector<uint8_t>(16, 0)); // no cells, untouched
}

TEST_F(GIProbeBakeS3TC, PairSearchKeepsTheFirstFarthestPair) {
	const std::vector<uint32_t> cells = full_slice();
	prepare(&probe, tree, RasterizerStorage::GI_COMPRESSION_S3TC, 1);
	// Sources run in cell order. Black, yellow (1, 1, 0) and cyan (0, 1, 1)
	// are all sqrt(2) apart, so every pair with a colour ties: the first,
	// (black, yellow), must stay the endpoints.
	std::vector<uint32_t> by_source(cells);
	std::sort(by_source.begin(), by_source.end());
	set_energy(&probe, by_source[1], 1024, 1024, 0);
	set_energy(&probe, by_source[2], 0, 1024, 1024);
	VSS::_bake_gi_probe_data(&probe);
	const std::vector<uint8_t> b = block(0);
	EXPECT_EQ(color0(b), 0xFFE0); // yellow
	EXPECT_EQ(color1(b), 0);
	for (int s = 0; s < 16; s++) {
		if (s == 2) {
			continue; // halfway along the segment: either code is fair
		}
		SCOPED_TRACE(s);
		const GIProbe::LocalData &l = probe.local_data.read()[by_source[s]];
		EXPECT_EQ(code_at(b, l.pos[0], l.pos[1]), s == 1 ? 0u : 1u);
	}
}

TEST_F(GIProbeBakeS3TC, EqualEndpointCodesPutTheFirstEndpointFirst) {
	const std::vector<uint32_t> cells = full_slice();
	prepare(&probe, tree, RasterizerStorage::GI_COMPRESSION_S3TC, 1);
	std::vector<uint32_t> by_source(cells);
	std::sort(by_source.begin(), by_source.end());
	for (uint32_t c : by_source) {
		set_energy(&probe, c, 512, 512, 512);
	}
	set_energy(&probe, by_source[5], 522, 512, 512); // same 5:6:5 code
	VSS::_bake_gi_probe_data(&probe);
	const std::vector<uint8_t> b = block(0);
	EXPECT_EQ(color0(b), color1(b));
	const GIProbe::LocalData &first = probe.local_data.read()[by_source[0]];
	const GIProbe::LocalData &last = probe.local_data.read()[by_source[5]];
	EXPECT_EQ(code_at(b, first.pos[0], first.pos[1]), 0u); // at color0
	EXPECT_EQ(code_at(b, last.pos[0], last.pos[1]), 1u); // at color1
}

TEST_F(GIProbeBakeS3TC, BlockPastTheLevelBufferIsSkipped) {
	tree.leaf(0, 0, 0);
	prepare(&probe, tree, RasterizerStorage::GI_COMPRESSION_S3TC);
	{
		PoolVector<GIProbe::CompBlockS3TC>::Write blocks = probe.level_data_s3tc[0].write();
		blocks[0].offset = 4; // one past the four blocks of the level
		memset(blocks[0].alpha, 0xEE, 8);
	}
	VSS::_bake_gi_probe_data(&probe);
	EXPECT_EQ(bytes(probe.level_data_rgba[0]), std::vector<uint8_t>(64, 0));
}

// --- Incremental bakes ---

TEST_F(GIProbeBake, AddingThenRemovingALightRestoresEveryEnergyAndTexel) {
	GIOctree tree(4, 8, 8, 8);
	for (int x = 0; x < 8; x++) {
		for (int z = 0; z < 8; z++) {
			tree.leaf(x, (x + z) % 3, z, Vector3(x - 4, 5, z - 3), 0x80FF20 + x * 8);
		}
	}
	for (RasterizerStorage::GIProbeCompression compression : { RasterizerStorage::GI_COMPRESSION_NONE, RasterizerStorage::GI_COMPRESSION_S3TC }) {
		SCOPED_TRACE(compression);
		prepare(&probe, tree, compression, 2, 0.7);
		const GIProbe::LightCache sun = light_state(VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0.3, -1, 0.2));
		bake_with({ { 0, sun } });
		const std::vector<int32_t> before = energies(&probe);
		const std::vector<uint8_t> texels = bytes(probe.level_data_rgba[0]);
		GIProbe::LightCache lamp = light_state(VisualServer::LIGHT_OMNI, Vector3(3, 5, 4), Vector3(0, -1, 0), Color(3, 2, 1));
		lamp.attenuation = 0.5;
		bake_with({ { 0, sun }, { 1, lamp } });
		ASSERT_NE(energies(&probe), before);
		bake_with({ { 0, sun } });
		EXPECT_EQ(energies(&probe), before);
		EXPECT_EQ(bytes(probe.level_data_rgba[0]), texels);
	}
}

TEST_F(GIProbeBake, InvisibleLightsAreNeitherAddedNorRemoved) {
	GIOctree tree(3, 4, 4, 4);
	const uint32_t lit = tree.leaf(1, 1, 1);
	prepare(&probe, tree);
	GIProbe::LightCache sun = light_state(VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0, -1, 0));
	bake_with({ { 0, sun } });
	ASSERT_EQ(energy(&probe, lit, 0), 1024);
	sun.visible = false;
	bake_with({ { 0, sun } });
	EXPECT_EQ(energy(&probe, lit, 0), 0);
	sun.transform.basis = Basis(Vector3(1, 0, 0), 0.3) * sun.transform.basis; // moves while hidden
	bake_with({ { 0, sun } });
	EXPECT_EQ(energy(&probe, lit, 0), 0);
	EXPECT_TRUE(probe.light_cache[keys(0)] == sun);
}

// Random lights come and go; after every bake each energy and texel equals
// a bake from scratch of the lights then present.
TEST_F(GIProbeBake, IncrementalBakesMatchBakesFromScratch) {
	std::mt19937 rng(4711);
	std::uniform_real_distribution<float> unit(0, 1);
	auto vec = [&](float p_lo, float p_hi) { return Vector3(p_lo + unit(rng) * (p_hi - p_lo), p_lo + unit(rng) * (p_hi - p_lo), p_lo + unit(rng) * (p_hi - p_lo)); };

	GIOctree tree(5, 16, 12, 16);
	for (int i = 0; i < 300; i++) {
		tree.leaf(rng() % 16, rng() % 12, rng() % 16, vec(-1, 1), rng() & 0xFFFFFF, rng() & 0xFF);
	}
	for (RasterizerStorage::GIProbeCompression compression : { RasterizerStorage::GI_COMPRESSION_NONE, RasterizerStorage::GI_COMPRESSION_S3TC }) {
		SCOPED_TRACE(compression);
		prepare(&probe, tree, compression, 3, 0.6);
		std::map<int, GIProbe::LightCache> present;
		for (int step = 0; step < 40; step++) {
			SCOPED_TRACE(step);
			const int key = rng() % 6;
			if (present.count(key) && rng() % 2) {
				present.erase(key);
			} else {
				GIProbe::LightCache l = light_state(VisualServer::LightType(rng() % 3), vec(-4, 20), vec(-1, 1), Color(unit(rng) * 4, unit(rng) * 4, unit(rng) * 4));
				l.energy = 0.5f + unit(rng) * 2;
				l.radius = 5 + unit(rng) * 30;
				l.attenuation = 0.2f + unit(rng) * 3;
				l.spot_angle = 10 + unit(rng) * 80;
				l.spot_attenuation = unit(rng) * 3;
				l.visible = rng() % 5 != 0;
				present[key] = l;
			}
			bake_with(present);

			GIProbe fresh(nullptr);
			prepare(&fresh, tree, compression, 3, 0.6);
			bake_with(present, &fresh);
			ASSERT_EQ(energies(&probe), energies(&fresh));
			for (int m = 0; m < probe.level_data_rgba.size(); m++) {
				ASSERT_EQ(bytes(probe.level_data_rgba[m]), bytes(fresh.level_data_rgba[m])) << "level " << m;
			}
		}
	}
}

// --- The bake thread ---

class GIBakeThread : public SceneServer {
protected:
	RID scenario_rid, probe_rid;
	LightKeys keys;

	GIProbe *make_probe(const GIOctree &p_tree) {
		scenario_rid = vs->scenario_create();
		probe_rid = place(vs->gi_probe_create(), scenario_rid);
		update();
		GIProbe *p = data<GIProbe>(probe_rid);
		prepare(p, p_tree, RasterizerStorage::GI_COMPRESSION_NONE, 2, 1);
		p->pending_light_cache[keys(0)] = light_state(VisualServer::LIGHT_DIRECTIONAL, Vector3(), Vector3(0.2, -1, 0.1));
		p->pending_light_cache[keys(1)] = light_state(VisualServer::LIGHT_OMNI, Vector3(5, 9, 5), Vector3(0, -1, 0));
		return p;
	}
	// What render_probes does for a changed probe.
	void hand_over(GIProbe *p_probe) {
		VSS *s = scene();
		s->gi_bake_mutex->lock();
		p_probe->update_stage = GIProbe::GI_STAGE_LIGHTING;
		s->gi_bake_queue.push_back(instance(probe_rid));
		s->gi_bake_mutex->unlock();
		s->gi_bake_semaphore->post();
	}
	bool wait_for_upload_stage(GIProbe *p_probe) {
		const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
		while (p_probe->update_stage.load(std::memory_order_acquire) != GIProbe::GI_STAGE_UPLOAD) {
			if (std::chrono::steady_clock::now() > until) {
				return false;
			}
			std::this_thread::sleep_for(std::chrono::microseconds(50));
		}
		return true;
	}
};

TEST_F(GIBakeThread, BakesAQueuedProbeAndHandsItBackForUpload) {
	GIOctree tree(4, 8, 8, 8);
	for (int i = 0; i < 8; i++) {
		tree.leaf(i, 0, 7 - i);
		tree.leaf(i, 2, i, Vector3(0.2, 1, 0));
	}
	GIProbe *p = make_probe(tree);
	GIProbe expected(nullptr);
	prepare(&expected, tree, RasterizerStorage::GI_COMPRESSION_NONE, 2, 1);
	expected.pending_light_cache = p->pending_light_cache;
	VSS::_bake_gi_probe_data(&expected);

	hand_over(p);
	ASSERT_TRUE(wait_for_upload_stage(p));
	EXPECT_EQ(energies(p), energies(&expected));
	for (int m = 0; m < p->level_data_rgba.size(); m++) {
		EXPECT_EQ(bytes(p->level_data_rgba[m]), bytes(expected.level_data_rgba[m]));
	}
	EXPECT_EQ(p->light_cache.size(), 2);
	EXPECT_TRUE(scene()->gi_bake_queue.empty());
	vs->free(probe_rid);
	vs->free(scenario_rid);
}

TEST_F(GIBakeThread, WakeUpWithTheExitFlagEndsTheThreadWithProbesQueued) {
	GIOctree tree(3, 4, 4, 4);
	tree.leaf(1, 1, 1);
	GIProbe *p = make_probe(tree);
	VSS *s = scene();
	s->gi_bake_exit = true;
	hand_over(p);
	Thread::wait_to_finish(s->gi_bake_thread); // returns: the thread ended
	memdelete(s->gi_bake_thread);
	s->gi_bake_thread = nullptr;
	EXPECT_EQ(p->update_stage.load(), int(GIProbe::GI_STAGE_LIGHTING));
	EXPECT_EQ(s->gi_bake_queue.size(), 1);
	EXPECT_EQ(energy(p, 0, 0), 0);
	s->gi_bake_queue.clear();
	p->update_stage = GIProbe::GI_STAGE_CHECK;
	vs->free(probe_rid);
	vs->free(scenario_rid);
}

TEST_F(GIBakeThread, DestroyingTheServerDuringABakeNeitherHangsNorTouchesFreedData) {
	// Big enough that the bake is still running when the server goes.
	GIOctree tree(6, 32, 32, 32);
	for (int x = 0; x < 32; x++) {
		for (int z = 0; z < 32; z++) {
			tree.leaf(x, (x * z) % 5, z);
		}
	}
	for (int round = 0; round < 3; round++) {
		if (round > 0) {
			TearDown();
			SetUp();
		}
		GIProbe *p = make_probe(tree);
		for (int i = 2; i < 12; i++) {
			p->pending_light_cache[keys(i)] = light_state(VisualServer::LIGHT_OMNI, Vector3(i * 3, 20, 16), Vector3(0, -1, 0));
		}
		hand_over(p);
		std::this_thread::sleep_for(std::chrono::milliseconds(round * 5));
		ErrorCapture capture;
		memdelete(vs);
		vs = nullptr;
		// Only the server's own notes on the lists it still held.
		for (const CapturedError &e : capture.errors) {
			EXPECT_EQ(e.text, "Condition ' _first != __null ' is true.");
		}
	}
}

} // namespace
