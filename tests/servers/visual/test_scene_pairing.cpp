#include "servers/visual/scene_fixture.h"

#include "support/error_capture.h"

// An omni light of range 5 at the origin, with two cubes inside its range
// and one far outside.
class LitScene : public SceneServer {
protected:
	RID world, lamp, near_box, far_side_box, distant_box;

	void SetUp() override {
		SceneServer::SetUp();
		world = vs->scenario_create();
		lamp = place(light(VisualServer::LIGHT_OMNI, 5), world);
		near_box = place(cube(), world, Vector3(2, 0, 0));
		far_side_box = place(cube(), world, Vector3(-3, 0, 0));
		distant_box = place(cube(), world, Vector3(50, 0, 0));
		update();
	}

	std::vector<VSS::Instance *> lit(RID p_geometry) { return listed(geometry(p_geometry)->lights); }
	std::vector<VSS::Instance *> paired_geometry(RID p_light) {
		std::vector<VSS::Instance *> out;
		for (List<VSS::InstanceLightData::PairInfo>::Element *e = light_data(p_light)->geometries.front(); e; e = e->next()) {
			out.push_back(e->get().geometry);
		}
		return out;
	}
	void clear_marks() {
		light_data(lamp)->shadow_dirty = false;
		for (RID g : { near_box, far_side_box, distant_box }) {
			geometry(g)->lights_dirty = false;
		}
	}
};

TEST_F(LitScene, LightPairsWithTheGeometryInItsRange) {
	const std::vector<VSS::Instance *> just_lamp{ instance(lamp) };
	EXPECT_EQ(lit(near_box), just_lamp);
	EXPECT_EQ(lit(far_side_box), just_lamp);
	EXPECT_TRUE(lit(distant_box).empty());
	EXPECT_TRUE(geometry(near_box)->lights_dirty);
	EXPECT_TRUE(geometry(far_side_box)->lights_dirty);
	EXPECT_TRUE(light_data(lamp)->shadow_dirty);
	std::vector<VSS::Instance *> paired = paired_geometry(lamp);
	EXPECT_EQ(paired.size(), 2u);
	// Each side's entry names the other.
	for (List<VSS::InstanceLightData::PairInfo>::Element *e = light_data(lamp)->geometries.front(); e; e = e->next()) {
		EXPECT_EQ(e->get().geometry_link->get(), instance(lamp));
	}
}

TEST_F(LitScene, HidingTheLightUnpairsAndShowingPairsAgain) {
	clear_marks();
	vs->instance_set_visible(lamp, false);
	EXPECT_TRUE(lit(near_box).empty());
	EXPECT_TRUE(lit(far_side_box).empty());
	EXPECT_TRUE(light_data(lamp)->geometries.empty());
	EXPECT_TRUE(geometry(near_box)->lights_dirty);
	EXPECT_TRUE(light_data(lamp)->shadow_dirty);

	clear_marks();
	vs->instance_set_visible(lamp, true);
	EXPECT_EQ(lit(near_box).size(), 1u);
	EXPECT_EQ(lit(far_side_box).size(), 1u);
	EXPECT_TRUE(lit(distant_box).empty());
	EXPECT_TRUE(geometry(far_side_box)->lights_dirty);
}

TEST_F(LitScene, MovingGeometryInAndOutOfRangePairsOnce) {
	clear_marks();
	vs->instance_set_transform(distant_box, Transform(Basis(), Vector3(0, 4, 0)));
	update();
	EXPECT_EQ(lit(distant_box), std::vector<VSS::Instance *>{ instance(lamp) });
	EXPECT_TRUE(geometry(distant_box)->lights_dirty);
	EXPECT_TRUE(light_data(lamp)->shadow_dirty);
	EXPECT_EQ(light_data(lamp)->geometries.size(), 3);

	// Touching boxes still pair: the light's box ends at 5, the cube's
	// starts there.
	vs->instance_set_transform(distant_box, Transform(Basis(), Vector3(0, 5.5, 0)));
	update();
	EXPECT_EQ(lit(distant_box).size(), 1u);
	vs->instance_set_transform(distant_box, Transform(Basis(), Vector3(0, 5.6, 0)));
	update();
	EXPECT_TRUE(lit(distant_box).empty());
	EXPECT_EQ(light_data(lamp)->geometries.size(), 2);
}

TEST_F(LitScene, GeometryThatCannotCastShadowsLeavesTheShadowAlone) {
	vs->instance_geometry_set_cast_shadows_setting(distant_box, VisualServer::SHADOW_CASTING_SETTING_OFF);
	update();
	clear_marks();
	vs->instance_set_transform(distant_box, Transform(Basis(), Vector3(0, 3, 0)));
	update();
	EXPECT_EQ(lit(distant_box).size(), 1u);
	EXPECT_FALSE(light_data(lamp)->shadow_dirty);
}

