#include "servers/visual/visual_server_scene.h"

#include "servers/visual/scene_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

typedef RasterizerStorage::LightmapCaptureOctree Cell;
typedef VisualServerScene VSS;

const int LIGHT_FROM_MINUS_Z = 4; // indices of Cell::axis_light
const int LIGHT_FROM_PLUS_Z = 5;

Cell cell(float p_opacity) {
	Cell c;
	memset(&c, 0, sizeof(c));
	c.opacity = p_opacity;
	for (int i = 0; i < 8; i++) {
		c.child_cells[i] = Cell::CHILD_NONE;
	}
	return c;
}

Cell lit_cell(float p_opacity, int p_axis, uint16_t p_r, uint16_t p_g, uint16_t p_b) {
	Cell c = cell(p_opacity);
	c.axis_light[p_axis][0] = p_r;
	c.axis_light[p_axis][1] = p_g;
	c.axis_light[p_axis][2] = p_b;
	return c;
}

// A root with eight leaf children of opacity (n + 1) / 10 by child number:
// a grid of 2 × 2 × 2 finest cells (subdivision 2).
std::vector<Cell> two_level_grid(float p_root_opacity) {
	std::vector<Cell> cells(1, cell(p_root_opacity));
	for (int n = 0; n < 8; n++) {
		cells[0].child_cells[n] = uint32_t(cells.size());
		cells.push_back(cell((n + 1) / 10.0f));
	}
	return cells;
}

struct Sample {
	Vector3 color;
	float alpha = -1;
};

Sample sample(const std::vector<Cell> &p_cells, int p_subdiv, const Vector3 &p_pos, float p_level, const Vector3 &p_dir = Vector3(0, 0, 1)) {
	Sample s;
	VSS::_light_capture_sample_octree(p_cells.data(), uint32_t(p_cells.size()), p_subdiv, p_pos, p_dir, p_level, s.color, s.alpha);
	return s;
}

// The weighted sum over the eight corners, which is what blending along x,
// then y, then z amounts to.
float trilinear(const float p_corner[8], const Vector3 &p_frac) {
	float sum = 0;
	for (int n = 0; n < 8; n++) {
		float w = 1;
		for (int axis = 0; axis < 3; axis++) {
			w *= ((n >> axis) & 1) ? p_frac[axis] : 1 - p_frac[axis];
		}
		sum += w * p_corner[n];
	}
	return sum;
}

void expect_color_near(const Color &p_got, const Color &p_want) {
	EXPECT_NEAR(p_got.r, p_want.r, 1e-5);
	EXPECT_NEAR(p_got.g, p_want.g, 1e-5);
	EXPECT_NEAR(p_got.b, p_want.b, 1e-5);
	EXPECT_NEAR(p_got.a, p_want.a, 1e-5);
}

} // namespace

// --- Sampling the octree ---

TEST(LightmapCaptureSampling, CellLightCountsAsMuchAsItFacesTheDirection) {
	std::vector<Cell> cells = { lit_cell(0.5, LIGHT_FROM_PLUS_Z, 1024, 512, 0) };
	cells[0].axis_light[LIGHT_FROM_MINUS_Z][2] = 2048;
	struct Case {
		Vector3 dir;
		Vector3 color;
	};
	const Case cases[] = {
		{ Vector3(0, 0, 1), Vector3(1, 0.5, 0) },
		{ Vector3(0, 0, -1), Vector3(0, 0, 2) },
		{ Vector3(0, 0.6, 0.8), Vector3(0.8, 0.4, 0) },
		{ Vector3(1, 0, 0), Vector3() }, // facing away from every lit axis
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.dir).utf8().get_data());
		Sample s = sample(cells, 1, Vector3(), 0, c.dir);
		EXPECT_NEAR(s.color.x, c.color.x, 1e-6);
		EXPECT_NEAR(s.color.y, c.color.y, 1e-6);
		EXPECT_NEAR(s.color.z, c.color.z, 1e-6);
		EXPECT_FLOAT_EQ(s.alpha, 0.5);
	}
}

