#ifndef SCENE_3D_LISTENER_H
#define SCENE_3D_LISTENER_H

// Listener: the point a viewport's 3D sound is heard from. At most one per
// viewport is current. So far only the registration with the viewport and
// the current-listener rules.

#include "scene/3d/spatial.h"

class Listener : public Spatial {
	ZVCLASS(Listener, Spatial);

	bool current = false; // the claim; authoritative only outside the tree

protected:
	void _notification(int p_what);

public:
	void make_current();
	// Hands the viewport to the next registered listener.
	void clear_current();
	bool is_current() const;

	Listener();
};

#endif // SCENE_3D_LISTENER_H
