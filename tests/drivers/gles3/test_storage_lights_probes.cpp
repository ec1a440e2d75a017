#include "tests/drivers/gles3/storage_fixture.h"

#include "tests/drivers/gles3/recording_instance.h"
#include "tests/support/error_capture.h"

#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

typedef VisualServer VS;
typedef RasterizerStorage::LightmapCaptureOctree Cell;

static void PrintTo(const AABB &p_box, std::ostream *r_os) {
	*r_os << String(p_box).utf8().get_data();
}

namespace {

const char *const NOT_OWNED = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";

// Records that need no GL: lights, probes and captures.
class LightProbeTest : public StorageTest {
protected:
	std::vector<RID> made;
	RecordingInstance instance;

	void TearDown() override {
		if (storage) {
			for (const RID &rid : made) {
				storage->free(rid);
			}
		}
		StorageTest::TearDown();
	}

	RID keep(RID p_rid) {
		made.push_back(p_rid);
		return p_rid;
	}

	RID attached_light(VS::LightType p_type) {
		RID light = keep(storage->light_create(p_type));
		instance.attach(storage, VS::INSTANCE_LIGHT, light);
		return light;
	}

	// A different kind's RID: every owner but its own refuses it.
	RID foreign() {
		return keep(storage->immediate_create());
	}
};

PoolVector<uint8_t> octree_bytes(const std::vector<Cell> &p_cells) {
	PoolVector<uint8_t> bytes;
	bytes.resize(int(p_cells.size() * sizeof(Cell)));
	if (bytes.size()) {
		PoolVector<uint8_t>::Write w = bytes.write();
		memcpy(w.ptr(), p_cells.data(), bytes.size());
	}
	return bytes;
}

bool box_near(const AABB &p_a, const AABB &p_b) {
	for (int i = 0; i < 3; i++) {
		if (std::abs(p_a.position[i] - p_b.position[i]) > 1e-5f || std::abs(p_a.size[i] - p_b.size[i]) > 1e-5f) {
			return false;
		}
	}
	return true;
}

Cell leaf(uint16_t p_light) {
	Cell c;
	for (int k = 0; k < 6; k++) {
		for (int ch = 0; ch < 3; ch++) {
			c.axis_light[k][ch] = p_light;
		}
	}
	c.opacity = 0.5f;
	for (int n = 0; n < 8; n++) {
		c.child_cells[n] = Cell::CHILD_NONE;
	}
	return c;
}

} // namespace

// --- Lights ---

TEST_F(LightProbeTest, NewLightsHaveTheirDefaultsAndBoxes) {
	struct Case {
		VS::LightType type;
		AABB box;
	};
	const Case cases[] = {
		{ VS::LIGHT_OMNI, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)) },
		{ VS::LIGHT_SPOT, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 1)) },
		{ VS::LIGHT_DIRECTIONAL, AABB() },
	};
	// Attenuations 1 and shadow bias 0: a light made without its node
	// still falls off and casts unbiased shadows.
	const float params[VS::LIGHT_PARAM_MAX] = { 1, 1, 0.5, 1, 1, 45, 1, 45, 0, 0.1, 0.3, 0.6, 0.1, 0, 0.1 };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		ErrorCapture capture;
		RID light = keep(storage->light_create(c.type));
		AABB box = storage->light_get_aabb(light);
		EXPECT_TRUE(box_near(box, c.box)) << String(box).utf8().get_data();
		EXPECT_EQ(storage->light_get_type(light), c.type);
		for (int i = 0; i < VS::LIGHT_PARAM_MAX; i++) {
			EXPECT_FLOAT_EQ(storage->light_get_param(light, VS::LightParam(i)), params[i]) << i;
		}
		EXPECT_EQ(storage->light_get_color(light), Color(1, 1, 1, 1));
		EXPECT_EQ(storage->light_get_version(light), 0u);
		EXPECT_FALSE(storage->light_has_shadow(light));
		EXPECT_EQ(storage->light_omni_get_shadow_mode(light), VS::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID);
		const RasterizerStorageGLES3::Light *record = storage->light_owner.get(light);
		EXPECT_EQ(record->cull_mask, 0xFFFFFFFFu);
		EXPECT_EQ(record->shadow_color, Color(0, 0, 0, 1));
		EXPECT_TRUE(capture.empty()); // not even for the directional box
	}
}

