#ifndef AUDIO_STREAM_SAMPLE_H
#define AUDIO_STREAM_SAMPLE_H

// Short, fully decoded sounds: 8- or 16-bit PCM or IMA ADPCM codes, mono or
// stereo, at their own rate, with forward or ping-pong loops. The playback
// resamples straight to the mix rate in 13-bit fixed point and handles the
// loop points itself, so loops are sample-exact.

#include "core/type_info.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamSample;

class AudioStreamPlaybackSample : public AudioStreamPlayback {
	ZVCLASS(AudioStreamPlaybackSample, AudioStreamPlayback);

	friend class AudioStreamSample;

	enum {
		MIX_FRAC_BITS = 13,
		MIX_FRAC_LEN = (1 << MIX_FRAC_BITS),
		MIX_FRAC_MASK = MIX_FRAC_LEN - 1,
	};

	struct IMA_ADPCM_State {
		int16_t step_index = 0;
		int32_t predictor = 0;
		// The decoder state saved when the loop start was decoded.
		int16_t loop_step_index = 0;
		int32_t loop_predictor = 0;
		int32_t last_nibble = -1;
		int32_t loop_nibble = 2147483647;
	} adpcm_state[2];

	// Frames in 13-bit fixed point. It and `active` are atomic because
	// the main thread polls them while the mixing thread plays.
	std::atomic<int64_t> sample_position{ 0 };
	int direction = 1;
	std::atomic<bool> active{ false };
	Ref<AudioStreamSample> sample_stream;

	template <class Depth, bool is_stereo, bool is_ima_adpcm>
	void do_resample(const Depth *p_src, AudioFrame *p_dst, int64_t &r_position, int32_t p_increment, int p_amount);
	void _decode_adpcm(const uint8_t *p_src, int p_channel, bool p_stereo);
	void _resample(AudioFrame *p_dst, int64_t &r_position, int32_t p_increment, int p_amount);

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;
};

class AudioStreamSample : public AudioStream {
	ZVCLASS(AudioStreamSample, AudioStream);

	friend class AudioStreamPlaybackSample;

public:
	enum Format {
		FORMAT_8_BITS,
		FORMAT_16_BITS,
		FORMAT_IMA_ADPCM
	};

	enum LoopMode {
		LOOP_DISABLED,
		LOOP_FORWARD,
		LOOP_PING_PONG
	};

private:
	// Zero bytes before and after the data: the look-ahead read of the
	// frame after the current one, and the frame on the end limit, land here.
	enum {
		SAMPLE_DATA_PAD = 16
	};

	Format format = FORMAT_8_BITS;
	LoopMode loop_mode = LOOP_DISABLED;
	bool stereo = false;
	int loop_begin = 0;
	int loop_end = 0;
	int mix_rate = 44100;
	uint8_t *sample_data = nullptr;
	uint32_t sample_data_bytes = 0;

	// Frames in the data, from its size, format and channels.
	int64_t _get_frame_count() const;

protected:
	static void _bind_methods();

public:
	void set_format(Format p_format);
	Format get_format() const;
	void set_loop_mode(LoopMode p_loop_mode);
	LoopMode get_loop_mode() const;
	// Stored as given; a playback clamps them to the data when it mixes.
	void set_loop_begin(int p_frame);
	int get_loop_begin() const;
	void set_loop_end(int p_frame);
	int get_loop_end() const;
	void set_mix_rate(int p_hz);
	int get_mix_rate() const;
	void set_stereo(bool p_enable);
	bool is_stereo() const;

	// Replaces the data under the server's lock; an empty array clears it.
	void set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data() const;

	float get_length() const override;
	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override;
	String get_base_extension() const override { return "sample"; }

	AudioStreamSample();
	~AudioStreamSample();
};

VARIANT_ENUM_CAST(AudioStreamSample::Format)
VARIANT_ENUM_CAST(AudioStreamSample::LoopMode)

#endif // AUDIO_STREAM_SAMPLE_H
