#ifndef MODULES_GRIDMAP_REGISTER_TYPES_H
#define MODULES_GRIDMAP_REGISTER_TYPES_H

// The gridmap module: the GridMap node class.
void register_gridmap_types();
void unregister_gridmap_types();

#endif // MODULES_GRIDMAP_REGISTER_TYPES_H
