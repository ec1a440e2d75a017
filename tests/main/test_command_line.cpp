// The first pass over the command line, run in-process through Main::setup
// in a child, and the same messages through the executable.

#include "main/main_fixture.h"
#include "support/xvfb_fixture.h"

#include "core/engine.h"
#include "core/os/os.h"
#include "core/print_string.h"
#include "core/script_debugger.h"
#include "core/version.h"

#include <gtest/gtest.h>

#include <thread>
#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string setup_log(const std::vector<std::string> &p_args) {
	return run_in_child([&]() {
		run_setup(p_args);
		List<String> args = OS::get_singleton()->get_cmdline_args();
		for (const List<String>::Element *E = args.front(); E; E = E->next()) {
			fake_log_line("arg '" + std::string(E->get().utf8().get_data()) + "'");
		}
	});
}

} // namespace

TEST(MainCommandLine, BadOptionsPrintTheirMessageAndStop) {
	struct Case {
		std::vector<std::string> args;
		std::string message;
	};
	const Case cases[] = {
		{ { "--resolution", "1280" }, "out: Invalid resolution '1280', it should be e.g. '1280x720'.\n" },
		{ { "--resolution", "1280x" }, "out: Invalid resolution '1280x', width and height must be above 0.\n" },
		{ { "--resolution", "0x720" }, "out: Invalid resolution '0x720', width and height must be above 0.\n" },
		{ { "--resolution" }, "out: Missing resolution argument, aborting.\n" },
		{ { "--position", "80" }, "out: Invalid position '80', it should be e.g. '80,128'.\n" },
		// X11 holds 16-bit sizes and positions; beyond them the server ends the program.
		{ { "--resolution", "40000x40000" }, "out: Invalid resolution '40000x40000', width and height must be at most 32767.\n" },
		{ { "--resolution", "1280x32768" }, "out: Invalid resolution '1280x32768', width and height must be at most 32767.\n" },
		{ { "--position", "32768,0" }, "out: Invalid position '32768,0', x and y must be between -32768 and 32767.\n" },
		{ { "--position", "0,-32769" }, "out: Invalid position '0,-32769', x and y must be between -32768 and 32767.\n" },
		{ { "-v", "--frame-delay" }, "out: Missing frame delay argument, aborting.\n" },
		{ { "--remote-debug", "127.0.0.1" }, "out: Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		// A port outside 1-65535 would be truncated into another port.
		{ { "--remote-debug", "127.0.0.1:70000" }, "out: Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		{ { "--remote-debug", "127.0.0.1:0" }, "out: Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		// The frame loop divides by the rate.
		{ { "--fixed-fps", "0" }, "out: Invalid fixed-fps '0', it should be above 0.\n" },
		{ { "--fixed-fps", "-1" }, "out: Invalid fixed-fps '-1', it should be above 0.\n" },
		{ { "--fixed-fps" }, "out: Missing fixed-fps argument, aborting.\n" },
		{ { "--remote-fs-password" }, "out: Missing remote filesystem password, aborting.\n" },
		{ { "-b" }, "out: Missing list of breakpoints, aborting.\n" },
		// Not an option error, but the same way out.
		{ { "--main-pack", "/nonexistent.pck" }, "out: Error: Could not load game path '.'.\n" },
	};
	for (const Case &c : cases) {
		std::vector<std::string> args = { "zelvo" };
		args.insert(args.end(), c.args.begin(), c.args.end());
		SCOPED_TRACE(c.message);
		std::string log = setup_log(args);
		EXPECT_TRUE(contains(log, c.message)) << log;
		EXPECT_TRUE(contains(log, "setup 31\n")) << log;
		EXPECT_FALSE(contains(log, "initialize")) << log;
	}
}

TEST(MainCommandLine, VersionPrintsOnlyTheVersionLine) {
	std::string log = setup_log({ "zelvo", "--version" });
	EXPECT_EQ(log, "out: " VERSION_FULL_BUILD "\nsetup 31\nexit\n");
}

TEST(MainCommandLine, HelpListsEveryOptionAtColumn36) {
	std::string log = setup_log({ "zelvo", "--help" });
	EXPECT_TRUE(contains(log, "out:   -b, --breakpoints                Breakpoint list as source::line comma-separated pairs, no spaces (use %20 instead).\n")) << log;
	EXPECT_TRUE(contains(log, "out: Usage: zelvo [options] [path to scene or 'project.zelvo' file]\n"));
	EXPECT_TRUE(contains(log, "out:   --audio-driver <driver>          Audio driver ('FirstAudio', 'SecondAudio').\n"));
	EXPECT_TRUE(contains(log, "setup 31\n"));
	for (const char *hidden : { "/?", "--allow_focus_steal_pid", "--test", "--no-docbase" }) {
		EXPECT_FALSE(contains(log, hidden)) << hidden;
	}
	// Every option line: two spaces, the option, the description at column 36.
	int option_lines = 0;
	size_t pos = 0;
	while ((pos = log.find("out:   -", pos)) != std::string::npos) {
		std::string line = log.substr(pos + 5, log.find('\n', pos) - pos - 5);
		EXPECT_EQ(line[34], ' ') << line;
		EXPECT_NE(line[35], ' ') << line;
		option_lines++;
		pos++;
	}
	EXPECT_EQ(option_lines, 35);
}

TEST(MainCommandLine, ArgumentsAreDecodedBeforeParsing) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	// A value option takes the next argument even when it looks like one.
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path(), "my%20scene.tscn", "\x01-x\x1f", "--time-scale", "-2", "--no-docbase" });
		fake_log_line("time scale " + std::to_string(Engine::get_singleton()->get_time_scale()));
		List<String> args = OS::get_singleton()->get_cmdline_args();
		for (const List<String>::Element *E = args.front(); E; E = E->next()) {
			fake_log_line("arg '" + std::string(E->get().utf8().get_data()) + "'");
		}
	});
	EXPECT_TRUE(contains(log, "setup 0\ntime scale -2.000000\n")) << log;
	EXPECT_TRUE(contains(log, "arg 'my scene.tscn'\narg '-x'\narg '--no-docbase'\n")) << log;
}

