#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "servers/visual/visual_server_raster.h"
#include "tests/drivers/gles3/material_fixture.h"
#include "tests/drivers/gles3/recording_instance.h"
#include "tests/support/error_capture.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {

typedef RasterizerSceneGLES3::RenderList RenderList;
typedef RenderList::Element Element;
typedef RasterizerStorageGLES3::Material Material;

uint64_t bits(uint64_t p_key, int p_from, int p_count) {
	return (p_key >> p_from) & ((1ULL << p_count) - 1);
}

bool bit(uint64_t p_key, int p_bit) {
	return bits(p_key, p_bit, 1) != 0;
}

// An instance with no storage registration: the list only reads it.
struct ListInstance : public RecordingInstance {
	void base_removed() override {}
};

} // namespace

// --- The list itself: CPU only ---

TEST(SceneRenderList, CapacityIsClampedAtInit) {
	struct Case {
		int requested, expected;
	};
	const Case cases[] = { { 100, 1024 }, { 1023, 1024 }, { 1024, 1024 }, { 65536, 65536 }, { 1000000, 1000000 }, { 2000000, 1000000 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.requested);
		RenderList list;
		list.max_elements = c.requested;
		list.init();
		EXPECT_EQ(list.max_elements, c.expected);
		EXPECT_EQ(list.elements[c.expected - 1], &list.base_elements[c.expected - 1]);
	}
}

TEST(SceneRenderList, BothRangesShareOneCapacity) {
	for (bool opaque_first : { true, false }) {
		SCOPED_TRACE(opaque_first);
		RenderList list;
		list.max_elements = 1024;
		list.init();
		for (int i = 0; i < 1024; i++) {
			ASSERT_NE(opaque_first ? list.add_element() : list.add_alpha_element(), nullptr);
		}
		EXPECT_EQ(opaque_first ? list.add_alpha_element() : list.add_element(), nullptr);
		EXPECT_EQ(list.element_count + list.alpha_element_count, 1024);
		list.clear();
		EXPECT_EQ(list.add_element(), list.base_elements);
		EXPECT_EQ(list.add_alpha_element(), &list.base_elements[1023]);
	}
}

TEST(SceneRenderList, SortOrders) {
	RenderList list;
	list.max_elements = 1024;
	list.init();
	ListInstance near_inst, far_inst, mid_inst;
	near_inst.depth = 1;
	mid_inst.depth = 5;
	far_inst.depth = 10;
	struct Entry {
		ListInstance *inst;
		uint64_t priority;
		uint64_t low;
	};
	const Entry entries[] = { { &near_inst, 129, 7 }, { &far_inst, 128, 3 }, { &mid_inst, 128, 5 } };
	for (const Entry &en : entries) {
		Element *o = list.add_element();
		Element *a = list.add_alpha_element();
		o->instance = a->instance = en.inst;
		o->sort_key = a->sort_key = (en.priority << 56) | en.low;
	}

	list.sort_by_key(false);
	EXPECT_EQ(list.elements[0]->instance, &far_inst);
	EXPECT_EQ(list.elements[1]->instance, &mid_inst);
	EXPECT_EQ(list.elements[2]->instance, &near_inst);

	list.sort_by_depth(false);
	EXPECT_EQ(list.elements[0]->instance, &near_inst);
	EXPECT_EQ(list.elements[1]->instance, &mid_inst);
	EXPECT_EQ(list.elements[2]->instance, &far_inst);

	// Priority 1 after priority 0 whatever the distance; then far to near.
	list.sort_by_reverse_depth_and_priority(true);
	Element **alpha = &list.elements[list.max_elements - list.alpha_element_count];
	EXPECT_EQ(alpha[0]->instance, &far_inst);
	EXPECT_EQ(alpha[1]->instance, &mid_inst);
	EXPECT_EQ(alpha[2]->instance, &near_inst);
}

// --- Filling, over real storage records ---

class SceneRenderListTest : public MaterialStorageTest {
protected:
	RasterizerSceneGLES3 *scene = nullptr;
	std::deque<ListInstance> instances;

