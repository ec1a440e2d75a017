#include "support/audio_test_driver.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "core/project_settings.h"

void AudioTestDriver::mix(int p_frames) {
	block.assign(size_t(p_frames) * get_pair_count() * 2, 0x5a5a5a5a);
	lock();
	audio_server_process(p_frames, block.data(), false);
	unlock();
}

int32_t AudioTestDriver::sample(int p_frame, int p_pair, int p_side) const {
	return block[(size_t(p_frame) * get_pair_count() + p_pair) * 2 + p_side];
}

AudioTestDriver::AudioTestDriver() {
}

AudioTestDriver::~AudioTestDriver() {
}

AudioServerEnvironment::AudioServerEnvironment(int p_mix_rate, AudioDriver::SpeakerMode p_mode, bool p_init) {
	if (!ProjectSettings::get_singleton()) {
		settings = memnew(ProjectSettings);
		own_settings = true;
	}
	driver.mix_rate = p_mix_rate;
	driver.speaker_mode = p_mode;
	driver.set_singleton();
	server = memnew(AudioServer);
	if (p_init) {
		server->init();
	}
}

AudioServerEnvironment::~AudioServerEnvironment() {
	server->finish();
	memdelete(server);
	if (own_settings) {
		memdelete(settings);
	}
}

void AudioSignalCounter::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_on_signal"), &AudioSignalCounter::_on_signal);
}

void AudioSignalCounter::watch(Object *p_source, const StringName &p_signal) {
	p_source->connect(p_signal, this, "_on_signal");
}

void AudioConstantProducer::mix(void *p_self) {
	AudioConstantProducer *self = static_cast<AudioConstantProducer *>(p_self);
	self->steps++;
	if (!self->enabled) {
		return;
	}
	AudioServer *as = AudioServer::get_singleton();
	AudioFrame *buffer = as->thread_get_channel_mix_buffer(self->bus, self->pair);
	for (int i = 0; buffer && i < as->thread_get_mix_buffer_size(); i++) {
		buffer[i] += self->value;
	}
}
