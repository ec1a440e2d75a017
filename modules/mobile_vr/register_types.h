#ifndef MODULES_MOBILE_VR_REGISTER_TYPES_H
#define MODULES_MOBILE_VR_REGISTER_TYPES_H

// The mobile_vr module: the mobile VR interface, handed to the AR/VR server.
void register_mobile_vr_types();
void unregister_mobile_vr_types();

#endif // MODULES_MOBILE_VR_REGISTER_TYPES_H
