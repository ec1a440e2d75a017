#ifndef OS_H
#define OS_H

// The operating-system layer: the singleton that reports errors, prints,
// and keeps the explanation of the next error report. Platform classes
// derive from it.

#include "core/typedefs.h"

#include <cstdarg>

class MainLoop;
class String;

class OS {
	static OS *singleton;

	// Explanation for the next error report, allocated with Memory.
	char *last_error = nullptr;

protected:
	bool _verbose_stdout = false;

	// Writes formatted text to standard output or error output.
	virtual void vprint(const char *p_format, va_list p_list, bool p_err) _PRINTF_FORMAT_ATTRIBUTE_2_0;

public:
	static OS *get_singleton();

	// Hands one error report to the logger; the type takes the values of
	// ErrorHandlerType.
	virtual void print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type = ERR_HANDLER_ERROR);
	void print(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void printerr(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;

	// Stores a copy of the text (null reads "Unknown Error"), under the
	// global lock.
	void set_last_error(const char *p_error);
	// The stored text, or "" when none; valid until the next set or clear.
	const char *get_last_error() const;
	void clear_last_error();

	bool is_stdout_verbose() const;
	// Null until a main loop is set.
	virtual MainLoop *get_main_loop() const;
	// The user's locale code; the base answers "en". Defined with the text
	// type.
	String get_locale() const;

	OS();
	virtual ~OS();
};

#endif // OS_H
