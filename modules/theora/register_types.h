#ifndef MODULES_THEORA_REGISTER_TYPES_H
#define MODULES_THEORA_REGISTER_TYPES_H

// The theora module: the Theora video stream.
void register_theora_types();
void unregister_theora_types();

#endif // MODULES_THEORA_REGISTER_TYPES_H
