#include "servers/visual/scene_fixture.h"

#include <cmath>

// Shadow set-up of one light at a time, called directly, with a camera at
// the origin looking down -Z (fov 70, depths 0.5 to 50, square).
class LightShadows : public SceneServer {
protected:
	RID world, atlas;
	Transform cam_xform;
	CameraMatrix cam_projection;
	bool cam_orthogonal = false;

	void SetUp() override {
		SceneServer::SetUp();
		world = vs->scenario_create();
		atlas = fake->scene->shadow_atlas_create();
		cam_projection.set_perspective(70, 1, 0.5, 50);
		fake->scene->directional_shadow_size = 1024;
	}

	RID shadowed(VisualServer::LightType p_type, float p_range = 5) {
		RID l = light(p_type, p_range);
		vs->light_set_shadow(l, true);
		return l;
	}
	RID place_at(RID p_base, const Transform &p_xform) {
		RID i = vs->instance_create2(p_base, world);
		vs->instance_set_transform(i, p_xform);
		return i;
	}
	void shadow(RID p_light) {
		update();
		fake->calls().clear();
		scene()->_light_instance_update_shadow(instance(p_light), cam_xform, cam_projection, cam_orthogonal, atlas, scenario(world));
	}
	std::vector<FakeCall> passes() { return fake->calls().named("light_instance_set_shadow_transform"); }
	// The casters each render_shadow call got, by call.
	std::vector<std::vector<VSS::Instance *> > casters() {
		std::vector<std::vector<VSS::Instance *> > out;
		for (const FakeCall &call : fake->calls().named("render_shadow")) {
			Array listed = call.args[5];
			out.emplace_back();
			for (int i = 0; i < listed.size(); i++) {
				out.back().push_back(reinterpret_cast<VSS::Instance *>(uintptr_t(uint64_t(listed[i]))));
			}
		}
		return out;
	}
	static bool near_vectors(const Vector3 &p_a, const Vector3 &p_b) { return (p_a - p_b).length() < 1e-4; }
	static bool same_matrix(const Variant &p_logged, const CameraMatrix &p_expected) {
		CameraMatrix logged = fake_matrix_from(p_logged);
		for (int i = 0; i < 16; i++) {
			if (std::fabs(logged.columns[i >> 2][i & 3] - p_expected.columns[i >> 2][i & 3]) > 1e-5) {
				return false;
			}
		}
		return true;
	}
	static CameraMatrix perspective(float p_fovy, float p_far) {
		CameraMatrix m;
		m.set_perspective(p_fovy, 1, 0.01, p_far, false);
		return m;
	}
};

// --- Omni and spot ---

TEST_F(LightShadows, OmniCubeRendersSixFacesThenThePlainTransform) {
	RID omni = shadowed(VisualServer::LIGHT_OMNI, 7);
	vs->light_omni_set_shadow_mode(omni, VisualServer::LIGHT_OMNI_SHADOW_CUBE);
	Transform at(Basis(Vector3(0, 1, 0), 0.3), Vector3(1, 2, 3));
	RID lamp = place_at(omni, at);
	RID beside = place(cube(), world, at.xform(Vector3(3, 0, 0)));
	shadow(lamp);

	const Vector3 looks[6] = { Vector3(-1, 0, 0), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 1, 0), Vector3(0, 0, -1), Vector3(0, 0, 1) };
	std::vector<FakeCall> calls = passes();
	ASSERT_EQ(calls.size(), 7u);
	for (int i = 0; i < 6; i++) {
		SCOPED_TRACE(i);
		Transform face = calls[i].args[2];
		EXPECT_TRUE(same_matrix(calls[i].args[1], perspective(90, 7)));
		EXPECT_TRUE(near_vectors(face.origin, at.origin));
		EXPECT_TRUE(near_vectors(-face.basis.get_axis(2), at.basis.xform(looks[i])));
		EXPECT_FLOAT_EQ(float(calls[i].args[3]), 7);
		EXPECT_EQ(int(calls[i].args[5]), i);
		EXPECT_FLOAT_EQ(float(calls[i].args[6]), 1);
	}
	EXPECT_TRUE(same_matrix(calls[6].args[1], CameraMatrix()));
	EXPECT_EQ(Transform(calls[6].args[2]), at);
	EXPECT_FLOAT_EQ(float(calls[6].args[3]), 7);
	EXPECT_EQ(int(calls[6].args[5]), 0);

	// Only the face toward the box sees it.
	std::vector<std::vector<VSS::Instance *> > seen = casters();
	ASSERT_EQ(seen.size(), 6u);
	for (int i = 0; i < 6; i++) {
		EXPECT_EQ(seen[i].size(), i == 1 ? 1u : 0u) << i;
	}
	(void)beside;
}

