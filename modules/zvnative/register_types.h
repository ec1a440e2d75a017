#ifndef MODULES_ZVNATIVE_REGISTER_TYPES_H
#define MODULES_ZVNATIVE_REGISTER_TYPES_H

// The zvnative module: the native extension interface.
void register_zvnative_types();
void unregister_zvnative_types();

#endif // MODULES_ZVNATIVE_REGISTER_TYPES_H
