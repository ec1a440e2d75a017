#ifndef TESTS_CORE_FIXTURE_H
#define TESTS_CORE_FIXTURE_H

// The core set-up shared by the test programs, as start-up and shutdown do
// it, run once per test program. Adding core_fixture.cpp to a test
// program's sources installs it as a global test environment: before the
// first test it runs RID numbering, ClassDB::init and register_core_types;
// after the last test, unregister_core_types. The lock hooks and the test
// OS come from the shared test main().

#include "support/test_os.h"

// Starts the core services; the environment calls it once per program.
void core_fixture_setup();
// Stops them again, in core unregistration's order.
void core_fixture_cleanup();

// Switches verbose standard output on for one scope (the leak reports and
// other diagnostics print only then).
class ScopedVerbose {
	bool was_verbose;

public:
	ScopedVerbose() :
			was_verbose(TestOS::get()->is_stdout_verbose()) { TestOS::get()->set_verbose(true); }
	~ScopedVerbose() { TestOS::get()->set_verbose(was_verbose); }
	ScopedVerbose(const ScopedVerbose &) = delete;
	ScopedVerbose &operator=(const ScopedVerbose &) = delete;
};

#endif // TESTS_CORE_FIXTURE_H
