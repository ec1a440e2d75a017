#include "modules/svg/register_types.h"

// Empty until the module's classes exist.

void register_svg_types() {
}

void unregister_svg_types() {
}
