#include "servers/audio_server.h"

#include "core/class_db.h"
#include "core/io/resource_loader.h"
#include "core/math/math_funcs.h"
#include "core/os/file_access.h"
#include "core/os/mutex.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"
#include "servers/audio/audio_driver_dummy.h"

// --- AudioDriver ---

AudioDriver *AudioDriver::singleton = nullptr;

AudioDriver *AudioDriver::get_singleton() {
	return singleton;
}

void AudioDriver::set_singleton() {
	singleton = this;
}

AudioDriver::~AudioDriver() {
	if (singleton == this) {
		singleton = nullptr;
	}
}

void AudioDriver::update_mix_time(int p_frames) {
	mixed_frame_total += (int64_t)p_frames;
	if (OS::get_singleton()) {
		last_mix_usec = OS::get_singleton()->get_ticks_usec();
	}
}

double AudioDriver::get_mix_time() const {
	double total = (OS::get_singleton()->get_ticks_usec() - last_mix_usec) / 1000000.0;
	total += mixed_frame_total / (double)get_mix_rate();
	return total;
}

void AudioDriver::audio_server_process(int p_frames, int32_t *p_buffer, bool p_update_mix_time) {
	if (p_update_mix_time) {
		update_mix_time(p_frames);
	}
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->_driver_process(p_frames, p_buffer);
	}
}

Array AudioDriver::get_device_list() {
	Array list;
	list.push_back("Default");
	return list;
}

String AudioDriver::get_device() {
	return "Default";
}

void AudioDriver::set_device(String p_device) {
}

AudioDriver::SpeakerMode AudioDriver::get_speaker_mode_by_total_channels(int p_channels) const {
	switch (p_channels) {
		case 4:
			return SPEAKER_SURROUND_31;
		case 6:
			return SPEAKER_SURROUND_51;
		case 8:
			return SPEAKER_SURROUND_71;
	}
	return SPEAKER_MODE_STEREO;
}

int AudioDriver::get_total_channels_by_speaker_mode(SpeakerMode p_mode) const {
	switch (p_mode) {
		case SPEAKER_MODE_STEREO:
			return 2;
		case SPEAKER_SURROUND_31:
			return 4;
		case SPEAKER_SURROUND_51:
			return 6;
		case SPEAKER_SURROUND_71:
			return 8;
	}
	ERR_FAIL_V(2);
}

unsigned int AudioDriver::get_buffer_frames_for_latency(unsigned int p_latency_ms, unsigned int p_mix_rate) {
	return closest_power_of_2(p_latency_ms * p_mix_rate / 1000);
}

// --- AudioDriverManager ---

AudioDriver *AudioDriverManager::drivers[MAX_DRIVERS];
int AudioDriverManager::driver_count = 0;

// Constructed at load; it holds no resources until its init.
static AudioDriverDummy dummy_driver;

void AudioDriverManager::add_driver(AudioDriver *p_driver) {
	ERR_FAIL_COND(driver_count >= MAX_DRIVERS);
	drivers[driver_count++] = p_driver;
}

int AudioDriverManager::get_driver_count() {
	return driver_count;
}

AudioDriver *AudioDriverManager::get_driver(int p_driver) {
	ERR_FAIL_INDEX_V(p_driver, driver_count, nullptr);
	return drivers[p_driver];
}

void AudioDriverManager::initialize(int p_driver) {
	if (p_driver < 0 || p_driver >= driver_count) {
		p_driver = -1;
	}
	if (p_driver >= 0 && drivers[p_driver]->init() == OK) {
		drivers[p_driver]->set_singleton();
		return;
	}
	for (int i = 0; i < driver_count; i++) {
		if (i == p_driver) {
			continue; // Already failed above.
		}
		if (drivers[i]->init() == OK) {
			drivers[i]->set_singleton();
			return;
		}
	}
	if (dummy_driver.init() != OK) {
		ERR_PRINT("AudioDriverManager: dummy driver failed to init()");
		return;
	}
	ERR_PRINT("AudioDriverManager: all drivers failed, falling back to dummy driver");
	dummy_driver.set_singleton();
}

bool AudioDriverManager::_is_registered(AudioDriver *p_driver) {
	for (int i = 0; i < driver_count; i++) {
		if (drivers[i] == p_driver) {
			return true;
		}
	}
	return false;
}

// --- AudioServer: mixing ---

AudioServer *AudioServer::singleton = nullptr;
const char *AudioServer::SIGNAL_BUS_LAYOUT_CHANGED = "bus_layout_changed";

// 10^(dB/20) and 20*log10(x), with the constants every audio part shares.
static inline float _db2linear(float p_db) {
	return Math::exp(p_db * 0.11512925464970228f);
}

static inline float _linear2db(float p_linear) {
	return Math::log(p_linear) * 8.685889638065037f;
}

AudioServer *AudioServer::get_singleton() {
	return singleton;
}

int AudioServer::get_channel_count() const {
	switch (get_speaker_mode()) {
		case SPEAKER_MODE_STEREO:
			return 1;
		case SPEAKER_SURROUND_31:
			return 2;
		case SPEAKER_SURROUND_51:
			return 3;
		case SPEAKER_SURROUND_71:
			return 4;
	}
	ERR_FAIL_V(1);
}

