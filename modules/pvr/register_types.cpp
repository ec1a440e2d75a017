#include "modules/pvr/register_types.h"

// Empty until the module's classes exist.

void register_pvr_types() {
}

void unregister_pvr_types() {
}
