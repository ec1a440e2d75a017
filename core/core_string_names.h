#ifndef CORE_STRING_NAMES_H
#define CORE_STRING_NAMES_H

// Names that core code compares by identity on hot paths (dynamic calls,
// property access, math members), interned once. Created by core type
// registration after StringName::setup and deleted before its cleanup.

#include "core/string_db.h"

class CoreStringNames {
	static CoreStringNames *singleton;

	CoreStringNames();

public:
	// Interns the names and installs the instance; a second call reports.
	static void create();
	// Releases the names and clears the instance.
	static void free();
	// Null before create and after free.
	_FORCE_INLINE_ static CoreStringNames *get_singleton() { return singleton; }

	StringName _free;
	StringName changed;
	StringName _meta;
	StringName _script;
	StringName script_changed;
	StringName _iter_init;
	StringName _iter_next;
	StringName _iter_get;
	StringName get_rid;
	StringName _custom_features;

	StringName x;
	StringName y;
	StringName z;
	StringName w;
	StringName r;
	StringName g;
	StringName b;
	StringName a;
	StringName position;
	StringName size;
	StringName end;
	StringName basis;
	StringName origin;
	StringName normal;
	StringName d;
	StringName h;
	StringName s;
	StringName v;
	StringName r8;
	StringName g8;
	StringName b8;
	StringName a8;

	// The script overrides of AStar's costs.
	StringName _estimate_cost;
	StringName _compute_cost;
};

#endif // CORE_STRING_NAMES_H
