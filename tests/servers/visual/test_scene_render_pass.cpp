#include "servers/visual/scene_fixture.h"

#include "servers/arvr_server.h"
#include "support/error_capture.h"

#include <algorithm>

static std::vector<RID> as_std(const Vector<RID> &p_rids) {
	std::vector<RID> out;
	for (int i = 0; i < p_rids.size(); i++) {
		out.push_back(p_rids[i]);
	}
	return out;
}

static bool same_matrix(const Variant &p_logged, const CameraMatrix &p_expected) {
	Array logged = p_logged;
	Array expected = fake_matrix_array(p_expected);
	if (logged.size() != 16) {
		return false;
	}
	for (int i = 0; i < 16; i++) {
		if (float(logged[i]) != float(expected[i])) {
			return false;
		}
	}
	return true;
}

// A camera at the origin looking down -Z (fov 90, depths 1 to 100, square
// viewport) over an empty world, and ways to read what a pass handed to the
// scene renderer.
class ScenePass : public SceneServer {
protected:
	RID world, cam, atlas;

	void SetUp() override {
		SceneServer::SetUp();
		world = vs->scenario_create();
		cam = vs->camera_create();
		vs->camera_set_perspective(cam, 90, 1, 100);
		vs->camera_set_cull_mask(cam, 1);
		atlas = fake->scene->shadow_atlas_create();
	}

	// Brings the world up to date first.
	void render(RID p_atlas = RID()) {
		update();
		render_as_is(p_atlas);
	}
	void render_as_is(RID p_atlas = RID()) {
		fake->calls().clear();
		scene()->render_camera(cam, world, Size2(100, 100), p_atlas);
	}
	FakeCall last(const char *p_name) {
		std::vector<FakeCall> calls = fake->calls().named(p_name);
		return calls.empty() ? FakeCall() : calls.back();
	}
	// The geometry the last pass drew, in its order.
	std::vector<VSS::Instance *> drawn() {
		std::vector<VSS::Instance *> out;
		Array listed = last("render_scene").args[14];
		for (int i = 0; i < listed.size(); i++) {
			out.push_back(reinterpret_cast<VSS::Instance *>(uintptr_t(uint64_t(listed[i]))));
		}
		return out;
	}
	bool was_drawn(RID p_instance) {
		std::vector<VSS::Instance *> d = drawn();
		return std::find(d.begin(), d.end(), instance(p_instance)) != d.end();
	}
	// The light instances the last pass listed.
	std::vector<RID> lights() {
		std::vector<RID> out;
		Array listed = last("render_scene").args[15];
		for (int i = 0; i < listed.size(); i++) {
			out.push_back(listed[i]);
		}
		return out;
	}
	RID light_instance(RID p_light) { return light_data(p_light)->light_instance; }
	RID shadowed(VisualServer::LightType p_type, float p_range = 5) {
		RID l = light(p_type, p_range);
		vs->light_set_shadow(l, true);
		return l;
	}
	// The coverage the last atlas request carried.
	float coverage() { return last("shadow_atlas_update_light").args[2]; }
};

TEST_F(ScenePass, EachCameraPassTakesTheNextNumberFirst) {
	place(cube(), world, Vector3(0, 0, -10));
	uint64_t before = scene()->scene_pass;
	for (uint64_t n = 1; n <= 2; n++) {
		render(atlas);
		std::vector<std::string> calls = names();
		ASSERT_FALSE(calls.empty());
		EXPECT_EQ(calls.front(), "set_scene_pass");
		EXPECT_EQ(fake->calls().count("set_scene_pass"), 1);
		EXPECT_EQ(uint64_t(last("set_scene_pass").args[0]), before + n);
		EXPECT_EQ(fake->calls().count("render_scene"), 1);
	}
	EXPECT_EQ(scene()->scene_pass, before + 2);
}

