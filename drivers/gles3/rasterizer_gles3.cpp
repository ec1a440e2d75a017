#include "drivers/gles3/rasterizer_gles3.h"

bool RasterizerGLES3::current = false;

void RasterizerGLES3::register_config() {
}

void RasterizerGLES3::make_current() {
	current = true;
}
