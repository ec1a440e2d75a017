#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/rw_lock.h"
#include "core/os/semaphore.h"
#include "core/os/thread.h"
#include "core/os/thread_safe.h"
#include "core/ustring.h"

#include "support/error_capture.h"
#include "support/test_hooks.h"

#include <gtest/gtest.h>

#include <atomic>

TEST(LockHooks, CreateWithoutHookReportsAndReturnsNull) {
	struct Case {
		const char *file;
		void *(*create)();
	};
	const Case cases[] = {
		{ "core/os/mutex.cpp", [] { return (void *)Mutex::create(true); } },
		{ "core/os/rw_lock.cpp", [] { return (void *)RWLock::create(); } },
		{ "core/os/semaphore.cpp", [] { return (void *)Semaphore::create(); } },
	};
	ScopedNoHooks no_hooks;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		ErrorCapture capture;
		EXPECT_EQ(c.create(), nullptr);
		ASSERT_EQ(capture.errors.size(), 1u);
		EXPECT_EQ(capture.errors[0].text, "Condition ' !create_func ' is true. returned: 0");
		EXPECT_EQ(capture.errors[0].function, "create");
		EXPECT_EQ(capture.errors[0].file, c.file);
	}
}

TEST(LockHooks, CreateWithHookClearsTheExplanationFlag) {
	_err_error_exists = true;
	Mutex *m = Mutex::create();
	ASSERT_NE(m, nullptr);
	EXPECT_FALSE(_err_error_exists);
	memdelete(m);
}

namespace {

class Counter {
	_THREAD_SAFE_CLASS_

public:
	int value = 0;

	void add() {
		_THREAD_SAFE_METHOD_
		value++;
	}
	// Calls another serialised method while holding the lock.
	void add_twice() {
		_THREAD_SAFE_METHOD_
		add();
		add();
	}
};

} // namespace

TEST(ThreadSafe, WithoutMutexHookWarnsOnceAndRunsUnlocked) {
	ScopedNoHooks no_hooks;
	ErrorCapture capture;
	Counter counter;
	ASSERT_EQ(capture.errors.size(), 2u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !create_func ' is true. returned: 0");
	EXPECT_EQ(capture.errors[1].text, "THREAD_SAFE defined, but no default mutex type");
	EXPECT_EQ(capture.errors[1].type, ERR_HANDLER_WARNING);
	EXPECT_EQ(capture.errors[1].function, "ThreadSafe");
	EXPECT_EQ(capture.errors[1].file, "core/os/thread_safe.cpp");
	EXPECT_FALSE(_err_error_exists);

	counter.add_twice();
	EXPECT_EQ(counter.value, 2);
	EXPECT_EQ(capture.errors.size(), 2u);
}

namespace {

struct Shared {
	Counter counter;
	std::atomic<int> started{ 0 };
};

void add_many(void *p_user) {
	Shared *shared = static_cast<Shared *>(p_user);
	shared->started++;
	for (int i = 0; i < 20000; i++) {
		shared->counter.add_twice();
	}
}

} // namespace

TEST(ThreadSafe, SerialisesMethodsAcrossThreads) {
	Shared shared;
	Thread *threads[4];
	for (Thread *&t : threads) {
		t = Thread::create(add_many, &shared);
		ASSERT_NE(t, nullptr);
	}
	for (Thread *t : threads) {
		Thread::wait_to_finish(t);
		memdelete(t);
	}
	EXPECT_EQ(shared.counter.value, 4 * 20000 * 2);
}

TEST(GlobalLock, DoesNothingWithoutGlobalMutex) {
	Mutex *saved = _global_mutex;
	_global_mutex = nullptr;
	_global_lock();
	_global_lock();
	_global_unlock();
	ErrorCapture capture;
	ERR_PRINT("handlers still run");
	_global_mutex = saved;
	EXPECT_EQ(capture.errors.size(), 1u);
}

namespace {

struct TryLockProbe {
	Mutex *mutex;
	Error result = FAILED;
};

void try_lock_from_thread(void *p_user) {
	TryLockProbe *probe = static_cast<TryLockProbe *>(p_user);
	probe->result = probe->mutex->try_lock();
	if (probe->result == OK) {
		probe->mutex->unlock();
	}
}

Error try_lock_elsewhere(Mutex *p_mutex) {
	TryLockProbe probe;
	probe.mutex = p_mutex;
	Thread *t = Thread::create(try_lock_from_thread, &probe);
	Thread::wait_to_finish(t);
	memdelete(t);
	return probe.result;
}

} // namespace

TEST(Mutex, RecursiveLockNeedsAsManyUnlocks) {
	Mutex *m = Mutex::create(true);
	m->lock();
	m->lock();
	EXPECT_EQ(try_lock_elsewhere(m), ERR_BUSY);
	m->unlock();
	EXPECT_EQ(try_lock_elsewhere(m), ERR_BUSY);
	m->unlock();
	EXPECT_EQ(try_lock_elsewhere(m), OK);
	memdelete(m);
}

TEST(RWLock, ReadersShareWritersExclude) {
	RWLock *lock = RWLock::create();
	ASSERT_NE(lock, nullptr);
	lock->read_lock();
	EXPECT_EQ(lock->read_try_lock(), OK);
	EXPECT_EQ(lock->write_try_lock(), ERR_BUSY);
	lock->read_unlock();
	lock->read_unlock();
	EXPECT_EQ(lock->write_try_lock(), OK);
	EXPECT_EQ(lock->read_try_lock(), ERR_BUSY);
	lock->write_unlock();
	memdelete(lock);
}

namespace {

void post_twice(void *p_user) {
	Semaphore *s = static_cast<Semaphore *>(p_user);
	s->post();
	s->post();
}

} // namespace

TEST(Semaphore, WaitConsumesWhatPostGives) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->get(), 0);
	Thread *t = Thread::create(post_twice, s);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->wait(), OK);
	Thread::wait_to_finish(t);
	memdelete(t);
	EXPECT_EQ(s->get(), 0);
	s->post();
	EXPECT_EQ(s->get(), 1);
	memdelete(s);
}

