#ifndef MODULES_HDR_REGISTER_TYPES_H
#define MODULES_HDR_REGISTER_TYPES_H

// The hdr module: the HDR image loader.
void register_hdr_types();
void unregister_hdr_types();

#endif // MODULES_HDR_REGISTER_TYPES_H
