#ifndef SCENE_2D_COLLISION_OBJECT_2D_H
#define SCENE_2D_COLLISION_OBJECT_2D_H

// CollisionObject2D: the base of the 2D physics nodes. So far only what the
// viewport's mouse picking calls: the picked event and mouse enter and exit.

#include "scene/2d/node_2d.h"

class CollisionObject2D : public Node2D {
	ZVCLASS(CollisionObject2D, Node2D);

protected:
	static void _bind_methods();

public:
	// Each goes to the script's method of that name, then to its signal.
	void _input_event(Node *p_viewport, const Ref<InputEvent> &p_input_event, int p_shape);
	void _mouse_enter();
	void _mouse_exit();

	CollisionObject2D();
};

#endif // SCENE_2D_COLLISION_OBJECT_2D_H
