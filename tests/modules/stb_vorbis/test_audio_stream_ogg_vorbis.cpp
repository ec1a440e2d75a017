#include "modules/stb_vorbis/audio_stream_ogg_vorbis.h"

#include "core/class_db.h"
#include "modules/stb_vorbis/register_types.h"
#include "support/audio_test_driver.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

std::vector<uint8_t> read_clip(const char *p_name) {
	std::ifstream f(std::string(ZELVO_TEST_DATA_DIR) + "/audio/" + p_name, std::ios::binary);
	return std::vector<uint8_t>(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

PoolVector<uint8_t> pool_of(const std::vector<uint8_t> &p_bytes) {
	PoolVector<uint8_t> pv;
	pv.resize(p_bytes.size());
	PoolVector<uint8_t>::Write w = pv.write();
	for (size_t i = 0; i < p_bytes.size(); i++) {
		w[i] = p_bytes[i];
	}
	return pv;
}

Ref<AudioStreamOGGVorbis> stream_of(const char *p_name) {
	Ref<AudioStreamOGGVorbis> s;
	s.instance();
	s->set_data(pool_of(read_clip(p_name)));
	return s;
}

struct OggTest : testing::Test {
	AudioServerEnvironment env;
};

} // namespace

TEST_F(OggTest, NewStreamAndRefusedData) {
	Ref<AudioStreamOGGVorbis> s;
	s.instance();
	EXPECT_EQ(s->get_stream_name(), "");
	EXPECT_EQ(s->get_length(), 0.0f);
	EXPECT_EQ(s->get_base_extension(), "oggstr");
	{
		ErrorCapture capture;
		EXPECT_TRUE(s->instance_playback().is_null());
		s->set_data(pool_of({ 'n', 'o', 't', ' ', 'o', 'g', 'g' }));
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{
										   "Condition ' data == __null ' is true. returned: ovs",
										   "Condition ' ogg_stream == __null ' is true.",
								   }));
	}
	std::vector<uint8_t> clip = read_clip("sine_441hz_mono_1s.ogg");
	ASSERT_GT(clip.size(), 1000u);
	s->set_data(pool_of(clip));
	EXPECT_NEAR(s->get_length(), 1.0, 1e-3);
	ErrorCapture capture;
	s->set_data(pool_of({ 1, 2, 3 }));
	EXPECT_EQ(capture.errors.size(), 1u);
	EXPECT_NEAR(s->get_length(), 1.0, 1e-3);
	EXPECT_EQ(s->get_data().size(), int(clip.size()));
}

TEST_F(OggTest, MonoPlaysOnBothChannelsAndEnds) {
	Ref<AudioStreamOGGVorbis> s = stream_of("sine_441hz_mono_1s.ogg");
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	ASSERT_TRUE(pb.is_valid());
	pb->start(0);
	std::vector<AudioFrame> out(46 * 1024);
	for (int i = 0; i < 46; i++) {
		pb->mix(out.data() + i * 1024, 1.0, 1024);
	}
	EXPECT_FALSE(pb->is_playing());
	double peak = 0;
	for (int n = 0; n < 46 * 1024; n++) {
		ASSERT_EQ(out[n].l, out[n].r) << n;
		peak = std::max(peak, double(std::fabs(out[n].l)));
		// 44100 frames, two frames late.
		if (n >= 44102) {
			ASSERT_EQ(out[n].l, 0.0f) << n;
		}
	}
	EXPECT_NEAR(peak, 0.5, 0.05);
}

