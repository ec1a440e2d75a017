#ifndef SCENE_GUI_GRID_CONTAINER_H
#define SCENE_GUI_GRID_CONTAINER_H

// GridContainer: visible child controls in rows of `columns` cells; columns
// and rows that hold an expanding child share the space left over.

#include "scene/gui/container.h"

class GridContainer : public Container {
	ZVCLASS(GridContainer, Container);

	int columns = 1;

protected:
	void _notification(int p_what);
	static void _bind_methods();

public:
	void set_columns(int p_columns);
	int get_columns() const { return columns; }

	Size2 get_minimum_size() const override;

	GridContainer();
};

#endif // SCENE_GUI_GRID_CONTAINER_H
