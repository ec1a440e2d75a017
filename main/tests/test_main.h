#ifndef MAIN_TESTS_TEST_MAIN_H
#define MAIN_TESTS_TEST_MAIN_H

// The built-in self-tests that "--test <name>" runs in place of the game.

#include "core/list.h"
#include "core/ustring.h"

class MainLoop;

// A new main loop that runs the named test; null for a name it does not
// know.
MainLoop *test_main(String p_test, const List<String> &p_args);

#endif // MAIN_TESTS_TEST_MAIN_H