TEST_F(LightShadows, OmniDualParaboloidRendersTwoHalvesAtItsRange) {
	RID omni = shadowed(VisualServer::LIGHT_OMNI, 6);
	Transform at(Basis(), Vector3(0, 0, -4));
	RID lamp = place_at(omni, at);
	RID box = place(cube(), world, Vector3(0, 0, -7));
	shadow(lamp);

	std::vector<FakeCall> calls = passes();
	ASSERT_EQ(calls.size(), 2u);
	for (int i = 0; i < 2; i++) {
		EXPECT_TRUE(same_matrix(calls[i].args[1], CameraMatrix()));
		EXPECT_EQ(Transform(calls[i].args[2]), at);
		EXPECT_FLOAT_EQ(float(calls[i].args[3]), 6);
		EXPECT_EQ(int(calls[i].args[5]), i);
	}
	std::vector<std::vector<VSS::Instance *> > seen = casters();
	ASSERT_EQ(seen.size(), 2u);
	EXPECT_EQ(seen[0], std::vector<VSS::Instance *>{ instance(box) });
	// The second half, facing +Z, measures from its own side.
	EXPECT_FLOAT_EQ(instance(box)->depth, seen[1].empty() ? 3 : -3);
}

TEST_F(LightShadows, SpotRendersOneFrustumOfTwiceItsAngle) {
	RID spot = shadowed(VisualServer::LIGHT_SPOT, 12);
	vs->light_set_param(spot, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 20);
	Transform at(Basis(), Vector3(0, 0, -2));
	RID lamp = place_at(spot, at);
	RID ahead = place(cube(), world, Vector3(0, 0, -9));
	place(cube(), world, Vector3(6, 0, -4)); // outside the cone
	shadow(lamp);

	std::vector<FakeCall> calls = passes();
	ASSERT_EQ(calls.size(), 1u);
	EXPECT_TRUE(same_matrix(calls[0].args[1], perspective(40, 12)));
	EXPECT_EQ(Transform(calls[0].args[2]), at);
	EXPECT_FLOAT_EQ(float(calls[0].args[3]), 12);
	EXPECT_EQ(int(calls[0].args[5]), 0);
	EXPECT_FLOAT_EQ(float(calls[0].args[6]), 1);
	EXPECT_EQ(casters(), std::vector<std::vector<VSS::Instance *> >{ { instance(ahead) } });
	EXPECT_FLOAT_EQ(instance(ahead)->depth, 7);
}

TEST_F(LightShadows, CastersAreVisibleGeometryThatCastsWhateverItsLayer) {
	RID spot = shadowed(VisualServer::LIGHT_SPOT, 30);
	vs->light_set_param(spot, VisualServer::LIGHT_PARAM_SPOT_ANGLE, 45);
	RID lamp = place(spot, world);
	struct Case {
		const char *what;
		bool casts;
	};
	const Case cases[] = { { "plain", true }, { "hidden", false }, { "shadows off", false }, { "shadows only", true }, { "other layer", true } };
	std::vector<RID> boxes;
	for (int i = 0; i < 5; i++) {
		boxes.push_back(place(cube(), world, Vector3(0, 0, -5 - 2 * i)));
	}
	vs->instance_set_visible(boxes[1], false);
	vs->instance_geometry_set_cast_shadows_setting(boxes[2], VisualServer::SHADOW_CASTING_SETTING_OFF);
	vs->instance_geometry_set_cast_shadows_setting(boxes[3], VisualServer::SHADOW_CASTING_SETTING_SHADOWS_ONLY);
	vs->instance_set_layer_mask(boxes[4], 1 << 7);
	shadow(lamp);

	ASSERT_EQ(casters().size(), 1u);
	std::vector<VSS::Instance *> kept = casters()[0];
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(cases[i].what);
		bool found = std::find(kept.begin(), kept.end(), instance(boxes[i])) != kept.end();
		EXPECT_EQ(found, cases[i].casts);
	}
}

// --- Directional ---