TEST_F(OggTest, LoopingCountsWrapsAndStaysMonoAcrossThem) {
	Ref<AudioStreamOGGVorbis> s = stream_of("sine_441hz_mono_1s.ogg");
	s->set_loop(true);
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	pb->start(0);
	std::vector<AudioFrame> out(1000);
	for (int i = 0; i < 110; i++) { // 2.5 s
		pb->mix(out.data(), 1.0, out.size());
		for (const AudioFrame &f : out) {
			ASSERT_EQ(f.l, f.r);
		}
	}
	EXPECT_TRUE(pb->is_playing());
	EXPECT_EQ(pb->get_loop_count(), 2);
	// A 441 Hz sine fills whole periods: no gap at the wrap.
	double rms = 0;
	for (const AudioFrame &f : out) {
		rms += f.l * f.l;
	}
	EXPECT_NEAR(std::sqrt(rms / out.size()), 0.5 / std::sqrt(2.0), 0.03);

	// A loop offset past the end restarts at 0.
	s->set_loop_offset(5);
	pb->start(0.5);
	for (int i = 0; i < 50; i++) {
		pb->mix(out.data(), 1.0, out.size());
	}
	EXPECT_EQ(pb->get_loop_count(), 1);
	// 0.5 s + 50000 frames wraps once, to 0; the decoder is a block ahead.
	EXPECT_NEAR(pb->get_playback_position(), 0.5 + 50000 / 44100.0 - 1 + 256 / 44100.0, 0.01);
}

TEST_F(OggTest, SeekRules) {
	Ref<AudioStreamOGGVorbis> s = stream_of("sine_441hz_mono_1s.ogg");
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	pb->seek(0.5); // inactive: nothing
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	pb->start(0.25);
	// The decoder runs one block of 256 frames ahead of what is heard.
	EXPECT_NEAR(pb->get_playback_position(), 0.25 + 256 / 44100.0, 1e-4);
	pb->seek(3);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	pb->seek(-2);
	EXPECT_EQ(pb->get_playback_position(), 0.0f);
	pb->seek(0.75);
	EXPECT_NEAR(pb->get_playback_position(), 0.75, 1e-4);
}

TEST_F(OggTest, StereoAtItsOwnRateAndDataReplacedUnderAPlayback) {
	Ref<AudioStreamOGGVorbis> s = stream_of("tones_stereo_22050hz.ogg");
	EXPECT_NEAR(s->get_length(), 0.25, 1e-3);
	Ref<AudioStreamPlayback> pb = s->instance_playback();
	pb->start(0);
	// Old playbacks finish on the old bytes.
	s->set_data(pool_of(read_clip("sine_441hz_mono_1s.ogg")));
	std::vector<AudioFrame> out(1024);
	double diff = 0;
	int blocks = 0;
	while (pb->is_playing() && blocks < 100) {
		pb->mix(out.data(), 1.0, out.size());
		for (const AudioFrame &f : out) {
			diff = std::max(diff, double(std::fabs(f.l - f.r)));
		}
		blocks++;
	}
	// 5512 frames at half the mix rate: 11025 output frames, and the source
	// stops up to a block of 256 source frames before they are heard.
	EXPECT_GE(blocks, 10);
	EXPECT_LE(blocks, 11);
	EXPECT_GT(diff, 0.1);
	pb.unref();
	s.unref();
	EXPECT_EQ(env.server->audio_data_get_total_memory_usage(), 0u);
}

TEST_F(OggTest, TruncatedLoopingFilesEnd) {
	std::vector<uint8_t> clip = read_clip("sine_441hz_mono_1s.ogg");
	for (size_t cut : { clip.size() / 2, clip.size() - 40, size_t(4000), size_t(3700) }) {
		SCOPED_TRACE(cut);
		Ref<AudioStreamOGGVorbis> s;
		s.instance();
		ErrorCapture capture;
		s->set_data(pool_of(std::vector<uint8_t>(clip.begin(), clip.begin() + cut)));
		s->set_loop(true);
		Ref<AudioStreamPlayback> pb = s->instance_playback();
		if (pb.is_null()) {
			continue;
		}
		pb->start(0);
		std::vector<AudioFrame> out(4096);
		for (int i = 0; i < 40; i++) {
			pb->mix(out.data(), 1.0, out.size());
		}
	}
}

TEST(OggModule, RegistersTheClassAndItsExtension) {
	register_stb_vorbis_types();
	EXPECT_TRUE(ClassDB::can_instance("AudioStreamOGGVorbis"));
	List<String> extensions;
	ClassDB::get_extensions_for_type("AudioStreamOGGVorbis", &extensions);
	bool found = false;
	for (List<String>::Element *E = extensions.front(); E; E = E->next()) {
		found = found || E->get() == "oggstr";
	}
	EXPECT_TRUE(found);
	unregister_stb_vorbis_types();
}
