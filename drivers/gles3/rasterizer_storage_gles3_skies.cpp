#include "drivers/gles3/rasterizer_storage_gles3.h"

// Skies and radiance maps are not built yet: creation reports the missing records and every
// other operation answers its neutral value.

RID RasterizerStorageGLES3::texture_create_radiance_cubemap(RID p_source, int p_resolution) const {
	return _report_missing_family("sky");
}

RID RasterizerStorageGLES3::sky_create() {
	return _report_missing_family("sky");
}

void RasterizerStorageGLES3::sky_set_texture(RID p_sky, RID p_cube_map, int p_radiance_size) {
}
