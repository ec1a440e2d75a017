#include "servers/register_server_types.h"

#include "core/class_db.h"
#include "servers/visual_server.h"

// The server classes register here as their subsystems land.

void register_server_types() {
	ClassDB::register_virtual_class<VisualServer>();
}

void register_server_singletons() {
}

void unregister_server_types() {
}
