#include "drivers/gles3/rasterizer_scene_gles3.h"

#include "core/os/os.h"

#include <epoxy/gl.h>

// Light instances and shadow atlases.

namespace {

// The atlas clock: milliseconds, cut to their low 32 bits.
uint64_t atlas_tick() {
	return OS::get_singleton()->get_ticks_msec() & 0xFFFFFFFF;
}

} // namespace

void RasterizerSceneGLES3::_make_atlas_texture(ShadowAtlas *p_atlas) {
	glGenFramebuffers(1, &p_atlas->fbo);
	glBindFramebuffer(GL_FRAMEBUFFER, p_atlas->fbo);
	glActiveTexture(GL_TEXTURE0);
	glGenTextures(1, &p_atlas->depth);
	glBindTexture(GL_TEXTURE_2D, p_atlas->depth);
	glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, p_atlas->size, p_atlas->size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
	glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
	glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, p_atlas->depth, 0);
	glViewport(0, 0, p_atlas->size, p_atlas->size);
	glClearDepth(0.0);
	glClear(GL_DEPTH_BUFFER_BIT);
	glClearDepth(1.0); // back to GL's default for every later depth clear
	glBindTexture(GL_TEXTURE_2D, 0);
	glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

RID RasterizerSceneGLES3::shadow_atlas_create() {
	ShadowAtlas *shadow_atlas = memnew(ShadowAtlas);
	return shadow_atlas_owner.create_rid(shadow_atlas);
}

void RasterizerSceneGLES3::shadow_atlas_set_size(RID p_atlas, int p_size) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_COND(p_size < 0);

	int size = int(next_power_of_2(uint32_t(p_size)));
	if (size == shadow_atlas->size) {
		return;
	}

	if (shadow_atlas->fbo) {
		glDeleteTextures(1, &shadow_atlas->depth);
		glDeleteFramebuffers(1, &shadow_atlas->fbo);
		shadow_atlas->depth = 0;
		shadow_atlas->fbo = 0;
	}
	for (int i = 0; i < 4; i++) {
		ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[i];
		quadrant.shadows.clear();
		quadrant.shadows.resize(int(quadrant.subdivision * quadrant.subdivision));
	}
	for (Map<RID, uint32_t>::Element *E = shadow_atlas->shadow_owners.front(); E; E = E->next()) {
		LightInstance *li = light_instance_owner.getornull(E->key());
		ERR_CONTINUE(!li);
		li->shadow_atlases.erase(p_atlas);
	}
	shadow_atlas->shadow_owners.clear();

	// The texture is made when the atlas is first drawn into or sampled.
	shadow_atlas->size = size;
}

void RasterizerSceneGLES3::shadow_atlas_set_quadrant_subdivision(RID p_atlas, int p_quadrant, int p_subdivision) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get(p_atlas);
	ERR_FAIL_COND(!shadow_atlas);
	ERR_FAIL_INDEX(p_quadrant, 4);
	ERR_FAIL_INDEX(p_subdivision, 16384);

	uint32_t subdiv = _grid_cells_per_side(uint32_t(p_subdivision));
	ShadowAtlas::Quadrant &quadrant = shadow_atlas->quadrants[p_quadrant];
	if (quadrant.subdivision == subdiv) {
		return;
	}

	for (int i = 0; i < quadrant.shadows.size(); i++) {
		RID owner = quadrant.shadows[i].owner;
		if (!owner.is_valid()) {
			continue;
		}
		shadow_atlas->shadow_owners.erase(owner);
		LightInstance *li = light_instance_owner.getornull(owner);
		ERR_CONTINUE(!li);
		li->shadow_atlases.erase(p_atlas);
	}

	quadrant.shadows.clear();
	quadrant.shadows.resize(int(subdiv * subdiv));
	quadrant.subdivision = subdiv;

	uint32_t smallest = 1 << 30;
	for (int i = 0; i < 4; i++) {
		if (shadow_atlas->quadrants[i].subdivision != 0) {
			smallest = MIN(smallest, shadow_atlas->quadrants[i].subdivision);
		}
	}
	shadow_atlas->smallest_subdivision = smallest == (1u << 30) ? 0 : smallest;

	// Bubble sort, so quadrants of equal subdivision keep their order.
	int *order = shadow_atlas->quadrant_order;
	bool swapped;
	do {
		swapped = false;
		for (int i = 0; i < 3; i++) {
			if (shadow_atlas->quadrants[order[i]].subdivision < shadow_atlas->quadrants[order[i + 1]].subdivision) {
				SWAP(order[i], order[i + 1]);
				swapped = true;
			}
		}
	} while (swapped);
}

