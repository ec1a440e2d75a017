#include "servers/visual/scene_fixture.h"

#include "support/error_capture.h"

#include "core/os/mutex.h"
#include "core/os/semaphore.h"

#include <atomic>
#include <functional>
#include <chrono>
#include <thread>

// --- Defaults ---

TEST_F(SceneServer, NewRecordsStartWithTheirDefaults) {
	EXPECT_EQ(scene()->scene_pass, 1u);

	VSS::Instance *i = instance(vs->instance_create());
	EXPECT_EQ(i->layer_mask, 1u);
	EXPECT_TRUE(i->visible);
	EXPECT_EQ(i->cast_shadows, VisualServer::SHADOW_CASTING_SETTING_ON);
	EXPECT_TRUE(i->receives_shadows);
	EXPECT_EQ(i->base_type, VisualServer::INSTANCE_NONE);
	EXPECT_EQ(i->kind_data, nullptr);
	EXPECT_EQ(i->scenario, nullptr);
	EXPECT_EQ(i->octree_element, 0u);
	EXPECT_EQ(i->object_id, 0u);

	VSS::Camera *c = scene()->camera_owner.getornull(vs->camera_create());
	EXPECT_EQ(c->type, VSS::Camera::PERSPECTIVE);
	EXPECT_FLOAT_EQ(c->fov, 70);
	EXPECT_FLOAT_EQ(c->near_distance, 0.05);
	EXPECT_FLOAT_EQ(c->far_distance, 100);
	EXPECT_FLOAT_EQ(c->size, 1);
	EXPECT_EQ(c->cull_mask, 0xFFFFFFFFu);
	EXPECT_FALSE(c->vertical_aspect);
	EXPECT_EQ(c->transform, Transform());

	VSS::Scenario *s = scenario(vs->scenario_create());
	EXPECT_EQ(s->debug, VisualServer::SCENARIO_DEBUG_DISABLED);
	EXPECT_FALSE(s->environment.is_valid());
	EXPECT_FALSE(s->fallback_environment.is_valid());
	EXPECT_TRUE(s->probe_shadow_atlas.is_valid());
	EXPECT_TRUE(s->reflection_atlas.is_valid());
}

// --- Cameras ---

TEST_F(SceneServer, CameraProjectionsKeepTheOtherKindsParameter) {
	RID camera = vs->camera_create();
	VSS::Camera *c = scene()->camera_owner.getornull(camera);
	vs->camera_set_perspective(camera, 45, 1, 50);
	vs->camera_set_orthogonal(camera, 8, 2, 60);
	EXPECT_EQ(c->type, VSS::Camera::ORTHOGONAL);
	EXPECT_FLOAT_EQ(c->fov, 45);
	EXPECT_FLOAT_EQ(c->size, 8);
	EXPECT_FLOAT_EQ(c->near_distance, 2);
	EXPECT_FLOAT_EQ(c->far_distance, 60);
	vs->camera_set_perspective(camera, 30, 0.5, 10);
	EXPECT_EQ(c->type, VSS::Camera::PERSPECTIVE);
	EXPECT_FLOAT_EQ(c->fov, 30);
	EXPECT_FLOAT_EQ(c->size, 8);
}

TEST_F(SceneServer, CameraTransformIsStoredOrthonormalized) {
	RID camera = vs->camera_create();
	Basis skewed(Vector3(2, 0, 0), Vector3(1, 3, 0), Vector3(0, 1, 0.5));
	vs->camera_set_transform(camera, Transform(skewed, Vector3(1, 2, 3)));
	const Transform &t = scene()->camera_owner.getornull(camera)->transform;
	Vector3 x = t.basis.get_axis(0), y = t.basis.get_axis(1), z = t.basis.get_axis(2);
	EXPECT_NEAR(x.length(), 1, 1e-5);
	EXPECT_NEAR(y.length(), 1, 1e-5);
	EXPECT_NEAR(z.length(), 1, 1e-5);
	EXPECT_NEAR(x.dot(y), 0, 1e-5);
	EXPECT_NEAR(x.dot(z), 0, 1e-5);
	EXPECT_NEAR(y.dot(z), 0, 1e-5);
	EXPECT_EQ(t.origin, Vector3(1, 2, 3));
}

