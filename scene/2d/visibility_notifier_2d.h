#ifndef SCENE_2D_VISIBILITY_NOTIFIER_2D_H
#define SCENE_2D_VISIBILITY_NOTIFIER_2D_H

// VisibilityNotifier2D: reports when its rectangle comes into and goes out
// of view of viewports. It registers the rectangle with its World2D, whose
// visibility pass calls it back per viewport; the first viewport to see it
// puts it on screen, the last one to stop takes it off.
//
// VisibilityEnabler2D: pauses the animation players, animated sprites,
// particles and awake rigid bodies of its scene (and optionally its
// parent's processing) while it is off screen.

#include "core/set.h"
#include "scene/2d/node_2d.h"

class Viewport;

class VisibilityNotifier2D : public Node2D {
	ZVCLASS(VisibilityNotifier2D, Node2D);

	Set<Viewport *> viewports; // those that see the rectangle now
	Rect2 rect = Rect2(-10, -10, 20, 20);

	Rect2 _global_rect() const { return get_global_transform().xform(rect); }

protected:
	friend struct SpatialIndexer2D;

	void _enter_viewport(Viewport *p_viewport);
	void _exit_viewport(Viewport *p_viewport);
	virtual void _screen_enter() {}
	virtual void _screen_exit() {}

	void _notification(int p_what);
	static void _bind_methods();

public:
	Rect2 _edit_get_rect() const override { return rect; }

	// Outside the tree only stored: the world hears of it on entry.
	void set_rect(const Rect2 &p_rect);
	Rect2 get_rect() const { return rect; }
	bool is_on_screen() const { return viewports.size() > 0; }

	VisibilityNotifier2D();
};

class VisibilityEnabler2D : public VisibilityNotifier2D {
	ZVCLASS(VisibilityEnabler2D, VisibilityNotifier2D);

public:
	enum Enabler {
		ENABLER_PAUSE_ANIMATIONS,
		ENABLER_FREEZE_BODIES,
		ENABLER_PAUSE_PARTICLES,
		ENABLER_PARENT_PROCESS,
		ENABLER_PARENT_PHYSICS_PROCESS,
		ENABLER_PAUSE_ANIMATED_SPRITES,
		ENABLER_MAX
	};

private:
	bool visible = false; // on screen
	bool leaving = false; // inside the exit from the tree
	Set<Node *> nodes; // by address: no order may be relied on
	bool enabler[ENABLER_MAX] = { true, true, true, false, false, true };

	void _find_nodes(Node *p_node);
	void _change_node_state(Node *p_node, bool p_enabled);
	void _node_removed(Node *p_node);
	void _set_parent_processing(bool p_enabled);

protected:
	void _screen_enter() override;
	void _screen_exit() override;

	void _notification(int p_what);
	static void _bind_methods();

public:
	// Read at the next tree entry (collection) or screen change (parent).
	void set_enabler(Enabler p_enabler, bool p_enable);
	bool is_enabler_enabled(Enabler p_enabler) const;

	String get_configuration_warning() const override { return String(); }
};

VARIANT_ENUM_CAST(VisibilityEnabler2D::Enabler)

#endif // SCENE_2D_VISIBILITY_NOTIFIER_2D_H