void AudioServer::init_channels_and_buffers() {
	channel_pair_count = get_channel_count();
	scratch_buffers.resize(channel_pair_count);
	for (int i = 0; i < channel_pair_count; i++) {
		scratch_buffers[i].resize(mix_buffer_size);
	}
	for (int i = 0; i < buses.size(); i++) {
		buses[i]->channels.resize(channel_pair_count);
		for (int j = 0; j < channel_pair_count; j++) {
			buses[i]->channels[j].buffer.resize(mix_buffer_size);
		}
	}
}

void AudioServer::_driver_process(int p_frames, int32_t *p_buffer) {
	if (channel_pair_count != get_channel_count()) {
		init_channels_and_buffers();
		// Pairs added by a new speaker mode need their effect instances
		// before a step processes them.
		for (int i = 0; i < buses.size(); i++) {
			_update_bus_effects(i);
		}
	}
	if (buses.size() == 0 || mix_buffer_size == 0) {
		memset(p_buffer, 0, sizeof(int32_t) * p_frames * channel_pair_count * 2);
		return;
	}

	int remaining = p_frames;
	while (remaining > 0) {
		if (frames_left == 0) {
			_mix_step();
		}
		int n = MIN(frames_left, remaining);
		int from = mix_buffer_size - frames_left;
		int to = p_frames - remaining;
		_write_driver_frames(p_buffer, to, from, n);
		remaining -= n;
		frames_left -= n;
	}

	if (OS::get_singleton() && OS::get_singleton()->is_stdout_verbose()) {
		_print_driver_latency(p_frames);
	}
}

// Full scale becomes 1048575 << 11: the top 21 bits carry the value.
static inline int32_t _to_driver_sample(float p_value) {
	if (Math::is_nan(p_value)) {
		return 0; // A float-to-int of NaN is undefined.
	}
	p_value = CLAMP(p_value, -1.0f, 1.0f);
	return int32_t(p_value * 1048575.0f) * 2048;
}

void AudioServer::_write_driver_frames(int32_t *p_buffer, int p_to, int p_from, int p_count) {
	const Bus *master = buses[0];
	int pairs = master->channels.size();
	for (int k = 0; k < pairs; k++) {
		const Bus::Channel &ch = master->channels[k];
		const AudioFrame *src = ch.buffer.ptr();
		for (int j = 0; j < p_count; j++) {
			int32_t *dst = &p_buffer[(p_to + j) * pairs * 2 + k * 2];
			if (ch.active) {
				dst[0] = _to_driver_sample(src[p_from + j].l);
				dst[1] = _to_driver_sample(src[p_from + j].r);
			} else {
				dst[0] = 0;
				dst[1] = 0;
			}
		}
	}
}

void AudioServer::_print_driver_latency(int p_frames) {
	// The millisecond tick count is a 32-bit value.
	static uint64_t first_ticks = 0;
	static uint64_t last_ticks = 0;
	static int total = 0;
	static int count = 0;
	uint64_t ticks = uint32_t(OS::get_singleton()->get_ticks_msec());
	if (ticks - first_ticks > 10000 && count > 0) {
		AudioDriver *driver = AudioDriver::get_singleton();
		print_line(String("Audio Driver ") + (driver ? driver->get_name() : "") + " average latency: " + itos(total / count) + "ms (frame=" + itos(p_frames) + ")");
		first_ticks = ticks;
		total = 0;
		count = 0;
	}
	total += int(ticks - last_ticks);
	count++;
	last_ticks = ticks;
}

void AudioServer::_mix_step() {
	// Every index first, so a send to a later position is seen as one.
	for (int i = 0; i < buses.size(); i++) {
		buses[i]->cached_index = i;
	}
	bool solo_mode = false;
	for (int i = 0; i < buses.size(); i++) {
		Bus *bus = buses[i];
		for (int k = 0; k < bus->channels.size(); k++) {
			bus->channels[k].written = false;
		}
		if (!bus->solo) {
			bus->in_solo_path = false;
			continue;
		}
		bus->in_solo_path = true;
		// Sends reach lower indices only, so this ends at bus 0.
		Bus *b = bus;
		while (b != buses[0]) {
			Bus *next = _find_send_target(b);
			next->in_solo_path = true;
			b = next;
		}
		solo_mode = true;
	}

	for (Set<CallbackItem>::Element *E = callbacks.front(); E; E = E->next()) {
		E->get().callback(E->get().userdata);
	}

	for (int i = buses.size() - 1; i >= 0; i--) {
		Bus *bus = buses[i];
		float gain = _db2linear(bus->volume_db);
		if (solo_mode ? !bus->in_solo_path : bus->mute) {
			gain = 0;
		}
		_mix_bus_effects(bus);
		_mix_bus_output(bus, gain);
	}

	mixed_frames += mix_buffer_size;
	frames_left = mix_buffer_size;
}

