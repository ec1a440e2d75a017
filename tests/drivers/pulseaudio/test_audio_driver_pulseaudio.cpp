#include "drivers/pulseaudio/audio_driver_pulseaudio.h"

#include "core/os/memory.h"
#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/project_settings.h"
#include "drivers/alsa/audio_driver_alsa.h"
#include "support/error_capture.h"
#include "support/array_strings.h"
#include "support/polling.h"

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

bool has_text(const ErrorCapture &p_capture, const std::string &p_text) {
	for (const std::string &t : p_capture.texts()) {
		if (t == p_text) {
			return true;
		}
	}
	return false;
}

// Runs p_body in a forked child; true when it returned true there.
bool passes_in_child(const std::function<bool()> &p_body) {
	fflush(stdout);
	fflush(stderr);
	pid_t pid = fork();
	if (pid == 0) {
		_exit(p_body() ? 0 : 1);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A private PulseAudio daemon with null sinks: no system configuration,
// its own runtime folder and socket, anonymous clients, never spawned by
// the client library.
class PulseDaemon {
	pid_t pid = -1;
	std::string dir;

public:
	bool start() {
		char tmpl[] = "/tmp/zelvo-pulse.XXXXXX";
		if (!mkdtemp(tmpl)) {
			return false;
		}
		dir = tmpl;
		std::ofstream(dir + "/default.pa")
				<< "load-module module-null-sink sink_name=zv_stereo\n"
				<< "load-module module-null-sink sink_name=zv_mono channels=1\n"
				<< "load-module module-null-sink sink_name=zv_tri channels=3\n"
				<< "load-module module-null-sink sink_name=zv_nine channels=9\n"
				<< "set-default-sink zv_stereo\n"
				// Last, so the socket appears once the sinks exist.
				<< "load-module module-native-protocol-unix auth-anonymous=1 socket=" << dir << "/native\n";
		std::ofstream(dir + "/client.conf") << "autospawn = no\n";
		std::ofstream(dir + "/cookie") << std::string(256, '\0');

		pid = fork();
		if (pid == 0) {
			// Gone with the test, even when the test dies.
			prctl(PR_SET_PDEATHSIG, SIGKILL);
			setenv("HOME", dir.c_str(), 1);
			setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
			setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
			std::string script = dir + "/default.pa";
			execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no", "--exit-idle-time=-1",
					"--use-pid-file=no", "--realtime=no", "--high-priority=no", "--disable-shm=yes", "--log-level=0", (char *)nullptr);
			_exit(127);
		}
		if (pid < 0) {
			return false;
		}
		use();
		std::string socket = dir + "/native";
		struct stat st;
		return wait_for([&]() { return stat(socket.c_str(), &st) == 0 && is_running(); });
	}

	// Points the client library of this process at the daemon.
	void use() {
		setenv("PULSE_SERVER", ("unix:" + dir + "/native").c_str(), 1);
		setenv("PULSE_CLIENTCONFIG", (dir + "/client.conf").c_str(), 1);
		setenv("PULSE_COOKIE", (dir + "/cookie").c_str(), 1);
	}

	bool is_running() { return pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0; }

	void stop(int p_signal = SIGKILL) {
		if (pid > 0) {
			kill(pid, p_signal);
			waitpid(pid, nullptr, 0);
			pid = -1;
		}
		if (!dir.empty()) {
			std::string cmd = "rm -rf '" + dir + "'";
			(void)system(cmd.c_str());
			dir.clear();
		}
	}

	~PulseDaemon() { stop(); }
};

// Empties the static registry.
class TestRegistry : public AudioDriverManager {
public:
	static void reset() { driver_count = 0; }
};

// A settings store, and a client library pointed at no server.
class PulseAudioTest : public testing::Test {
protected:
	ProjectSettings *settings = nullptr;

	void SetUp() override {
		settings = memnew(ProjectSettings);
		setenv("PULSE_SERVER", "unix:/nonexistent/zelvo/native", 1);
		setenv("PULSE_CLIENTCONFIG", "/nonexistent/zelvo/client.conf", 1);
	}
	void TearDown() override { memdelete(settings); }
};

// The same with a running daemon; skipped when none can start here.
class PulseAudioServerTest : public PulseAudioTest {
protected:
	PulseDaemon daemon;
	AudioDriverPulseAudio driver;

	void SetUp() override {
		PulseAudioTest::SetUp();
		if (!daemon.start()) {
			GTEST_SKIP() << "no PulseAudio daemon could start here";
		}
	}
	void TearDown() override {
		driver.finish();
		daemon.stop();
		PulseAudioTest::TearDown();
	}

	void switch_to(const char *p_device, const char *p_expected) {
		driver.set_device(p_device);
		EXPECT_TRUE(wait_for([&]() { return driver.get_device() == p_expected; })) << p_device;
	}
};

} // namespace

