#ifndef RESOURCE_H
#define RESOURCE_H

// Resources: reference-counted objects with a path, cached and loaded by
// path.

#include "core/reference.h"

class RID;

class Resource : public Reference {
	ZVCLASS(Resource, Reference);

public:
	// The path the resource was loaded from or saved to; empty for one made
	// in memory.
	String get_path() const;
	// Sets the path and the resource's place in the resource cache; with
	// p_take_over a resource already cached under the path gives it up.
	virtual void set_path(const String &p_path, bool p_take_over = false);
	// The resource's server RID; empty unless the class owns one.
	virtual RID get_rid() const;
};

#endif // RESOURCE_H
