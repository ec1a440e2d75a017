#ifndef SEMAPHORE_POSIX_H
#define SEMAPHORE_POSIX_H

#include "core/os/semaphore.h"

#include <semaphore.h>

// An unnamed, process-private POSIX semaphore whose count starts at 0.
class SemaphorePosix : public Semaphore {
	mutable sem_t sem;

	static Semaphore *create_semaphore_posix();

public:
	// Waits again after an interruption by a signal.
	virtual Error wait() override;
	virtual Error post() override;
	virtual int get() const override;

	// Installs the semaphore hook.
	static void make_default();

	SemaphorePosix();
	virtual ~SemaphorePosix();
};

#endif // SEMAPHORE_POSIX_H
