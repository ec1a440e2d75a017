#ifndef TESTS_ARRAY_STRINGS_H
#define TESTS_ARRAY_STRINGS_H

#include "core/array.h"

#include <string>
#include <vector>

// The items of p_list as UTF-8 text, in order: lists compare in test output.
std::vector<std::string> to_strings(const Array &p_list);

#endif // TESTS_ARRAY_STRINGS_H
