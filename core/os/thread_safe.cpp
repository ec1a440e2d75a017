#include "core/os/thread_safe.h"

#include "core/os/memory.h"

ThreadSafe::ThreadSafe() {
	mutex = Mutex::create();
	if (!mutex) {
		WARN_PRINT("THREAD_SAFE defined, but no default mutex type");
	}
}

ThreadSafe::~ThreadSafe() {
	if (mutex) {
		memdelete(mutex);
	}
}
