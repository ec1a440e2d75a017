#ifndef TESTS_USTRING_TEST_COMMON_H
#define TESTS_USTRING_TEST_COMMON_H

// Shared by the String tests: readable failure output and a print log.

#include "core/print_string.h"
#include "core/ustring.h"
#include "support/utf8_string.h"

#include <ostream>
#include <string>
#include <vector>

// gtest prints Strings through this (found by argument-dependent lookup).
inline void PrintTo(const String &p_str, std::ostream *r_os) {
	*r_os << '"' << p_str.utf8().get_data() << '"';
}

// A String from explicit code units, zeros and negative units included.
inline String from_units(const std::vector<CharType> &p_units) {
	String s;
	for (CharType c : p_units) {
		s += c;
	}
	return s;
}

inline std::vector<std::string> to_std(const Vector<String> &p_parts) {
	std::vector<std::string> out;
	for (int i = 0; i < p_parts.size(); i++) {
		out.push_back(str(p_parts[i]));
	}
	return out;
}

// Records the lines printed through print_line/print_error while it lives.
class PrintLog {
	PrintHandlerList record;

	static void _handler(void *p_user_data, const String &p_string, bool p_error) {
		static_cast<PrintLog *>(p_user_data)->lines.push_back(str(p_string));
	}

public:
	std::vector<std::string> lines;

	PrintLog() {
		record.handler = _handler;
		record.user_data = this;
		add_print_handler(&record);
	}
	~PrintLog() { remove_print_handler(&record); }
	PrintLog(const PrintLog &) = delete;
	PrintLog &operator=(const PrintLog &) = delete;
};

#endif // TESTS_USTRING_TEST_COMMON_H
