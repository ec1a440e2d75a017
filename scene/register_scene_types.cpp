#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "scene/main/scene_tree.h"

// The scene classes register here as the scene subsystem lands.

void register_scene_types() {
	// Start-up creates the default main loop by this name.
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();
}

void unregister_scene_types() {
}
