#ifndef TESTS_OS_TEST_HELPERS_H
#define TESTS_OS_TEST_HELPERS_H

// A second OS for one test, and a logger that records what it is given.

#include "support/test_os.h"

#include "core/io/logger.h"

#include <cstdio>
#include <string>
#include <vector>

struct SavedSingleton {
	OS *previous = OS::get_singleton();
};

// Becomes the singleton while it lives; the test program's OS takes over
// again when it ends, so later tests in the same run still have one.
class LocalOS : private SavedSingleton, public TestOS {
public:
	~LocalOS() { singleton = previous; }
};

// Records every message as "out:<text>" or "err:<text>", and every error
// report as "error:<kind>:<function>:<code>:<rationale>".
class RecordingLogger : public Logger {
	std::vector<std::string> *lines;
	bool *destroyed;

public:
	void logv(const char *p_format, va_list p_list, bool p_err) override {
		char buf[512];
		vsnprintf(buf, sizeof(buf), p_format, p_list);
		lines->push_back(std::string(p_err ? "err:" : "out:") + buf);
	}
	void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) override {
		lines->push_back("error:" + std::to_string(p_type) + ":" + p_function + ":" + p_code + ":" + p_rationale);
	}

	RecordingLogger(std::vector<std::string> *r_lines, bool *r_destroyed = nullptr) :
			lines(r_lines), destroyed(r_destroyed) {}
	~RecordingLogger() {
		if (destroyed) {
			*destroyed = true;
		}
	}
};

#endif // TESTS_OS_TEST_HELPERS_H