TEST(MainCommandLine, MissingMainSceneStopsUnlessArgumentsAreKept) {
	TempProject project("");
	std::string log = setup_log({ "zelvo", "--path", project.get_path() });
	EXPECT_TRUE(contains(log, "out: Error: Can't run project: no main scene defined.\nsetup 31\n")) << log;

	log = setup_log({ "zelvo", "--path", project.get_path(), "-s" });
	EXPECT_TRUE(contains(log, "setup 0\narg '-s'\n")) << log;
}

TEST(MainCommandLine, EmptyFolderWithoutArgumentsHasNoMainScene) {
	TempProject empty("-");
	std::string log = run_in_child([&]() {
		OS::get_singleton()->set_cwd(String::utf8(empty.get_path().c_str()));
		run_setup({ "zelvo" });
	});
	EXPECT_TRUE(contains(log, "out: Error: Can't run project: no main scene defined.\nsetup 31\n")) << log;
}

TEST(MainCommandLine, ProjectFileArgumentSelectsItsFolder) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	std::string log = setup_log({ "zelvo", project.get_path() + "/project.zelvo" });
	EXPECT_TRUE(contains(log, "setup 0\nexit\n")) << log;

	// Without a folder part it names the working directory.
	log = run_in_child([&]() {
		OS::get_singleton()->set_cwd(String::utf8(project.get_path().c_str()));
		run_setup({ "zelvo", "project.zelvo" });
		fake_log_line(std::to_string(OS::get_singleton()->get_cmdline_args().size()) + " kept");
	});
	EXPECT_TRUE(contains(log, "setup 0\n0 kept\n")) << log;

	// A bare folder is kept for the main loop as a scene path; it names the
	// project only after "--path" with an empty value.
	TempProject empty("-");
	auto kept_from_empty_folder = [&](const std::vector<std::string> &p_args) {
		return run_in_child([&]() {
			OS::get_singleton()->set_cwd(String::utf8(empty.get_path().c_str()));
			run_setup(p_args);
			fake_log_line(std::to_string(OS::get_singleton()->get_cmdline_args().size()) + " kept");
		});
	};
	log = kept_from_empty_folder({ "zelvo", project.get_path() });
	EXPECT_TRUE(contains(log, "setup 0\n1 kept\n")) << log;
	log = kept_from_empty_folder({ "zelvo", "--path", "", project.get_path() });
	EXPECT_TRUE(contains(log, "setup 0\n0 kept\n")) << log;
}

