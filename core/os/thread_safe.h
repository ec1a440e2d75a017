#ifndef THREAD_SAFE_H
#define THREAD_SAFE_H

// A class embeds _THREAD_SAFE_CLASS_ and starts each serialised method with
// _THREAD_SAFE_METHOD_. The mutex is recursive, so one serialised method may
// call another. Without a mutex hook everything runs unlocked.

#include "core/os/mutex.h"

class ThreadSafe {
	Mutex *mutex;

public:
	inline void lock() const {
		if (mutex) {
			mutex->lock();
		}
	}
	inline void unlock() const {
		if (mutex) {
			mutex->unlock();
		}
	}

	// Warns once and works unlocked when no mutex can be made.
	ThreadSafe();
	~ThreadSafe();

	ThreadSafe(const ThreadSafe &) = delete;
	ThreadSafe &operator=(const ThreadSafe &) = delete;
};

// Locks for one method body; unlocks on every exit.
class ThreadSafeMethod {
	const ThreadSafe *_ts;

public:
	explicit ThreadSafeMethod(const ThreadSafe *p_ts) :
			_ts(p_ts) {
		_ts->lock();
	}
	~ThreadSafeMethod() { _ts->unlock(); }
};

#define _THREAD_SAFE_CLASS_ ThreadSafe _thread_safe_;
#define _THREAD_SAFE_METHOD_ ThreadSafeMethod _thread_safe_method_(&_thread_safe_);
#define _THREAD_SAFE_LOCK_ _thread_safe_.lock();
#define _THREAD_SAFE_UNLOCK_ _thread_safe_.unlock();

#endif // THREAD_SAFE_H
