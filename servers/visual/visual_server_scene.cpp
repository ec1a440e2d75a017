#include "servers/visual/visual_server_scene.h"

#include "servers/arvr_server.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_globals.h"

VisualServerScene *VisualServerScene::singleton = nullptr;

static bool is_geometry_instance(VisualServer::InstanceType p_type) {
	return (1 << p_type) & VisualServer::INSTANCE_GEOMETRY_MASK;
}

VisualServerScene::Instance::~Instance() {
	if (custom_aabb) {
		memdelete(custom_aabb);
	}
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

// --- Instances ---

RID VisualServerScene::instance_create() {
	Instance *instance = memnew(Instance);
	RID rid = instance_owner.create_rid(instance);
	instance->self = rid;
	return rid;
}

void VisualServerScene::instance_set_base(RID p_instance, RID p_base) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	instance->base_type = VisualServer::INSTANCE_NONE;
	instance->base = RID();
	instance->materials.clear();
	instance->blend_values.clear();
	if (!p_base.is_valid()) {
		return;
	}

	instance->base_type = VisualServerGlobals::storage->get_base_type(p_base);
	ERR_FAIL_COND(instance->base_type == VisualServer::INSTANCE_NONE);
	instance->base = p_base;
	if (instance->base_type == VisualServer::INSTANCE_MESH) {
		instance->materials.resize(VisualServerGlobals::storage->mesh_get_surface_count(p_base));
		int shapes = VisualServerGlobals::storage->mesh_get_blend_shape_count(p_base);
		instance->blend_values.resize(shapes);
		for (int i = 0; i < shapes; i++) {
			instance->blend_values.set(i, 0);
		}
	}
}

void VisualServerScene::instance_set_scenario(RID p_instance, RID p_scenario) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	if (instance->scenario) {
		instance->scenario->instances.erase(instance->scenario_element);
		instance->scenario_element = nullptr;
		instance->scenario = nullptr;
	}
	if (!p_scenario.is_valid()) {
		return;
	}
	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	instance->scenario = scenario;
	instance->scenario_element = scenario->instances.push_back(instance);
}

void VisualServerScene::instance_set_layer_mask(RID p_instance, uint32_t p_mask) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->layer_mask = p_mask;
}

void VisualServerScene::instance_set_transform(RID p_instance, const Transform &p_transform) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	if (instance->transform == p_transform) {
		return;
	}
	instance->transform = p_transform;
}

void VisualServerScene::instance_attach_object_instance_id(RID p_instance, ObjectID p_id) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->object_id = p_id;
}

void VisualServerScene::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	ERR_FAIL_INDEX(p_shape, instance->blend_values.size());
	instance->blend_values.set(p_shape, p_weight);
}

void VisualServerScene::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	ERR_FAIL_INDEX(p_surface, instance->materials.size());
	instance->materials.set(p_surface, p_material);
}

void VisualServerScene::instance_set_visible(RID p_instance, bool p_visible) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->visible = p_visible;
}

void VisualServerScene::instance_set_use_lightmap(RID p_instance, RID p_lightmap_instance, RID p_lightmap) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->lightmap_capture = nullptr;
	instance->lightmap = RID();
	if (!p_lightmap_instance.is_valid()) {
		return;
	}
	Instance *lightmap_instance = instance_owner.get(p_lightmap_instance);
	ERR_FAIL_COND(!lightmap_instance);
	ERR_FAIL_COND(lightmap_instance->base_type != VisualServer::INSTANCE_LIGHTMAP_CAPTURE);
	instance->lightmap_capture = lightmap_instance;
	instance->lightmap = p_lightmap;
}

void VisualServerScene::instance_set_custom_aabb(RID p_instance, AABB p_aabb) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	ERR_FAIL_COND(!is_geometry_instance(instance->base_type));
	if (p_aabb == AABB()) {
		if (instance->custom_aabb) {
			memdelete(instance->custom_aabb);
			instance->custom_aabb = nullptr;
		}
		return;
	}
	if (!instance->custom_aabb) {
		instance->custom_aabb = memnew(AABB);
	}
	*instance->custom_aabb = p_aabb;
}

void VisualServerScene::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->skeleton = p_skeleton;
}

