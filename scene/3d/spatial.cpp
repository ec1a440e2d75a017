#include "scene/3d/spatial.h"

#include "scene/main/viewport.h"
#include "scene/resources/world.h"

void Spatial::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			notification(NOTIFICATION_ENTER_WORLD);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			notification(NOTIFICATION_EXIT_WORLD, true);
		} break;
		case NOTIFICATION_ENTER_WORLD: {
			inside_world = true;
		} break;
		case NOTIFICATION_EXIT_WORLD: {
			inside_world = false;
		} break;
	}
}

Ref<World> Spatial::get_world() const {
	ERR_FAIL_COND_V(!is_inside_tree(), Ref<World>());
	Viewport *viewport = get_viewport();
	return viewport ? viewport->find_world() : Ref<World>();
}

Spatial::Spatial() {
}
