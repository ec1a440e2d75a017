#include "servers/visual/scene_fixture.h"

#include "support/error_capture.h"

static const AABB UNIT_BOX(Vector3(-0.5, -0.5, -0.5), Vector3(1, 1, 1));

// The RID arguments of every call of p_name, in order.
static std::vector<RID> rid_args(FakeLog &p_log, const std::string &p_name) {
	std::vector<RID> out;
	for (const FakeCall &c : p_log.named(p_name)) {
		out.push_back(c.args[0]);
	}
	return out;
}

// --- Bases ---

TEST_F(SceneServer, UnknownBaseReportsAndLeavesNoBase) {
	RID i = vs->instance_create();
	vs->instance_set_base(i, cube());
	ErrorCapture capture;
	vs->instance_set_base(i, fake->scene->environment_create());
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' instance->base_type == VisualServer::INSTANCE_NONE ' is true." });
	EXPECT_EQ(instance(i)->base_type, VisualServer::INSTANCE_NONE);
	EXPECT_FALSE(instance(i)->base.is_valid());
	EXPECT_EQ(instance(i)->kind_data, nullptr);
}

TEST_F(SceneServer, SettingTheSameMeshAgainRebuildsEverything) {
	RID m = mesh({ UNIT_BOX, UNIT_BOX });
	vs->mesh_set_blend_shape_count(m, 2);
	RID i = place(m, vs->scenario_create());
	update();
	ASSERT_EQ(instance(i)->materials.size(), 2);
	ASSERT_EQ(instance(i)->blend_values.size(), 2);
	geometry(i)->lights_dirty = true; // a mark the new kind data lacks
	fake->calls().clear();

	vs->instance_set_base(i, m);
	EXPECT_FALSE(geometry(i)->lights_dirty);
	EXPECT_TRUE(instance(i)->materials.empty());
	EXPECT_TRUE(instance(i)->blend_values.empty());
	EXPECT_EQ(names_among({ "instance_remove_dependency", "instance_add_dependency" }), (std::vector<std::string>{ "instance_remove_dependency", "instance_add_dependency" }));
	EXPECT_TRUE(instance(i)->dirty_link.in_list());
	// Without a scenario the new base is not queued.
	RID loose = vs->instance_create();
	vs->instance_set_base(loose, m);
	EXPECT_FALSE(instance(loose)->dirty_link.in_list());
}

TEST_F(SceneServer, SurfaceMaterialsBeyondTheMeshAreReleasedFromTheLast) {
	RID m = mesh({ UNIT_BOX, UNIT_BOX, UNIT_BOX });
	RID i = place(m, vs->scenario_create());
	update();
	RID mats[5];
	VSS::Instance *inst = instance(i);
	inst->materials.resize(5);
	for (int k = 0; k < 5; k++) {
		mats[k] = vs->material_create();
		inst->materials.set(k, mats[k]);
	}
	fake->calls().clear();
	scene()->_instance_queue_update(inst, false, true);
	update();
	EXPECT_EQ(rid_args(fake->calls(), "material_remove_instance_owner"), (std::vector<RID>{ mats[4], mats[3] }));
	ASSERT_EQ(inst->materials.size(), 3);
	for (int k = 0; k < 3; k++) {
		EXPECT_EQ(inst->materials[k], mats[k]);
	}
}

TEST_F(SceneServer, SurfaceMaterialOwnsTheMaterialAndWorksBeforeAnyFrame) {
	RID m = mesh({ UNIT_BOX, UNIT_BOX });
	RID i = place(m, vs->scenario_create());
	RID first = vs->material_create(), second = vs->material_create();
	// The pending update sizes the list first.
	vs->instance_set_surface_material(i, 1, first);
	vs->instance_set_surface_material(i, 1, second);
	EXPECT_EQ(instance(i)->materials[1], second);
	EXPECT_EQ(rid_args(fake->calls(), "material_add_instance_owner"), (std::vector<RID>{ first, second }));
	EXPECT_EQ(rid_args(fake->calls(), "material_remove_instance_owner"), std::vector<RID>{ first });
	EXPECT_TRUE(instance(i)->materials_dirty);

	update();
	ErrorCapture capture;
	vs->instance_set_surface_material(i, 2, first);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Index p_surface=2 out of size (instance->materials.size()=2)" });
}

TEST_F(SceneServer, BlendWeightsFollowTheMeshsShapeCount) {
	RID m = cube();
	vs->mesh_set_blend_shape_count(m, 2);
	RID i = place(m, vs->scenario_create());
	vs->instance_set_blend_shape_weight(i, 1, 0.5); // right after the base
	EXPECT_FLOAT_EQ(instance(i)->blend_values[1], 0.5);

	// The same count keeps the weights, a new one resets them.
	scene()->_instance_queue_update(instance(i), false, true);
	update();
	EXPECT_FLOAT_EQ(instance(i)->blend_values[1], 0.5);
	vs->mesh_set_blend_shape_count(m, 3);
	scene()->_instance_queue_update(instance(i), false, true);
	update();
	ASSERT_EQ(instance(i)->blend_values.size(), 3);
	EXPECT_FLOAT_EQ(instance(i)->blend_values[1], 0);

	ErrorCapture capture;
	vs->instance_set_blend_shape_weight(i, 3, 1);
	vs->instance_set_blend_shape_weight(i, -1, 1);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Index p_shape=3 out of size (instance->blend_values.size()=3)", "Index p_shape=-1 out of size (instance->blend_values.size()=3)" }));
}

