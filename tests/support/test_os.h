#ifndef TESTS_TEST_OS_H
#define TESTS_TEST_OS_H

// The OS instance of the test programs: the base OS, which prints plainly
// to the standard streams, and remembers the last report its logger got.
// The test main() creates one for the whole run; reach it with
// TestOS::get().

#include "core/os/os.h"

#include <mutex>
#include <string>

class TestOS : public OS {
	std::mutex report_lock;
	std::string last_code;
	std::string last_rationale;
	int report_count = 0;

public:
	static TestOS *get() { return static_cast<TestOS *>(OS::get_singleton()); }

	void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type) override {
		{
			std::lock_guard<std::mutex> guard(report_lock);
			last_code = p_code ? p_code : "";
			last_rationale = p_rationale ? p_rationale : "";
			report_count++;
		}
		OS::print_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}

	// What the logger received with the last report.
	std::string get_last_code() {
		std::lock_guard<std::mutex> guard(report_lock);
		return last_code;
	}
	std::string get_last_rationale() {
		std::lock_guard<std::mutex> guard(report_lock);
		return last_rationale;
	}
	int get_report_count() {
		std::lock_guard<std::mutex> guard(report_lock);
		return report_count;
	}

	void set_verbose(bool p_verbose) { _verbose_stdout = p_verbose; }
};

#endif // TESTS_TEST_OS_H
