#include "modules/recast/register_types.h"

// Registers nothing: the module only brings a library.

void register_recast_types() {
}

void unregister_recast_types() {
}
