#ifndef AUDIO_FRAME_H
#define AUDIO_FRAME_H

// One stereo sample frame, left then right; every audio buffer is a
// contiguous array of these. Nominal full scale is +-1.0.

struct AudioFrame {
	float l = 0;
	float r = 0;

	AudioFrame() {}
	AudioFrame(float p_l, float p_r) :
			l(p_l), r(p_r) {}

	AudioFrame operator+(const AudioFrame &p_frame) const { return AudioFrame(l + p_frame.l, r + p_frame.r); }
	AudioFrame operator-(const AudioFrame &p_frame) const { return AudioFrame(l - p_frame.l, r - p_frame.r); }
	AudioFrame operator*(float p_scale) const { return AudioFrame(l * p_scale, r * p_scale); }
	void operator+=(const AudioFrame &p_frame) {
		l += p_frame.l;
		r += p_frame.r;
	}
	void operator*=(float p_scale) {
		l *= p_scale;
		r *= p_scale;
	}
};

#endif // AUDIO_FRAME_H
