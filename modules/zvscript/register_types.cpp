#include "modules/zvscript/register_types.h"

// Empty until the module's classes exist.

void register_zvscript_types() {
}

void unregister_zvscript_types() {
}
