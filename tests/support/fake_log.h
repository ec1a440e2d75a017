#ifndef TESTS_SUPPORT_FAKE_LOG_H
#define TESTS_SUPPORT_FAKE_LOG_H

// The call log of the recording test doubles (rendering back end, physics
// servers): each call's name, arguments and calling thread, in call order.

#include "core/array.h"
#include "core/os/thread.h"

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

struct FakeCall {
	std::string part; // "rasterizer", "storage", "canvas", "scene", "3d" or "2d"
	std::string name;
	Array args;
	Thread::ID thread = 0;
};

// The calls of one double (all four parts of a fake back end), in call
// order. Safe to write from another thread while the test thread waits. A
// log that does not record stays empty: long runs that never read it (the
// fuzz targets) keep their memory flat.
class FakeLog {
	mutable std::mutex mutex;
	std::vector<FakeCall> calls;
	std::atomic<bool> recording{ true };

public:
	void set_recording(bool p_recording) { recording = p_recording; }
	bool is_recording() const { return recording; }
	void add(FakeCall p_call);
	std::vector<FakeCall> get() const;
	// The operation names only, in call order.
	std::vector<std::string> names() const;
	// The calls of one operation, in order.
	std::vector<FakeCall> named(const std::string &p_name) const;
	int count(const std::string &p_name) const;
	void clear();
};

#endif // TESTS_SUPPORT_FAKE_LOG_H
