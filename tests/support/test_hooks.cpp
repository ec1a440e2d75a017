#include "support/test_hooks.h"

#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

// The same hooks, in the same order, as the POSIX OS installs at start-up.
void test_hooks_install() {
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();
}

void test_hooks_uninstall() {
	Mutex::create_func = nullptr;
	RWLock::create_func = nullptr;
	Semaphore::create_func = nullptr;
	Thread::create_func = nullptr;
	Thread::get_thread_id_func = nullptr;
	Thread::wait_to_finish_func = nullptr;
	Thread::set_name_func = nullptr;
}

ScopedNoHooks::ScopedNoHooks() :
		mutex_create(Mutex::create_func),
		rwlock_create(RWLock::create_func),
		semaphore_create(Semaphore::create_func),
		thread_create(Thread::create_func),
		thread_get_id(Thread::get_thread_id_func),
		thread_wait(Thread::wait_to_finish_func),
		thread_set_name(Thread::set_name_func) {
	test_hooks_uninstall();
}

ScopedNoHooks::~ScopedNoHooks() {
	Mutex::create_func = mutex_create;
	RWLock::create_func = rwlock_create;
	Semaphore::create_func = semaphore_create;
	Thread::create_func = thread_create;
	Thread::get_thread_id_func = thread_get_id;
	Thread::wait_to_finish_func = thread_wait;
	Thread::set_name_func = thread_set_name;
}
