#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/thread_posix.h"

#include "core/os/memory.h"
#include "core/ustring.h"
#include "support/error_capture.h"
#include "support/test_hooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The POSIX hooks for one test, whatever the test program installed.
class PosixHooksTest : public testing::Test {
	ScopedNoHooks *saved = nullptr;

protected:
	void SetUp() override {
		saved = new ScopedNoHooks;
		ThreadPosix::make_default();
		SemaphorePosix::make_default();
		MutexPosix::make_default();
		RWLockPosix::make_default();
	}
	void TearDown() override { delete saved; }
};

void run_function(void *p_user) {
	(*static_cast<std::function<void()> *>(p_user))();
}

// Runs p_body on an engine thread and waits for it.
void on_other_thread(std::function<void()> p_body) {
	Thread *t = Thread::create(run_function, &p_body);
	ASSERT_NE(t, nullptr);
	Thread::wait_to_finish(t);
	memdelete(t);
}

void do_nothing(void *) {}

} // namespace

// --- Threads ---

void create_two_threads_and_check_ids() {
	Thread *a = Thread::create(do_nothing, nullptr);
	Thread *b = Thread::create(do_nothing, nullptr);
	Thread::wait_to_finish(a);
	Thread::wait_to_finish(b);
	bool ok = a->get_id() == 1 && b->get_id() == 2 && Thread::get_caller_id() == 0;
	_exit(ok ? 0 : 1);
}

TEST_F(PosixHooksTest, FirstThreadIsOneAndTheMainThreadZero) {
	// Death tests run in a fresh process, where no thread was made before.
	EXPECT_EXIT(create_two_threads_and_check_ids(), testing::ExitedWithCode(0), "");
}

TEST_F(PosixHooksTest, ThreadIdsAreConsecutiveAndSeenFromInside) {
	std::atomic<Thread::ID> inside{ 0 };
	std::function<void()> body = [&inside]() { inside = Thread::get_caller_id(); };
	Thread *a = Thread::create(run_function, &body);
	ASSERT_NE(a, nullptr);
	Thread::wait_to_finish(a);
	EXPECT_EQ(inside, a->get_id());
	Thread *b = Thread::create(do_nothing, nullptr);
	ASSERT_NE(b, nullptr);
	Thread::wait_to_finish(b);
	EXPECT_EQ(b->get_id(), a->get_id() + 1);
	EXPECT_EQ(Thread::get_caller_id(), 0u);
	memdelete(a);
	memdelete(b);
}

TEST_F(PosixHooksTest, WaitingTwiceReportsTheSecondWait) {
	Thread *t = Thread::create(do_nothing, nullptr);
	ASSERT_NE(t, nullptr);
	ErrorCapture capture;
	Thread::wait_to_finish(t);
	EXPECT_TRUE(capture.errors.empty());
	Thread::wait_to_finish(t);
	Thread::wait_to_finish(nullptr);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										"Condition ' tp->pthread == 0 ' is true.",
										"Condition ' !tp ' is true.",
								}));
	memdelete(t);
}

TEST_F(PosixHooksTest, NamesOverFifteenBytesAreRefused) {
	on_other_thread([]() {
		EXPECT_EQ(Thread::set_name("fifteen-bytes-x"), OK);
		EXPECT_EQ(Thread::set_name("sixteen-bytes-xy"), ERR_INVALID_PARAMETER);
		char name[32] = {};
		pthread_getname_np(pthread_self(), name, sizeof(name));
		EXPECT_STREQ(name, "fifteen-bytes-x");
	});
}

// As a user allowed no further processes, the system refuses every thread.
void create_thread_without_process_room() {
	struct rlimit none = { 0, 0 };
	if (setrlimit(RLIMIT_NPROC, &none) != 0 || setuid(65534) != 0) {
		_exit(2);
	}
	ErrorCapture capture;
	Thread *t = Thread::create(do_nothing, nullptr);
	bool ok = t == nullptr && capture.errors.size() == 1 &&
			capture.errors[0].text == "Method/Function Failed, returning: nullptr" &&
			capture.errors[0].explanation.rfind("Can't create thread: ", 0) == 0;
	_exit(ok ? 0 : 1);
}

TEST_F(PosixHooksTest, FailedCreationReturnsNullWithAReport) {
	if (geteuid() != 0) {
		GTEST_SKIP() << "needs root to drop to a user with no processes left";
	}
	EXPECT_EXIT(create_thread_without_process_room(), testing::ExitedWithCode(0), "");
}

// --- Locks ---

TEST_F(PosixHooksTest, RecursiveMutexLocksTwiceAndBlocksOthers) {
	Mutex *m = Mutex::create(true);
	ASSERT_NE(m, nullptr);
	m->lock();
	m->lock();
	on_other_thread([m]() { EXPECT_EQ(m->try_lock(), ERR_BUSY); });
	m->unlock();
	on_other_thread([m]() { EXPECT_EQ(m->try_lock(), ERR_BUSY); });
	m->unlock();
	on_other_thread([m]() {
		EXPECT_EQ(m->try_lock(), OK);
		m->unlock();
	});
	memdelete(m);
}

TEST_F(PosixHooksTest, PlainMutexIsBusyForEveryoneWhileHeld) {
	Mutex *m = Mutex::create(false);
	ASSERT_NE(m, nullptr);
	EXPECT_EQ(m->try_lock(), OK);
	EXPECT_EQ(m->try_lock(), ERR_BUSY);
	on_other_thread([m]() { EXPECT_EQ(m->try_lock(), ERR_BUSY); });
	m->unlock();
	memdelete(m);
}

TEST_F(PosixHooksTest, ReadersShareAndWritersExclude) {
	RWLock *l = RWLock::create();
	ASSERT_NE(l, nullptr);
	l->read_lock();
	on_other_thread([l]() {
		EXPECT_EQ(l->read_try_lock(), OK);
		l->read_unlock();
		EXPECT_EQ(l->write_try_lock(), ERR_BUSY);
	});
	l->read_unlock();
	l->write_lock();
	on_other_thread([l]() {
		EXPECT_EQ(l->read_try_lock(), ERR_BUSY);
		EXPECT_EQ(l->write_try_lock(), ERR_BUSY);
	});
	l->write_unlock();
	EXPECT_EQ(l->write_try_lock(), OK);
	l->write_unlock();
	memdelete(l);
}

TEST_F(PosixHooksTest, SemaphoreCountsPosts) {
	Semaphore *s = Semaphore::create();
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->get(), 0);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->post(), OK);
	EXPECT_EQ(s->get(), 2);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->get(), 0);

	// A wait blocks until another thread posts.
	std::function<void()> poster = [s]() {
		usleep(20000);
		s->post();
	};
	Thread *t = Thread::create(run_function, &poster);
	ASSERT_NE(t, nullptr);
	EXPECT_EQ(s->wait(), OK);
	EXPECT_EQ(s->get(), 0);
	Thread::wait_to_finish(t);
	memdelete(t);
	memdelete(s);
}
