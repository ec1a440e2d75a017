#ifndef RASTERIZER_GLES3_H
#define RASTERIZER_GLES3_H

// The OpenGL 3.3 back end as a whole: it owns and wires the storage, the
// canvas renderer and the scene renderer, runs the frame clock, binds,
// clears and blits render targets and shows the boot image.

// The getters answer the concrete types, so those must be complete here.
#include "drivers/gles3/rasterizer_canvas_gles3.h"
#include "drivers/gles3/rasterizer_scene_gles3.h"
#include "drivers/gles3/rasterizer_storage_gles3.h"

class RasterizerGLES3 : public Rasterizer {
	RasterizerStorageGLES3 *storage = nullptr;
	RasterizerCanvasGLES3 *canvas = nullptr;
	RasterizerSceneGLES3 *scene = nullptr;

	uint64_t previous_ticks_usec = 0;
	double total_time = 0;

	static Rasterizer *_create_current();

public:
	// The context's (major, minor) version; false when no context is
	// current or it names no version. Tests replace it.
	static bool (*gl_version_query)(int *r_major, int *r_minor);

	// Reports (and alerts) when the current context can't run this back
	// end; nothing of it may be initialised then.
	static bool check_gl_version();

	// Defines the renderer's project settings.
	static void register_config();
	// Installs this back end as the one Rasterizer::create makes.
	static void make_current();

	RasterizerStorageGLES3 *get_storage() override;
	RasterizerCanvasGLES3 *get_canvas() override;
	RasterizerSceneGLES3 *get_scene() override;

	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override;
	void initialize() override;
	void begin_frame() override;
	void set_current_render_target(RID p_render_target) override;
	void restore_render_target() override;
	void clear_render_target(const Color &p_color) override;
	void blit_render_target_to_screen(RID p_render_target, const Rect2 &p_screen_rect, int p_screen) override;
	void end_frame(bool p_swap_buffers) override;
	void finalize() override;

	double get_total_time() const { return total_time; }
	void set_total_time(double p_time) { total_time = p_time; }

	RasterizerGLES3();
	~RasterizerGLES3() override;
};

#endif // RASTERIZER_GLES3_H
