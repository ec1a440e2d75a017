#ifndef TESTS_TEXT_TEST_HELPERS_H
#define TESTS_TEXT_TEST_HELPERS_H

// Small helpers for the text tests: gtest prints std::string readably, so
// texts are compared in their UTF-8 form.

#include "core/string_db.h"
#include "core/ustring.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

inline std::string u8(const String &p_string) {
	return p_string.utf8().get_data();
}

inline std::vector<std::string> u8(const Vector<String> &p_strings) {
	std::vector<std::string> result;
	for (int i = 0; i < p_strings.size(); i++) {
		result.push_back(u8(p_strings[i]));
	}
	return result;
}

inline std::vector<std::string> u8(const Vector<StringName> &p_names) {
	std::vector<std::string> result;
	for (int i = 0; i < p_names.size(); i++) {
		result.push_back(u8(String(p_names[i])));
	}
	return result;
}

// Tests of names and paths need the interned-name table, as core type
// registration provides it at start-up.
class StringNameTable : public ::testing::Test {
protected:
	void SetUp() override { StringName::setup(); }
	void TearDown() override { StringName::cleanup(); }
};

#endif // TESTS_TEXT_TEST_HELPERS_H