void VisualServerScene::instance_set_exterior(RID p_instance, bool p_enabled) {
}

void VisualServerScene::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {
}

// An unknown scenario, the null one included, finds nothing.
Vector<ObjectID> VisualServerScene::instances_cull_aabb(const AABB &p_aabb, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.getornull(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	return instances;
}

Vector<ObjectID> VisualServerScene::instances_cull_ray(const Vector3 &p_from, const Vector3 &p_to, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.getornull(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	return instances;
}

Vector<ObjectID> VisualServerScene::instances_cull_convex(const Vector<Plane> &p_convex, RID p_scenario) {
	Vector<ObjectID> instances;
	Scenario *scenario = scenario_owner.getornull(p_scenario);
	ERR_FAIL_COND_V(!scenario, instances);
	return instances;
}

void VisualServerScene::instance_geometry_set_flag(RID p_instance, VisualServer::InstanceFlags p_flag, bool p_enabled) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	if (p_flag == VisualServer::INSTANCE_FLAG_USE_BAKED_LIGHT) {
		instance->use_baked_light = p_enabled;
	}
}

void VisualServerScene::instance_geometry_set_cast_shadows_setting(RID p_instance, VisualServer::ShadowCastingSetting p_shadow_casting_setting) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->cast_shadows = p_shadow_casting_setting;
}

void VisualServerScene::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->material_override = p_material;
}

void VisualServerScene::instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin) {
}

void VisualServerScene::instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance) {
}

// --- Frame ---

void VisualServerScene::update_dirty_instances() {
	VisualServerGlobals::storage->update_dirty_resources();
}

void VisualServerScene::render_probes() {
}

// --- Freeing ---

// Users of a freed capture lose it, so no instance keeps its address.
void VisualServerScene::_free_instance(Instance *p_instance) {
	List<RID> owned;
	instance_owner.get_owned_list(&owned);
	for (List<RID>::Element *e = owned.front(); e; e = e->next()) {
		Instance *other = instance_owner.getornull(e->get());
		if (other && other->lightmap_capture == p_instance) {
			other->lightmap_capture = nullptr;
			other->lightmap = RID();
		}
	}
	if (p_instance->scenario) {
		p_instance->scenario->instances.erase(p_instance->scenario_element);
	}
	instance_owner.release_rid(p_instance->self);
	memdelete(p_instance);
}

bool VisualServerScene::free(RID p_rid) {
	if (camera_owner.owns_rid(p_rid)) {
		Camera *camera = camera_owner.getornull(p_rid);
		camera_owner.release_rid(p_rid);
		memdelete(camera);
		return true;
	}
	if (scenario_owner.owns_rid(p_rid)) {
		Scenario *scenario = scenario_owner.getornull(p_rid);
		while (scenario->instances.front()) {
			Instance *instance = scenario->instances.front()->get();
			instance_set_scenario(instance->self, RID());
		}
		VisualServerGlobals::scene_render->free(scenario->reflection_atlas);
		VisualServerGlobals::scene_render->free(scenario->probe_shadow_atlas);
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

// Without the scenario's culling structure no instance or light is found,
// so the pass draws the environment alone, as for an empty scenario.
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

VisualServerScene::VisualServerScene() {
	singleton = this;
}

// Records still alive go with the part.
VisualServerScene::~VisualServerScene() {
	List<RID> owned;
	instance_owner.get_owned_list(&owned);
	scenario_owner.get_owned_list(&owned);
	camera_owner.get_owned_list(&owned);
	for (List<RID>::Element *e = owned.front(); e; e = e->next()) {
		if (instance_owner.owns_rid(e->get())) {
			Instance *instance = instance_owner.getornull(e->get());
			instance_owner.release_rid(e->get());
			memdelete(instance);
		} else if (scenario_owner.owns_rid(e->get())) {
			Scenario *scenario = scenario_owner.getornull(e->get());
			scenario_owner.release_rid(e->get());
			memdelete(scenario);
		} else {
			Camera *camera = camera_owner.getornull(e->get());
			camera_owner.release_rid(e->get());
			memdelete(camera);
		}
	}
	if (singleton == this) {
		singleton = nullptr;
	}
}
