#ifndef SCENE_RESOURCES_WORLD_2D_H
#define SCENE_RESOURCES_WORLD_2D_H

// World2D: what 2D content shares inside the viewports that show it, a
// canvas of the visual server, a space of the 2D physics server and the
// visibility indexer, which tells visibility notifiers which viewports see
// them.

#include "core/list.h"
#include "core/map.h"
#include "core/math/math_2d.h"
#include "core/resource.h"

class Physics2DDirectSpaceState;
class Viewport;
class VisibilityNotifier2D;
struct SpatialIndexer2D;

class World2D : public Resource {
	ZVCLASS(World2D, Resource);

	RID canvas;
	RID space; // empty while no 2D physics server runs
	SpatialIndexer2D *indexer = nullptr; // owned

protected:
	static void _bind_methods();

public:
	RID get_canvas() const { return canvas; }
	RID get_space() const { return space; }
	// The server's query object for the space; null without a space.
	Physics2DDirectSpaceState *get_direct_space_state();

	void _register_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _update_viewport(Viewport *p_viewport, const Rect2 &p_rect);
	void _remove_viewport(Viewport *p_viewport);
	// Notifiers register with their rectangle in global coordinates; the
	// world calls them back only from _update, or at once when a notifier
	// or a viewport that saw it is removed.
	void _register_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect);
	void _update_notifier(VisibilityNotifier2D *p_notifier, const Rect2 &p_rect);
	void _remove_notifier(VisibilityNotifier2D *p_notifier);
	// The visibility pass: enters and exits notifiers per viewport.
	void _update();

	// Appends every registered viewport, in ascending address order.
	void get_viewport_list(List<Viewport *> *r_viewports);

	World2D();
	~World2D();
};

#endif // SCENE_RESOURCES_WORLD_2D_H
