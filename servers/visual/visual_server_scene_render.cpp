#include "servers/visual/visual_server_scene.h"

#include "core/math/camera_matrix.h"
#include "servers/arvr_server.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_raster.h"

// The per-view pass: cull a scenario against a camera, sort what is seen
// into geometry, lights and probes, set up shadows and hand it all to the
// scene renderer in one call. Also the shadow set-up of each light kind.

typedef VisualServerScene VSS;

// The octree holds Instance pointers; the renderer reads them through the
// base class, which is the first (and only) base, so the pointers agree.
static RasterizerScene::InstanceBase **_as_bases(VSS::Instance **p_list) {
	return reinterpret_cast<RasterizerScene::InstanceBase **>(p_list);
}

static bool _is_geometry(const VSS::Instance *p_instance) {
	return (1 << p_instance->base_type) & VisualServer::INSTANCE_GEOMETRY_MASK;
}

// --- Entry points ---

void VisualServerScene::render_camera(RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas) {
	Camera *camera = camera_owner.getornull(p_camera);
	ERR_FAIL_COND(!camera);

	CameraMatrix camera_matrix;
	bool ortho = false;
	float aspect = p_viewport_size.x / p_viewport_size.y;
	if (camera->type == Camera::PERSPECTIVE) {
		camera_matrix.set_perspective(camera->fov, aspect, camera->near_distance, camera->far_distance, camera->vertical_aspect);
	} else {
		camera_matrix.set_orthogonal(camera->size, aspect, camera->near_distance, camera->far_distance, camera->vertical_aspect);
		ortho = true;
	}
	_render_scene(camera->transform, camera_matrix, ortho, camera->environment, camera->cull_mask, p_scenario, p_shadow_atlas, RID(), -1);
}

// The camera record gives only its depth range, environment and layers;
// where the eye is and how it projects is the interface's business.
void VisualServerScene::render_camera(Ref<ARVRInterface> &p_interface, ARVRInterface::Eyes p_eye, RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas) {
	Camera *camera = camera_owner.getornull(p_camera);
	ERR_FAIL_COND(!camera);
	ERR_FAIL_COND(p_interface.is_null());

	float aspect = p_viewport_size.x / p_viewport_size.y;
	CameraMatrix camera_matrix = p_interface->get_projection_for_eye(p_eye, aspect, camera->near_distance, camera->far_distance);
	ARVRServer *arvr = ARVRServer::get_singleton();
	Transform world_origin = arvr ? arvr->get_world_origin() : Transform();
	Transform cam_transform = p_interface->get_transform_for_eye(p_eye, world_origin);
	_render_scene(cam_transform, camera_matrix, false, camera->environment, camera->cull_mask, p_scenario, p_shadow_atlas, RID(), -1);
}

// Takes no scene pass number: nothing is culled.
void VisualServerScene::render_empty_scene(RID p_scenario, RID p_shadow_atlas) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	if (!scenario) {
		return;
	}
	RID environment = scenario->environment.is_valid() ? scenario->environment : scenario->fallback_environment;
	VisualServerGlobals::scene_render->render_scene(Transform(), CameraMatrix(), true, nullptr, 0, nullptr, 0, nullptr, 0, environment, p_shadow_atlas, scenario->reflection_atlas, RID(), 0);
}

// --- Sorting the cull result ---

// The renderer RIDs of a geometry's reflection probes, in list order.
static void _fill_reflection_probe_instances(const List<VSS::Instance *> &p_paired, Vector<RID> &r_rids) {
	r_rids.resize(p_paired.size());
	int i = 0;
	for (const List<VSS::Instance *>::Element *e = p_paired.front(); e; e = e->next()) {
		r_rids[i++] = static_cast<VSS::InstanceReflectionProbeData *>(e->get()->kind_data)->probe_instance;
	}
}

// GI probes without usable data are left out, so the renderer never
// samples a texture that is not there; the probe marks its geometry dirty
// whenever that changes.
static void _fill_gi_probe_instances(const List<VSS::Instance *> &p_paired, Vector<RID> &r_rids) {
	r_rids.clear();
	for (const List<VSS::Instance *>::Element *e = p_paired.front(); e; e = e->next()) {
		const VSS::InstanceGIProbeData *gi_probe = static_cast<VSS::InstanceGIProbeData *>(e->get()->kind_data);
		if (!gi_probe->invalid) {
			r_rids.push_back(gi_probe->probe_instance);
		}
	}
}

