#include "support/xvfb_fixture.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Long enough for a loaded machine; a healthy server is ready in well under a second.
const int READY_TIMEOUT_MS = 20000;
const int STOP_TIMEOUT_MS = 5000;
// Numbers tried from a base that depends on the process id; the server's
// own lock files settle races between programs that start together.
const int FIRST_DISPLAY = 100;
const int DISPLAY_SPAN = 9000;
const int DISPLAY_TRIES = 64;

bool wait_for_exit(pid_t p_pid, int p_timeout_ms) {
	for (int waited = 0; waited < p_timeout_ms; waited += 10) {
		pid_t r = waitpid(p_pid, nullptr, WNOHANG);
		if (r == p_pid || (r < 0 && errno == ECHILD)) {
			return true;
		}
		usleep(10000);
	}
	return false;
}

// Reads the display number the server writes once it accepts connections.
// -1 when the server exited first, -2 on time-out.
int read_ready_number(int p_fd) {
	std::string text;
	int waited = 0;
	while (waited < READY_TIMEOUT_MS) {
		struct pollfd pfd = { p_fd, POLLIN, 0 };
		int r = poll(&pfd, 1, 100);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r == 0) {
			waited += 100;
			continue;
		}
		char c;
		ssize_t n = read(p_fd, &c, 1);
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n <= 0) {
			return -1;
		}
		if (c == '\n') {
			return text.empty() ? -1 : atoi(text.c_str());
		}
		text += c;
	}
	return -2;
}

std::map<std::string, std::unique_ptr<XvfbServer>> &servers() {
	// Destroyed at exit, which stops every server still running.
	static std::map<std::string, std::unique_ptr<XvfbServer>> list;
	return list;
}

} // namespace

std::vector<std::string> XvfbOptions::arguments() const {
	std::vector<std::string> args = { "-nolisten", "tcp", "-noreset", "+extension", "GLX" };
	for (size_t i = 0; i < screens.size(); i++) {
		args.push_back("-screen");
		args.push_back(std::to_string(i));
		args.push_back(screens[i]);
	}
	if (xinerama) {
		args.push_back("+xinerama");
	}
	args.insert(args.end(), extra_args.begin(), extra_args.end());
	return args;
}

bool XvfbServer::is_available() {
	const char *path = getenv("PATH");
	std::string dirs = path ? path : "/usr/bin:/bin";
	size_t start = 0;
	while (start <= dirs.size()) {
		size_t end = dirs.find(':', start);
		if (end == std::string::npos) {
			end = dirs.size();
		}
		std::string dir = dirs.substr(start, end - start);
		std::string file = (dir.empty() ? std::string(".") : dir) + "/Xvfb";
		if (access(file.c_str(), X_OK) == 0) {
			return true;
		}
		start = end + 1;
	}
	return false;
}

bool XvfbServer::start(const XvfbOptions &p_options) {
	stop();
	int base = FIRST_DISPLAY + (int)(getpid() % (DISPLAY_SPAN / DISPLAY_TRIES)) * DISPLAY_TRIES;
	for (int i = 0; i < DISPLAY_TRIES; i++) {
		int r = _try_display(base + i, p_options);
		if (r != 0) {
			return r > 0;
		}
	}
	return false;
}

int XvfbServer::_try_display(int p_number, const XvfbOptions &p_options) {
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0) {
		return -1;
	}
	// Everything the child needs is built before fork: other threads may
	// hold the allocator's locks.
	std::string display = ":" + std::to_string(p_number);
	std::string fd_text = std::to_string(fds[1]);
	std::vector<std::string> args = { "Xvfb", display, "-displayfd", fd_text };
	std::vector<std::string> rest = p_options.arguments();
	args.insert(args.end(), rest.begin(), rest.end());
	std::vector<char *> argv;
	for (std::string &a : args) {
		argv.push_back(&a[0]);
	}
	argv.push_back(nullptr);
	pid_t parent = getpid();

	pid_t child = fork();
	if (child < 0) {
		close(fds[0]);
		close(fds[1]);
		return -1;
	}
	if (child == 0) {
		// The server must not outlive a test program that crashes.
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		if (getppid() != parent) {
			_exit(1);
		}
		int null_fd = open("/dev/null", O_RDWR);
		dup2(null_fd, 0);
		dup2(null_fd, 1);
		dup2(null_fd, 2);
		// The write end must survive exec; it was opened close-on-exec.
		fcntl(fds[1], F_SETFD, 0);
		execvp("Xvfb", argv.data());
		_exit(127);
	}
	close(fds[1]);
	int number = read_ready_number(fds[0]);
	close(fds[0]);
	if (number < 0) {
		kill(child, SIGKILL);
		wait_for_exit(child, STOP_TIMEOUT_MS);
		return number == -1 ? 0 : -1;
	}
	pid = child;
	display_name = ":" + std::to_string(number);
	return 1;
}

void XvfbServer::stop() {
	if (pid <= 0) {
		return;
	}
	kill(pid, SIGTERM);
	if (!wait_for_exit(pid, STOP_TIMEOUT_MS)) {
		kill(pid, SIGKILL);
		wait_for_exit(pid, STOP_TIMEOUT_MS);
	}
	pid = -1;
	display_name.clear();
}

// Mesa unloads its GL driver when the last display closes, so the leak
// checker could no longer name the module of allocations Mesa keeps for
// good. Pinning the driver keeps its name for the suppression list.
static void pin_gl_driver() {
	static bool pinned = false;
	if (pinned) {
		return;
	}
	pinned = true;
	for (const char *lib : { "libGLX_mesa.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so" }) {
		dlopen(lib, RTLD_LAZY | RTLD_NODELETE);
	}
}

void XvfbFixture::SetUp() {
	pin_gl_driver();
	if (!XvfbServer::is_available()) {
		GTEST_SKIP() << "Xvfb is not installed";
	}
	XvfbOptions opts = options();
	std::string key;
	for (const std::string &a : opts.arguments()) {
		key += a + " ";
	}
	std::unique_ptr<XvfbServer> &entry = servers()[key];
	if (!entry) {
		entry.reset(new XvfbServer);
	}
	if (!entry->is_running()) {
		ASSERT_TRUE(entry->start(opts)) << "Xvfb did not start with: " << key;
	}
	server = entry.get();

	const char *old = getenv("DISPLAY");
	had_display = old != nullptr;
	old_display = old ? old : "";
	setenv("DISPLAY", server->get_display_name().c_str(), 1);
}

void XvfbFixture::TearDown() {
	if (!server) {
		return;
	}
	if (had_display) {
		setenv("DISPLAY", old_display.c_str(), 1);
	} else {
		unsetenv("DISPLAY");
	}
	server = nullptr;
}
