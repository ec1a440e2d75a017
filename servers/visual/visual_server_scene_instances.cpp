#include "servers/visual/visual_server_scene.h"

#include "core/os/mutex.h"
#include "core/os/os.h"
#include "servers/visual/visual_server_globals.h"

#include <utility>

static bool is_geometry_instance(VisualServer::InstanceType p_type) {
	return (1 << p_type) & VisualServer::INSTANCE_GEOMETRY_MASK;
}

// The octree type bit of a kind, and the bits it pairs with while visible.
static uint32_t _type_bit(VisualServer::InstanceType p_type) {
	return 1 << p_type;
}

static uint32_t _pair_mask(VisualServer::InstanceType p_type) {
	switch (p_type) {
		case VisualServer::INSTANCE_LIGHT:
		case VisualServer::INSTANCE_REFLECTION_PROBE:
		case VisualServer::INSTANCE_LIGHTMAP_CAPTURE:
			return VisualServer::INSTANCE_GEOMETRY_MASK;
		case VisualServer::INSTANCE_GI_PROBE:
			return VisualServer::INSTANCE_GEOMETRY_MASK | (1 << VisualServer::INSTANCE_LIGHT);
		default:
			return 0;
	}
}

// --- Notifications from the storage ---

void VisualServerScene::Instance::base_removed() {
	singleton->instance_set_base(self, RID());
}

void VisualServerScene::Instance::base_changed() {
	singleton->_instance_queue_update(this, true, true);
}

void VisualServerScene::Instance::base_material_changed() {
	singleton->_instance_queue_update(this, false, true);
}

// --- Creation and bases ---

RID VisualServerScene::instance_create() {
	Instance *instance = memnew(Instance);
	RID rid = instance_owner.create_rid(instance);
	instance->self = rid;
	return rid;
}

void VisualServerScene::instance_set_base(RID p_instance, RID p_base) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	if (instance->base_type != VisualServer::INSTANCE_NONE) {
		_instance_clear_base(instance);
	}
	instance->base_type = VisualServer::INSTANCE_NONE;
	instance->base = RID();
	if (!p_base.is_valid()) {
		return;
	}

	instance->base_type = VisualServerGlobals::storage->get_base_type(p_base);
	ERR_FAIL_COND(instance->base_type == VisualServer::INSTANCE_NONE);
	instance->base = p_base;
	_instance_make_kind_data(instance);
	VisualServerGlobals::storage->instance_add_dependency(p_base, instance);
	if (instance->scenario) {
		_instance_queue_update(instance, true, true);
	}
}

// The bake thread may still be reading the probe: wait until it is done
// with every queued probe and with this one.
void VisualServerScene::_wait_for_gi_bake(InstanceGIProbeData *p_gi_probe) {
	if (!gi_bake_thread) {
		return; // nothing would ever take the queue
	}
	while (true) {
		bool empty;
		{
			MutexLock lock(gi_bake_mutex);
			empty = gi_bake_queue.empty();
		}
		if (empty) {
			break;
		}
		OS::get_singleton()->delay_usec(1);
	}
	while (p_gi_probe->update_stage == InstanceGIProbeData::GI_STAGE_LIGHTING) {
		OS::get_singleton()->delay_usec(1);
	}
}

