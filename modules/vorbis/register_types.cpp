#include "modules/vorbis/register_types.h"

// Registers nothing: the module only brings a library.

void register_vorbis_types() {
}

void unregister_vorbis_types() {
}