class DirectionalShadows : public LightShadows {
protected:
	RID sun_base, sun;
	// Shining straight down: -Z of the light turned to -Y.
	Transform down = Transform(Basis(Vector3(1, 0, 0), -Math_PI / 2), Vector3(0, 10, -10));

	void SetUp() override {
		LightShadows::SetUp();
		sun_base = shadowed(VisualServer::LIGHT_DIRECTIONAL);
		sun = place_at(sun_base, down);
	}
	void splits(VisualServer::LightDirectionalShadowMode p_mode, float p_1 = 0, float p_2 = 0, float p_3 = 0) {
		vs->light_directional_set_shadow_mode(sun_base, p_mode);
		vs->light_set_param(sun_base, VisualServer::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET, p_1);
		vs->light_set_param(sun_base, VisualServer::LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET, p_2);
		vs->light_set_param(sun_base, VisualServer::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET, p_3);
	}
	std::vector<float> split_ends() {
		std::vector<float> out;
		for (const FakeCall &call : passes()) {
			out.push_back(call.args[4]);
		}
		return out;
	}
	// Where the light side of the box is, along the light's z axis.
	float box_top(const FakeCall &p_pass) {
		Transform t = p_pass.args[2];
		return t.basis.get_axis(2).normalized().dot(t.origin);
	}
};

TEST_F(DirectionalShadows, RangeRunsFromNearToFarUnlessAPerspectiveViewIsLimited) {
	struct Case {
		float max_distance;
		bool orthogonal;
		float far;
	};
	const Case cases[] = {
		{ 0, false, 50 },
		{ -3, false, 50 },
		{ 20, false, 20 },
		{ 20, true, 50 },
		{ 0.2, false, 0.501 }, // never below near + 0.001
	};
	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.max_distance);
		cam_orthogonal = c.orthogonal;
		if (c.orthogonal) {
			cam_projection.set_orthogonal(10, 1, 0.5, 50);
		} else {
			cam_projection.set_perspective(70, 1, 0.5, 50);
		}
		vs->light_set_param(sun_base, VisualServer::LIGHT_PARAM_SHADOW_MAX_DISTANCE, c.max_distance);
		shadow(sun);
		ASSERT_EQ(split_ends().size(), 1u);
		EXPECT_NEAR(split_ends()[0], c.far, 2e-4 + c.far * 1e-5);
		EXPECT_FLOAT_EQ(float(passes()[0].args[3]), 0);
	}
}

TEST_F(DirectionalShadows, SplitsEndAtTheirOffsetsAndScaleTheBiasBySize) {
	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS, 0.1, 0.2, 0.5);
	shadow(sun);
	std::vector<float> ends = split_ends();
	ASSERT_EQ(ends.size(), 4u);
	const float expected[4] = { 0.5f + 0.1f * 49.5f, 0.5f + 0.2f * 49.5f, 0.5f + 0.5f * 49.5f, 50 };
	std::vector<FakeCall> calls = passes();
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_NEAR(ends[i], expected[i], 1e-3);
		EXPECT_EQ(int(calls[i].args[5]), i);
	}
	EXPECT_FLOAT_EQ(float(calls[0].args[6]), 1);
	for (int i = 1; i < 4; i++) {
		EXPECT_GT(float(calls[i].args[6]), float(calls[i - 1].args[6])); // farther splits are larger
	}
	EXPECT_EQ(fake->calls().count("render_shadow"), 4);

	splits(VisualServer::LightDirectionalShadowMode(3)); // none of the three
	shadow(sun);
	EXPECT_TRUE(passes().empty());
}

TEST_F(DirectionalShadows, MapOfTwoTexelsOrLessRendersNothing) {
	for (int size : { 0, 1, 2 }) {
		fake->scene->directional_shadow_size = size;
		shadow(sun);
		EXPECT_TRUE(passes().empty()) << size;
		EXPECT_EQ(fake->calls().count("render_shadow"), 0);
	}
	fake->scene->directional_shadow_size = 3;
	shadow(sun);
	EXPECT_EQ(passes().size(), 1u);
}

// With blending, split 1 of two covers the whole range: the same box as the
// single split of the orthogonal mode.
TEST_F(DirectionalShadows, BlendedSplitStartsWhereThePreviousOneStarted) {
	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	shadow(sun);
	FakeCall whole = passes()[0];

	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0.3);
	shadow(sun);
	FakeCall unblended = passes()[1];
	vs->light_directional_set_blend_splits(sun_base, true);
	shadow(sun);
	FakeCall blended = passes()[1];

	EXPECT_TRUE(same_matrix(blended.args[1], fake_matrix_from(whole.args[1])));
	EXPECT_EQ(Transform(blended.args[2]), Transform(whole.args[2]));
	EXPECT_FALSE(same_matrix(unblended.args[1], fake_matrix_from(whole.args[1])));
	// Split 0 is the same either way.
	EXPECT_FLOAT_EQ(float(passes()[0].args[6]), 1);
}

