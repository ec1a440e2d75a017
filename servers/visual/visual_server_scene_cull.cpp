#include "servers/visual/visual_server_scene.h"

// The spatial queries: what a box, a ray or a convex volume meets in a
// scenario, answered with the object ids clients attached.

// Results beyond this many are dropped.
static const int CULL_QUERY_MAX = 1024;

// The ray is a segment this long.
static const float CULL_RAY_LENGTH = 10000;

// An unknown scenario, the null one included, finds nothing.
Vector<ObjectID> VisualServerScene::instances_cull_aabb(const AABB &p_aabb, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.getornull(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	update_dirty_instances();

	Instance *cull[CULL_QUERY_MAX];
	int count = scenario->octree.cull_aabb(p_aabb, cull, CULL_QUERY_MAX, nullptr, 0xFFFFFFFF);
	return _cull_result_ids(cull, count);
}

Vector<ObjectID> VisualServerScene::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_dir, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.getornull(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	update_dirty_instances();

	Instance *cull[CULL_QUERY_MAX];
	int count = scenario->octree.cull_segment(p_from, p_from + p_dir * CULL_RAY_LENGTH, cull, CULL_QUERY_MAX, nullptr, 0xFFFFFFFF);
	return _cull_result_ids(cull, count);
}

Vector<ObjectID> VisualServerScene::instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.getornull(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	update_dirty_instances();

	Instance *cull[CULL_QUERY_MAX];
	int count = scenario->octree.cull_convex(p_convex, cull, CULL_QUERY_MAX, 0xFFFFFFFF);
	return _cull_result_ids(cull, count);
}

// In the octree's walk order; instances without an object id are left out.
Vector<ObjectID> VisualServerScene::_cull_result_ids(Instance **p_result, int p_count) {
	Vector<ObjectID> instances;
	for (int i = 0; i < p_count; i++) {
		Instance *instance = p_result[i];
		ERR_CONTINUE(!instance);
		if (instance->object_id == 0) {
			continue;
		}
		instances.push_back(instance->object_id);
	}
	return instances;
}
