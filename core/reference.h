#ifndef REFERENCE_H
#define REFERENCE_H

// Reference-counted objects and their holders. A new Reference starts with
// a count of 1 that belongs to nobody: the first holder made from the
// pointer adopts it (init_ref) instead of adding to it, so a
// memnew-then-Ref object dies when that Ref lets go.

#include "core/object.h"
#include "core/ref_ptr.h"
#include "core/safe_refcount.h"

class Reference : public Object {
	ZVCLASS(Reference, Object);

	SafeRefCount refcount;
	// 1 until the first holder adopted the initial reference.
	SafeRefCount refcount_init;

protected:
	static void _bind_methods();

public:
	// The first reference of a holder: adopts the initial count once, adds
	// one afterwards. False when the object is being deleted.
	bool init_ref();
	// One more reference; fails at count 0, when the object is going away.
	bool reference();
	// One reference less; true when the caller must delete the object (the
	// count reached 0 and an attached script instance agrees).
	bool unreference();
	int reference_get_count() const;
	// True once a holder has adopted the initial reference: until then a
	// new holder would own the object and free it when done.
	bool is_referenced() const { return refcount_init.get() < 1; }

	Reference();
	~Reference();
};

// Typed holder of one reference to a T (a Reference descendant).
template <class T>
class Ref {
	T *reference = nullptr;

	// Takes a pointer's object into an empty holder: adopts a new object's
	// initial reference.
	void ref_pointer(T *p_ref) {
		ERR_FAIL_COND(!p_ref);
		if (p_ref->init_ref()) {
			reference = p_ref;
		}
	}

	// Holds p_object with a new reference, releasing the old one; used by
	// the conversions that do not know the object's class.
	void _hold_cast(Reference *p_object) {
		T *r = Object::cast_to<T>(p_object);
		if (r == reference) {
			return;
		}
		unref();
		if (r && r->reference()) {
			reference = r;
		}
	}

public:
	// Holds the other's object with one more reference, releasing the old.
	void ref(const Ref &p_from) {
		if (p_from.reference == reference) {
			return;
		}
		unref();
		reference = p_from.reference;
		if (reference && !reference->reference()) {
			reference = nullptr;
		}
	}

	_FORCE_INLINE_ bool operator==(const T *p_ptr) const { return reference == p_ptr; }
	_FORCE_INLINE_ bool operator!=(const T *p_ptr) const { return reference != p_ptr; }
	_FORCE_INLINE_ bool operator<(const Ref<T> &p_r) const { return reference < p_r.reference; }
	_FORCE_INLINE_ bool operator==(const Ref<T> &p_r) const { return reference == p_r.reference; }
	_FORCE_INLINE_ bool operator!=(const Ref<T> &p_r) const { return reference != p_r.reference; }

	_FORCE_INLINE_ T *operator->() { return reference; }
	_FORCE_INLINE_ T *operator*() { return reference; }
	_FORCE_INLINE_ const T *operator->() const { return reference; }
	_FORCE_INLINE_ const T *ptr() const { return reference; }
	_FORCE_INLINE_ T *ptr() { return reference; }
	_FORCE_INLINE_ const T *operator*() const { return reference; }

	_FORCE_INLINE_ bool is_valid() const { return reference != nullptr; }
	_FORCE_INLINE_ bool is_null() const { return reference == nullptr; }

	// A new untyped holder of the same object (one more reference).
	RefPtr get_ref_ptr() const { return RefPtr(reference); }
	// An object value holding one more reference.
	operator Variant() const { return Variant(get_ref_ptr()); }

	void operator=(const Ref &p_from) { ref(p_from); }
	template <class T_Other>
	void operator=(const Ref<T_Other> &p_from) { _hold_cast(const_cast<T_Other *>(p_from.ptr())); }
	void operator=(const RefPtr &p_ref_ptr) { _hold_cast(p_ref_ptr.get_reference()); }
	// Holds the value's object when it is a T; anything else empties the
	// holder.
	void operator=(const Variant &p_variant) {
		RefPtr ref_ptr = p_variant;
		_hold_cast(ref_ptr.get_reference());
	}

	Ref(const Ref &p_from) { ref(p_from); }
	template <class T_Other>
	Ref(const Ref<T_Other> &p_from) { _hold_cast(const_cast<T_Other *>(p_from.ptr())); }
	// Adopts a new object's initial reference, or adds one.
	Ref(T *p_reference) {
		if (p_reference) {
			ref_pointer(p_reference);
		}
	}
	Ref(const Variant &p_variant) {
		RefPtr ref_ptr = p_variant;
		_hold_cast(ref_ptr.get_reference());
	}
	Ref(const RefPtr &p_ref_ptr) { _hold_cast(p_ref_ptr.get_reference()); }
	Ref() {}
	~Ref() { unref(); }

	// Releases the reference; the last one deletes the object.
	void unref() {
		if (reference && reference->unreference()) {
			memdelete(reference);
		}
		reference = nullptr;
	}

	// Replaces the held object with a new T.
	void instance() {
		unref();
		ref_pointer(memnew(T));
	}
};

// Refers to an object by instance id without keeping it alive.
class WeakRef : public Reference {
	ZVCLASS(WeakRef, Reference);

	ObjectID ref_id = 0;

protected:
	static void _bind_methods();

public:
	// Nil once the object is gone; a Reference comes back holding a
	// reference, any other object as a plain pointer.
	Variant get_ref() const;
	void set_obj(Object *p_object);
	void set_ref(const Ref<Reference> &p_ref);

	WeakRef() {}
};

#endif // REFERENCE_H