AudioServer::Bus *AudioServer::_find_send_target(Bus *p_bus) {
	Map<StringName, Bus *>::Element *E = bus_by_name.find(p_bus->send);
	if (E && E->get()->cached_index < p_bus->cached_index) {
		return E->get();
	}
	return buses[0];
}

void AudioServer::_mix_bus_effects(Bus *p_bus) {
	for (int k = 0; k < p_bus->channels.size(); k++) {
		Bus::Channel &ch = p_bus->channels[k];
		if (ch.active && !ch.written) {
			AudioFrame *buf = ch.buffer.ptrw();
			for (uint32_t j = 0; j < mix_buffer_size; j++) {
				buf[j] = AudioFrame(0, 0);
			}
		}
	}
	if (p_bus->bypass) {
		return;
	}
	for (int j = 0; j < p_bus->effects.size(); j++) {
		if (!p_bus->effects[j].enabled) {
			continue;
		}
		for (int k = 0; k < p_bus->channels.size(); k++) {
			Bus::Channel &ch = p_bus->channels[k];
			if (!ch.active || j >= ch.instances.size() || ch.instances[j].is_null()) {
				continue;
			}
			ch.instances[j]->process(ch.buffer.ptr(), scratch_buffers[k].ptrw(), mix_buffer_size);
		}
		for (int k = 0; k < p_bus->channels.size(); k++) {
			Bus::Channel &ch = p_bus->channels[k];
			if (ch.active && j < ch.instances.size() && ch.instances[j].is_valid()) {
				SWAP(ch.buffer, scratch_buffers[k]);
			}
		}
	}
}

void AudioServer::_mix_bus_output(Bus *p_bus, float p_gain) {
	Bus *target = p_bus == buses[0] ? nullptr : _find_send_target(p_bus);
	float threshold = _db2linear(channel_disable_threshold_db);
	for (int k = 0; k < p_bus->channels.size(); k++) {
		Bus::Channel &ch = p_bus->channels[k];
		if (!ch.active) {
			continue;
		}
		AudioFrame *buf = ch.buffer.ptrw();
		AudioFrame peak;
		for (uint32_t j = 0; j < mix_buffer_size; j++) {
			buf[j] *= p_gain;
			peak.l = MAX(peak.l, Math::abs(buf[j].l));
			peak.r = MAX(peak.r, Math::abs(buf[j].r));
		}
		ch.peak_db = AudioFrame(_linear2db(peak.l + 1e-10f), _linear2db(peak.r + 1e-10f));

		if (!ch.written) {
			if (MAX(peak.l, peak.r) > threshold) {
				ch.last_audible_frame = mixed_frames;
			} else if (mixed_frames - ch.last_audible_frame > channel_disable_frames) {
				ch.active = false;
				continue;
			}
		}
		if (!target) {
			continue;
		}
		AudioFrame *dst = thread_get_channel_mix_buffer(target->cached_index, k);
		if (!dst) {
			continue;
		}
		for (uint32_t j = 0; j < mix_buffer_size; j++) {
			dst[j] += buf[j];
		}
	}
}

AudioFrame *AudioServer::thread_get_channel_mix_buffer(int p_bus, int p_buffer) {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), nullptr);
	ERR_FAIL_INDEX_V(p_buffer, buses[p_bus]->channels.size(), nullptr);
	Bus::Channel &ch = buses[p_bus]->channels[p_buffer];
	AudioFrame *data = ch.buffer.ptrw();
	if (!ch.written) {
		ch.written = true;
		ch.active = true;
		ch.last_audible_frame = mixed_frames;
		for (uint32_t i = 0; i < mix_buffer_size; i++) {
			data[i] = AudioFrame(0, 0);
		}
	}
	return data;
}

int AudioServer::thread_find_bus_index(const StringName &p_name) {
	Map<StringName, Bus *>::Element *E = bus_by_name.find(p_name);
	return E ? E->get()->cached_index : 0;
}

void AudioServer::add_callback(AudioCallback p_callback, void *p_userdata) {
	lock();
	callbacks.insert(CallbackItem{ p_callback, p_userdata });
	unlock();
}

void AudioServer::remove_callback(AudioCallback p_callback, void *p_userdata) {
	lock();
	callbacks.erase(CallbackItem{ p_callback, p_userdata });
	unlock();
}

// --- AudioServer: buses ---

AudioServer::Bus *AudioServer::_create_bus(const StringName &p_name) {
	Bus *bus = memnew(Bus);
	bus->name = p_name;
	bus->channels.resize(channel_pair_count);
	for (int j = 0; j < channel_pair_count; j++) {
		bus->channels[j].buffer.resize(mix_buffer_size);
	}
	return bus;
}

void AudioServer::_free_bus(Bus *p_bus) {
	memdelete(p_bus);
}

bool AudioServer::_bus_name_taken(const StringName &p_name, int p_end, const Bus *p_skip) const {
	for (int i = 0; i < p_end; i++) {
		if (buses[i] != p_skip && buses[i]->name == p_name) {
			return true;
		}
	}
	return false;
}

