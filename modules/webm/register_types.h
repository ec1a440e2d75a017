#ifndef MODULES_WEBM_REGISTER_TYPES_H
#define MODULES_WEBM_REGISTER_TYPES_H

// The webm module: the WebM video stream.
void register_webm_types();
void unregister_webm_types();

#endif // MODULES_WEBM_REGISTER_TYPES_H
