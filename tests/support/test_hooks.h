#ifndef TESTS_TEST_HOOKS_H
#define TESTS_TEST_HOOKS_H

// The lock and thread hooks of the test programs: the platform's POSIX ones.
// The test main() installs them and creates the global mutex, as start-up
// and core registration do.

#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"

// Fills the creation hooks of Mutex, RWLock, Semaphore and Thread.
void test_hooks_install();
// Sets every creation hook back to null.
void test_hooks_uninstall();

// Empties all creation hooks for one scope and restores them afterwards;
// for tests of the behaviour without a platform.
class ScopedNoHooks {
	decltype(Mutex::create_func) mutex_create;
	decltype(RWLock::create_func) rwlock_create;
	decltype(Semaphore::create_func) semaphore_create;
	decltype(Thread::create_func) thread_create;
	decltype(Thread::get_thread_id_func) thread_get_id;
	decltype(Thread::wait_to_finish_func) thread_wait;
	decltype(Thread::set_name_func) thread_set_name;

public:
	ScopedNoHooks();
	~ScopedNoHooks();
	ScopedNoHooks(const ScopedNoHooks &) = delete;
	ScopedNoHooks &operator=(const ScopedNoHooks &) = delete;
};

#endif // TESTS_TEST_HOOKS_H
