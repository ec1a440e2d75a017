#ifndef RW_LOCK_POSIX_H
#define RW_LOCK_POSIX_H

#include "core/os/rw_lock.h"

#include <pthread.h>

// A POSIX read-write lock with default attributes.
class RWLockPosix : public RWLock {
	pthread_rwlock_t rwlock;

	static RWLock *create_func_posix();

public:
	virtual void read_lock() override;
	virtual void read_unlock() override;
	virtual Error read_try_lock() override;

	virtual void write_lock() override;
	virtual void write_unlock() override;
	virtual Error write_try_lock() override;

	// Installs the read-write-lock hook.
	static void make_default();

	RWLockPosix();
	virtual ~RWLockPosix();
};

#endif // RW_LOCK_POSIX_H
