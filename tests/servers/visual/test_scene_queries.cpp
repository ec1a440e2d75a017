#include "servers/visual/scene_fixture.h"

#include "support/error_capture.h"

#include <algorithm>

class SceneQueries : public SceneServer {
protected:
	RID world;

	void SetUp() override {
		SceneServer::SetUp();
		world = vs->scenario_create();
	}

	// A unit cube at p_origin in the world, with p_id attached.
	RID object(const Vector3 &p_origin, ObjectID p_id) {
		RID i = place(cube(), world, p_origin);
		vs->instance_attach_object_instance_id(i, p_id);
		return i;
	}

	static std::vector<ObjectID> sorted(const Vector<ObjectID> &p_ids) {
		std::vector<ObjectID> out;
		for (int i = 0; i < p_ids.size(); i++) {
			out.push_back(p_ids[i]);
		}
		std::sort(out.begin(), out.end());
		return out;
	}
};

TEST_F(SceneQueries, UnknownScenarioReportsAndFindsNothing) {
	RID gone = vs->scenario_create();
	vs->free(gone);
	ErrorCapture capture;
	EXPECT_TRUE(vs->instances_cull_aabb(AABB(Vector3(), Vector3(1, 1, 1)), gone).empty());
	EXPECT_TRUE(vs->instances_cull_convex(Vector<Plane>(), gone).empty());
	const std::string owner = "Condition ' !id_map.has(p_rid.get_data()) ' is true. returned: __null";
	const std::string ours = "Condition ' !scenario ' is true. returned: instances";
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ owner, ours, owner, ours }));
}

TEST_F(SceneQueries, EachVolumeFindsWhatItTouches) {
	object(Vector3(0, 0, 0), 1);
	object(Vector3(5, 0, 0), 2);
	object(Vector3(0, 0, -20), 3);
	Vector<Plane> half_space; // x <= 2.5
	half_space.push_back(Plane(Vector3(1, 0, 0), 2.5));
	Vector<Plane> slab = half_space; // and x >= 2
	slab.push_back(Plane(Vector3(-1, 0, 0), -2));
	struct Case {
		const char *what;
		std::function<Vector<ObjectID>()> query;
		std::vector<ObjectID> ids;
	};
	const Case cases[] = {
		{ "box over two", [&] { return vs->instances_cull_aabb(AABB(Vector3(0, 0, 0), Vector3(5, 1, 1)), world); }, { 1, 2 } },
		// Touching counts: the second cube starts at 4.5.
		{ "box touching", [&] { return vs->instances_cull_aabb(AABB(Vector3(4, 0, 0), Vector3(0.5, 1, 1)), world); }, { 2 } },
		{ "box in empty space", [&] { return vs->instances_cull_aabb(AABB(Vector3(10, 10, 10), Vector3(1, 1, 1)), world); }, {} },
		{ "ray along -z", [&] { return vs->instances_cull_ray(Vector3(0, 0, 5), Vector3(0, 0, -1), world); }, { 1, 3 } },
		{ "ray along +x", [&] { return vs->instances_cull_ray(Vector3(-5, 0, 0), Vector3(1, 0, 0), world); }, { 1, 2 } },
		{ "half space", [&] { return vs->instances_cull_convex(half_space, world); }, { 1, 3 } },
		{ "slab between", [&] { return vs->instances_cull_convex(slab, world); }, {} },
		{ "no planes", [&] { return vs->instances_cull_convex(Vector<Plane>(), world); }, {} },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_EQ(sorted(c.query()), c.ids);
	}
}

TEST_F(SceneQueries, RayReachesTenThousandUnits) {
	object(Vector3(0, 0, -9999), 1); // spans -9999.5 .. -9998.5
	object(Vector3(0, 0, -10001), 2); // wholly beyond
	EXPECT_EQ(sorted(vs->instances_cull_ray(Vector3(), Vector3(0, 0, -1), world)), std::vector<ObjectID>{ 1 });
}

TEST_F(SceneQueries, OnlyInstancesWithAnIdAreReturnedVisibleOrNot) {
	place(cube(), world); // no id
	RID hidden = object(Vector3(), 7);
	vs->instance_set_visible(hidden, false);
	RID lamp = place(light(VisualServer::LIGHT_OMNI, 1), world);
	vs->instance_attach_object_instance_id(lamp, 8);
	// The whole 64-bit id comes back: a cut one would name another object.
	ObjectID wide = (ObjectID(1) << 32) + 5;
	object(Vector3(), wide);
	EXPECT_EQ(sorted(vs->instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(2, 2, 2)), world)), (std::vector<ObjectID>{ 7, 8, wide }));
}

TEST_F(SceneQueries, PendingChangesAreAppliedBeforeTheQuery) {
	RID i = object(Vector3(), 1);
	AABB far_box(Vector3(99, -1, -1), Vector3(2, 2, 2));
	EXPECT_TRUE(vs->instances_cull_aabb(far_box, world).empty());
	vs->instance_set_transform(i, Transform(Basis(), Vector3(100, 0, 0)));
	EXPECT_EQ(sorted(vs->instances_cull_aabb(far_box, world)), std::vector<ObjectID>{ 1 });
	RID other = vs->scenario_create();
	vs->instance_set_scenario(i, other);
	EXPECT_TRUE(vs->instances_cull_aabb(far_box, world).empty());
	EXPECT_EQ(sorted(vs->instances_cull_aabb(far_box, other)), std::vector<ObjectID>{ 1 });
}

TEST_F(SceneQueries, ResultsStopAtTheQueryLimit) {
	RID m = cube();
	for (int k = 0; k < 1100; k++) {
		RID i = place(m, world, Vector3(k % 10, 0, k / 10) * 0.01);
		vs->instance_attach_object_instance_id(i, k + 1);
	}
	Vector<ObjectID> ids = vs->instances_cull_aabb(AABB(Vector3(-1, -1, -1), Vector3(3, 3, 3)), world);
	EXPECT_EQ(ids.size(), 1024);
	std::vector<ObjectID> found = sorted(ids);
	EXPECT_EQ(std::unique(found.begin(), found.end()), found.end());
}
