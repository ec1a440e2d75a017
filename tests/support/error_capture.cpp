#include "support/error_capture.h"

#include <gtest/gtest.h>

static void _capture_error(void *p_user_data, const char *p_function, const char *p_file, int p_line, const char *p_error, const char *p_explanation, ErrorHandlerType p_type) {
	CapturedError e;
	e.function = p_function ? p_function : "";
	e.file = p_file ? p_file : "";
	e.line = p_line;
	e.text = p_error ? p_error : "";
	e.explanation = p_explanation ? p_explanation : "";
	e.type = p_type;
	static_cast<ErrorCapture *>(p_user_data)->_add_error(e);
}

// --- Print capture ---
// Print output registers handlers taking a String, so this part needs the
// text module in core; tests/CMakeLists.txt turns it on once print_string.cpp
// is part of the core library. Until then `prints` stays empty.
#ifdef ZELVO_TEST_CAPTURE_PRINT

#include "core/print_string.h"

static void _capture_print(void *p_user_data, const String &p_string, bool p_error) {
	CapturedLine line;
	line.text = p_string.utf8().get_data();
	line.error = p_error;
	static_cast<ErrorCapture *>(p_user_data)->_add_print(line);
}

static void *_install_print_capture(ErrorCapture *p_capture) {
	PrintHandlerList *record = new PrintHandlerList;
	record->handler = _capture_print;
	record->user_data = p_capture;
	add_print_handler(record);
	return record;
}

static void _remove_print_capture(void *p_record) {
	PrintHandlerList *record = static_cast<PrintHandlerList *>(p_record);
	remove_print_handler(record);
	delete record;
}

#else

static void *_install_print_capture(ErrorCapture *p_capture) {
	return nullptr;
}

static void _remove_print_capture(void *p_record) {
}

#endif

ErrorCapture::ErrorCapture() {
	error_handler.handler = _capture_error;
	error_handler.user_data = this;
	add_error_handler(&error_handler);
	print_handler = _install_print_capture(this);
}

ErrorCapture::~ErrorCapture() {
	_remove_print_capture(print_handler);
	remove_error_handler(&error_handler);
}

void ErrorCapture::_add_error(const CapturedError &p_error) {
	std::lock_guard<std::mutex> guard(lock);
	errors.push_back(p_error);
}

void ErrorCapture::_add_print(const CapturedLine &p_line) {
	std::lock_guard<std::mutex> guard(lock);
	prints.push_back(p_line);
}

std::vector<std::string> ErrorCapture::texts() const {
	std::lock_guard<std::mutex> guard(lock);
	std::vector<std::string> result;
	for (const CapturedError &e : errors) {
		result.push_back(e.text);
	}
	return result;
}

const CapturedError &ErrorCapture::last() const {
	static const CapturedError none;
	std::lock_guard<std::mutex> guard(lock);
	if (errors.empty()) {
		ADD_FAILURE() << "no error was reported";
		return none;
	}
	return errors.back();
}

void ErrorCapture::clear() {
	std::lock_guard<std::mutex> guard(lock);
	errors.clear();
	prints.clear();
}
