#ifndef TESTS_ERROR_CAPTURE_H
#define TESTS_ERROR_CAPTURE_H

// ErrorCapture: records every error report and printed line while it lives,
// so a test can compare the engine's messages exactly.
//
//   TEST(Memory, FreeOfNullReports) {
//       ErrorCapture capture;
//       Memory::free_static(nullptr);
//       ASSERT_EQ(capture.errors.size(), 1u);
//       EXPECT_EQ(capture.errors[0].text, "Condition ' p_ptr == __null ' is true.");
//       EXPECT_EQ(capture.errors[0].function, "free_static");
//       EXPECT_EQ(capture.errors[0].file, "core/os/memory.cpp");
//   }
//
// It registers an error handler and a print handler for its own lifetime;
// captures nest, the newest sees each report first. Handlers may run on any
// thread, so read the records only after the threads that report are done.
// Fatal reports stop the process: test those with EXPECT_DEATH on the
// report's text instead.

#include "core/error_macros.h"

#include <mutex>
#include <string>
#include <vector>

struct CapturedError {
	std::string function;
	std::string file;
	int line = 0;
	std::string text; // the check's message
	std::string explanation; // "" unless ERR_EXPLAIN preceded the report
	ErrorHandlerType type = ERR_HANDLER_ERROR;
};

struct CapturedLine {
	std::string text; // UTF-8, without the line feed
	bool error = false; // printed to error output
};

class ErrorCapture {
public:
	std::vector<CapturedError> errors;
	std::vector<CapturedLine> prints;

	// Message texts of all reports, in order; handy for EXPECT_EQ on a list.
	std::vector<std::string> texts() const;
	// The most recent report; fails the test when there is none.
	const CapturedError &last() const;
	bool empty() const { return errors.empty() && prints.empty(); }
	void clear();

	ErrorCapture();
	~ErrorCapture();
	ErrorCapture(const ErrorCapture &) = delete;
	ErrorCapture &operator=(const ErrorCapture &) = delete;

	// Entry points for the handler functions; not for tests.
	void _add_error(const CapturedError &p_error);
	void _add_print(const CapturedLine &p_line);

private:
	mutable std::mutex lock;
	ErrorHandlerList error_handler;
	void *print_handler = nullptr; // the print record
};

#endif // TESTS_ERROR_CAPTURE_H