// Undoes everything the base gave the instance: pairs, list entries,
// renderer instances and storage registrations.
void VisualServerScene::_instance_clear_base(Instance *p_instance) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	Scenario *scenario = p_instance->scenario;

	storage->instance_remove_dependency(p_instance->base, p_instance);
	if (p_instance->base_type == VisualServer::INSTANCE_GI_PROBE) {
		_wait_for_gi_bake(static_cast<InstanceGIProbeData *>(p_instance->kind_data));
	}
	if (scenario && p_instance->octree_element) {
		scenario->octree.erase(p_instance->octree_element);
		p_instance->octree_element = 0;
	}

	switch (p_instance->base_type) {
		case VisualServer::INSTANCE_LIGHT: {
			InstanceLightData *light = static_cast<InstanceLightData *>(p_instance->kind_data);
			if (scenario && light->directional_link) {
				scenario->directional_lights.erase(light->directional_link);
				light->directional_link = nullptr;
			}
			scene_render->free(light->light_instance);
		} break;
		case VisualServer::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(p_instance->kind_data);
			scene_render->free(probe->probe_instance);
			if (probe->render_link.in_list()) {
				reflection_probes_to_render.remove(&probe->render_link);
			}
		} break;
		case VisualServer::INSTANCE_LIGHTMAP_CAPTURE: {
			InstanceLightmapCaptureData *capture = static_cast<InstanceLightmapCaptureData *>(p_instance->kind_data);
			while (!capture->users.empty()) {
				instance_set_use_lightmap(capture->users.front()->get()->self, RID(), RID());
			}
		} break;
		case VisualServer::INSTANCE_GI_PROBE: {
			InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(p_instance->kind_data);
			if (gi_probe->update_link.in_list()) {
				gi_probes_to_update.remove(&gi_probe->update_link);
			}
			if (gi_probe->probe_data.is_valid()) {
				storage->free(gi_probe->probe_data);
			}
			if (p_instance->lightmap_capture) {
				Instance *capture = static_cast<Instance *>(p_instance->lightmap_capture);
				static_cast<InstanceLightmapCaptureData *>(capture->kind_data)->users.erase(p_instance);
				p_instance->lightmap_capture = nullptr;
				p_instance->lightmap = RID();
			}
			scene_render->free(gi_probe->probe_instance);
		} break;
		default: {
		}
	}

	memdelete(p_instance->kind_data);
	p_instance->kind_data = nullptr;
	p_instance->blend_values.clear();
	for (int i = 0; i < p_instance->materials.size(); i++) {
		if (p_instance->materials[i].is_valid()) {
			storage->material_remove_instance_owner(p_instance->materials[i], p_instance);
		}
	}
	p_instance->materials.clear();
}

void VisualServerScene::_instance_make_kind_data(Instance *p_instance) {
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	Scenario *scenario = p_instance->scenario;
	switch (p_instance->base_type) {
		case VisualServer::INSTANCE_LIGHT: {
			InstanceLightData *light = memnew(InstanceLightData);
			if (scenario && VisualServerGlobals::storage->light_get_type(p_instance->base) == VisualServer::LIGHT_DIRECTIONAL) {
				light->directional_link = scenario->directional_lights.push_back(p_instance);
			}
			light->light_instance = scene_render->light_instance_create(p_instance->base);
			p_instance->kind_data = light;
		} break;
		case VisualServer::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = memnew(InstanceReflectionProbeData(p_instance));
			probe->probe_instance = scene_render->reflection_probe_instance_create(p_instance->base);
			p_instance->kind_data = probe;
		} break;
		case VisualServer::INSTANCE_GI_PROBE: {
			InstanceGIProbeData *gi_probe = memnew(InstanceGIProbeData(p_instance));
			if (scenario) {
				gi_probes_to_update.add(&gi_probe->update_link);
			}
			gi_probe->probe_instance = scene_render->gi_probe_instance_create();
			p_instance->kind_data = gi_probe;
		} break;
		case VisualServer::INSTANCE_LIGHTMAP_CAPTURE: {
			p_instance->kind_data = memnew(InstanceLightmapCaptureData);
		} break;
		default: {
			p_instance->kind_data = memnew(InstanceGeometryData);
		}
	}
}

// --- Scenario membership ---

