#ifndef AUDIO_SERVER_H
#define AUDIO_SERVER_H

// The audio driver contract, the driver registry and the mixing server.
// Every sound leaves through one driver; its thread asks the server for one
// block at a time under the driver's own lock, which is the server's lock.

#include "core/array.h"
#include "core/map.h"
#include "core/math/audio_frame.h"
#include "core/object.h"
#include "core/resource.h"
#include "core/set.h"
#include "core/type_info.h"
#include "core/ustring.h"
#include "core/vector.h"
#include "servers/audio/audio_effect.h"

class Mutex;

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

class AudioBusLayout;

// The engine's one mixer. Producers register mix callbacks; once per step of
// mix_buffer_size frames, on the driver's thread and under its lock, the
// callbacks write into bus buffers, then every bus from the last to bus 0
// runs its effects, gain, peaks and send, and bus 0 becomes the driver's
// samples. Everything the mix reads is changed only under lock().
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

	// The server holds 1 to MAX_BUSES buses.
	enum {
		MAX_BUSES = 255
	};

	typedef void (*AudioCallback)(void *p_userdata);

private:
	struct Bus {
		StringName name;
		bool solo = false;
		bool mute = false;
		bool bypass = false;
		// Recomputed every step: soloed, or on a soloed bus's send path.
		bool in_solo_path = false;

		struct Channel {
			bool written = false;
			bool active = false;
			AudioFrame peak_db;
			Vector<AudioFrame> buffer;
			// One per entry of effects, same order.
			Vector<Ref<AudioEffectInstance>> instances;
			uint64_t last_audible_frame = 0;
		};
		Vector<Channel> channels;

		struct Effect {
			Ref<AudioEffect> effect;
			bool enabled = false;
		};
		Vector<Effect> effects;
		float volume_db = 0;
		StringName send;
		int cached_index = -1;
	};

	struct CallbackItem {
		AudioCallback callback;
		void *userdata;
		// By function address, then user data, both unsigned.
		bool operator<(const CallbackItem &p_item) const {
			uintptr_t a = (uintptr_t)callback, b = (uintptr_t)p_item.callback;
			if (a != b) {
				return a < b;
			}
			return (uintptr_t)userdata < (uintptr_t)p_item.userdata;
		}
	};

	uint32_t mix_buffer_size = 0;
	uint64_t mixed_frames = 0;
	float channel_disable_threshold_db = 0;
	uint32_t channel_disable_frames = 0;
	int channel_pair_count = 0;
	int frames_left = 0;

	Vector<Vector<AudioFrame>> scratch_buffers;
	Vector<Bus *> buses;
	Map<StringName, Bus *> bus_by_name;
	Set<CallbackItem> callbacks;

	Map<void *, size_t> audio_data_sizes;
	size_t audio_data_total = 0;
	size_t audio_data_max = 0;
	Mutex *audio_data_mutex = nullptr;

	void _mix_step();
	// A send to a missing bus or one at the same or a later position goes
	// to bus 0.
	Bus *_find_send_target(Bus *p_bus);
	void _mix_bus_effects(Bus *p_bus);
	void _mix_bus_output(Bus *p_bus, float p_gain);
	// Frames p_from.. of the step into the driver block from frame p_to.
	void _write_driver_frames(int32_t *p_buffer, int p_to, int p_from, int p_count);
	void _print_driver_latency(int p_frames);
	// Sizes the scratch buffers and every bus's pairs for the speaker mode.
	void init_channels_and_buffers();
	// A new bus with the defaults and the current pairs, named p_name.
	Bus *_create_bus(const StringName &p_name);
	void _free_bus(Bus *p_bus);
	// Replaces every instance of the bus's chain, under the caller's lock.
	void _update_bus_effects(int p_bus);
	bool _bus_name_taken(const StringName &p_name, int p_end, const Bus *p_skip = nullptr) const;
	String _unique_bus_name(const String &p_base, int p_end) const;
	void _emit_layout_changed();

protected:
	static void _bind_methods();