// Rebuilds the renderer RID lists that pairing changed since last drawn.
static void _update_paired_instances(VSS::Instance *p_instance) {
	VSS::InstanceGeometryData *geom = static_cast<VSS::InstanceGeometryData *>(p_instance->kind_data);
	if (geom->lights_dirty) {
		p_instance->light_instances.resize(geom->lights.size());
		int i = 0;
		for (const List<VSS::Instance *>::Element *e = geom->lights.front(); e; e = e->next()) {
			p_instance->light_instances[i++] = static_cast<VSS::InstanceLightData *>(e->get()->kind_data)->light_instance;
		}
		geom->lights_dirty = false;
	}
	if (geom->reflection_probes_dirty) {
		_fill_reflection_probe_instances(geom->reflection_probes, p_instance->reflection_probe_instances);
		geom->reflection_probes_dirty = false;
	}
	if (geom->gi_probes_dirty) {
		_fill_gi_probe_instances(geom->gi_probes, p_instance->gi_probe_instances);
		geom->gi_probes_dirty = false;
	}
}

// depth × 16 / F in float, clamped before converting: a far distance of 0
// or below (no setter checks it) gives inf or NaN here, and NaN counts as
// the nearest slice.
static int _depth_slice(float p_depth, float p_depth_factor) {
	float slice = p_depth * p_depth_factor;
	if (!(slice > 0)) {
		return 0;
	}
	if (slice >= 15) {
		return 15;
	}
	return int(slice);
}

namespace {

// What the filter of one scene pass needs besides the server.
struct ScenePassView {
	uint32_t visible_layers;
	RID shadow_atlas;
	RID reflection_probe; // being rendered; it never sees itself
	Plane depth_plane;
	float depth_factor;
};

} // namespace

static void _keep_light(VSS &p_scene, VSS::Instance *p_instance, const ScenePassView &p_view) {
	VSS::InstanceLightData *light = static_cast<VSS::InstanceLightData *>(p_instance->kind_data);
	if (!p_instance->visible || p_scene.light_cull_count >= VSS::MAX_CULLED_LIGHTS || light->geometries.empty()) {
		return;
	}
	p_scene.light_cull_buffer[p_scene.light_cull_count] = p_instance;
	p_scene.light_instance_cull_buffer[p_scene.light_cull_count] = light->light_instance;
	if (p_view.shadow_atlas.is_valid() && VisualServerGlobals::storage->light_has_shadow(p_instance->base)) {
		VisualServerGlobals::scene_render->light_instance_mark_visible(light->light_instance);
	}
	p_scene.light_cull_count++;
}

static void _keep_reflection_probe(VSS &p_scene, VSS::Instance *p_instance, const ScenePassView &p_view) {
	VSS::InstanceReflectionProbeData *probe = static_cast<VSS::InstanceReflectionProbeData *>(p_instance->kind_data);
	if (!p_instance->visible || p_scene.reflection_probe_cull_count >= VSS::MAX_CULLED_REFLECTION_PROBES || probe->probe_instance == p_view.reflection_probe || probe->geometries.empty()) {
		return;
	}
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	if (probe->reflection_dirty || scene_render->reflection_probe_instance_needs_redraw(probe->probe_instance)) {
		if (!probe->render_link.in_list()) {
			probe->render_step = 0;
			p_scene.reflection_probes_to_render.add_last(&probe->render_link);
		}
		probe->reflection_dirty = false;
	}
	if (scene_render->reflection_probe_instance_has_reflection(probe->probe_instance)) {
		p_scene.reflection_probe_cull_buffer[p_scene.reflection_probe_cull_count++] = probe->probe_instance;
	}
}

static void _keep_geometry(VSS::Instance *p_instance, const ScenePassView &p_view) {
	if (p_instance->base_type == VisualServer::INSTANCE_PARTICLES) {
		VisualServerGlobals::storage->particles_request_process(p_instance->base);
		VisualServerRaster::changes++; // particles move on their own: draw again
	}
	_update_paired_instances(p_instance);
	p_instance->depth = p_view.depth_plane.distance_to(p_instance->transform.origin);
	p_instance->depth_slice = _depth_slice(p_instance->depth, p_view.depth_factor);
}

