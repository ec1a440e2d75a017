#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

#include "core/class_db.h"
#include "core/os/memory.h"
#include "servers/audio_server.h"

#define STB_VORBIS_HEADER_ONLY
#include <stb_vorbis.h>

#include <ogg/ogg.h>
#include <vorbis/codec.h>

#include <cstring>

// stb_vorbis' out-of-memory code: the one error that asks for more memory.
static const int OGG_ERROR_OUT_OF_MEMORY = 3;

static void _free_audio_data(void *p_data) {
	if (!p_data) {
		return;
	}
	if (AudioServer::get_singleton()) {
		AudioServer::get_singleton()->audio_data_free(p_data);
	} else {
		Memory::free_static(p_data);
	}
}

// stb_vorbis trusts the lengths and counts in the headers it parses (a
// crafted comment length makes it write far outside its memory); libvorbis
// checks them. Files whose three headers libvorbis refuses never reach
// stb_vorbis.
static bool _vorbis_headers_valid(const uint8_t *p_data, int p_size) {
	ogg_sync_state sync;
	ogg_sync_init(&sync);
	char *buffer = ogg_sync_buffer(&sync, p_size);
	if (!buffer) {
		ogg_sync_clear(&sync);
		return false;
	}
	memcpy(buffer, p_data, p_size);
	ogg_sync_wrote(&sync, p_size);

	ogg_stream_state stream;
	bool have_stream = false;
	vorbis_info info;
	vorbis_comment comment;
	vorbis_info_init(&info);
	vorbis_comment_init(&comment);
	int headers = 0;
	bool ok = true;
	ogg_page page;
	int r;
	// stb_vorbis reads the header pages one after the other without
	// checking their sums or streams: a damaged page (which libogg would
	// skip to the next good one) or another stream's page is refused.
	while (ok && headers < 3 && (r = ogg_sync_pageout(&sync, &page)) != 0) {
		if (r < 0) {
			ok = false;
			break;
		}
		if (!have_stream) {
			ogg_stream_init(&stream, ogg_page_serialno(&page));
			have_stream = true;
		}
		if (ogg_stream_pagein(&stream, &page) != 0) {
			ok = false;
			break;
		}
		ogg_packet packet;
		while (headers < 3 && (r = ogg_stream_packetout(&stream, &packet)) != 0) {
			if (r < 0 || vorbis_synthesis_headerin(&info, &comment, &packet) != 0) {
				ok = false;
				break;
			}
			headers++;
		}
	}
	if (have_stream) {
		ogg_stream_clear(&stream);
	}
	vorbis_comment_clear(&comment);
	vorbis_info_clear(&info);
	ogg_sync_clear(&sync);
	return ok && headers == 3;
}

AudioStreamOGGVorbisData::~AudioStreamOGGVorbisData() {
	_free_audio_data(bytes);
}

// --- AudioStreamPlaybackOGGVorbis ---

void AudioStreamPlaybackOGGVorbis::_mix_internal(AudioFrame *p_buffer, int p_frames) {
	ERR_FAIL_COND(!active);

	int written = 0;
	int remaining = p_frames;
	bool after_loop = false;
	while (remaining > 0 && active) {
		float *dst = (float *)(p_buffer + written);
		int got = stb_vorbis_get_samples_float_interleaved(ogg_stream, 2, dst, remaining * 2);
		if (ogg_bytes->channels == 1) {
			for (int i = 0; i < got; i++) {
				p_buffer[written + i].r = p_buffer[written + i].l;
			}
		}
		frames_mixed += got;
		remaining -= got;
		written += got;
		if (remaining == 0) {
			break;
		}
		// The file has ended. A loop point that yields nothing would seek
		// forever: that ends like a file without a loop.
		if (vorbis_stream->loop && !(after_loop && got == 0)) {
			seek(vorbis_stream->loop_offset);
			loops++;
			after_loop = true;
			continue;
		}
		for (int i = written; i < p_frames; i++) {
			p_buffer[i] = AudioFrame(0, 0);
		}
		active = false;
	}
}

