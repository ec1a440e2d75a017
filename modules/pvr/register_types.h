#ifndef MODULES_PVR_REGISTER_TYPES_H
#define MODULES_PVR_REGISTER_TYPES_H

// The pvr module: the PVR texture loader.
void register_pvr_types();
void unregister_pvr_types();

#endif // MODULES_PVR_REGISTER_TYPES_H
