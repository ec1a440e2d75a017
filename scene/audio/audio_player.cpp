#include "scene/audio/audio_player.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "servers/audio_server.h"

const char *AudioStreamPlayer::SIGNAL_FINISHED = "finished";

// The gain of -80 dB, where a fade-out ends.
static const float FADEOUT_GAIN = 0.0001f;
// Frames of the old sound faded out before a restart or seek.
static const int FADEOUT_FRAMES = 16;

static inline float _db2linear(float p_db) {
	return Math::exp(p_db * 0.11512925464970228f);
}

void AudioStreamPlayer::_mix_internal(bool p_fadeout) {
	AudioServer *as = AudioServer::get_singleton();
	int bus_index = as->thread_find_bus_index(bus);

	int buffer_size = mix_buffer.size();
	if (p_fadeout) {
		buffer_size = MIN(buffer_size, FADEOUT_FRAMES);
	}
	AudioFrame *buffer = mix_buffer.ptrw();
	stream_playback->mix(buffer, pitch_scale, buffer_size);

	float volume = volume_db;
	float target_volume = p_fadeout ? -80.0f : volume;
	float vol = _db2linear(last_volume_db);
	float target = p_fadeout ? FADEOUT_GAIN : _db2linear(volume);
	float vol_inc = (target - vol) / float(buffer_size);
	for (int i = 0; i < buffer_size; i++) {
		buffer[i] *= vol;
		vol += vol_inc;
	}
	last_volume_db = target_volume;

	AudioFrame *targets[4] = { nullptr, nullptr, nullptr, nullptr };
	if (as->get_speaker_mode() == AudioServer::SPEAKER_MODE_STEREO) {
		targets[0] = as->thread_get_channel_mix_buffer(bus_index, 0);
	} else {
		switch (mix_target) {
			case MIX_TARGET_STEREO:
				targets[0] = as->thread_get_channel_mix_buffer(bus_index, 0);
				break;
			case MIX_TARGET_SURROUND:
				for (int i = 0; i < as->get_channel_count() && i < 4; i++) {
					targets[i] = as->thread_get_channel_mix_buffer(bus_index, i);
				}
				break;
			case MIX_TARGET_CENTER:
				targets[0] = as->thread_get_channel_mix_buffer(bus_index, 1);
				break;
		}
	}

	for (int c = 0; c < 4; c++) {
		if (!targets[c]) {
			continue;
		}
		for (int i = 0; i < buffer_size; i++) {
			targets[c][i] += buffer[i];
		}
	}
}

void AudioStreamPlayer::_mix_audio() {
	if (stream_playback.is_null() || !active.load(std::memory_order_acquire)) {
		return;
	}
	float seek_pos = pending_seek.load(std::memory_order_acquire);
	if (seek_pos >= 0) {
		if (stream_playback->is_playing()) {
			_mix_internal(true);
		}
		stream_playback->start(seek_pos);
		pending_seek.store(-1.0f, std::memory_order_release);
		last_volume_db = volume_db; // A start begins at full volume.
	}
	_mix_internal(false);
}

void AudioStreamPlayer::_notification(int p_what) {
	switch (p_what) {
		case NOTIFICATION_ENTER_TREE: {
			AudioServer::get_singleton()->add_callback(_mix_audios, this);
			if (autoplay && stream_playback.is_valid()) {
				play();
			}
		} break;
		case NOTIFICATION_INTERNAL_PROCESS: {
			if (active.load(std::memory_order_acquire) && (pending_seek.load(std::memory_order_acquire) >= 0 || (stream_playback.is_valid() && stream_playback->is_playing()))) {
				return;
			}
			active.store(false, std::memory_order_release);
			set_process_internal(false);
			emit_signal(SIGNAL_FINISHED);
		} break;
		case NOTIFICATION_EXIT_TREE: {
			AudioServer::get_singleton()->remove_callback(_mix_audios, this);
		} break;
	}
}

void AudioStreamPlayer::set_stream(Ref<AudioStream> p_stream) {
	AudioServer *as = AudioServer::get_singleton();
	as->lock();
	mix_buffer.resize(as->thread_get_mix_buffer_size());
	if (stream_playback.is_valid()) {
		stream_playback.unref();
		stream.unref();
		active.store(false, std::memory_order_release);
		pending_seek.store(-1.0f, std::memory_order_release);
	}
	if (p_stream.is_valid()) {
		stream = p_stream;
		stream_playback = p_stream->instance_playback();
	}
	as->unlock();

	if (p_stream.is_valid() && stream_playback.is_null()) {
		stream.unref();
		ERR_FAIL_COND(stream_playback.is_null());
	}
}

Ref<AudioStream> AudioStreamPlayer::get_stream() const {
	return stream;
}

void AudioStreamPlayer::set_volume_db(float p_volume) {
	volume_db = p_volume;
}

float AudioStreamPlayer::get_volume_db() const {
	return volume_db;
}

void AudioStreamPlayer::set_pitch_scale(float p_pitch_scale) {
	// A pitch at or below 0 has no forward step.
	ERR_FAIL_COND(!(p_pitch_scale > 0));
	pitch_scale = p_pitch_scale;
}

float AudioStreamPlayer::get_pitch_scale() const {
	return pitch_scale;
}

void AudioStreamPlayer::play(float p_from_pos) {
	if (stream_playback.is_null()) {
		return;
	}
	pending_seek.store(p_from_pos, std::memory_order_release);
	active.store(true, std::memory_order_release);
	set_process_internal(true);
}

void AudioStreamPlayer::seek(float p_seconds) {
	if (stream_playback.is_valid()) {
		pending_seek.store(p_seconds, std::memory_order_release);
	}
}

