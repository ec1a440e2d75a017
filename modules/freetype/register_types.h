#ifndef MODULES_FREETYPE_REGISTER_TYPES_H
#define MODULES_FREETYPE_REGISTER_TYPES_H

// The freetype module: nothing: the library serves the fonts.
void register_freetype_types();
void unregister_freetype_types();

#endif // MODULES_FREETYPE_REGISTER_TYPES_H
