#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// The scene and shadow passes.

void RasterizerSceneGLES3::render_scene(const Transform &, const CameraMatrix &, bool, InstanceBase **, int, RID *, int, RID *, int, RID, RID, RID, RID, int) {
}

void RasterizerSceneGLES3::render_shadow(RID, RID, int, InstanceBase **, int) {
}

