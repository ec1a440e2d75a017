#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>


void RasterizerSceneGLES3::_render_mrts(Environment *env, const CameraMatrix &p_cam_projection) {
	(void)env;
	(void)p_cam_projection;
}
