#include "servers/audio/audio_stream.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "servers/audio_server.h"

#include <cstring>

// --- AudioStreamPlaybackResampled ---

void AudioStreamPlaybackResampled::_begin_resample() {
	for (int i = 0; i < RESAMPLE_HISTORY_FRAMES; i++) {
		resample_buffer[i] = AudioFrame(0, 0);
	}
	_mix_internal(resample_buffer + RESAMPLE_HISTORY_FRAMES, RESAMPLE_BUFFER_FRAMES);
	resample_position = 0;
}

void AudioStreamPlaybackResampled::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	if (p_frames <= 0) {
		return;
	}
	double mix_rate = AudioServer::get_singleton() ? AudioServer::get_singleton()->get_mix_rate() : 0;
	double increment_d = double(get_stream_sampling_rate()) * p_rate_scale / mix_rate * (1 << RESAMPLE_FRAC_BITS);
	// A negative, zero, NaN or unrepresentable step would stall or spin
	// the refill loop: such a pitch or rate plays silence.
	if (!(increment_d > 0) || !(increment_d < 9.0e18)) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}
	uint64_t increment = uint64_t(increment_d);

	if (increment == (1 << RESAMPLE_FRAC_BITS) && (resample_position & ((1 << RESAMPLE_FRAC_BITS) - 1)) == 0) {
		// One source frame per output frame on a whole position: the cubic
		// gives y1 exactly, so the frames are copied.
		int i = 0;
		while (i < p_frames) {
			uint32_t n = uint32_t(resample_position >> RESAMPLE_FRAC_BITS);
			int todo = MIN(p_frames - i, int(RESAMPLE_BUFFER_FRAMES - n));
			memcpy(p_buffer + i, resample_buffer + n + 2, sizeof(AudioFrame) * todo);
			i += todo;
			resample_position += uint64_t(todo) << RESAMPLE_FRAC_BITS;
			_refill();
		}
		return;
	}

	for (int i = 0; i < p_frames; i++) {
		uint32_t idx = RESAMPLE_HISTORY_FRAMES + uint32_t(resample_position >> RESAMPLE_FRAC_BITS);
		float mu = (resample_position & ((1 << RESAMPLE_FRAC_BITS) - 1)) / float(1 << RESAMPLE_FRAC_BITS);
		AudioFrame y0 = resample_buffer[idx - 3];
		AudioFrame y1 = resample_buffer[idx - 2];
		AudioFrame y2 = resample_buffer[idx - 1];
		AudioFrame y3 = resample_buffer[idx - 0];

		float mu2 = mu * mu;
		AudioFrame a0 = y3 - y2 - y0 + y1;
		AudioFrame a1 = y0 - y1 - a0;
		AudioFrame a2 = y2 - y0;
		AudioFrame a3 = y1;
		p_buffer[i] = (a1 + a0 * mu) * mu2 + a2 * mu + a3;

		resample_position += increment;
		_refill();
	}
}

void AudioStreamPlaybackResampled::_refill() {
	while ((resample_position >> RESAMPLE_FRAC_BITS) >= RESAMPLE_BUFFER_FRAMES) {
		for (int j = 0; j < RESAMPLE_HISTORY_FRAMES; j++) {
			resample_buffer[j] = resample_buffer[RESAMPLE_BUFFER_FRAMES + j];
		}
		if (is_playing()) {
			_mix_internal(resample_buffer + RESAMPLE_HISTORY_FRAMES, RESAMPLE_BUFFER_FRAMES);
		} else {
			for (int j = 0; j < RESAMPLE_BUFFER_FRAMES; j++) {
				resample_buffer[RESAMPLE_HISTORY_FRAMES + j] = AudioFrame(0, 0);
			}
		}
		resample_position -= uint64_t(RESAMPLE_BUFFER_FRAMES) << RESAMPLE_FRAC_BITS;
	}
}

// --- AudioStream ---

void AudioStream::_bind_methods() {
	ClassDB::bind_method(D_METHOD("get_length"), &AudioStream::get_length);
}

// --- AudioStreamRandomPitch ---

// The server's lock when there is a server: the mixing thread reads the
// playbacks' references in start and mix.
static void _lock_server() {
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->lock();
	}
}

static void _unlock_server() {
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->unlock();
	}
}

