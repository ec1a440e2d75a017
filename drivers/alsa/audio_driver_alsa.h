#ifndef AUDIO_DRIVER_ALSA_H
#define AUDIO_DRIVER_ALSA_H

// Plays the mixed audio through an ALSA PCM: stereo signed 16-bit frames in
// periods of a power-of-two length, written blocking from one mixing thread.

#include "core/vector.h"
#include "servers/audio_server.h"

#include <alsa/asoundlib.h>

#include <atomic>

class Mutex;
class Thread;

class AudioDriverALSA : public AudioDriver {
	Thread *thread = nullptr;
	Mutex *mutex = nullptr;

	snd_pcm_t *pcm_handle = nullptr;
	bool pcm_open = false;

	// "Default", or a device list entry: a PCM name, optionally followed
	// by ";" and a description.
	String device_name = "Default";
	String new_device = "Default";

	Vector<int32_t> samples_in;
	Vector<int16_t> samples_out;

	unsigned int mix_rate = 0;
	SpeakerMode speaker_mode = SPEAKER_MODE_STEREO;
	unsigned int buffer_frames = 0;
	snd_pcm_uframes_t buffer_size = 0;
	snd_pcm_uframes_t period_size = 0;
	int channels = 0;

	std::atomic<bool> active = false;
	std::atomic<bool> thread_exited = false;
	std::atomic<bool> exit_thread = false;

	Error init_device();
	void finish_device();
	// Reopens on the requested device, else on "Default"; false when both fail.
	bool _switch_device();

	static void thread_func(void *p_udata);

protected:
	// The PCM calls of the write loop, so the loop can be driven without
	// a device.
	virtual snd_pcm_sframes_t _pcm_writei(const int16_t *p_frames, snd_pcm_uframes_t p_count);
	virtual int _pcm_recover(int p_error);

	// Writes p_frames frames of p_channels samples, resuming after partial
	// writes; an error that cannot be recovered stops the thread.
	void _write_frames(const int16_t *p_block, snd_pcm_uframes_t p_frames, int p_channels);

public:
	const char *get_name() const override { return "ALSA"; }

	Error init() override;
	void start() override;
	// As negotiated with the device.
	int get_mix_rate() const override;
	SpeakerMode get_speaker_mode() const override;

	// "Default" followed by "name;description" of every "plughw" device.
	Array get_device_list() override;
	String get_device() override;
	// The thread switches at the end of its current cycle.
	void set_device(String p_device) override;

	void lock() override;
	void unlock() override;
	void finish() override;

	AudioDriverALSA() {}
	~AudioDriverALSA() {}
};

#endif // AUDIO_DRIVER_ALSA_H
