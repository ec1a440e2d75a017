// Ogg Vorbis streams: the input is four parameter bytes (pitch, loop flag,
// loop offset, start position) and then the file. The target opens it,
// makes a playback and mixes blocks of it at the fuzzed pitch.

#include "fuzz_audio.h"
#include "fuzz_common.h"

#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_audio_init();
	if (p_size > (1 << 20)) {
		return 0;
	}
	FuzzBytes in = { p_data, p_size };
	float pitch = 0.25f + in.next() / 16.0f;
	bool loop = in.next() & 1;
	float loop_offset = in.next() / 64.0f;
	float from = in.next() / 128.0f;

	PoolVector<uint8_t> bytes;
	if (bytes.resize(in.size) != OK) {
		return 0;
	}
	if (in.size) {
		memcpy(bytes.write().ptr(), in.data, in.size);
	}
	Ref<AudioStreamOGGVorbis> stream;
	stream.instance();
	stream->set_data(bytes);
	stream->set_loop(loop);
	stream->set_loop_offset(loop_offset);
	stream->get_length();
	Ref<AudioStreamPlayback> playback = stream->instance_playback();
	if (playback.is_null()) {
		return 0;
	}
	playback->start(from);
	AudioFrame out[512];
	for (int i = 0; i < 32 && playback->is_playing(); i++) {
		playback->mix(out, pitch, 512);
	}
	playback->get_playback_position();
	playback->get_loop_count();
	return 0;
}