TEST_F(LightProbeTest, SpotBoxFollowsRangeAndAngle) {
	RID light = keep(storage->light_create(VS::LIGHT_SPOT));
	storage->light_set_param(light, VS::LIGHT_PARAM_RANGE, 4);
	storage->light_set_param(light, VS::LIGHT_PARAM_SPOT_ANGLE, 30);
	const float s = 4 * std::tan(Math_PI / 6);
	AABB box = storage->light_get_aabb(light);
	EXPECT_TRUE(box_near(box, AABB(Vector3(-s, -s, -4), Vector3(2 * s, 2 * s, 4)))) << String(box).utf8().get_data();

	ErrorCapture capture;
	RID odd = keep(storage->light_create(VS::LightType(3)));
	EXPECT_EQ(storage->light_get_aabb(odd), AABB());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed, returning: AABB()" });
}

TEST_F(LightProbeTest, OnlyShapeParamsRaiseTheVersion) {
	RID light = attached_light(VS::LIGHT_OMNI);
	for (int i = 0; i < VS::LIGHT_PARAM_MAX; i++) {
		SCOPED_TRACE(i);
		const bool bumps = (0x3F28 >> i) & 1;
		uint64_t version = storage->light_get_version(light);
		int changed = instance.changed;
		// An equal value counts as a change too.
		float value = storage->light_get_param(light, VS::LightParam(i));
		storage->light_set_param(light, VS::LightParam(i), value);
		storage->light_set_param(light, VS::LightParam(i), value + 2);
		EXPECT_EQ(storage->light_get_version(light), version + (bumps ? 2 : 0));
		EXPECT_EQ(instance.changed, changed + (bumps ? 2 : 0));
		EXPECT_FLOAT_EQ(storage->light_get_param(light, VS::LightParam(i)), value + 2);
	}
}

