#include "servers/visual/visual_server_scene.h"

#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_globals.h"

VisualServerScene *VisualServerScene::singleton = nullptr;

VisualServerScene::Instance::~Instance() {
	if (kind_data) {
		memdelete(kind_data);
	}
	if (custom_aabb) {
		memdelete(custom_aabb);
	}
}

bool VisualServerScene::InstanceGIProbeData::LightCache::operator==(const LightCache &p_other) const {
	return type == p_other.type && transform == p_other.transform && color == p_other.color && energy == p_other.energy && radius == p_other.radius && attenuation == p_other.attenuation && spot_angle == p_other.spot_angle && spot_attenuation == p_other.spot_attenuation && visible == p_other.visible;
}

// --- Cameras ---

RID VisualServerScene::camera_create() {
	Camera *camera = memnew(Camera);
	return camera_owner.create_rid(camera);
}

void VisualServerScene::camera_set_perspective(RID p_camera, float p_fovy_degrees, float p_z_near, float p_z_far) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->type = Camera::PERSPECTIVE;
	camera->fov = p_fovy_degrees;
	camera->near_distance = p_z_near;
	camera->far_distance = p_z_far;
}

void VisualServerScene::camera_set_orthogonal(RID p_camera, float p_size, float p_z_near, float p_z_far) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->type = Camera::ORTHOGONAL;
	camera->size = p_size;
	camera->near_distance = p_z_near;
	camera->far_distance = p_z_far;
}

void VisualServerScene::camera_set_transform(RID p_camera, const Transform &p_transform) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->transform = p_transform.orthonormalized();
}

void VisualServerScene::camera_set_cull_mask(RID p_camera, uint32_t p_layers) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->cull_mask = p_layers;
}

void VisualServerScene::camera_set_environment(RID p_camera, RID p_env) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->environment = p_env;
}

void VisualServerScene::camera_set_use_vertical_aspect(RID p_camera, bool p_enable) {
	Camera *camera = camera_owner.get(p_camera);
	ERR_FAIL_COND(!camera);
	camera->vertical_aspect = p_enable;
}

// --- Scenarios ---

RID VisualServerScene::scenario_create() {
	Scenario *scenario = memnew(Scenario);
	RID rid = scenario_owner.create_rid(scenario);
	scenario->self = rid;
	scenario->octree.set_pair_callback(_instance_pair, this);
	scenario->octree.set_unpair_callback(_instance_unpair, this);

	RasterizerScene *render = VisualServerGlobals::scene_render;
	scenario->probe_shadow_atlas = render->shadow_atlas_create();
	render->shadow_atlas_set_size(scenario->probe_shadow_atlas, 1024);
	render->shadow_atlas_set_quadrant_subdivision(scenario->probe_shadow_atlas, 0, 4);
	render->shadow_atlas_set_quadrant_subdivision(scenario->probe_shadow_atlas, 1, 4);
	render->shadow_atlas_set_quadrant_subdivision(scenario->probe_shadow_atlas, 2, 4);
	render->shadow_atlas_set_quadrant_subdivision(scenario->probe_shadow_atlas, 3, 8);
	scenario->reflection_atlas = render->reflection_atlas_create();
	return rid;
}

void VisualServerScene::scenario_set_debug(RID p_scenario, VisualServer::ScenarioDebugMode p_debug_mode) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->debug = p_debug_mode;
}

void VisualServerScene::scenario_set_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->environment = p_environment;
}

void VisualServerScene::scenario_set_fallback_environment(RID p_scenario, RID p_environment) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	scenario->fallback_environment = p_environment;
}

void VisualServerScene::scenario_set_reflection_atlas_size(RID p_scenario, int p_size, int p_subdiv) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	VisualServerGlobals::scene_render->reflection_atlas_set_size(scenario->reflection_atlas, p_size);
	VisualServerGlobals::scene_render->reflection_atlas_set_subdivision(scenario->reflection_atlas, p_subdiv);
}

// --- Freeing ---

bool VisualServerScene::free(RID p_rid) {
	if (!p_rid.is_valid()) {
		return false;
	}
	if (camera_owner.owns_rid(p_rid)) {
		Camera *camera = camera_owner.getornull(p_rid);
		camera_owner.release_rid(p_rid);
		memdelete(camera);
		return true;
	}
	if (scenario_owner.owns_rid(p_rid)) {
		Scenario *scenario = scenario_owner.getornull(p_rid);
		// Leaving unpairs each instance, so nothing points into the octree.
		while (scenario->instances.first()) {
			instance_set_scenario(scenario->instances.first()->self()->self, RID());
		}
		VisualServerGlobals::scene_render->free(scenario->probe_shadow_atlas);
		VisualServerGlobals::scene_render->free(scenario->reflection_atlas);
		scenario_owner.release_rid(p_rid);
		memdelete(scenario);
		return true;
	}
	if (instance_owner.owns_rid(p_rid)) {
		_free_instance(instance_owner.getornull(p_rid));
		return true;
	}
	return false;
}

// --- Rendering ---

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