// Whether the pass draws p_instance; lights and probes are listed on the
// way and never drawn themselves.
static bool _classify(VSS &p_scene, VSS::Instance *p_instance, const ScenePassView &p_view) {
	if ((p_instance->layer_mask & p_view.visible_layers) == 0) {
		return false;
	}
	switch (p_instance->base_type) {
		case VisualServer::INSTANCE_LIGHT:
			_keep_light(p_scene, p_instance, p_view);
			return false;
		case VisualServer::INSTANCE_REFLECTION_PROBE:
			_keep_reflection_probe(p_scene, p_instance, p_view);
			return false;
		case VisualServer::INSTANCE_GI_PROBE: {
			VSS::InstanceGIProbeData *gi_probe = static_cast<VSS::InstanceGIProbeData *>(p_instance->kind_data);
			if (p_instance->visible && !gi_probe->update_link.in_list()) {
				p_scene.gi_probes_to_update.add(&gi_probe->update_link);
			}
			return false;
		}
		default:
			break;
	}
	if (!_is_geometry(p_instance) || !p_instance->visible || p_instance->cast_shadows == VisualServer::SHADOW_CASTING_SETTING_SHADOWS_ONLY) {
		return false;
	}
	_keep_geometry(p_instance, p_view);
	return true;
}

// Filters instance_cull_buffer in place: the drawn geometry ends up at the
// front, in no particular order. Returns its count.
static int _filter_cull_result(VSS &p_scene, int p_count, const ScenePassView &p_view) {
	int i = 0;
	while (i < p_count) {
		VSS::Instance *instance = p_scene.instance_cull_buffer[i];
		if (_classify(p_scene, instance, p_view)) {
			instance->last_scene_pass = p_scene.scene_pass;
			i++;
			continue;
		}
		SWAP(p_scene.instance_cull_buffer[i], p_scene.instance_cull_buffer[p_count - 1]);
		p_count--;
		instance->last_scene_pass = 0;
	}
	return p_count;
}

// --- Lights of the pass ---

// The share of the screen that an omni or spot light's reach spans, from
// which the renderer sizes its shadow atlas slot.
static float _light_coverage(const VSS::Instance *p_light, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal) {
	float zn = p_cam_projection.get_z_near();
	Vector3 c0 = p_cam_transform.basis.get_axis(0);
	Vector3 c2 = p_cam_transform.basis.get_axis(2);
	Plane near_plane(-c2, -c2.dot(p_cam_transform.origin - c2 * zn));
	float vp_w, vp_h;
	p_cam_projection.get_viewport_size(vp_w, vp_h);

	RasterizerStorage *storage = VisualServerGlobals::storage;
	Vector3 points[2];
	switch (storage->light_get_type(p_light->base)) {
		case VisualServer::LIGHT_OMNI: {
			float radius = storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_RANGE);
			points[0] = p_light->transform.origin;
			points[1] = points[0] + c0 * radius;
		} break;
		case VisualServer::LIGHT_SPOT: {
			float radius = storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_RANGE);
			float angle = Math::deg2rad(storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_SPOT_ANGLE));
			float w = radius * Math::sin(angle);
			float d = radius * Math::cos(angle);
			points[0] = p_light->transform.origin - p_light->transform.basis.get_axis(2).normalized() * d;
			points[1] = points[0] + c0 * w;
		} break;
		default:
			ERR_PRINT("Invalid Light Type");
			return 0;
	}
	if (!p_cam_orthogonal) {
		Transform to_camera = p_cam_transform.affine_inverse();
		for (Vector3 &point : points) {
			// A point behind the near plane is first pulled onto it along the
			// camera's axis, so that the projection below finds it.
			if (near_plane.distance_to(point) < 0) {
				Vector3 local = to_camera.xform(point);
				local.z = -zn;
				point = p_cam_transform.xform(local);
			}
			Vector3 hit;
			if (near_plane.intersects_segment(p_cam_transform.origin, point, &hit)) {
				point = hit;
			}
		}
	}
	return 2 * points[0].distance_to(points[1]) / (vp_w + vp_h);
}