TEST(Thread, WithoutHooksDoesNothingSilently) {
	ScopedNoHooks no_hooks;
	ErrorCapture capture;
	EXPECT_EQ(Thread::create([](void *) {}, nullptr), nullptr);
	EXPECT_EQ(Thread::get_caller_id(), 0u);
	EXPECT_EQ(Thread::set_name(String("worker")), ERR_UNAVAILABLE);
	Thread::wait_to_finish(nullptr);
	EXPECT_TRUE(capture.errors.empty());
}

namespace {

struct IdProbe {
	Thread::ID seen = 0;
	int value = 0;
};

void record_id(void *p_user) {
	IdProbe *probe = static_cast<IdProbe *>(p_user);
	probe->seen = Thread::get_caller_id();
	probe->value = 42;
}

} // namespace

TEST(Thread, RunsCallbackWithUserDataOnItsOwnThread) {
	IdProbe probe;
	Thread::Settings settings;
	EXPECT_EQ(settings.priority, Thread::PRIORITY_NORMAL);
	settings.priority = Thread::PRIORITY_HIGH;
	Thread *t = Thread::create(record_id, &probe, settings);
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	EXPECT_EQ(probe.value, 42);
	EXPECT_EQ(probe.seen, t->get_id());
	EXPECT_NE(probe.seen, Thread::get_caller_id());
	EXPECT_EQ(Thread::get_main_id(), Thread::get_caller_id());
	memdelete(t);
}

namespace {

void report_many(void *) {
	for (int i = 0; i < 200; i++) {
		ERR_PRINT("from a thread");
	}
}

} // namespace

TEST(ErrorHandlers, CollectReportsFromEveryThread) {
	ErrorCapture capture;
	Thread *threads[4];
	for (Thread *&t : threads) {
		t = Thread::create(report_many, nullptr);
	}
	for (Thread *t : threads) {
		Thread::wait_to_finish(t);
		memdelete(t);
	}
	EXPECT_EQ(capture.errors.size(), 800u);
}