TEST_F(SceneServer, SettersOnUnknownHandlesReportAndChangeNothing) {
	RID camera = vs->camera_create();
	RID scenario_rid = vs->scenario_create();
	vs->free(camera);
	vs->free(scenario_rid);
	const std::string foreign = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";
	struct Case {
		const char *what;
		std::function<void()> call;
		std::vector<std::string> texts;
	};
	const Case cases[] = {
		{ "empty camera", [&] { vs->camera_set_cull_mask(RID(), 2); }, { "Condition ' !p_rid.is_valid() ' is true. returned: __null", "Condition ' !camera ' is true." } },
		{ "freed camera", [&] { vs->camera_set_perspective(camera, 1, 1, 1); }, { foreign, "Condition ' !camera ' is true." } },
		{ "freed scenario", [&] { vs->scenario_set_debug(scenario_rid, VisualServer::SCENARIO_DEBUG_OVERDRAW); }, { foreign, "Condition ' !scenario ' is true." } },
		{ "empty instance", [&] { vs->instance_set_layer_mask(RID(), 3); }, { "Condition ' !p_rid.is_valid() ' is true. returned: __null", "Condition ' !instance ' is true." } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		ErrorCapture capture;
		c.call();
		EXPECT_EQ(capture.texts(), c.texts);
	}
}

// --- Scenarios ---

TEST_F(SceneServer, ScenarioCreateMakesAndSizesItsAtlases) {
	RID s = vs->scenario_create();
	std::vector<FakeCall> calls = fake->calls().get();
	ASSERT_EQ(calls.size(), 7u);
	RID atlas = scenario(s)->probe_shadow_atlas;
	EXPECT_EQ(calls[0].name, "shadow_atlas_create");
	EXPECT_EQ(calls[1].name, "shadow_atlas_set_size");
	EXPECT_EQ(calls[1].args[0], Variant(atlas));
	EXPECT_EQ(calls[1].args[1], Variant(1024));
	const int subdivisions[4] = { 4, 4, 4, 8 };
	for (int q = 0; q < 4; q++) {
		EXPECT_EQ(calls[2 + q].name, "shadow_atlas_set_quadrant_subdivision");
		EXPECT_EQ(calls[2 + q].args[0], Variant(atlas));
		EXPECT_EQ(calls[2 + q].args[1], Variant(q));
		EXPECT_EQ(calls[2 + q].args[2], Variant(subdivisions[q]));
	}
	EXPECT_EQ(calls[6].name, "reflection_atlas_create");
}

TEST_F(SceneServer, FreeingAScenarioTakesItsInstancesOutFirst) {
	RID s = vs->scenario_create();
	RID lamp = place(light(VisualServer::LIGHT_OMNI), s);
	RID sun = place(light(VisualServer::LIGHT_DIRECTIONAL), s);
	RID box = place(cube(), s, Vector3(1, 0, 0));
	update();
	ASSERT_EQ(listed(geometry(box)->lights).size(), 1u);
	RID shadow_atlas = scenario(s)->probe_shadow_atlas;
	RID reflection_atlas = scenario(s)->reflection_atlas;
	fake->calls().clear();
	geometry(box)->lights_dirty = false;

	EXPECT_TRUE(scene()->free(s));
	// Unpaired through the callback, out of the directional list, and only
	// then the atlases go.
	EXPECT_TRUE(geometry(box)->lights.empty());
	EXPECT_TRUE(geometry(box)->lights_dirty);
	EXPECT_TRUE(light_data(lamp)->geometries.empty());
	EXPECT_EQ(light_data(sun)->directional_link, nullptr);
	for (RID i : { lamp, sun, box }) {
		EXPECT_EQ(instance(i)->scenario, nullptr);
		EXPECT_EQ(instance(i)->octree_element, 0u);
	}
	std::vector<FakeCall> frees = fake->calls().named("free");
	ASSERT_EQ(frees.size(), 2u);
	EXPECT_EQ(frees[0].args[0], Variant(shadow_atlas));
	EXPECT_EQ(frees[1].args[0], Variant(reflection_atlas));

	ErrorCapture capture;
	EXPECT_FALSE(scene()->free(s));
	EXPECT_TRUE(capture.texts().empty());
	// The instances survive and can join another world.
	RID other = vs->scenario_create();
	vs->instance_set_scenario(lamp, other);
	vs->instance_set_scenario(box, other);
	update();
	EXPECT_EQ(listed(geometry(box)->lights), std::vector<VSS::Instance *>{ instance(lamp) });
}

TEST_F(SceneServer, FreeOfAnEmptyOrForeignHandleIsFalseAndSilent) {
	ErrorCapture capture;
	EXPECT_FALSE(scene()->free(RID()));
	EXPECT_FALSE(scene()->free(fake->scene->environment_create()));
	EXPECT_TRUE(capture.texts().empty());
}

// --- Destruction and the bake thread ---

TEST(SceneServerLifetime, DestroyingWithAQueuedInstanceReportsItOnce) {
	FakeRasterizer::install();
	VisualServerRaster *vs = memnew(VisualServerRaster);
	RID i = vs->instance_create();
	vs->instance_set_transform(i, Transform(Basis(), Vector3(1, 0, 0)));
	ASSERT_TRUE(VisualServerGlobals::scene->instance_owner.getornull(i)->dirty_link.in_list());
	ErrorCapture capture;
	memdelete(vs);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' _first != __null ' is true." });
	FakeRasterizer::uninstall();
}

TEST_F(SceneServer, BakeThreadTakesQueuedProbesOneByOne) {
	RID probe = place(vs->gi_probe_create(), vs->scenario_create());
	{
		MutexLock lock(scene()->gi_bake_mutex);
		scene()->gi_bake_queue.push_back(instance(probe));
		scene()->gi_bake_queue.push_back(instance(probe));
	}
	scene()->gi_bake_semaphore->post();
	scene()->gi_bake_semaphore->post();
	for (int tries = 0; tries < 5000; tries++) {
		MutexLock lock(scene()->gi_bake_mutex);
		if (scene()->gi_bake_queue.empty()) {
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(1));
	}
	MutexLock lock(scene()->gi_bake_mutex);
	EXPECT_TRUE(scene()->gi_bake_queue.empty());
}

// Removing a probe's base must not free what the bake thread still reads.
TEST_F(SceneServer, RemovingAGIProbeBaseWaitsForItsBake) {
	RID probe = place(vs->gi_probe_create(), vs->scenario_create());
	update();
	VSS::InstanceGIProbeData *gi = data<VSS::InstanceGIProbeData>(probe);
	gi->update_stage = VSS::InstanceGIProbeData::GI_STAGE_LIGHTING;
	std::atomic<bool> bake_done{ false };
	std::thread baker([&] {
		std::this_thread::sleep_for(std::chrono::milliseconds(30));
		bake_done = true;
		gi->update_stage = VSS::InstanceGIProbeData::GI_STAGE_UPLOAD;
	});
	vs->instance_set_base(probe, RID());
	EXPECT_TRUE(bake_done);
	baker.join();
	EXPECT_EQ(instance(probe)->kind_data, nullptr);
	EXPECT_TRUE(scene()->gi_probes_to_update.first() == nullptr);
}
