#include "modules/gridmap/register_types.h"

// Empty until the module's classes exist.

void register_gridmap_types() {
}

void unregister_gridmap_types() {
}
