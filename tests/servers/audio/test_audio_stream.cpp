#include "servers/audio/audio_stream.h"

#include "servers/audio_server.h"
#include "support/audio_test_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// A source at its own rate: frame n is f(n) on both channels, and it stops
// itself after `frames` frames when that is positive.
class CountingPlayback : public AudioStreamPlaybackResampled {
	ZVCLASS(CountingPlayback, AudioStreamPlaybackResampled);

public:
	float rate = 44100;
	float sine_hz = 0; // 0: f(n) = (n + 1) / 1000
	int frames = 0;
	int position = 0;
	bool active = false;
	int started_at = -1;

	float value(int n) const {
		return sine_hz > 0 ? std::sin(2 * M_PI * sine_hz * n / rate) : (n + 1) / 1000.0f;
	}
	void _mix_internal(AudioFrame *p_buffer, int p_frames) override {
		for (int i = 0; i < p_frames; i++, position++) {
			bool sounding = active && (frames <= 0 || position < frames);
			float v = sounding ? value(position) : 0;
			p_buffer[i] = AudioFrame(v, v);
		}
		if (frames > 0 && position >= frames) {
			active = false;
		}
	}
	float get_stream_sampling_rate() override { return rate; }
	void start(float p_from_pos) override {
		started_at = int(p_from_pos);
		position = 0;
		active = true;
		_begin_resample();
	}
	void stop() override { active = false; }
	bool is_playing() const override { return active; }
	int get_loop_count() const override { return 0; }
	float get_playback_position() const override { return position / rate; }
	void seek(float p_time) override {}
};

class CountingStream : public AudioStream {
	ZVCLASS(CountingStream, AudioStream);

public:
	float rate = 44100;
	Ref<AudioStreamPlayback> instance_playback() override {
		Ref<CountingPlayback> pb;
		pb.instance();
		pb->rate = rate;
		return pb;
	}
	String get_stream_name() const override { return ""; }
	float get_length() const override { return 2.5; }
};

} // namespace

TEST(AudioStreamResampled, AtTheMixRateOutputTrailsByTwoFrames) {
	AudioServerEnvironment env;
	Ref<CountingPlayback> pb;
	pb.instance();
	pb->start(0);
	std::vector<AudioFrame> out(700, AudioFrame(9, 9));
	pb->mix(out.data(), 1.0, 0);
	EXPECT_EQ(out[0].l, 9.0f); // nothing written, nothing moved
	pb->mix(out.data(), 1.0, 300);
	pb->mix(out.data() + 300, 1.0, 400);
	EXPECT_EQ(out[0].l, 0.0f);
	EXPECT_EQ(out[1].l, 0.0f);
	for (int n = 2; n < 700; n++) {
		ASSERT_FLOAT_EQ(out[n].l, pb->value(n - 2)) << n;
		ASSERT_EQ(out[n].r, out[n].l);
	}
}

TEST(AudioStreamResampled, SineAtHalfTheMixRateMatchesTheAnalyticSine) {
	AudioServerEnvironment env;
	Ref<CountingPlayback> pb;
	pb.instance();
	pb->rate = 22050;
	pb->sine_hz = 441;
	pb->start(0);
	std::vector<AudioFrame> out(4096);
	pb->mix(out.data(), 1.0, out.size());
	// Output frame i sits at source position i / 2, two frames behind.
	double worst = 0;
	for (int i = 8; i < 4096; i++) {
		double expected = std::sin(2 * M_PI * 441 * (i / 44100.0 - 2 / 22050.0));
		worst = std::max(worst, std::fabs(out[i].l - expected));
	}
	// The plain four-point cubic is within 0.25% of full scale at 50
	// source frames a period; a misplaced frame would be off by 6%.
	EXPECT_LT(worst, 2.5e-3);
}