	void SetUp() override {
		MaterialStorageTest::SetUp();
		if (IsSkipped() || HasFatalFailure()) {
			return;
		}
		scene = memnew(RasterizerSceneGLES3);
		scene->storage = storage;
		scene->render_list.max_elements = 1024;
		scene->render_list.init();
		scene->default_material = material(shader("shader_type spatial;\n"));
		scene->default_material_two_sided = material(shader("shader_type spatial; render_mode cull_disabled;\n"));
		scene->default_world_coords_material = material(shader("shader_type spatial; render_mode world_vertex_coords;\n"));
		scene->default_world_coords_material_two_sided = material(shader("shader_type spatial; render_mode cull_disabled,world_vertex_coords;\n"));
		scene->overdraw_material = material(shader("shader_type spatial;\nrender_mode blend_add,unshaded;\n void fragment() { ALBEDO=vec3(0.4,0.8,0.8); ALPHA=0.2; }"));
		scene->render_pass = 1;
	}

	void TearDown() override {
		if (scene) {
			// The fixture frees the materials it made.
			scene->default_material = RID();
			scene->default_material_two_sided = RID();
			scene->default_world_coords_material = RID();
			scene->default_world_coords_material_two_sided = RID();
			scene->overdraw_material = RID();
			memdelete(scene);
			scene = nullptr;
		}
		if (storage) {
			List<RID> owned;
			storage->particles_owner.get_owned_list(&owned);
			storage->multimesh_owner.get_owned_list(&owned);
			storage->immediate_owner.get_owned_list(&owned);
			storage->mesh_owner.get_owned_list(&owned);
			for (List<RID>::Element *E = owned.front(); E; E = E->next()) {
				storage->free(E->get());
			}
		}
		MaterialStorageTest::TearDown();
	}

	// A material of a spatial shader with p_code after the type line.
	RID mat(const String &p_code, int p_priority = 0) {
		RID m = material(shader("shader_type spatial;\n" + p_code));
		storage->material_set_render_priority(m, p_priority);
		return m;
	}

	// A mesh of p_surfaces triangles, each with p_material.
	RID mesh(int p_surfaces, RID p_material = RID()) {
		RID m = storage->mesh_create();
		PoolVector<uint8_t> zeros;
		zeros.resize(3 * 12);
		memset(zeros.write().ptr(), 0, 3 * 12);
		for (int i = 0; i < p_surfaces; i++) {
			storage->mesh_add_surface(m, VisualServer::ARRAY_FORMAT_VERTEX, VisualServer::PRIMITIVE_TRIANGLES, zeros, 3, PoolVector<uint8_t>(), 0, AABB(Vector3(), Vector3(1, 1, 1)), Vector<PoolVector<uint8_t>>(), Vector<AABB>());
			storage->mesh_surface_set_material(m, i, p_material);
		}
		return m;
	}

	ListInstance *instance(VisualServer::InstanceType p_type, RID p_base) {
		instances.emplace_back();
		ListInstance *inst = &instances.back();
		inst->base_type = p_type;
		inst->base = p_base;
		if (p_type == VisualServer::INSTANCE_MESH && p_base.is_valid()) {
			inst->materials.resize(storage->mesh_get_surface_count(p_base));
		}
		return inst;
	}

	// Clears the list and fills it from p_instances.
	void fill(std::vector<RasterizerScene::InstanceBase *> p_instances, bool p_depth = false, bool p_shadow = false) {
		scene->render_list.clear();
		scene->_fill_render_list(p_instances.data(), int(p_instances.size()), p_depth, p_shadow);
	}

	RenderList &list() { return scene->render_list; }
	Element *opaque(int i) { return list().elements[i]; }
	Element *alpha(int i) { return list().elements[list().max_elements - 1 - i]; }
	Material *rec(RID p_material) { return material_record(p_material); }
};

