#include "scene/register_scene_types.h"

#include "core/class_db.h"
#include "scene/main/node.h"
#include "scene/main/scene_tree.h"
#include "scene/resources/environment.h"
#include "scene/resources/material.h"
#include "scene/resources/mesh.h"
#include "scene/scene_string_names.h"

// The scene classes register here as the scene subsystem lands.

void register_scene_types() {
	// Before any class: several bind methods read the names.
	SceneStringNames::create();
	Node::init_node_hrcr();

	ClassDB::register_virtual_class<Mesh>();
	ClassDB::register_class<ArrayMesh>();
	ClassDB::register_virtual_class<Material>();
	ClassDB::register_class<SpatialMaterial>();

	ClassDB::register_class<Environment>();

	// Start-up creates the default main loop by this name.
	ClassDB::register_class<SceneTree>();
	ClassDB::register_virtual_class<SceneTreeTimer>();
}

void unregister_scene_types() {
	SceneStringNames::free();
}