String AudioServer::_unique_bus_name(const String &p_base, int p_end) const {
	String name = p_base;
	int counter = 2;
	while (_bus_name_taken(name, p_end)) {
		name = p_base + " " + itos(counter);
		counter++;
	}
	return name;
}

void AudioServer::_emit_layout_changed() {
	emit_signal(SIGNAL_BUS_LAYOUT_CHANGED);
}

void AudioServer::set_bus_count(int p_count) {
	ERR_FAIL_COND(p_count < 1);
	ERR_FAIL_INDEX(p_count, 256);

	lock();
	int cb = buses.size();
	for (int i = p_count; i < cb; i++) {
		bus_by_name.erase(buses[i]->name);
		_free_bus(buses[i]);
	}
	buses.resize(p_count);
	for (int i = cb; i < p_count; i++) {
		// Only the buses before the new one count for its name.
		Bus *bus = _create_bus(_unique_bus_name("New Bus", i));
		if (i > 0) {
			bus->send = "Master";
		}
		bus_by_name[bus->name] = bus;
		buses[i] = bus;
	}
	unlock();

	_emit_layout_changed();
}

int AudioServer::get_bus_count() const {
	return buses.size();
}

void AudioServer::remove_bus(int p_index) {
	ERR_FAIL_INDEX(p_index, buses.size());
	ERR_FAIL_COND(p_index == 0);

	lock();
	bus_by_name.erase(buses[p_index]->name);
	_free_bus(buses[p_index]);
	buses.remove(p_index);
	unlock();

	_emit_layout_changed();
}

void AudioServer::add_bus(int p_at_pos) {
	// Refused before anything exists, so no name is left behind.
	if (p_at_pos < -1) {
		ERR_FAIL_INDEX(p_at_pos, buses.size());
	}
	if (p_at_pos >= buses.size()) {
		p_at_pos = -1;
	} else if (p_at_pos == 0) {
		p_at_pos = buses.size() > 1 ? 1 : -1;
	}

	lock();
	Bus *bus = _create_bus(_unique_bus_name("New Bus", buses.size()));
	bus_by_name[bus->name] = bus;
	if (p_at_pos == -1) {
		buses.push_back(bus);
	} else {
		buses.insert(p_at_pos, bus);
	}
	unlock();

	_emit_layout_changed();
}

void AudioServer::move_bus(int p_bus, int p_to_pos) {
	ERR_FAIL_COND(p_bus < 1 || p_bus >= buses.size());
	ERR_FAIL_COND(p_to_pos != -1 && (p_to_pos < 1 || p_to_pos > buses.size()));
	if (p_bus == p_to_pos) {
		return;
	}

	lock();
	Bus *bus = buses[p_bus];
	buses.remove(p_bus);
	if (p_to_pos == -1) {
		buses.push_back(bus);
	} else if (p_to_pos < p_bus) {
		buses.insert(p_to_pos, bus);
	} else {
		buses.insert(p_to_pos - 1, bus);
	}
	unlock();

	_emit_layout_changed();
}

void AudioServer::set_bus_name(int p_bus, const String &p_name) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	if (p_bus == 0 && p_name != "Master") {
		return; // Bus 0 takes no other name.
	}
	if (buses[p_bus]->name == p_name) {
		return;
	}

	lock();
	// The renamed bus counts too, under its current name.
	String name = _unique_bus_name(p_name, buses.size());
	bus_by_name.erase(buses[p_bus]->name);
	buses[p_bus]->name = name;
	bus_by_name[name] = buses[p_bus];
	unlock();

	_emit_layout_changed();
}

String AudioServer::get_bus_name(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), String());
	return buses[p_bus]->name;
}

int AudioServer::get_bus_index(const StringName &p_bus_name) const {
	for (int i = 0; i < buses.size(); i++) {
		if (buses[i]->name == p_bus_name) {
			return i;
		}
	}
	return -1;
}

// The per-bus settings are single stores the mixer reads once a step; the
// lock only keeps those stores ordered with the mixing thread.
void AudioServer::set_bus_volume_db(int p_bus, float p_volume_db) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	lock();
	buses[p_bus]->volume_db = p_volume_db;
	unlock();
}

float AudioServer::get_bus_volume_db(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->volume_db;
}

void AudioServer::set_bus_send(int p_bus, const StringName &p_send) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	lock();
	buses[p_bus]->send = p_send;
	unlock();
}

StringName AudioServer::get_bus_send(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), StringName());
	return buses[p_bus]->send;
}

void AudioServer::set_bus_solo(int p_bus, bool p_enable) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	lock();
	buses[p_bus]->solo = p_enable;
	unlock();
}

bool AudioServer::is_bus_solo(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->solo;
}

void AudioServer::set_bus_mute(int p_bus, bool p_enable) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	lock();
	buses[p_bus]->mute = p_enable;
	unlock();
}

bool AudioServer::is_bus_mute(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->mute;
}

void AudioServer::set_bus_bypass_effects(int p_bus, bool p_enable) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	lock();
	buses[p_bus]->bypass = p_enable;
	unlock();
}

