#include "scene/resources/audio_stream_sample.h"

#include "support/audio_test_driver.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

PoolVector<uint8_t> bytes_of(const std::vector<uint8_t> &p_bytes) {
	PoolVector<uint8_t> pv;
	pv.resize(p_bytes.size());
	PoolVector<uint8_t>::Write w = pv.write();
	for (size_t i = 0; i < p_bytes.size(); i++) {
		w[i] = p_bytes[i];
	}
	return pv;
}

// 16-bit mono where frame n holds n * 10: a played value names its frame.
Ref<AudioStreamSample> counting_sample(int p_frames) {
	std::vector<uint8_t> data;
	for (int n = 0; n < p_frames; n++) {
		int16_t v = int16_t(n * 10);
		data.push_back(uint8_t(v & 0xff));
		data.push_back(uint8_t((v >> 8) & 0xff));
	}
	Ref<AudioStreamSample> s;
	s.instance();
	s->set_format(AudioStreamSample::FORMAT_16_BITS);
	s->set_data(bytes_of(data));
	return s;
}

// The frame indices that p_count output frames played, mixed in chunks.
std::vector<int> play_frames(Ref<AudioStreamPlayback> p_pb, int p_count, int p_chunk) {
	std::vector<int> frames;
	std::vector<AudioFrame> out(p_chunk);
	while (int(frames.size()) < p_count) {
		p_pb->mix(out.data(), 1.0, p_chunk);
		for (const AudioFrame &f : out) {
			frames.push_back(int(std::lround(f.l * 32767 / 10)));
		}
	}
	frames.resize(p_count);
	return frames;
}

std::vector<int> range(int p_from, int p_to) {
	std::vector<int> r;
	for (int i = p_from; p_from <= p_to ? i <= p_to : i >= p_to; i += p_from <= p_to ? 1 : -1) {
		r.push_back(i);
	}
	return r;
}

std::vector<int> concat(std::initializer_list<std::vector<int>> p_parts) {
	std::vector<int> all;
	for (const std::vector<int> &p : p_parts) {
		all.insert(all.end(), p.begin(), p.end());
	}
	return all;
}

// Names the first frame that differs, which a plain vector compare hides.
void expect_frames(const std::vector<int> &p_actual, const std::vector<int> &p_expected) {
	ASSERT_EQ(p_actual.size(), p_expected.size());
	for (size_t i = 0; i < p_actual.size(); i++) {
		ASSERT_EQ(p_actual[i], p_expected[i]) << "output frame " << i;
	}
}

struct SampleTest : testing::Test {
	AudioServerEnvironment env;
};

} // namespace

