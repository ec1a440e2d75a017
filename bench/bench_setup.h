#ifndef BENCH_BENCH_SETUP_H
#define BENCH_BENCH_SETUP_H

// What engine values need before the first one is made: the mutex
// implementation, the memory pool and the name table. Once per program;
// every benchmark calls it first.

#include "core/dvector.h"
#include "core/string_db.h"
#include "drivers/unix/mutex_posix.h"

inline void setup_core() {
	static bool done = [] {
		MutexPosix::make_default();
		MemoryPool::setup(65536);
		StringName::setup();
		return true;
	}();
	(void)done;
}

#endif // BENCH_BENCH_SETUP_H
