#include "modules/bullet/register_types.h"

// Empty until the module's classes exist.

void register_bullet_types() {
}

void unregister_bullet_types() {
}
