#include "drivers/register_driver_types.h"

// The PNG image loader and resource saver register here once their classes
// exist: the loader into the image loaders, the saver at the end of the
// saver table. Each is taken out of its table before it is deleted, so no
// load or save can reach a freed plug-in.

void register_core_driver_types() {
}

void unregister_core_driver_types() {
}

// This system has no second-stage drivers.

void register_driver_types() {
}

void unregister_driver_types() {
}