TEST_F(LightProbeTest, SettersRaiseTheVersionOnlyForShadowShape) {
	RID light = attached_light(VS::LIGHT_DIRECTIONAL);
	const RasterizerStorageGLES3::Light *l = storage->light_owner.get(light);
	struct Case {
		const char *name;
		bool bumps;
		std::function<void()> set;
		std::function<bool()> stored;
	};
	RasterizerStorageGLES3 *s = storage;
	const Case cases[] = {
		{ "shadow", true, [&] { s->light_set_shadow(light, true); }, [&] { return s->light_has_shadow(light); } },
		{ "cull mask", true, [&] { s->light_set_cull_mask(light, 6); }, [&] { return l->cull_mask == 6; } },
		{ "omni mode", true, [&] { s->light_omni_set_shadow_mode(light, VS::LIGHT_OMNI_SHADOW_CUBE); }, [&] { return s->light_omni_get_shadow_mode(light) == VS::LIGHT_OMNI_SHADOW_CUBE; } },
		{ "omni detail", true, [&] { s->light_omni_set_shadow_detail(light, VS::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL); }, [&] { return l->omni_shadow_detail == VS::LIGHT_OMNI_SHADOW_DETAIL_HORIZONTAL; } },
		{ "directional mode", true, [&] { s->light_directional_set_shadow_mode(light, VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS); }, [&] { return s->light_directional_get_shadow_mode(light) == VS::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS; } },
		{ "blend splits", true, [&] { s->light_directional_set_blend_splits(light, true); }, [&] { return s->light_directional_get_blend_splits(light); } },
		{ "color", false, [&] { s->light_set_color(light, Color(1, 0, 0)); }, [&] { return s->light_get_color(light) == Color(1, 0, 0); } },
		{ "shadow color", false, [&] { s->light_set_shadow_color(light, Color(0, 1, 0)); }, [&] { return l->shadow_color == Color(0, 1, 0); } },
		{ "projector", false, [&] { s->light_set_projector(light, light); }, [&] { return l->projector == light; } },
		{ "negative", false, [&] { s->light_set_negative(light, true); }, [&] { return l->negative; } },
		{ "reverse cull", false, [&] { s->light_set_reverse_cull_face_mode(light, true); }, [&] { return l->reverse_cull; } },
		{ "range mode", false, [&] { s->light_directional_set_shadow_depth_range_mode(light, VS::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED); }, [&] { return s->light_directional_get_shadow_depth_range_mode(light) == VS::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED; } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		uint64_t version = storage->light_get_version(light);
		int changed = instance.changed;
		c.set();
		EXPECT_TRUE(c.stored());
		EXPECT_EQ(storage->light_get_version(light), version + (c.bumps ? 1 : 0));
		EXPECT_EQ(instance.changed, changed + (c.bumps ? 1 : 0));
	}
}

TEST_F(LightProbeTest, ParamIndexOutsideTheTableIsRefused) {
	RID light = attached_light(VS::LIGHT_OMNI);
	// The index is unsigned: -1 reads as 2^32 - 1.
	struct Case {
		int index;
		const char *printed;
	};
	for (const Case &c : { Case{ 15, "15" }, Case{ -1, "4294967295" } }) {
		const int index = c.index;
		SCOPED_TRACE(index);
		const std::string error = std::string("Index p_param=") + c.printed + " out of size (VisualServer::LIGHT_PARAM_MAX=15)";
		ErrorCapture capture;
		storage->light_set_param(light, VS::LightParam(index), 9);
		EXPECT_EQ(storage->light_get_param(light, VS::LightParam(index)), 0.0f);
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ error, error }));
		EXPECT_EQ(storage->light_get_version(light), 0u);
		EXPECT_EQ(instance.changed, 0);
	}
	// Nothing beside the table was written either.
	EXPECT_FLOAT_EQ(storage->light_get_param(light, VS::LIGHT_PARAM_ENERGY), 1);
	EXPECT_FLOAT_EQ(storage->light_get_param(light, VS::LIGHT_PARAM_SHADOW_BIAS_SPLIT_SCALE), 0.1f);
}

// --- Reflection probes ---

