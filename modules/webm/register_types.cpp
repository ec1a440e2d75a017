#include "modules/webm/register_types.h"

// Empty until the module's classes exist.

void register_webm_types() {
}

void unregister_webm_types() {
}