TEST_F(LitScene, ErasingTheLightUnpairsEverything) {
	vs->free(lamp);
	EXPECT_TRUE(lit(near_box).empty());
	EXPECT_TRUE(lit(far_side_box).empty());
	EXPECT_EQ(fake->calls().count("light_instance_create"), 1);
}

TEST_F(LitScene, ProbesPairWithGeometryOnly) {
	RID reflection = vs->reflection_probe_create();
	vs->reflection_probe_set_extents(reflection, Vector3(3, 3, 3));
	RID probe = place(reflection, world);
	update();
	EXPECT_EQ(listed(geometry(near_box)->reflection_probes), std::vector<VSS::Instance *>{ instance(probe) });
	EXPECT_TRUE(geometry(near_box)->reflection_probes_dirty);
	EXPECT_TRUE(listed(geometry(distant_box)->reflection_probes).empty());
	EXPECT_EQ(data<VSS::InstanceReflectionProbeData>(probe)->geometries.size(), 2);
	// A hidden probe pairs with nothing.
	vs->instance_set_visible(probe, false);
	EXPECT_TRUE(data<VSS::InstanceReflectionProbeData>(probe)->geometries.empty());
}

TEST_F(LitScene, GIProbePairsWithGeometryAndWithHiddenLights) {
	vs->instance_set_visible(lamp, false);
	RID gi_base = vs->gi_probe_create();
	vs->gi_probe_set_bounds(gi_base, AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	RID probe = place(gi_base, world);
	update();
	VSS::InstanceGIProbeData *gi = data<VSS::InstanceGIProbeData>(probe);
	ASSERT_EQ(gi->lights.size(), 1);
	EXPECT_EQ(gi->lights.front()->get(), instance(lamp));
	EXPECT_EQ(listed(geometry(near_box)->gi_probes), std::vector<VSS::Instance *>{ instance(probe) });
	EXPECT_TRUE(geometry(near_box)->gi_probes_dirty);
	EXPECT_EQ(gi->geometries.size(), 2);
	// The light leaves the probe's box: the set entry goes.
	vs->instance_set_transform(lamp, Transform(Basis(), Vector3(100, 0, 0)));
	update();
	EXPECT_TRUE(gi->lights.empty());
}

TEST_F(LitScene, CaptureRequeuesTheGeometryWithinTheSameUpdate) {
	RID capture_base = vs->lightmap_capture_create();
	vs->lightmap_capture_set_bounds(capture_base, AABB(Vector3(-4, -4, -4), Vector3(8, 8, 8)));
	RID capture = place(capture_base, world);
	update();
	EXPECT_EQ(listed(geometry(near_box)->lightmap_captures), std::vector<VSS::Instance *>{ instance(capture) });
	EXPECT_EQ(scene()->dirty_instances.first(), nullptr);
	// Sampled in the same loop that paired it.
	EXPECT_EQ(instance(near_box)->capture_samples.size(), 12);
	EXPECT_TRUE(instance(distant_box)->capture_samples.empty());
}

TEST_F(SceneServer, QueuedInstancesAreUpdatedNewestFirst) {
	RID a = vs->instance_create(), b = vs->instance_create();
	vs->instance_set_transform(a, Transform(Basis(), Vector3(1, 0, 0)));
	vs->instance_set_transform(b, Transform(Basis(), Vector3(2, 0, 0)));
	vs->instance_set_transform(a, Transform(Basis(), Vector3(3, 0, 0))); // already queued
	EXPECT_EQ(scene()->dirty_instances.first()->self(), instance(b));
	EXPECT_EQ(scene()->dirty_instances.first()->next()->self(), instance(a));
	EXPECT_EQ(scene()->dirty_instances.first()->next()->next(), nullptr);
}

TEST_F(SceneServer, AnInstanceWithoutBaseKeepsItsPlace) {
	RID s = vs->scenario_create();
	RID i = place(cube(), s, Vector3(3, 0, 0));
	update();
	AABB placed = instance(i)->world_aabb;
	uint32_t element = instance(i)->octree_element;
	vs->instance_set_base(i, RID());
	EXPECT_EQ(instance(i)->octree_element, 0u); // the base took its element
	scene()->_instance_queue_update(instance(i), true);
	update();
	EXPECT_TRUE(instance(i)->aabb.has_no_surface());
	EXPECT_EQ(instance(i)->world_aabb, placed);
	EXPECT_NE(element, 0u);
}

TEST_F(SceneServer, AnInstanceWithAKindButNoBaseReportsItsBounds) {
	RID i = place(cube(), vs->scenario_create());
	update();
	AABB before = instance(i)->aabb;
	instance(i)->base = RID();
	scene()->_instance_queue_update(instance(i), true);
	ErrorCapture capture;
	update();
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_instance->base_type != VisualServer::INSTANCE_NONE && !p_instance->base.is_valid() ' is true." });
	EXPECT_EQ(instance(i)->aabb, before);
}
