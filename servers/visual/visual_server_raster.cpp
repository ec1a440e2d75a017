#include "servers/visual/visual_server_raster.h"

#include "core/os/os.h"

void VisualServerRaster::init() {
}

void VisualServerRaster::finish() {
}

void VisualServerRaster::set_default_clear_color(const Color &p_color) {
}

void VisualServerRaster::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
}

void VisualServerRaster::sync() {
}

void VisualServerRaster::draw(bool p_swap_buffers) {
	changed = false;
	if (p_swap_buffers) {
		OS::get_singleton()->swap_buffers();
	}
}

bool VisualServerRaster::has_changed() const {
	return changed;
}

int VisualServerRaster::get_render_info(RenderInfo p_info) {
	return 0;
}

VisualServerRaster::VisualServerRaster() {
}

VisualServerRaster::~VisualServerRaster() {
}