TEST_F(SceneRenderListTest, ColourPassSortKey) {
	RID m5 = mat("", 5);
	RID mesh_rid = mesh(3, m5);
	ListInstance *a = instance(VisualServer::INSTANCE_MESH, mesh_rid);
	ListInstance *b = instance(VisualServer::INSTANCE_MESH, mesh(1, mat("", -128)));
	fill({ a, b });

	ASSERT_EQ(list().element_count, 4);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		uint64_t k = opaque(i)->sort_key;
		EXPECT_EQ(bits(k, 5, 3), 1u); // a mesh
		EXPECT_EQ(bits(k, 8, 20), uint64_t(i)); // dense geometry numbers in fill order
		EXPECT_EQ(bits(k, 28, 16), i < 3 ? 0u : 1u); // one number per material
		EXPECT_EQ(bits(k, 56, 8), i < 3 ? 133u : 0u);
		EXPECT_FALSE(bit(k, 48));
		EXPECT_FALSE(bit(k, 49));
		EXPECT_EQ(bits(k, 0, 5), 0u);
		EXPECT_EQ(opaque(i)->instance, i < 3 ? a : b);
		EXPECT_EQ(opaque(i)->owner, nullptr);
	}

	// A new pass numbers from 0 again, in the new fill order.
	ListInstance *c = instance(VisualServer::INSTANCE_MESH, mesh(1, m5));
	scene->render_pass++;
	fill({ c, a });
	ASSERT_EQ(list().element_count, 4);
	EXPECT_EQ(opaque(0)->instance, c);
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(bits(opaque(i)->sort_key, 8, 20), uint64_t(i));
		EXPECT_EQ(bits(opaque(i)->sort_key, 28, 16), 0u);
	}
}

TEST_F(SceneRenderListTest, ColourPassFlags) {
	typedef RenderList RL;
	struct Case {
		const char *code;
		uint64_t flags;
	};
	const Case cases[] = {
		{ "", 0 },
		{ "render_mode unshaded;", RL::SORT_KEY_UNSHADED_FLAG },
		{ "render_mode vertex_lighting;", RL::SORT_KEY_VERTEX_LIT_FLAG },
		{ "render_mode cull_disabled;", RL::SORT_KEY_CULL_DISABLED_FLAG },
		{ "render_mode cull_front;", RL::SORT_KEY_MIRROR_FLAG },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		ListInstance *inst = instance(VisualServer::INSTANCE_MESH, mesh(1, mat(c.code)));
		fill({ inst });
		ASSERT_EQ(list().element_count, 1);
		EXPECT_EQ(opaque(0)->sort_key & ~(0xFFFFFFFFFULL << 8) & ~(0xFFULL << 56), c.flags | (1ULL << 5));
	}

	// Instance state: mirror, GI probes, lightmap, capture data.
	ListInstance *inst = instance(VisualServer::INSTANCE_MESH, mesh(1));
	inst->mirror = true;
	inst->gi_probe_instances.push_back(RID());
	inst->lightmap = scene->default_material;
	inst->capture_samples.push_back(Color());
	fill({ inst });
	uint64_t k = opaque(0)->sort_key;
	EXPECT_TRUE(bit(k, 0));
	EXPECT_TRUE(bit(k, 45));
	EXPECT_TRUE(bit(k, 46));
	EXPECT_TRUE(bit(k, 47));

	// A front-culling material undoes the mirror; a double-sided one clears it.
	inst->lightmap = RID();
	inst->materials.set(0, mat("render_mode cull_front;"));
	fill({ inst });
	EXPECT_FALSE(bit(opaque(0)->sort_key, 0));
	inst->materials.set(0, mat("render_mode cull_disabled;"));
	fill({ inst });
	EXPECT_FALSE(bit(opaque(0)->sort_key, 0));
	EXPECT_TRUE(bit(opaque(0)->sort_key, 2));

	// The unshaded debug mode and forced vertex shading.
	inst->materials.set(0, RID());
	scene->state.debug_draw = VisualServer::VIEWPORT_DEBUG_DRAW_UNSHADED;
	storage->config.force_vertex_shading = true;
	fill({ inst });
	EXPECT_TRUE(bit(opaque(0)->sort_key, 49));
	EXPECT_TRUE(bit(opaque(0)->sort_key, 44));
}