TEST_F(ScenePass, EmptySceneDrawsOnlyTheEnvironmentWithoutAPassNumber) {
	RID env = fake->scene->environment_create();
	vs->scenario_set_fallback_environment(world, env);
	place(cube(), world, Vector3(0, 0, -10));
	update();
	uint64_t before = scene()->scene_pass;
	fake->calls().clear();
	scene()->render_empty_scene(world, atlas);

	EXPECT_EQ(names(), std::vector<std::string>{ "render_scene" });
	Array args = last("render_scene").args;
	EXPECT_EQ(Transform(args[0]), Transform());
	EXPECT_TRUE(same_matrix(args[1], CameraMatrix()));
	EXPECT_TRUE(bool(args[2]));
	for (int count : { 4, 6, 8 }) {
		EXPECT_EQ(int(args[count]), 0);
	}
	EXPECT_EQ(RID(args[9]), env);
	EXPECT_EQ(RID(args[10]), atlas);
	EXPECT_EQ(RID(args[11]), scenario(world)->reflection_atlas);
	EXPECT_EQ(RID(args[12]), RID());
	EXPECT_EQ(int(args[13]), 0);
	EXPECT_EQ(scene()->scene_pass, before);
}

TEST_F(ScenePass, CameraEnvironmentWinsOverTheScenarioOnes) {
	RID own = fake->scene->environment_create();
	RID scene_env = fake->scene->environment_create();
	RID fallback = fake->scene->environment_create();
	vs->scenario_set_fallback_environment(world, fallback);
	render();
	EXPECT_EQ(RID(last("render_scene").args[9]), fallback);
	vs->scenario_set_environment(world, scene_env);
	render();
	EXPECT_EQ(RID(last("render_scene").args[9]), scene_env);
	vs->camera_set_environment(cam, own);
	render();
	EXPECT_EQ(RID(last("render_scene").args[9]), own);
	Array args = last("render_scene").args;
	EXPECT_EQ(RID(args[12]), RID());
	EXPECT_EQ(int(args[13]), -1);
}

TEST_F(ScenePass, MissingCameraOrScenarioEndsThePassAfterTheReport) {
	RID gone = vs->camera_create();
	vs->free(gone);
	ErrorCapture capture;
	fake->calls().clear();
	scene()->render_camera(RID(), world, Size2(100, 100), atlas);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !camera ' is true." });
	capture.clear();
	scene()->render_camera(gone, world, Size2(100, 100), atlas);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null", "Condition ' !camera ' is true." }));
	capture.clear();
	scene()->render_camera(cam, RID(), Size2(100, 100), atlas);
	scene()->render_empty_scene(RID(), atlas);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Condition ' !p_rid.is_valid() ' is true. returned: __null", "Condition ' !p_rid.is_valid() ' is true. returned: __null" }));
	capture.clear();
	Ref<ARVRInterface> no_interface;
	scene()->render_camera(no_interface, ARVRInterface::EYE_LEFT, cam, world, Size2(100, 100), atlas);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' p_interface.is_null() ' is true." });
	EXPECT_TRUE(names().empty());
}

TEST_F(ScenePass, DepthSliceFollowsTheDistanceAlongTheView) {
	// A box wide enough to stay in view wherever its origin is.
	RID wide = mesh({ AABB(Vector3(-20, -20, -20), Vector3(40, 40, 40)) });
	struct Case {
		float z;
		float depth;
		int slice;
	};
	const Case cases[] = {
		{ 5, -5, 0 }, // behind the camera
		{ 0, 0, 0 },
		{ -6.25, 6.25, 1 },
		{ -50, 50, 8 },
		{ -99, 99, 15 },
		{ -100, 100, 15 }, // exactly at the far distance: 16, clamped
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.z);
		RID g = place(wide, world, Vector3(3, 2, c.z));
		render();
		ASSERT_TRUE(was_drawn(g));
		EXPECT_FLOAT_EQ(instance(g)->depth, c.depth);
		EXPECT_EQ(instance(g)->depth_slice, c.slice);
		vs->free(g);
	}
}

