#include "modules/enet/register_types.h"

// Empty until the module's classes exist.

void register_enet_types() {
}

void unregister_enet_types() {
}