TEST(MainCommandLine, UnknownAudioDriverAlertsAndUsesTheFirst) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path(), "--audio-driver", "Foo" }, true);
	});
	EXPECT_TRUE(contains(log, "alert Invalid Audio Driver: Foo / ALERT!\ninitialize 1024x600 resizable audio 0\n")) << log;

	log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path(), "--audio-driver", "SecondAudio" }, true);
	});
	EXPECT_FALSE(contains(log, "alert")) << log;
	EXPECT_TRUE(contains(log, "audio 1\n")) << log;
}

TEST(MainCommandLine, RemoteFsPasswordLeavesNoTrace) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	std::string log = setup_log({ "zelvo", "--path", project.get_path(), "--remote-fs-password", "s3cret", "--remote-fs", "::1:70000" });
	EXPECT_TRUE(contains(log, "argv 4 now ''\n")) << log;
	EXPECT_FALSE(contains(log, "s3cret")) << log;
	// The address splits at its last ":"; a port outside 1-65535 fails like
	// a refused connection.
	EXPECT_TRUE(contains(log, "err: Could not connect to remotefs: ::1:70000.\n")) << log;
	EXPECT_TRUE(contains(log, "setup 31\n")) << log;
}

TEST(MainCommandLine, ResolutionAndWindowSettingsReachTheVideoMode) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n[display]\nwindow/size/width=800\nwindow/size/height=500\nwindow/size/test_width=640\nwindow/size/test_height=0\nwindow/size/resizable=false\n");
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path() }, true);
	});
	EXPECT_TRUE(contains(log, "initialize 800x500 audio 0\n")) << log;

	log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path(), "--resolution", "320x200x9", "-m" }, true);
	});
	EXPECT_TRUE(contains(log, "initialize 320x200 maximized audio 0\n")) << log;

	log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path(), "--resolution", "32767x32767", "--position", "-32768,32767" }, true);
	});
	EXPECT_TRUE(contains(log, "initialize 32767x32767 audio 0\n")) << log;
}

TEST(MainCommandLine, NonPositivePhysicsRateIsReportedAndReplaced) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n[physics]\ncommon/physics_fps=0\n");
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path() });
		fake_log_line("ips " + std::to_string(Engine::get_singleton()->get_iterations_per_second()));
	});
	EXPECT_TRUE(contains(log, "error Invalid value of 'physics/common/physics_fps' (0), it must be above 0; using 60.\n")) << log;
	EXPECT_TRUE(contains(log, "ips 60\n")) << log;
}

TEST(MainCommandLine, SwitchesAndTheirSettingsMeet) {
	struct Case {
		std::string settings;
		std::vector<std::string> args;
		std::string expected;
	};
	const Case cases[] = {
		{ "", { "--render-thread", "separate" }, "thread 2" },
		// An unknown word is consumed and the setting decides.
		{ "[rendering]\nthreads/thread_model=0\n", { "--render-thread", "fast" }, "thread 0" },
		// Outside 0-2 the OS keeps its own mode.
		{ "[rendering]\nthreads/thread_model=5\n", {}, "thread 1" },
		// A frame delay of 0 is the same as none.
		{ "run/frame_delay_msec=7\n", { "--frame-delay", "0" }, "delay 7 sleep 8000" },
		{ "run/frame_delay_msec=7\n", { "--frame-delay", "3" }, "delay 3 sleep 8000" },
		// Negative sleeps are none at all.
		{ "", { "--frame-delay", "-5" }, "delay 0 sleep 8000" },
		{ "run/frame_delay_msec=-7\nrun/low_processor_mode_sleep_usec=-1\n", {}, "delay 0 sleep 0" },
		{ "[debug]\nsettings/stdout/verbose_stdout=false\n", { "-v" }, "verbose 1" },
		// Quiet silences lines; errors stay unless the project silences them.
		{ "", { "--quiet" }, "lines 0 errors 1" },
		{ "run/disable_stdout=true\nrun/disable_stderr=true\n", {}, "lines 0 errors 0" },
		{ "[display]\nwindow/handheld/orientation=\"sensor\"\n", {}, "orientation 6" },
		{ "[display]\nwindow/handheld/orientation=\"upside\"\n", {}, "orientation 0" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.expected);
		TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n" + c.settings);
		std::string log = run_in_child([&]() {
			std::vector<std::string> args = { "zelvo", "--path", project.get_path() };
			args.insert(args.end(), c.args.begin(), c.args.end());
			run_setup(args);
			bool lines = _print_line_enabled;
			bool errors = _print_error_enabled;
			_print_line_enabled = true;
			_print_error_enabled = true;
			OS *os = OS::get_singleton();
			fake_log_line("thread " + std::to_string(os->get_render_thread_mode()));
			fake_log_line("delay " + std::to_string(Engine::get_singleton()->get_frame_delay()) + " sleep " + std::to_string(os->get_low_processor_usage_mode_sleep_usec()));
			fake_log_line("verbose " + std::to_string(os->is_stdout_verbose()));
			fake_log_line("orientation " + std::to_string(int(os->get_screen_orientation())));
			fake_log_line(std::string("lines ") + (lines ? "1" : "0") + " errors " + (errors ? "1" : "0"));
		});
		EXPECT_TRUE(contains(log, "setup 0\n")) << log;
		EXPECT_TRUE(contains(log, c.expected + "\n")) << log;
	}
}

