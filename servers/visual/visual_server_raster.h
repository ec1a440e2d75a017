#ifndef VISUAL_SERVER_RASTER_H
#define VISUAL_SERVER_RASTER_H

// The concrete visual server over the rasterizer that was made current.
// So far it only starts and stops: drawing arrives with the renderer.

#include "servers/visual_server.h"

class VisualServerRaster : public VisualServer {
	ZVCLASS(VisualServerRaster, VisualServer);

	bool changed = true;

public:
	void init() override;
	void finish() override;

	void set_default_clear_color(const Color &p_color) override;
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override;

	void sync() override;
	void draw(bool p_swap_buffers = true) override;
	bool has_changed() const override;

	int get_render_info(RenderInfo p_info) override;

	VisualServerRaster();
	~VisualServerRaster();
};

#endif // VISUAL_SERVER_RASTER_H