TEST_F(SceneRenderListTest, OpaqueAndTransparentRanges) {
	struct Case {
		const char *code;
		bool transparent;
	};
	const Case cases[] = {
		{ "", false },
		{ "render_mode depth_test_disable;", false },
		{ "void fragment() { ALPHA = 0.5; }", true },
		{ "void fragment() { ALPHA = 0.5; ALPHA_SCISSOR = 0.5; }", false },
		{ "render_mode blend_add;", true },
		{ "render_mode blend_mul;", true },
		{ "void fragment() { ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).rgb; }", true },
		{ "void fragment() { ALBEDO = vec3(texture(DEPTH_TEXTURE, SCREEN_UV).r); }", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.code);
		fill({ instance(VisualServer::INSTANCE_MESH, mesh(1, mat(c.code))) });
		EXPECT_EQ(list().element_count, c.transparent ? 0 : 1);
		EXPECT_EQ(list().alpha_element_count, c.transparent ? 1 : 0);
	}
}

TEST_F(SceneRenderListTest, MaterialResolution) {
	RID own = mat("");
	RID per_surface = mat("");
	RID over = mat("");
	RID broken = mat("void fragment() { ALBEDO = 1; }");
	ASSERT_FALSE(rec(broken)->shader->valid);

	ListInstance *inst = instance(VisualServer::INSTANCE_MESH, mesh(2, own));
	inst->materials.set(1, per_surface);
	fill({ inst });
	ASSERT_EQ(list().element_count, 2);
	EXPECT_EQ(opaque(0)->material, rec(own));
	EXPECT_EQ(opaque(1)->material, rec(per_surface));

	inst->material_override = over;
	fill({ inst });
	EXPECT_EQ(opaque(0)->material, rec(over));
	EXPECT_EQ(opaque(1)->material, rec(over));

	// The overdraw mode wins over everything; it blends, so it is transparent.
	scene->state.debug_draw = VisualServer::VIEWPORT_DEBUG_DRAW_OVERDRAW;
	fill({ inst });
	ASSERT_EQ(list().alpha_element_count, 2);
	EXPECT_EQ(alpha(0)->material, rec(scene->overdraw_material));
	EXPECT_EQ(alpha(1)->material, rec(scene->overdraw_material));
	scene->state.debug_draw = VisualServer::VIEWPORT_DEBUG_DRAW_DISABLED;

	inst->material_override = broken;
	fill({ inst });
	EXPECT_EQ(opaque(0)->material, rec(scene->default_material));
	inst->material_override = RID();
	inst->materials.set(1, RID());
	storage->mesh_surface_set_material(inst->base, 0, RID());
	fill({ inst });
	EXPECT_EQ(opaque(0)->material, rec(scene->default_material));
	EXPECT_EQ(opaque(1)->material, rec(own));

	// Without even a default material nothing is added.
	RID def = scene->default_material;
	scene->default_material = RID();
	{
		ErrorCapture capture;
		fill({ inst });
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !m ' is true." });
	}
	EXPECT_EQ(list().element_count, 1);
	scene->default_material = def;
}

TEST_F(SceneRenderListTest, NextPassChains) {
	RID a = mat("");
	RID b = mat("", 1);
	RID c = mat("", 2);
	RID broken = mat("void fragment() { ALBEDO = 1; }");
	storage->material_set_next_pass(a, b);
	storage->material_set_next_pass(b, c);
	ListInstance *inst = instance(VisualServer::INSTANCE_MESH, mesh(1, a));
	fill({ inst });
	ASSERT_EQ(list().element_count, 3);
	EXPECT_EQ(opaque(0)->material, rec(a));
	EXPECT_EQ(opaque(1)->material, rec(b));
	EXPECT_EQ(opaque(2)->material, rec(c));

	// A failing pass ends the chain; the passes before it stay.
	storage->material_set_next_pass(b, broken);
	storage->material_set_next_pass(broken, c);
	fill({ inst });
	ASSERT_EQ(list().element_count, 2);
	EXPECT_EQ(opaque(1)->material, rec(b));

	// A cycle that got past the storage ends at the first repeated pass.
	rec(b)->next_pass = a;
	fill({ inst });
	EXPECT_EQ(list().element_count, 2);
	rec(b)->next_pass = b;
	fill({ inst });
	EXPECT_EQ(list().element_count, 2);
	rec(b)->next_pass = RID();
}