bool AudioServer::is_bus_bypassing_effects(int p_bus) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	return buses[p_bus]->bypass;
}

// --- AudioServer: effect chains ---

void AudioServer::_update_bus_effects(int p_bus) {
	Bus *bus = buses[p_bus];
	for (int i = 0; i < bus->channels.size(); i++) {
		Bus::Channel &ch = bus->channels[i];
		ch.instances.resize(bus->effects.size());
		for (int j = 0; j < bus->effects.size(); j++) {
			Ref<AudioEffect> effect = bus->effects[j].effect;
			ch.instances[j] = effect.is_valid() ? effect->instance() : Ref<AudioEffectInstance>();
		}
	}
}

void AudioServer::add_bus_effect(int p_bus, const Ref<AudioEffect> &p_effect, int p_at_pos) {
	ERR_FAIL_COND(p_effect.is_null());
	ERR_FAIL_INDEX(p_bus, buses.size());

	lock();
	Bus::Effect fx;
	fx.effect = p_effect;
	fx.enabled = true;
	Bus *bus = buses[p_bus];
	if (p_at_pos >= 0 && p_at_pos < bus->effects.size()) {
		bus->effects.insert(p_at_pos, fx);
	} else {
		bus->effects.push_back(fx);
	}
	_update_bus_effects(p_bus);
	unlock();
}

void AudioServer::remove_bus_effect(int p_bus, int p_effect) {
	ERR_FAIL_INDEX(p_bus, buses.size());

	lock();
	buses[p_bus]->effects.remove(p_effect);
	_update_bus_effects(p_bus);
	unlock();
}

int AudioServer::get_bus_effect_count(int p_bus) {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	return buses[p_bus]->effects.size();
}

Ref<AudioEffect> AudioServer::get_bus_effect(int p_bus, int p_effect) {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), Ref<AudioEffect>());
	ERR_FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), Ref<AudioEffect>());
	return buses[p_bus]->effects[p_effect].effect;
}

void AudioServer::swap_bus_effects(int p_bus, int p_effect, int p_by_effect) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	ERR_FAIL_INDEX(p_effect, buses[p_bus]->effects.size());
	ERR_FAIL_INDEX(p_by_effect, buses[p_bus]->effects.size());

	lock();
	SWAP(buses[p_bus]->effects[p_effect], buses[p_bus]->effects[p_by_effect]);
	_update_bus_effects(p_bus);
	unlock();
}

void AudioServer::set_bus_effect_enabled(int p_bus, int p_effect, bool p_enabled) {
	ERR_FAIL_INDEX(p_bus, buses.size());
	ERR_FAIL_INDEX(p_effect, buses[p_bus]->effects.size());
	lock();
	buses[p_bus]->effects[p_effect].enabled = p_enabled;
	unlock();
}

bool AudioServer::is_bus_effect_enabled(int p_bus, int p_effect) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	ERR_FAIL_INDEX_V(p_effect, buses[p_bus]->effects.size(), false);
	return buses[p_bus]->effects[p_effect].enabled;
}

int AudioServer::get_bus_effect_instance_count(int p_bus, int p_channel) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), 0);
	return buses[p_bus]->channels[p_channel].instances.size();
}

Ref<AudioEffectInstance> AudioServer::get_bus_effect_instance(int p_bus, int p_channel, int p_effect) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), Ref<AudioEffectInstance>());
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), Ref<AudioEffectInstance>());
	ERR_FAIL_INDEX_V(p_effect, buses[p_bus]->channels[p_channel].instances.size(), Ref<AudioEffectInstance>());
	return buses[p_bus]->channels[p_channel].instances[p_effect];
}

float AudioServer::get_bus_peak_volume_left_db(int p_bus, int p_channel) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), 0);
	return buses[p_bus]->channels[p_channel].peak_db.l;
}

float AudioServer::get_bus_peak_volume_right_db(int p_bus, int p_channel) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), 0);
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), 0);
	return buses[p_bus]->channels[p_channel].peak_db.r;
}

bool AudioServer::is_bus_channel_active(int p_bus, int p_channel) const {
	ERR_FAIL_INDEX_V(p_bus, buses.size(), false);
	ERR_FAIL_INDEX_V(p_channel, buses[p_bus]->channels.size(), false);
	return buses[p_bus]->channels[p_channel].active;
}

// --- AudioServer: layouts ---

void AudioServer::set_bus_layout(const Ref<AudioBusLayout> &p_bus_layout) {
	ERR_FAIL_COND(p_bus_layout.is_null() || p_bus_layout->buses.size() == 0);

	lock();
	for (int i = 0; i < buses.size(); i++) {
		_free_bus(buses[i]);
	}
	buses.resize(p_bus_layout->buses.size());
	bus_by_name.clear();
	for (int i = 0; i < p_bus_layout->buses.size(); i++) {
		const AudioBusLayout::Bus &src = p_bus_layout->buses[i];
		// Names are taken as they are: a repeated name maps to the later bus.
		Bus *bus = _create_bus(i == 0 ? StringName("Master") : src.name);
		if (i > 0) {
			bus->send = src.send;
		}
		bus->solo = src.solo;
		bus->mute = src.mute;
		bus->bypass = src.bypass;
		bus->volume_db = src.volume_db;
		for (int j = 0; j < src.effects.size(); j++) {
			if (src.effects[j].effect.is_null()) {
				continue;
			}
			Bus::Effect fx;
			fx.effect = src.effects[j].effect;
			fx.enabled = src.effects[j].enabled;
			bus->effects.push_back(fx);
		}
		bus_by_name[bus->name] = bus;
		buses[i] = bus;
		_update_bus_effects(i);
	}
	unlock();
}

