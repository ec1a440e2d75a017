#include "core/os/os.h"

#include "core/os/memory.h"
#include "core/os/mutex.h"

#include <cstdio>
#include <cstring>

OS *OS::singleton = nullptr;

OS *OS::get_singleton() {
	return singleton;
}

void OS::vprint(const char *p_format, va_list p_list, bool p_err) {
	FILE *out = p_err ? stderr : stdout;
	vfprintf(out, p_format, p_list);
	fflush(out);
}

void OS::print_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorHandlerType p_type) {
	static const char *labels[] = { "**ERROR**", "**WARNING**", "**SCRIPT ERROR**", "**SHADER ERROR**" };
	const char *label = (p_type >= 0 && p_type <= ERR_HANDLER_SHADER) ? labels[p_type] : labels[0];
	// An explanation replaces the check's text on the first line; the check's
	// text still closes the location line.
	const char *detail = (p_rationale && p_rationale[0]) ? p_rationale : p_code;
	fprintf(stderr, "%s: %s\n   At: %s:%i:%s() - %s\n", label, detail, p_file, p_line, p_function, p_code);
	fflush(stderr);
}

void OS::print(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	vprint(p_format, argp, false);
	va_end(argp);
}

void OS::printerr(const char *p_format, ...) {
	va_list argp;
	va_start(argp, p_format);
	vprint(p_format, argp, true);
	va_end(argp);
}

void OS::set_last_error(const char *p_error) {
	if (p_error == nullptr) {
		p_error = "Unknown Error";
	}
	_global_lock();
	// Copy before freeing: the text may be the stored one.
	size_t len = strlen(p_error);
	char *copy = (char *)Memory::alloc_static(len + 1);
	if (copy) {
		memcpy(copy, p_error, len + 1);
	}
	if (last_error) {
		Memory::free_static(last_error);
	}
	last_error = copy;
	_global_unlock();
}

const char *OS::get_last_error() const {
	_global_lock();
	const char *error = last_error ? last_error : "";
	_global_unlock();
	return error;
}

void OS::clear_last_error() {
	_global_lock();
	if (last_error) {
		Memory::free_static(last_error);
		last_error = nullptr;
	}
	_global_unlock();
}

bool OS::is_stdout_verbose() const {
	return _verbose_stdout;
}

MainLoop *OS::get_main_loop() const {
	return nullptr;
}

OS::OS() {
	singleton = this;
}

OS::~OS() {
	clear_last_error();
	if (singleton == this) {
		singleton = nullptr;
	}
}