void AudioStreamPlayer::stop() {
	if (stream_playback.is_valid()) {
		active.store(false, std::memory_order_release);
		set_process_internal(false);
	}
}

bool AudioStreamPlayer::is_playing() const {
	return stream_playback.is_valid() && active.load(std::memory_order_acquire);
}

float AudioStreamPlayer::get_playback_position() {
	return stream_playback.is_valid() ? stream_playback->get_playback_position() : 0;
}

void AudioStreamPlayer::set_bus(const StringName &p_bus) {
	AudioServer::get_singleton()->lock();
	bus = p_bus;
	AudioServer::get_singleton()->unlock();
}

StringName AudioStreamPlayer::get_bus() const {
	AudioServer *as = AudioServer::get_singleton();
	for (int i = 0; i < as->get_bus_count(); i++) {
		if (as->get_bus_name(i) == String(bus)) {
			return bus;
		}
	}
	return "Master";
}

void AudioStreamPlayer::set_autoplay(bool p_enable) {
	autoplay = p_enable;
}

bool AudioStreamPlayer::is_autoplay_enabled() {
	return autoplay;
}

void AudioStreamPlayer::set_mix_target(MixTarget p_target) {
	mix_target = p_target;
}

AudioStreamPlayer::MixTarget AudioStreamPlayer::get_mix_target() const {
	return mix_target;
}

void AudioStreamPlayer::_set_playing(bool p_enable) {
	if (p_enable) {
		play();
	} else {
		stop();
	}
}

bool AudioStreamPlayer::_is_active() const {
	return active.load(std::memory_order_acquire);
}

void AudioStreamPlayer::_bus_layout_changed() {
}

void AudioStreamPlayer::_validate_property(PropertyInfo &r_property) const {
	if (r_property.name != "bus") {
		return;
	}
	AudioServer *as = AudioServer::get_singleton();
	String options;
	for (int i = 0; as && i < as->get_bus_count(); i++) {
		if (i > 0) {
			options += ",";
		}
		options += as->get_bus_name(i);
	}
	r_property.hint_string = options;
}

void AudioStreamPlayer::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_stream", "stream"), &AudioStreamPlayer::set_stream);
	ClassDB::bind_method(D_METHOD("get_stream"), &AudioStreamPlayer::get_stream);
	ClassDB::bind_method(D_METHOD("set_volume_db", "volume_db"), &AudioStreamPlayer::set_volume_db);
	ClassDB::bind_method(D_METHOD("get_volume_db"), &AudioStreamPlayer::get_volume_db);
	ClassDB::bind_method(D_METHOD("set_pitch_scale", "pitch_scale"), &AudioStreamPlayer::set_pitch_scale);
	ClassDB::bind_method(D_METHOD("get_pitch_scale"), &AudioStreamPlayer::get_pitch_scale);
	ClassDB::bind_method(D_METHOD("play", "from_position"), &AudioStreamPlayer::play, DEFVAL(0.0));
	ClassDB::bind_method(D_METHOD("seek", "to_position"), &AudioStreamPlayer::seek);
	ClassDB::bind_method(D_METHOD("stop"), &AudioStreamPlayer::stop);
	ClassDB::bind_method(D_METHOD("is_playing"), &AudioStreamPlayer::is_playing);
	ClassDB::bind_method(D_METHOD("get_playback_position"), &AudioStreamPlayer::get_playback_position);
	ClassDB::bind_method(D_METHOD("set_bus", "bus"), &AudioStreamPlayer::set_bus);
	ClassDB::bind_method(D_METHOD("get_bus"), &AudioStreamPlayer::get_bus);
	ClassDB::bind_method(D_METHOD("set_autoplay", "enable"), &AudioStreamPlayer::set_autoplay);
	ClassDB::bind_method(D_METHOD("is_autoplay_enabled"), &AudioStreamPlayer::is_autoplay_enabled);
	ClassDB::bind_method(D_METHOD("set_mix_target", "mix_target"), &AudioStreamPlayer::set_mix_target);
	ClassDB::bind_method(D_METHOD("get_mix_target"), &AudioStreamPlayer::get_mix_target);
	ClassDB::bind_method(D_METHOD("_set_playing", "enable"), &AudioStreamPlayer::_set_playing);
	ClassDB::bind_method(D_METHOD("_is_active"), &AudioStreamPlayer::_is_active);
	ClassDB::bind_method(D_METHOD("_bus_layout_changed"), &AudioStreamPlayer::_bus_layout_changed);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_stream", "get_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "volume_db", PROPERTY_HINT_RANGE, "-80,24"), "set_volume_db", "get_volume_db");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "pitch_scale", PROPERTY_HINT_RANGE, "0.01,32,0.01"), "set_pitch_scale", "get_pitch_scale");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "playing", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_EDITOR), "_set_playing", "is_playing");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "autoplay"), "set_autoplay", "is_autoplay_enabled");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_target", PROPERTY_HINT_ENUM, "Stereo,Surround,Center"), "set_mix_target", "get_mix_target");
	ADD_PROPERTY(PropertyInfo(Variant::STRING, "bus", PROPERTY_HINT_ENUM, ""), "set_bus", "get_bus");

	ADD_SIGNAL(MethodInfo(SIGNAL_FINISHED));

	BIND_ENUM_CONSTANT(MIX_TARGET_STEREO);
	BIND_ENUM_CONSTANT(MIX_TARGET_SURROUND);
	BIND_ENUM_CONSTANT(MIX_TARGET_CENTER);
}

AudioStreamPlayer::AudioStreamPlayer() {
	// Class registration may build a player before any server exists.
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->connect(AudioServer::SIGNAL_BUS_LAYOUT_CHANGED, this, "_bus_layout_changed");
	}
}

AudioStreamPlayer::~AudioStreamPlayer() {
}
