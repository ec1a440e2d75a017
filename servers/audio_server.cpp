#include "servers/audio_server.h"

#include "core/os/os.h"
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

// --- AudioServer ---

AudioServer *AudioServer::singleton = nullptr;

AudioServer *AudioServer::get_singleton() {
	return singleton;
}

void AudioServer::_driver_process(int p_frames, int32_t *p_buffer) {
	// Nothing to mix yet: drivers keep their blocks silent.
}

void AudioServer::init() {
	if (AudioDriver::get_singleton()) {
		AudioDriver::get_singleton()->start();
	}
}

void AudioServer::finish() {
	for (int i = 0; i < AudioDriverManager::get_driver_count(); i++) {
		AudioDriverManager::get_driver(i)->finish();
	}
	// The fallback is outside the registry; its thread must stop too
	// before anything it mixes into goes away.
	AudioDriver *active = AudioDriver::get_singleton();
	if (active && !AudioDriverManager::_is_registered(active)) {
		active->finish();
	}
}

void AudioServer::update() {
}

void AudioServer::load_default_bus_layout() {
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

AudioServer::AudioServer() {
	singleton = this;
}

AudioServer::~AudioServer() {
	singleton = nullptr;
}
