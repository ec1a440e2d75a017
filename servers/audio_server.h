#ifndef AUDIO_SERVER_H
#define AUDIO_SERVER_H

// The audio driver contract, the driver registry and the mixing server.
// Every sound leaves through one driver; its thread asks the server for one
// block at a time under the driver's own lock, which is the server's lock.

#include "core/array.h"
#include "core/object.h"
#include "core/ustring.h"

// Base of the output drivers. Drivers are long-lived objects owned by the
// platform; the registry keeps bare pointers and never frees them.
class AudioDriver {
	static AudioDriver *singleton;
	uint64_t last_mix_usec = 0;
	uint64_t mixed_frame_total = 0;

protected:
	// The one call a driver thread makes per block: counts the frames when
	// asked, then lets the server fill p_buffer. Without a server the
	// buffer is left untouched.
	void audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time = true);
	void update_mix_time(int p_frames);

public:
	enum SpeakerMode {
		SPEAKER_MODE_STEREO,
		SPEAKER_SURROUND_31,
		SPEAKER_SURROUND_51,
		SPEAKER_SURROUND_71,
	};

	// The active driver; null until AudioDriverManager::initialize succeeds.
	static AudioDriver *get_singleton();
	void set_singleton();

	// Seconds of audio handed to the server plus the time since the last block.
	double get_mix_time() const;

	virtual const char *get_name() const = 0;
	// OK only with the device open and the thread running; on failure
	// nothing is left open, so the registry can try the next driver.
	virtual Error init() = 0;
	// Lets the thread begin mixing; it plays silence until then.
	virtual void start() = 0;
	virtual int get_mix_rate() const = 0;
	virtual SpeakerMode get_speaker_mode() const = 0;
	virtual Array get_device_list();
	virtual String get_device();
	virtual void set_device(String p_device);
	virtual void lock() = 0;
	virtual void unlock() = 0;
	// Stops and joins the thread and releases the device.
	virtual void finish() = 0;
	virtual real_t get_latency() { return 0; }

	// 4 -> 3.1, 6 -> 5.1, 8 -> 7.1, anything else stereo.
	SpeakerMode get_speaker_mode_by_total_channels(int p_channels) const;
	int get_total_channels_by_speaker_mode(SpeakerMode p_mode) const;

	// Frames per block for a latency: the power of two nearest to
	// latency x rate / 1000, the larger one on a tie.
	static unsigned int get_buffer_frames_for_latency(unsigned int p_latency_ms, unsigned int p_mix_rate);

	AudioDriver() {}
	// A driver that goes away stops being the active one.
	virtual ~AudioDriver();
};

// The static registry of drivers and the choice of the active one.
class AudioDriverManager {
protected:
	enum {
		MAX_DRIVERS = 10
	};

	static AudioDriver *drivers[MAX_DRIVERS];
	static int driver_count;

public:
	// Refused with a report once MAX_DRIVERS are registered.
	static void add_driver(AudioDriver *p_driver);
	// Tries the requested driver, then the others in registration order,
	// then the built-in silent driver; the one that starts becomes active.
	static void initialize(int p_driver);
	static int get_driver_count();
	// Null, with an index error, outside the registry.
	static AudioDriver *get_driver(int p_driver);
	// Whether p_driver is in the registry (the fallback never is).
	static bool _is_registered(AudioDriver *p_driver);
};

// The mixing server, so far its life cycle: it starts the active driver,
// stops the drivers at shutdown and mixes nothing yet.
class AudioServer : public Object {
	ZVCLASS(AudioServer, Object);

	static AudioServer *singleton;

public:
	enum SpeakerMode {
		SPEAKER_MODE_STEREO,
		SPEAKER_SURROUND_31,
		SPEAKER_SURROUND_51,
		SPEAKER_SURROUND_71,
	};

	// Null before construction and after destruction.
	static AudioServer *get_singleton();

	// Called by the active driver's thread, under the driver's lock.
	void _driver_process(int p_frames, int32_t *p_buffer);

	// Starts the active driver.
	virtual void init();
	// Stops every registered driver, and the fallback when it is active.
	virtual void finish();
	// Once per frame from the main thread.
	virtual void update();
	virtual void load_default_bus_layout();

	// The active driver's lock; nothing without an active driver.
	virtual void lock();
	virtual void unlock();

	virtual SpeakerMode get_speaker_mode() const;
	virtual float get_mix_rate() const;
	virtual float read_output_peak_db() const;
	virtual double get_mix_time() const;
	virtual double get_output_delay() const;

	AudioServer();
	virtual ~AudioServer();
};

#endif // AUDIO_SERVER_H
