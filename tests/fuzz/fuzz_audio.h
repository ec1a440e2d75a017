#ifndef TESTS_FUZZ_AUDIO_H
#define TESTS_FUZZ_AUDIO_H

// The audio targets' set-up: settings, the test driver and an initialised
// audio server, made once per process and taken down before the core.

#include <cstddef>
#include <cstdint>

class AudioTestDriver;

AudioTestDriver *fuzz_audio_init();

// Reads the input's parameter bytes from the front; zero once they run out.
struct FuzzBytes {
	const uint8_t *data;
	size_t size;
	uint8_t next() {
		if (size == 0) {
			return 0;
		}
		size--;
		return *data++;
	}
	int16_t next16() { return int16_t(next() | (next() << 8)); }
};

#endif // TESTS_FUZZ_AUDIO_H