TEST_F(SceneRenderListTest, DepthPassSubstitutesAndExcludes) {
	typedef RenderList RL;
	struct Case {
		const char *code;
		bool shadow;
		bool double_sided;
		int expected; // -1 excluded, 0 own material, 1..4 the substitutes
		bool prepass_bit;
	};
	const Case cases[] = {
		{ "", false, false, 1, false },
		{ "", true, true, 2, false },
		{ "render_mode world_vertex_coords;", true, false, 1, false },
		{ "render_mode world_vertex_coords;", false, false, 3, false },
		{ "render_mode world_vertex_coords;", false, true, 4, false },
		{ "void fragment() { if (UV.x > 0.5) { discard; } }", false, false, 0, false },
		{ "void vertex() { VERTEX.x += 1.0; }", true, false, 0, false },
		{ "void fragment() { ALPHA = 0.5; ALPHA_SCISSOR = 0.5; }", true, false, 0, false },
		{ "render_mode blend_add;", true, false, -1, false },
		{ "void fragment() { ALBEDO = vec3(texture(DEPTH_TEXTURE, SCREEN_UV).r); }", false, false, -1, false },
		{ "void fragment() { ALPHA = 0.5; }", true, false, -1, false },
		{ "render_mode depth_draw_alpha_prepass; void fragment() { ALPHA = 0.5; }", false, false, 0, true },
	};
	const RID subs[] = { RID(), scene->default_material, scene->default_material_two_sided, scene->default_world_coords_material, scene->default_world_coords_material_two_sided };
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.code) + (c.shadow ? " shadow" : " pre-pass") + (c.double_sided ? " double-sided" : ""));
		RID own = mat(c.code);
		ListInstance *inst = instance(VisualServer::INSTANCE_MESH, mesh(1, own));
		inst->cast_shadows = c.double_sided ? VisualServer::SHADOW_CASTING_SETTING_DOUBLE_SIDED : VisualServer::SHADOW_CASTING_SETTING_ON;
		inst->mirror = true;
		inst->depth_slice = 11;
		fill({ inst }, true, c.shadow);
		EXPECT_EQ(list().alpha_element_count, 0);
		if (c.expected < 0) {
			EXPECT_EQ(list().element_count, 0);
			continue;
		}
		ASSERT_EQ(list().element_count, 1);
		uint64_t k = opaque(0)->sort_key;
		EXPECT_EQ(opaque(0)->material, rec(c.expected == 0 ? own : subs[c.expected]));
		EXPECT_TRUE(k & RL::SORT_KEY_UNSHADED_FLAG);
		EXPECT_EQ(bits(k, 52, 4), 11u);
		EXPECT_EQ(bits(k, 56, 8), 0u);
		EXPECT_EQ(bit(k, 3), c.prepass_bit);
		EXPECT_EQ(bit(k, 0), !c.double_sided);
		EXPECT_EQ(bit(k, 2), c.double_sided);
	}
}

TEST_F(SceneRenderListTest, DepthPassKeepsTheColourPassMaterialNumber) {
	RID m1 = mat("render_mode unshaded;");
	RID m2 = mat("void fragment() { if (UV.x > 0.5) { discard; } }");
	ListInstance *i1 = instance(VisualServer::INSTANCE_MESH, mesh(1, m1));
	ListInstance *i2 = instance(VisualServer::INSTANCE_MESH, mesh(1, m2));
	fill({ i1, i2 });
	ASSERT_EQ(rec(m2)->index, 1u);
	scene->render_pass++;
	fill({ i2 }, true, false);
	ASSERT_EQ(list().element_count, 1);
	EXPECT_EQ(bits(opaque(0)->sort_key, 28, 16), 1u);
	EXPECT_EQ(rec(m2)->index, 1u);
}

TEST_F(SceneRenderListTest, FrameFlagsAndTime) {
	RID sss = mat("void fragment() { SSS_STRENGTH = 0.5; }");
	RID screen = mat("void fragment() { ALBEDO = texture(SCREEN_TEXTURE, SCREEN_UV).rgb; }");
	RID timed = mat("void fragment() { ALBEDO = vec3(sin(TIME)); }");
	ListInstance *a = instance(VisualServer::INSTANCE_MESH, mesh(1, sss));
	ListInstance *b = instance(VisualServer::INSTANCE_MESH, mesh(1, screen));
	// Set in every kind of pass, even by a material the pass leaves out.
	fill({ a, b }, true, true);
	EXPECT_TRUE(scene->state.used_sss);
	EXPECT_TRUE(scene->state.used_screen_texture);
	fill({});
	EXPECT_FALSE(scene->state.used_sss);
	EXPECT_FALSE(scene->state.used_screen_texture);

	int before = VisualServerRaster::changes;
	fill({ instance(VisualServer::INSTANCE_MESH, mesh(2, timed)) });
	EXPECT_EQ(VisualServerRaster::changes, before + 2);
	VisualServerRaster::changes = before;
}

