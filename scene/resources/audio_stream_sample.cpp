#include "scene/resources/audio_stream_sample.h"

#include "core/class_db.h"
#include "core/math/math_funcs.h"
#include "servers/audio_server.h"

#include <cstring>

// --- IMA ADPCM ---

static const int16_t _ima_adpcm_step_table[89] = {
	7, 8, 9, 10, 11, 12, 13, 14, 16, 17,
	19, 21, 23, 25, 28, 31, 34, 37, 41, 45,
	50, 55, 60, 66, 73, 80, 88, 97, 107, 118,
	130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
	337, 371, 408, 449, 494, 544, 598, 658, 724, 796,
	876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878, 2066,
	2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358,
	5894, 6484, 7132, 7845, 8630, 9493, 10442, 11487, 12635, 13899,
	15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767
};

static const int8_t _ima_adpcm_index_table[16] = {
	-1, -1, -1, -1, 2, 4, 6, 8,
	-1, -1, -1, -1, 2, 4, 6, 8
};

void AudioStreamPlaybackSample::_decode_adpcm(const uint8_t *p_src, int p_channel, bool p_stereo) {
	IMA_ADPCM_State &st = adpcm_state[p_channel];
	st.last_nibble++;
	// Mono: two codes a byte. Stereo: bytes alternate channels, two codes each.
	int32_t n = st.last_nibble;
	uint8_t byte = p_stereo ? p_src[(n & ~1) + p_channel] : p_src[n >> 1];
	uint8_t code = (n & 1) ? (byte >> 4) : (byte & 0xF);

	int32_t step = _ima_adpcm_step_table[st.step_index];
	st.step_index = CLAMP(st.step_index + _ima_adpcm_index_table[code], 0, 88);

	int32_t diff = step >> 3;
	if (code & 1) {
		diff += step >> 2;
	}
	if (code & 2) {
		diff += step >> 1;
	}
	if (code & 4) {
		diff += step;
	}
	if (code & 8) {
		diff = -diff;
	}
	// The largest steps can overflow 16 bits; the wrapped value is added.
	st.predictor = CLAMP(st.predictor + int32_t(int16_t(diff)), -32768, 32767);

	if (st.last_nibble == st.loop_nibble) {
		st.loop_step_index = st.step_index;
		st.loop_predictor = st.predictor;
	}
}

// --- AudioStreamPlaybackSample ---

template <class Depth, bool is_stereo, bool is_ima_adpcm>
void AudioStreamPlaybackSample::do_resample(const Depth *p_src, AudioFrame *p_dst, int64_t &r_position, int32_t p_increment, int p_amount) {
	for (int i = 0; i < p_amount; i++) {
		int64_t pos = r_position >> MIX_FRAC_BITS;
		int32_t val, val_r;
		if (is_ima_adpcm) {
			while (pos > adpcm_state[0].last_nibble) {
				_decode_adpcm((const uint8_t *)p_src, 0, is_stereo);
				if (is_stereo) {
					_decode_adpcm((const uint8_t *)p_src, 1, true);
				}
			}
			val = adpcm_state[0].predictor;
			val_r = is_stereo ? adpcm_state[1].predictor : val;
		} else {
			int32_t frac = int32_t(r_position & MIX_FRAC_MASK);
			// 8-bit samples move to the 16-bit range (a shift left by 8).
			const int32_t scale = sizeof(Depth) == 1 ? 256 : 1;
			if (is_stereo) {
				int32_t l0 = int32_t(p_src[pos * 2]) * scale, r0 = int32_t(p_src[pos * 2 + 1]) * scale;
				int32_t l1 = int32_t(p_src[pos * 2 + 2]) * scale, r1 = int32_t(p_src[pos * 2 + 3]) * scale;
				val = l0 + (((l1 - l0) * frac) >> MIX_FRAC_BITS);
				val_r = r0 + (((r1 - r0) * frac) >> MIX_FRAC_BITS);
			} else {
				int32_t s0 = int32_t(p_src[pos]) * scale, s1 = int32_t(p_src[pos + 1]) * scale;
				val = s0 + (((s1 - s0) * frac) >> MIX_FRAC_BITS);
				val_r = val;
			}
		}
		p_dst[i] = AudioFrame(val / 32767.0f, val_r / 32767.0f);
		r_position += p_increment;
	}
}