bool RasterizerSceneGLES3::_shadow_atlas_find_shadow(ShadowAtlas *p_atlas, const int *p_in_quadrants, int p_quadrant_count, int p_current_subdiv, uint64_t p_tick, int &r_quadrant, int &r_shadow) {
	for (int i = p_quadrant_count - 1; i >= 0; i--) {
		int qi = p_in_quadrants[i];
		ShadowAtlas::Quadrant &quadrant = p_atlas->quadrants[qi];
		if (int64_t(quadrant.subdivision) == int64_t(p_current_subdiv)) {
			return false;
		}

		int found = -1;
		uint64_t oldest_pass = 0;
		for (int j = 0; j < quadrant.shadows.size(); j++) {
			const ShadowAtlas::Quadrant::Shadow &shadow = quadrant.shadows[j];
			if (!shadow.owner.is_valid()) {
				r_quadrant = qi;
				r_shadow = j;
				return true;
			}
			LightInstance *sli = light_instance_owner.getornull(shadow.owner);
			ERR_CONTINUE(!sli);
			if (sli->last_scene_pass == scene_pass) {
				continue; // drawn in this pass: never taken
			}
			if (p_tick - shadow.allocation_tick < shadow_atlas_realloc_tolerance_msec) {
				continue;
			}
			if (found == -1 || sli->last_scene_pass < oldest_pass) {
				found = j;
				oldest_pass = sli->last_scene_pass;
			}
		}
		if (found != -1) {
			r_quadrant = qi;
			r_shadow = found;
			return true;
		}
	}
	return false;
}

