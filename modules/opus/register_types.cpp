#include "modules/opus/register_types.h"

// Registers nothing: the module only brings a library.

void register_opus_types() {
}

void unregister_opus_types() {
}
