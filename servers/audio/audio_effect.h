#ifndef AUDIO_EFFECT_H
#define AUDIO_EFFECT_H

// A bus effect in two halves: the resource holds the settings and is saved
// in bus layouts; the server asks it for one instance per channel pair of
// every bus that carries it, and the instance processes that pair's frames
// once per mix step on the mixing thread.

#include "core/math/audio_frame.h"
#include "core/resource.h"

class AudioEffectInstance : public Reference {
	ZVCLASS(AudioEffectInstance, Reference);

public:
	// Writes all p_frame_count frames of p_dst; p_src is read-only and is
	// reused as scratch right after the step's entry is done.
	virtual void process(const AudioFrame *p_src_frames, AudioFrame *p_dst_frames, int p_frame_count) = 0;
};

class AudioEffect : public Resource {
	ZVCLASS(AudioEffect, Resource);

public:
	// A new, independent instance on every call.
	virtual Ref<AudioEffectInstance> instance() = 0;

	AudioEffect();
};

#endif // AUDIO_EFFECT_H
