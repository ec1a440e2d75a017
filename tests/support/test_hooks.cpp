#include "support/test_hooks.h"

#include "core/os/memory.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <shared_mutex>
#include <thread>

namespace {

template <class M>
class MutexStd : public Mutex {
	M mutex;

public:
	void lock() override { mutex.lock(); }
	void unlock() override { mutex.unlock(); }
	Error try_lock() override { return mutex.try_lock() ? OK : ERR_BUSY; }
};

Mutex *create_mutex_std(bool p_recursive) {
	if (p_recursive) {
		return memnew(MutexStd<std::recursive_mutex>);
	}
	return memnew(MutexStd<std::mutex>);
}

class RWLockStd : public RWLock {
	std::shared_mutex mutex;

public:
	void read_lock() override { mutex.lock_shared(); }
	void read_unlock() override { mutex.unlock_shared(); }
	Error read_try_lock() override { return mutex.try_lock_shared() ? OK : ERR_BUSY; }
	void write_lock() override { mutex.lock(); }
	void write_unlock() override { mutex.unlock(); }
	Error write_try_lock() override { return mutex.try_lock() ? OK : ERR_BUSY; }
};

RWLock *create_rwlock_std() {
	return memnew(RWLockStd);
}

class SemaphoreStd : public Semaphore {
	mutable std::mutex mutex;
	std::condition_variable cond;
	int count = 0;

public:
	Error wait() override {
		std::unique_lock<std::mutex> guard(mutex);
		cond.wait(guard, [this] { return count > 0; });
		count--;
		return OK;
	}
	Error post() override {
		std::lock_guard<std::mutex> guard(mutex);
		count++;
		cond.notify_one();
		return OK;
	}
	int get() const override {
		std::lock_guard<std::mutex> guard(mutex);
		return count;
	}
};

Semaphore *create_semaphore_std() {
	return memnew(SemaphoreStd);
}

// Ids are small numbers handed out on first use; 0 stays "no thread".
std::atomic<uint64_t> next_thread_id{ 1 };

Thread::ID caller_id_std() {
	thread_local Thread::ID id = next_thread_id++;
	return id;
}

class ThreadStd : public Thread {
public:
	std::thread thread;
	std::atomic<ID> id{ 0 };

	ID get_id() const override { return id; }
	// Deleting an unwaited thread would otherwise abort the test run.
	~ThreadStd() override {
		if (thread.joinable()) {
			thread.join();
		}
	}
};

Thread *create_thread_std(ThreadCreateCallback p_callback, void *p_user, const Thread::Settings &p_settings) {
	ThreadStd *t = memnew(ThreadStd);
	// The id is known before create returns, as with a system thread handle.
	std::atomic<bool> started{ false };
	t->thread = std::thread([t, p_callback, p_user, &started]() {
		t->id = caller_id_std();
		started = true;
		p_callback(p_user);
	});
	while (!started) {
		std::this_thread::yield();
	}
	return t;
}

void wait_to_finish_std(Thread *p_thread) {
	ThreadStd *t = static_cast<ThreadStd *>(p_thread);
	if (t->thread.joinable()) {
		t->thread.join();
	}
}

} // namespace

void test_hooks_install() {
	Mutex::create_func = create_mutex_std;
	RWLock::create_func = create_rwlock_std;
	Semaphore::create_func = create_semaphore_std;
	Thread::create_func = create_thread_std;
	Thread::get_thread_id_func = caller_id_std;
	Thread::wait_to_finish_func = wait_to_finish_std;
	// Thread::set_name_func needs the text type's UTF-8 form; it stays unset
	// until that links into core.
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