Ref<AudioBusLayout> AudioServer::generate_bus_layout() const {
	Ref<AudioBusLayout> layout;
	layout.instance();
	layout->buses.resize(buses.size());
	for (int i = 0; i < buses.size(); i++) {
		AudioBusLayout::Bus &dst = layout->buses[i];
		const Bus *bus = buses[i];
		dst.name = bus->name;
		dst.send = bus->send;
		dst.mute = bus->mute;
		dst.solo = bus->solo;
		dst.bypass = bus->bypass;
		dst.volume_db = bus->volume_db;
		for (int j = 0; j < bus->effects.size(); j++) {
			AudioBusLayout::Bus::Effect fx;
			fx.effect = bus->effects[j].effect;
			fx.enabled = bus->effects[j].enabled;
			dst.effects.push_back(fx);
		}
	}
	return layout;
}

void AudioServer::load_default_bus_layout() {
	if (!FileAccess::exists("res://default_bus_layout.tres")) {
		return;
	}
	Ref<AudioBusLayout> layout = ResourceLoader::load("res://default_bus_layout.tres");
	if (layout.is_valid()) {
		set_bus_layout(layout);
	}
}

// --- AudioServer: sample data ---

void *AudioServer::audio_data_alloc(uint32_t p_bytes, const uint8_t *p_from_data) {
	void *ad = Memory::alloc_static(p_bytes);
	ERR_FAIL_COND_V(!ad, NULL);
	if (p_from_data) {
		memcpy(ad, p_from_data, p_bytes);
	}
	MutexLock guard(audio_data_mutex);
	audio_data_sizes[ad] = p_bytes;
	audio_data_total += p_bytes;
	audio_data_max = MAX(audio_data_max, audio_data_total);
	return ad;
}

void AudioServer::audio_data_free(void *p_data) {
	MutexLock guard(audio_data_mutex);
	Map<void *, size_t>::Element *E = audio_data_sizes.find(p_data);
	if (!E) {
		ERR_FAIL();
	}
	audio_data_total -= E->get();
	audio_data_sizes.erase(E);
	Memory::free_static(p_data);
}

size_t AudioServer::audio_data_get_total_memory_usage() const {
	MutexLock guard(audio_data_mutex);
	return audio_data_total;
}

size_t AudioServer::audio_data_get_max_memory_usage() const {
	MutexLock guard(audio_data_mutex);
	return audio_data_max;
}

// --- AudioServer: life cycle ---

void AudioServer::init() {
	channel_disable_threshold_db = GLOBAL_DEF("audio/channel_disable_threshold_db", -60.0);
	float disable_time = GLOBAL_DEF("audio/channel_disable_time", 2.0);
	channel_disable_frames = uint32_t(disable_time * get_mix_rate());
	mix_buffer_size = 1024;
	init_channels_and_buffers();
	set_bus_count(1);
	set_bus_name(0, "Master");
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->start();
	}
	GLOBAL_DEF("audio/video_delay_compensation_ms", 0);
}

void AudioServer::finish() {
	for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
		AudioDriverManager::get_driver(i)->finish();
	}
	// The fallback is outside the registry; its thread must stop too
	// before the buses it mixes into go away.
	AudioDriver *active = AudioDriver::get_singleton();
	if (active && !AudioDriverManager::_is_registered(active)) {
		active->finish();
	}
	for (int i = 0; i < buses.size(); i++) {
		_free_bus(buses[i]);
	}
	buses.clear();
	bus_by_name.clear();
}

void AudioServer::update() {
}

void AudioServer::lock() {
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->lock();
	}
}

void AudioServer::unlock() {
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->unlock();
	}
}

AudioServer::SpeakerMode AudioServer::get_speaker_mode() const {
	ERR_FAIL_NULL_V(AudioDriver::get_singleton(), SPEAKER_MODE_STEREO);
	return (SpeakerMode)AudioDriver::get_singleton()->get_speaker_mode();
}

float AudioServer::get_mix_rate() const {
	ERR_FAIL_NULL_V(AudioDriver::get_singleton(), 0);
	return AudioDriver::get_singleton()->get_mix_rate();
}

float AudioServer::read_output_peak_db() const {
	return 0;
}

double AudioServer::get_mix_time() const {
	return 0;
}

double AudioServer::get_output_delay() const {
	return 0;
}

Array AudioServer::get_device_list() {
	ERR_FAIL_NULL_V(AudioDriver::get_singleton(), Array());
	return AudioDriver::get_singleton()->get_device_list();
}

