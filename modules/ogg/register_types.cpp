#include "modules/ogg/register_types.h"

// Registers nothing: the module only brings a library.

void register_ogg_types() {
}

void unregister_ogg_types() {
}