TEST(LightmapCaptureSampling, BlendsCornersTrilinearlyThenTowardTheCoarserDepth) {
	std::vector<Cell> cells = two_level_grid(0.9);
	const float leaf[8] = { 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f, 0.8f };
	struct Case {
		const char *name;
		Vector3 pos;
		float level;
		float alpha;
	};
	const Case cases[] = {
		{ "a finest cell's corner", Vector3(0, 0, 0), 0, 0.1f },
		{ "halfway along x", Vector3(0.5, 0, 0), 0, 0.15f },
		{ "inside the grid", Vector3(0.25, 0.5, 0.75), 0, trilinear(leaf, Vector3(0.25, 0.5, 0.75)) },
		{ "clamped into the grid", Vector3(-3, 5, 0), 0, 0.3f },
		{ "half a level coarser", Vector3(0, 0, 0), 0.5, 0.5f }, // halfway to the root
		{ "the root's level", Vector3(0.5, 0.5, 0.5), 1, 0.9f },
		{ "coarser than the root", Vector3(0.5, 0.5, 0.5), 3, 0.9f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_NEAR(sample(cells, 2, c.pos, c.level).alpha, c.alpha, 1e-6);
	}
}

TEST(LightmapCaptureSampling, MissingChildEmptiesTheCornerUnderALitParent) {
	// Child indices come with the baked data: one at or past the number of
	// cells reads as a missing child, never past the pool.
	const uint32_t missing[] = { Cell::CHILD_NONE, 9, 1000 };
	for (uint32_t child : missing) {
		SCOPED_TRACE(child);
		std::vector<Cell> cells = two_level_grid(0.9);
		cells[0].axis_light[LIGHT_FROM_PLUS_Z][0] = 1024;
		cells[0].child_cells[7] = child;
		Sample s = sample(cells, 2, Vector3(1, 1, 1), 0);
		EXPECT_EQ(s.alpha, 0);
		EXPECT_EQ(s.color, Vector3());
		EXPECT_FLOAT_EQ(sample(cells, 2, Vector3(0, 0, 0), 0).alpha, 0.1);
	}
}

// --- Cone traces ---

TEST(LightmapCaptureSampling, ConeTraceAccumulatesFrontToBack) {
	// One cell: the samples at distances 0, 0.5, 1 and 1.577 all read it,
	// then the trace passes the grid's diagonal (√3).
	struct Case {
		float opacity;
		float color_scale; // of the cell's colour
		float alpha;
	};
	const Case cases[] = {
		{ 1, 1, 1 }, // opaque: the first sample alone
		{ 0.5, 1.875, 0.9375 }, // 1 + 1/2 + 1/4 + 1/8
		{ 0, 4, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.opacity);
		std::vector<Cell> cells = { lit_cell(c.opacity, LIGHT_FROM_PLUS_Z, 512, 256, 1024) };
		Color got = VSS::_light_capture_voxel_cone_trace(cells.data(), 1, Vector3(), Vector3(0, 0, 1), 0.577, 1);
		expect_color_near(got, Color(0.5 * c.color_scale, 0.25 * c.color_scale, 1 * c.color_scale, c.alpha));
	}
}

TEST(LightmapCaptureSampling, ConesFollowTheCellTransformAndCapturesAddUp) {
	std::vector<Cell> cells = { lit_cell(1, LIGHT_FROM_PLUS_Z, 1024, 0, 0) };
	cells[0].axis_light[LIGHT_FROM_MINUS_Z][2] = 1024;
	const Color red(1, 0, 0, 1);
	const Color blue(0, 0, 1, 1);
	struct Case {
		const char *name;
		Transform to_cell;
		Color up; // sample 0, direction +z
		Color down; // sample 6, direction -z
	};
	const Case cases[] = {
		{ "identity", Transform(), red, blue },
		{ "scaled: directions stay unit", Transform(Basis().scaled(Vector3(2, 2, 2)), Vector3(0.5, 0.5, 0.5)), red, blue },
		{ "turned over", Transform(Basis(Vector3(1, 0, 0), Math_PI), Vector3()), blue, red },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<Color> samples(VSS::CAPTURE_CONE_COUNT, Color(0, 0, 0, 0));
		VSS::_light_capture_add_cone_samples(cells.data(), 1, 1, c.to_cell, Vector3(), samples.data());
		expect_color_near(samples[0], c.up);
		expect_color_near(samples[6], c.down);
		// The ring at z = 0.5 faces +z by half.
		expect_color_near(samples[1], c.up * Color(0.5, 0.5, 0.5, 1));
		VSS::_light_capture_add_cone_samples(cells.data(), 1, 1, c.to_cell, Vector3(), samples.data());
		expect_color_near(samples[0], c.up * Color(2, 2, 2, 2));
	}
}

TEST(LightmapCaptureSampling, CaptureWithBadBakedDataAddsNothing) {
	std::vector<Cell> cells = { lit_cell(1, LIGHT_FROM_PLUS_Z, 1024, 0, 0) };
	struct Case {
		uint32_t cell_count;
		int subdiv;
	};
	const Case cases[] = { { 0, 1 }, { 1, 0 }, { 1, -1 }, { 1, 17 }, { 1, 1 << 30 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.subdiv);
		std::vector<Color> samples(VSS::CAPTURE_CONE_COUNT, Color(0, 0, 0, 0));
		VSS::_light_capture_add_cone_samples(c.cell_count ? cells.data() : nullptr, c.cell_count, c.subdiv, Transform(), Vector3(), samples.data());
		for (const Color &s : samples) {
			EXPECT_EQ(s, Color(0, 0, 0, 0));
		}
	}
	// The deepest grid still traces: the root alone, read once the cone is
	// as wide as the grid.
	std::vector<Color> samples(VSS::CAPTURE_CONE_COUNT, Color(0, 0, 0, 0));
	VSS::_light_capture_add_cone_samples(cells.data(), 1, 16, Transform(), Vector3(), samples.data());
	EXPECT_GT(samples[0].r, 0);
	EXPECT_LE(samples[0].a, 1);
}

// --- In a scene ---

namespace {

PoolVector<uint8_t> bytes_of(const std::vector<Cell> &p_cells) {
	PoolVector<uint8_t> bytes;
	bytes.resize(int(p_cells.size() * sizeof(Cell)));
	if (!p_cells.empty()) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), p_cells.data(), p_cells.size() * sizeof(Cell));
	}
	return bytes;
}