TEST_F(SceneRenderListTest, OtherBaseTypes) {
	RID surface_mesh = mesh(2);
	RID mm = storage->multimesh_create();
	storage->multimesh_allocate(mm, 100, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->multimesh_set_mesh(mm, surface_mesh);
	RID empty_mm = storage->multimesh_create();
	storage->multimesh_set_mesh(empty_mm, surface_mesh);
	RID hidden_mm = storage->multimesh_create();
	storage->multimesh_allocate(hidden_mm, 10, VisualServer::MULTIMESH_TRANSFORM_3D, VisualServer::MULTIMESH_COLOR_NONE);
	storage->multimesh_set_mesh(hidden_mm, surface_mesh);
	storage->multimesh_set_visible_instances(hidden_mm, 0);
	RID im = storage->immediate_create();
	RID parts = storage->particles_create();
	storage->particles_set_draw_passes(parts, 3);
	storage->particles_set_draw_pass_mesh(parts, 1, mesh(1));

	ListInstance *multi = instance(VisualServer::INSTANCE_MULTIMESH, mm);
	fill({ multi, instance(VisualServer::INSTANCE_MULTIMESH, empty_mm), instance(VisualServer::INSTANCE_MULTIMESH, hidden_mm),
			instance(VisualServer::INSTANCE_IMMEDIATE, im), instance(VisualServer::INSTANCE_PARTICLES, parts),
			instance(VisualServer::INSTANCE_LIGHT, RID()) });
	ASSERT_EQ(list().element_count, 4);
	const uint64_t types[] = { 2, 2, 3, 4 };
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(bits(opaque(i)->sort_key, 5, 3), types[i]);
	}
	EXPECT_EQ(opaque(0)->owner, storage->multimesh_owner.get(mm));
	EXPECT_EQ(opaque(2)->owner, nullptr);
	EXPECT_EQ(opaque(2)->geometry, storage->immediate_owner.get(im));
	EXPECT_EQ(opaque(3)->owner, storage->particles_owner.get(parts));
}

TEST_F(SceneRenderListTest, MissingBasesAreReportedAndSkipped) {
	struct Case {
		VisualServer::InstanceType type;
		const char *text;
	};
	const Case cases[] = {
		{ VisualServer::INSTANCE_MESH, "Condition ' !mesh ' is true. Continuing..:" },
		{ VisualServer::INSTANCE_MULTIMESH, "Condition ' !multi_mesh ' is true. Continuing..:" },
		{ VisualServer::INSTANCE_IMMEDIATE, "Condition ' !immediate ' is true. Continuing..:" },
		{ VisualServer::INSTANCE_PARTICLES, "Condition ' !particles ' is true. Continuing..:" },
	};
	ListInstance *good = instance(VisualServer::INSTANCE_MESH, mesh(1));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		ErrorCapture capture;
		fill({ instance(c.type, RID()), good });
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ c.text });
		EXPECT_EQ(list().element_count, 1);
	}
}

TEST_F(SceneRenderListTest, FullListDropsQuietly) {
	ListInstance *opaque_inst = instance(VisualServer::INSTANCE_MESH, mesh(1));
	ListInstance *alpha_inst = instance(VisualServer::INSTANCE_MESH, mesh(1, mat("render_mode blend_add;")));
	std::vector<RasterizerScene::InstanceBase *> all(1024, opaque_inst);
	all.push_back(alpha_inst);
	ErrorCapture capture;
	fill(all);
	EXPECT_EQ(list().element_count, 1024);
	EXPECT_EQ(list().alpha_element_count, 0);
	EXPECT_TRUE(capture.empty());
}