// Lists the directional lights after the omni and spot ones and renders
// the shadows of those that have them. Returns how many were listed.
static int _add_directional_lights(VSS &p_scene, VSS::Scenario *p_scenario, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas) {
	Vector<VSS::Instance *> shadowed;
	shadowed.resize(p_scenario->directional_lights.size());
	int shadowed_count = 0;
	int count = 0;
	for (const List<VSS::Instance *>::Element *e = p_scenario->directional_lights.front(); e; e = e->next()) {
		if (p_scene.light_cull_count + count >= VSS::MAX_CULLED_LIGHTS) {
			break;
		}
		VSS::Instance *instance = e->get();
		if (!instance->visible || !instance->kind_data) {
			continue;
		}
		if (p_shadow_atlas.is_valid() && VisualServerGlobals::storage->light_has_shadow(instance->base)) {
			shadowed[shadowed_count++] = instance;
		}
		p_scene.light_instance_cull_buffer[p_scene.light_cull_count + count++] = static_cast<VSS::InstanceLightData *>(instance->kind_data)->light_instance;
	}

	VisualServerGlobals::scene_render->set_directional_shadow_count(shadowed_count);
	for (int i = 0; i < shadowed_count; i++) {
		p_scene._light_instance_update_shadow(shadowed[i], p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, p_scenario);
	}
	return count;
}

// Omni and spot shadows are redrawn only when the atlas asks for it: when
// the light just got a slot or its shadow version moved on.
static void _update_light_shadows(VSS &p_scene, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, VSS::Scenario *p_scenario) {
	for (int i = 0; i < p_scene.light_cull_count; i++) {
		VSS::Instance *instance = p_scene.light_cull_buffer[i];
		if (!VisualServerGlobals::storage->light_has_shadow(instance->base)) {
			continue;
		}
		float coverage = _light_coverage(instance, p_cam_transform, p_cam_projection, p_cam_orthogonal);
		VSS::InstanceLightData *light = static_cast<VSS::InstanceLightData *>(instance->kind_data);
		if (light->shadow_dirty) {
			light->shadow_version++;
			light->shadow_dirty = false;
		}
		if (VisualServerGlobals::scene_render->shadow_atlas_update_light(p_shadow_atlas, light->light_instance, coverage, light->shadow_version)) {
			p_scene._light_instance_update_shadow(instance, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, p_scenario);
		}
	}
}

// --- The pass ---

// A scenario that is not there was reported by its owner; there is nothing
// to draw then.
void VisualServerScene::_render_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	if (!scenario) {
		return;
	}
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	scene_pass++;
	scene_render->set_scene_pass(scene_pass);

	Vector<Plane> planes = p_cam_projection.get_projection_planes(p_cam_transform);
	ScenePassView view;
	view.visible_layers = p_visible_layers;
	view.shadow_atlas = p_shadow_atlas;
	view.reflection_probe = p_reflection_probe;
	Vector3 forward = -p_cam_transform.basis.get_axis(2).normalized();
	view.depth_plane = Plane(forward, forward.dot(p_cam_transform.origin));
	view.depth_factor = 16.0f / p_cam_projection.get_z_far();

	int count = scenario->octree.cull_convex(planes, instance_cull_buffer, MAX_CULLED_INSTANCES, 0xFFFFFFFF);
	light_cull_count = 0;
	reflection_probe_cull_count = 0;
	count = _filter_cull_result(*this, count, view);

	int directional_count = _add_directional_lights(*this, scenario, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas);
	if (p_shadow_atlas.is_valid()) {
		_update_light_shadows(*this, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas, scenario);
	}

	RID environment = p_force_environment;
	if (!environment.is_valid()) {
		environment = scenario->environment.is_valid() ? scenario->environment : scenario->fallback_environment;
	}
	scene_render->render_scene(p_cam_transform, p_cam_projection, p_cam_orthogonal, _as_bases(instance_cull_buffer), count, light_instance_cull_buffer, light_cull_count + directional_count, reflection_probe_cull_buffer, reflection_probe_cull_count, environment, p_shadow_atlas, scenario->reflection_atlas, p_reflection_probe, p_reflection_probe_pass);
}

// --- Shadow set-up ---