void VisualServerScene::instance_set_scenario(RID p_instance, RID p_scenario) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);

	Scenario *old = instance->scenario;
	if (old) {
		old->instances.remove(&instance->scenario_link);
		if (instance->octree_element) {
			old->octree.erase(instance->octree_element);
			instance->octree_element = 0;
		}
		if (instance->base_type == VisualServer::INSTANCE_REFLECTION_PROBE) {
			VisualServerGlobals::scene_render->reflection_probe_release_atlas_index(static_cast<InstanceReflectionProbeData *>(instance->kind_data)->probe_instance);
		} else if (instance->base_type == VisualServer::INSTANCE_GI_PROBE) {
			InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(instance->kind_data);
			if (gi_probe->update_link.in_list()) {
				gi_probes_to_update.remove(&gi_probe->update_link);
			}
		} else if (instance->base_type == VisualServer::INSTANCE_LIGHT) {
			InstanceLightData *light = static_cast<InstanceLightData *>(instance->kind_data);
			if (light->directional_link) {
				old->directional_lights.erase(light->directional_link);
				light->directional_link = nullptr;
			}
		}
		instance->scenario = nullptr;
	}
	if (!p_scenario.is_valid()) {
		return;
	}

	Scenario *scenario = scenario_owner.get(p_scenario);
	ERR_FAIL_COND(!scenario);
	instance->scenario = scenario;
	scenario->instances.add(&instance->scenario_link);
	if (instance->base_type == VisualServer::INSTANCE_LIGHT) {
		if (VisualServerGlobals::storage->light_get_type(instance->base) == VisualServer::LIGHT_DIRECTIONAL) {
			static_cast<InstanceLightData *>(instance->kind_data)->directional_link = scenario->directional_lights.push_back(instance);
		}
	} else if (instance->base_type == VisualServer::INSTANCE_GI_PROBE) {
		InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(instance->kind_data);
		if (!gi_probe->update_link.in_list()) {
			gi_probes_to_update.add(&gi_probe->update_link);
		}
	}
	_instance_queue_update(instance, true, true);
}

// --- Settings ---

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
	_instance_queue_update(instance, true);
}

void VisualServerScene::instance_attach_object_instance_id(RID p_instance, ObjectID p_id) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	instance->object_id = p_id;
}

void VisualServerScene::instance_set_blend_shape_weight(RID p_instance, int p_shape, float p_weight) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	if (instance->dirty_link.in_list()) {
		_update_dirty_instance(instance);
	}
	ERR_FAIL_INDEX(p_shape, instance->blend_values.size());
	instance->blend_values.set(p_shape, p_weight);
}

void VisualServerScene::instance_set_surface_material(RID p_instance, int p_surface, RID p_material) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	if (instance->dirty_link.in_list()) {
		_update_dirty_instance(instance);
	}
	ERR_FAIL_INDEX(p_surface, instance->materials.size());
	RasterizerStorage *storage = VisualServerGlobals::storage;
	if (instance->materials[p_surface].is_valid()) {
		storage->material_remove_instance_owner(instance->materials[p_surface], instance);
	}
	instance->materials.set(p_surface, p_material);
	instance->base_material_changed();
	if (p_material.is_valid()) {
		storage->material_add_instance_owner(p_material, instance);
	}
}

void VisualServerScene::instance_set_visible(RID p_instance, bool p_visible) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	if (instance->visible == p_visible) {
		return;
	}
	instance->visible = p_visible;

	switch (instance->base_type) {
		case VisualServer::INSTANCE_LIGHT: {
			// A directional light is never in the octree.
			if (VisualServerGlobals::storage->light_get_type(instance->base) == VisualServer::LIGHT_DIRECTIONAL) {
				return;
			}
		} break;
		case VisualServer::INSTANCE_REFLECTION_PROBE:
		case VisualServer::INSTANCE_GI_PROBE:
		case VisualServer::INSTANCE_LIGHTMAP_CAPTURE:
			break;
		default:
			return; // the render pass skips hidden geometry itself
	}
	if (instance->octree_element && instance->scenario) {
		uint32_t mask = p_visible ? _pair_mask(instance->base_type) : 0;
		instance->scenario->octree.set_pairable(instance->octree_element, p_visible, _type_bit(instance->base_type), mask);
	}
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
	} else {
		if (!instance->custom_aabb) {
			instance->custom_aabb = memnew(AABB);
		}
		*instance->custom_aabb = p_aabb;
	}
	if (instance->scenario) {
		_instance_queue_update(instance, true);
	}
}

