#ifndef SCENE_GUI_PANEL_CONTAINER_H
#define SCENE_GUI_PANEL_CONTAINER_H

// PanelContainer: draws the theme's "panel" style box and places its
// visible child controls inside the box's content margins.

#include "scene/gui/container.h"

class StyleBox;

class PanelContainer : public Container {
	ZVCLASS(PanelContainer, Container);

	Ref<StyleBox> _get_style() const;

protected:
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;
};

#endif // SCENE_GUI_PANEL_CONTAINER_H
