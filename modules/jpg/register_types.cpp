#include "modules/jpg/register_types.h"

// Empty until the module's classes exist.

void register_jpg_types() {
}

void unregister_jpg_types() {
}
