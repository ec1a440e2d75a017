#include "servers/audio_server.h"

#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "servers/audio/audio_driver_dummy.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Empties the static registry between tests.
class TestRegistry : public AudioDriverManager {
public:
	static void reset() { driver_count = 0; }
};

// A driver whose init answers as told and that records what is called.
class FakeDriver : public AudioDriver {
public:
	std::string name;
	Error init_result = OK;
	std::vector<std::string> *calls = nullptr;
	bool started = false;
	bool finished = false;
	int locks = 0;

	const char *get_name() const override { return name.c_str(); }
	Error init() override {
		if (calls) {
			calls->push_back(name);
		}
		return init_result;
	}
	void start() override { started = true; }
	int get_mix_rate() const override { return 44100; }
	SpeakerMode get_speaker_mode() const override { return SPEAKER_MODE_STEREO; }
	void lock() override { locks++; }
	void unlock() override { locks--; }
	void finish() override { finished = true; }

	// One block handed to the server, as a driver thread does.
	void mix_block(int p_frames) {
		std::vector<int32_t> block(p_frames * 2);
		audio_server_process(p_frames, block.data());
	}
};

class AudioDriverManagerTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	FakeDriver drivers[3];
	std::vector<std::string> calls;

	void SetUp() override {
		settings = memnew(ProjectSettings);
		TestRegistry::reset();
		const char *names[] = { "A", "B", "C" };
		for (int i = 0; i < 3; i++) {
			drivers[i].name = names[i];
			drivers[i].calls = &calls;
		}
	}
	void TearDown() override {
		// The fallback may be running; stop it before the next test.
		AudioDriver *active = AudioDriver::get_singleton();
		if (active && std::string(active->get_name()) == "Dummy") {
			active->finish();
		}
		TestRegistry::reset();
		memdelete(settings);
	}
};

} // namespace

TEST(AudioDriver, BufferFramesAreTheNearestPowerOfTwo) {
	struct Case {
		unsigned int latency_ms, mix_rate, expected;
	};
	const Case cases[] = {
		{ 15, 44100, 512 }, // 661 desired
		{ 15, 48000, 512 }, // 720: 208 below, 304 above
		{ 16, 48000, 1024 }, // exactly 768: a tie goes up
		{ 10, 44100, 512 }, // 441
		{ 5, 44100, 256 }, // 220
		{ 1, 1000, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.latency_ms * c.mix_rate);
		EXPECT_EQ(AudioDriver::get_buffer_frames_for_latency(c.latency_ms, c.mix_rate), c.expected);
	}
}

TEST(AudioDriver, SpeakerModesFollowChannelCounts) {
	FakeDriver d;
	const int counts[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9 };
	const AudioDriver::SpeakerMode modes[] = {
		AudioDriver::SPEAKER_MODE_STEREO, AudioDriver::SPEAKER_MODE_STEREO, AudioDriver::SPEAKER_MODE_STEREO,
		AudioDriver::SPEAKER_SURROUND_31, AudioDriver::SPEAKER_MODE_STEREO, AudioDriver::SPEAKER_SURROUND_51,
		AudioDriver::SPEAKER_MODE_STEREO, AudioDriver::SPEAKER_SURROUND_71, AudioDriver::SPEAKER_MODE_STEREO
	};
	for (int i = 0; i < 9; i++) {
		SCOPED_TRACE(counts[i]);
		EXPECT_EQ(d.get_speaker_mode_by_total_channels(counts[i]), modes[i]);
	}
	EXPECT_EQ(d.get_total_channels_by_speaker_mode(AudioDriver::SPEAKER_SURROUND_31), 4);
	EXPECT_EQ(d.get_total_channels_by_speaker_mode(AudioDriver::SPEAKER_SURROUND_71), 8);

	ErrorCapture capture;
	EXPECT_EQ(d.get_total_channels_by_speaker_mode(AudioDriver::SpeakerMode(7)), 2);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Method/Function Failed, returning: 2" });
}

TEST(AudioDriver, MixTimeIsTheAudioHandedOver) {
	FakeDriver d;
	d.mix_block(441);
	d.mix_block(441);
	double mix_time = d.get_mix_time();
	EXPECT_GE(mix_time, 0.02);
	EXPECT_LT(mix_time, 0.02 + 0.5); // plus the moments since the last block
}

TEST_F(AudioDriverManagerTest, RegistryHoldsTenDrivers) {
	FakeDriver extra[11];
	for (int i = 0; i < 10; i++) {
		AudioDriverManager::add_driver(&extra[i]);
	}
	ErrorCapture capture;
	AudioDriverManager::add_driver(&extra[10]);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' driver_count >= MAX_DRIVERS ' is true." });
	EXPECT_EQ(AudioDriverManager::get_driver_count(), 10);
	EXPECT_EQ(AudioDriverManager::get_driver(9), &extra[9]);

	capture.clear();
	EXPECT_EQ(AudioDriverManager::get_driver(10), nullptr);
	EXPECT_EQ(capture.errors.size(), 1u);
}