void VisualServerScene::instance_attach_skeleton(RID p_instance, RID p_skeleton) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	if (instance->skeleton == p_skeleton) {
		return;
	}
	RasterizerStorage *storage = VisualServerGlobals::storage;
	if (instance->skeleton.is_valid()) {
		storage->instance_remove_skeleton(instance->skeleton, instance);
	}
	instance->skeleton = p_skeleton;
	if (p_skeleton.is_valid()) {
		storage->instance_add_skeleton(p_skeleton, instance);
	}
	_instance_queue_update(instance, true);
}

void VisualServerScene::instance_set_exterior(RID p_instance, bool p_enabled) {
}

void VisualServerScene::instance_set_extra_visibility_margin(RID p_instance, float p_margin) {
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
	instance->base_material_changed();
}

void VisualServerScene::instance_geometry_set_material_override(RID p_instance, RID p_material) {
	Instance *instance = instance_owner.get(p_instance);
	ERR_FAIL_COND(!instance);
	RasterizerStorage *storage = VisualServerGlobals::storage;
	if (instance->material_override.is_valid()) {
		storage->material_remove_instance_owner(instance->material_override, instance);
	}
	instance->material_override = p_material;
	instance->base_material_changed();
	if (p_material.is_valid()) {
		storage->material_add_instance_owner(p_material, instance);
	}
}

void VisualServerScene::instance_geometry_set_draw_range(RID p_instance, float p_min, float p_max, float p_min_margin, float p_max_margin) {
}

void VisualServerScene::instance_geometry_set_as_instance_lod(RID p_instance, RID p_as_lod_of_instance) {
}

// --- Freeing ---

// Detached through the public operations, so that no pair, octree
// element, registration or capture user outlives the record.
void VisualServerScene::_free_instance(Instance *p_instance) {
	RID rid = p_instance->self;
	update_dirty_instances();
	instance_set_use_lightmap(rid, RID(), RID());
	instance_set_scenario(rid, RID());
	instance_set_base(rid, RID());
	instance_geometry_set_material_override(rid, RID());
	instance_attach_skeleton(rid, RID());
	update_dirty_instances();
	instance_owner.release_rid(rid);
	memdelete(p_instance);
}

// --- Dirty update ---

void VisualServerScene::_instance_queue_update(Instance *p_instance, bool p_update_aabb, bool p_update_materials) {
	if (p_update_aabb) {
		p_instance->aabb_dirty = true;
	}
	if (p_update_materials) {
		p_instance->materials_dirty = true;
	}
	if (!p_instance->dirty_link.in_list()) {
		dirty_instances.add(&p_instance->dirty_link);
	}
}

void VisualServerScene::update_dirty_instances() {
	VisualServerGlobals::storage->update_dirty_resources();
	while (dirty_instances.first()) {
		_update_dirty_instance(dirty_instances.first()->self());
	}
}

void VisualServerScene::_update_dirty_instance(Instance *p_instance) {
	if (p_instance->aabb_dirty) {
		_update_instance_aabb(p_instance);
	}
	if (p_instance->materials_dirty) {
		_update_instance_materials(p_instance);
	}
	dirty_instances.remove(&p_instance->dirty_link);
	_update_instance(p_instance);
	p_instance->aabb_dirty = false;
	p_instance->materials_dirty = false;
}