TEST(MainCommandLine, BreakpointsReachTheDebuggerMalformedOnesAreSkipped) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	std::string log = run_in_child([&]() {
		run_setup({ "zelvo", "--path", project.get_path(), "-d", "-b", "res://a.zvs:12,nocolon,c:\\x.zvs:3" });
		ScriptDebugger *sd = ScriptDebugger::get_singleton();
		fake_log_line(sd && sd->is_breakpoint(12, "res://a.zvs") ? "a:12 set" : "a:12 missing");
		fake_log_line(sd && sd->is_breakpoint(3, "c:\\x.zvs") ? "x:3 set" : "x:3 missing");
	});
	EXPECT_TRUE(contains(log, "error Invalid breakpoint: 'nocolon', expected file:line format.\n")) << log;
	EXPECT_TRUE(contains(log, "setup 0\na:12 set\nx:3 set\n")) << log;
}

namespace {

// A loopback listener on a free port; connections wait in its backlog.
class LoopbackListener {
	int fd = -1;

public:
	int port = 0;

	explicit LoopbackListener(bool p_ipv6, int p_port = 0) {
		fd = socket(p_ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
		sockaddr_storage addr = {};
		socklen_t len;
		if (p_ipv6) {
			sockaddr_in6 *a6 = reinterpret_cast<sockaddr_in6 *>(&addr);
			a6->sin6_family = AF_INET6;
			a6->sin6_addr = in6addr_loopback;
			a6->sin6_port = htons(p_port);
			len = sizeof(sockaddr_in6);
		} else {
			sockaddr_in *a4 = reinterpret_cast<sockaddr_in *>(&addr);
			a4->sin_family = AF_INET;
			a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			a4->sin_port = htons(p_port);
			len = sizeof(sockaddr_in);
		}
		if (fd < 0 || bind(fd, reinterpret_cast<sockaddr *>(&addr), len) != 0 || listen(fd, 4) != 0) {
			return;
		}
		getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len);
		port = ntohs(p_ipv6 ? reinterpret_cast<sockaddr_in6 *>(&addr)->sin6_port : reinterpret_cast<sockaddr_in *>(&addr)->sin_port);
	}
	~LoopbackListener() {
		if (fd >= 0) {
			close(fd);
		}
	}
	// The next connection, or -1 when none comes within p_timeout_ms.
	int accept_one(int p_timeout_ms) {
		pollfd pfd = { fd, POLLIN, 0 };
		return poll(&pfd, 1, p_timeout_ms) == 1 ? accept(fd, nullptr, nullptr) : -1;
	}
};

bool read_full(int p_fd, void *r_buffer, size_t p_size) {
	uint8_t *to = static_cast<uint8_t *>(r_buffer);
	while (p_size > 0) {
		ssize_t n = read(p_fd, to, p_size);
		if (n <= 0) {
			return false;
		}
		to += n;
		p_size -= size_t(n);
	}
	return true;
}

} // namespace

