#ifndef VISUAL_SERVER_VIEWPORT_H
#define VISUAL_SERVER_VIEWPORT_H

// The viewport part of the visual server. A viewport is a render target of
// the back end plus what is drawn into it each frame: a 3D scenario seen
// through a camera, canvases stacked by layer, a clear, and optionally a
// copy to a rectangle of the window.

#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/rid.h"
#include "core/vector.h"
#include "servers/arvr/arvr_interface.h"
#include "servers/visual_server.h"

#include <mutex>

class VisualServerViewport {
public:
	// What a viewport holds of a canvas; the canvas part derives its record
	// from it, so viewports do not depend on the canvas part's types.
	struct CanvasBase : public RID_Data {
		virtual ~CanvasBase() {}
	};

	struct Viewport : public RID_Data {
		RID self;
		RID parent; // only the frame's drawing order uses it
		bool use_arvr = false;
		Size2i size; // a viewport with a side below 1 is not drawn
		RID camera; // unchecked until drawn
		RID scenario; // unchecked until drawn
		VisualServer::ViewportUpdateMode update_mode = VisualServer::VIEWPORT_UPDATE_WHEN_VISIBLE;
		RID render_target; // owned
		int screen = 0;
		Rect2 screen_rect; // all zero: not copied to the window
		bool hide_scenario = false; // stored only
		bool hide_canvas = false;
		bool disable_environment = false;
		bool disable_3d = false;
		bool disable_3d_by_usage = false;
		RID shadow_atlas; // owned
		int render_info[VisualServer::VIEWPORT_RENDER_INFO_MAX] = {};
		VisualServer::ViewportDebugDraw debug_draw = VisualServer::VIEWPORT_DEBUG_DRAW_DISABLED;
		VisualServer::ViewportClearMode clear_mode = VisualServer::VIEWPORT_CLEAR_ALWAYS;
		bool transparent_bg = false;
		Transform2D global_canvas_transform;

		struct CanvasKey {
			int layer = 0;
			RID canvas;
			bool operator<(const CanvasKey &p_key) const {
				return layer == p_key.layer ? canvas < p_key.canvas : layer < p_key.layer;
			}
			CanvasKey() {}
			CanvasKey(const RID &p_canvas, int p_layer) :
					layer(p_layer), canvas(p_canvas) {}
		};

		struct CanvasData {
			CanvasBase *canvas = nullptr; // the canvas part's record
			Transform2D transform;
			int layer = 0;
		};

		Map<RID, CanvasData> canvas_map;

		// The drawing order's keys, set at the start of each frame.
		bool sort_on_screen = false;
		int sort_depth = 0;
		int sort_index = 0;
	};

	// The frame's drawing order: off-screen before on-screen, then deeper in
	// the parent chain first, then last frame's order. A strict key, so a
	// child precedes its parent whatever stands between them.
	struct ViewportSort {
		bool operator()(const Viewport *p_left, const Viewport *p_right) const {
			if (p_left->sort_on_screen != p_right->sort_on_screen) {
				return p_right->sort_on_screen;
			}
			if (p_left->sort_depth != p_right->sort_depth) {
				return p_left->sort_depth > p_right->sort_depth;
			}
			return p_left->sort_index < p_right->sort_index;
		}
	};

	mutable RID_Owner<Viewport> viewport_owner;
	// The viewports drawn each frame, left in last frame's sorted order.
	Vector<Viewport *> active_viewports;
	Color clear_color = Color(0, 0, 0, 1);

	RID viewport_create();
	void viewport_set_use_arvr(RID p_viewport, bool p_use_arvr);
	// Refused only when both sides are negative.
	void viewport_set_size(RID p_viewport, int p_width, int p_height);
	void viewport_set_active(RID p_viewport, bool p_active);
	void viewport_set_parent_viewport(RID p_viewport, RID p_parent_viewport);
	void viewport_attach_to_screen(RID p_viewport, const Rect2 &p_rect, int p_screen);
	void viewport_detach(RID p_viewport);
	void viewport_set_update_mode(RID p_viewport, VisualServer::ViewportUpdateMode p_mode);
	void viewport_set_vflip(RID p_viewport, bool p_enable);
	void viewport_set_clear_mode(RID p_viewport, VisualServer::ViewportClearMode p_clear_mode);
	RID viewport_get_texture(RID p_viewport) const;
	void viewport_set_hide_scenario(RID p_viewport, bool p_hide);
	void viewport_set_hide_canvas(RID p_viewport, bool p_hide);
	void viewport_set_disable_environment(RID p_viewport, bool p_disable);
	void viewport_set_disable_3d(RID p_viewport, bool p_disable);
	void viewport_attach_camera(RID p_viewport, RID p_camera);
	void viewport_set_scenario(RID p_viewport, RID p_scenario);
	// Attaches on layer 0 with an identity transform, on both sides.
	void viewport_attach_canvas(RID p_viewport, RID p_canvas);
	void viewport_remove_canvas(RID p_viewport, RID p_canvas);
	void viewport_set_canvas_transform(RID p_viewport, RID p_canvas, const Transform2D &p_offset);
	void viewport_set_transparent_background(RID p_viewport, bool p_enabled);
	void viewport_set_global_canvas_transform(RID p_viewport, const Transform2D &p_transform);
	void viewport_set_canvas_layer(RID p_viewport, RID p_canvas, int p_layer);
	void viewport_set_shadow_atlas_size(RID p_viewport, int p_size);
	void viewport_set_shadow_atlas_quadrant_subdivision(RID p_viewport, int p_quadrant, int p_subdiv);
	void viewport_set_msaa(RID p_viewport, VisualServer::ViewportMSAA p_msaa);
	void viewport_set_hdr(RID p_viewport, bool p_enabled);
	void viewport_set_usage(RID p_viewport, VisualServer::ViewportUsage p_usage);

	// One counter of the last plain draw; -1 for a bad index, 0 for an
	// unknown viewport. Callable from any thread.
	virtual int viewport_get_render_info(RID p_viewport, VisualServer::ViewportRenderInfo p_info);
	virtual void viewport_set_debug_draw(RID p_viewport, VisualServer::ViewportDebugDraw p_draw);

	// Draws every active viewport due this frame.
	void draw_viewports();

	// Frees a viewport and answers true; false, silently, for any other RID.
	bool free(RID p_rid);

	VisualServerViewport();
	virtual ~VisualServerViewport();

private:
	// Held where viewports come and go and where the counters are written
	// or read: the counters are read straight from client threads.
	mutable std::mutex render_info_mutex;

	void _remove_canvas(Viewport *p_viewport, RID p_canvas);
	void _update_sort_keys();
	void _draw_arvr(Viewport *p_viewport, Ref<ARVRInterface> &p_interface);
	void _draw_plain(Viewport *p_viewport);
	void _draw_viewport(Viewport *p_viewport, ARVRInterface::Eyes p_eye);
	void _draw_3d(Viewport *p_viewport, bool p_can_draw_3d);
};

#endif // VISUAL_SERVER_VIEWPORT_H
