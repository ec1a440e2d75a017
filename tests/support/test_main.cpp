// main() of every test program: sets up what start-up and core type
// registration will provide (lock and thread hooks, the OS, the global
// mutex), then runs the tests.

#include "support/test_hooks.h"
#include "support/test_os.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"
#include "core/os/thread.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
	testing::InitGoogleTest(&argc, argv);
	// Tests start threads; a forked child must not inherit their locks.
	GTEST_FLAG_SET(death_test_style, "threadsafe");

	test_hooks_install();
	TestOS os;
	_global_mutex = Mutex::create(true);
	Thread::_main_thread_id = Thread::get_caller_id();

	int result = RUN_ALL_TESTS();

	memdelete(_global_mutex);
	_global_mutex = nullptr;
	return result;
}