TEST(MainCommandLine, RemoteDebugConnectsOrRunsWithoutADebugger) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	auto debugger_after = [&](const std::string &p_address, bool p_real_sleeps) {
		return run_in_child([&]() {
			FakeOS::get()->real_sleeps = p_real_sleeps;
			FakeOS::get()->log_sleeps = false;
			run_setup({ "zelvo", "--path", project.get_path(), "--remote-debug", p_address, "--allow_focus_steal_pid", "42" });
			ScriptDebugger *sd = ScriptDebugger::get_singleton();
			fake_log_line(sd ? (sd->is_remote() ? "remote debugger" : "local debugger") : "no debugger");
		});
	};

	// An IPv6 host splits from its port at the last ":".
	LoopbackListener ipv6(true);
	if (ipv6.port) {
		std::string log = debugger_after("::1:" + std::to_string(ipv6.port), true);
		EXPECT_TRUE(contains(log, "setup 0\nremote debugger\n")) << log;
	}
	LoopbackListener ipv4(false);
	ASSERT_NE(ipv4.port, 0);
	std::string log = debugger_after("127.0.0.1:" + std::to_string(ipv4.port), true);
	EXPECT_TRUE(contains(log, "setup 0\nremote debugger\n")) << log;

	// Nobody listens: the game runs without a debugger.
	int closed_port = 0;
	{
		LoopbackListener gone(false);
		closed_port = gone.port;
	}
	log = debugger_after("127.0.0.1:" + std::to_string(closed_port), false);
	EXPECT_TRUE(contains(log, "out: Remote Debugger: Unable to connect\nsetup 0\nno debugger\n")) << log;
}

TEST(MainCommandLine, RemoteFsGetsThePasswordThoughArgvNoLongerHoldsIt) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n");
	LoopbackListener server(false);
	ASSERT_NE(server.port, 0);
	// The file server's greeting: the password as a length and its bytes,
	// answered with 0 for "accepted".
	std::string received;
	std::thread serve([&]() {
		int c = server.accept_one(10000);
		if (c < 0) {
			return;
		}
		uint8_t len[4];
		if (read_full(c, len, 4)) {
			received.resize(len[0] | len[1] << 8 | len[2] << 16 | uint32_t(len[3]) << 24);
			read_full(c, &received[0], received.size());
			const uint8_t accepted[4] = { 0, 0, 0, 0 };
			ssize_t written = write(c, accepted, 4);
			(void)written;
		}
		char rest;
		while (read(c, &rest, 1) > 0) {
		}
		close(c);
	});
	std::string log = setup_log({ "zelvo", "--path", project.get_path(), "--remote-fs", "127.0.0.1:" + std::to_string(server.port), "--remote-fs-password", "s3cret" });
	serve.join();
	EXPECT_EQ(received, "s3cret");
	EXPECT_TRUE(contains(log, "setup 0\nargv 6 now ''\n")) << log;
	EXPECT_FALSE(contains(log, "s3cret")) << log;

	// Nobody listens on a closed port; without a port the address means 6010.
	int closed_port = 0;
	{
		LoopbackListener gone(false);
		closed_port = gone.port;
	}
	log = setup_log({ "zelvo", "--path", project.get_path(), "--remote-fs", "127.0.0.1:" + std::to_string(closed_port) });
	EXPECT_TRUE(contains(log, "err: Could not connect to remotefs: 127.0.0.1:" + std::to_string(closed_port) + ".\nsetup 31\n")) << log;
	if (LoopbackListener(false, 6010).port == 6010) {
		log = setup_log({ "zelvo", "--path", project.get_path(), "--remote-fs", "127.0.0.1" });
		EXPECT_TRUE(contains(log, "err: Could not connect to remotefs: 127.0.0.1:6010.\nsetup 31\n")) << log;
	}
}

// --- Through the executable ---

