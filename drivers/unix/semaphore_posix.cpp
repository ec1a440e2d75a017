#include "drivers/unix/semaphore_posix.h"

#include "core/os/memory.h"

#include <cerrno>
#include <cstdio>

Error SemaphorePosix::wait() {
	while (sem_wait(&sem) != 0) {
		if (errno == EINTR) {
			errno = 0;
			continue;
		}
		perror("sem waiting");
		return ERR_BUSY;
	}
	return OK;
}

Error SemaphorePosix::post() {
	return sem_post(&sem) == 0 ? OK : ERR_BUSY;
}

int SemaphorePosix::get() const {
	int val = 0;
	sem_getvalue(&sem, &val);
	return val;
}

Semaphore *SemaphorePosix::create_semaphore_posix() {
	return memnew(SemaphorePosix);
}

void SemaphorePosix::make_default() {
	create_func = create_semaphore_posix;
}

SemaphorePosix::SemaphorePosix() {
	if (sem_init(&sem, 0, 0) != 0) {
		perror("sem creating");
	}
}

SemaphorePosix::~SemaphorePosix() {
	sem_destroy(&sem);
}
