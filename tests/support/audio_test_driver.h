#ifndef TESTS_AUDIO_TEST_DRIVER_H
#define TESTS_AUDIO_TEST_DRIVER_H

// AudioTestDriver: an audio driver without a device or thread. A test
// drives the mixer deterministically by calling mix(frames), which hands
// one block to the audio server on the test's own thread and keeps the
// converted samples in `block`.
//
//   AudioServerEnvironment env;          // settings, driver, server, init
//   env.driver.mix(1024);                // exactly one mix step
//   EXPECT_EQ(env.driver.sample(0, 0, 0), 0);
//
// The lock is a real recursive mutex, so code that locks the server from
// another thread still meets the mixing "thread" correctly.

#include "servers/audio_server.h"

#include <mutex>
#include <vector>

class ProjectSettings;

class AudioTestDriver : public AudioDriver {
	std::recursive_mutex mutex;

public:
	int mix_rate = 44100;
	SpeakerMode speaker_mode = SPEAKER_MODE_STEREO;
	bool started = false;
	bool finished = false;
	// The last block: frames x pairs x 2 samples, as the server wrote it.
	std::vector<int32_t> block;

	const char *get_name() const override { return "Test"; }
	Error init() override { return OK; }
	void start() override { started = true; }
	int get_mix_rate() const override { return mix_rate; }
	SpeakerMode get_speaker_mode() const override { return speaker_mode; }
	void lock() override { mutex.lock(); }
	void unlock() override { mutex.unlock(); }
	void finish() override { finished = true; }

	int get_pair_count() const { return get_total_channels_by_speaker_mode(speaker_mode) / 2; }
	// One driver block of p_frames frames, under the driver's lock.
	void mix(int p_frames);
	// Sample of a frame of the last block; p_side 0 is left, 1 right.
	int32_t sample(int p_frame, int p_pair, int p_side) const;

	AudioTestDriver();
	~AudioTestDriver();
};

// Settings, an active test driver and an initialised server for one test;
// everything is taken down in reverse order.
class AudioServerEnvironment {
public:
	ProjectSettings *settings = nullptr;
	bool own_settings = false;
	AudioTestDriver driver;
	AudioServer *server = nullptr;

	// Without p_init the server is built but its init is left to the test.
	explicit AudioServerEnvironment(int p_mix_rate = 44100, AudioDriver::SpeakerMode p_mode = AudioDriver::SPEAKER_MODE_STEREO, bool p_init = true);
	~AudioServerEnvironment();
};

// Counts the emissions of one signal without arguments.
class AudioSignalCounter : public Object {
	ZVCLASS(AudioSignalCounter, Object);

protected:
	static void _bind_methods();

public:
	int count = 0;
	void _on_signal() { count++; }
	// Connects p_signal of p_source to this counter.
	void watch(Object *p_source, const StringName &p_signal);
};

// A mix callback that adds a constant frame into one pair of a bus in
// every step while enabled, and counts the steps it saw.
struct AudioConstantProducer {
	int bus = 0;
	int pair = 0;
	AudioFrame value;
	bool enabled = true;
	int steps = 0;

	static void mix(void *p_self);
};

#endif // TESTS_AUDIO_TEST_DRIVER_H
