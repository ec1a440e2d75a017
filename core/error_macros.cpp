#include "core/error_macros.h"

#include "core/os/mutex.h"
#include "core/os/os.h"

#include <cinttypes>
#include <cstdio>

static ErrorHandlerList *error_handler_list = nullptr;

void add_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	p_handler->next = error_handler_list;
	error_handler_list = p_handler;
	_global_unlock();
}

void remove_error_handler(ErrorHandlerList *p_handler) {
	_global_lock();
	ErrorHandlerList *prev = nullptr;
	ErrorHandlerList *l = error_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				error_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
	_global_unlock();
}

void _err_set_last_error(const char *p_err) {
	OS *os = OS::get_singleton();
	if (os) {
		os->set_last_error(p_err);
	}
}

void _err_clear_last_error() {
	OS *os = OS::get_singleton();
	if (os) {
		os->clear_last_error();
	}
}

// Without an OS (before start-up or after shutdown) the report still
// reaches the terminal, in the plain logger's shape.
static void _print_error_without_os(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	static const char *labels[] = { "**ERROR**", "**WARNING**", "**SCRIPT ERROR**", "**SHADER ERROR**" };
	const char *label = (p_type >= 0 && p_type <= ERR_HANDLER_SHADER) ? labels[p_type] : labels[0];
	fprintf(stderr, "%s: %s\n   At: %s:%i:%s() - %s\n", label, p_error, p_file, p_line, p_function, p_error);
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const char *p_error, ErrorHandlerType p_type) {
	OS *os = OS::get_singleton();
	// Read once: the logger may allocate, and every allocation clears the
	// flag, yet the logger and all handlers must see the same explanation.
	const bool explained = _err_error_exists && os;
	const char *explanation = explained ? os->get_last_error() : "";
	_err_error_exists = false;

	if (os) {
		os->print_error(p_function, p_file, p_line, p_error, explanation, p_type);
	} else {
		_print_error_without_os(p_function, p_file, p_line, p_error, p_type);
	}

	_global_lock();
	for (ErrorHandlerList *l = error_handler_list; l; l = l->next) {
		l->handler(l->user_data, p_function, p_file, p_line, p_error, explanation, p_type);
	}
	_global_unlock();

	if (explained) {
		os->clear_last_error();
	}
}

void _err_print_index_error(const char *p_function, const char *p_file, int p_line, int64_t p_index, int64_t p_size, const char *p_index_str, const char *p_size_str, bool p_fatal) {
	// On the stack: an index report must work even when allocation fails.
	char text[1024];
	snprintf(text, sizeof(text), "%sIndex %s=%" PRId64 " out of size (%s=%" PRId64 ")", p_fatal ? "FATAL: " : "", p_index_str, p_index, p_size_str, p_size);
	_err_print_error(p_function, p_file, p_line, text, ERR_HANDLER_ERROR);
}