// Cube faces: the direction each face looks along, and its up.
static const Vector3 view_normals[6] = {
	Vector3(-1, 0, 0),
	Vector3(1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, 1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
};
static const Vector3 view_up[6] = {
	Vector3(0, -1, 0),
	Vector3(0, -1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, 1),
	Vector3(0, -1, 0),
	Vector3(0, -1, 0),
};

// Keeps the visible geometry that can cast in shadow_cull_buffer and gives
// each its distance from the pass's near plane. Returns the kept count.
static int _filter_casters(VSS::Instance **p_buffer, int p_count, const Plane &p_near_plane) {
	int j = 0;
	while (j < p_count) {
		VSS::Instance *instance = p_buffer[j];
		VSS::InstanceGeometryData *geom = static_cast<VSS::InstanceGeometryData *>(instance->kind_data);
		if (!instance->visible || !_is_geometry(instance) || !geom || !geom->can_cast_shadows) {
			SWAP(p_buffer[j], p_buffer[p_count - 1]);
			p_count--;
			continue;
		}
		instance->depth_slice = 0;
		instance->depth = p_near_plane.distance_to(instance->transform.origin);
		j++;
	}
	return p_count;
}

static int _cull_casters(VSS &p_scene, VSS::Scenario *p_scenario, const Vector<Plane> &p_planes, const Plane &p_near_plane) {
	int count = p_scenario->octree.cull_convex(p_planes, p_scene.shadow_cull_buffer, VSS::MAX_CULLED_INSTANCES, VisualServer::INSTANCE_GEOMETRY_MASK);
	return _filter_casters(p_scene.shadow_cull_buffer, count, p_near_plane);
}

// The projection of a box on a plane's normal: its lowest and highest
// signed distance.
static void _project_aabb(const AABB &p_aabb, const Plane &p_plane, float &r_min, float &r_max) {
	Vector3 half_extents = p_aabb.size * 0.5;
	Vector3 centre = p_aabb.position + half_extents;
	float r = p_plane.normal.abs().dot(half_extents);
	float dist = p_plane.normal.dot(centre) - p_plane.d;
	r_min = dist - r;
	r_max = dist + r;
}

namespace {

// The per-light constants of a directional light's splits.
struct DirectionalSplits {
	int count = 0;
	float distances[5] = {};
	bool blend = false;
	bool stable = true;
	float texture_size = 0;
};

} // namespace

// Narrows [r_min, r_max] to the depths at which casters are in view.
static void _optimize_directional_range(VSS &p_scene, VSS::Scenario *p_scenario, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, float &r_min, float &r_max) {
	Vector<Plane> planes = p_cam_projection.get_projection_planes(p_cam_transform);
	int count = p_scenario->octree.cull_convex(planes, p_scene.shadow_cull_buffer, VSS::MAX_CULLED_INSTANCES, VisualServer::INSTANCE_GEOMETRY_MASK);
	Vector3 normal = -p_cam_transform.basis.get_axis(2);
	Plane base(normal, normal.dot(p_cam_transform.origin));
	float lo = 1e20;
	float hi = -1e20;
	bool found = false;
	for (int i = 0; i < count; i++) {
		VSS::Instance *instance = p_scene.shadow_cull_buffer[i];
		VSS::InstanceGeometryData *geom = static_cast<VSS::InstanceGeometryData *>(instance->kind_data);
		if (!instance->visible || !_is_geometry(instance) || !geom || !geom->can_cast_shadows) {
			continue;
		}
		float min, max;
		_project_aabb(instance->world_aabb, base, min, max);
		lo = MIN(lo, min);
		hi = MAX(hi, max);
		found = true;
	}
	if (found) {
		r_min = MAX(r_min, lo);
		r_max = MIN(r_max, hi);
	}
}

// Counts the splits and places their distances; false when the light
// renders no directional pass.
static bool _setup_directional_splits(VSS &p_scene, VSS::Instance *p_light, VSS::Scenario *p_scenario, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, DirectionalSplits &r_splits) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	float max_distance = p_cam_projection.get_z_far();
	float shadow_max = storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_SHADOW_MAX_DISTANCE);
	if (!p_cam_orthogonal && shadow_max > 0) {
		max_distance = MIN(shadow_max, max_distance);
	}
	max_distance = MAX(max_distance, p_cam_projection.get_z_near() + 0.001);
	float min_distance = MIN(p_cam_projection.get_z_near(), max_distance);

	r_splits.stable = storage->light_directional_get_shadow_depth_range_mode(p_light->base) != VisualServer::LIGHT_DIRECTIONAL_SHADOW_DEPTH_RANGE_OPTIMIZED;
	if (!r_splits.stable) {
		_optimize_directional_range(p_scene, p_scenario, p_cam_transform, p_cam_projection, min_distance, max_distance);
	}
	float range = max_distance - min_distance;

	switch (storage->light_directional_get_shadow_mode(p_light->base)) {
		case VisualServer::LIGHT_DIRECTIONAL_SHADOW_ORTHOGONAL:
			r_splits.count = 1;
			break;
		case VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS:
			r_splits.count = 2;
			break;
		case VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS:
			r_splits.count = 4;
			break;
		default:
			return false;
	}
	static const VisualServer::LightParam offsets[3] = { VisualServer::LIGHT_PARAM_SHADOW_SPLIT_1_OFFSET, VisualServer::LIGHT_PARAM_SHADOW_SPLIT_2_OFFSET, VisualServer::LIGHT_PARAM_SHADOW_SPLIT_3_OFFSET };
	r_splits.distances[0] = min_distance;
	for (int k = 1; k < r_splits.count; k++) {
		r_splits.distances[k] = min_distance + storage->light_get_param(p_light->base, offsets[k - 1]) * range;
	}
	r_splits.distances[r_splits.count] = max_distance;

	RID light_instance = static_cast<VSS::InstanceLightData *>(p_light->kind_data)->light_instance;
	r_splits.texture_size = VisualServerGlobals::scene_render->get_directional_light_shadow_size(light_instance);
	r_splits.blend = storage->light_directional_get_blend_splits(p_light->base);
	// The box is widened by t / (t − 2): a map of two texels or less has no
	// room for a split.
	return r_splits.texture_size > 2;
}