void AudioStreamPlaybackSample::_resample(AudioFrame *p_dst, int64_t &r_position, int32_t p_increment, int p_amount) {
	const AudioStreamSample *s = sample_stream.ptr();
	const uint8_t *data = s->sample_data + AudioStreamSample::SAMPLE_DATA_PAD;
	switch (s->format) {
		case AudioStreamSample::FORMAT_8_BITS:
			if (s->stereo) {
				do_resample<int8_t, true, false>((const int8_t *)data, p_dst, r_position, p_increment, p_amount);
			} else {
				do_resample<int8_t, false, false>((const int8_t *)data, p_dst, r_position, p_increment, p_amount);
			}
			break;
		case AudioStreamSample::FORMAT_16_BITS:
			if (s->stereo) {
				do_resample<int16_t, true, false>((const int16_t *)data, p_dst, r_position, p_increment, p_amount);
			} else {
				do_resample<int16_t, false, false>((const int16_t *)data, p_dst, r_position, p_increment, p_amount);
			}
			break;
		default:
			if (s->stereo) {
				do_resample<int8_t, true, true>((const int8_t *)data, p_dst, r_position, p_increment, p_amount);
			} else {
				do_resample<int8_t, false, true>((const int8_t *)data, p_dst, r_position, p_increment, p_amount);
			}
			break;
	}
}

void AudioStreamPlaybackSample::start(float p_from_pos) {
	if (sample_stream->format == AudioStreamSample::FORMAT_IMA_ADPCM) {
		// ADPCM decodes forward only: it always starts at the beginning.
		for (int i = 0; i < 2; i++) {
			adpcm_state[i] = IMA_ADPCM_State();
		}
		sample_position = 0;
	} else {
		seek(p_from_pos);
	}
	direction = 1;
	active = true;
}

void AudioStreamPlaybackSample::stop() {
	active = false;
}

bool AudioStreamPlaybackSample::is_playing() const {
	return active;
}

int AudioStreamPlaybackSample::get_loop_count() const {
	return 0;
}

float AudioStreamPlaybackSample::get_playback_position() const {
	int rate = sample_stream->mix_rate;
	return rate > 0 ? float(sample_position.load(std::memory_order_relaxed) >> MIX_FRAC_BITS) / rate : 0;
}

void AudioStreamPlaybackSample::seek(float p_time) {
	if (sample_stream->format == AudioStreamSample::FORMAT_IMA_ADPCM) {
		return;
	}
	float max = sample_stream->get_length();
	if (!(p_time > 0)) {
		p_time = 0;
	} else if (p_time >= max) {
		p_time = max - 0.001;
	}
	sample_position = int64_t(MAX(p_time * sample_stream->mix_rate, 0.0f)) * MIX_FRAC_LEN;
}

