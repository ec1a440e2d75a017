#include "support/tls_test_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace {

// Runs a program with its arguments, output discarded; whether it exited 0.
bool run(const std::vector<std::string> &p_argv) {
	pid_t pid = fork();
	if (pid < 0) {
		return false;
	}
	if (pid == 0) {
		int null_fd = open("/dev/null", O_RDWR);
		dup2(null_fd, 0);
		dup2(null_fd, 1);
		dup2(null_fd, 2);
		std::vector<char *> argv;
		for (const std::string &a : p_argv) {
			argv.push_back(const_cast<char *>(a.c_str()));
		}
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	int status = 0;
	waitpid(pid, &status, 0);
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool make_key(const std::string &p_path) {
	return run({ "openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", p_path });
}

} // namespace

TlsTestCA::TlsTestCA(const std::string &p_name) {
	char templ[] = "/tmp/zelvo-tls-XXXXXX";
	if (!mkdtemp(templ)) {
		return;
	}
	dir = templ;
	cert = dir + "/ca.crt";
	std::string key = dir + "/ca.key";
	ok = make_key(key) && run({ "openssl", "req", "-x509", "-new", "-key", key, "-out", cert, "-subj", "/CN=" + p_name, "-days", "2", "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign" });
}

TlsTestCA::~TlsTestCA() {
	if (!dir.empty()) {
		run({ "rm", "-rf", dir });
	}
}

TlsTestCA::Leaf TlsTestCA::make_leaf(const std::string &p_name, const std::string &p_common_name, const std::string &p_san) {
	Leaf leaf;
	leaf.cert = dir + "/" + p_name + ".crt";
	leaf.key = dir + "/" + p_name + ".key";
	std::string csr = dir + "/" + p_name + ".csr";
	std::string ext = write_file(p_name + ".ext", p_san.empty() ? "basicConstraints=CA:FALSE\n" : "basicConstraints=CA:FALSE\nsubjectAltName=" + p_san + "\n");
	bool made = make_key(leaf.key) && run({ "openssl", "req", "-new", "-key", leaf.key, "-out", csr, "-subj", "/CN=" + p_common_name }) && run({ "openssl", "x509", "-req", "-in", csr, "-CA", cert, "-CAkey", dir + "/ca.key", "-CAcreateserial", "-out", leaf.cert, "-days", "2", "-extfile", ext });
	if (!made) {
		ok = false;
	}
	return leaf;
}

std::string TlsTestCA::write_file(const std::string &p_name, const std::string &p_text) {
	std::string path = dir + "/" + p_name;
	std::ofstream(path, std::ios::binary) << p_text;
	return path;
}

std::string TlsTestCA::read_file(const std::string &p_path) {
	std::ifstream in(p_path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

bool TlsTestServer::start(const TlsTestCA::Leaf &p_leaf, const std::vector<std::string> &p_args, int p_lifetime_seconds) {
	stop();
	int fds[2];
	if (pipe(fds) != 0) {
		return false;
	}
	std::vector<std::string> args = { "timeout", "-s", "KILL", std::to_string(p_lifetime_seconds), "openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", p_leaf.cert, "-key", p_leaf.key };
	args.insert(args.end(), p_args.begin(), p_args.end());
	// s_server's own mode reads standard input and stops at its end: serve
	// by itself instead (each line sent back reversed) unless a mode is given.
	bool has_mode = false;
	for (const std::string &a : p_args) {
		has_mode = has_mode || a == "-rev" || a == "-www" || a == "-WWW" || a == "-HTTP";
	}
	if (!has_mode) {
		args.push_back("-rev");
	}
	pid = fork();
	if (pid < 0) {
		close(fds[0]);
		close(fds[1]);
		return false;
	}
	if (pid == 0) {
		// Its own process group, so stop() reaches s_server under timeout.
		setpgid(0, 0);
		int null_fd = open("/dev/null", O_RDWR);
		dup2(null_fd, 0);
		dup2(fds[1], 1);
		dup2(null_fd, 2);
		close(fds[0]);
		std::vector<char *> argv;
		for (const std::string &a : args) {
			argv.push_back(const_cast<char *>(a.c_str()));
		}
		argv.push_back(nullptr);
		execvp(argv[0], argv.data());
		_exit(127);
	}
	setpgid(pid, pid);
	close(fds[1]);
	out_fd = fds[0];

	// "ACCEPT 127.0.0.1:<port>" once it listens.
	std::string line;
	auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
	while (std::chrono::steady_clock::now() < deadline) {
		pollfd pfd = { out_fd, POLLIN, 0 };
		if (poll(&pfd, 1, 100) <= 0) {
			continue;
		}
		char c;
		if (read(out_fd, &c, 1) != 1) {
			break;
		}
		if (c != '\n') {
			line += c;
			continue;
		}
		size_t colon = line.rfind(':');
		if (line.compare(0, 7, "ACCEPT ") == 0 && colon != std::string::npos) {
			port = atoi(line.c_str() + colon + 1);
			return port > 0;
		}
		line.clear();
	}
	stop();
	return false;
}

void TlsTestServer::stop() {
	if (pid > 0) {
		kill(-pid, SIGKILL);
		int status;
		waitpid(pid, &status, 0);
		pid = -1;
	}
	if (out_fd >= 0) {
		close(out_fd);
		out_fd = -1;
	}
	port = 0;
}
