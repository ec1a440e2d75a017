#ifndef SCENE_GUI_MARGIN_CONTAINER_H
#define SCENE_GUI_MARGIN_CONTAINER_H

// MarginContainer: places every child control inside the theme's four
// margins ("margin_left", "margin_top", "margin_right", "margin_bottom").

#include "scene/gui/container.h"

class MarginContainer : public Container {
	ZVCLASS(MarginContainer, Container);

protected:
	void _notification(int p_what);

public:
	Size2 get_minimum_size() const override;
};

#endif // SCENE_GUI_MARGIN_CONTAINER_H
