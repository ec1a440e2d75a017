#include "modules/mobile_vr/register_types.h"

// Empty until the module's classes exist.

void register_mobile_vr_types() {
}

void unregister_mobile_vr_types() {
}
