#include "core/print_string.h"

#include "core/os/mutex.h"
#include "core/os/os.h"

#include <stdio.h>

bool _print_line_enabled = true;
bool _print_error_enabled = true;

static PrintHandlerList *print_handler_list = nullptr;

void add_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	p_handler->next = print_handler_list;
	print_handler_list = p_handler;
	_global_unlock();
}

void remove_print_handler(PrintHandlerList *p_handler) {
	_global_lock();
	PrintHandlerList *prev = nullptr;
	PrintHandlerList *l = print_handler_list;
	while (l) {
		if (l == p_handler) {
			if (prev) {
				prev->next = l->next;
			} else {
				print_handler_list = l->next;
			}
			break;
		}
		prev = l;
		l = l->next;
	}
	// Released before reporting so the early return cannot leave it held.
	_global_unlock();
	ERR_FAIL_COND(l == NULL);
}

// Runs under the recursive global lock, so a handler may print again.
static void _call_print_handlers(const String &p_string, bool p_error) {
	_global_lock();
	for (PrintHandlerList *l = print_handler_list; l; l = l->next) {
		l->handler(l->user_data, p_string, p_error);
	}
	_global_unlock();
}

void print_line(const String &p_string) {
	if (!_print_line_enabled) {
		return;
	}
	OS *os = OS::get_singleton();
	if (os) {
		os->print("%s\n", p_string.utf8().get_data());
	} else {
		// Before start-up made the OS, or after shutdown removed it.
		fprintf(stdout, "%s\n", p_string.utf8().get_data());
	}
	_call_print_handlers(p_string, false);
}

void print_error(const String &p_string) {
	if (!_print_error_enabled) {
		return;
	}
	OS *os = OS::get_singleton();
	if (os) {
		os->printerr("%s\n", p_string.utf8().get_data());
	} else {
		fprintf(stderr, "%s\n", p_string.utf8().get_data());
	}
	_call_print_handlers(p_string, true);
}

// --- Error reports with String texts ---

void _err_set_last_error(const String &p_err) {
	_err_set_last_error(p_err.utf8().get_data());
}

void _err_print_error(const char *p_function, const char *p_file, int p_line, const String &p_error, ErrorHandlerType p_type) {
	// The conversion allocates, and every allocation clears the flag: keep
	// a pending explanation for this report.
	bool explained = _err_error_exists;
	CharString text = p_error.utf8();
	_err_error_exists = explained;
	_err_print_error(p_function, p_file, p_line, text.get_data(), p_type);
}
