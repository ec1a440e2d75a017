#ifndef SCENE_2D_Y_SORT_H
#define SCENE_2D_Y_SORT_H

// YSort: the visual server draws its child items by their vertical
// position, so lower nodes cover higher ones.

#include "scene/2d/node_2d.h"

class YSort : public Node2D {
	ZVCLASS(YSort, Node2D);

	bool sort_enabled = true;

protected:
	static void _bind_methods();

public:
	void set_sort_enabled(bool p_enabled);
	bool is_sort_enabled() const { return sort_enabled; }

	YSort();
};

#endif // SCENE_2D_Y_SORT_H
