#include "scene/audio/audio_player.h"

#include "scene/resources/audio_stream_sample.h"
#include "scene/scene_fixture.h"
#include "support/audio_test_driver.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// 16-bit mono at 44100 Hz holding p_first for its first p_split frames and
// p_second after.
Ref<AudioStreamSample> two_level_sample(int p_frames, int p_split, float p_first, float p_second) {
	PoolVector<uint8_t> data;
	data.resize(p_frames * 2);
	PoolVector<uint8_t>::Write w = data.write();
	for (int n = 0; n < p_frames; n++) {
		int16_t v = int16_t(std::lround((n < p_split ? p_first : p_second) * 32767));
		w[n * 2] = uint8_t(v & 0xff);
		w[n * 2 + 1] = uint8_t((v >> 8) & 0xff);
	}
	w = PoolVector<uint8_t>::Write();
	Ref<AudioStreamSample> s;
	s.instance();
	s->set_format(AudioStreamSample::FORMAT_16_BITS);
	s->set_data(data);
	return s;
}

// A stream that can make no playback.
class BrokenStream : public AudioStream {
	ZVCLASS(BrokenStream, AudioStream);

public:
	Ref<AudioStreamPlayback> instance_playback() override { return Ref<AudioStreamPlayback>(); }
	String get_stream_name() const override { return ""; }
	float get_length() const override { return 0; }
};

class PlayerTest : public SceneTest {
protected:
	AudioServerEnvironment *audio = nullptr;
	AudioStreamPlayer *player = nullptr;
	AudioSignalCounter *finished = nullptr;

	void SetUp() override {
		SceneTest::SetUp();
		audio = new AudioServerEnvironment();
		// Players connect to the server when they are built.
		player = memnew(AudioStreamPlayer);
		finished = memnew(AudioSignalCounter);
		finished->watch(player, "finished");
		root->add_child(player);
	}
	void TearDown() override {
		memdelete(player);
		memdelete(finished);
		delete audio;
		SceneTest::TearDown();
	}
	// Pair 0 left of the last block, as a float. The 16-bit samples are
	// within 1.6e-5 of the levels asked for; tests allow 3e-5.
	double out(int p_frame, int p_pair = 0) const { return audio->driver.sample(p_frame, p_pair, 0) / 2147481600.0; }
};

} // namespace

TEST_F(PlayerTest, PlayWithoutStreamDoesNothing) {
	player->play();
	EXPECT_FALSE(player->is_playing());
	EXPECT_EQ(player->get_playback_position(), 0.0f);
	tree->idle(0.1);
	audio->driver.mix(1024);
	EXPECT_EQ(finished->count, 0);
	EXPECT_EQ(out(0), 0.0);
}

TEST_F(PlayerTest, VolumeChangeRampsOverOneBlock) {
	player->set_stream(two_level_sample(44100, 44100, 0.5f, 0));
	player->play();
	audio->driver.mix(1024);
	EXPECT_NEAR(out(0), 0.5, 3e-5);
	EXPECT_NEAR(out(1023), 0.5, 3e-5);

	player->set_volume_db(-6);
	audio->driver.mix(1024);
	const double g = 0.50118723;
	for (int k : { 0, 1, 512, 1023 }) {
		EXPECT_NEAR(out(k), 0.5 * (1 + k * (g - 1) / 1024), 3e-5) << k;
	}
	audio->driver.mix(1024);
	EXPECT_NEAR(out(0), 0.5 * g, 3e-5);
	EXPECT_NEAR(out(1023), 0.5 * g, 3e-5);
}

TEST_F(PlayerTest, RestartFadesTheOldSoundOutOverSixteenFrames) {
	player->set_stream(two_level_sample(3 * 44100, 2 * 44100, 0.1f, 0.3f));
	player->play();
	audio->driver.mix(1024);
	player->set_volume_db(-6); // no ramp after a start
	player->play(2.0);
	audio->driver.mix(1024);
	const double g = 0.50118723;
	for (int k = 0; k < 16; k++) {
		double fade = 0.1 * (1 + k * (0.0001 - 1) / 16);
		ASSERT_NEAR(out(k), fade + 0.3 * g, 3e-5) << k;
	}
	EXPECT_NEAR(out(16), 0.3 * g, 3e-5);
	EXPECT_NEAR(out(1023), 0.3 * g, 3e-5);
	EXPECT_NEAR(player->get_playback_position(), 2.0 + 1024 / 44100.0, 1e-4);
}