public:
	static const char *SIGNAL_BUS_LAYOUT_CHANGED;

	// Null before construction and after destruction.
	static AudioServer *get_singleton();

	// Called by the active driver's thread, under the driver's lock.
	void _driver_process(int p_frames, int32_t *p_buffer);

	// --- Mixing thread: inside a callback or an effect's process ---

	// The pair's step buffer; the first call of a step zero-fills it and
	// marks the pair written and active, later calls return it unchanged.
	AudioFrame *thread_get_channel_mix_buffer(int p_bus, int p_buffer);
	// The named bus's index this step, or 0 when no bus has the name.
	int thread_find_bus_index(const StringName &p_name);
	int thread_get_mix_buffer_size() const { return mix_buffer_size; }

	void add_callback(AudioCallback p_callback, void *p_userdata);
	void remove_callback(AudioCallback p_callback, void *p_userdata);

	// --- Buses ---

	void set_bus_count(int p_count);
	int get_bus_count() const;
	void remove_bus(int p_index);
	void add_bus(int p_at_pos = -1);
	void move_bus(int p_bus, int p_to_pos);
	void set_bus_name(int p_bus, const String &p_name);
	String get_bus_name(int p_bus) const;
	// The first bus with the name, or -1.
	int get_bus_index(const StringName &p_bus_name) const;

	void set_bus_volume_db(int p_bus, float p_volume_db);
	float get_bus_volume_db(int p_bus) const;
	void set_bus_send(int p_bus, const StringName &p_send);
	StringName get_bus_send(int p_bus) const;
	void set_bus_solo(int p_bus, bool p_enable);
	bool is_bus_solo(int p_bus) const;
	void set_bus_mute(int p_bus, bool p_enable);
	bool is_bus_mute(int p_bus) const;
	void set_bus_bypass_effects(int p_bus, bool p_enable);
	bool is_bus_bypassing_effects(int p_bus) const;

	void add_bus_effect(int p_bus, const Ref<AudioEffect> &p_effect, int p_at_pos = -1);
	void remove_bus_effect(int p_bus, int p_effect);
	int get_bus_effect_count(int p_bus);
	Ref<AudioEffect> get_bus_effect(int p_bus, int p_effect);
	void swap_bus_effects(int p_bus, int p_effect, int p_by_effect);
	void set_bus_effect_enabled(int p_bus, int p_effect, bool p_enabled);
	bool is_bus_effect_enabled(int p_bus, int p_effect) const;
	// Instances held by one pair of a bus; for diagnostics and tests.
	int get_bus_effect_instance_count(int p_bus, int p_channel) const;
	Ref<AudioEffectInstance> get_bus_effect_instance(int p_bus, int p_channel, int p_effect) const;

	float get_bus_peak_volume_left_db(int p_bus, int p_channel) const;
	float get_bus_peak_volume_right_db(int p_bus, int p_channel) const;
	bool is_bus_channel_active(int p_bus, int p_channel) const;

	// Replaces every bus, under the lock; emits nothing.
	void set_bus_layout(const Ref<AudioBusLayout> &p_bus_layout);
	Ref<AudioBusLayout> generate_bus_layout() const;

	// --- Sample data of streams, with its own lock ---

	// A block of p_bytes (copied from p_from_data when given), or null with
	// a report when it cannot be allocated.
	void *audio_data_alloc(uint32_t p_bytes, const uint8_t *p_from_data = nullptr);
	void audio_data_free(void *p_data);
	size_t audio_data_get_total_memory_usage() const;
	size_t audio_data_get_max_memory_usage() const;

	// --- Life cycle and driver ---

	// Reads the settings, makes the "Master" bus and starts the driver.
	virtual void init();
	// Stops every registered driver, and the fallback when it is active,
	// then frees the buses.
	virtual void finish();
	// Once per frame from the main thread.
	virtual void update();
	// Applies "res://default_bus_layout.tres" when it holds a bus layout.
	virtual void load_default_bus_layout();

	// The active driver's lock; nothing without an active driver.
	virtual void lock();
	virtual void unlock();

	virtual SpeakerMode get_speaker_mode() const;
	virtual float get_mix_rate() const;
	virtual float read_output_peak_db() const;
	virtual double get_mix_time() const;
	virtual double get_output_delay() const;

	// Channel pairs of the current speaker mode.
	int get_channel_count() const;

	Array get_device_list();
	String get_device();
	void set_device(String p_device);

	AudioServer();
	virtual ~AudioServer();
};

VARIANT_ENUM_CAST(AudioServer::SpeakerMode)

// A saved arrangement of buses, exposed as "bus/N/..." properties so that
// the generic resource formats store it.
class AudioBusLayout : public Resource {
	ZVCLASS(AudioBusLayout, Resource);

	friend class AudioServer;

	struct Bus {
		StringName name;
		bool solo = false;
		bool mute = false;
		bool bypass = false;

		struct Effect {
			Ref<AudioEffect> effect;
			bool enabled = false;
		};
		Vector<Effect> effects;
		float volume_db = 0;
		StringName send;
	};

	Vector<Bus> buses;

protected:
	bool _set(const StringName &p_name, const Variant &p_value);
	bool _get(const StringName &p_name, Variant &r_ret) const;
	void _get_property_list(List<PropertyInfo> *p_list) const;

public:
	// Effect entries per bus a layout accepts from its properties.
	enum {
		MAX_EFFECTS = 256
	};

	int get_bus_count() const { return buses.size(); }

	AudioBusLayout();
};

#endif // AUDIO_SERVER_H
