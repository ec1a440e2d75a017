#include "core/io/logger.h"

#include "core/os/dir_access.h"
#include "core/os/file_access.h"
#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/print_string.h"

#include <cstdio>

bool Logger::should_log(bool p_err) {
	return p_err ? _print_error_enabled : _print_line_enabled;
}

void Logger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	static const char *labels[] = { "**ERROR**", "**WARNING**", "**SCRIPT ERROR**", "**SHADER ERROR**" };
	const char *label = labels[ERR_ERROR];
	if (p_type >= ERR_ERROR && p_type <= ERR_SHADER) {
		label = labels[p_type];
	} else {
		// Through the macros, so the error handlers hear of it too.
		ERR_PRINT("Unknown error type");
	}

	const char *detail = (p_rationale && p_rationale[0]) ? p_rationale : p_code;
	logf_error("%s: %s\n", label, detail);
	logf_error("   At: %s:%i:%s() - %s\n", p_file, p_line, p_function, p_code);
}

void Logger::logf(const char *p_format, ...) {
	if (!should_log(false)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, false);
	va_end(argp);
}

void Logger::logf_error(const char *p_format, ...) {
	if (!should_log(true)) {
		return;
	}
	va_list argp;
	va_start(argp, p_format);
	logv(p_format, argp, true);
	va_end(argp);
}

// --- StdLogger ---

void StdLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	if (p_err) {
		vfprintf(stderr, p_format, p_list);
	} else {
		vfprintf(stdout, p_format, p_list);
		fflush(stdout);
	}
}

// --- RotatedFileLogger ---

// Length of "-YYYY-MM-DD-HH-MM-SS".
static const int BACKUP_SUFFIX_LENGTH = 20;

// True for "<name>-YYYY-MM-DD-HH-MM-SS.<ext>" with digits in every date
// field: only the backups this logger writes, never another file that
// merely shares the name's start.
static bool _is_backup_name(const String &p_file, const String &p_name, const String &p_ext) {
	const String tail = "." + p_ext;
	if (p_file.length() != p_name.length() + BACKUP_SUFFIX_LENGTH + tail.length()) {
		return false;
	}
	if (!p_file.begins_with(p_name) || !p_file.ends_with(tail)) {
		return false;
	}
	static const char *pattern = "-0000-00-00-00-00-00";
	for (int i = 0; i < BACKUP_SUFFIX_LENGTH; i++) {
		CharType c = p_file[p_name.length() + i];
		bool ok = pattern[i] == '-' ? c == '-' : (c >= '0' && c <= '9');
		if (!ok) {
			return false;
		}
	}
	return true;
}

RotatedFileLogger::RotatedFileLogger(const String &p_base_path, int p_max_files) :
		base_path(p_base_path.simplify_path()),
		max_files(p_max_files > 0 ? p_max_files : 1) {
	rotate_file();
}

void RotatedFileLogger::close_file() {
	if (file) {
		memdelete(file);
		file = nullptr;
	}
}

void RotatedFileLogger::clear_old_backups() {
	int max_backups = max_files - 1;
	String name = base_path.get_file().get_basename();
	String ext = base_path.get_extension();

	DirAccess *da = DirAccess::open(base_path.get_base_dir());
	if (!da) {
		return;
	}

	Vector<String> backups;
	da->list_dir_begin();
	String f = da->get_next();
	while (f != String()) {
		if (!da->current_is_dir() && _is_backup_name(f, name, ext)) {
			backups.push_back(f);
		}
		f = da->get_next();
	}
	da->list_dir_end();

	// The date is fixed-width and most significant first, so the oldest
	// backups sort first.
	backups.sort();
	int to_delete = backups.size() - max_backups;
	for (int i = 0; i < to_delete; i++) {
		da->remove(backups[i]);
	}
	memdelete(da);
}

void RotatedFileLogger::rotate_file() {
	close_file();

	if (FileAccess::exists(base_path)) {
		if (max_files > 1) {
			OS::Date date = OS::get_singleton()->get_date(false);
			OS::Time time = OS::get_singleton()->get_time(false);
			char timestamp[64];
			snprintf(timestamp, sizeof(timestamp), "-%04d-%02d-%02d-%02d-%02d-%02d", date.year, (int)date.month, date.day, time.hour, time.min, time.sec);

			String backup_name = base_path.get_basename() + timestamp + "." + base_path.get_extension();

			DirAccess *da = DirAccess::open(base_path.get_base_dir());
			if (da) {
				da->copy(base_path, backup_name);
				memdelete(da);
			}
			clear_old_backups();
		}
	} else {
		DirAccess *da = DirAccess::create(DirAccess::ACCESS_USERDATA);
		if (da) {
			da->make_dir_recursive(base_path.get_base_dir());
			memdelete(da);
		}
	}

	file = FileAccess::open(base_path, FileAccess::WRITE);
}

void RotatedFileLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err) || !file) {
		return;
	}

	const int static_buf_size = 512;
	char static_buf[static_buf_size];
	// Each formatting pass consumes its own copy: the list may be formatted
	// twice here, and the caller hands the same list to other loggers.
	va_list list_copy;
	va_copy(list_copy, p_list);
	int len = vsnprintf(static_buf, static_buf_size, p_format, list_copy);
	va_end(list_copy);
	if (len < 0) {
		return;
	}

	if (len < static_buf_size) {
		file->store_buffer((const uint8_t *)static_buf, len);
	} else {
		char *buf = (char *)Memory::alloc_static(len + 1);
		if (!buf) {
			return;
		}
		va_copy(list_copy, p_list);
		vsnprintf(buf, len + 1, p_format, list_copy);
		va_end(list_copy);
		file->store_buffer((const uint8_t *)buf, len);
		Memory::free_static(buf);
	}
	file->flush();
}

RotatedFileLogger::~RotatedFileLogger() {
	close_file();
}

// --- CompositeLogger ---

CompositeLogger::CompositeLogger(Vector<Logger *> p_loggers) :
		loggers(p_loggers) {
}

void CompositeLogger::logv(const char *p_format, va_list p_list, bool p_err) {
	if (!should_log(p_err)) {
		return;
	}
	for (int i = 0; i < loggers.size(); ++i) {
		va_list list_copy;
		va_copy(list_copy, p_list);
		loggers[i]->logv(p_format, list_copy, p_err);
		va_end(list_copy);
	}
}

void CompositeLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}
	for (int i = 0; i < loggers.size(); ++i) {
		loggers[i]->log_error(p_function, p_file, p_line, p_code, p_rationale, p_type);
	}
}

void CompositeLogger::add_logger(Logger *p_logger) {
	loggers.push_back(p_logger);
}

CompositeLogger::~CompositeLogger() {
	for (int i = 0; i < loggers.size(); ++i) {
		memdelete(loggers[i]);
	}
}
