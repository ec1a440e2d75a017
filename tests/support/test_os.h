#ifndef TESTS_TEST_OS_H
#define TESTS_TEST_OS_H

// The OS instance of the test programs: the base OS, which prints plainly
// to the standard streams. The test main() creates one for the whole run.

#include "core/os/os.h"

class TestOS : public OS {
public:
	void set_verbose(bool p_verbose) { _verbose_stdout = p_verbose; }
};

#endif // TESTS_TEST_OS_H
