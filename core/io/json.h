#ifndef JSON_H
#define JSON_H

// JSON in the engine's dialect: every number reads as a float, strings may
// hold raw control characters, a backslash before any other character
// stands for that character, a trailing comma is accepted and text after
// the first value is ignored. Static operations only.

#include "core/variant.h"

class JSON {
public:
	// The first value of the text. On failure ERR_PARSE_ERROR, r_value
	// untouched, r_err_line the line feeds passed (from 0) and r_err_string
	// the message (left as it was when the text ends inside a container).
	static Error parse(const String &p_json, Variant &r_value, String &r_err_string, int &r_err_line);
	// The value as JSON text; an empty indent writes one line without white
	// space. Never fails: a container that holds itself is reported and
	// written as null where it repeats.
	static String print(const Variant &p_var, const String &p_indent = "", bool p_sort_keys = true);
};

#endif // JSON_H