// No setter checks the far distance; the slice must stay a valid bucket.
TEST_F(ScenePass, FarDistanceOfZeroOrBelowKeepsSlicesInRange) {
	RID everywhere = mesh({ AABB(Vector3(-500, -500, -500), Vector3(1000, 1000, 1000)) });
	RID at_camera = place(everywhere, world);
	RID ahead = place(everywhere, world, Vector3(0, 0, -10));
	for (float far : { 0.0f, -1.0f }) {
		SCOPED_TRACE(far);
		vs->camera_set_perspective(cam, 90, 1, far);
		render();
		for (RID g : { at_camera, ahead }) {
			EXPECT_GE(instance(g)->depth_slice, 0);
			EXPECT_LE(instance(g)->depth_slice, 15);
		}
		if (was_drawn(at_camera)) {
			EXPECT_EQ(instance(at_camera)->depth_slice, 0); // 0 × inf is NaN
		}
	}
}

TEST_F(ScenePass, DroppedInstancesLoseTheirPassAndKeptOnesTakeIt) {
	RID seen = place(cube(), world, Vector3(0, 0, -10));
	RID hidden = place(cube(), world, Vector3(0, 0, -12));
	RID shadows_only = place(cube(), world, Vector3(0, 0, -14));
	RID other_layer = place(cube(), world, Vector3(0, 0, -16));
	vs->instance_set_visible(hidden, false);
	vs->instance_geometry_set_cast_shadows_setting(shadows_only, VisualServer::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	vs->instance_set_layer_mask(other_layer, 2);
	for (RID i : { seen, hidden, shadows_only, other_layer }) {
		instance(i)->last_scene_pass = 77;
	}
	render();
	EXPECT_EQ(drawn(), std::vector<VSS::Instance *>{ instance(seen) });
	EXPECT_EQ(instance(seen)->last_scene_pass, scene()->scene_pass);
	for (RID i : { hidden, shadows_only, other_layer }) {
		EXPECT_EQ(instance(i)->last_scene_pass, 0u);
	}

	// A second camera that sees the other layer takes it over.
	RID second = vs->camera_create();
	vs->camera_set_perspective(second, 90, 1, 100);
	vs->camera_set_cull_mask(second, 2);
	scene()->render_camera(second, world, Size2(100, 100), RID());
	EXPECT_EQ(instance(other_layer)->last_scene_pass, scene()->scene_pass);
	EXPECT_EQ(instance(seen)->last_scene_pass, 0u);
}

TEST_F(ScenePass, DrawnGeometryRebuildsOnlyItsChangedLists) {
	RID lamp = place(light(VisualServer::LIGHT_OMNI, 5), world, Vector3(0, 0, -10));
	RID box = place(cube(), world, Vector3(1, 0, -10));
	render();
	EXPECT_EQ(as_std(instance(box)->light_instances), std::vector<RID>{ light_instance(lamp) });
	EXPECT_FALSE(geometry(box)->lights_dirty);

	// Unchanged pairs: the list is not touched.
	instance(box)->light_instances.clear();
	render();
	EXPECT_TRUE(instance(box)->light_instances.empty());
}

TEST_F(ScenePass, GIProbesWithoutUsableDataAreLeftOutOfTheGeometryList) {
	RID probe_base = vs->gi_probe_create();
	vs->gi_probe_set_bounds(probe_base, AABB(Vector3(-10, -10, -10), Vector3(20, 20, 20)));
	RID probe = place(probe_base, world, Vector3(0, 0, -10));
	RID box = place(cube(), world, Vector3(0, 0, -10));
	render();
	ASSERT_EQ(geometry(box)->gi_probes.size(), 1);
	EXPECT_TRUE(instance(box)->gi_probe_instances.empty());

	VSS::InstanceGIProbeData *gi_probe = data<VSS::InstanceGIProbeData>(probe);
	gi_probe->invalid = false;
	geometry(box)->gi_probes_dirty = true;
	render();
	EXPECT_EQ(as_std(instance(box)->gi_probe_instances), std::vector<RID>{ gi_probe->probe_instance });
	vs->free(probe);
}

TEST_F(ScenePass, VisibleGIProbeMissingFromTheUpdateListIsPutBack) {
	RID probe_base = vs->gi_probe_create();
	vs->gi_probe_set_bounds(probe_base, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	RID on_layer = place(probe_base, world, Vector3(0, 0, -10));
	RID off_layer = place(probe_base, world, Vector3(0, 0, -10));
	vs->instance_set_layer_mask(off_layer, 2);
	update();
	for (RID p : { on_layer, off_layer }) {
		scene()->gi_probes_to_update.remove(&data<VSS::InstanceGIProbeData>(p)->update_link);
	}
	render_as_is();
	EXPECT_TRUE(data<VSS::InstanceGIProbeData>(on_layer)->update_link.in_list());
	EXPECT_FALSE(data<VSS::InstanceGIProbeData>(off_layer)->update_link.in_list());
	EXPECT_TRUE(drawn().empty());
	vs->free(on_layer);
	vs->free(off_layer);
}

TEST_F(ScenePass, ReflectionProbesJoinTheEndOfTheQueueOnce) {
	RID probe_base = vs->reflection_probe_create();
	vs->reflection_probe_set_extents(probe_base, Vector3(5, 5, 5));
	RID first = place(probe_base, world, Vector3(0, 0, -10));
	RID second = place(probe_base, world, Vector3(0, 0, -12));
	RID lonely = place(probe_base, world, Vector3(0, 0, -90)); // reflects nothing
	place(cube(), world, Vector3(0, 0, -11));
	update();
	VSS::InstanceReflectionProbeData *a = data<VSS::InstanceReflectionProbeData>(first);
	VSS::InstanceReflectionProbeData *b = data<VSS::InstanceReflectionProbeData>(second);
	// The first is queued on its own pass, the second after it.
	b->reflection_dirty = false;
	render();
	EXPECT_TRUE(a->render_link.in_list());
	EXPECT_EQ(a->render_step, 0);
	EXPECT_FALSE(a->reflection_dirty);
	EXPECT_FALSE(b->render_link.in_list());

	a->render_step = 3; // half rendered: queueing again must not restart it
	a->reflection_dirty = true;
	b->reflection_dirty = true;
	render();
	ASSERT_EQ(scene()->reflection_probes_to_render.first(), &a->render_link);
	EXPECT_EQ(a->render_link.next(), &b->render_link);
	EXPECT_EQ(b->render_link.next(), nullptr);
	EXPECT_EQ(a->render_step, 3);
	EXPECT_EQ(b->render_step, 0);
	EXPECT_FALSE(data<VSS::InstanceReflectionProbeData>(lonely)->render_link.in_list());
	EXPECT_EQ(int(last("render_scene").args[8]), 0); // no reflection rendered yet
	vs->free(first);
	vs->free(second);
}

TEST_F(ScenePass, LightsAreListedOnlyWhenTheyLightSomething) {
	RID lit = place(shadowed(VisualServer::LIGHT_OMNI), world, Vector3(0, 0, -10));
	RID idle = place(shadowed(VisualServer::LIGHT_OMNI), world, Vector3(0, 0, -40));
	RID other_layer = place(shadowed(VisualServer::LIGHT_SPOT), world, Vector3(0, 0, -10));
	RID sun = place(light(VisualServer::LIGHT_DIRECTIONAL), world);
	vs->instance_set_layer_mask(other_layer, 2);
	place(cube(), world, Vector3(1, 0, -10));
	render(atlas);
	EXPECT_EQ(lights(), (std::vector<RID>{ light_instance(lit), light_instance(sun) }));
	std::vector<FakeCall> marked = fake->calls().named("light_instance_mark_visible");
	ASSERT_EQ(marked.size(), 1u);
	EXPECT_EQ(RID(marked[0].args[0]), light_instance(lit));
	std::vector<FakeCall> requests = fake->calls().named("shadow_atlas_update_light");
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(RID(requests[0].args[1]), light_instance(lit));
	(void)idle;
}

TEST_F(ScenePass, WithoutAnAtlasNoShadowWorkIsDone) {
	RID sun = light(VisualServer::LIGHT_DIRECTIONAL);
	vs->light_set_shadow(sun, true);
	place(sun, world);
	place(shadowed(VisualServer::LIGHT_OMNI), world, Vector3(0, 0, -10));
	place(cube(), world, Vector3(1, 0, -10));
	fake->scene->shadow_atlas_redraw = true;
	fake->scene->directional_shadow_size = 1024;
	render();
	EXPECT_EQ(names_among({ "light_instance_mark_visible", "shadow_atlas_update_light", "light_instance_set_shadow_transform", "render_shadow", "set_directional_shadow_count" }),
			std::vector<std::string>{ "set_directional_shadow_count" });
	EXPECT_EQ(int(last("set_directional_shadow_count").args[0]), 0);
	EXPECT_EQ(lights().size(), 2u);
}

TEST_F(ScenePass, ShadowVersionMovesOnOnlyWhenTheLightChanged) {
	RID lamp = place(shadowed(VisualServer::LIGHT_OMNI), world, Vector3(0, 0, -10));
	place(cube(), world, Vector3(1, 0, -10));
	render(atlas);
	uint64_t version = light_data(lamp)->shadow_version;
	EXPECT_FALSE(light_data(lamp)->shadow_dirty);
	EXPECT_EQ(uint64_t(last("shadow_atlas_update_light").args[3]), version);
	render(atlas);
	EXPECT_EQ(uint64_t(last("shadow_atlas_update_light").args[3]), version);
	vs->instance_set_transform(lamp, Transform(Basis(), Vector3(0, 1, -10)));
	render(atlas);
	EXPECT_EQ(uint64_t(last("shadow_atlas_update_light").args[3]), version + 1);
	// No shadow is drawn unless the atlas asks for it.
	EXPECT_EQ(fake->calls().count("render_shadow"), 0);
	fake->scene->shadow_atlas_redraw = true;
	render(atlas);
	EXPECT_EQ(fake->calls().count("render_shadow"), 2);
}

TEST_F(ScenePass, ShadowsOnlyGeometryIsNotDrawnButCasts) {
	RID spot = shadowed(VisualServer::LIGHT_SPOT, 20);
	vs->light_set_param(spot, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 45);
	RID lamp = place(spot, world, Vector3(0, 0, -5));
	RID caster = place(cube(), world, Vector3(0, 0, -10));
	vs->instance_geometry_set_cast_shadows_setting(caster, VisualServer::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	fake->scene->shadow_atlas_redraw = true;
	render(atlas);
	EXPECT_TRUE(drawn().empty());
	Array casters = last("render_shadow").args[5];
	ASSERT_EQ(casters.size(), 1);
	EXPECT_EQ(uint64_t(casters[0]), logged_pointer(instance(caster)));
	EXPECT_EQ(RID(last("render_shadow").args[0]), light_instance(lamp));
}

// A drawn geometry that also casts reaches the renderer with the values of
// the shadow pass that kept it last.
TEST_F(ScenePass, DrawnCasterReachesTheRendererWithItsShadowDepth) {
	RID spot = shadowed(VisualServer::LIGHT_SPOT, 40);
	vs->light_set_param(spot, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 45);
	place(spot, world, Vector3(0, 0, -5));
	RID box = place(cube(), world, Vector3(0, 0, -30));
	render();
	EXPECT_EQ(instance(box)->depth_slice, 4);
	fake->scene->shadow_atlas_redraw = true;
	render(atlas);
	ASSERT_TRUE(was_drawn(box));
	EXPECT_EQ(instance(box)->depth_slice, 0);
	EXPECT_FLOAT_EQ(instance(box)->depth, 25);
}

TEST_F(ScenePass, ParticlesAskForProcessingAndAnotherFrame) {
	RID particles = vs->particles_create();
	RID p = place(particles, world, Vector3(0, 0, -10));
	vs->instance_set_custom_aabb(p, AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)));
	int changes = VisualServerRaster::changes;
	render();
	ASSERT_TRUE(was_drawn(p));
	EXPECT_EQ(fake->calls().count("particles_request_process"), 1);
	EXPECT_EQ(RID(last("particles_request_process").args[0]), particles);
	EXPECT_GT(VisualServerRaster::changes, changes);
}

// --- Coverage ---

TEST_F(ScenePass, CoverageIsTheShareOfTheNearPlaneTheLightSpans) {
	// Near plane half extents are 1 × 1 at distance 1 (fov 90).
	RID omni = place(shadowed(VisualServer::LIGHT_OMNI, 5), world, Vector3(0, 0, -10));
	place(cube(), world, Vector3(1, 0, -10));
	render(atlas);
	EXPECT_NEAR(coverage(), 0.5, 1e-5);
	vs->free(omni);

	// Spot angles are degrees: range 10, 30° gives a cone base 8.66 ahead
	// of the light, 5 wide.
	RID spot = shadowed(VisualServer::LIGHT_SPOT, 10);
	vs->light_set_param(spot, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 30);
	place(spot, world, Vector3(0, 0, -10));
	render(atlas);
	float base = 10 + 10 * Math::cos(Math::deg2rad(30.0));
	EXPECT_NEAR(coverage(), 5 / base, 1e-5);
}

// A light just behind a camera anywhere in the world covers what it covers
// behind a camera at the origin.
TEST_F(ScenePass, CoverageOfALightBehindTheNearPlaneIgnoresWhereTheCameraIs) {
	const Transform cameras[] = {
		Transform(),
		Transform(Basis(), Vector3(0, 0, 100)),
		Transform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(30, -7, 12)),
	};
	for (const Transform &at : cameras) {
		SCOPED_TRACE(at.origin.x);
		vs->camera_set_transform(cam, at);
		RID lamp = place(shadowed(VisualServer::LIGHT_OMNI, 5), world, at.xform(Vector3(0, 0, 0.5)));
		RID box = place(cube(), world, at.xform(Vector3(0, 0, -3)));
		render(atlas);
		EXPECT_NEAR(coverage(), 5, 1e-3);
		vs->free(lamp);
		vs->free(box);
	}
}