namespace {

struct ExecResult {
	int status = -1;
	std::string out;
	std::string err;
};

std::string read_file(const std::string &p_path) {
	std::ifstream f(p_path);
	return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Runs the engine with p_args and the variables of p_env set; xmessage,
// which alerts run, is a shim on PATH that appends its arguments to
// p_alert_log.
ExecResult run_zelvo(const std::vector<std::string> &p_args, const std::string &p_alert_log = "/dev/null",
		const std::vector<std::pair<std::string, std::string>> &p_env = {}) {
	TempProject shim_dir("-");
	const std::string err_path = shim_dir.get_path() + "/stderr";
	const std::string shim = shim_dir.get_path() + "/xmessage";
	std::ofstream(shim) << "#!/bin/sh\necho \"$@\" >> '" << p_alert_log << "'\n";
	chmod(shim.c_str(), 0755);
	const std::string path = shim_dir.get_path() + ":" + (getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin");

	int fds[2];
	if (pipe(fds) != 0) {
		return ExecResult();
	}
	fflush(stdout);
	pid_t pid = fork();
	if (pid == 0) {
		dup2(fds[1], 1);
		close(fds[0]);
		close(fds[1]);
		if (freopen(err_path.c_str(), "w", stderr) == nullptr) {
			_exit(126);
		}
		setenv("PATH", path.c_str(), 1);
		for (const std::pair<std::string, std::string> &v : p_env) {
			setenv(v.first.c_str(), v.second.c_str(), 1);
		}
		if (getenv("DISPLAY")) {
			// Mesa unloads its GL driver at exit, leaving allocations it keeps
			// for good with no module to suppress them by; the in-process
			// display tests pin the driver and keep the leak check.
			std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
			setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);
		}
		std::vector<char *> argv = { const_cast<char *>(ZELVO_BINARY) };
		for (const std::string &a : p_args) {
			argv.push_back(const_cast<char *>(a.c_str()));
		}
		argv.push_back(nullptr);
		execv(ZELVO_BINARY, argv.data());
		_exit(127);
	}
	close(fds[1]);
	ExecResult result;
	char buffer[4096];
	ssize_t n;
	while ((n = read(fds[0], buffer, sizeof(buffer))) > 0) {
		result.out.append(buffer, n);
	}
	close(fds[0]);
	int status = 0;
	waitpid(pid, &status, 0);
	result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	result.err = read_file(err_path);
	return result;
}

} // namespace

TEST(ZelvoExecutable, OptionErrorsExitWith255) {
	struct Case {
		std::vector<std::string> args;
		std::string out;
	};
	const Case cases[] = {
		{ { "--resolution", "1280" }, "Invalid resolution '1280', it should be e.g. '1280x720'.\n" },
		{ { "--position", "80" }, "Invalid position '80', it should be e.g. '80,128'.\n" },
		{ { "--resolution", "40000x40000" }, "Invalid resolution '40000x40000', width and height must be at most 32767.\n" },
		{ { "--frame-delay" }, "Missing frame delay argument, aborting.\n" },
		{ { "--remote-debug", "127.0.0.1" }, "Invalid debug host address, it should be of the form <host/IP>:<port>.\n" },
		{ { "--version" }, VERSION_FULL_BUILD "\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.out);
		ExecResult r = run_zelvo(c.args);
		EXPECT_EQ(r.status, 255);
		EXPECT_EQ(r.out, c.out);
	}
	ExecResult help = run_zelvo({ "--help" });
	EXPECT_EQ(help.status, 255);
	EXPECT_TRUE(contains(help.out, "\n  -b, --breakpoints                Breakpoint list as source::line comma-separated pairs, no spaces (use %20 instead).\n")) << help.out;
}

class ZelvoExecutableOnDisplay : public XvfbFixture {};

TEST_F(ZelvoExecutableOnDisplay, RunsAMainLoopProjectForOneFrame) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"MainLoop\"\n");
	ExecResult r = run_zelvo({ "--path", project.get_path(), "-q" });
	EXPECT_EQ(r.status, 0) << r.out;

	r = run_zelvo({ project.get_path() + "/project.zelvo", "-q" });
	EXPECT_EQ(r.status, 0) << r.out;
}

// The default locale of containers and minimal systems names no language,
// and probing sound hardware leaves libasound's own lines out: neither
// reaches standard error.
TEST_F(ZelvoExecutableOnDisplay, DefaultLocaleAndSoundProbesStartQuietly) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"MainLoop\"\n");
	for (const char *lang : { "C.UTF-8", "C", "POSIX" }) {
		SCOPED_TRACE(lang);
		ExecResult r = run_zelvo({ "--path", project.get_path(), "-q" }, "/dev/null", { { "LANG", lang } });
		EXPECT_EQ(r.status, 0) << r.out;
		EXPECT_FALSE(contains(r.err, "Invalid locale")) << r.err;
		EXPECT_FALSE(contains(r.err, "ALSA lib")) << r.err;
	}
}

