#ifndef VISUAL_SERVER_RASTER_H
#define VISUAL_SERVER_RASTER_H

// The concrete visual server. It owns the canvas, viewport and scene parts
// and the back end, publishes them in VisualServerGlobals, forwards each
// operation to the part that owns its objects and runs the frame. Only one
// thread at a time may call it; it takes no locks.

#include "core/list.h"
#include "servers/visual_server.h"

class VisualServerRaster : public VisualServer {
	// One pending frame-drawn callback; the object is looked up when due,
	// so a deleted one is skipped.
	struct FrameDrawnCallbacks {
		ObjectID object_id = 0;
		StringName method;
		Variant userdata;
	};

	RID test_cube;
	int black_margin[4];
	RID black_image[4];
	List<FrameDrawnCallbacks> frame_drawn_callbacks;

public:
	// Changing operations since the last draw began. Plain and static: the
	// back end adds to it too, and only the server thread touches it.
	static int changes;

	void black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) override;
	void black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) override;
	void free(RID p_rid) override;
	void request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata) override;
	void draw(bool p_swap_buffers = true) override;
	void sync() override;
	bool has_changed() const override;
	void init() override;
	void finish() override;
	int get_render_info(RenderInfo p_info) override;
	// Made on first use and kept until finish.
	RID get_test_cube() override;
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override;
	void set_default_clear_color(const Color &p_color) override;
	bool has_feature(Features p_feature) const override;
	bool has_os_feature(const String &p_feature) const override;
	void set_debug_generate_wireframes(bool p_generate) override;
	void call_set_use_vsync(bool p_enable) override;

#include "servers/visual/visual_server_raster_ops.gen.h"

	VisualServerRaster();
	~VisualServerRaster();
};

#endif // VISUAL_SERVER_RASTER_H
