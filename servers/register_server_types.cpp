#include "servers/register_server_types.h"

// The server classes register here as their subsystems land.

void register_server_types() {
}

void register_server_singletons() {
}

void unregister_server_types() {
}