// The camera of one split: the view's own projection between the split's
// distances.
static CameraMatrix _split_camera(const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, float p_near, float p_far) {
	CameraMatrix split_camera;
	float aspect = p_cam_projection.get_aspect();
	if (p_cam_orthogonal) {
		float w, h;
		p_cam_projection.get_viewport_size(w, h);
		split_camera.set_orthogonal(w, aspect, p_near, p_far, false);
	} else {
		// get_fov is the horizontal angle; it is taken as the vertical one.
		split_camera.set_perspective(p_cam_projection.get_fov(), aspect, p_near, p_far, false);
	}
	return split_camera;
}

namespace {

// A split's slice of the view in light space: the extents of its corners
// along the light's axes, and of their bounding sphere.
struct SplitBox {
	Vector3 x, y, z;
	float x_min, x_max, y_min, y_max, z_min, z_max;
	float x_min_cam, x_max_cam, y_min_cam, y_max_cam, z_min_cam;
	float radius;
};

} // namespace

static SplitBox _fit_split_box(const Transform &p_light_xform, const Vector3 *p_corners, float p_texture_size, bool p_stable) {
	SplitBox box;
	box.x = p_light_xform.basis.get_axis(0).normalized();
	box.y = p_light_xform.basis.get_axis(1).normalized();
	box.z = p_light_xform.basis.get_axis(2).normalized();
	box.x_min = box.x_max = box.x.dot(p_corners[0]);
	box.y_min = box.y_max = box.y.dot(p_corners[0]);
	box.z_min = box.z_max = box.z.dot(p_corners[0]);
	Vector3 centre;
	for (int j = 0; j < 8; j++) {
		box.x_min = MIN(box.x_min, box.x.dot(p_corners[j]));
		box.x_max = MAX(box.x_max, box.x.dot(p_corners[j]));
		box.y_min = MIN(box.y_min, box.y.dot(p_corners[j]));
		box.y_max = MAX(box.y_max, box.y.dot(p_corners[j]));
		box.z_min = MIN(box.z_min, box.z.dot(p_corners[j]));
		box.z_max = MAX(box.z_max, box.z.dot(p_corners[j]));
		centre += p_corners[j];
	}
	centre *= 0.125;
	box.radius = 0;
	for (int j = 0; j < 8; j++) {
		box.radius = MAX(box.radius, centre.distance_to(p_corners[j]));
	}
	float t = p_texture_size;
	box.radius *= t / (t - 2); // one texel more on each side

	box.x_max_cam = box.x.dot(centre) + box.radius;
	box.x_min_cam = box.x.dot(centre) - box.radius;
	box.y_max_cam = box.y.dot(centre) + box.radius;
	box.y_min_cam = box.y.dot(centre) - box.radius;
	box.z_min_cam = box.z.dot(centre) - box.radius;
	if (p_stable) {
		// Whole texels in light space: the shadow does not crawl as the
		// camera moves.
		float unit = box.radius * 2 / t;
		box.x_max_cam = Math::stepify(box.x_max_cam, unit);
		box.x_min_cam = Math::stepify(box.x_min_cam, unit);
		box.y_max_cam = Math::stepify(box.y_max_cam, unit);
		box.y_min_cam = Math::stepify(box.y_min_cam, unit);
	}
	return box;
}

