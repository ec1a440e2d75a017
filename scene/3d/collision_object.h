#ifndef SCENE_3D_COLLISION_OBJECT_H
#define SCENE_3D_COLLISION_OBJECT_H

// CollisionObject: the base of the 3D physics nodes. So far only what the
// viewport's mouse picking calls: the picked event, mouse enter and exit,
// and whether the object keeps the mouse while the left button is held.

#include "scene/3d/spatial.h"

class CollisionObject : public Spatial {
	ZVCLASS(CollisionObject, Spatial);

	bool capture_input_on_drag = false;

protected:
	static void _bind_methods();

public:
	// Each goes to the script's method of that name, then to its signal.
	virtual void _input_event(Node *p_camera, const Ref<InputEvent> &p_event, const Vector3 &p_pos, const Vector3 &p_normal, int p_shape);
	virtual void _mouse_enter();
	virtual void _mouse_exit();

	void set_capture_input_on_drag(bool p_capture) { capture_input_on_drag = p_capture; }
	bool get_capture_input_on_drag() const { return capture_input_on_drag; }

	CollisionObject();
};

#endif // SCENE_3D_COLLISION_OBJECT_H
