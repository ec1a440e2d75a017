#include "drivers/unix/rw_lock_posix.h"

#include "core/os/memory.h"

#include <cerrno>
#include <cstdio>

void RWLockPosix::read_lock() {
	int err = pthread_rwlock_rdlock(&rwlock);
	if (err != 0) {
		// pthread calls return the error instead of setting errno.
		errno = err;
		perror("Acquiring lock failed");
	}
	ERR_FAIL_COND(err != 0);
}

void RWLockPosix::read_unlock() {
	pthread_rwlock_unlock(&rwlock);
}

Error RWLockPosix::read_try_lock() {
	return pthread_rwlock_tryrdlock(&rwlock) == 0 ? OK : ERR_BUSY;
}

void RWLockPosix::write_lock() {
	int err = pthread_rwlock_wrlock(&rwlock);
	ERR_FAIL_COND(err != 0);
}

void RWLockPosix::write_unlock() {
	pthread_rwlock_unlock(&rwlock);
}

Error RWLockPosix::write_try_lock() {
	return pthread_rwlock_trywrlock(&rwlock) == 0 ? OK : ERR_BUSY;
}

RWLock *RWLockPosix::create_func_posix() {
	return memnew(RWLockPosix);
}

void RWLockPosix::make_default() {
	create_func = create_func_posix;
}

RWLockPosix::RWLockPosix() {
	pthread_rwlock_init(&rwlock, nullptr);
}

RWLockPosix::~RWLockPosix() {
	pthread_rwlock_destroy(&rwlock);
}
