#ifndef MODULES_VORBIS_REGISTER_TYPES_H
#define MODULES_VORBIS_REGISTER_TYPES_H

// The vorbis module: nothing: the library serves the video streams.
void register_vorbis_types();
void unregister_vorbis_types();

#endif // MODULES_VORBIS_REGISTER_TYPES_H