TEST(AudioStreamResampled, PitchWithoutForwardStepPlaysSilence) {
	AudioServerEnvironment env;
	const float scales[] = { 0.0f, -1.0f, NAN, -INFINITY };
	for (float scale : scales) {
		SCOPED_TRACE(scale);
		Ref<CountingPlayback> pb;
		pb.instance();
		pb->start(0);
		std::vector<AudioFrame> out(512, AudioFrame(9, 9));
		pb->mix(out.data(), scale, out.size());
		for (const AudioFrame &f : out) {
			ASSERT_EQ(f.l, 0.0f);
			ASSERT_EQ(f.r, 0.0f);
		}
	}
	Ref<CountingPlayback> pb;
	pb.instance();
	pb->rate = 0; // a rate of 0 from a file
	pb->start(0);
	AudioFrame out[4];
	pb->mix(out, 1.0, 4);
	EXPECT_EQ(out[3].l, 0.0f);
}

TEST(AudioStreamResampled, PlaysOutTheLastBlockAfterTheSourceStops) {
	AudioServerEnvironment env;
	Ref<CountingPlayback> pb;
	pb.instance();
	pb->frames = 300;
	pb->start(0);
	std::vector<AudioFrame> out(1024);
	pb->mix(out.data(), 1.0, out.size());
	EXPECT_FALSE(pb->is_playing());
	EXPECT_FLOAT_EQ(out[301].l, pb->value(299));
	for (int n = 302; n < 1024; n++) {
		ASSERT_EQ(out[n].l, 0.0f) << n;
	}
}

TEST(AudioStreamRandomPitch, DrawsBetweenInverseAndScale) {
	AudioServerEnvironment env;
	Ref<AudioStreamRandomPitch> rp;
	rp.instance();
	EXPECT_FLOAT_EQ(rp->get_random_pitch(), 1.1f);
	EXPECT_EQ(rp->get_stream_name(), "RandomPitch");
	EXPECT_EQ(rp->get_length(), 0.0f);
	rp->set_random_pitch(0.5);
	EXPECT_EQ(rp->get_random_pitch(), 1.0f);

	Ref<CountingStream> inner;
	inner.instance();
	inner->set_name("Steps");
	rp->set_audio_stream(inner);
	EXPECT_EQ(rp->get_stream_name(), "Random: Steps");
	EXPECT_EQ(rp->get_length(), 2.5f);

	Ref<AudioStreamPlaybackRandomPitch> pb = rp->instance_playback();
	for (int i = 0; i < 20; i++) {
		pb->start(0);
		ASSERT_EQ(pb->get_pitch_factor(), 1.0f);
	}
	rp->set_random_pitch(1.1);
	float lo = 2, hi = 0;
	for (int i = 0; i < 200; i++) {
		pb->start(0);
		lo = std::min(lo, pb->get_pitch_factor());
		hi = std::max(hi, pb->get_pitch_factor());
	}
	EXPECT_GE(lo, 1.0f / 1.1f - 1e-6f);
	EXPECT_LE(hi, 1.1f + 1e-6f);
	EXPECT_LT(lo, 0.95f);
	EXPECT_GT(hi, 1.05f);
}

TEST(AudioStreamRandomPitch, NewStreamSoundsFromTheNextStart) {
	AudioServerEnvironment env;
	Ref<AudioStreamRandomPitch> rp;
	rp.instance();
	rp->set_random_pitch(1.0);
	Ref<AudioStreamPlayback> pb = rp->instance_playback();
	AudioFrame out[8];
	pb->start(0);
	pb->mix(out, 1.0, 8);
	EXPECT_FALSE(pb->is_playing());
	EXPECT_EQ(out[7].l, 0.0f);

	Ref<CountingStream> first, second;
	first.instance();
	second.instance();
	second->rate = 22050;
	rp->set_audio_stream(first);
	pb->start(3);
	pb->mix(out, 1.0, 8);
	EXPECT_TRUE(pb->is_playing());
	EXPECT_FLOAT_EQ(out[7].l, 6 / 1000.0f); // source frame 5

	rp->set_audio_stream(second);
	pb->mix(out, 1.0, 8);
	EXPECT_FLOAT_EQ(out[7].l, 14 / 1000.0f); // still the first stream
	pb->start(0);
	pb->mix(out, 1.0, 8);
	EXPECT_FLOAT_EQ(out[6].l, 2 / 1000.0f); // half speed: source frame 1
	pb.unref();
	rp.unref();
}