TEST_F(ScenePass, UnknownLightTypeStillRequestsTheAtlasWithNoCoverage) {
	RID odd = shadowed(VisualServer::LIGHT_OMNI, 5);
	place(odd, world, Vector3(0, 0, -10));
	place(cube(), world, Vector3(1, 0, -10));
	update();
	storage()->get_record(odd, "light")->light_type = VisualServer::LightType(3); // none of the three
	ErrorCapture capture;
	render(atlas);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Invalid Light Type" });
	EXPECT_EQ(fake->calls().count("shadow_atlas_update_light"), 1);
	EXPECT_EQ(coverage(), 0);
}

// --- Directional lights ---

TEST_F(ScenePass, DirectionalLightsFollowTheOthersAndAreAllShadowed) {
	RID lamp = place(light(VisualServer::LIGHT_OMNI), world, Vector3(0, 0, -10));
	place(cube(), world, Vector3(1, 0, -10));
	RID first = light(VisualServer::LIGHT_DIRECTIONAL);
	RID second = light(VisualServer::LIGHT_DIRECTIONAL);
	RID hidden = light(VisualServer::LIGHT_DIRECTIONAL);
	for (RID l : { first, second, hidden }) {
		vs->light_set_shadow(l, true);
	}
	RID a = place(first, world);
	RID b = place(second, world);
	RID c = place(hidden, world);
	vs->instance_set_visible(c, false);
	fake->scene->directional_shadow_size = 256;
	render(atlas);

	EXPECT_EQ(lights(), (std::vector<RID>{ light_instance(lamp), light_instance(a), light_instance(b) }));
	EXPECT_EQ(int(last("set_directional_shadow_count").args[0]), 2);
	std::vector<FakeCall> shadows = fake->calls().named("render_shadow");
	ASSERT_EQ(shadows.size(), 2u);
	EXPECT_EQ(RID(shadows[0].args[0]), light_instance(a));
	EXPECT_EQ(RID(shadows[1].args[0]), light_instance(b));
}