TEST_F(LightProbeTest, ReflectionProbeNotifiesForWhatItCaptures) {
	RID probe = keep(storage->reflection_probe_create());
	instance.attach(storage, VS::INSTANCE_REFLECTION_PROBE, probe);
	const RasterizerStorageGLES3::ReflectionProbe *p = storage->reflection_probe_owner.get(probe);
	EXPECT_EQ(storage->reflection_probe_get_aabb(probe), AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	EXPECT_EQ(storage->reflection_probe_get_cull_mask(probe), 0xFFFFFu);
	EXPECT_EQ(storage->reflection_probe_get_update_mode(probe), VS::REFLECTION_PROBE_UPDATE_ONCE);
	EXPECT_EQ(p->interior_ambient_probe_contribution, 0.0f);
	EXPECT_EQ(p->intensity, 1.0f);
	EXPECT_EQ(p->interior_ambient_energy, 1.0f);

	RasterizerStorageGLES3 *s = storage;
	struct Case {
		const char *name;
		bool notifies;
		std::function<void()> set;
		std::function<bool()> stored;
	};
	const Case cases[] = {
		{ "update mode", true, [&] { s->reflection_probe_set_update_mode(probe, VS::REFLECTION_PROBE_UPDATE_ALWAYS); }, [&] { return s->reflection_probe_get_update_mode(probe) == VS::REFLECTION_PROBE_UPDATE_ALWAYS; } },
		{ "max distance", true, [&] { s->reflection_probe_set_max_distance(probe, 7); }, [&] { return s->reflection_probe_get_origin_max_distance(probe) == 7; } },
		{ "extents", true, [&] { s->reflection_probe_set_extents(probe, Vector3(1, 2, 3)); }, [&] { return s->reflection_probe_get_aabb(probe) == AABB(Vector3(-1, -2, -3), Vector3(2, 4, 6)); } },
		{ "origin offset", true, [&] { s->reflection_probe_set_origin_offset(probe, Vector3(0, 1, 0)); }, [&] { return s->reflection_probe_get_origin_offset(probe) == Vector3(0, 1, 0); } },
		{ "shadows", true, [&] { s->reflection_probe_set_enable_shadows(probe, true); }, [&] { return s->reflection_probe_renders_shadows(probe); } },
		{ "cull mask", true, [&] { s->reflection_probe_set_cull_mask(probe, 3); }, [&] { return s->reflection_probe_get_cull_mask(probe) == 3; } },
		{ "intensity", false, [&] { s->reflection_probe_set_intensity(probe, 0.5); }, [&] { return p->intensity == 0.5f; } },
		{ "ambient", false, [&] { s->reflection_probe_set_interior_ambient(probe, Color(1, 0, 0)); }, [&] { return p->interior_ambient == Color(1, 0, 0); } },
		{ "ambient energy", false, [&] { s->reflection_probe_set_interior_ambient_energy(probe, 2); }, [&] { return p->interior_ambient_energy == 2; } },
		{ "contribution", false, [&] { s->reflection_probe_set_interior_ambient_probe_contribution(probe, 0.25); }, [&] { return p->interior_ambient_probe_contribution == 0.25f; } },
		{ "interior", false, [&] { s->reflection_probe_set_as_interior(probe, true); }, [&] { return p->interior; } },
		{ "box projection", false, [&] { s->reflection_probe_set_enable_box_projection(probe, true); }, [&] { return p->box_projection; } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		int changed = instance.changed;
		c.set();
		EXPECT_TRUE(c.stored());
		EXPECT_EQ(instance.changed, changed + (c.notifies ? 1 : 0));
	}
}

// --- GI probes ---

TEST_F(LightProbeTest, GIProbeVersionCountsWhatTheBakeDependsOn) {
	RID probe = keep(storage->gi_probe_create());
	instance.attach(storage, VS::INSTANCE_GI_PROBE, probe);
	EXPECT_EQ(storage->gi_probe_get_version(probe), 1u);
	EXPECT_EQ(storage->gi_probe_get_bounds(probe), AABB(Vector3(), Vector3(1, 1, 1)));
	EXPECT_FLOAT_EQ(storage->gi_probe_get_bias(probe), 0.4f);
	EXPECT_EQ(storage->gi_probe_get_dynamic_range(probe), 1);

	PoolVector<int> data;
	data.push_back(42);
	RasterizerStorageGLES3 *s = storage;
	struct Case {
		const char *name;
		bool bumps;
		std::function<void()> set;
		std::function<bool()> stored;
	};
	const Case cases[] = {
		{ "bounds", true, [&] { s->gi_probe_set_bounds(probe, AABB(Vector3(1, 1, 1), Vector3(2, 2, 2))); }, [&] { return s->gi_probe_get_bounds(probe) == AABB(Vector3(1, 1, 1), Vector3(2, 2, 2)); } },
		{ "cell size", true, [&] { s->gi_probe_set_cell_size(probe, 0.5); }, [&] { return s->gi_probe_get_cell_size(probe) == 0.5f; } },
		// Shared, not copied: the visual server reads the baker's array.
		{ "dynamic data", true, [&] { s->gi_probe_set_dynamic_data(probe, data); }, [&] { return s->gi_probe_get_dynamic_data(probe).read().ptr() == data.read().ptr(); } },
		{ "to cell", false, [&] { s->gi_probe_set_to_cell_xform(probe, Transform(Basis(), Vector3(1, 2, 3))); }, [&] { return s->gi_probe_get_to_cell_xform(probe) == Transform(Basis(), Vector3(1, 2, 3)); } },
		{ "dynamic range", false, [&] { s->gi_probe_set_dynamic_range(probe, 4); }, [&] { return s->gi_probe_get_dynamic_range(probe) == 4; } },
		{ "energy", false, [&] { s->gi_probe_set_energy(probe, 2); }, [&] { return s->gi_probe_get_energy(probe) == 2; } },
		{ "bias", false, [&] { s->gi_probe_set_bias(probe, 1); }, [&] { return s->gi_probe_get_bias(probe) == 1; } },
		{ "normal bias", false, [&] { s->gi_probe_set_normal_bias(probe, 1); }, [&] { return s->gi_probe_get_normal_bias(probe) == 1; } },
		{ "propagation", false, [&] { s->gi_probe_set_propagation(probe, 0.5); }, [&] { return s->gi_probe_get_propagation(probe) == 0.5f; } },
		{ "interior", false, [&] { s->gi_probe_set_interior(probe, true); }, [&] { return s->gi_probe_is_interior(probe); } },
		{ "compress", false, [&] { s->gi_probe_set_compress(probe, true); }, [&] { return s->gi_probe_is_compressed(probe); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		uint32_t version = storage->gi_probe_get_version(probe);
		int changed = instance.changed;
		c.set();
		EXPECT_TRUE(c.stored());
		EXPECT_EQ(storage->gi_probe_get_version(probe), version + (c.bumps ? 1 : 0));
		EXPECT_EQ(instance.changed, changed + (c.bumps ? 1 : 0));
	}
}

// --- Lightmap captures ---

TEST_F(LightProbeTest, CaptureOctreeTakesWholeRecordsOnly) {
	RID capture_rid = keep(storage->lightmap_capture_create());
	instance.attach(storage, VS::INSTANCE_LIGHTMAP_CAPTURE, capture_rid);
	EXPECT_EQ(storage->lightmap_capture_get_octree(capture_rid).size(), 0);
	EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(capture_rid)->size(), 0);
	EXPECT_EQ(storage->lightmap_capture_get_octree_cell_subdiv(capture_rid), 1);
	EXPECT_EQ(storage->lightmap_capture_get_energy(capture_rid), 1.0f);

	std::vector<Cell> cells = { leaf(1024), leaf(2048) };
	cells[0].child_cells[5] = 1;
	const PoolVector<uint8_t> bytes = octree_bytes(cells);
	ASSERT_EQ(bytes.size(), 144);
	storage->lightmap_capture_set_octree(capture_rid, bytes);
	EXPECT_EQ(instance.changed, 1);
	const PoolVector<Cell> *stored = storage->lightmap_capture_get_octree_ptr(capture_rid);
	ASSERT_EQ(stored->size(), 2);
	EXPECT_EQ(stored->read()[0].child_cells[5], 1u);
	EXPECT_EQ(stored->read()[1].axis_light[3][2], 2048);
	PoolVector<uint8_t> back = storage->lightmap_capture_get_octree(capture_rid);
	ASSERT_EQ(back.size(), 144);
	EXPECT_EQ(memcmp(back.read().ptr(), bytes.read().ptr(), 144), 0);

	for (int size : { 100, 0, 216 + 1 }) {
		SCOPED_TRACE(size);
		PoolVector<uint8_t> odd;
		odd.resize(size);
		ErrorCapture capture;
		storage->lightmap_capture_set_octree(capture_rid, odd);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_octree.size() == 0 || (p_octree.size() % sizeof(LightmapCaptureOctree)) != 0 ' is true." });
		EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(capture_rid)->size(), 2);
		EXPECT_EQ(instance.changed, 1);
	}
}

// The visual server follows child links in place: a link that isn't
// forward and inside the array would read past it or loop.
TEST_F(LightProbeTest, CaptureOctreeRefusesLinksThatDontPointForward) {
	RID capture_rid = keep(storage->lightmap_capture_create());
	std::vector<Cell> good = { leaf(1), leaf(2), leaf(3) };
	good[0].child_cells[0] = 2;
	good[0].child_cells[7] = 1;
	storage->lightmap_capture_set_octree(capture_rid, octree_bytes(good));
	ASSERT_EQ(storage->lightmap_capture_get_octree_ptr(capture_rid)->size(), 3);

	struct Case {
		const char *name;
		int cell;
		uint32_t child;
	};
	const Case cases[] = {
		{ "past the end", 0, 3 },
		{ "far past the end", 1, 0xFFFFFFFE },
		{ "itself", 1, 1 },
		{ "back to the root", 2, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::vector<Cell> cells = { leaf(9), leaf(9), leaf(9) };
		cells[c.cell].child_cells[3] = c.child;
		ErrorCapture capture;
		storage->lightmap_capture_set_octree(capture_rid, octree_bytes(cells));
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Lightmap capture octree refused: cell " + std::to_string(c.cell) + " has a child that is neither absent (0xFFFFFFFF) nor a later cell of the 3; the previous octree is kept." });
		EXPECT_EQ(storage->lightmap_capture_get_octree_ptr(capture_rid)->read()[0].child_cells[0], 2u);
	}
}

// --- Unknown RIDs ---

TEST_F(LightProbeTest, OperationsOnAForeignRidReportAndAnswerNeutrally) {
	RID other = foreign();
	RasterizerStorageGLES3 *s = storage;
	struct Case {
		const char *check;
		std::function<bool()> call; // true when the neutral value came back
	};
	const Case cases[] = {
		{ "Condition ' !light ' is true.", [&] { s->light_set_param(other, VS::LIGHT_PARAM_RANGE, 2); return true; } },
		{ "Condition ' !light ' is true. returned: VisualServer::LIGHT_OMNI_SHADOW_CUBE", [&] { return s->light_omni_get_shadow_mode(other) == VS::LIGHT_OMNI_SHADOW_CUBE; } },
		{ "Condition ' !light ' is true. returned: AABB()", [&] { return s->light_get_aabb(other) == AABB(); } },
		{ "Condition ' !light ' is true. returned: Color()", [&] { return s->light_get_color(other) == Color(); } },
		{ "Condition ' !reflection_probe ' is true.", [&] { s->reflection_probe_set_extents(other, Vector3(2, 2, 2)); return true; } },
		{ "Condition ' !reflection_probe ' is true. returned: VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS", [&] { return s->reflection_probe_get_update_mode(other) == VS::REFLECTION_PROBE_UPDATE_ALWAYS; } },
		{ "Condition ' !gip ' is true.", [&] { s->gi_probe_set_bounds(other, AABB()); return true; } },
		{ "Condition ' !gip ' is true. returned: 0", [&] { return s->gi_probe_get_version(other) == 0; } },
		{ "Condition ' !gip ' is true. returned: PoolVector<int>()", [&] { return s->gi_probe_get_dynamic_data(other).size() == 0; } },
		{ "Condition ' !gipd ' is true.", [&] { s->gi_probe_dynamic_data_update(other, 0, 1, 0, nullptr); return true; } },
		{ "Condition ' !capture ' is true.", [&] { s->lightmap_capture_set_octree(other, octree_bytes({ leaf(1) })); return true; } },
		{ "Condition ' !capture ' is true. returned: nullptr", [&] { return s->lightmap_capture_get_octree_ptr(other) == nullptr; } },
		{ "Condition ' !capture ' is true. returned: PoolVector<uint8_t>()", [&] { return s->lightmap_capture_get_octree(other).size() == 0; } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.check);
		ErrorCapture capture;
		EXPECT_TRUE(c.call());
		EXPECT_EQ(capture.texts(), std::vector<std::string>({ NOT_OWNED, c.check }));
	}
}

// --- Base types and freeing ---

TEST_F(LightProbeTest, FreeingTellsTheUsersAndForgetsTheRecord) {
	struct Case {
		VS::InstanceType type;
		std::function<RID()> create;
	};
	RasterizerStorageGLES3 *s = storage;
	const Case cases[] = {
		{ VS::INSTANCE_LIGHT, [&] { return s->light_create(VS::LIGHT_SPOT); } },
		{ VS::INSTANCE_REFLECTION_PROBE, [&] { return s->reflection_probe_create(); } },
		{ VS::INSTANCE_GI_PROBE, [&] { return s->gi_probe_create(); } },
		{ VS::INSTANCE_LIGHTMAP_CAPTURE, [&] { return s->lightmap_capture_create(); } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.type);
		RID base = c.create();
		EXPECT_EQ(storage->get_base_type(base), c.type);
		RecordingInstance user;
		user.attach(storage, c.type, base);
		ErrorCapture capture;
		EXPECT_TRUE(storage->free(base));
		EXPECT_EQ(user.removed, 1);
		EXPECT_FALSE(user.dependency_link.in_list());
		EXPECT_EQ(storage->get_base_type(base), VS::INSTANCE_NONE);
		EXPECT_FALSE(storage->free(base));
		EXPECT_TRUE(capture.empty());
	}
}

// --- GI probe data (GL) ---

TEST_F(LightProbeTest, GIDataLevelsStopAtTheFormatsSmallestSide) {
	struct Case {
		int w, h, d;
		RasterizerStorage::GIProbeCompression compression;
		int levels;
	};
	const RasterizerStorage::GIProbeCompression NONE = RasterizerStorage::GI_COMPRESSION_NONE;
	const RasterizerStorage::GIProbeCompression S3TC = RasterizerStorage::GI_COMPRESSION_S3TC;
	const Case cases[] = {
		{ 64, 64, 64, NONE, 7 },
		{ 64, 64, 64, S3TC, 5 },
		{ 4, 4, 4, S3TC, 1 },
		{ 8, 8, 8, S3TC, 2 },
		{ 8, 8, 2, NONE, 2 },
		{ 32, 16, 8, NONE, 4 },
		{ 64, 32, 16, S3TC, 3 },
		{ 1, 64, 64, NONE, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" + std::to_string(c.d) + " " + std::to_string(c.compression));
		EXPECT_EQ(RasterizerStorageGLES3::_gi_probe_data_level_count(c.w, c.h, c.d, c.compression), c.levels);
	}
}

TEST_F(LightProbeTest, GIDataTextureHasEveryLevelAndGoesWithFree) {
	initialize();
	RID data = storage->gi_probe_dynamic_data_create(32, 16, 8, RasterizerStorage::GI_COMPRESSION_NONE);
	EXPECT_EQ(storage->get_base_type(data), VS::INSTANCE_NONE);
	const uint32_t tex = storage->gi_probe_data_owner.get(data)->tex_id;
	glBindTexture(GL_TEXTURE_3D, tex);
	GLint max_level = 0, min_filter = 0, wrap_r = 0, w = 0, h = 0, d = 0;
	glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, &max_level);
	glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, &min_filter);
	glGetTexParameteriv(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, &wrap_r);
	glGetTexLevelParameteriv(GL_TEXTURE_3D, 3, GL_TEXTURE_WIDTH, &w);
	glGetTexLevelParameteriv(GL_TEXTURE_3D, 3, GL_TEXTURE_HEIGHT, &h);
	glGetTexLevelParameteriv(GL_TEXTURE_3D, 3, GL_TEXTURE_DEPTH, &d);
	glBindTexture(GL_TEXTURE_3D, 0);
	EXPECT_EQ(max_level, 3);
	EXPECT_EQ(min_filter, GL_LINEAR_MIPMAP_LINEAR);
	EXPECT_EQ(wrap_r, GL_CLAMP_TO_EDGE);
	EXPECT_EQ(std::vector<int>({ w, h, d }), std::vector<int>({ 4, 2, 1 }));
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	EXPECT_TRUE(storage->free(data));
	EXPECT_FALSE(glIsTexture(tex));
}

TEST_F(LightProbeTest, GIDataUpdateWritesSlicesOfOneLevel) {
	initialize();
	RID data = keep(storage->gi_probe_dynamic_data_create(64, 32, 16, RasterizerStorage::GI_COMPRESSION_NONE));
	// Level 2 is 16 x 8 x 4.
	const int texels = 16 * 8;
	std::vector<uint8_t> base(texels * 4 * 4, 10);
	std::vector<uint8_t> middle(texels * 4 * 2, 200);
	storage->gi_probe_dynamic_data_update(data, 0, 4, 2, base.data());
	storage->gi_probe_dynamic_data_update(data, 1, 2, 2, middle.data());
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

	std::vector<uint8_t> level(texels * 4 * 4, 0);
	glBindTexture(GL_TEXTURE_3D, storage->gi_probe_data_owner.get(data)->tex_id);
	glPixelStorei(GL_PACK_ALIGNMENT, 1);
	glGetTexImage(GL_TEXTURE_3D, 2, GL_RGBA, GL_UNSIGNED_BYTE, level.data());
	glBindTexture(GL_TEXTURE_3D, 0);
	for (int slice = 0; slice < 4; slice++) {
		SCOPED_TRACE(slice);
		const uint8_t expected = (slice == 1 || slice == 2) ? 200 : 10;
		const uint8_t *first = &level[slice * texels * 4];
		EXPECT_EQ(first[0], expected);
		EXPECT_EQ(first[texels * 4 - 1], expected);
	}

	// A level the texture doesn't have would shift the sizes past their bits.
	ErrorCapture capture;
	storage->gi_probe_dynamic_data_update(data, 0, 1, 5, base.data());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_mipmap=5 out of size (gipd->levels=5)" });
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Mesa's llvmpipe refuses DXT5 in 3D textures: S3TC is preferred only
// where the context was seen to take it.
TEST_F(LightProbeTest, GIDataPrefersS3TCOnlyWhereTheContextTakesIt) {
	initialize();
	const bool takes = storage->gi_probe_s3tc_supported;
	EXPECT_EQ(storage->gi_probe_get_dynamic_data_get_preferred_compression(), takes ? RasterizerStorage::GI_COMPRESSION_S3TC : RasterizerStorage::GI_COMPRESSION_NONE);
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)); // the probe leaves no error behind

	ErrorCapture capture;
	RID data = keep(storage->gi_probe_dynamic_data_create(8, 8, 8, RasterizerStorage::GI_COMPRESSION_S3TC));
	EXPECT_TRUE(data.is_valid());
	if (takes) {
		EXPECT_TRUE(capture.empty());
	} else {
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "GL refused DXT5 storage for GI probe data of 8x8x8; the probe will render black." });
	}
	EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(LightProbeTest, MesaLlvmpipeTakesNoDXT5In3DTextures) {
	initialize();
	const char *renderer = (const char *)glGetString(GL_RENDERER);
	if (!renderer || !strstr(renderer, "llvmpipe")) {
		GTEST_SKIP() << "not llvmpipe";
	}
	EXPECT_FALSE(storage->gi_probe_s3tc_supported);
	EXPECT_TRUE(storage->has_os_feature("s3tc")); // 2D textures still take it
}