class LightmapScene : public SceneServer {
protected:
	RID world;

	void SetUp() override {
		SceneServer::SetUp();
		world = vs->scenario_create();
	}

	const Set<VSS::Instance *> &users(RID p_capture) { return data<VSS::InstanceLightmapCaptureData>(p_capture)->users; }
	const Vector<Color> &samples(RID p_instance) { return instance(p_instance)->capture_samples; }

	// A capture base over local -5..5 holding p_cells.
	RID capture_base(const std::vector<Cell> &p_cells = {}, int p_subdiv = 1, const Transform &p_cell_xform = Transform()) {
		RID base = vs->lightmap_capture_create();
		vs->lightmap_capture_set_bounds(base, AABB(Vector3(-5, -5, -5), Vector3(10, 10, 10)));
		vs->lightmap_capture_set_octree(base, bytes_of(p_cells));
		vs->lightmap_capture_set_octree_cell_subdiv(base, p_subdiv);
		vs->lightmap_capture_set_octree_cell_transform(base, p_cell_xform);
		return base;
	}
	RID capture() { return place(capture_base(), world); }
	RID mesh_instance() { return place(cube(), world); }

	void expect_attached(RID p_instance, RID p_capture, RID p_lightmap) {
		EXPECT_EQ(instance(p_instance)->lightmap_capture, instance(p_capture));
		EXPECT_EQ(instance(p_instance)->lightmap, p_lightmap);
		EXPECT_TRUE(users(p_capture).has(instance(p_instance)));
	}
	void expect_detached(RID p_instance) {
		EXPECT_EQ(instance(p_instance)->lightmap_capture, nullptr);
		EXPECT_FALSE(instance(p_instance)->lightmap.is_valid());
	}
};

const Color RED(1, 0, 0, 1);
const Color BLUE(0, 0, 1, 1);

// Opaque and lit from +z, so the first sample of cone 0 (+z) is the whole
// answer.
Cell opaque(const Color &p_color) {
	return lit_cell(1, LIGHT_FROM_PLUS_Z, uint16_t(p_color.r * 1024), uint16_t(p_color.g * 1024), uint16_t(p_color.b * 1024));
}

} // namespace

