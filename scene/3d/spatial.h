#ifndef SCENE_3D_SPATIAL_H
#define SCENE_3D_SPATIAL_H

// Spatial: the base of every 3D node. So far only its life in the world of
// its viewport: it enters that world with the tree and leaves it with the
// tree, and the viewport moves it between worlds when its world changes.

#include "scene/main/node.h"

class World;

class Spatial : public Node {
	ZVCLASS(Spatial, Node);

	bool inside_world = false;

protected:
	void _notification(int p_what);

public:
	enum {
		NOTIFICATION_TRANSFORM_CHANGED = 29,
		NOTIFICATION_ENTER_WORLD = 41,
		NOTIFICATION_EXIT_WORLD = 42,
		NOTIFICATION_VISIBILITY_CHANGED = 43,
	};

	bool is_inside_world() const { return inside_world; }
	// The 3D world of the node's viewport; null outside the tree.
	Ref<World> get_world() const;

	Spatial();
};

#endif // SCENE_3D_SPATIAL_H