// A window size from the settings that X11 cannot hold is brought into
// its range with a warning instead of ending the program with BadValue.
TEST_F(ZelvoExecutableOnDisplay, WindowSizeSettingsOutsideX11AreClamped) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"MainLoop\"\n[display]\nwindow/size/width=-5\nwindow/size/height=0\n");
	ExecResult r = run_zelvo({ "--path", project.get_path(), "-q" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.err, "Window size -5x0 is outside what X11 can hold, using 1x1.")) << r.err;
	EXPECT_FALSE(contains(r.err, "X Error")) << r.err;
}

// The default main loop is a scene tree, whose root viewport lives on the
// visual server over the GLES3 back end: it runs with the project's stretch
// settings and quits cleanly.
TEST_F(ZelvoExecutableOnDisplay, SceneTreeProjectRunsAndEndsCleanly) {
	TempProject project("[application]\nrun/main_scene=\"res://main.tscn\"\n[display]\nwindow/size/width=320\nwindow/size/height=200\nwindow/stretch/mode=\"2d\"\nwindow/stretch/aspect=\"keep\"\n");
	ExecResult r = run_zelvo({ "--path", project.get_path(), "-q" });
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_FALSE(contains(r.err, "Can't run the main loop")) << r.err;
	EXPECT_FALSE(contains(r.err, "runtime error")) << r.err;
}

TEST_F(ZelvoExecutableOnDisplay, UnusableMainLoopTypeEndsCleanly) {
	TempProject alerts("-");
	const std::string alert_log = alerts.get_path() + "/alerts";
	TempProject nope("[application]\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"Nope\"\n");
	ExecResult r = run_zelvo({ "--path", nope.get_path(), "-q", "--audio-driver", "Foo" }, alert_log);
	EXPECT_EQ(r.status, 0) << r.out;
	std::string alerted = read_file(alert_log);
	EXPECT_TRUE(contains(alerted, "Invalid Audio Driver: Foo")) << alerted;
	EXPECT_TRUE(contains(alerted, "Error: MainLoop type doesn't exist: Nope")) << alerted;

	TempProject not_a_loop("[application]\nrun/main_scene=\"res://main.tscn\"\nrun/main_loop_type=\"Reference\"\n");
	r = run_zelvo({ "--path", not_a_loop.get_path(), "-q" });
	EXPECT_EQ(r.status, 0) << r.out;
}

// A script run as the main loop reaches the physics query and result
// classes; with no physics engine built in, start-up says so and goes on.
TEST_F(ZelvoExecutableOnDisplay, ScriptsReachThePhysicsQueryClasses) {
	TempProject project("[application]\nrun/main_loop_type=\"MainLoop\"\n");
	std::ofstream(project.get_path() + "/probe.zv") << "extends MainLoop\n\n"
														"func _initialize():\n"
														"\tvar p = Physics2DShapeQueryParameters.new()\n"
														"\tp.exclude = [RID(), RID()]\n"
														"\tprint(\"PARAMS2D \", p.collision_layer, \" \", p.motion, \" \", p.exclude.size())\n"
														"\tprint(\"PARAMS3D \", PhysicsShapeQueryParameters.new().collision_mask)\n"
														"\tvar r = Physics2DTestMotionResult.new()\n"
														"\tprint(\"MOTION \", r.collider_id, \" \", r.collider)\n"
														"\tprint(\"ENGINE \", ProjectSettings.get_setting(\"physics/3d/physics_engine\"))\n";
	ExecResult r = run_zelvo({ "--path", project.get_path(), "-s", "res://probe.zv", "-q" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "PARAMS2D 2147483647 (0, 0) 1\n")) << r.out << r.err;
	EXPECT_TRUE(contains(r.out, "PARAMS3D 2147483647\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "MOTION 0 [Object:null]\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "ENGINE DEFAULT\n")) << r.out;
	EXPECT_TRUE(contains(r.err, "Condition ' !physics_server ' is true.")) << r.err;
}

