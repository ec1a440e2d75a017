#ifndef TESTS_UTF8_STRING_H
#define TESTS_UTF8_STRING_H

#include "core/ustring.h"

#include <string>

// Engine text as a UTF-8 std::string: gtest compares and prints these
// readably.
inline std::string str(const String &p_text) {
	return p_text.utf8().get_data();
}

// Engine text from a UTF-8 source literal.
inline String S(const char *p_utf8) {
	return String::utf8(p_utf8);
}

#endif // TESTS_UTF8_STRING_H
