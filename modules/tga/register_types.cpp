#include "modules/tga/register_types.h"

// Empty until the module's classes exist.

void register_tga_types() {
}

void unregister_tga_types() {
}
