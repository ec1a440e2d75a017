#include "core/os/mutex.h"

Mutex *(*Mutex::create_func)(bool) = nullptr;

Mutex *Mutex::create(bool p_recursive) {
	ERR_FAIL_COND_V(!create_func, 0);
	return create_func(p_recursive);
}

Mutex::~Mutex() {
}

Mutex *_global_mutex = nullptr;

void _global_lock() {
	if (_global_mutex) {
		_global_mutex->lock();
	}
}

void _global_unlock() {
	if (_global_mutex) {
		_global_mutex->unlock();
	}
}
