#ifndef GLOBAL_CONSTANTS_H
#define GLOBAL_CONSTANTS_H

// The named integer constants the script languages offer as globals, in one
// fixed order: stored visual scripts refer to a constant by its index, so
// the order is stored data. Built once at start-up, read-only until shutdown.

#include "core/string_db.h"

class GlobalConstants {
public:
	// 0 before registration and after unregistration.
	static int get_global_constant_count();
	// The enumeration the constant belongs to ("KeyList", "Variant.Type");
	// empty for SPKEY.
	static StringName get_global_constant_enum(int p_index);
	// Static text: readers may keep the pointer for the life of the process.
	static const char *get_global_constant_name(int p_index);
	static int get_global_constant_value(int p_index);
};

// Appends the table; called once by core registration.
void register_global_constants();
// Empties the table, before the interned-name table goes.
void unregister_global_constants();

#endif // GLOBAL_CONSTANTS_H
