#include "main/tests/test_main.h"

// No self-test is built in yet, so every name is unknown.
MainLoop *test_main(String p_test, const List<String> &p_args) {
	return nullptr;
}
