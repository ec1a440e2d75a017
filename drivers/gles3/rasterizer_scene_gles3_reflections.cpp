#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// Reflection atlases and probe instances.

RID RasterizerSceneGLES3::reflection_atlas_create() {
	// Every viewport and scenario asks for one; none is needed before 3D lights.
	return RID();
}

void RasterizerSceneGLES3::reflection_atlas_set_size(RID, int) {
}

void RasterizerSceneGLES3::reflection_atlas_set_subdivision(RID, int) {
}

RID RasterizerSceneGLES3::reflection_probe_instance_create(RID) {
	return _report_missing_family("reflection probe instance");
}

void RasterizerSceneGLES3::reflection_probe_instance_set_transform(RID, const Transform &) {
}

void RasterizerSceneGLES3::reflection_probe_release_atlas_index(RID) {
}

bool RasterizerSceneGLES3::reflection_probe_instance_needs_redraw(RID) {
	return false;
}

bool RasterizerSceneGLES3::reflection_probe_instance_has_reflection(RID) {
	return false;
}

bool RasterizerSceneGLES3::reflection_probe_instance_begin_render(RID, RID) {
	return false;
}

bool RasterizerSceneGLES3::reflection_probe_instance_postprocess_step(RID) {
	return false;
}