TEST_F(PlayerTest, FinishedFollowsTheEndButNotStop) {
	player->set_stream(two_level_sample(100, 100, 0.5f, 0));
	player->play();
	tree->idle(0.01);
	EXPECT_TRUE(player->is_playing());
	audio->driver.mix(1024);
	EXPECT_NEAR(out(99), 0.5, 3e-5);
	EXPECT_EQ(out(101), 0.0);
	tree->idle(0.01);
	EXPECT_EQ(finished->count, 1);
	EXPECT_FALSE(player->is_playing());
	tree->idle(0.01);
	EXPECT_EQ(finished->count, 1);

	player->play();
	player->stop();
	tree->idle(0.01);
	audio->driver.mix(1024);
	EXPECT_EQ(finished->count, 1);
	EXPECT_EQ(out(0), 0.0);

	// Losing the stream while sounding also ends with "finished".
	player->play();
	audio->driver.mix(64);
	player->set_stream(Ref<AudioStream>());
	EXPECT_FALSE(player->is_playing());
	tree->idle(0.01);
	EXPECT_EQ(finished->count, 2);
}

TEST_F(PlayerTest, BusNameAndItsHint) {
	player->set_stream(two_level_sample(44100, 44100, 0.25f, 0));
	player->set_bus("Music");
	EXPECT_EQ(String(player->get_bus()), "Master");
	player->play();
	audio->driver.mix(1024);
	EXPECT_NEAR(out(5), 0.25, 3e-5);

	audio->server->add_bus();
	audio->server->set_bus_name(1, "Music");
	audio->server->set_bus_volume_db(1, -200); // silent if the sound moved
	EXPECT_EQ(String(player->get_bus()), "Music");
	audio->driver.mix(1024);
	EXPECT_NEAR(out(5), 0, 1e-6);

	audio->server->set_bus_name(1, "New Bus");
	List<PropertyInfo> props;
	player->get_property_list(&props);
	for (List<PropertyInfo>::Element *E = props.front(); E; E = E->next()) {
		if (E->get().name == "bus") {
			EXPECT_EQ(E->get().hint, PROPERTY_HINT_ENUM);
			EXPECT_EQ(E->get().hint_string, "Master,New Bus");
		}
	}
}

TEST_F(PlayerTest, PitchAndStreamErrors) {
	ErrorCapture capture;
	player->set_pitch_scale(2);
	player->set_pitch_scale(0);
	player->set_pitch_scale(-1);
	player->set_pitch_scale(NAN);
	EXPECT_EQ(player->get_pitch_scale(), 2.0f);
	Ref<BrokenStream> broken;
	broken.instance();
	player->set_stream(broken);
	EXPECT_TRUE(player->get_stream().is_null());
	std::vector<std::string> expected(3, "Condition ' !(p_pitch_scale > 0) ' is true.");
	expected.push_back("Condition ' stream_playback.is_null() ' is true.");
	EXPECT_EQ(capture.texts(), expected);
}

TEST_F(PlayerTest, MixTargetsChoosePairs) {
	struct Case {
		AudioDriver::SpeakerMode mode;
		AudioStreamPlayer::MixTarget target;
		std::vector<bool> pairs;
	};
	const Case cases[] = {
		{ AudioDriver::SPEAKER_SURROUND_51, AudioStreamPlayer::MIX_TARGET_STEREO, { true, false, false } },
		{ AudioDriver::SPEAKER_SURROUND_51, AudioStreamPlayer::MIX_TARGET_SURROUND, { true, true, true } },
		{ AudioDriver::SPEAKER_SURROUND_51, AudioStreamPlayer::MIX_TARGET_CENTER, { false, true, false } },
		{ AudioDriver::SPEAKER_SURROUND_71, AudioStreamPlayer::MIX_TARGET_SURROUND, { true, true, true, true } },
		{ AudioDriver::SPEAKER_MODE_STEREO, AudioStreamPlayer::MIX_TARGET_CENTER, { true } },
	};
	player->set_stream(two_level_sample(44100, 44100, 0.25f, 0));
	for (const Case &c : cases) {
		SCOPED_TRACE(int(c.target));
		audio->driver.speaker_mode = c.mode;
		player->set_mix_target(c.target);
		player->play();
		audio->driver.mix(1024);
		ASSERT_EQ(int(c.pairs.size()), audio->driver.get_pair_count());
		for (size_t pair = 0; pair < c.pairs.size(); pair++) {
			EXPECT_NEAR(out(100, pair), c.pairs[pair] ? 0.25 : 0, 3e-5) << pair;
		}
	}
}
