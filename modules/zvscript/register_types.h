#ifndef MODULES_ZVSCRIPT_REGISTER_TYPES_H
#define MODULES_ZVSCRIPT_REGISTER_TYPES_H

// The zvscript module: the ZVScript language and its resources.
void register_zvscript_types();
void unregister_zvscript_types();

#endif // MODULES_ZVSCRIPT_REGISTER_TYPES_H