void AudioStreamRandomPitch::set_audio_stream(const Ref<AudioStream> &p_audio_stream) {
	audio_stream = p_audio_stream;
	if (audio_stream.is_null()) {
		return;
	}
	_lock_server();
	for (Set<AudioStreamPlaybackRandomPitch *>::Element *E = live_playbacks.front(); E; E = E->next()) {
		E->get()->prepared_playback = audio_stream->instance_playback();
	}
	_unlock_server();
}

Ref<AudioStream> AudioStreamRandomPitch::get_audio_stream() const {
	return audio_stream;
}

void AudioStreamRandomPitch::set_random_pitch(float p_pitch) {
	random_pitch = p_pitch < 1 ? 1 : p_pitch;
}

float AudioStreamRandomPitch::get_random_pitch() const {
	return random_pitch;
}

Ref<AudioStreamPlayback> AudioStreamRandomPitch::instance_playback() {
	Ref<AudioStreamPlaybackRandomPitch> playback;
	playback.instance();
	if (audio_stream.is_valid()) {
		playback->prepared_playback = audio_stream->instance_playback();
	}
	live_playbacks.insert(playback.ptr());
	playback->owner_stream = Ref<AudioStreamRandomPitch>(this);
	return playback;
}

String AudioStreamRandomPitch::get_stream_name() const {
	if (audio_stream.is_valid()) {
		return "Random: " + audio_stream->get_name();
	}
	return "RandomPitch";
}

float AudioStreamRandomPitch::get_length() const {
	return audio_stream.is_valid() ? audio_stream->get_length() : 0;
}

void AudioStreamRandomPitch::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_audio_stream", "stream"), &AudioStreamRandomPitch::set_audio_stream);
	ClassDB::bind_method(D_METHOD("get_audio_stream"), &AudioStreamRandomPitch::get_audio_stream);
	ClassDB::bind_method(D_METHOD("set_random_pitch", "scale"), &AudioStreamRandomPitch::set_random_pitch);
	ClassDB::bind_method(D_METHOD("get_random_pitch"), &AudioStreamRandomPitch::get_random_pitch);

	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "audio_stream", PROPERTY_HINT_RESOURCE_TYPE, "AudioStream"), "set_audio_stream", "get_audio_stream");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "random_pitch", PROPERTY_HINT_RANGE, "1,16,0.01"), "set_random_pitch", "get_random_pitch");
}

// --- AudioStreamPlaybackRandomPitch ---

void AudioStreamPlaybackRandomPitch::start(float p_from_pos) {
	// Swapped under the lock: the main thread reads it in is_playing.
	_lock_server();
	active_playback = prepared_playback;
	_unlock_server();
	float r = owner_stream->random_pitch;
	float lo = 1.0f / r;
	pitch_factor = lo + (r - lo) * (Math::rand() / 4294967295.0);
	if (active_playback.is_valid()) {
		active_playback->start(p_from_pos);
	}
}

void AudioStreamPlaybackRandomPitch::stop() {
	if (active_playback.is_valid()) {
		active_playback->stop();
	}
}

bool AudioStreamPlaybackRandomPitch::is_playing() const {
	_lock_server();
	bool playing = active_playback.is_valid() && active_playback->is_playing();
	_unlock_server();
	return playing;
}

int AudioStreamPlaybackRandomPitch::get_loop_count() const {
	_lock_server();
	int count = active_playback.is_valid() ? active_playback->get_loop_count() : 0;
	_unlock_server();
	return count;
}

float AudioStreamPlaybackRandomPitch::get_playback_position() const {
	_lock_server();
	float pos = active_playback.is_valid() ? active_playback->get_playback_position() : 0;
	_unlock_server();
	return pos;
}

void AudioStreamPlaybackRandomPitch::seek(float p_time) {
	if (active_playback.is_valid()) {
		active_playback->seek(p_time);
	}
}

void AudioStreamPlaybackRandomPitch::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	if (active_playback.is_null()) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}
	active_playback->mix(p_buffer, p_rate_scale * pitch_factor, p_frames);
}

AudioStreamPlaybackRandomPitch::~AudioStreamPlaybackRandomPitch() {
	owner_stream->live_playbacks.erase(this);
	active_playback.unref();
	prepared_playback.unref();
	owner_stream.unref();
}
