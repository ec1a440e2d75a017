#ifndef MODULES_ENET_REGISTER_TYPES_H
#define MODULES_ENET_REGISTER_TYPES_H

// The enet module: the ENet multiplayer peer and its transport library.
void register_enet_types();
void unregister_enet_types();

#endif // MODULES_ENET_REGISTER_TYPES_H
