// Sample streams: eight parameter bytes (format, stereo, loop mode, loop
// begin and end as 16-bit values, mix rate, pitch) and then the data,
// played through a playback in blocks.

#include "fuzz_audio.h"
#include "fuzz_common.h"

#include "scene/resources/audio_stream_sample.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_audio_init();
	if (p_size > (1 << 20)) {
		return 0;
	}
	FuzzBytes in = { p_data, p_size };
	uint8_t flags = in.next();
	int loop_begin = in.next16();
	int loop_end = in.next16();
	int mix_rate = in.next() * 400;
	float pitch = in.next() / 32.0f;
	float from = in.next() / 64.0f;

	Ref<AudioStreamSample> sample;
	sample.instance();
	sample->set_format(AudioStreamSample::Format(flags % 3));
	sample->set_stereo(flags & 4);
	sample->set_loop_mode(AudioStreamSample::LoopMode((flags >> 3) % 3));
	sample->set_loop_begin(loop_begin);
	sample->set_loop_end(loop_end);
	sample->set_mix_rate(mix_rate);

	PoolVector<uint8_t> bytes;
	if (bytes.resize(in.size) != OK) {
		return 0;
	}
	if (in.size) {
		memcpy(bytes.write().ptr(), in.data, in.size);
	}
	sample->set_data(bytes);
	sample->get_length();

	Ref<AudioStreamPlayback> playback = sample->instance_playback();
	playback->start(from);
	AudioFrame out[256];
	for (int i = 0; i < 32 && playback->is_playing(); i++) {
		playback->mix(out, pitch, 256);
	}
	playback->seek(from * 2);
	playback->get_playback_position();
	return 0;
}
