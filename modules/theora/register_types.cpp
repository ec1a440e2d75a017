#include "modules/theora/register_types.h"

// Empty until the module's classes exist.

void register_theora_types() {
}

void unregister_theora_types() {
}