TEST_F(SampleTest, PcmAndAdpcmDecodeAtEqualRates) {
	struct Case {
		const char *what;
		AudioStreamSample::Format format;
		bool stereo;
		std::vector<uint8_t> data;
		std::vector<AudioFrame> expected; // then one silent guard frame
	};
	const Case cases[] = {
		{ "8-bit mono", AudioStreamSample::FORMAT_8_BITS, false, { 0, 64, 127, 0x80 }, { { 0, 0 }, { 16384, 16384 }, { 32512, 32512 }, { -32768, -32768 } } },
		{ "8-bit stereo", AudioStreamSample::FORMAT_8_BITS, true, { 1, 0xff, 2, 0xfe }, { { 256, -256 }, { 512, -512 } } },
		{ "16-bit mono", AudioStreamSample::FORMAT_16_BITS, false, { 0x34, 0x12, 0x00, 0x80 }, { { 0x1234, 0x1234 }, { -32768, -32768 } } },
		{ "16-bit stereo", AudioStreamSample::FORMAT_16_BITS, true, { 0xff, 0x7f, 0x01, 0x00 }, { { 32767, 1 } } },
		{ "ADPCM mono", AudioStreamSample::FORMAT_IMA_ADPCM, false, { 0x97, 0x0f }, { { 11, 11 }, { 5, 5 }, { -20, -20 }, { -17, -17 } } },
		// Bytes alternate channels two codes at a time.
		{ "ADPCM stereo", AudioStreamSample::FORMAT_IMA_ADPCM, true, { 0x97, 0x77, 0x0f, 0x00 }, { { 11, 11 }, { 5, 41 }, { -20, 45 }, { -17, 48 } } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Ref<AudioStreamSample> s;
		s.instance();
		s->set_format(c.format);
		s->set_stereo(c.stereo);
		s->set_data(bytes_of(c.data));
		Ref<AudioStreamPlayback> pb = s->instance_playback();
		pb->start(0);
		std::vector<AudioFrame> out(16, AudioFrame(9, 9));
		pb->mix(out.data(), 1.0, out.size());
		for (size_t i = 0; i < c.expected.size(); i++) {
			EXPECT_FLOAT_EQ(out[i].l, c.expected[i].l / 32767.0f) << i;
			EXPECT_FLOAT_EQ(out[i].r, c.expected[i].r / 32767.0f) << i;
		}
		if (c.format != AudioStreamSample::FORMAT_IMA_ADPCM) {
			EXPECT_EQ(out[c.expected.size()].l, 0.0f); // the guard frame
		}
		for (size_t i = c.expected.size() + 1; i < out.size(); i++) {
			EXPECT_EQ(out[i].l, 0.0f) << i;
			EXPECT_EQ(out[i].r, 0.0f) << i;
		}
		EXPECT_FALSE(pb->is_playing());
	}
}

TEST_F(SampleTest, LengthFollowsFormatAndChannels) {
	struct Case {
		AudioStreamSample::Format format;
		bool stereo;
		int bytes, mix_rate;
		float length;
	};
	const Case cases[] = {
		{ AudioStreamSample::FORMAT_16_BITS, true, 176400, 44100, 1.0f },
		{ AudioStreamSample::FORMAT_IMA_ADPCM, false, 22050, 44100, 1.0f },
		{ AudioStreamSample::FORMAT_8_BITS, false, 22050, 22050, 1.0f },
		{ AudioStreamSample::FORMAT_8_BITS, false, 100, 0, 0.0f },
	};
	for (const Case &c : cases) {
		Ref<AudioStreamSample> s;
		s.instance();
		s->set_format(c.format);
		s->set_stereo(c.stereo);
		s->set_mix_rate(c.mix_rate);
		s->set_data(bytes_of(std::vector<uint8_t>(c.bytes)));
		EXPECT_FLOAT_EQ(s->get_length(), c.length) << c.bytes;
	}
	Ref<AudioStreamSample> empty;
	empty.instance();
	EXPECT_EQ(empty->get_length(), 0.0f);
	EXPECT_EQ(empty->get_stream_name(), "");
	EXPECT_EQ(empty->get_data().size(), 0);
	EXPECT_EQ(empty->get_base_extension(), "sample");
}

TEST_F(SampleTest, LoopsAreSampleExactAcrossMixCalls) {
	Ref<AudioStreamSample> s = counting_sample(300);
	s->set_loop_begin(100);
	s->set_loop_end(200);

	s->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	pb->start(0);
	expect_frames(play_frames(pb, 401, 37), concat({ range(0, 200), range(101, 200), range(101, 200) }));

	s->set_loop_mode(AudioStreamSample::LOOP_PING_PONG);
	pb->start(0);
	expect_frames(play_frames(pb, 201 + 100 + 100 + 50, 37), concat({ range(0, 200), range(199, 100), range(101, 200), range(199, 150) }));
	EXPECT_TRUE(pb->is_playing());
}

TEST_F(SampleTest, LoopPointsOutsideTheDataStayInside) {
	struct Case {
		int begin, end;
		AudioStreamSample::LoopMode mode;
		float pitch;
	};
	const Case cases[] = {
		{ 50, 1000000, AudioStreamSample::LOOP_FORWARD, 1 }, // end clamped to the data
		{ -5000, 20, AudioStreamSample::LOOP_PING_PONG, 1 },
		{ 80, 20, AudioStreamSample::LOOP_FORWARD, 1 }, // no valid loop
		{ 10, 12, AudioStreamSample::LOOP_FORWARD, 300 }, // a step far longer than the loop
		{ 10, 12, AudioStreamSample::LOOP_PING_PONG, 300 },
		{ 0, 100, AudioStreamSample::LOOP_DISABLED, 1e9f },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.begin);
		Ref<AudioStreamSample> s = counting_sample(100);
		s->set_loop_begin(c.begin);
		s->set_loop_end(c.end);
		s->set_loop_mode(c.mode);
		Ref<AudioStreamPlayback> pb = s->instance_playback();
		pb->start(0);
		std::vector<AudioFrame> out(1024);
		for (int i = 0; i < 4; i++) {
			pb->mix(out.data(), c.pitch, out.size());
			for (const AudioFrame &f : out) {
				ASSERT_LE(std::fabs(f.l), 1000 / 32767.0f);
			}
		}
	}
	// No valid loop plays once and stops.
	Ref<AudioStreamSample> s = counting_sample(100);
	s->set_loop_begin(80);
	s->set_loop_end(20);
	s->set_loop_mode(AudioStreamSample::LOOP_FORWARD);
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	pb->start(0);
	expect_frames(play_frames(pb, 101, 64), concat({ range(0, 99), { 0 } })); // then the guard frame
	EXPECT_FALSE(pb->is_playing());
}

