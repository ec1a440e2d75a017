#include "servers/visual/visual_server_scene.h"

#include "core/math/camera_matrix.h"
#include "core/os/mutex.h"
#include "core/os/semaphore.h"
#include "servers/visual/visual_server_globals.h"

// Reflection probes render one cube face per scene pass, then the
// renderer's filtering; GI probes go through set-up, light check, the bake
// thread and upload. Both run once per frame, after the viewports.

// Face by face the same directions as the omni shadow cube.
static const Vector3 view_normals[6] = {
	Vector3(-1, 0, 0),
	Vector3(+1, 0, 0),
	Vector3(0, -1, 0),
	Vector3(0, +1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, +1),
};
static const Vector3 view_up[6] = {
	Vector3(0, -1, 0),
	Vector3(0, -1, 0),
	Vector3(0, 0, -1),
	Vector3(0, 0, +1),
	Vector3(0, -1, 0),
	Vector3(0, -1, 0),
};

bool VisualServerScene::_render_reflection_probe_step(Instance *p_instance, int p_step) {
	InstanceReflectionProbeData *probe = static_cast<InstanceReflectionProbeData *>(p_instance->kind_data);
	Scenario *scenario = p_instance->scenario;
	ERR_FAIL_COND_V(!scenario, true);

	RasterizerStorage *storage = VisualServerGlobals::storage;
	RasterizerScene *scene_render = VisualServerGlobals::scene_render;
	if (p_step < 0 || p_step >= 6) {
		return scene_render->reflection_probe_instance_postprocess_step(probe->probe_instance);
	}
	// No atlas slot: the probe leaves the queue unrendered.
	if (p_step == 0 && !scene_render->reflection_probe_instance_begin_render(probe->probe_instance, scenario->reflection_atlas)) {
		return true;
	}

	Vector3 extents = storage->reflection_probe_get_extents(p_instance->base);
	Vector3 origin_offset = storage->reflection_probe_get_origin_offset(p_instance->base);
	float max_distance = storage->reflection_probe_get_origin_max_distance(p_instance->base);

	// The face always sees at least as far as the probe's own box.
	const Vector3 &n = view_normals[p_step];
	Vector3 edge = n * extents;
	float distance = ABS(n.dot(edge) - n.dot(origin_offset));
	max_distance = MAX(max_distance, distance);

	CameraMatrix projection;
	projection.set_perspective(90, 1, 0.01, max_distance);
	Transform local_view;
	local_view.set_look_at(origin_offset, origin_offset + n, view_up[p_step]);
	Transform xform = p_instance->transform * local_view;

	RID shadow_atlas;
	if (storage->reflection_probe_renders_shadows(p_instance->base)) {
		shadow_atlas = scenario->probe_shadow_atlas;
	}
	_render_scene(xform, projection, false, RID(), storage->reflection_probe_get_cull_mask(p_instance->base), scenario->self, shadow_atlas, probe->probe_instance, p_step);
	return false;
}

// Uploads every level made at set-up; each level holds depth >> m slices.
static void _upload_gi_probe(VisualServerScene::InstanceGIProbeData *p_gi_probe) {
	RasterizerStorage *storage = VisualServerGlobals::storage;
	for (int m = 0; m < p_gi_probe->level_data_rgba.size(); m++) {
		PoolVector<uint8_t>::Read r = p_gi_probe->level_data_rgba[m].read();
		storage->gi_probe_dynamic_data_update(p_gi_probe->probe_data, 0, p_gi_probe->grid_size[2] >> m, m, r.ptr());
	}
	p_gi_probe->update_stage.store(VisualServerScene::InstanceGIProbeData::GI_STAGE_CHECK, std::memory_order_release);
}

// At most one step of all once-updated probes together per call, for the
// first in queue order; every always-updated probe renders in full.
static void _render_reflection_probe_queue(VisualServerScene *p_scene) {
	typedef VisualServerScene::InstanceReflectionProbeData ProbeData;
	bool busy = false;
	SelfList<ProbeData> *ref_probe = p_scene->reflection_probes_to_render.first();
	while (ref_probe) {
		// The step may take this record out of the queue.
		SelfList<ProbeData> *next = ref_probe->next();
		ProbeData *probe = ref_probe->self();
		VisualServerScene::Instance *owner = probe->owner;
		VisualServer::ReflectionProbeUpdateMode mode = VisualServerGlobals::storage->reflection_probe_get_update_mode(owner->base);
		if (mode == VisualServer::REFLECTION_PROBE_UPDATE_ONCE) {
			if (!busy) {
				if (p_scene->_render_reflection_probe_step(owner, probe->render_step)) {
					p_scene->reflection_probes_to_render.remove(ref_probe);
				} else {
					probe->render_step++;
				}
				busy = true;
			}
		} else if (mode == VisualServer::REFLECTION_PROBE_UPDATE_ALWAYS) {
			int step = 0;
			while (!p_scene->_render_reflection_probe_step(owner, step)) {
				step++;
			}
			p_scene->reflection_probes_to_render.remove(ref_probe);
		}
		ref_probe = next;
	}
}

// Set-up when the probe is new or its data changed, the light check every
// frame, then the hand-over to the bake thread or the upload of its result.
static void _update_gi_probe_list(VisualServerScene *p_scene) {
	typedef VisualServerScene::InstanceGIProbeData GIData;
	RasterizerStorage *storage = VisualServerGlobals::storage;
	SelfList<GIData> *gi_probe = p_scene->gi_probes_to_update.first();
	while (gi_probe) {
		SelfList<GIData> *next = gi_probe->next();
		GIData *probe = gi_probe->self();
		VisualServerScene::Instance *owner = probe->owner;

		bool force = false;
		int stage = probe->update_stage.load(std::memory_order_acquire);
		if (probe->invalid || (stage == GIData::GI_STAGE_CHECK && probe->base_version != storage->gi_probe_get_version(owner->base))) {
			p_scene->_setup_gi_probe(owner);
			force = true;
		}
		float propagation = storage->gi_probe_get_propagation(owner->base);
		if (probe->propagation != propagation) {
			probe->propagation = propagation;
			force = true;
		}
		if (!probe->invalid && probe->enabled) {
			stage = probe->update_stage.load(std::memory_order_acquire);
			if (stage == GIData::GI_STAGE_CHECK) {
				// Always checked, so the pending light state stays fresh.
				// Without a bake thread the probe keeps its emission only.
				bool changed = p_scene->_check_gi_probe(owner);
				if ((changed || force) && p_scene->gi_bake_thread) {
					p_scene->gi_bake_mutex->lock();
					probe->update_stage.store(GIData::GI_STAGE_LIGHTING, std::memory_order_release);
					p_scene->gi_bake_queue.push_back(owner);
					p_scene->gi_bake_mutex->unlock();
					p_scene->gi_bake_semaphore->post();
				}
			} else if (stage == GIData::GI_STAGE_UPLOAD) {
				_upload_gi_probe(probe);
			}
		}
		gi_probe = next;
	}
}

void VisualServerScene::render_probes() {
	_render_reflection_probe_queue(this);
	_update_gi_probe_list(this);
}
