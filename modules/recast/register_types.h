#ifndef MODULES_RECAST_REGISTER_TYPES_H
#define MODULES_RECAST_REGISTER_TYPES_H

// The recast module: nothing.
void register_recast_types();
void unregister_recast_types();

#endif // MODULES_RECAST_REGISTER_TYPES_H