TEST_F(SampleTest, PitchOrRateWithoutForwardStepIsSilent) {
	Ref<AudioStreamSample> s = counting_sample(100);
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	for (float pitch : { 0.0f, -1.0f, NAN, 1e-6f }) {
		pb->start(0.001f);
		std::vector<AudioFrame> out(64, AudioFrame(9, 9));
		pb->mix(out.data(), pitch, out.size());
		for (const AudioFrame &f : out) {
			ASSERT_EQ(f.l, 0.0f) << pitch;
		}
	}
	s->set_mix_rate(0);
	pb->start(0);
	AudioFrame out[4];
	pb->mix(out, 1.0, 4);
	EXPECT_EQ(out[3].l, 0.0f);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
}

TEST_F(SampleTest, SeekClampsAndAdpcmIgnoresIt) {
	Ref<AudioStreamSample> s = counting_sample(100);
	s->set_mix_rate(100);
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	pb->start(0.5);
	EXPECT_FLOAT_EQ(pb->get_playback_position(), 0.5f);
	pb->seek(-3);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	pb->seek(7);
	EXPECT_FLOAT_EQ(pb->get_playback_position(), 0.99f);

	Ref<AudioStreamSample> adpcm;
	adpcm.instance();
	adpcm->set_format(AudioStreamSample::FORMAT_IMA_ADPCM);
	adpcm->set_loop_mode(AudioStreamSample::LOOP_PING_PONG);
	adpcm->set_loop_begin(1);
	adpcm->set_loop_end(3);
	adpcm->set_data(bytes_of({ 0x97, 0x0f }));
	Ref<AudioStreamPlayback> ab = adpcm->instance_playback();
	ab->start(0.5);
	ab->seek(0.2);
	AudioFrame out[9];
	ab->mix(out, 1.0, 9);
	// From the beginning; ping-pong plays as a forward loop from the state
	// saved at the loop start.
	const int expected[] = { 11, 5, -20, -17, 5, -20, -17, 5, -20 };
	for (int i = 0; i < 9; i++) {
		EXPECT_FLOAT_EQ(out[i].l, expected[i] / 32767.0f) << i;
	}
}

TEST_F(SampleTest, DataIsReplacedAndFreed) {
	{
		Ref<AudioStreamSample> s = counting_sample(100);
		EXPECT_EQ(env.server->audio_data_get_total_memory_usage(), 200u + 32);
		PoolVector<uint8_t> data = s->get_data();
		ASSERT_EQ(data.size(), 200);
		EXPECT_EQ(data.read()[2], 10);
		Ref<AudioStreamPlayback> pb = s->instance_playback();
		pb->start(0);
		s->set_data(bytes_of({ 1, 2 }));
		EXPECT_EQ(env.server->audio_data_get_total_memory_usage(), 2u + 32);
		AudioFrame out[8];
		pb->mix(out, 1.0, 8); // past the new end: stops, reads nothing stale
		EXPECT_FALSE(pb->is_playing());
		s->set_data(PoolVector<uint8_t>());
		EXPECT_EQ(env.server->audio_data_get_total_memory_usage(), 0u);
		s->set_data(bytes_of({ 1, 2 }));
	}
	EXPECT_EQ(env.server->audio_data_get_total_memory_usage(), 0u);
}
