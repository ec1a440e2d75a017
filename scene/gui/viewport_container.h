#ifndef SCENE_GUI_VIEWPORT_CONTAINER_H
#define SCENE_GUI_VIEWPORT_CONTAINER_H

// ViewportContainer: shows the images of its child viewports and hands
// them the input that reaches it; with stretch, the viewports render at
// the container's size divided by `shrink` and are drawn scaled up.

#include "scene/gui/container.h"

class InputEvent;

class ViewportContainer : public Container {
	ZVCLASS(ViewportContainer, Container);

	bool stretch = false;
	int shrink = 1;

	void _resize_viewports();

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_stretch(bool p_enable);
	bool is_stretch_enabled() const { return stretch; }

	void set_stretch_shrink(int p_shrink);
	int get_stretch_shrink() const { return shrink; }

	void _input(const Ref<InputEvent> &p_event);

	Size2 get_minimum_size() const override;

	ViewportContainer();
};

#endif // SCENE_GUI_VIEWPORT_CONTAINER_H