TEST_F(LightmapScene, GeometryInCapturesGetsTwelveSummedColours) {
	RID empty_capture = capture();
	RID inside = mesh_instance();
	RID outside = place(cube(), world, Vector3(50, 0, 0));
	update();
	ASSERT_EQ(geometry(inside)->lightmap_captures.size(), 1);
	ASSERT_EQ(samples(inside).size(), 12);
	for (int i = 0; i < 12; i++) {
		EXPECT_EQ(samples(inside)[i], Color(0, 0, 0, 0));
	}
	EXPECT_TRUE(samples(outside).empty());

	// Two captures with light: their traces add up, nothing averages them.
	place(capture_base({ opaque(RED) }), world);
	place(capture_base({ opaque(RED) }), world);
	update();
	ASSERT_EQ(samples(inside).size(), 12);
	expect_color_near(samples(inside)[0], Color(2, 0, 0, 2));
	expect_color_near(samples(inside)[6], Color(0, 0, 0, 2)); // -z sees no light

	// Own lightmap, or no capture around: no capture colours.
	vs->instance_set_use_lightmap(inside, empty_capture, vs->texture_create());
	vs->instance_set_transform(inside, Transform(Basis(), Vector3(0.5, 0, 0)));
	update();
	EXPECT_TRUE(samples(inside).empty());
	vs->instance_set_use_lightmap(inside, RID(), RID());
	vs->instance_set_transform(inside, Transform(Basis(), Vector3(0, 0, 0)));
	update();
	EXPECT_EQ(samples(inside).size(), 12);
	vs->instance_set_transform(inside, Transform(Basis(), Vector3(50, 0, 0)));
	update();
	EXPECT_TRUE(samples(inside).empty());
}

TEST_F(LightmapScene, SamplingPointIsTheOriginInTheCapturesCellSpace) {
	// Two finest cells a side: blue at cell (0, 0, 0), red at (1, 1, 1).
	std::vector<Cell> cells = two_level_grid(0);
	cells[1] = opaque(BLUE);
	cells[8] = opaque(RED);
	struct Case {
		const char *name;
		Transform cell_xform;
		Vector3 origin; // of the geometry; the capture stands at (10, 0, 0)
		Color color;
	};
	const Case cases[] = {
		{ "at the capture", Transform(), Vector3(10, 0, 0), BLUE },
		{ "one cell up on every axis", Transform(), Vector3(11, 1, 1), RED },
		{ "cells of two units", Transform(Basis().scaled(Vector3(0.5, 0.5, 0.5))), Vector3(12, 2, 2), RED },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RID cap = place(capture_base(cells, 2, c.cell_xform), world, Vector3(10, 0, 0));
		RID mesh = place(cube(), world, c.origin);
		update();
		ASSERT_EQ(samples(mesh).size(), 12);
		expect_color_near(samples(mesh)[0], c.color);
		vs->free(mesh);
		vs->free(cap);
	}
}

// --- Attaching to a capture's lightmap ---

TEST_F(LightmapScene, AttachingMovesTheInstanceBetweenCapturesUsers) {
	RID first = capture();
	RID second = capture();
	RID mesh = mesh_instance();
	RID texture = vs->texture_create();

	vs->instance_set_use_lightmap(mesh, first, texture);
	expect_attached(mesh, first, texture);
	vs->instance_set_use_lightmap(mesh, second, texture);
	expect_attached(mesh, second, texture);
	EXPECT_TRUE(users(first).empty());

	vs->instance_set_use_lightmap(mesh, RID(), RID());
	expect_detached(mesh);
	EXPECT_TRUE(users(second).empty());
}

TEST_F(LightmapScene, FailedAttachLeavesTheInstanceDetached) {
	RID mesh = mesh_instance();
	RID other_mesh = mesh_instance();
	RID texture = vs->texture_create();
	struct Case {
		const char *name;
		RID target;
		std::vector<std::string> texts;
	};
	const Case cases[] = {
		{ "not a capture", other_mesh, { "Condition ' lightmap_instance->base_type != VisualServer::INSTANCE_LIGHTMAP_CAPTURE ' is true." } },
		{ "not an instance", world, { "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !lightmap_instance ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		RID cap = capture();
		vs->instance_set_use_lightmap(mesh, cap, texture);
		ErrorCapture errors;
		vs->instance_set_use_lightmap(mesh, c.target, texture);
		EXPECT_EQ(errors.texts(), c.texts);
		expect_detached(mesh);
		EXPECT_TRUE(users(cap).empty());
	}

	ErrorCapture errors;
	vs->instance_set_use_lightmap(world, RID(), RID());
	EXPECT_EQ(errors.texts(), (std::vector<std::string>{ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !instance ' is true." }));
}

TEST_F(LightmapScene, FreeingEitherSideUnlinksTheOther) {
	RID cap = capture();
	RID kept = mesh_instance();
	RID freed = mesh_instance();
	vs->instance_set_use_lightmap(kept, cap, vs->texture_create());
	vs->instance_set_use_lightmap(freed, cap, vs->texture_create());

	vs->free(freed);
	EXPECT_EQ(users(cap).size(), 1);
	vs->free(cap);
	expect_detached(kept);
}
