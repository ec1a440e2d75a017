#ifndef MODULES_STB_VORBIS_REGISTER_TYPES_H
#define MODULES_STB_VORBIS_REGISTER_TYPES_H

// The stb_vorbis module: the Ogg Vorbis audio stream.
void register_stb_vorbis_types();
void unregister_stb_vorbis_types();

#endif // MODULES_STB_VORBIS_REGISTER_TYPES_H
