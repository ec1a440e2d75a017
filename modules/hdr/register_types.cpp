#include "modules/hdr/register_types.h"

// Empty until the module's classes exist.

void register_hdr_types() {
}

void unregister_hdr_types() {
}
