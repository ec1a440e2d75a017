#include "modules/visual_script/register_types.h"

// Empty until the module's classes exist.

void register_visual_script_types() {
}

void unregister_visual_script_types() {
}