void VisualServerScene::_update_instance_aabb(Instance *p_instance) {
	ERR_FAIL_COND(p_instance->base_type != VisualServer::INSTANCE_NONE && !p_instance->base.is_valid());
	RasterizerStorage *storage = VisualServerGlobals::storage;
	const AABB *custom = p_instance->custom_aabb;
	RID base = p_instance->base;
	AABB new_aabb;
	switch (p_instance->base_type) {
		case VisualServer::INSTANCE_MESH:
			new_aabb = custom ? *custom : storage->mesh_get_aabb(base, p_instance->skeleton);
			break;
		case VisualServer::INSTANCE_MULTIMESH:
			new_aabb = custom ? *custom : storage->multimesh_get_aabb(base);
			break;
		case VisualServer::INSTANCE_IMMEDIATE:
			new_aabb = custom ? *custom : storage->immediate_get_aabb(base);
			break;
		case VisualServer::INSTANCE_PARTICLES:
			new_aabb = custom ? *custom : storage->particles_get_aabb(base);
			break;
		case VisualServer::INSTANCE_LIGHT:
			new_aabb = storage->light_get_aabb(base);
			break;
		case VisualServer::INSTANCE_REFLECTION_PROBE:
			new_aabb = storage->reflection_probe_get_aabb(base);
			break;
		case VisualServer::INSTANCE_GI_PROBE:
			new_aabb = storage->gi_probe_get_bounds(base);
			break;
		case VisualServer::INSTANCE_LIGHTMAP_CAPTURE:
			new_aabb = storage->lightmap_capture_get_bounds(base);
			break;
		default: {
		}
	}
	p_instance->aabb = new_aabb;
}

// Trims the per-surface lists to the mesh and works out again whether the
// geometry can cast shadows; lights redraw their shadows when that changes.
void VisualServerScene::_update_instance_materials(Instance *p_instance) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	if (p_instance->base_type == VisualServer::INSTANCE_MESH) {
		int surfaces = storage->mesh_get_surface_count(p_instance->base);
		for (int i = p_instance->materials.size() - 1; i >= surfaces; i--) {
			if (p_instance->materials[i].is_valid()) {
				storage->material_remove_instance_owner(p_instance->materials[i], p_instance);
			}
		}
		p_instance->materials.resize(surfaces);
		int shapes = storage->mesh_get_blend_shape_count(p_instance->base);
		if (shapes != p_instance->blend_values.size()) {
			p_instance->blend_values.resize(shapes);
			for (int i = 0; i < shapes; i++) {
				p_instance->blend_values.set(i, 0);
			}
		}
	}
	if (!is_geometry_instance(p_instance->base_type)) {
		return;
	}
	InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(p_instance->kind_data);
	bool can_cast_shadows = _geometry_casts_shadows(p_instance);
	if (can_cast_shadows != geom->can_cast_shadows) {
		for (List<Instance *>::Element *e = geom->lights.front(); e; e = e->next()) {
			static_cast<InstanceLightData *>(e->get()->kind_data)->shadow_dirty = true;
		}
		geom->can_cast_shadows = can_cast_shadows;
	}
}

// A surface without a material draws with the default one, which casts.
static bool _material_casts(RID p_material) {
	return !p_material.is_valid() || VisualServerGlobals::storage->material_casts_shadows(p_material);
}

static bool _mesh_casts_shadows(RID p_mesh) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	int surfaces = storage->mesh_get_surface_count(p_mesh);
	for (int i = 0; i < surfaces; i++) {
		if (_material_casts(storage->mesh_surface_get_material(p_mesh, i))) {
			return true;
		}
	}
	return false;
}

bool VisualServerScene::_geometry_casts_shadows(Instance *p_instance) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	RID base = p_instance->base;
	if (p_instance->cast_shadows == VisualServer::SHADOW_CASTING_SETTING_OFF) {
		return false;
	}
	if (p_instance->material_override.is_valid()) {
		return storage->material_casts_shadows(p_instance->material_override);
	}
	switch (p_instance->base_type) {
		case VisualServer::INSTANCE_MESH: {
			for (int i = 0; i < p_instance->materials.size(); i++) {
				RID material = p_instance->materials[i];
				if (!material.is_valid()) {
					material = storage->mesh_surface_get_material(base, i);
				}
				if (_material_casts(material)) {
					return true;
				}
			}
			return false;
		}
		case VisualServer::INSTANCE_MULTIMESH: {
			RID mesh = storage->multimesh_get_mesh(base);
			return !mesh.is_valid() || _mesh_casts_shadows(mesh);
		}
		case VisualServer::INSTANCE_IMMEDIATE: {
			return _material_casts(storage->immediate_get_material(base));
		}
		case VisualServer::INSTANCE_PARTICLES: {
			int passes = storage->particles_get_draw_passes(base);
			for (int i = 0; i < passes; i++) {
				RID mesh = storage->particles_get_draw_pass_mesh(base, i);
				if (mesh.is_valid() && _mesh_casts_shadows(mesh)) {
					return true;
				}
			}
			return false;
		}
		default:
			return false;
	}
}

