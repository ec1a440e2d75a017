#ifndef SCENE_3D_CAMERA_H
#define SCENE_3D_CAMERA_H

// Camera: the node through which a viewport shows its 3D world. It owns a
// camera of the visual server; at most one camera per viewport is current,
// the one attached to the viewport. So far only the registration with the
// viewport and the current-camera rules.

#include "core/math/vector3.h"
#include "scene/3d/spatial.h"

class Camera : public Spatial {
	ZVCLASS(Camera, Spatial);

	bool current = false; // the claim; authoritative only outside the tree
	RID camera; // owned

protected:
	void _notification(int p_what);

public:
	// Sent by the viewport; not registered with the class database.
	enum {
		NOTIFICATION_BECAME_CURRENT = 50,
		NOTIFICATION_LOST_CURRENT = 51,
	};

	RID get_camera() const { return camera; }

	void make_current();
	// Hands the viewport to the next registered camera.
	void clear_current();
	void set_current(bool p_current);
	bool is_current() const;

	// The ray through a point of the viewport, for picking.
	virtual Vector3 project_ray_origin(const Vector2 &p_pos) const;
	virtual Vector3 project_ray_normal(const Vector2 &p_pos) const;

	Camera();
	~Camera();
};

#endif // SCENE_3D_CAMERA_H