float AudioStreamPlaybackOGGVorbis::get_stream_sampling_rate() {
	return ogg_bytes->sample_rate;
}

void AudioStreamPlaybackOGGVorbis::start(float p_from_pos) {
	active = true;
	seek(p_from_pos);
	loops = 0;
	_begin_resample();
}

void AudioStreamPlaybackOGGVorbis::stop() {
	active = false;
}

bool AudioStreamPlaybackOGGVorbis::is_playing() const {
	return active;
}

int AudioStreamPlaybackOGGVorbis::get_loop_count() const {
	return loops;
}

float AudioStreamPlaybackOGGVorbis::get_playback_position() const {
	float rate = ogg_bytes->sample_rate;
	return rate > 0 ? frames_mixed / rate : 0;
}

void AudioStreamPlaybackOGGVorbis::seek(float p_time) {
	if (!active) {
		return;
	}
	if (!(p_time > 0) || p_time >= ogg_bytes->length) {
		p_time = 0;
	}
	double frame = double(p_time) * ogg_bytes->sample_rate;
	uint32_t target = frame < 4294967295.0 ? uint32_t(frame) : 0;
	frames_mixed = target;
	// Decoded forward from the start instead of stb_vorbis_seek: its page
	// search asserts on crafted files, and an assert aborts the game.
	stb_vorbis_seek_start(ogg_stream);
	float skipped[2 * 512];
	while (target > 0) {
		int want = target < 512 ? int(target) : 512;
		int got = stb_vorbis_get_samples_float_interleaved(ogg_stream, 2, skipped, want * 2);
		if (got <= 0) {
			break;
		}
		target -= uint32_t(got);
	}
}

AudioStreamPlaybackOGGVorbis::~AudioStreamPlaybackOGGVorbis() {
	if (ogg_stream) {
		stb_vorbis_close(ogg_stream);
	}
	_free_audio_data(decoder_memory);
}

// --- AudioStreamOGGVorbis ---

Ref<AudioStreamPlayback> AudioStreamOGGVorbis::instance_playback() {
	Ref<AudioStreamPlaybackOGGVorbis> ovs;
	const AudioStreamOGGVorbisData *data = ogg_data.ptr();
	ERR_FAIL_COND_V(data == NULL, ovs);
	AudioServer *as = AudioServer::get_singleton();
	ERR_FAIL_NULL_V(as, ovs);

	ovs.instance();
	ovs->vorbis_stream = Ref<AudioStreamOGGVorbis>(this);
	ovs->ogg_bytes = ogg_data;
	ovs->decoder_memory = (uint8_t *)as->audio_data_alloc(decode_mem_size);
	if (!ovs->decoder_memory) {
		return Ref<AudioStreamPlayback>();
	}
	ovs->decoder_memory_bytes = decode_mem_size;

	stb_vorbis_alloc alloc;
	alloc.alloc_buffer = (char *)ovs->decoder_memory;
	alloc.alloc_buffer_length_in_bytes = decode_mem_size;
	int error = 0;
	ovs->ogg_stream = stb_vorbis_open_memory(data->bytes, data->size, &error, &alloc);
	if (!ovs->ogg_stream) {
		as->audio_data_free(ovs->decoder_memory);
		ovs->decoder_memory = nullptr;
		ERR_FAIL_COND_V(!ovs->ogg_stream, Ref<AudioStreamPlaybackOGGVorbis>());
	}
	return ovs;
}

String AudioStreamOGGVorbis::get_stream_name() const {
	return "";
}

float AudioStreamOGGVorbis::get_length() const {
	return ogg_data.is_valid() ? ogg_data->length : 0;
}