// Renders the casters of one split's box.
static void _render_directional_split(VSS &p_scene, VSS::Instance *p_light, VSS::Scenario *p_scenario, RID p_shadow_atlas, int p_split, float p_split_far, SplitBox &p_box, float p_bias_scale) {
	// The side toward the light reaches far out, so that casters anywhere
	// between the light and the view are caught.
	Vector<Plane> planes;
	planes.push_back(Plane(p_box.x, p_box.x_max));
	planes.push_back(Plane(-p_box.x, -p_box.x_min));
	planes.push_back(Plane(p_box.y, p_box.y_max));
	planes.push_back(Plane(-p_box.y, -p_box.y_min));
	planes.push_back(Plane(p_box.z, p_box.z_max + 1000000));
	planes.push_back(Plane(-p_box.z, -p_box.z_min));
	Vector3 near_normal = -p_light->transform.basis.get_axis(2);
	int count = _cull_casters(p_scene, p_scenario, planes, Plane(near_normal, near_normal.dot(p_light->transform.origin)));
	Plane light_axis(p_box.z, 0);
	for (int j = 0; j < count; j++) {
		float min, max;
		_project_aabb(p_scene.shadow_cull_buffer[j]->world_aabb, light_axis, min, max);
		p_box.z_max = MAX(p_box.z_max, max);
	}

	float half_x = (p_box.x_max_cam - p_box.x_min_cam) * 0.5;
	float half_y = (p_box.y_max_cam - p_box.y_min_cam) * 0.5;
	CameraMatrix ortho_camera;
	ortho_camera.set_orthogonal(-half_x, half_x, -half_y, half_y, 0, p_box.z_max - p_box.z_min_cam);
	Transform ortho_transform;
	ortho_transform.basis = p_light->transform.orthonormalized().basis;
	ortho_transform.origin = p_box.x * (p_box.x_min_cam + half_x) + p_box.y * (p_box.y_min_cam + half_y) + p_box.z * p_box.z_max;

	RID light_instance = static_cast<VSS::InstanceLightData *>(p_light->kind_data)->light_instance;
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	scene_render->light_instance_set_shadow_transform(light_instance, ortho_camera, ortho_transform, 0, p_split_far, p_split, p_bias_scale);
	scene_render->render_shadow(light_instance, p_shadow_atlas, p_split, _as_bases(p_scene.shadow_cull_buffer), count);
}

static void _update_directional_shadow(VSS &p_scene, VSS::Instance *p_light, VSS::Scenario *p_scenario, const Transform &p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas) {
	DirectionalSplits splits;
	if (!_setup_directional_splits(p_scene, p_light, p_scenario, p_cam_transform, p_cam_projection, p_cam_orthogonal, splits)) {
		return;
	}
	Transform light_xform = p_light->transform.orthonormalized();
	float first_radius = 0;
	for (int i = 0; i < splits.count; i++) {
		float near = (i > 0 && splits.blend) ? splits.distances[i - 1] : splits.distances[i];
		CameraMatrix split_camera = _split_camera(p_cam_projection, p_cam_orthogonal, near, splits.distances[i + 1]);
		Vector3 corners[8];
		bool res = split_camera.get_endpoints(p_cam_transform, corners);
		ERR_CONTINUE(!res);

		SplitBox box = _fit_split_box(light_xform, corners, splits.texture_size, splits.stable);
		float bias_scale = 1;
		if (i == 0) {
			first_radius = box.radius;
		} else {
			bias_scale = box.radius / first_radius;
		}
		_render_directional_split(p_scene, p_light, p_scenario, p_shadow_atlas, i, splits.distances[i + 1], box, bias_scale);
	}
}

// Two halves, back to back along the light's z axis, each culled with five
// planes at the light's range: its back and four slanted sides.
static void _update_omni_paraboloid_shadow(VSS &p_scene, VSS::Instance *p_light, VSS::Scenario *p_scenario, RID p_shadow_atlas) {
	RID light_instance = static_cast<VSS::InstanceLightData *>(p_light->kind_data)->light_instance;
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	for (int i = 0; i < 2; i++) {
		float radius = VisualServerGlobals::storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_RANGE);
		float z = i == 0 ? -1 : 1;
		const Vector3 normals[5] = {
			Vector3(0, 0, z),
			Vector3(1, 0, z).normalized(),
			Vector3(-1, 0, z).normalized(),
			Vector3(0, 1, z).normalized(),
			Vector3(0, -1, z).normalized(),
		};
		Vector<Plane> planes;
		for (const Vector3 &normal : normals) {
			planes.push_back(p_light->transform.xform(Plane(normal, radius)));
		}
		Vector3 near_normal = p_light->transform.basis.get_axis(2) * z;
		int count = _cull_casters(p_scene, p_scenario, planes, Plane(near_normal, near_normal.dot(p_light->transform.origin)));
		scene_render->light_instance_set_shadow_transform(light_instance, CameraMatrix(), p_light->transform, radius, 0, i, 1.0);
		scene_render->render_shadow(light_instance, p_shadow_atlas, i, _as_bases(p_scene.shadow_cull_buffer), count);
	}
}

