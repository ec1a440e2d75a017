#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// Light instances and shadow atlases.

RID RasterizerSceneGLES3::shadow_atlas_create() {
	// Every viewport and scenario asks for one; none is needed before 3D lights.
	return RID();
}

void RasterizerSceneGLES3::shadow_atlas_set_size(RID, int) {
}

void RasterizerSceneGLES3::shadow_atlas_set_quadrant_subdivision(RID, int, int) {
}

bool RasterizerSceneGLES3::shadow_atlas_update_light(RID, RID, float, uint64_t) {
	return false;
}

int RasterizerSceneGLES3::get_directional_light_shadow_size(RID) {
	return 0;
}

void RasterizerSceneGLES3::set_directional_shadow_count(int) {
}

RID RasterizerSceneGLES3::light_instance_create(RID) {
	return _report_missing_family("light instance");
}

void RasterizerSceneGLES3::light_instance_set_transform(RID, const Transform &) {
}

void RasterizerSceneGLES3::light_instance_set_shadow_transform(RID, const CameraMatrix &, const Transform &, float, float, int, float) {
}

void RasterizerSceneGLES3::light_instance_mark_visible(RID) {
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
