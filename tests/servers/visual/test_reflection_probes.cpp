#include "servers/visual/scene_fixture.h"

#include "support/error_capture.h"

#include "core/math/camera_matrix.h"

#include <map>
#include <string>
#include <vector>

// Reflection probes step through their six faces and the renderer's
// filtering from render_probes; each face is a scene pass seen in the log
// as a render_scene call with the probe's instance and the face as pass.

class ReflectionProbes : public SceneServer {
protected:
	RID world;

	void SetUp() override {
		SceneServer::SetUp();
		world = vs->scenario_create();
	}

	RID probe(VisualServer::ReflectionProbeUpdateMode p_mode, const Vector3 &p_extents = Vector3(10, 10, 10), const Transform &p_xform = Transform()) {
		RID base = vs->reflection_probe_create();
		vs->reflection_probe_set_extents(base, p_extents);
		vs->reflection_probe_set_update_mode(base, p_mode);
		RID i = vs->instance_create2(base, world);
		vs->instance_set_transform(i, p_xform);
		return i;
	}
	VSS::InstanceReflectionProbeData *probe_data(RID p_instance) { return data<VSS::InstanceReflectionProbeData>(p_instance); }

	// Appends the probes in this order, as the scene pass does.
	void queue(std::initializer_list<RID> p_probes) {
		for (RID p : p_probes) {
			VSS::InstanceReflectionProbeData *data = probe_data(p);
			data->render_step = 0;
			scene()->reflection_probes_to_render.add_last(&data->render_link);
		}
	}
	bool queued(RID p_probe) { return probe_data(p_probe)->render_link.in_list(); }

	// One frame's probe work as "<name><face>" for a face pass and
	// "<name>f" for a filtering step.
	std::vector<std::string> frame(const std::map<RID, std::string> &p_names) {
		fake->calls().clear();
		scene()->render_probes();
		std::map<RID, std::string> by_instance;
		for (const auto &n : p_names) {
			by_instance[probe_data(n.first)->probe_instance] = n.second;
		}
		std::vector<std::string> out;
		for (const FakeCall &c : fake->calls().get()) {
			if (c.name == "render_scene") {
				out.push_back(by_instance[RID(c.args[12])] + std::to_string(int(c.args[13])));
			} else if (c.name == "reflection_probe_instance_postprocess_step") {
				out.push_back(by_instance[RID(c.args[0])] + "f");
			}
		}
		return out;
	}
};