// Six 90° faces, then the plain light transform once more for the
// renderer's own use of the cube.
static void _update_omni_cube_shadow(VSS &p_scene, VSS::Instance *p_light, VSS::Scenario *p_scenario, RID p_shadow_atlas) {
	RID light_instance = static_cast<VSS::InstanceLightData *>(p_light->kind_data)->light_instance;
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	float radius = VisualServerGlobals::storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_RANGE);
	CameraMatrix face_projection;
	face_projection.set_perspective(90, 1, 0.01, radius, false);
	for (int i = 0; i < 6; i++) {
		Transform face_transform = p_light->transform * Transform().looking_at(view_normals[i], view_up[i]);
		Vector<Plane> planes = face_projection.get_projection_planes(face_transform);
		Vector3 near_normal = -face_transform.basis.get_axis(2);
		int count = _cull_casters(p_scene, p_scenario, planes, Plane(near_normal, near_normal.dot(face_transform.origin)));
		scene_render->light_instance_set_shadow_transform(light_instance, face_projection, face_transform, radius, 0, i, 1.0);
		scene_render->render_shadow(light_instance, p_shadow_atlas, i, _as_bases(p_scene.shadow_cull_buffer), count);
	}
	scene_render->light_instance_set_shadow_transform(light_instance, CameraMatrix(), p_light->transform, radius, 0, 0, 1.0);
}

static void _update_spot_shadow(VSS &p_scene, VSS::Instance *p_light, VSS::Scenario *p_scenario, RID p_shadow_atlas) {
	RID light_instance = static_cast<VSS::InstanceLightData *>(p_light->kind_data)->light_instance;
	RasterizerStorage *storage = VisualServerGlobals::storage;
	float radius = storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_RANGE);
	float angle = storage->light_get_param(p_light->base, VisualServer::LIGHT_PARAM_SPOT_ANGLE);
	CameraMatrix projection;
	projection.set_perspective(angle * 2, 1, 0.01, radius, false);
	Vector<Plane> planes = projection.get_projection_planes(p_light->transform);
	Vector3 near_normal = -p_light->transform.basis.get_axis(2);
	int count = _cull_casters(p_scene, p_scenario, planes, Plane(near_normal, near_normal.dot(p_light->transform.origin)));
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	scene_render->light_instance_set_shadow_transform(light_instance, projection, p_light->transform, radius, 0, 0, 1.0);
	scene_render->render_shadow(light_instance, p_shadow_atlas, 0, _as_bases(p_scene.shadow_cull_buffer), count);
}

void VisualServerScene::_light_instance_update_shadow(Instance *p_instance, const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_shadow_atlas, Scenario *p_scenario) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	switch (storage->light_get_type(p_instance->base)) {
		case VisualServer::LIGHT_DIRECTIONAL:
			_update_directional_shadow(*this, p_instance, p_scenario, p_cam_transform, p_cam_projection, p_cam_orthogonal, p_shadow_atlas);
			break;
		case VisualServer::LIGHT_OMNI:
			switch (storage->light_omni_get_shadow_mode(p_instance->base)) {
				case VisualServer::LIGHT_OMNI_SHADOW_DUAL_PARABOLOID:
					_update_omni_paraboloid_shadow(*this, p_instance, p_scenario, p_shadow_atlas);
					break;
				case VisualServer::LIGHT_OMNI_SHADOW_CUBE:
					_update_omni_cube_shadow(*this, p_instance, p_scenario, p_shadow_atlas);
					break;
				default:
					break;
			}
			break;
		case VisualServer::LIGHT_SPOT:
			_update_spot_shadow(*this, p_instance, p_scenario, p_shadow_atlas);
			break;
		default:
			break;
	}
}
