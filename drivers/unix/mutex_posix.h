#ifndef MUTEX_POSIX_H
#define MUTEX_POSIX_H

#include "core/os/mutex.h"

#include <pthread.h>

// A POSIX mutex; a recursive one may be locked again by its holder, who
// must unlock it as often.
class MutexPosix : public Mutex {
	pthread_mutexattr_t attr;
	pthread_mutex_t mutex;

	static Mutex *create_func_posix(bool p_recursive);

public:
	virtual void lock() override;
	virtual void unlock() override;
	virtual Error try_lock() override;

	// Installs the mutex hook.
	static void make_default();

	explicit MutexPosix(bool p_recursive);
	virtual ~MutexPosix();
};

#endif // MUTEX_POSIX_H
