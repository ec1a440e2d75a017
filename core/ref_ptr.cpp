#include "core/ref_ptr.h"

#include "core/reference.h"
#include "core/resource.h"
#include "core/rid.h"

RefPtr::RefPtr(const RefPtr &p_other) :
		RefPtr(p_other.reference) {
}

RefPtr::RefPtr(Reference *p_reference) {
	if (p_reference && p_reference->reference()) {
		reference = p_reference;
	}
}

RefPtr::~RefPtr() {
	_release();
}

void RefPtr::_release() {
	if (reference && reference->unreference()) {
		memdelete(reference);
	}
}

void RefPtr::operator=(const RefPtr &p_other) {
	if (reference == p_other.reference) {
		return;
	}
	// Take the new reference first: the old object may own the other holder.
	Reference *old = reference;
	reference = nullptr;
	if (p_other.reference && p_other.reference->reference()) {
		reference = p_other.reference;
	}
	if (old && old->unreference()) {
		memdelete(old);
	}
}

void RefPtr::unref() {
	// Empty before the delete, which may reach this holder again.
	Reference *old = reference;
	reference = nullptr;
	if (old && old->unreference()) {
		memdelete(old);
	}
}

// The test goes through the class marker and the dynamic-type check is
// left out, so this file needs none of Resource's type information, which
// lives with the resource code.
__attribute__((no_sanitize("vptr"))) RID RefPtr::get_rid() const {
	if (!reference || !reference->is_class_ptr(Resource::get_class_ptr_static())) {
		return RID();
	}
	return static_cast<Resource *>(reference)->get_rid();
}
