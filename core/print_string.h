#ifndef PRINT_STRING_H
#define PRINT_STRING_H

#include "core/ustring.h"

// Receives every printed line: user data, the text, and whether it went to
// error output.
typedef void (*PrintHandlerFunc)(void *p_user_data, const String &p_string, bool p_error);

// One registered print handler. The registrant owns the record; the list
// only links it, so it must stay alive until it is removed.
struct PrintHandlerList {
	PrintHandlerFunc handler = nullptr;
	void *user_data = nullptr;
	PrintHandlerList *next = nullptr;
};

// Cleared at start-up by the project settings that silence output.
extern bool _print_line_enabled;
extern bool _print_error_enabled;

// Registers p_handler in front of the others: the newest is called first.
void add_print_handler(PrintHandlerList *p_handler);
// Unlinks p_handler; reports a record that was never added.
void remove_print_handler(PrintHandlerList *p_handler);

// Writes one line to standard output and passes it to every handler.
void print_line(const String &p_string);
// Writes one line to error output and passes it to every handler.
void print_error(const String &p_string);

#endif
