#include "fuzz_audio.h"

#include "fuzz_common.h"
#include "support/audio_test_driver.h"

#include <cstdlib>

namespace {

AudioServerEnvironment *environment = nullptr;

void fuzz_audio_cleanup() {
	delete environment;
	environment = nullptr;
}

} // namespace

AudioTestDriver *fuzz_audio_init() {
	if (!environment) {
		fuzz_init_settings();
		environment = new AudioServerEnvironment();
		// Registered after the core's clean-up, so it runs before it.
		atexit(fuzz_audio_cleanup);
	}
	return &environment->driver;
}
