#ifndef MUTEX_H
#define MUTEX_H

// Mutexes are made through a creation hook that the platform fills at
// start-up; the core never touches a system lock itself.

#include "core/typedefs.h"

class Mutex {
public:
	// Filled by the platform; null until then.
	static Mutex *(*create_func)(bool p_recursive);

	virtual void lock() = 0;
	virtual void unlock() = 0;
	// OK when acquired, ERR_BUSY when held elsewhere.
	virtual Error try_lock() = 0;

	// Null with a report when no hook is set. The caller owns the result
	// and frees it with memdelete.
	static Mutex *create(bool p_recursive = true);

	virtual ~Mutex();
};

// Holds a mutex for one scope; a null mutex is skipped.
class MutexLock {
	Mutex *mutex;

public:
	explicit MutexLock(Mutex *p_mutex) :
			mutex(p_mutex) {
		if (mutex) {
			mutex->lock();
		}
	}
	~MutexLock() {
		if (mutex) {
			mutex->unlock();
		}
	}
	MutexLock(const MutexLock &) = delete;
	MutexLock &operator=(const MutexLock &) = delete;
};

// The process-wide recursive lock of printing, error handlers and class
// registration. Made and deleted by core type registration; null outside
// that span, when the lock functions do nothing.
extern Mutex *_global_mutex;

void _global_lock();
void _global_unlock();

#endif // MUTEX_H
