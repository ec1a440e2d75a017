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

// Hold a lock for one scope, or until release(). A null lock is allowed and
// does nothing, so code that may run before its lock exists cannot crash.
class RWLockRead {
	RWLock *lock;

public:
	explicit RWLockRead(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->read_lock();
		}
	}
	void release() {
		if (lock) {
			lock->read_unlock();
			lock = nullptr;
		}
	}
	~RWLockRead() { release(); }
	RWLockRead(const RWLockRead &) = delete;
	RWLockRead &operator=(const RWLockRead &) = delete;
};

class RWLockWrite {
	RWLock *lock;

public:
	explicit RWLockWrite(RWLock *p_lock) :
			lock(p_lock) {
		if (lock) {
			lock->write_lock();
		}
	}
	void release() {
		if (lock) {
			lock->write_unlock();
			lock = nullptr;
		}
	}
	~RWLockWrite() { release(); }
	RWLockWrite(const RWLockWrite &) = delete;
	RWLockWrite &operator=(const RWLockWrite &) = delete;
};

#endif // RW_LOCK_H
