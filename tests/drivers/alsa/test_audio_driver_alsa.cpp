#include "drivers/alsa/audio_driver_alsa.h"

#include "core/os/memory.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "support/error_capture.h"
#include "support/array_strings.h"
#include "support/polling.h"
#include "support/test_os.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// ALSA reads a configuration of ours alone: no sound card is needed.
class AlsaTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;
	std::string dir;

	void SetUp() override {
		settings = memnew(ProjectSettings);
		char tmpl[] = "/tmp/zelvo-alsa.XXXXXX";
		ASSERT_NE(mkdtemp(tmpl), nullptr);
		dir = tmpl;
	}
	void TearDown() override {
		unsetenv("ALSA_CONFIG_PATH");
		snd_config_update_free_global();
		std::string cmd = "rm -rf '" + dir + "'";
		(void)system(cmd.c_str());
		memdelete(settings);
	}

	void use_config(const std::string &p_text) {
		std::string path = dir + "/asound.conf";
		std::ofstream(path) << p_text;
		setenv("ALSA_CONFIG_PATH", path.c_str(), 1);
		snd_config_update_free_global();
	}

	// A null default, and a listed device that records what it plays.
	void use_null_config_with_device() {
		use_config("pcm.!default { type null }\n"
				   "pcm.plughwtest {\n"
				   "	type file\n"
				   "	slave.pcm { type null }\n"
				   "	file \"" +
				dir + "/played.raw\"\n"
					  "	format \"raw\"\n"
					  "	hint { show on description \"Test device\" }\n"
					  "}\n");
	}
};

// Drives the write loop with scripted results instead of a device.
class ScriptedAlsa : public AudioDriverALSA {
public:
	struct Call {
		long offset; // in samples from the block start
		snd_pcm_uframes_t count;
	};
	std::vector<snd_pcm_sframes_t> results;
	std::vector<Call> calls;
	std::vector<int> recovered;
	int recover_result = 0;
	const int16_t *block = nullptr;

	snd_pcm_sframes_t _pcm_writei(const int16_t *p_frames, snd_pcm_uframes_t p_count) override {
		calls.push_back({ p_frames - block, p_count });
		if (calls.size() > results.size()) {
			return p_count;
		}
		return results[calls.size() - 1];
	}
	int _pcm_recover(int p_error) override {
		recovered.push_back(p_error);
		return recover_result;
	}

	void write(snd_pcm_uframes_t p_frames) {
		std::vector<int16_t> data(p_frames * 2);
		block = data.data();
		_write_frames(data.data(), p_frames, 2);
	}
};

} // namespace