TEST_F(AudioDriverManagerTest, InitializeTriesRequestedThenTableOrder) {
	struct Case {
		const char *fails; // names whose init fails
		int requested;
		std::vector<std::string> tried;
		const char *active;
	};
	const Case cases[] = {
		{ "", 1, { "B" }, "B" },
		{ "B", 1, { "B", "A" }, "A" },
		{ "AB", 1, { "B", "A", "C" }, "C" }, // B is not tried twice
		{ "", -1, { "A" }, "A" },
		{ "A", 3, { "A", "B" }, "B" }, // past the table counts as none
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.fails) + " requested " + std::to_string(c.requested));
		TestRegistry::reset();
		calls.clear();
		for (FakeDriver &d : drivers) {
			d.init_result = strchr(c.fails, d.name[0]) ? ERR_CANT_OPEN : OK;
			AudioDriverManager::add_driver(&d);
		}
		ErrorCapture capture;
		AudioDriverManager::initialize(c.requested);
		EXPECT_EQ(calls, c.tried);
		EXPECT_STREQ(AudioDriver::get_singleton()->get_name(), c.active);
		EXPECT_TRUE(capture.empty());
	}
}

TEST_F(AudioDriverManagerTest, AllFailingFallsBackToSilentDummy) {
	for (FakeDriver &d : drivers) {
		d.init_result = ERR_CANT_OPEN;
		AudioDriverManager::add_driver(&d);
	}
	ErrorCapture capture;
	AudioDriverManager::initialize(0);
	EXPECT_EQ(calls, (std::vector<std::string>{ "A", "B", "C" }));
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "AudioDriverManager: all drivers failed, falling back to dummy driver" });

	AudioDriverDummy *dummy = static_cast<AudioDriverDummy *>(AudioDriver::get_singleton());
	EXPECT_STREQ(dummy->get_name(), "Dummy");
	EXPECT_EQ(dummy->get_mix_rate(), 44100);
	EXPECT_EQ(dummy->get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
	EXPECT_EQ(dummy->get_buffer_frames(), 512u);
	dummy->finish();

	// When even the fallback cannot start its thread, nothing new is active.
	auto saved = Thread::create_func;
	Thread::create_func = [](ThreadCreateCallback, void *, const Thread::Settings &) -> Thread * { return nullptr; };
	capture.clear();
	AudioDriverManager::initialize(-1);
	Thread::create_func = saved;
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{ "Method/Function Failed, returning: ERR_CANT_CREATE",
									   "AudioDriverManager: dummy driver failed to init()" }));
	// Its lock is then a no-op, as before any init.
	dummy->lock();
	dummy->unlock();
}

TEST_F(AudioDriverManagerTest, ServerStartsTheActiveDriverAndStopsThemAll) {
	AudioDriverManager::add_driver(&drivers[0]);
	AudioDriverManager::add_driver(&drivers[1]);
	AudioDriverManager::initialize(1);

	AudioServer *server = memnew(AudioServer);
	EXPECT_EQ(AudioServer::get_singleton(), server);
	server->init();
	EXPECT_TRUE(drivers[1].started);
	EXPECT_FALSE(drivers[0].started);

	server->lock();
	EXPECT_EQ(drivers[1].locks, 1);
	server->unlock();
	EXPECT_EQ(drivers[1].locks, 0);

	server->finish();
	EXPECT_TRUE(drivers[0].finished);
	EXPECT_TRUE(drivers[1].finished);
	memdelete(server);
	EXPECT_EQ(AudioServer::get_singleton(), nullptr);

	// A driver that goes away leaves no active driver behind.
	{
		FakeDriver gone;
		gone.set_singleton();
	}
	EXPECT_EQ(AudioDriver::get_singleton(), nullptr);
}

TEST_F(AudioDriverManagerTest, ServerStopsTheDummyWhenItIsActive) {
	{
		ErrorCapture capture;
		AudioDriverManager::initialize(-1);
	}
	AudioServer *server = memnew(AudioServer);
	server->init();
	OS::get_singleton()->delay_usec(30000);
	server->finish();
	memdelete(server);

	// A fresh start frees the old block: a thread left running would write
	// into freed memory, which the sanitizer reports.
	ErrorCapture capture;
	AudioDriverManager::initialize(-1);
	AudioDriver::get_singleton()->start();
	OS::get_singleton()->delay_usec(30000);
}

// Stopping doesn't sit out the rest of the thread's pause between blocks:
// with blocks of about 1.5 s, a stop taking the pause would show.
TEST_F(AudioDriverManagerTest, DummyStopsWithoutWaitingOutItsBlock) {
	ProjectSettings::get_singleton()->set("audio/output_latency", 1500);
	{
		ErrorCapture capture;
		AudioDriverManager::initialize(-1);
	}
	AudioDriverDummy *dummy = static_cast<AudioDriverDummy *>(AudioDriver::get_singleton());
	ASSERT_EQ(dummy->get_buffer_frames(), 65536u);
	dummy->start();
	OS::get_singleton()->delay_usec(20000);
	auto begin = std::chrono::steady_clock::now();
	dummy->finish();
	EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::milliseconds(500));
}