void VisualServerScene::render_camera(Ref<ARVRInterface> &p_interface, ARVRInterface::Eyes p_eye, RID p_camera, RID p_scenario, Size2 p_viewport_size, RID p_shadow_atlas) {
	Camera *camera = camera_owner.getornull(p_camera);
	ERR_FAIL_COND(!camera);

	float aspect = p_viewport_size.x / p_viewport_size.y;
	CameraMatrix camera_matrix = p_interface->get_projection_for_eye(p_eye, aspect, camera->near_distance, camera->far_distance);
	Transform world_origin = ARVRServer::get_singleton() ? ARVRServer::get_singleton()->get_world_origin() : Transform();
	Transform cam_transform = p_interface->get_transform_for_eye(p_eye, world_origin);
	_render_scene(cam_transform, camera_matrix, false, camera->environment, camera->cull_mask, p_scenario, p_shadow_atlas, RID(), -1);
}

// The camera pass does not cull the octree yet: it draws the environment
// alone, as for an empty scenario.
void VisualServerScene::_render_scene(const Transform p_cam_transform, const CameraMatrix &p_cam_projection, bool p_cam_orthogonal, RID p_force_environment, uint32_t p_visible_layers, RID p_scenario, RID p_shadow_atlas, RID p_reflection_probe, int p_reflection_probe_pass) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	if (!scenario) {
		return;
	}
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	scene_pass++;
	scene_render->set_scene_pass(scene_pass);
	scene_render->set_directional_shadow_count(0);

	RID environment = p_force_environment;
	if (!environment.is_valid()) {
		environment = scenario->environment.is_valid() ? scenario->environment : scenario->fallback_environment;
	}
	scene_render->render_scene(p_cam_transform, p_cam_projection, p_cam_orthogonal, nullptr, 0, nullptr, 0, nullptr, 0, environment, p_shadow_atlas, scenario->reflection_atlas, p_reflection_probe, p_reflection_probe_pass);
}

void VisualServerScene::render_empty_scene(RID p_scenario, RID p_shadow_atlas) {
	Scenario *scenario = scenario_owner.get(p_scenario);
	if (!scenario) {
		return;
	}
	RID environment = scenario->environment.is_valid() ? scenario->environment : scenario->fallback_environment;
	VisualServerGlobals::scene_render->render_scene(Transform(), CameraMatrix(), true, nullptr, 0, nullptr, 0, nullptr, 0, environment, p_shadow_atlas, scenario->reflection_atlas, RID(), 0);
}

// --- Lifecycle ---

// Reports a list still holding entries in the words of the list's own
// check.
static void _report_queued(const void *_first) {
	ERR_FAIL_COND(_first != NULL);
}

// An instance still registered with the storage is left alone: the back
// end may already be gone, and its list with it.
void VisualServerScene::_delete_records() {
	List<RID> owned;
	instance_owner.get_owned_list(&owned);
	for (List<RID>::Element *e = owned.front(); e; e = e->next()) {
		Instance *instance = instance_owner.getornull(e->get());
		instance_owner.release_rid(e->get());
		if (!instance->dependency_link.in_list()) {
			memdelete(instance);
		}
	}
	owned.clear();
	scenario_owner.get_owned_list(&owned);
	for (List<RID>::Element *e = owned.front(); e; e = e->next()) {
		Scenario *scenario = scenario_owner.getornull(e->get());
		scenario_owner.release_rid(e->get());
		memdelete(scenario);
	}
	owned.clear();
	camera_owner.get_owned_list(&owned);
	for (List<RID>::Element *e = owned.front(); e; e = e->next()) {
		Camera *camera = camera_owner.getornull(e->get());
		camera_owner.release_rid(e->get());
		memdelete(camera);
	}
}

VisualServerScene::VisualServerScene() {
	gi_bake_semaphore = Semaphore::create();
	gi_bake_mutex = Mutex::create(true);
	gi_bake_exit = false;
	// Without the lock hooks (reported by their create) there is no thread
	// either; probes then simply never bake.
	if (gi_bake_semaphore && gi_bake_mutex) {
		Thread::Settings settings;
		settings.priority = Thread::PRIORITY_NORMAL;
		gi_bake_thread = Thread::create(_gi_probe_bake_threads, this, settings);
	}
	singleton = this;
}

// Queued entries left at this point are reported by the lists themselves
// as they go. Records still alive are deleted with the server so that
// nothing leaks.
VisualServerScene::~VisualServerScene() {
	gi_bake_exit = true;
	if (gi_bake_semaphore) {
		gi_bake_semaphore->post();
	}
	if (gi_bake_thread) {
		Thread::wait_to_finish(gi_bake_thread);
		memdelete(gi_bake_thread);
	}
	if (gi_bake_semaphore) {
		memdelete(gi_bake_semaphore);
	}
	if (gi_bake_mutex) {
		memdelete(gi_bake_mutex);
	}
	_report_queued(gi_probes_to_update.first());
	_report_queued(reflection_probes_to_render.first());
	_report_queued(dirty_instances.first());
	_delete_records();
	if (singleton == this) {
		singleton = nullptr;
	}
}

// --- GI bake thread ---

void VisualServerScene::_gi_probe_bake_threads(void *p_self) {
	static_cast<VisualServerScene *>(p_self)->_gi_probe_bake_thread();
}

void VisualServerScene::_gi_probe_bake_thread() {
	while (true) {
		gi_bake_semaphore->wait();
		if (gi_bake_exit) {
			break;
		}
		Instance *to_bake = nullptr;
		gi_bake_mutex->lock();
		if (!gi_bake_queue.empty()) {
			to_bake = gi_bake_queue.front()->get();
			gi_bake_queue.erase(gi_bake_queue.front());
		}
		gi_bake_mutex->unlock();
		if (to_bake) {
			_bake_gi_probe(to_bake);
		}
	}
}
