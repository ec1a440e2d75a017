#ifndef MODULES_WEBP_REGISTER_TYPES_H
#define MODULES_WEBP_REGISTER_TYPES_H

// The webp module: the WebP image loader.
void register_webp_types();
void unregister_webp_types();

#endif // MODULES_WEBP_REGISTER_TYPES_H