TEST_F(ScenePass, FullLightListLeavesNoRoomForDirectionalLights) {
	RID omni = light(VisualServer::LIGHT_OMNI, 5);
	place(cube(), world, Vector3(0, 0, -10));
	for (int i = 0; i < VSS::MAX_CULLED_LIGHTS; i++) {
		place(omni, world, Vector3(0, 0, -10));
	}
	place(light(VisualServer::LIGHT_DIRECTIONAL), world);
	render();
	EXPECT_EQ(int(last("render_scene").args[6]), VSS::MAX_CULLED_LIGHTS);
	EXPECT_EQ(lights().size(), size_t(VSS::MAX_CULLED_LIGHTS));
}

// --- AR/VR ---

namespace {

// One eye that reports what it was asked.
class EyeInterface : public ARVRInterface {
public:
	Transform origin_seen;
	float aspect_seen = 0, near_seen = 0, far_seen = 0;
	Eyes eye_seen = EYE_MONO;
	CameraMatrix projection;
	Transform eye = Transform(Basis(), Vector3(0.03, 0, 0));

	StringName get_name() const override { return "Eye"; }
	bool is_stereo() override { return true; }
	Size2 get_render_targetsize() override { return Size2(100, 50); }
	Transform get_transform_for_eye(Eyes p_eye, const Transform &p_origin) override {
		origin_seen = p_origin;
		return p_origin * eye;
	}
	CameraMatrix get_projection_for_eye(Eyes p_eye, float p_aspect, float p_z_near, float p_z_far) override {
		eye_seen = p_eye;
		aspect_seen = p_aspect;
		near_seen = p_z_near;
		far_seen = p_z_far;
		return projection;
	}
	void commit_for_eye(Eyes p_eye, RID p_render_target, const Rect2 &p_screen_rect) override {}
};

} // namespace

