#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

// Sky drawing and the screen copies every screen pass uses.

void RasterizerSceneGLES3::_copy_screen(bool, bool) {
	glBindVertexArray(storage->resources.quadie_array);
	glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
	glBindVertexArray(0);
}

