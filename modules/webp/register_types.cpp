#include "modules/webp/register_types.h"

// Empty until the module's classes exist.

void register_webp_types() {
}

void unregister_webp_types() {
}