String AudioServer::get_device() {
	ERR_FAIL_NULL_V(AudioDriver::get_singleton(), String());
	return AudioDriver::get_singleton()->get_device();
}

void AudioServer::set_device(String p_device) {
	ERR_FAIL_NULL(AudioDriver::get_singleton());
	AudioDriver::get_singleton()->set_device(p_device);
}

void AudioServer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_bus_count", "amount"), &AudioServer::set_bus_count);
	ClassDB::bind_method(D_METHOD("get_bus_count"), &AudioServer::get_bus_count);
	ClassDB::bind_method(D_METHOD("remove_bus", "index"), &AudioServer::remove_bus);
	ClassDB::bind_method(D_METHOD("add_bus", "at_position"), &AudioServer::add_bus, DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("move_bus", "index", "to_index"), &AudioServer::move_bus);
	ClassDB::bind_method(D_METHOD("set_bus_name", "bus_idx", "name"), &AudioServer::set_bus_name);
	ClassDB::bind_method(D_METHOD("get_bus_name", "bus_idx"), &AudioServer::get_bus_name);
	ClassDB::bind_method(D_METHOD("get_bus_index", "bus_name"), &AudioServer::get_bus_index);
	ClassDB::bind_method(D_METHOD("set_bus_volume_db", "bus_idx", "volume_db"), &AudioServer::set_bus_volume_db);
	ClassDB::bind_method(D_METHOD("get_bus_volume_db", "bus_idx"), &AudioServer::get_bus_volume_db);
	ClassDB::bind_method(D_METHOD("set_bus_send", "bus_idx", "send"), &AudioServer::set_bus_send);
	ClassDB::bind_method(D_METHOD("get_bus_send", "bus_idx"), &AudioServer::get_bus_send);
	ClassDB::bind_method(D_METHOD("set_bus_solo", "bus_idx", "enable"), &AudioServer::set_bus_solo);
	ClassDB::bind_method(D_METHOD("is_bus_solo", "bus_idx"), &AudioServer::is_bus_solo);
	ClassDB::bind_method(D_METHOD("set_bus_mute", "bus_idx", "enable"), &AudioServer::set_bus_mute);
	ClassDB::bind_method(D_METHOD("is_bus_mute", "bus_idx"), &AudioServer::is_bus_mute);
	ClassDB::bind_method(D_METHOD("set_bus_bypass_effects", "bus_idx", "enable"), &AudioServer::set_bus_bypass_effects);
	ClassDB::bind_method(D_METHOD("is_bus_bypassing_effects", "bus_idx"), &AudioServer::is_bus_bypassing_effects);
	ClassDB::bind_method(D_METHOD("add_bus_effect", "bus_idx", "effect", "at_position"), &AudioServer::add_bus_effect, DEFVAL(-1));
	ClassDB::bind_method(D_METHOD("remove_bus_effect", "bus_idx", "effect_idx"), &AudioServer::remove_bus_effect);
	ClassDB::bind_method(D_METHOD("get_bus_effect_count", "bus_idx"), &AudioServer::get_bus_effect_count);
	ClassDB::bind_method(D_METHOD("get_bus_effect", "bus_idx", "effect_idx"), &AudioServer::get_bus_effect);
	ClassDB::bind_method(D_METHOD("swap_bus_effects", "bus_idx", "effect_idx", "by_effect_idx"), &AudioServer::swap_bus_effects);
	ClassDB::bind_method(D_METHOD("set_bus_effect_enabled", "bus_idx", "effect_idx", "enabled"), &AudioServer::set_bus_effect_enabled);
	ClassDB::bind_method(D_METHOD("is_bus_effect_enabled", "bus_idx", "effect_idx"), &AudioServer::is_bus_effect_enabled);
	ClassDB::bind_method(D_METHOD("get_bus_peak_volume_left_db", "bus_idx", "channel"), &AudioServer::get_bus_peak_volume_left_db);
	ClassDB::bind_method(D_METHOD("get_bus_peak_volume_right_db", "bus_idx", "channel"), &AudioServer::get_bus_peak_volume_right_db);
	ClassDB::bind_method(D_METHOD("lock"), &AudioServer::lock);
	ClassDB::bind_method(D_METHOD("unlock"), &AudioServer::unlock);
	ClassDB::bind_method(D_METHOD("get_speaker_mode"), &AudioServer::get_speaker_mode);
	ClassDB::bind_method(D_METHOD("get_mix_rate"), &AudioServer::get_mix_rate);
	ClassDB::bind_method(D_METHOD("get_device_list"), &AudioServer::get_device_list);
	ClassDB::bind_method(D_METHOD("get_device"), &AudioServer::get_device);
	ClassDB::bind_method(D_METHOD("set_device"), &AudioServer::set_device);
	ClassDB::bind_method(D_METHOD("set_bus_layout", "bus_layout"), &AudioServer::set_bus_layout);
	ClassDB::bind_method(D_METHOD("generate_bus_layout"), &AudioServer::generate_bus_layout);

	ADD_SIGNAL(MethodInfo(SIGNAL_BUS_LAYOUT_CHANGED));

	BIND_ENUM_CONSTANT(SPEAKER_MODE_STEREO);
	BIND_ENUM_CONSTANT(SPEAKER_SURROUND_51);
	BIND_ENUM_CONSTANT(SPEAKER_SURROUND_71);
}

