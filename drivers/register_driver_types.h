#ifndef DRIVERS_REGISTER_DRIVER_TYPES_H
#define DRIVERS_REGISTER_DRIVER_TYPES_H

// The core drivers (format plug-ins the first start-up stage needs) and the
// drivers of the second stage, each with its mirror for shutdown.
void register_core_driver_types();
void unregister_core_driver_types();

void register_driver_types();
void unregister_driver_types();

#endif // DRIVERS_REGISTER_DRIVER_TYPES_H
