#ifndef AUDIO_PLAYER_H
#define AUDIO_PLAYER_H

// Plays one stream into one bus, without position. The node lives on the
// main thread; while it is in the tree its mix callback runs on the mixing
// thread, renders one block of its playback, ramps it from the previous
// block's volume and adds it into the bus. Starts and seeks are requests
// left for the mixing thread; the main thread sees the end of the sound in
// its internal processing and emits "finished".

#include "core/math/audio_frame.h"
#include "core/type_info.h"
#include "scene/main/node.h"
#include "servers/audio/audio_stream.h"

#include <atomic>

class AudioStreamPlayer : public Node {
	ZVCLASS(AudioStreamPlayer, Node);

public:
	enum MixTarget {
		MIX_TARGET_STEREO,
		MIX_TARGET_SURROUND,
		MIX_TARGET_CENTER
	};

private:
	Ref<AudioStreamPlayback> stream_playback;
	Ref<AudioStream> stream;
	Vector<AudioFrame> mix_buffer;

	// Written before active, so the mixing thread that sees active also
	// sees the position to start from; negative when none.
	std::atomic<float> pending_seek{ -1.0f };
	std::atomic<bool> active{ false };
	float last_volume_db = 0.0;
	// Settings the mixing thread reads at its next block.
	std::atomic<float> pitch_scale{ 1.0f };
	std::atomic<float> volume_db{ 0.0f };
	bool autoplay = false;
	StringName bus;
	std::atomic<MixTarget> mix_target{ MIX_TARGET_STEREO };

	void _mix_internal(bool p_fadeout);
	void _mix_audio();
	static void _mix_audios(void *p_self) { reinterpret_cast<AudioStreamPlayer *>(p_self)->_mix_audio(); }

	void _set_playing(bool p_enable);
	bool _is_active() const;
	void _bus_layout_changed();

protected:
	void _validate_property(PropertyInfo &r_property) const override;
	void _notification(int p_what);
	static void _bind_methods();

public:
	static const char *SIGNAL_FINISHED;

	// Replaces the stream and its playback under the server's lock; a
	// stream that makes no playback is dropped with a report.
	void set_stream(Ref<AudioStream> p_stream);
	Ref<AudioStream> get_stream() const;

	void set_volume_db(float p_volume);
	float get_volume_db() const;
	// Refuses values that are not above 0 and keeps the old one.
	void set_pitch_scale(float p_pitch_scale);
	float get_pitch_scale() const;

	// Requests a start at p_from_pos seconds at the next block.
	void play(float p_from_pos = 0.0);
	void seek(float p_seconds);
	// Silent at the next block; emits nothing.
	void stop();
	bool is_playing() const;
	float get_playback_position();

	void set_bus(const StringName &p_bus);
	// The stored name when a bus has it, else "Master".
	StringName get_bus() const;

	void set_autoplay(bool p_enable);
	bool is_autoplay_enabled();

	void set_mix_target(MixTarget p_target);
	MixTarget get_mix_target() const;

	AudioStreamPlayer();
	~AudioStreamPlayer();
};

VARIANT_ENUM_CAST(AudioStreamPlayer::MixTarget)

#endif // AUDIO_PLAYER_H
