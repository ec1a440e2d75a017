#ifndef MODULES_JPG_REGISTER_TYPES_H
#define MODULES_JPG_REGISTER_TYPES_H

// The jpg module: the JPEG image loader.
void register_jpg_types();
void unregister_jpg_types();

#endif // MODULES_JPG_REGISTER_TYPES_H