TEST(PulseAudio, MixChannelsForSinkChannels) {
	const int expected[] = { 0, 2, 2, 4, 4, 6, 6, 8, 8, 0, 0 }; // for 0 to 10
	for (int n = 0; n <= 10; n++) {
		SCOPED_TRACE(n);
		EXPECT_EQ(AudioDriverPulseAudio::get_mix_channels_for_device(n), expected[n]);
	}
	EXPECT_EQ(AudioDriverPulseAudio::get_mix_channels_for_device(32), 0);
}

TEST(PulseAudio, ConvertTakesTopHalvesAndFoldsTheOddChannel) {
	// Stereo as it is: the top 16 bits, sign kept.
	const int32_t stereo_in[] = { 0x12345678, -0x10000, INT32_MIN, INT32_MAX };
	int16_t stereo_out[4];
	AudioDriverPulseAudio::convert_block(stereo_in, stereo_out, 2, 2, 2);
	EXPECT_EQ(stereo_out[0], 0x1234);
	EXPECT_EQ(stereo_out[1], -1);
	EXPECT_EQ(stereo_out[2], INT16_MIN);
	EXPECT_EQ(stereo_out[3], INT16_MAX);

	// Mono: (L/2 + R/2) >> 16; full scale must not overflow.
	const int32_t mono_in[] = { 0x40000000, 0x20000000, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MIN };
	int16_t mono_out[3];
	AudioDriverPulseAudio::convert_block(mono_in, mono_out, 3, 2, 1);
	EXPECT_EQ(mono_out[0], 0x3000);
	EXPECT_EQ(mono_out[1], INT16_MIN);
	EXPECT_EQ(mono_out[2], -1);

	// Three channels from four mixed: the third carries the mean of 3 and 4.
	const int32_t tri_in[] = { 0x10000, 0x20000, 0x40000000, 0x00000000 };
	int16_t tri_out[3];
	AudioDriverPulseAudio::convert_block(tri_in, tri_out, 1, 4, 3);
	EXPECT_EQ(tri_out[0], 1);
	EXPECT_EQ(tri_out[1], 2);
	EXPECT_EQ(tri_out[2], 0x2000);
}

TEST_F(PulseAudioTest, WithoutServerInitFailsAndLeavesNothingOpen) {
	AudioDriverPulseAudio driver;
	// Before init, and after a failed one, these do nothing.
	driver.lock();
	driver.unlock();
	driver.finish();

	ErrorCapture capture;
	EXPECT_EQ(driver.init(), ERR_CANT_OPEN);
	EXPECT_TRUE(capture.errors.empty());
	driver.lock();
	driver.unlock();
	driver.finish();
	EXPECT_EQ(to_strings(driver.get_device_list()), std::vector<std::string>{ "Default" });
}

TEST_F(PulseAudioTest, FailedMainLoopOrContextReportsExactly) {
	// The client library records this process as its owner here; in a
	// forked child it then refuses to make contexts.
	AudioDriverPulseAudio driver;
	EXPECT_EQ(driver.init(), ERR_CANT_OPEN);

	EXPECT_TRUE(passes_in_child([&]() {
		ErrorCapture capture;
		return driver.init() == ERR_CANT_OPEN &&
				capture.texts() == std::vector<std::string>{ "Condition ' pa_ctx == __null ' is true. returned: ERR_CANT_OPEN" };
	}));

	// Without a free descriptor the main loop has no wake-up pipe.
	EXPECT_TRUE(passes_in_child([&]() {
		struct rlimit limit;
		getrlimit(RLIMIT_NOFILE, &limit);
		limit.rlim_cur = 64;
		setrlimit(RLIMIT_NOFILE, &limit);
		{
			// One report first: the sanitizer's type checks of the report
			// path are then cached and need no descriptor of their own.
			ErrorCapture warm_up;
			ERR_PRINT("warm-up");
		}
		while (open("/dev/null", O_RDONLY) >= 0) {
		}
		ErrorCapture capture;
		return driver.init() == ERR_CANT_OPEN &&
				capture.texts() == std::vector<std::string>{ "Condition ' pa_ml == __null ' is true. returned: ERR_CANT_OPEN" };
	}));
}

TEST_F(PulseAudioTest, ManagerFallsBackToAlsaThenDummy) {
	// ALSA sees a configuration whose default device cannot open.
	char tmpl[] = "/tmp/zelvo-alsa.XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	std::string conf = std::string(tmpl) + "/asound.conf";
	std::ofstream(conf) << "pcm.!default { type hw card 42 }\n";
	setenv("ALSA_CONFIG_PATH", conf.c_str(), 1);
	snd_config_update_free_global();

	AudioDriverPulseAudio pulse;
	AudioDriverALSA alsa;
	TestRegistry::reset();
	AudioDriverManager::add_driver(&pulse);
	AudioDriverManager::add_driver(&alsa);

	ErrorCapture capture;
	AudioDriverManager::initialize(0);
	EXPECT_EQ(capture.texts(), (std::vector<std::string>{
									   "Condition ' status < 0 ' is true. returned: ERR_CANT_OPEN",
									   "AudioDriverManager: all drivers failed, falling back to dummy driver" }));
	EXPECT_STREQ(AudioDriver::get_singleton()->get_name(), "Dummy");
	AudioDriver::get_singleton()->finish();
	TestRegistry::reset();

	unsetenv("ALSA_CONFIG_PATH");
	snd_config_update_free_global();
	unlink(conf.c_str());
	rmdir(tmpl);
}

