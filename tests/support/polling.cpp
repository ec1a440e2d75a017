#include "support/polling.h"

#include <chrono>
#include <thread>

bool wait_for(const std::function<bool()> &p_done, int p_timeout_ms, int p_step_ms) {
	// Counted in steps, not against a clock: slow checks under the sanitizers
	// stretch the wait instead of cutting the number of tries.
	for (int i = 0; i < p_timeout_ms / p_step_ms; i++) {
		if (p_done()) {
			return true;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(p_step_ms));
	}
	return p_done();
}
