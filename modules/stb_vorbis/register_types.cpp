#include "modules/stb_vorbis/register_types.h"

// Empty until the module's classes exist.

void register_stb_vorbis_types() {
}

void unregister_stb_vorbis_types() {
}
