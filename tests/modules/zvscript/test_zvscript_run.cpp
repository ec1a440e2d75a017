// The engine executable running a ZVScript main loop with "-s", as a user
// starts one from a project folder.

#include "drivers/unix/net_test_helpers.h"
#include "support/tls_test_server.h"
#include "support/xvfb_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct RunResult {
	int status = -1; // -1 when killed or crashed
	std::string out;
	std::string err;
};

std::string read_file(const std::string &p_path) {
	std::ifstream f(p_path);
	std::stringstream s;
	s << f.rdbuf();
	return s.str();
}

// A project folder with a settings file, removed afterwards.
class ScriptProject {
public:
	std::string path;

	ScriptProject() {
		char templ[] = "/tmp/zelvo_zvscript_run_XXXXXX";
		path = mkdtemp(templ);
		std::ofstream(path + "/project.zelvo") << "config_version=3\n[application]\nconfig/name=\"run\"\n";
	}
	~ScriptProject() {
		std::error_code ec;
		std::filesystem::remove_all(path, ec);
	}
	void write(const std::string &p_name, const std::string &p_text) const { std::ofstream(path + "/" + p_name) << p_text; }

	// Runs the engine in the folder; killed after a minute.
	RunResult run(const std::vector<std::string> &p_args) const {
		const std::string out_path = path + "/.stdout";
		const std::string err_path = path + "/.stderr";
		fflush(stdout);
		pid_t pid = fork();
		if (pid == 0) {
			int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
			if (out < 0 || err < 0) {
				_exit(126);
			}
			dup2(out, 1);
			dup2(err, 2);
			// Mesa unloads its driver at exit and leaves allocations behind that
			// no suppression can name.
			setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
			std::vector<char *> argv = { const_cast<char *>(ZELVO_BINARY) };
			for (const std::string &a : p_args) {
				argv.push_back(const_cast<char *>(a.c_str()));
			}
			argv.push_back(nullptr);
			execv(ZELVO_BINARY, argv.data());
			_exit(127);
		}
		RunResult result;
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
		result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		result.out = read_file(out_path);
		result.err = read_file(err_path);
		return result;
	}
};

bool contains(const std::string &p_text, const std::string &p_part) {
	return p_text.find(p_part) != std::string::npos;
}

} // namespace

class ZVScriptRunTest : public XvfbFixture {};