TEST_F(ScenePass, EyePassUsesTheInterfaceViewAndTheCameraDepthsAndLayers) {
	ARVRServer *arvr = memnew(ARVRServer);
	Transform origin(Basis(), Vector3(0, 0, 20));
	arvr->set_world_origin(origin);
	Ref<EyeInterface> eye;
	eye.instance();
	eye->projection.set_perspective(60, 2, 1, 50);
	RID env = fake->scene->environment_create();
	vs->camera_set_orthogonal(cam, 4, 2, 30); // type and size are ignored
	vs->camera_set_environment(cam, env);
	vs->camera_set_cull_mask(cam, 2);
	RID seen = place(cube(), world, Vector3(0, 0, 10));
	vs->instance_set_layer_mask(seen, 2);
	place(cube(), world, Vector3(0, 0, 11)); // on another layer
	update();
	fake->calls().clear();
	Ref<ARVRInterface> as_interface = eye;
	scene()->render_camera(as_interface, ARVRInterface::EYE_RIGHT, cam, world, Size2(200, 100), RID());

	EXPECT_EQ(eye->eye_seen, ARVRInterface::EYE_RIGHT);
	EXPECT_FLOAT_EQ(eye->aspect_seen, 2);
	EXPECT_FLOAT_EQ(eye->near_seen, 2);
	EXPECT_FLOAT_EQ(eye->far_seen, 30);
	EXPECT_EQ(eye->origin_seen, origin);
	Array args = last("render_scene").args;
	EXPECT_EQ(Transform(args[0]), origin * eye->eye);
	EXPECT_TRUE(same_matrix(args[1], eye->projection));
	EXPECT_FALSE(bool(args[2]));
	EXPECT_EQ(RID(args[9]), env);
	EXPECT_EQ(drawn(), std::vector<VSS::Instance *>{ instance(seen) });
	memdelete(arvr);
}