void AudioStreamPlaybackSample::mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) {
	const AudioStreamSample *s = sample_stream.ptr();
	float server_rate = AudioServer::get_singleton() ? AudioServer::get_singleton()->get_mix_rate() : 0;
	double increment_d = server_rate > 0 ? double(s->mix_rate) * p_rate_scale / server_rate * MIX_FRAC_LEN : 0;
	// Nothing to play, or a pitch or rate that gives no forward step
	// (the render count would divide by zero): silence.
	if (!s->sample_data || !active || !(increment_d >= 1) || s->mix_rate <= 0) {
		for (int i = 0; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		return;
	}
	int32_t increment = int32_t(MIN(increment_d, 2147483647.0)) * direction;

	int64_t frames = s->_get_frame_count();
	AudioStreamSample::LoopMode loop_mode = s->loop_mode;
	int64_t loop_begin = CLAMP(int64_t(s->loop_begin), int64_t(0), frames);
	int64_t loop_end = CLAMP(int64_t(s->loop_end), int64_t(0), frames);
	if (loop_begin >= loop_end) {
		loop_mode = AudioStreamSample::LOOP_DISABLED; // No valid loop.
	}
	int64_t loop_begin_fp = loop_begin << MIX_FRAC_BITS;
	int64_t loop_end_fp = loop_end << MIX_FRAC_BITS;
	int64_t length_fp = frames << MIX_FRAC_BITS;
	bool looping = loop_mode != AudioStreamSample::LOOP_DISABLED;
	int64_t begin_limit = looping ? loop_begin_fp : 0;
	int64_t end_limit = looping ? loop_end_fp : length_fp;

	bool is_adpcm = s->format == AudioStreamSample::FORMAT_IMA_ADPCM;
	if (is_adpcm && looping) {
		// ADPCM cannot play backwards: ping-pong loops play forward.
		adpcm_state[0].loop_nibble = int32_t(loop_begin);
		adpcm_state[1].loop_nibble = int32_t(loop_begin);
		loop_mode = AudioStreamSample::LOOP_FORWARD;
		if (increment < 0) {
			increment = -increment;
			direction = 1;
		}
	}

	int64_t position = sample_position.load(std::memory_order_relaxed);
	int written = 0;
	while (written < p_frames) {
		if (increment < 0) {
			if (looping && position < loop_begin_fp) {
				if (loop_mode == AudioStreamSample::LOOP_PING_PONG) {
					position = loop_begin_fp + (loop_begin_fp - position);
					increment = -increment;
					direction = -direction;
				} else {
					position = loop_end_fp - (loop_begin_fp - position);
				}
			} else if (position < 0) {
				active = false;
				break;
			}
		} else {
			if (looping && position >= loop_end_fp) {
				if (loop_mode == AudioStreamSample::LOOP_PING_PONG) {
					position = loop_end_fp - (position - loop_end_fp);
					increment = -increment;
					direction = -direction;
				} else if (is_adpcm) {
					for (int i = 0; i < 2; i++) {
						adpcm_state[i].step_index = adpcm_state[i].loop_step_index;
						adpcm_state[i].predictor = adpcm_state[i].loop_predictor;
						adpcm_state[i].last_nibble = int32_t(loop_begin);
					}
					position = loop_begin_fp;
				} else {
					position = loop_begin_fp + (position - loop_end_fp);
				}
			} else if (position >= length_fp) {
				active = false;
				break;
			}
		}

		int64_t limit = increment < 0 ? begin_limit : end_limit;
		int64_t count = (limit - position) / increment + 1;
		int64_t todo = MIN(count, int64_t(p_frames - written));
		if (todo <= 0) {
			active = false;
			break;
		}
		// Every read stays inside the data and its guard: a step longer
		// than the loop can carry the position past both ends.
		int64_t last = position + (todo - 1) * increment;
		if (MIN(position, last) < 0 || MAX(position, last) > length_fp) {
			active = false;
			break;
		}
		_resample(p_buffer + written, position, increment, int(todo));
		written += int(todo);
	}
	sample_position.store(position, std::memory_order_relaxed);

	for (int i = written; i < p_frames; i++) {
		p_buffer[i] = AudioFrame(0, 0);
	}
}

// --- AudioStreamSample ---

int64_t AudioStreamSample::_get_frame_count() const {
	int64_t len = sample_data_bytes;
	switch (format) {
		case FORMAT_8_BITS:
			break;
		case FORMAT_16_BITS:
			len /= 2;
			break;
		case FORMAT_IMA_ADPCM:
			len *= 2;
			break;
	}
	return stereo ? len / 2 : len;
}

void AudioStreamSample::set_format(Format p_format) {
	format = p_format;
}

AudioStreamSample::Format AudioStreamSample::get_format() const {
	return format;
}

void AudioStreamSample::set_loop_mode(LoopMode p_loop_mode) {
	loop_mode = p_loop_mode;
}

AudioStreamSample::LoopMode AudioStreamSample::get_loop_mode() const {
	return loop_mode;
}

void AudioStreamSample::set_loop_begin(int p_frame) {
	loop_begin = p_frame;
}

int AudioStreamSample::get_loop_begin() const {
	return loop_begin;
}

void AudioStreamSample::set_loop_end(int p_frame) {
	loop_end = p_frame;
}

int AudioStreamSample::get_loop_end() const {
	return loop_end;
}

void AudioStreamSample::set_mix_rate(int p_hz) {
	mix_rate = p_hz;
}

int AudioStreamSample::get_mix_rate() const {
	return mix_rate;
}

void AudioStreamSample::set_stereo(bool p_enable) {
	stereo = p_enable;
}

bool AudioStreamSample::is_stereo() const {
	return stereo;
}

float AudioStreamSample::get_length() const {
	return mix_rate > 0 ? float(_get_frame_count()) / mix_rate : 0;
}

void AudioStreamSample::set_data(const PoolVector<uint8_t> &p_data) {
	AudioServer *as = AudioServer::get_singleton();
	ERR_FAIL_NULL(as);
	as->lock();
	if (sample_data) {
		as->audio_data_free(sample_data);
		sample_data = nullptr;
		sample_data_bytes = 0;
	}
	int size = p_data.size();
	if (size > 0) {
		uint8_t *block = (uint8_t *)as->audio_data_alloc(size + SAMPLE_DATA_PAD * 2);
		if (block) {
			memset(block, 0, size + SAMPLE_DATA_PAD * 2);
			PoolVector<uint8_t>::Read r = p_data.read();
			memcpy(block + SAMPLE_DATA_PAD, r.ptr(), size);
			sample_data = block;
			sample_data_bytes = size;
		}
	}
	as->unlock();
}

PoolVector<uint8_t> AudioStreamSample::get_data() const {
	PoolVector<uint8_t> pv;
	if (sample_data && pv.resize(sample_data_bytes) == OK) {
		PoolVector<uint8_t>::Write w = pv.write();
		memcpy(w.ptr(), sample_data + SAMPLE_DATA_PAD, sample_data_bytes);
	}
	return pv;
}

Ref<AudioStreamPlayback> AudioStreamSample::instance_playback() {
	Ref<AudioStreamPlaybackSample> sample;
	sample.instance();
	sample->sample_stream = Ref<AudioStreamSample>(this);
	return sample;
}

String AudioStreamSample::get_stream_name() const {
	return "";
}

void AudioStreamSample::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_format", "format"), &AudioStreamSample::set_format);
	ClassDB::bind_method(D_METHOD("get_format"), &AudioStreamSample::get_format);
	ClassDB::bind_method(D_METHOD("set_loop_mode", "loop_mode"), &AudioStreamSample::set_loop_mode);
	ClassDB::bind_method(D_METHOD("get_loop_mode"), &AudioStreamSample::get_loop_mode);
	ClassDB::bind_method(D_METHOD("set_loop_begin", "loop_begin"), &AudioStreamSample::set_loop_begin);
	ClassDB::bind_method(D_METHOD("get_loop_begin"), &AudioStreamSample::get_loop_begin);
	ClassDB::bind_method(D_METHOD("set_loop_end", "loop_end"), &AudioStreamSample::set_loop_end);
	ClassDB::bind_method(D_METHOD("get_loop_end"), &AudioStreamSample::get_loop_end);
	ClassDB::bind_method(D_METHOD("set_mix_rate", "mix_rate"), &AudioStreamSample::set_mix_rate);
	ClassDB::bind_method(D_METHOD("get_mix_rate"), &AudioStreamSample::get_mix_rate);
	ClassDB::bind_method(D_METHOD("set_stereo", "stereo"), &AudioStreamSample::set_stereo);
	ClassDB::bind_method(D_METHOD("is_stereo"), &AudioStreamSample::is_stereo);
	ClassDB::bind_method(D_METHOD("_set_data", "data"), &AudioStreamSample::set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &AudioStreamSample::get_data);

	ADD_PROPERTY(PropertyInfo(Variant::INT, "format", PROPERTY_HINT_ENUM, "8-Bit,16-Bit,IMA-ADPCM"), "set_format", "get_format");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_mode", PROPERTY_HINT_ENUM, "Disabled,Forward,Ping-Pong"), "set_loop_mode", "get_loop_mode");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_begin"), "set_loop_begin", "get_loop_begin");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "loop_end"), "set_loop_end", "get_loop_end");
	ADD_PROPERTY(PropertyInfo(Variant::INT, "mix_rate"), "set_mix_rate", "get_mix_rate");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "stereo"), "set_stereo", "is_stereo");
	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");

	BIND_ENUM_CONSTANT(FORMAT_8_BITS);
	BIND_ENUM_CONSTANT(FORMAT_16_BITS);
	BIND_ENUM_CONSTANT(FORMAT_IMA_ADPCM);

	BIND_ENUM_CONSTANT(LOOP_DISABLED);
	BIND_ENUM_CONSTANT(LOOP_FORWARD);
	BIND_ENUM_CONSTANT(LOOP_PING_PONG);
}

AudioStreamSample::AudioStreamSample() {
}

AudioStreamSample::~AudioStreamSample() {
	if (sample_data && AudioServer::get_singleton()) {
		AudioServer::get_singleton()->audio_data_free(sample_data);
	}
}
