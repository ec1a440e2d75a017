#ifndef LOGGER_H
#define LOGGER_H

// Where every printed line and error report ends. The OS owns one
// CompositeLogger, which forwards to the loggers it holds: the standard
// streams (or the platform's terminal logger) and, when enabled, a log file
// that is rotated once per run.

#include "core/typedefs.h"
#include "core/ustring.h"
#include "core/vector.h"

#include <cstdarg>

class FileAccess;

class Logger {
protected:
	// Error printing for an error, line printing otherwise.
	bool should_log(bool p_err);

public:
	// The kind of an error report; same values as ErrorHandlerType.
	enum ErrorType {
		ERR_ERROR,
		ERR_WARNING,
		ERR_SCRIPT,
		ERR_SHADER
	};

	// Writes one printf-style message; p_err sends it to error output.
	virtual void logv(const char *p_format, va_list p_list, bool p_err) _PRINTF_FORMAT_ATTRIBUTE_2_0 = 0;
	// Two lines: the label with the rationale (or the code when there is
	// none), then the location with the code.
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR);

	void logf(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;
	void logf_error(const char *p_format, ...) _PRINTF_FORMAT_ATTRIBUTE_2_3;

	virtual ~Logger() {}
};

// Errors to standard error, everything else to standard output (flushed).
class StdLogger : public Logger {
public:
	virtual void logv(const char *p_format, va_list p_list, bool p_err) _PRINTF_FORMAT_ATTRIBUTE_2_0;
	virtual ~StdLogger() {}
};

// Writes to one file for the whole run. At construction an existing file is
// copied to a dated backup ("log-YYYY-MM-DD-HH-MM-SS.txt") and the oldest
// backups are removed so that at most max_files - 1 remain.
class RotatedFileLogger : public Logger {
	String base_path;
	int max_files;
	FileAccess *file = nullptr;

	void close_file();
	void clear_old_backups();
	void rotate_file();

public:
	// A p_max_files below 1 counts as 1: no backups are kept.
	RotatedFileLogger(const String &p_base_path, int p_max_files = 10);

	virtual void logv(const char *p_format, va_list p_list, bool p_err) _PRINTF_FORMAT_ATTRIBUTE_2_0;

	virtual ~RotatedFileLogger();
};

// Forwards every call to each held logger in order, and owns them.
class CompositeLogger : public Logger {
	Vector<Logger *> loggers;

public:
	CompositeLogger(Vector<Logger *> p_loggers);

	virtual void logv(const char *p_format, va_list p_list, bool p_err) _PRINTF_FORMAT_ATTRIBUTE_2_0;
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR);

	// Takes ownership of p_logger.
	void add_logger(Logger *p_logger);

	virtual ~CompositeLogger();
};

#endif // LOGGER_H
