#include "drivers/gles3/rasterizer_scene_gles3.h"

#include <epoxy/gl.h>

