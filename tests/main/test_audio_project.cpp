// A project that plays a sound through the engine executable: the default
// bus layout is applied at start-up, a scene's AudioStreamPlayer plays a
// sample stream into a named bus on the mixing thread of whichever driver
// opens (the silent fallback when no device does), and "finished" ends it.

#include "support/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char *kLayout = R"([zv_resource type="AudioBusLayout" format=2]

[resource]
bus/0/name = "Master"
bus/0/solo = false
bus/0/mute = false
bus/0/bypass_fx = false
bus/0/volume_db = 0.0
bus/0/send = ""
bus/1/name = "Music"
bus/1/solo = false
bus/1/mute = false
bus/1/bypass_fx = false
bus/1/volume_db = -6.0
bus/1/send = "Master"
)";

const char *kScript = R"(extends Node

var waited = 0.0

func _ready():
	print("BUSES ", AudioServer.get_bus_count(), " ", AudioServer.get_bus_name(1), " ", AudioServer.get_bus_volume_db(1))
	var player = get_node("Player")
	print("BUS ", player.bus, " LENGTH ", player.stream.get_length())
	player.connect("finished", self, "_on_finished")
	player.play()
	print("PLAYING ", player.playing)

func _process(delta):
	waited += delta
	if waited > 20.0:
		print("TIMEOUT")
		get_tree().quit()

func _on_finished():
	print("FINISHED ", get_node("Player").playing)
	get_tree().quit()
)";

// 4410 bytes of an 8-bit ramp at 44100 Hz: a tenth of a second.
std::string scene_text() {
	std::ostringstream data;
	for (int i = 0; i < 4410; i++) {
		data << (i ? ", " : "") << ((i * 7) % 200);
	}
	return "[zv_scene load_steps=3 format=2]\n\n"
		   "[ext_resource path=\"res://main.zv\" type=\"Script\" id=1]\n\n"
		   "[sub_resource type=\"AudioStreamSample\" id=1]\n"
		   "data = PoolByteArray( " +
			data.str() + " )\nmix_rate = 44100\n\n"
						 "[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n\n"
						 "[node name=\"Player\" type=\"AudioStreamPlayer\" parent=\".\"]\n"
						 "stream = SubResource( 1 )\nbus = \"Music\"\n";
}

std::string read_file(const std::string &p_path) {
	std::ifstream f(p_path);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

} // namespace

class AudioProjectTest : public XvfbFixture {};

TEST_F(AudioProjectTest, PlayerSoundsIntoTheDefaultLayoutsBusAndFinishes) {
	char templ[] = "/tmp/zelvo_audio_project_XXXXXX";
	std::string path = mkdtemp(templ);
	std::ofstream(path + "/project.zelvo") << "config_version=3\n[application]\nconfig/name=\"audio\"\nrun/main_scene=\"res://main.tscn\"\n";
	std::ofstream(path + "/default_bus_layout.tres") << kLayout;
	std::ofstream(path + "/main.zv") << kScript;
	std::ofstream(path + "/main.tscn") << scene_text();

	const std::string out_path = path + "/.stdout";
	fflush(stdout);
	pid_t pid = fork();
	if (pid == 0) {
		int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		if (out < 0) {
			_exit(126);
		}
		dup2(out, 1);
		dup2(out, 2);
		// Mesa leaves allocations behind at exit that no suppression names.
		setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
		execl(ZELVO_BINARY, ZELVO_BINARY, "--path", path.c_str(), (char *)nullptr);
		_exit(127);
	}
	int status = 0;
	const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
	while (waitpid(pid, &status, WNOHANG) == 0) {
		if (std::chrono::steady_clock::now() > deadline) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			break;
		}
		std::this_thread::sleep_for(std::chrono::milliseconds(20));
	}
	std::string out = read_file(out_path);
	std::error_code ec;
	std::filesystem::remove_all(path, ec);

	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out;
	EXPECT_NE(out.find("BUSES 2 Music -6\n"), std::string::npos) << out;
	EXPECT_NE(out.find("BUS Music LENGTH 0.1\n"), std::string::npos) << out;
	EXPECT_NE(out.find("PLAYING True\n"), std::string::npos) << out;
	EXPECT_NE(out.find("FINISHED False\n"), std::string::npos) << out;
	EXPECT_EQ(out.find("TIMEOUT"), std::string::npos) << out;
}
