#ifndef MODULES_TGA_REGISTER_TYPES_H
#define MODULES_TGA_REGISTER_TYPES_H

// The tga module: the TGA image loader.
void register_tga_types();
void unregister_tga_types();

#endif // MODULES_TGA_REGISTER_TYPES_H
