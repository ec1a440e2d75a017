#ifndef SCENE_2D_POSITION_2D_H
#define SCENE_2D_POSITION_2D_H

// Position2D: marks a point in a scene; it draws nothing.

#include "scene/2d/node_2d.h"

class Position2D : public Node2D {
	ZVCLASS(Position2D, Node2D);

protected:
	void _notification(int p_what);
	static void _bind_methods() {}

public:
	Rect2 _edit_get_rect() const override { return Rect2(Point2(-10, -10), Size2(20, 20)); }
};

#endif // SCENE_2D_POSITION_2D_H