TEST_F(AlsaTest, NullDeviceOpensAtTheNegotiatedRate) {
	use_config("pcm.!default { type null }\n");
	settings->set_setting("audio/mix_rate", 48000);
	AudioDriverALSA driver;
	ErrorCapture capture;
	ASSERT_EQ(driver.init(), OK);
	EXPECT_STREQ(driver.get_name(), "ALSA");
	EXPECT_EQ(driver.get_mix_rate(), 48000);
	EXPECT_EQ(driver.get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
	EXPECT_EQ(to_strings(driver.get_device_list()), std::vector<std::string>{ "Default" });
	driver.start();
	std::this_thread::sleep_for(std::chrono::milliseconds(30));
	driver.finish();
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(AlsaTest, DeviceNameOpensOnlyItsPcmPart) {
	use_null_config_with_device();
	AudioDriverALSA driver;
	ASSERT_EQ(driver.init(), OK);
	EXPECT_EQ(to_strings(driver.get_device_list()), (std::vector<std::string>{ "Default", "plughwtest;Test device" }));

	std::string played = dir + "/played.raw";
	driver.set_device("plughwtest;Test device");
	EXPECT_TRUE(wait_for([&]() { return driver.get_device() == "plughwtest;Test device"; }));
	struct stat st;
	EXPECT_TRUE(wait_for([&]() { return stat(played.c_str(), &st) == 0 && st.st_size > 0; }));

	// A name no longer listed falls back before anything opens.
	driver.set_device("plughw:9,9;Gone");
	EXPECT_TRUE(wait_for([&]() { return driver.get_device() == "Default"; }));
	driver.finish();
}

TEST_F(AlsaTest, FailuresReturnCantOpen) {
	AudioDriverALSA driver;
	// Without a successful init these do nothing.
	driver.lock();
	driver.unlock();
	driver.finish();

	use_config("pcm.!default { type hw card 42 }\n");
	{
		ErrorCapture capture;
		EXPECT_EQ(driver.init(), ERR_CANT_OPEN);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' status < 0 ' is true. returned: ERR_CANT_OPEN" });
	}

	// Opens, but offers one channel only: configuration fails.
	use_config("pcm.!default {\n"
			   "	type multi\n"
			   "	slaves.a { pcm { type null } channels 1 }\n"
			   "	bindings.0 { slave a channel 0 }\n"
			   "}\n");
	ErrorCapture capture;
	testing::internal::CaptureStderr();
	EXPECT_EQ(driver.init(), ERR_CANT_OPEN);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(err.find("ALSA ERR: "), std::string::npos) << err;
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' status < 0 ' is true. returned: ERR_CANT_OPEN" });

	// The device opens, but no thread would play it.
	use_config("pcm.!default { type null }\n");
	auto saved = Thread::create_func;
	Thread::create_func = [](ThreadCreateCallback, void *, const Thread::Settings &) -> Thread * { return nullptr; };
	capture.clear();
	EXPECT_EQ(driver.init(), ERR_CANT_OPEN);
	Thread::create_func = saved;
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !thread ' is true. returned: ERR_CANT_OPEN" });
	driver.finish();
	EXPECT_EQ(driver.init(), OK);
	driver.finish();
}

// A machine without the card the configuration names: libasound explains
// why in its own lines, which only verbose mode shows; the driver's report
// is the same either way, and the previous library handler comes back.
TEST_F(AlsaTest, LibraryMessagesShowOnlyWhenVerbose) {
	use_config("pcm.!default { type hw card foo }\n");
	const snd_lib_error_handler_t before = snd_lib_error;
	for (bool verbose : { false, true }) {
		SCOPED_TRACE(verbose ? "verbose" : "quiet");
		TestOS::get()->set_verbose(verbose);
		AudioDriverALSA driver;
		ErrorCapture capture;
		testing::internal::CaptureStderr();
		EXPECT_EQ(driver.init(), ERR_CANT_OPEN);
		EXPECT_EQ(driver.get_device_list().size(), 1);
		std::string err = testing::internal::GetCapturedStderr();
		TestOS::get()->set_verbose(false);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' status < 0 ' is true. returned: ERR_CANT_OPEN" });
		if (verbose) {
			EXPECT_NE(err.find("ALSA lib confmisc.c:"), std::string::npos) << err;
			EXPECT_NE(err.find("Cannot get card index for foo\n"), std::string::npos) << err;
		} else {
			EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
		}
		EXPECT_EQ(snd_lib_error, before);
	}
}

TEST(AlsaWrite, PartialWritesResumeAndTryAgainWaits) {
	ScriptedAlsa driver;
	driver.results = { 100, -EAGAIN, -EPIPE, 200 };
	auto start = std::chrono::steady_clock::now();
	driver.write(512);
	auto elapsed = std::chrono::steady_clock::now() - start;

	ASSERT_EQ(driver.calls.size(), 5u);
	const long offsets[] = { 0, 200, 200, 200, 600 };
	const snd_pcm_uframes_t counts[] = { 512, 412, 412, 412, 212 };
	for (int i = 0; i < 5; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(driver.calls[i].offset, offsets[i]);
		EXPECT_EQ(driver.calls[i].count, counts[i]);
	}
	// Only the error that is not a try-again goes to recovery.
	EXPECT_EQ(driver.recovered, std::vector<int>{ -EPIPE });
	EXPECT_GE(elapsed, std::chrono::milliseconds(1));
}

TEST(AlsaWrite, UnrecoverableErrorStopsWriting) {
	ScriptedAlsa driver;
	driver.results = { 10, -EIO };
	driver.recover_result = -EIO;
	testing::internal::CaptureStderr();
	driver.write(512);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(driver.calls.size(), 2u);
	EXPECT_EQ(err, std::string("ALSA failed and can't recover: ") + snd_strerror(-EIO) + "\n");
}
