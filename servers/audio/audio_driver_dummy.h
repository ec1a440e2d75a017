#ifndef AUDIO_DRIVER_DUMMY_H
#define AUDIO_DRIVER_DUMMY_H

// The silent fallback driver: no device, but a thread that keeps the mixer
// running at the pace a real device would, and throws the samples away.

#include "servers/audio_server.h"

#include <atomic>

class Mutex;
class Thread;

class AudioDriverDummy : public AudioDriver {
	Thread *thread = nullptr;
	Mutex *mutex = nullptr;

	int32_t *samples = nullptr;
	unsigned int buffer_frames = 0;
	int mix_rate = 44100;
	SpeakerMode speaker_mode = SPEAKER_MODE_STEREO;
	int channel_count = 2;

	// Plain flags polled by the thread once per block.
	std::atomic<bool> mixing = false;
	std::atomic<bool> thread_exited = false;
	std::atomic<bool> exit_thread = false;

	// The thread's pause between blocks, which finish cuts short.
	struct Alarm;
	Alarm *alarm = nullptr;

	static void thread_func(void *p_udata);
	// Waits one block's time, or less once finish has asked the thread out.
	void rest(uint64_t p_usec);

public:
	const char *get_name() const override { return "Dummy"; }

	Error init() override;
	void start() override;
	int get_mix_rate() const override { return mix_rate; }
	SpeakerMode get_speaker_mode() const override { return speaker_mode; }
	void lock() override;
	void unlock() override;
	void finish() override;

	unsigned int get_buffer_frames() const { return buffer_frames; }

	AudioDriverDummy() {}
	~AudioDriverDummy();
};

#endif // AUDIO_DRIVER_DUMMY_H
