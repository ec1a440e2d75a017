#ifndef TESTS_POLLING_H
#define TESTS_POLLING_H

#include <functional>

// Polls p_done every p_step_ms until it holds or about p_timeout_ms passed,
// then asks once more; whether it held. For work another thread finishes.
bool wait_for(const std::function<bool()> &p_done, int p_timeout_ms = 5000, int p_step_ms = 10);

#endif // TESTS_POLLING_H
