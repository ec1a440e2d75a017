#include "core/os/rw_lock.h"

RWLock *(*RWLock::create_func)() = nullptr;

RWLock *RWLock::create() {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func();
}

RWLock::~RWLock() {
}
