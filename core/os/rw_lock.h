#ifndef RW_LOCK_H
#define RW_LOCK_H

// Reader/writer locks, made through a platform hook like Mutex.

#include "core/typedefs.h"

class RWLock {
public:
	// Filled by the platform; null until then.
	static RWLock *(*create_func)();

	virtual void read_lock() = 0;
	virtual void read_unlock() = 0;
	// OK when acquired, ERR_BUSY when a writer holds it.
	virtual Error read_try_lock() = 0;

	virtual void write_lock() = 0;
	virtual void write_unlock() = 0;
	// OK when acquired, ERR_BUSY when anyone holds it.
	virtual Error write_try_lock() = 0;

	// Null with a report when no hook is set; free with memdelete.
	static RWLock *create();

	virtual ~RWLock();
};

#endif // RW_LOCK_H