// The edges of the box, in light space, are whole texels: radius × 2 / t,
// the radius being that of the sphere around the split's corners, one
// texel wider on each side.
TEST_F(DirectionalShadows, StableBoxEdgesAreWholeTexelsWhereverTheCameraIs) {
	const float t = 1024;
	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	cam_projection.set_perspective(70, 1, 0.5, 10);
	for (float shift : { 0.0f, 0.37f, 1.913f }) {
		SCOPED_TRACE(shift);
		cam_xform = Transform(Basis(), Vector3(shift, 0.5f * shift, -shift));
		Vector3 corners[8];
		ASSERT_TRUE(cam_projection.get_endpoints(cam_xform, corners));
		Vector3 centre;
		for (const Vector3 &c : corners) {
			centre += c / 8;
		}
		float radius = 0;
		for (const Vector3 &c : corners) {
			radius = MAX(radius, centre.distance_to(c));
		}
		float unit = radius * t / (t - 2) * 2 / t;

		shadow(sun);
		ASSERT_EQ(passes().size(), 1u);
		CameraMatrix box = fake_matrix_from(passes()[0].args[1]);
		Transform placed = passes()[0].args[2];
		float half_x = 1 / box.columns[0][0];
		float half_y = 1 / box.columns[1][1];
		float mid_x = placed.basis.get_axis(0).dot(placed.origin);
		float mid_y = placed.basis.get_axis(1).dot(placed.origin);
		for (float edge : { mid_x - half_x, mid_x + half_x, mid_y - half_y, mid_y + half_y }) {
			float texels = edge / unit;
			EXPECT_NEAR(texels, std::round(texels), 2e-3) << edge;
		}
	}
}

TEST_F(DirectionalShadows, OptimizedRangeShrinksToTheCastersInView) {
	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS, 0.5);
	vs->light_directional_set_shadow_depth_range_mode(sun_base, VisualServer::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED);
	shadow(sun);
	std::vector<float> ends = split_ends();
	ASSERT_EQ(ends.size(), 2u);
	EXPECT_NEAR(ends[0], 25.25, 1e-4); // nothing in view: unchanged
	EXPECT_NEAR(ends[1], 50, 1e-4);

	place(cube(), world, Vector3(0, 0, -10.5)); // spans depths 10 to 11
	shadow(sun);
	ends = split_ends();
	ASSERT_EQ(ends.size(), 2u);
	EXPECT_NEAR(ends[0], 10.5, 1e-4);
	EXPECT_NEAR(ends[1], 11, 1e-4);
}

TEST_F(DirectionalShadows, CastersTowardTheLightRaiseTheBox) {
	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	shadow(sun);
	float view_top = box_top(passes()[0]);
	EXPECT_LT(view_top, 40);

	// Far above the view, straight toward the light.
	RID high = place(cube(), world, Vector3(0, 40, -10));
	shadow(sun);
	EXPECT_NEAR(box_top(passes()[0]), 40.5, 1e-3);
	ASSERT_EQ(casters().size(), 1u);
	EXPECT_EQ(casters()[0], std::vector<VSS::Instance *>{ instance(high) });
}

// The casters' near plane keeps the light's own scale.
TEST_F(DirectionalShadows, CasterDepthUsesTheLightBasisAsGiven) {
	splits(VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL);
	RID box = place(cube(), world, Vector3(0, 0, -10));
	for (float scale : { 1.0f, 2.0f }) {
		SCOPED_TRACE(scale);
		Transform scaled = down;
		scaled.basis.scale(Vector3(scale, scale, scale));
		vs->instance_set_transform(sun, scaled);
		shadow(sun);
		EXPECT_FLOAT_EQ(instance(box)->depth, 10 * scale);
		EXPECT_EQ(instance(box)->depth_slice, 0);
		// The box itself stays orthonormal.
		EXPECT_TRUE(near_vectors(Transform(passes()[0].args[2]).basis.get_axis(2), Vector3(0, 1, 0)));
	}
}