// _initialize prints, _iteration ends the loop on its third frame, and
// _finalize follows.
TEST_F(ZVScriptRunTest, MainLoopScriptRunsUntilIterationReturnsTrue) {
	ScriptProject project;
	project.write("t.zv",
			"extends MainLoop\n"
			"\n"
			"var frames = 0\n"
			"\n"
			"func _initialize():\n"
			"\tprint(\"hello from _initialize\")\n"
			"\n"
			"func _iteration(delta):\n"
			"\tframes += 1\n"
			"\treturn frames == 3\n"
			"\n"
			"func _finalize():\n"
			"\tprint(\"frames: \", frames)\n");
	RunResult r = project.run({ "--path", project.path, "-s", "t.zv" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "hello from _initialize\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "frames: 3\n")) << r.out;
	EXPECT_FALSE(contains(r.err, "SCRIPT ERROR")) << r.err;
}

TEST_F(ZVScriptRunTest, SyntaxErrorIsReportedAndTheProgramEndsCleanly) {
	ScriptProject project;
	project.write("t.zv", "extends MainLoop\nfunc _initialize(:\n\tpass\n");
	RunResult r = project.run({ "--path", project.path, "-s", "t.zv" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.err, "SCRIPT ERROR")) << r.err;
	EXPECT_TRUE(contains(r.err, "Parse Error: Expected identifier for argument.")) << r.err;
	EXPECT_TRUE(contains(r.err, "res://t.zv:2")) << r.err;
}

// An animation and a Bezier path saved as text resources, loaded and
// sampled by a script in the running engine.
TEST_F(ZVScriptRunTest, ScriptSamplesAnAnimationAndAPathLoadedFromFiles) {
	ScriptProject project;
	project.write("walk.tres",
			"[zv_resource type=\"Animation\" format=2]\n\n[resource]\n\n"
			"length = 2.0\nloop = true\n"
			"tracks/0/type = \"transform\"\ntracks/0/path = NodePath(\"Arm\")\ntracks/0/interp = 1\n"
			"tracks/0/loop_wrap = true\ntracks/0/imported = false\ntracks/0/enabled = true\n"
			"tracks/0/keys = PoolRealArray( 0, 1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 4, 2, 0, 0, 0, 0, 1, 3, 3, 3 )\n"
			"tracks/1/type = \"method\"\ntracks/1/path = NodePath(\".\")\ntracks/1/interp = 1\n"
			"tracks/1/loop_wrap = true\ntracks/1/imported = false\ntracks/1/enabled = true\n"
			"tracks/1/keys = {\n\"times\": PoolRealArray( 1.5, 0.5 ),\n\"transitions\": PoolRealArray( 1, 1 ),\n"
			"\"values\": [ { \"args\": [ 1 ], \"method\": \"late\" }, { \"args\": [  ], \"method\": \"early\" } ]\n}\n");
	project.write("path.tres",
			"[zv_resource type=\"Curve2D\" format=2]\n\n[resource]\n\n"
			"bake_interval = 5.0\n"
			"_data = {\n\"points\": PoolVector2Array( 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 6, 0, 0, 0, 0, 0, 6, 6 )\n}\n");
	project.write("t.zv",
			"extends MainLoop\n"
			"\n"
			"func _initialize():\n"
			"\tvar anim = load(\"res://walk.tres\")\n"
			"\tvar sample = anim.transform_track_interpolate(0, 0.5)\n"
			"\tprint(\"LOC \", sample[0].x, \" \", sample[0].y, \" \", sample[0].z)\n"
			"\tprint(\"SCALE \", sample[2].x)\n"
			"\tprint(\"WRAP \", anim.transform_track_interpolate(0, 1.5)[0].x)\n"
			"\tprint(\"FIRST \", anim.method_track_get_name(1, 0), \" KEYS \", anim.method_track_get_key_indices(1, 2.25, 1.9).size())\n"
			"\tvar path = load(\"res://path.tres\")\n"
			"\tprint(\"POINTS \", path.get_baked_points().size(), \" LENGTH \", int(path.get_baked_length() * 10))\n"
			"\n"
			"func _iteration(delta):\n"
			"\treturn true\n");
	RunResult r = project.run({ "--path", project.path, "-s", "t.zv" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "LOC 2 1 0\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "SCALE 2\n")) << r.out;
	// Halfway from the last key back to the first across the loop point.
	EXPECT_TRUE(contains(r.out, "WRAP 2\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "FIRST early KEYS 2\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "POINTS 4 LENGTH 111\n")) << r.out;
	EXPECT_FALSE(contains(r.err, "SCRIPT ERROR")) << r.err;
	EXPECT_FALSE(contains(r.err, "scene/resources/")) << r.err;
}

// A script uses the byte streams, a loopback connection, the resolver and a
// TLS stream; the project's certificate file is loaded at start-up.
TEST_F(ZVScriptRunTest, NetworkingClassesWorkInTheRunningEngine) {
	TlsTestCA ca;
	ASSERT_TRUE(ca.ok);
	ScriptProject project;
	project.write("project.zelvo", "config_version=3\n[application]\nconfig/name=\"run\"\n[network]\nssl/certificates=\"" + ca.cert + "\"\n");
	int port = net_test::free_port(SOCK_STREAM);
	project.write("t.zv",
			"extends MainLoop\n"
			"\n"
			"func _initialize():\n"
			"\tvar b = StreamPeerBuffer.new()\n"
			"\tb.set_big_endian(true)\n"
			"\tb.put_u32(1)\n"
			"\tprint(\"bytes: \", b.get_size(), \" \", b.get_data_array()[3])\n"
			"\tvar server = TCP_Server.new()\n"
			"\tprint(\"listen: \", server.listen(" +
					std::to_string(port) + ", \"127.0.0.1\"))\n"
										   "\tvar c = StreamPeerTCP.new()\n"
										   "\tprint(\"connect: \", c.connect_to_host(\"127.0.0.1\", " +
					std::to_string(port) + "))\n"
										   "\tprint(\"resolve: \", IP.resolve_hostname(\"127.0.0.1\"))\n"
										   "\tvar s = StreamPeerSSL.new()\n"
										   "\tprint(\"tls: \", s.get_status())\n"
										   "\n"
										   "func _iteration(delta):\n"
										   "\treturn true\n");
	RunResult r = project.run({ "--path", project.path, "-s", "t.zv" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "Loaded certs from '" + ca.cert + "':  1\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "bytes: 4 1\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "listen: 0\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "connect: 0\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "resolve: 127.0.0.1\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "tls: 0\n")) << r.out;
	EXPECT_FALSE(contains(r.err, "SCRIPT ERROR")) << r.err;
}
