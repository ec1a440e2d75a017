#ifndef AUDIO_DRIVER_PULSEAUDIO_H
#define AUDIO_DRIVER_PULSEAUDIO_H

// Plays the mixed audio through a PulseAudio server: one playback stream of
// signed 16-bit samples on the chosen sink, fed by one mixing thread that
// also services the client library's plain main loop.

#include "core/vector.h"
#include "servers/audio_server.h"

#include <pulse/pulseaudio.h>

#include <atomic>

class Mutex;
class Thread;

class AudioDriverPulseAudio : public AudioDriver {
	Thread *thread = nullptr;
	Mutex *mutex = nullptr;

	pa_mainloop *pa_ml = nullptr;
	pa_context *pa_ctx = nullptr;
	pa_stream *pa_str = nullptr;
	pa_channel_map pa_map;

	String device_name = "Default";
	String new_device = "Default";
	String default_device;

	Vector<int32_t> samples_in;
	Vector<int16_t> samples_out;

	unsigned int mix_rate = 0;
	unsigned int buffer_frames = 0;
	unsigned int pa_buffer_size = 0;
	int channels = 0;
	int pa_ready = 0;
	int pa_status = 0;
	Array pa_devices;

	std::atomic<bool> active = false;
	std::atomic<bool> thread_exited = false;
	std::atomic<bool> exit_thread = false;

	float latency = 0;

	static void pa_state_cb(pa_context *c, void *userdata);
	static void pa_sink_info_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata);
	static void pa_server_info_cb(pa_context *c, const pa_server_info *i, void *userdata);
	static void pa_sinklist_cb(pa_context *c, const pa_sink_info *l, int eol, void *userdata);

	Error init_device();
	void finish_device();
	void detect_channels();
	// Drives the main loop until a reply callback counted in; false, after
	// one report, when the loop fails or the server went away.
	bool _wait_for_reply();
	bool _is_connection_lost() const;
	// Writes the whole output block; false when the connection broke.
	bool _write_block();
	// Reopens on the requested sink, else on "Default"; false when both fail.
	bool _switch_device();
	// Releases the context and the main loop, whatever exists of them.
	void _close_context();

	static void thread_func(void *p_udata);

public:
	// Channels the server mixes for a sink of p_device_channels: even counts
	// up to 8 as they are, odd ones one more; 0 for any other count.
	static int get_mix_channels_for_device(int p_device_channels);
	// 32-bit mixed frames to the sink's 16-bit frames. With one channel
	// fewer on the sink, its last channel gets the mean of the last two.
	static void convert_block(const int32_t *p_in, int16_t *p_out, unsigned int p_frames, int p_mix_channels, int p_device_channels);

	const char *get_name() const override { return "PulseAudio"; }

	Error init() override;
	void start() override;
	int get_mix_rate() const override;
	SpeakerMode get_speaker_mode() const override;

	// "Default" followed by the name of every sink of the server.
	Array get_device_list() override;
	String get_device() override;
	// The thread switches at the end of its current cycle.
	void set_device(String p_device) override;

	void lock() override;
	void unlock() override;
	void finish() override;

	// Measured once, when the stream is ready, and kept.
	real_t get_latency() override;

	AudioDriverPulseAudio();
	~AudioDriverPulseAudio() {}
};

#endif // AUDIO_DRIVER_PULSEAUDIO_H
