#ifndef AUDIO_STREAM_OGG_VORBIS_H
#define AUDIO_STREAM_OGG_VORBIS_H

// Music and long sounds: a whole Ogg Vorbis file kept compressed in memory
// and decoded while playing. Every playback opens its own decoder over the
// shared bytes, in a fixed working block sized once per file.

#include "servers/audio/audio_stream.h"

#include <atomic>

struct stb_vorbis;
class AudioStreamOGGVorbis;

// The compressed bytes and what the decoder found in them, shared by the
// stream and its playbacks: new data replaces the stream's reference, and
// playbacks still decoding the old bytes keep them until they go.
class AudioStreamOGGVorbisData : public Reference {
	ZVCLASS(AudioStreamOGGVorbisData, Reference);

public:
	uint8_t *bytes = nullptr; // from AudioServer::audio_data_alloc
	int size = 0;
	float sample_rate = 1.0;
	int channels = 1;
	float length = 0.0;

	~AudioStreamOGGVorbisData();
};

class AudioStreamPlaybackOGGVorbis : public AudioStreamPlaybackResampled {
	ZVCLASS(AudioStreamPlaybackOGGVorbis, AudioStreamPlaybackResampled);

	friend class AudioStreamOGGVorbis;

	stb_vorbis *ogg_stream = nullptr;
	uint8_t *decoder_memory = nullptr;
	int decoder_memory_bytes = 0;
	// Read by the main thread while the mixing thread decodes.
	std::atomic<uint32_t> frames_mixed{ 0 };
	std::atomic<bool> active{ false };
	std::atomic<int> loops{ 0 };
	Ref<AudioStreamOGGVorbisData> ogg_bytes;
	Ref<AudioStreamOGGVorbis> vorbis_stream;

protected:
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override;
	float get_stream_sampling_rate() override;

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	// Negative times count as 0; at or past the length goes to the start.
	void seek(float p_time) override;

	~AudioStreamPlaybackOGGVorbis();
};

class AudioStreamOGGVorbis : public AudioStream {
	ZVCLASS(AudioStreamOGGVorbis, AudioStream);

	friend class AudioStreamPlaybackOGGVorbis;

	Ref<AudioStreamOGGVorbisData> ogg_data;
	int decode_mem_size = 0;
	bool loop = false;
	float loop_offset = 0.0;

protected:
	static void _bind_methods();

public:
	enum {
		// The doubling search of a decoder's working memory: 1 KiB up to
		// 512 KiB; a file needing more is not accepted.
		DECODER_MEMORY_START = 1024,
		DECODER_MEMORY_TRIES = 10,
	};

	void set_loop(bool p_enable);
	bool has_loop() const;
	void set_loop_offset(float p_seconds);
	float get_loop_offset() const;

	// Keeps the previous data, with a report, when the bytes do not open.
	void set_data(const PoolVector<uint8_t> &p_data);
	PoolVector<uint8_t> get_data() const;

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override;
	float get_length() const override;
	String get_base_extension() const override { return "oggstr"; }
};

#endif // AUDIO_STREAM_OGG_VORBIS_H
