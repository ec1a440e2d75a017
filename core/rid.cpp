#include "core/rid.h"

SafeRefCount RID_OwnerBase::refcount;

RID_Data::~RID_Data() {
}

RID_OwnerBase::~RID_OwnerBase() {
}

void RID_OwnerBase::init_rid() {
	refcount.init(1);
}

void RID_OwnerBase::_set_data(RID &p_rid, RID_Data *p_data) {
	p_rid.data = p_data;
	// The value this increment produced, so records numbered at the same
	// time on two threads never share an id.
	p_data->id = refcount.refval();
}

RID RID_OwnerBase::_handle_of(RID_Data *p_data) {
	RID rid;
	rid.data = p_data;
	return rid;
}
