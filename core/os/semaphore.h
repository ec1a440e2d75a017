#ifndef SEMAPHORE_H
#define SEMAPHORE_H

// Counting semaphores, made through a platform hook like Mutex.

#include "core/typedefs.h"

class Semaphore {
public:
	// Filled by the platform; null until then.
	static Semaphore *(*create_func)();

	// Blocks until the count is above zero, then lowers it.
	virtual Error wait() = 0;
	// Raises the count, waking one waiter.
	virtual Error post() = 0;
	// The current count.
	virtual int get() const = 0;

	// Null with a report when no hook is set; free with memdelete.
	static Semaphore *create();

	virtual ~Semaphore();
};

#endif // SEMAPHORE_H