TEST_F(PulseAudioServerTest, OpensTheDefaultSinkAndListsSinks) {
	// Without a mixing thread nothing would play: refused, all released.
	auto saved = Thread::create_func;
	Thread::create_func = [](ThreadCreateCallback, void *, const Thread::Settings &) -> Thread * { return nullptr; };
	{
		ErrorCapture capture;
		EXPECT_EQ(driver.init(), ERR_CANT_OPEN);
		EXPECT_EQ(capture.texts(), std::vector<std::string>{ "Condition ' !thread ' is true. returned: ERR_CANT_OPEN" });
	}
	Thread::create_func = saved;

	ErrorCapture capture;
	ASSERT_EQ(driver.init(), OK);
	EXPECT_STREQ(driver.get_name(), "PulseAudio");
	EXPECT_EQ(driver.get_mix_rate(), 44100);
	EXPECT_EQ(driver.get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
	EXPECT_EQ(driver.get_device(), "Default");
	EXPECT_EQ(to_strings(driver.get_device_list()), (std::vector<std::string>{ "Default", "zv_stereo", "zv_mono", "zv_tri", "zv_nine" }));

	driver.start();
	// The stream comes up and is fed; the latency is then measured once.
	EXPECT_TRUE(wait_for([&]() { return driver.get_latency() > 0; }));
	float latency = driver.get_latency();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));
	EXPECT_EQ(driver.get_latency(), latency);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(PulseAudioServerTest, StreamThatCannotOpenFailsInit) {
	// No stream takes this rate: refused, with everything released.
	settings->set_setting("audio/mix_rate", 10000000);
	{
		ErrorCapture capture;
		EXPECT_EQ(driver.init(), ERR_CANT_OPEN);
		EXPECT_EQ(capture.texts(), (std::vector<std::string>{ std::string("PulseAudio: pa_stream_new error: ") + pa_strerror(PA_ERR_INVALID),
										   "Method/Function Failed, returning: ERR_CANT_OPEN" }));
	}
	driver.lock();
	driver.unlock();

	settings->set_setting("audio/mix_rate", 48000);
	ASSERT_EQ(driver.init(), OK);
	EXPECT_EQ(driver.get_mix_rate(), 48000);
}

TEST_F(PulseAudioServerTest, SwitchesSinksByChannelRules) {
	ASSERT_EQ(driver.init(), OK);
	driver.start();

	// One channel: stereo is mixed and folded.
	switch_to("zv_mono", "zv_mono");
	EXPECT_EQ(driver.get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);

	// Three channels: four are mixed.
	switch_to("zv_tri", "zv_tri");
	EXPECT_EQ(driver.get_speaker_mode(), AudioDriver::SPEAKER_SURROUND_31);

	// Nine: warned about and opened as stereo.
	ErrorCapture capture;
	switch_to("zv_nine", "zv_nine");
	EXPECT_EQ(driver.get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
	EXPECT_EQ(capture.texts(), std::vector<std::string>{ "PulseAudio: Unsupported number of channels: 9" });

	// Unknown names, however long, end on the default sink.
	capture.clear();
	switch_to("nope", "Default");
	switch_to("zv_tri", "zv_tri");
	switch_to(std::string(2000, 'x').c_str(), "Default");
	EXPECT_EQ(driver.get_speaker_mode(), AudioDriver::SPEAKER_MODE_STEREO);
	EXPECT_TRUE(capture.errors.empty());
}

TEST_F(PulseAudioServerTest, ServerLossEndsTheThreadAndTheWaits) {
	ASSERT_EQ(driver.init(), OK);
	driver.start();
	std::this_thread::sleep_for(std::chrono::milliseconds(50));

	ErrorCapture capture;
	daemon.stop(SIGKILL);
	EXPECT_TRUE(wait_for([&]() { return has_text(capture, "PulseAudio: connection to the server lost"); }));

	// Answered at once, with the default alone.
	EXPECT_EQ(to_strings(driver.get_device_list()), std::vector<std::string>{ "Default" });
	driver.finish();
	int lost = 0;
	for (const std::string &t : capture.texts()) {
		lost += t == "PulseAudio: connection to the server lost";
	}
	EXPECT_EQ(lost, 1);
}
