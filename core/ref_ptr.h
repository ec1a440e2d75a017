#ifndef REF_PTR_H
#define REF_PTR_H

// The untyped holder of one counted reference: what Variant values of
// object type and the script bindings pass around without naming a class.
// It is one pointer wide, so a Variant's object slot (pointer plus RefPtr)
// fills its 16-byte payload exactly.

#include "core/typedefs.h"

class Reference;
class RID;

class RefPtr {
	Reference *reference = nullptr;

	void _release();

public:
	// Empty.
	RefPtr() {}
	// Shares the object, taking one reference.
	RefPtr(const RefPtr &p_other);
	// Holds p_reference with one more reference; stays empty for null or for
	// an object that is already being deleted (count 0).
	explicit RefPtr(Reference *p_reference);
	// Releases the held reference; the last one deletes the object.
	~RefPtr();

	// Takes a reference to the other's object and releases the old one;
	// nothing happens when both hold the same object (or none).
	void operator=(const RefPtr &p_other);
	// Whether both hold the same object.
	bool operator==(const RefPtr &p_other) const { return reference == p_other.reference; }
	bool operator!=(const RefPtr &p_other) const { return reference != p_other.reference; }

	bool is_null() const { return reference == nullptr; }
	// The held object, read without touching its count.
	Reference *get_reference() const { return reference; }

	// Releases the reference (deleting the object when it was the last and
	// its pre-delete hook agrees) and becomes empty.
	void unref();

	// The server RID of a held Resource; an empty RID for anything else.
	RID get_rid() const;
};

#endif // REF_PTR_H
