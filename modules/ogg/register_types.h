#ifndef MODULES_OGG_REGISTER_TYPES_H
#define MODULES_OGG_REGISTER_TYPES_H

// The ogg module: nothing: the library serves the video streams.
void register_ogg_types();
void unregister_ogg_types();

#endif // MODULES_OGG_REGISTER_TYPES_H