TEST_F(ReflectionProbes, EachFaceSeesAtLeastTheProbeBox) {
	struct Case {
		Vector3 offset;
		float max_distance;
		float far[6];
	};
	const Case cases[] = {
		{ Vector3(), 0, { 10, 10, 10, 10, 10, 10 } },
		{ Vector3(4, 0, 0), 0, { 14, 6, 10, 10, 10, 10 } },
		{ Vector3(0, -3, 2), 0, { 10, 10, 7, 13, 12, 8 } },
		{ Vector3(4, 0, 0), 12, { 14, 12, 12, 12, 12, 12 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(String(c.offset).utf8().get_data());
		RID p = probe(VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS);
		vs->reflection_probe_set_origin_offset(instance(p)->base, c.offset);
		vs->reflection_probe_set_max_distance(instance(p)->base, c.max_distance);
		update();
		queue({ p });
		fake->calls().clear();
		scene()->render_probes();
		std::vector<FakeCall> passes = fake->calls().named("render_scene");
		ASSERT_EQ(passes.size(), 6u);
		for (int face = 0; face < 6; face++) {
			CameraMatrix projection = fake_matrix_from(passes[face].args[1]);
			// Read back from the matrix: a few float steps off.
			EXPECT_NEAR(projection.get_z_far(), c.far[face], 2e-3) << "face " << face;
			EXPECT_NEAR(projection.get_fov(), 90, 1e-3);
		}
		vs->free(p);
	}
}

// Each face looks along its axis from the capture point, in the probe's
// own frame; the pass is the face, the probe is the one being rendered.
TEST_F(ReflectionProbes, FacesLookAlongTheirAxesFromTheCapturePoint) {
	Transform xform(Basis(Vector3(0, 1, 0), Math_PI / 2), Vector3(1, 2, 3));
	RID p = probe(VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS, Vector3(10, 10, 10), xform);
	vs->reflection_probe_set_origin_offset(instance(p)->base, Vector3(0, 1, 0));
	update();
	queue({ p });
	fake->calls().clear();
	scene()->render_probes();

	const Vector3 axes[6] = { Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1) };
	std::vector<FakeCall> passes = fake->calls().named("render_scene");
	ASSERT_EQ(passes.size(), 6u);
	for (int face = 0; face < 6; face++) {
		SCOPED_TRACE(face);
		Transform t = passes[face].args[0];
		Vector3 forward = -t.basis.get_axis(2);
		Vector3 expected = xform.basis.xform(axes[face]);
		EXPECT_NEAR(forward.distance_to(expected), 0, 1e-5);
		EXPECT_NEAR(t.origin.distance_to(xform.xform(Vector3(0, 1, 0))), 0, 1e-5);
		EXPECT_FALSE(bool(passes[face].args[2])); // not orthogonal
		EXPECT_EQ(RID(passes[face].args[12]), probe_data(p)->probe_instance);
		EXPECT_EQ(int(passes[face].args[13]), face);
	}
}

// One step per frame for all once-updated probes together, in queue
// order; the always-updated probe behind them renders in full each frame.
TEST_F(ReflectionProbes, OnceUpdatedProbesTakeTurnsAlwaysUpdatedRenderInFull) {
	fake->scene->reflection_filter_steps = 2;
	RID a = probe(VisualServer::REFLECTION_PROBE_UPDATE_ONCE);
	RID b = probe(VisualServer::REFLECTION_PROBE_UPDATE_ONCE);
	RID c = probe(VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS);
	update();
	std::map<RID, std::string> names = { { a, "a" }, { b, "b" }, { c, "c" } };
	const std::vector<std::string> full_c = { "c0", "c1", "c2", "c3", "c4", "c5", "cf", "cf" };

	queue({ a, b, c });
	std::vector<std::vector<std::string> > frames;
	for (int f = 0; f < 16 && (queued(a) || queued(b)); f++) {
		if (!queued(c)) {
			queue({ c });
		}
		frames.push_back(frame(names));
		EXPECT_FALSE(queued(c));
	}
	const char *once[] = { "a0", "a1", "a2", "a3", "a4", "a5", "af", "af", "b0", "b1", "b2", "b3", "b4", "b5", "bf", "bf" };
	ASSERT_EQ(frames.size(), 16u);
	for (int f = 0; f < 16; f++) {
		SCOPED_TRACE(f);
		std::vector<std::string> expected = { once[f] };
		expected.insert(expected.end(), full_c.begin(), full_c.end());
		EXPECT_EQ(frames[f], expected);
	}
	EXPECT_FALSE(queued(a));
	EXPECT_FALSE(queued(b));
}

TEST_F(ReflectionProbes, NoAtlasSlotDropsTheProbeUnrendered) {
	fake->scene->reflection_atlas_has_room = false;
	RID p = probe(VisualServer::REFLECTION_PROBE_UPDATE_ONCE);
	update();
	queue({ p });
	ErrorCapture capture;
	fake->calls().clear();
	scene()->render_probes();
	EXPECT_FALSE(queued(p));
	EXPECT_EQ(fake->calls().count("render_scene"), 0);
	EXPECT_EQ(fake->calls().named("reflection_probe_instance_begin_render")[0].args[1], Variant(scenario(world)->reflection_atlas));
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(ReflectionProbes, ProbeOutsideAScenarioReportsAndLeavesTheQueue) {
	RID base = vs->reflection_probe_create();
	RID p = vs->instance_create2(base, RID());
	queue({ p });
	ErrorCapture capture;
	fake->calls().clear();
	scene()->render_probes();
	EXPECT_FALSE(queued(p));
	EXPECT_EQ(capture.texts(), std::vector<std::string>({ "Condition ' !scenario ' is true. returned: true" }));
	EXPECT_EQ(fake->calls().count("render_scene"), 0);
	EXPECT_EQ(fake->calls().count("reflection_probe_instance_begin_render"), 0);
}

// Without shadows the faces get no atlas, so a shadowed light in view asks
// for none; with them they share the scenario's probe atlas. The probe
// itself is never among the probes its own faces list.
TEST_F(ReflectionProbes, FacesUseTheProbeShadowAtlasOnlyWhenAsked) {
	RID lamp = light(VisualServer::LIGHT_OMNI, 5);
	vs->light_set_shadow(lamp, true);
	place(lamp, world, Vector3(0, 0, -3));
	place(cube(), world, Vector3(0, 0, -2));
	for (bool shadows : { false, true }) {
		SCOPED_TRACE(shadows);
		RID p = probe(VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS);
		vs->reflection_probe_set_enable_shadows(instance(p)->base, shadows);
		update();
		queue({ p });
		fake->calls().clear();
		scene()->render_probes();
		std::vector<FakeCall> passes = fake->calls().named("render_scene");
		ASSERT_EQ(passes.size(), 6u);
		for (const FakeCall &pass : passes) {
			EXPECT_EQ(RID(pass.args[10]), shadows ? scenario(world)->probe_shadow_atlas : RID());
			EXPECT_EQ(int(pass.args[8]), 0); // reflection probes listed
		}
		if (!shadows) {
			EXPECT_EQ(fake->calls().count("shadow_atlas_update_light"), 0);
		}
		vs->free(p);
	}
}
