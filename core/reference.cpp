#include "core/reference.h"

#include "core/class_db.h"
#include "core/script_language.h"

// --- Reference ---

bool Reference::init_ref() {
	if (!reference()) {
		return false;
	}
	// The first holder takes over the count the object was born with.
	if (refcount_init.get() > 0) {
		refcount_init.unref();
		unreference();
	}
	return true;
}

bool Reference::reference() {
	if (!refcount.ref()) {
		return false;
	}
	if (get_script_instance()) {
		get_script_instance()->refcount_incremented();
	}
	return true;
}

bool Reference::unreference() {
	bool die = refcount.unref();
	if (get_script_instance()) {
		// The script is asked on every release and may keep the object.
		bool script_ret = get_script_instance()->refcount_decremented();
		die = die && script_ret;
	}
	return die;
}

int Reference::reference_get_count() const {
	return refcount.get();
}

void Reference::_bind_methods() {
	ClassDB::bind_method(D_METHOD("init_ref"), &Reference::init_ref);
	ClassDB::bind_method(D_METHOD("reference"), &Reference::reference);
	ClassDB::bind_method(D_METHOD("unreference"), &Reference::unreference);
}

Reference::Reference() {
	refcount.init(1);
	refcount_init.init(1);
}

Reference::~Reference() {
}

// --- WeakRef ---

Variant WeakRef::get_ref() const {
	if (ref_id == 0) {
		return Variant();
	}
	Object *obj = ObjectDB::get_instance(ref_id);
	if (!obj) {
		return Variant();
	}
	Reference *r = cast_to<Reference>(obj);
	if (r) {
		// Adopts a never-held object's initial reference, so the caller's
		// value becomes its owner. Empty while the object is being deleted.
		return Variant(Ref<Reference>(r).get_ref_ptr());
	}
	return Variant(obj);
}

void WeakRef::set_obj(Object *p_object) {
	ref_id = p_object ? p_object->get_instance_id() : 0;
}

void WeakRef::set_ref(const Ref<Reference> &p_ref) {
	ref_id = p_ref.is_valid() ? p_ref->get_instance_id() : 0;
}

void WeakRef::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_ref"), &WeakRef::get_ref);
}
