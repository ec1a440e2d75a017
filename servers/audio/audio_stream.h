#ifndef AUDIO_STREAM_H
#define AUDIO_STREAM_H

// Audio streams hold sound data and make playbacks; a playback keeps one
// play cursor and renders stereo frames on demand. Players call start and
// mix on the mixing thread under the server's lock.

#include "core/math/audio_frame.h"
#include "core/resource.h"
#include "core/set.h"

class AudioStreamPlayback : public Reference {
	ZVCLASS(AudioStreamPlayback, Reference);

public:
	virtual void start(float p_from_pos = 0.0) = 0;
	// Later mix calls render silence.
	virtual void stop() = 0;
	virtual bool is_playing() const = 0;
	// Wraps to the loop point since the last start.
	virtual int get_loop_count() const = 0;
	virtual float get_playback_position() const = 0;
	virtual void seek(float p_time) = 0;
	// Overwrites exactly p_frames frames; frames without sound are silent.
	// A playback that reaches the end of a non-looping stream stops itself.
	virtual void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) = 0;
};

// Base of playbacks whose source renders at its own rate: the source is
// asked for blocks of 256 frames, converted to the mix rate with a
// four-point cubic. Output trails the source by two frames.
class AudioStreamPlaybackResampled : public AudioStreamPlayback {
	ZVCLASS(AudioStreamPlaybackResampled, AudioStreamPlayback);

public:
	enum {
		RESAMPLE_BUFFER_FRAMES = 256,
		RESAMPLE_HISTORY_FRAMES = 4,
		RESAMPLE_FRAC_BITS = 16,
	};

private:
	AudioFrame resample_buffer[RESAMPLE_BUFFER_FRAMES + RESAMPLE_HISTORY_FRAMES];
	uint64_t resample_position = 0;

	// Moves to the next block while the position has left this one.
	void _refill();

protected:
	// Clears the history and decodes the first block; called by start.
	void _begin_resample();
	// Writes exactly p_frames frames at the source's rate.
	virtual void _mix_internal(AudioFrame *p_buffer, int p_frames) = 0;
	virtual float get_stream_sampling_rate() = 0;

public:
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;
};

class AudioStream : public Resource {
	ZVCLASS(AudioStream, Resource);

protected:
	static void _bind_methods();

public:
	// A new, stopped playback.
	virtual Ref<AudioStreamPlayback> instance_playback() = 0;
	virtual String get_stream_name() const = 0;
	// Seconds; 0 without data.
	virtual float get_length() const = 0;
};

class AudioStreamPlaybackRandomPitch;

// Plays a wrapped stream at a pitch drawn anew at every start, uniform
// between 1/random_pitch and random_pitch.
class AudioStreamRandomPitch : public AudioStream {
	ZVCLASS(AudioStreamRandomPitch, AudioStream);

	friend class AudioStreamPlaybackRandomPitch;

	Set<AudioStreamPlaybackRandomPitch *> live_playbacks;
	Ref<AudioStream> audio_stream;
	float random_pitch = 1.1;

protected:
	static void _bind_methods();

public:
	// Live playbacks switch to the new stream at their next start.
	void set_audio_stream(const Ref<AudioStream> &p_audio_stream);
	Ref<AudioStream> get_audio_stream() const;
	// Values below 1 store 1.
	void set_random_pitch(float p_pitch);
	float get_random_pitch() const;

	Ref<AudioStreamPlayback> instance_playback() override;
	String get_stream_name() const override;
	float get_length() const override;
};

class AudioStreamPlaybackRandomPitch : public AudioStreamPlayback {
	ZVCLASS(AudioStreamPlaybackRandomPitch, AudioStreamPlayback);

	friend class AudioStreamRandomPitch;

	Ref<AudioStreamRandomPitch> owner_stream;
	// Replaced whenever the wrapped stream is set; start switches to it.
	Ref<AudioStreamPlayback> prepared_playback;
	Ref<AudioStreamPlayback> active_playback;
	float pitch_factor = 1.0;

public:
	void start(float p_from_pos = 0.0) override;
	void stop() override;
	bool is_playing() const override;
	int get_loop_count() const override;
	float get_playback_position() const override;
	void seek(float p_time) override;
	void mix(AudioFrame *p_buffer, float p_rate_scale, int p_frames) override;

	// The pitch factor drawn at the last start.
	float get_pitch_factor() const { return pitch_factor; }

	~AudioStreamPlaybackRandomPitch();
};

#endif // AUDIO_STREAM_H
