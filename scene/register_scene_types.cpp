#include "scene/register_scene_types.h"

// The scene classes register here as the scene subsystem lands.

void register_scene_types() {
}

void unregister_scene_types() {
}
