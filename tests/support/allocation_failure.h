#ifndef TESTS_ALLOCATION_FAILURE_H
#define TESTS_ALLOCATION_FAILURE_H

// Runs code once per allocation it makes, with that one allocation failing,
// so a test can check what running out of memory there does.
//
//   for_each_failed_allocation([&]() { err = JSON::parse(text, value, msg, line); },
//           [&](uint64_t p_index) { EXPECT_TRUE(err != OK || value == expected) << p_index; });
//
// p_run runs with the failure armed; p_check runs after it, with nothing
// failing, and gets the failed allocation's index (1-based). Returns the
// number of allocations the run makes when nothing fails.

#include "core/os/memory.h"

#include <cstdint>

template <class Run, class Check>
uint64_t for_each_failed_allocation(Run p_run, Check p_check) {
	Memory::begin_allocation_failure(0);
	p_run();
	const uint64_t count = Memory::end_allocation_failure();
	for (uint64_t i = 1; i <= count; i++) {
		Memory::begin_allocation_failure(i);
		p_run();
		Memory::end_allocation_failure();
		p_check(i);
	}
	return count;
}

#endif // TESTS_ALLOCATION_FAILURE_H