// --- Settings ---

TEST_F(SceneServer, OnlyAChangedTransformQueues) {
	RID i = vs->instance_create(); // no scenario: still queued
	Transform moved(Basis(), Vector3(0, 2, 0));
	vs->instance_set_transform(i, moved);
	EXPECT_TRUE(instance(i)->dirty_link.in_list());
	EXPECT_TRUE(instance(i)->aabb_dirty);
	update();
	vs->instance_set_transform(i, moved);
	EXPECT_FALSE(instance(i)->dirty_link.in_list());
}

TEST_F(SceneServer, UnknownScenarioStillTakesTheInstanceOutOfTheOldOne) {
	RID s = vs->scenario_create();
	RID i = place(cube(), s);
	update();
	ASSERT_NE(instance(i)->octree_element, 0u);
	RID gone = vs->scenario_create();
	vs->free(gone);
	ErrorCapture capture;
	vs->instance_set_scenario(i, gone);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !scenario ' is true." }));
	EXPECT_EQ(instance(i)->scenario, nullptr);
	EXPECT_EQ(instance(i)->octree_element, 0u);
	EXPECT_EQ(scenario(s)->instances.first(), nullptr);
}

TEST_F(SceneServer, DirectionalLightsJoinTheListAtItsEndAndStayOutOfTheOctree) {
	RID s = vs->scenario_create();
	RID sun_base = light(VisualServer::LIGHT_DIRECTIONAL);
	RID a = place(sun_base, s);
	RID b = place(light(VisualServer::LIGHT_DIRECTIONAL), s);
	RID lamp = place(light(VisualServer::LIGHT_OMNI), s);
	EXPECT_EQ(listed(scenario(s)->directional_lights), (std::vector<VSS::Instance *>{ instance(a), instance(b) }));
	vs->instance_set_base(a, sun_base);
	EXPECT_EQ(listed(scenario(s)->directional_lights), (std::vector<VSS::Instance *>{ instance(b), instance(a) }));
	update();
	EXPECT_EQ(instance(a)->octree_element, 0u);
	EXPECT_NE(instance(lamp)->octree_element, 0u);
	// Hiding it touches no octree either.
	vs->instance_set_visible(a, false);
	EXPECT_FALSE(instance(a)->visible);
}

TEST_F(SceneServer, CustomBoxesAreForGeometryAndAZeroBoxDropsThem) {
	RID s = vs->scenario_create();
	RID lamp = place(light(VisualServer::LIGHT_OMNI), s);
	ErrorCapture capture;
	vs->instance_set_custom_aabb(lamp, UNIT_BOX);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !is_geometry_instance(instance->base_type) ' is true." });

	RID i = place(cube(), s, Vector3(10, 0, 0));
	vs->instance_set_custom_aabb(i, AABB(Vector3(), Vector3(2, 2, 2)));
	update();
	EXPECT_EQ(instance(i)->world_aabb, AABB(Vector3(10, 0, 0), Vector3(2, 2, 2)));
	uint32_t element = instance(i)->octree_element;
	// A box without surface elsewhere: the instance stays where it was.
	vs->instance_set_custom_aabb(i, AABB(Vector3(50, 0, 0), Vector3()));
	update();
	EXPECT_EQ(instance(i)->world_aabb, AABB(Vector3(10, 0, 0), Vector3(2, 2, 2)));
	EXPECT_EQ(instance(i)->octree_element, element);
	vs->instance_set_custom_aabb(i, AABB());
	EXPECT_EQ(instance(i)->custom_aabb, nullptr);
	update();
	EXPECT_EQ(instance(i)->world_aabb, AABB(Vector3(9.5, -0.5, -0.5), Vector3(1, 1, 1)));
}

TEST_F(SceneServer, SkeletonAndOverrideRegisterWithTheStorage) {
	RID i = place(cube(), vs->scenario_create());
	RID skeleton = vs->skeleton_create(), material = vs->material_create();
	vs->instance_attach_skeleton(i, skeleton);
	vs->instance_attach_skeleton(i, skeleton); // same one: nothing
	vs->instance_geometry_set_material_override(i, material);
	EXPECT_EQ(fake->calls().count("instance_add_skeleton"), 1);
	EXPECT_EQ(rid_args(fake->calls(), "material_add_instance_owner"), std::vector<RID>{ material });
	vs->instance_geometry_set_flag(i, VisualServer::INSTANCE_FLAG_MAX, true);
	EXPECT_FALSE(instance(i)->use_baked_light);
	vs->instance_geometry_set_flag(i, VisualServer::INSTANCE_FLAG_USE_BAKED_LIGHT, true);
	EXPECT_TRUE(instance(i)->use_baked_light);
}