// A project whose script loads a shader file and a stored spatial material
// and runs a shader material over the shader.
TEST_F(ZelvoExecutableOnDisplay, ProjectLoadsShadersAndMaterials) {
	TempProject project("[application]\nrun/main_scene=\"res://materials.tscn\"\n");
	const std::string dir = project.get_path();
	std::ofstream(dir + "/materials.tscn") << "[zv_scene load_steps=2 format=2]\n\n[ext_resource path=\"res://materials.zv\" type=\"Script\" id=1]\n\n"
											  "[node name=\"Main\" type=\"Node\"]\nscript = ExtResource( 1 )\n";
	std::ofstream(dir + "/tint.shader", std::ios::binary) << "\xEF\xBB\xBFshader_type canvas_item;\nuniform vec4 tint : hint_color;\nvoid fragment() {\n\tCOLOR = tint;\n}\n";
	std::ofstream(dir + "/spatial.tres") << "[zv_resource type=\"SpatialMaterial\" format=2]\n\n[resource]\nflags_unshaded = true\n"
											"albedo_color = Color( 1, 0.5, 0, 1 )\nparams_cull_mode = 2\nparticles_anim_loop = true\n";
	std::ofstream(dir + "/materials.zv") << "extends Node\n\n"
											"func _ready():\n"
											"\tvar shader = load(\"res://tint.shader\")\n"
											"\tprint(\"MODE \", shader.get_mode())\n"
											"\tvar material = ShaderMaterial.new()\n"
											"\tmaterial.shader = shader\n"
											"\tprint(\"SAME \", material.shader == shader)\n"
											"\tvar spatial = load(\"res://spatial.tres\")\n"
											"\tprint(\"SPATIAL \", spatial.flags_unshaded, \" \", spatial.params_cull_mode, \" \", spatial.get_particles_anim_loop())\n"
											"\tprint(\"ALBEDO \", spatial.albedo_color.g)\n"
											"\tget_tree().quit()\n";
	ExecResult r = run_zelvo({ "--path", dir, "-q" }); // one frame at most
	EXPECT_EQ(r.status, 0) << r.out << r.err;
	EXPECT_TRUE(contains(r.out, "MODE 1\n")) << r.out << r.err;
	EXPECT_TRUE(contains(r.out, "SAME True\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "SPATIAL True 2 1\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "ALBEDO 0.5\n")) << r.out;
}

// A script makes collision shapes of both dimensions and loads one saved as
// text; with no physics engine built in they keep their values all the same.
TEST_F(ZelvoExecutableOnDisplay, ScriptsMakeAndLoadCollisionShapes) {
	TempProject project("[application]\nrun/main_loop_type=\"MainLoop\"\n");
	std::ofstream(project.get_path() + "/circle.tres") << "[zv_resource type=\"CircleShape2D\" format=2]\n\n[resource]\nradius = 4.5\ncustom_solver_bias = 0.25\n";
	std::ofstream(project.get_path() + "/probe.zv") << "extends MainLoop\n\n"
														"func _initialize():\n"
														"\tvar c = load(\"res://circle.tres\")\n"
														"\tprint(\"LOADED \", c.get_class(), \" \", c.radius, \" \", c.custom_solver_bias)\n"
														"\tvar p = ConvexPolygonShape2D.new()\n"
														"\tp.set_point_cloud(PoolVector2Array([Vector2(0, 0), Vector2(10, 0), Vector2(10, 10), Vector2(5, 5)]))\n"
														"\tprint(\"HULL \", p.points.size())\n"
														"\tvar k = CapsuleShape.new()\n"
														"\tk.height = 2\n"
														"\tprint(\"CAPSULE \", k.radius, \" \", k.height, \" \", BoxShape.new().extents)\n";
	ExecResult r = run_zelvo({ "--path", project.get_path(), "-s", "res://probe.zv", "-q" });
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(contains(r.out, "LOADED CircleShape2D 4.5 0.25\n")) << r.out << r.err;
	EXPECT_TRUE(contains(r.out, "HULL 4\n")) << r.out;
	EXPECT_TRUE(contains(r.out, "CAPSULE 1 2 (1, 1, 1)\n")) << r.out;
	EXPECT_FALSE(contains(r.err, "runtime error")) << r.err;
}
