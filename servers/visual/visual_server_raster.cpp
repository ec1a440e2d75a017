#include "servers/visual/visual_server_raster.h"

#include "core/layout_enums.h"
#include "core/os/os.h"
#include "servers/visual/rasterizer.h"
#include "servers/visual/visual_server_canvas.h"
#include "servers/visual/visual_server_globals.h"
#include "servers/visual/visual_server_scene.h"
#include "servers/visual/visual_server_viewport.h"

RasterizerStorage *VisualServerGlobals::storage = nullptr;
RasterizerCanvas *VisualServerGlobals::canvas_render = nullptr;
RasterizerScene *VisualServerGlobals::scene_render = nullptr;
Rasterizer *VisualServerGlobals::rasterizer = nullptr;
VisualServerCanvas *VisualServerGlobals::canvas = nullptr;
VisualServerViewport *VisualServerGlobals::viewport = nullptr;
VisualServerScene *VisualServerGlobals::scene = nullptr;

int VisualServerRaster::changes = 0;

// --- Frame ---

void VisualServerRaster::draw(bool p_swap_buffers) {
	changes = 0;
	VisualServerGlobals::rasterizer->begin_frame();
	VisualServerGlobals::scene->update_dirty_instances();
	VisualServerGlobals::viewport->draw_viewports();
	VisualServerGlobals::scene->render_probes();
	VisualServerGlobals::canvas_render->draw_window_margins(black_margin, black_image);
	VisualServerGlobals::rasterizer->end_frame(p_swap_buffers);

	// Only the callbacks pending now are due: one that asks again (the
	// every-frame pattern) waits for the next drawn frame instead of running
	// again in this pass and keeping draw from returning.
	for (int due = frame_drawn_callbacks.size(); due > 0; due--) {
		FrameDrawnCallbacks c = frame_drawn_callbacks.front()->get();
		frame_drawn_callbacks.erase(frame_drawn_callbacks.front());
		Object *obj = ObjectDB::get_instance(c.object_id);
		if (!obj) {
			continue;
		}
		const Variant *arg = &c.userdata;
		Variant::CallError ce;
		obj->call(c.method, &arg, 1, ce);
		if (ce.error != Variant::CallError::CALL_OK) {
			ERR_PRINT("Error calling frame drawn function: " + Variant::get_call_error_text(obj, c.method, &arg, 1, ce));
		}
	}

	// On the singleton, so that a connection made in front of a wrapper
	// hears it too.
	VisualServer *front = get_singleton();
	(front ? front : this)->emit_signal("frame_drawn_in_thread");
}

void VisualServerRaster::request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata) {
	ERR_FAIL_NULL(p_where);
	FrameDrawnCallbacks fdc;
	fdc.object_id = p_where->get_instance_id();
	fdc.method = p_method;
	fdc.userdata = p_userdata;
	frame_drawn_callbacks.push_back(fdc);
}

void VisualServerRaster::sync() {
}

bool VisualServerRaster::has_changed() const {
	return changes > 0;
}

void VisualServerRaster::init() {
	VisualServerGlobals::rasterizer->initialize();
}

void VisualServerRaster::finish() {
	if (test_cube.is_valid()) {
		free(test_cube);
		test_cube = RID();
	}
	// The built-in textures belong to the back end about to go away.
	_free_internal_rids();
	VisualServerGlobals::rasterizer->finalize();
}

// --- Global operations ---

// The first owner that knows the RID frees it. The scene renderer is asked
// last: environments are made through this server and freed only here.
void VisualServerRaster::free(RID p_rid) {
	if (VisualServerGlobals::storage->free(p_rid)) {
		return;
	}
	if (VisualServerGlobals::canvas->free(p_rid)) {
		return;
	}
	if (VisualServerGlobals::viewport->free(p_rid)) {
		return;
	}
	if (VisualServerGlobals::scene->free(p_rid)) {
		return;
	}
	VisualServerGlobals::scene_render->free(p_rid);
}

void VisualServerRaster::black_bars_set_margins(int p_left, int p_top, int p_right, int p_bottom) {
	black_margin[MARGIN_LEFT] = p_left;
	black_margin[MARGIN_TOP] = p_top;
	black_margin[MARGIN_RIGHT] = p_right;
	black_margin[MARGIN_BOTTOM] = p_bottom;
}

void VisualServerRaster::black_bars_set_images(RID p_left, RID p_top, RID p_right, RID p_bottom) {
	black_image[MARGIN_LEFT] = p_left;
	black_image[MARGIN_TOP] = p_top;
	black_image[MARGIN_RIGHT] = p_right;
	black_image[MARGIN_BOTTOM] = p_bottom;
}

RID VisualServerRaster::get_test_cube() {
	if (!test_cube.is_valid()) {
		test_cube = _make_test_cube();
	}
	return test_cube;
}

int VisualServerRaster::get_render_info(RenderInfo p_info) {
	return VisualServerGlobals::storage->get_render_info(p_info);
}

void VisualServerRaster::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	changes++;
	VisualServerGlobals::rasterizer->set_boot_image(p_image, p_color, p_scale);
}

// The viewports read their clear colour from the project settings.
void VisualServerRaster::set_default_clear_color(const Color &p_color) {
}

bool VisualServerRaster::has_feature(Features p_feature) const {
	return false;
}

bool VisualServerRaster::has_os_feature(const String &p_feature) const {
	return VisualServerGlobals::storage->has_os_feature(p_feature);
}

void VisualServerRaster::set_debug_generate_wireframes(bool p_generate) {
	VisualServerGlobals::storage->set_debug_generate_wireframes(p_generate);
}

// The platform's own hook: OS::set_use_vsync would come back here through
// the wrapper.
void VisualServerRaster::call_set_use_vsync(bool p_enable) {
	OS::get_singleton()->_set_use_vsync(p_enable);
}

// --- Forwarded operations ---

#include "servers/visual/visual_server_raster_forward.gen.h"

// --- Lifecycle ---

// The parts come first and must not touch the back end, which does not
// exist yet.
VisualServerRaster::VisualServerRaster() {
	VisualServerGlobals::canvas = memnew(VisualServerCanvas);
	VisualServerGlobals::viewport = memnew(VisualServerViewport);
	VisualServerGlobals::scene = memnew(VisualServerScene);
	VisualServerGlobals::rasterizer = Rasterizer::create();
	if (VisualServerGlobals::rasterizer) {
		VisualServerGlobals::storage = VisualServerGlobals::rasterizer->get_storage();
		VisualServerGlobals::canvas_render = VisualServerGlobals::rasterizer->get_canvas();
		VisualServerGlobals::scene_render = VisualServerGlobals::rasterizer->get_scene();
	}
	for (int i = 0; i < 4; i++) {
		black_margin[i] = 0;
	}
}

// Pending callbacks are dropped uncalled. The globals are cleared so that
// nothing reaches the deleted parts through them.
VisualServerRaster::~VisualServerRaster() {
	memdelete(VisualServerGlobals::canvas);
	VisualServerGlobals::canvas = nullptr;
	memdelete(VisualServerGlobals::viewport);
	VisualServerGlobals::viewport = nullptr;
	if (VisualServerGlobals::rasterizer) {
		memdelete(VisualServerGlobals::rasterizer);
	}
	VisualServerGlobals::rasterizer = nullptr;
	VisualServerGlobals::storage = nullptr;
	VisualServerGlobals::canvas_render = nullptr;
	VisualServerGlobals::scene_render = nullptr;
	memdelete(VisualServerGlobals::scene);
	VisualServerGlobals::scene = nullptr;
}