void AudioStreamOGGVorbis::set_data(const PoolVector<uint8_t> &p_data) {
	AudioServer *as = AudioServer::get_singleton();
	ERR_FAIL_NULL(as);
	int src_data_len = p_data.size();
	PoolVector<uint8_t>::Read r = p_data.read();
	const uint8_t *src_datar = r.ptr();
	if (!_vorbis_headers_valid(src_datar, src_data_len)) {
		// Refused with the report of bytes stb_vorbis cannot open.
		stb_vorbis *ogg_stream = nullptr;
		ERR_FAIL_COND(ogg_stream == NULL);
	}

	uint32_t alloc_try = DECODER_MEMORY_START;
	for (int attempt = 0; attempt < DECODER_MEMORY_TRIES; attempt++, alloc_try *= 2) {
		void *scratch = memalloc(alloc_try);
		if (!scratch) {
			return;
		}
		stb_vorbis_alloc alloc;
		alloc.alloc_buffer = (char *)scratch;
		alloc.alloc_buffer_length_in_bytes = alloc_try;

		int error = 0;
		stb_vorbis *ogg_stream = stb_vorbis_open_memory(src_datar, src_data_len, &error, &alloc);
		if (!ogg_stream) {
			memfree(scratch);
			if (error == OGG_ERROR_OUT_OF_MEMORY) {
				continue;
			}
			ERR_FAIL_COND(ogg_stream == NULL);
		}

		stb_vorbis_info info = stb_vorbis_get_info(ogg_stream);
		unsigned int samples = stb_vorbis_stream_length_in_samples(ogg_stream);
		stb_vorbis_close(ogg_stream);
		memfree(scratch);

		Ref<AudioStreamOGGVorbisData> bytes;
		bytes.instance();
		bytes->bytes = (uint8_t *)as->audio_data_alloc(src_data_len, src_datar);
		if (!bytes->bytes) {
			return;
		}
		bytes->size = src_data_len;

		bytes->channels = info.channels;
		bytes->sample_rate = info.sample_rate;
		// A rate of 0 from a damaged header plays silence.
		bytes->length = bytes->sample_rate > 0 ? samples / bytes->sample_rate : 0;
		decode_mem_size = alloc_try;
		ogg_data = bytes;
		return;
	}
}

PoolVector<uint8_t> AudioStreamOGGVorbis::get_data() const {
	PoolVector<uint8_t> vdata;
	if (ogg_data.is_valid() && vdata.resize(ogg_data->size) == OK) {
		PoolVector<uint8_t>::Write w = vdata.write();
		memcpy(w.ptr(), ogg_data->bytes, ogg_data->size);
	}
	return vdata;
}

void AudioStreamOGGVorbis::set_loop(bool p_enable) {
	loop = p_enable;
}

bool AudioStreamOGGVorbis::has_loop() const {
	return loop;
}

void AudioStreamOGGVorbis::set_loop_offset(float p_seconds) {
	loop_offset = p_seconds;
}

float AudioStreamOGGVorbis::get_loop_offset() const {
	return loop_offset;
}

void AudioStreamOGGVorbis::_bind_methods() {
	ClassDB::bind_method(D_METHOD("_set_data", "data"), &AudioStreamOGGVorbis::set_data);
	ClassDB::bind_method(D_METHOD("_get_data"), &AudioStreamOGGVorbis::get_data);
	ClassDB::bind_method(D_METHOD("set_loop", "enable"), &AudioStreamOGGVorbis::set_loop);
	ClassDB::bind_method(D_METHOD("has_loop"), &AudioStreamOGGVorbis::has_loop);
	ClassDB::bind_method(D_METHOD("set_loop_offset", "seconds"), &AudioStreamOGGVorbis::set_loop_offset);
	ClassDB::bind_method(D_METHOD("get_loop_offset"), &AudioStreamOGGVorbis::get_loop_offset);

	ADD_PROPERTY(PropertyInfo(Variant::POOL_BYTE_ARRAY, "data", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR | PROPERTY_USAGE_INTERNAL), "_set_data", "_get_data");
	ADD_PROPERTY(PropertyInfo(Variant::BOOL, "loop", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_loop", "has_loop");
	ADD_PROPERTY(PropertyInfo(Variant::REAL, "loop_offset", PROPERTY_HINT_NONE, "", PROPERTY_USAGE_NOEDITOR), "set_loop_offset", "get_loop_offset");
}
