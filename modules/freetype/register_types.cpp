#include "modules/freetype/register_types.h"

// Registers nothing: the module only brings a library.

void register_freetype_types() {
}

void unregister_freetype_types() {
}
