#include "modules/dds/register_types.h"

// Empty until the module's classes exist.

void register_dds_types() {
}

void unregister_dds_types() {
}