void VisualServerScene::_update_instance(Instance *p_instance) {
	switch (p_instance->base_type) {
		case VisualServer::INSTANCE_LIGHT: {
			InstanceLightData *light = static_cast<InstanceLightData *>(p_instance->kind_data);
			VisualServerGlobals::scene_render->light_instance_set_transform(light->light_instance, p_instance->transform);
			light->shadow_dirty = true;
		} break;
		case VisualServer::INSTANCE_REFLECTION_PROBE: {
			InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(p_instance->kind_data);
			VisualServerGlobals::scene_render->reflection_probe_instance_set_transform(probe->probe_instance, p_instance->transform);
			probe->reflection_dirty = true;
		} break;
		case VisualServer::INSTANCE_PARTICLES: {
			VisualServerGlobals::storage->particles_set_emission_transform(p_instance->base, p_instance->transform);
		} break;
		default: {
		}
	}

	// Bounds without surface (a directional light's) keep the instance
	// where it was, out of the octree if it never entered it.
	if (p_instance->aabb.has_no_surface()) {
		return;
	}

	if (is_geometry_instance(p_instance->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(p_instance->kind_data);
		if (geom->can_cast_shadows) {
			for (List<Instance *>::Element *e = geom->lights.front(); e; e = e->next()) {
				static_cast<InstanceLightData *>(e->get()->kind_data)->shadow_dirty = true;
			}
		}
		if (!p_instance->lightmap_capture && !geom->lightmap_captures.empty()) {
			_update_instance_lightmap_captures(p_instance);
		} else if (!p_instance->capture_samples.empty()) {
			p_instance->capture_samples.clear();
		}
	}

	p_instance->mirror = p_instance->transform.basis.determinant() < 0.0;
	p_instance->world_aabb = p_instance->transform.xform(p_instance->aabb);

	Scenario *scenario = p_instance->scenario;
	if (!scenario) {
		return;
	}
	if (p_instance->octree_element == 0) {
		// A refused box leaves 0, so the next update tries again.
		VisualServer::InstanceType type = p_instance->base_type;
		bool pairable = _pair_mask(type) != 0;
		uint32_t mask = p_instance->visible ? _pair_mask(type) : 0;
		p_instance->octree_element = scenario->octree.create(p_instance, p_instance->world_aabb, 0, pairable, _type_bit(type), mask);
	} else {
		scenario->octree.move(p_instance->octree_element, p_instance->world_aabb);
	}
}

// --- Pairing ---

namespace {

// Links a geometry and a light, probe or capture both ways: the partner
// joins the geometry's list, and the pair record keeps that entry.
template <class D>
typename List<typename D::PairInfo>::Element *_link_pair(List<VisualServerScene::Instance *> &r_geometry_list, VisualServerScene::Instance *p_geometry, VisualServerScene::Instance *p_partner) {
	typename D::PairInfo pinfo;
	pinfo.geometry = p_geometry;
	pinfo.geometry_link = r_geometry_list.push_back(p_partner);
	return static_cast<D *>(p_partner->kind_data)->geometries.push_back(pinfo);
}

template <class D>
void _unlink_pair(List<VisualServerScene::Instance *> &r_geometry_list, D *p_partner, void *p_data) {
	typename List<typename D::PairInfo>::Element *E = static_cast<typename List<typename D::PairInfo>::Element *>(p_data);
	r_geometry_list.erase(E->get().geometry_link);
	p_partner->geometries.erase(E);
}

} // namespace

void *VisualServerScene::_instance_pair(void *p_self, uint32_t, Instance *p_A, int, uint32_t, Instance *p_B, int) {
	VisualServerScene *self = static_cast<VisualServerScene *>(p_self);
	Instance *A = p_A;
	Instance *B = p_B;
	if (A->base_type > B->base_type) {
		std::swap(A, B);
	}

	if (B->base_type == VisualServer::INSTANCE_LIGHT && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		InstanceLightData *light = static_cast<InstanceLightData *>(B->kind_data);
		List<InstanceLightData::PairInfo>::Element *E = _link_pair<InstanceLightData>(geom->lights, A, B);
		if (geom->can_cast_shadows) {
			light->shadow_dirty = true;
		}
		geom->lights_dirty = true;
		return E;
	}
	if (B->base_type == VisualServer::INSTANCE_REFLECTION_PROBE && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		List<InstanceReflectionProbeData::PairInfo>::Element *E = _link_pair<InstanceReflectionProbeData>(geom->reflection_probes, A, B);
		geom->reflection_probes_dirty = true;
		return E;
	}
	if (B->base_type == VisualServer::INSTANCE_LIGHTMAP_CAPTURE && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		List<InstanceLightmapCaptureData::PairInfo>::Element *E = _link_pair<InstanceLightmapCaptureData>(geom->lightmap_captures, A, B);
		// Queued without flags: only its captured lighting changes.
		if (!A->dirty_link.in_list()) {
			self->dirty_instances.add(&A->dirty_link);
		}
		return E;
	}
	if (B->base_type == VisualServer::INSTANCE_GI_PROBE && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		List<InstanceGIProbeData::PairInfo>::Element *E = _link_pair<InstanceGIProbeData>(geom->gi_probes, A, B);
		geom->gi_probes_dirty = true;
		return E;
	}
	if (B->base_type == VisualServer::INSTANCE_GI_PROBE && A->base_type == VisualServer::INSTANCE_LIGHT) {
		// The set entry stays valid until the unpair erases it.
		return static_cast<InstanceGIProbeData *>(B->kind_data)->lights.insert(A);
	}
	return nullptr;
}

void VisualServerScene::_instance_unpair(void *p_self, uint32_t, Instance *p_A, int, uint32_t, Instance *p_B, int, void *p_data) {
	VisualServerScene *self = static_cast<VisualServerScene *>(p_self);
	Instance *A = p_A;
	Instance *B = p_B;
	if (A->base_type > B->base_type) {
		std::swap(A, B);
	}

	if (B->base_type == VisualServer::INSTANCE_LIGHT && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		InstanceLightData *light = static_cast<InstanceLightData *>(B->kind_data);
		_unlink_pair(geom->lights, light, p_data);
		if (geom->can_cast_shadows) {
			light->shadow_dirty = true;
		}
		geom->lights_dirty = true;
	} else if (B->base_type == VisualServer::INSTANCE_REFLECTION_PROBE && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		_unlink_pair(geom->reflection_probes, static_cast<InstanceReflectionProbeData *>(B->kind_data), p_data);
		geom->reflection_probes_dirty = true;
	} else if (B->base_type == VisualServer::INSTANCE_LIGHTMAP_CAPTURE && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		_unlink_pair(geom->lightmap_captures, static_cast<InstanceLightmapCaptureData *>(B->kind_data), p_data);
		if (!A->dirty_link.in_list()) {
			self->dirty_instances.add(&A->dirty_link);
		}
	} else if (B->base_type == VisualServer::INSTANCE_GI_PROBE && is_geometry_instance(A->base_type)) {
		InstanceGeometryData *geom = static_cast<InstanceGeometryData *>(A->kind_data);
		_unlink_pair(geom->gi_probes, static_cast<InstanceGIProbeData *>(B->kind_data), p_data);
		geom->gi_probes_dirty = true;
	} else if (B->base_type == VisualServer::INSTANCE_GI_PROBE && A->base_type == VisualServer::INSTANCE_LIGHT) {
		InstanceGIProbeData *gi_probe = static_cast<InstanceGIProbeData *>(B->kind_data);
		if (!gi_probe->lights.empty() && p_data) {
			gi_probe->lights.erase(static_cast<Set<Instance *>::Element *>(p_data));
		}
	}
}