TEST_F(SceneServer, FreeingAnInstanceLeavesNoTrace) {
	RID s = vs->scenario_create();
	RID capture_base = vs->lightmap_capture_create();
	vs->lightmap_capture_set_bounds(capture_base, AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	RID capture = place(capture_base, s);
	RID lamp = place(light(VisualServer::LIGHT_OMNI), s);
	RID m = cube();
	RID i = place(m, s);
	RID skeleton = vs->skeleton_create(), material = vs->material_create();
	vs->instance_attach_skeleton(i, skeleton);
	vs->instance_geometry_set_material_override(i, material);
	vs->instance_set_use_lightmap(i, capture, vs->texture_create());
	update();
	ASSERT_EQ(data<VSS::InstanceLightmapCaptureData>(capture)->users.size(), 1);
	ASSERT_EQ(light_data(lamp)->geometries.size(), 1);
	VSS::Instance *record = instance(i);
	fake->calls().clear();

	EXPECT_TRUE(scene()->free(i));
	EXPECT_TRUE(data<VSS::InstanceLightmapCaptureData>(capture)->users.empty());
	EXPECT_TRUE(data<VSS::InstanceLightmapCaptureData>(capture)->geometries.empty());
	EXPECT_TRUE(light_data(lamp)->geometries.empty());
	EXPECT_EQ(scene()->dirty_instances.first(), nullptr);
	EXPECT_EQ(rid_args(fake->calls(), "instance_remove_dependency"), std::vector<RID>{ m });
	EXPECT_EQ(rid_args(fake->calls(), "material_remove_instance_owner"), std::vector<RID>{ material });
	EXPECT_EQ(rid_args(fake->calls(), "instance_remove_skeleton"), std::vector<RID>{ skeleton });
	for (const FakeCall &c : fake->calls().named("instance_remove_dependency")) {
		EXPECT_EQ(uint64_t(c.args[1]), uint64_t(reinterpret_cast<uintptr_t>(static_cast<RasterizerScene::InstanceBase *>(record))));
	}
}

TEST_F(SceneServer, FreeingACaptureDetachesItsUsers) {
	RID s = vs->scenario_create();
	RID capture = place(vs->lightmap_capture_create(), s);
	RID a = place(cube(), s), b = place(cube(), s);
	vs->instance_set_use_lightmap(a, capture, RID());
	vs->instance_set_use_lightmap(b, capture, RID());
	EXPECT_TRUE(scene()->free(capture));
	EXPECT_EQ(instance(a)->lightmap_capture, nullptr);
	EXPECT_EQ(instance(b)->lightmap_capture, nullptr);
}

// --- Shadow casting ---

TEST_F(SceneServer, ShadowCastingFollowsTheBaseAndItsMaterials) {
	RID quiet = vs->material_create();
	fake->storage->get_record(quiet, "material")->casts_shadows = false;
	RID quiet_mesh = cube();
	vs->mesh_surface_set_material(quiet_mesh, 0, quiet);
	struct Case {
		const char *what;
		RID base;
		bool casts;
	};
	const Case cases[] = {
		{ "mesh with a default material", cube(), true },
		{ "mesh without surfaces", mesh({}), false },
		{ "mesh whose material casts none", quiet_mesh, false },
		{ "multimesh without mesh", vs->multimesh_create(), true },
		{ "immediate without material", vs->immediate_create(), true },
		{ "particles without draw passes", vs->particles_create(), false },
	};
	RID s = vs->scenario_create();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		RID i = place(c.base, s);
		update();
		EXPECT_EQ(geometry(i)->can_cast_shadows, c.casts);
	}
}

TEST_F(SceneServer, TurningShadowsOffMarksEveryLightOnce) {
	RID s = vs->scenario_create();
	RID l1 = place(light(VisualServer::LIGHT_OMNI), s);
	RID l2 = place(light(VisualServer::LIGHT_OMNI), s, Vector3(1, 0, 0));
	RID i = place(cube(), s);
	update();
	ASSERT_EQ(geometry(i)->lights.size(), 2);

	// Materials alone: only a change of the answer marks the lights.
	auto materials_update = [&]() {
		light_data(l1)->shadow_dirty = false;
		light_data(l2)->shadow_dirty = false;
		vs->instance_geometry_set_cast_shadows_setting(i, VisualServer::SHADOW_CASTING_SETTING_OFF);
		update();
	};
	materials_update();
	EXPECT_FALSE(geometry(i)->can_cast_shadows);
	EXPECT_TRUE(light_data(l1)->shadow_dirty);
	EXPECT_TRUE(light_data(l2)->shadow_dirty);
	materials_update();
	EXPECT_FALSE(light_data(l1)->shadow_dirty);
	EXPECT_FALSE(light_data(l2)->shadow_dirty);
}