AudioServer::AudioServer() {
	audio_data_mutex = Mutex::create(true);
	singleton = this;
}

AudioServer::~AudioServer() {
	for (int i = 0; i < buses.size(); i++) {
		_free_bus(buses[i]);
	}
	if (audio_data_mutex) {
		memdelete(audio_data_mutex);
	}
	singleton = nullptr;
}

// --- AudioBusLayout ---

// A "/"-separated index field read as an integer, or -1 outside 0..p_bound-1. Indices past
// the bound are never handled, so a damaged file cannot make a layout grow.
static int _layout_index(const String &p_field, int p_bound) {
	int64_t idx = p_field.to_int64();
	return (idx < 0 || idx >= p_bound) ? -1 : int(idx);
}

bool AudioBusLayout::_set(const StringName &p_name, const Variant &p_value) {
	String s = p_name;
	if (!s.begins_with("bus/")) {
		return false;
	}
	int index = _layout_index(s.get_slice("/", 1), AudioServer::MAX_BUSES);
	if (index < 0) {
		return false;
	}
	if (buses.size() <= index && buses.resize(index + 1) != OK) {
		ERR_FAIL_V(false);
	}
	Bus &bus = buses[index];
	String what = s.get_slice("/", 2);
	if (what == "name") {
		bus.name = p_value;
	} else if (what == "solo") {
		bus.solo = p_value;
	} else if (what == "mute") {
		bus.mute = p_value;
	} else if (what == "bypass_fx") {
		bus.bypass = p_value;
	} else if (what == "volume_db") {
		bus.volume_db = p_value;
	} else if (what == "send") {
		bus.send = p_value;
	} else if (what == "effect") {
		int fxi = _layout_index(s.get_slice("/", 3), MAX_EFFECTS);
		if (fxi < 0) {
			return false;
		}
		if (bus.effects.size() <= fxi && bus.effects.resize(fxi + 1) != OK) {
			ERR_FAIL_V(false);
		}
		Bus::Effect &fx = bus.effects[fxi];
		String fxwhat = s.get_slice("/", 4);
		if (fxwhat == "effect") {
			fx.effect = p_value; // Anything but an AudioEffect empties it.
		} else if (fxwhat == "enabled") {
			fx.enabled = p_value;
		} else {
			return false;
		}
	} else {
		return false;
	}
	return true;
}

bool AudioBusLayout::_get(const StringName &p_name, Variant &r_ret) const {
	String s = p_name;
	if (!s.begins_with("bus/")) {
		return false;
	}
	int index = _layout_index(s.get_slice("/", 1), buses.size());
	if (index < 0) {
		return false;
	}
	const Bus &bus = buses[index];
	String what = s.get_slice("/", 2);
	if (what == "name") {
		r_ret = String(bus.name);
	} else if (what == "solo") {
		r_ret = bus.solo;
	} else if (what == "mute") {
		r_ret = bus.mute;
	} else if (what == "bypass_fx") {
		r_ret = bus.bypass;
	} else if (what == "volume_db") {
		r_ret = bus.volume_db;
	} else if (what == "send") {
		r_ret = String(bus.send);
	} else if (what == "effect") {
		int fxi = _layout_index(s.get_slice("/", 3), bus.effects.size());
		if (fxi < 0) {
			return false;
		}
		String fxwhat = s.get_slice("/", 4);
		if (fxwhat == "effect") {
			r_ret = bus.effects[fxi].effect;
		} else if (fxwhat == "enabled") {
			r_ret = bus.effects[fxi].enabled;
		} else {
			return false;
		}
	} else {
		return false;
	}
	return true;
}

void AudioBusLayout::_get_property_list(List<PropertyInfo> *p_list) const {
	const uint32_t usage = PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL;
	for (int i = 0; i < buses.size(); i++) {
		String prefix = "bus/" + itos(i) + "/";
		p_list->push_back(PropertyInfo(Variant::STRING, prefix + "name", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "solo", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "mute", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::BOOL, prefix + "bypass_fx", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::REAL, prefix + "volume_db", PROPERTY_HINT_NONE, "", usage));
		p_list->push_back(PropertyInfo(Variant::STRING, prefix + "send", PROPERTY_HINT_NONE, "", usage));
		for (int j = 0; j < buses[i].effects.size(); j++) {
			String fx = prefix + "effect/" + itos(j) + "/";
			p_list->push_back(PropertyInfo(Variant::OBJECT, fx + "effect", PROPERTY_HINT_NONE, "", usage));
			p_list->push_back(PropertyInfo(Variant::BOOL, fx + "enabled", PROPERTY_HINT_NONE, "", usage));
		}
	}
}

AudioBusLayout::AudioBusLayout() {
	buses.resize(1);
	buses[0].name = "Master";
}
