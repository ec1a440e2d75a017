#ifndef MODULES_OPUS_REGISTER_TYPES_H
#define MODULES_OPUS_REGISTER_TYPES_H

// The opus module: nothing: the library serves the video streams.
void register_opus_types();
void unregister_opus_types();

#endif // MODULES_OPUS_REGISTER_TYPES_H