void RasterizerSceneGLES3::_shadow_atlas_grant(ShadowAtlas *p_atlas, RID p_atlas_rid, LightInstance *p_light_instance, int p_quadrant, int p_shadow, uint64_t p_tick, uint64_t p_version) {
	ShadowAtlas::Quadrant::Shadow &shadow = p_atlas->quadrants[p_quadrant].shadows[p_shadow];
	if (shadow.owner.is_valid()) {
		p_atlas->shadow_owners.erase(shadow.owner);
		LightInstance *sli = light_instance_owner.getornull(shadow.owner);
		if (sli) {
			sli->shadow_atlases.erase(p_atlas_rid);
		}
	}

	Map<RID, uint32_t>::Element *old = p_atlas->shadow_owners.find(p_light_instance->self_rid);
	if (old) {
		uint32_t q = (old->get() >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
		uint32_t s = old->get() & ShadowAtlas::SHADOW_INDEX_MASK;
		ShadowAtlas::Quadrant::Shadow &old_shadow = p_atlas->quadrants[q].shadows[s];
		old_shadow.version = 0;
		old_shadow.owner = RID();
	}

	ShadowAtlas::Quadrant::Shadow &granted = p_atlas->quadrants[p_quadrant].shadows[p_shadow];
	granted.owner = p_light_instance->self_rid;
	granted.allocation_tick = p_tick;
	granted.version = p_version;
	p_light_instance->shadow_atlases.insert(p_atlas_rid);
	p_atlas->shadow_owners[p_light_instance->self_rid] = uint32_t(p_quadrant) << ShadowAtlas::QUADRANT_SHIFT | uint32_t(p_shadow);
}

int RasterizerSceneGLES3::_shadow_atlas_candidates(const ShadowAtlas *p_atlas, float p_coverage, int *r_quadrants, int &r_best_subdiv) const {
	uint32_t quad_size = uint32_t(p_atlas->size) >> 1;
	// Coverage is a fraction of the viewport; outside 0-1 it changes no
	// choice, and the clamp keeps the conversion defined.
	float coverage = p_coverage > 0.0f ? MIN(p_coverage, 1.0f) : 0.0f;
	uint32_t desired_fit = MIN(next_power_of_2(uint32_t(quad_size * coverage)), quad_size / p_atlas->smallest_subdivision);

	int count = 0;
	int64_t best_size = -1;
	for (int i = 0; i < 4; i++) {
		int q = p_atlas->quadrant_order[i];
		uint32_t subdiv = p_atlas->quadrants[q].subdivision;
		if (subdiv == 0) {
			continue;
		}
		int64_t fit = quad_size / subdiv;
		if (best_size != -1 && fit > best_size) {
			break; // the remaining quadrants only have larger slots
		}
		r_quadrants[count++] = q;
		r_best_subdiv = int(subdiv);
		if (fit >= desired_fit) {
			best_size = fit;
		}
	}
	return count;
}

bool RasterizerSceneGLES3::shadow_atlas_update_light(RID p_atlas, RID p_light_instance, float p_coverage, uint64_t p_light_version) {
	ShadowAtlas *shadow_atlas = shadow_atlas_owner.get(p_atlas);
	ERR_FAIL_COND_V(!shadow_atlas, false);
	LightInstance *li = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND_V(!li, false);

	if (shadow_atlas->size == 0 || shadow_atlas->smallest_subdivision == 0) {
		return false;
	}

	int valid_quadrants[4];
	int best_subdiv = -1;
	int valid_quadrant_count = _shadow_atlas_candidates(shadow_atlas, p_coverage, valid_quadrants, best_subdiv);
	ERR_FAIL_COND_V(valid_quadrant_count == 0, false);

	uint64_t tick = atlas_tick();
	int new_quadrant, new_shadow;

	Map<RID, uint32_t>::Element *owned = shadow_atlas->shadow_owners.find(p_light_instance);
	if (owned) {
		uint32_t q = (owned->get() >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
		uint32_t s = owned->get() & ShadowAtlas::SHADOW_INDEX_MASK;
		ShadowAtlas::Quadrant::Shadow &shadow = shadow_atlas->quadrants[q].shadows[s];
		int current_subdiv = int(shadow_atlas->quadrants[q].subdivision);
		bool should_move = current_subdiv != best_subdiv && tick - shadow.allocation_tick > shadow_atlas_realloc_tolerance_msec;
		if (!should_move || !_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, current_subdiv, tick, new_quadrant, new_shadow)) {
			bool changed = shadow.version != p_light_version;
			shadow.version = p_light_version;
			return changed;
		}
		_shadow_atlas_grant(shadow_atlas, p_atlas, li, new_quadrant, new_shadow, tick, p_light_version);
		return true;
	}

	if (!_shadow_atlas_find_shadow(shadow_atlas, valid_quadrants, valid_quadrant_count, -1, tick, new_quadrant, new_shadow)) {
		return false;
	}
	_shadow_atlas_grant(shadow_atlas, p_atlas, li, new_quadrant, new_shadow, tick, p_light_version);
	return true;
}

int RasterizerSceneGLES3::get_directional_light_shadow_size(RID p_light_instance) {
	ERR_FAIL_COND_V(directional_shadow.light_count == 0, 0);

	int shadow_size = directional_shadow.size;
	if (directional_shadow.light_count != 1) {
		shadow_size /= 2;
	}

	LightInstance *light_instance = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND_V(!light_instance, 0);

	switch (light_instance->light_ptr->directional_shadow_mode) {
		case VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_2_SPLITS:
		case VisualServer::LIGHT_DIRECTIONAL_SHADOW_PARALLEL_4_SPLITS:
			return shadow_size / 2;
		default:
			return shadow_size;
	}
}

void RasterizerSceneGLES3::set_directional_shadow_count(int p_count) {
	directional_shadow.light_count = p_count;
	directional_shadow.current_light = 0;
}

RID RasterizerSceneGLES3::light_instance_create(RID p_light) {
	LightInstance *light_instance = memnew(LightInstance);
	light_instance->light = p_light;
	light_instance->light_ptr = storage->light_owner.getornull(p_light);
	// Discards the record when the check below refuses it.
	struct Pending {
		LightInstance *record;
		~Pending() {
			if (record) {
				memdelete(record);
			}
		}
	} pending = { light_instance };
	ERR_FAIL_COND_V(!light_instance->light_ptr, RID());
	pending.record = nullptr;

	light_instance->self_rid = light_instance_owner.create_rid(light_instance);
	return light_instance->self_rid;
}

void RasterizerSceneGLES3::light_instance_set_transform(RID p_light_instance, const Transform &p_transform) {
	LightInstance *light_instance = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	light_instance->transform = p_transform;
}

void RasterizerSceneGLES3::light_instance_set_shadow_transform(RID p_light_instance, const CameraMatrix &p_projection, const Transform &p_transform, float p_far, float p_split, int p_pass, float p_bias_scale) {
	LightInstance *light_instance = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND(!light_instance);

	if (light_instance->light_ptr->type != VisualServer::LIGHT_DIRECTIONAL) {
		p_pass = 0;
	}
	ERR_FAIL_INDEX(p_pass, 4);

	LightInstance::ShadowTransform &entry = light_instance->shadow_transforms[p_pass];
	entry.projection = p_projection;
	entry.transform = p_transform;
	entry.far = p_far;
	entry.split = p_split;
	entry.bias_scale = p_bias_scale;
}

void RasterizerSceneGLES3::light_instance_mark_visible(RID p_light_instance) {
	LightInstance *light_instance = light_instance_owner.get(p_light_instance);
	ERR_FAIL_COND(!light_instance);
	light_instance->last_scene_pass = scene_pass;
}

void RasterizerSceneGLES3::_light_instance_release_shadow_slots(RID p_rid) {
	LightInstance *light_instance = light_instance_owner.getornull(p_rid);
	if (!light_instance) {
		return;
	}
	for (Set<RID>::Element *E = light_instance->shadow_atlases.front(); E; E = E->next()) {
		ShadowAtlas *shadow_atlas = shadow_atlas_owner.get(E->get());
		ERR_CONTINUE(!shadow_atlas);
		ERR_CONTINUE(!shadow_atlas->shadow_owners.has(p_rid));
		uint32_t key = shadow_atlas->shadow_owners[p_rid];
		uint32_t q = (key >> ShadowAtlas::QUADRANT_SHIFT) & 0x3;
		uint32_t s = key & ShadowAtlas::SHADOW_INDEX_MASK;
		shadow_atlas->quadrants[q].shadows[s].owner = RID();
		shadow_atlas->shadow_owners.erase(p_rid);
	}
	light_instance->shadow_atlases.clear();
}
