#include "modules/zvnative/register_types.h"

// Empty until the module's classes exist.

void register_zvnative_types() {
}

void unregister_zvnative_types() {
}
