#include "drivers/unix/os_unix.h"

#include "core/os/file_access.h"
#include "core/project_settings.h"
#include "drivers/unix/dir_access_unix.h"
#include "drivers/unix/file_access_unix.h"
#include "drivers/unix/ip_unix.h"
#include "drivers/unix/mutex_posix.h"
#include "drivers/unix/packet_peer_udp_posix.h"
#include "drivers/unix/rw_lock_posix.h"
#include "drivers/unix/semaphore_posix.h"
#include "drivers/unix/stream_peer_tcp_posix.h"
#include "drivers/unix/tcp_server_posix.h"
#include "drivers/unix/thread_posix.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

// --- UnixTerminalLogger ---

void UnixTerminalLogger::log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type) {
	if (!should_log(true)) {
		return;
	}

	const char *err_details = (p_rationale && p_rationale[0]) ? p_rationale : p_code;

	// Bold colour for the kind, bold white for the details, then the place
	// in the normal colour.
	switch (p_type) {
		case ERR_WARNING:
			logf_error("\E[1;33mWARNING: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;33m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case ERR_SCRIPT:
			logf_error("\E[1;35mSCRIPT ERROR: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;35m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case ERR_SHADER:
			logf_error("\E[1;36mSHADER ERROR: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;36m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
		case ERR_ERROR:
		default:
			logf_error("\E[1;31mERROR: %s: \E[0m\E[1m%s\n", p_function, err_details);
			logf_error("\E[0;31m   At: %s:%i.\E[0m\n", p_file, p_line);
			break;
	}
}

// --- Children reaped by the SIGCHLD handler ---

// Only children started without waiting are reaped here: a blocking execute
// or kill waits for its own child and must still find its status. Lock-free
// atomics keep the table safe to use from the signal handler.
static const int MAX_REAPED_CHILDREN = 256;
static std::atomic<pid_t> reaped_children[MAX_REAPED_CHILDREN];

static void _reap_children() {
	for (int i = 0; i < MAX_REAPED_CHILDREN; i++) {
		pid_t pid = reaped_children[i].load();
		if (pid <= 0) {
			continue;
		}
		pid_t res = waitpid(pid, nullptr, WNOHANG);
		if (res == pid || (res < 0 && errno == ECHILD)) {
			reaped_children[i].compare_exchange_strong(pid, 0);
		}
	}
}

static void handle_sigchld(int p_sig) {
	int saved_errno = errno;
	_reap_children();
	errno = saved_errno;
}

static void _track_child(pid_t p_pid) {
	for (int i = 0; i < MAX_REAPED_CHILDREN; i++) {
		pid_t expected = 0;
		if (reaped_children[i].compare_exchange_strong(expected, p_pid)) {
			break;
		}
	}
	// The child may have ended before it was listed, with no signal to come.
	_reap_children();
}

static void _untrack_child(pid_t p_pid) {
	for (int i = 0; i < MAX_REAPED_CHILDREN; i++) {
		pid_t expected = p_pid;
		reaped_children[i].compare_exchange_strong(expected, 0);
	}
}

static pid_t _wait_for_child(pid_t p_pid, int *r_status) {
	pid_t res;
	do {
		res = waitpid(p_pid, r_status, 0);
	} while (res < 0 && errno == EINTR);
	return res;
}

// --- Core ---

int OS_Unix::get_audio_driver_count() const {
	return 1;
}

const char *OS_Unix::get_audio_driver_name(int p_driver) const {
	return "dummy";
}

void OS_Unix::initialize_core() {
	ThreadPosix::make_default();
	SemaphorePosix::make_default();
	MutexPosix::make_default();
	RWLockPosix::make_default();

	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_RESOURCES);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_USERDATA);
	FileAccess::make_default<FileAccessUnix>(FileAccess::ACCESS_FILESYSTEM);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_RESOURCES);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_USERDATA);
	DirAccess::make_default<DirAccessUnix>(DirAccess::ACCESS_FILESYSTEM);

	TCPServerPosix::make_default();
	StreamPeerTCPPosix::make_default();
	PacketPeerUDPPosix::make_default();
	IP_Unix::make_default();

	ticks_start = 0;
	ticks_start = get_ticks_usec();

	struct sigaction sa;
	sa.sa_handler = &handle_sigchld;
	sigemptyset(&sa.sa_mask);
	sa.sa_flags = SA_RESTART | SA_NOCLDSTOP;
	if (sigaction(SIGCHLD, &sa, nullptr) == -1) {
		perror("ERROR sigaction() failed:");
	}
}

void OS_Unix::finalize_core() {
}

void OS_Unix::alert(const String &p_alert, const String &p_title) {
	fprintf(stderr, "ERROR: %s\n", p_alert.utf8().get_data());
}

String OS_Unix::get_stdin_string(bool p_block) {
	if (!p_block) {
		return "";
	}
	char buff[1024];
	if (!fgets(buff, sizeof(buff), stdin)) {
		return "";
	}
	return String(buff);
}

// --- Shared libraries ---

Error OS_Unix::open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path) {
	String path = p_path;

	// "./" makes the loader take the file here instead of searching for it.
	if (FileAccess::exists(path) && path.is_rel_path()) {
		path = "./" + path;
	}
	if (!FileAccess::exists(path)) {
		path = get_executable_path().get_base_dir().plus_file(p_path.get_file());
	}
	if (!FileAccess::exists(path)) {
		path = get_executable_path().get_base_dir().plus_file("../lib").plus_file(p_path.get_file());
	}

	p_library_handle = dlopen(path.utf8().get_data(), RTLD_NOW);
	if (!p_library_handle) {
		ERR_EXPLAIN("Can't open dynamic library: " + p_path + ". Error: " + String(dlerror()));
	}
	ERR_FAIL_COND_V(!p_library_handle, ERR_CANT_OPEN);
	return OK;
}

Error OS_Unix::close_dynamic_library(void *p_library_handle) {
	if (dlclose(p_library_handle)) {
		return FAILED;
	}
	return OK;
}

Error OS_Unix::get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional) {
	// Clear any old error: only dlerror tells a missing symbol from a null one.
	dlerror();
	p_symbol_handle = dlsym(p_library_handle, p_name.utf8().get_data());
	const char *error = dlerror();
	if (!error) {
		return OK;
	}
	if (p_optional) {
		return ERR_CANT_RESOLVE;
	}
	ERR_EXPLAIN("Can't resolve symbol " + p_name + ". Error: " + String(error));
	ERR_FAIL_V(ERR_CANT_RESOLVE);
}

// --- Processes ---

String OS_Unix::get_executable_path() const {
	// Zero-filled and one byte larger than the longest read, so it ends.
	char buf[PATH_MAX + 1];
	memset(buf, 0, sizeof(buf));
	ssize_t len = readlink("/proc/self/exe", buf, PATH_MAX);
	String b;
	if (len > 0) {
		b.parse_utf8(buf);
	}
	if (b == "") {
		WARN_PRINT("Couldn't get executable path from /proc/self/exe, using argv[0]");
		return OS::get_executable_path();
	}
	return b;
}

// The path, then every argument, as UTF-8; the pointers stay valid while
// r_storage lives.
static void _build_argv(const String &p_path, const List<String> &p_arguments, Vector<CharString> &r_storage, Vector<char *> &r_argv) {
	r_storage.push_back(p_path.utf8());
	for (const List<String>::Element *E = p_arguments.front(); E; E = E->next()) {
		r_storage.push_back(E->get().utf8());
	}
	for (int i = 0; i < r_storage.size(); i++) {
		r_argv.push_back((char *)r_storage[i].get_data());
	}
	r_argv.push_back(nullptr);
}

static Error _execute_piped(char *const *p_argv, bool p_read_stderr, String *r_pipe, int *r_exitcode) {
	int fds[2];
	if (pipe2(fds, O_CLOEXEC) != 0) {
		ERR_FAIL_V(ERR_CANT_OPEN);
	}

	pid_t pid = fork();
	if (pid < 0) {
		close(fds[0]);
		close(fds[1]);
		ERR_FAIL_V(ERR_CANT_OPEN);
	}

	if (pid == 0) {
		// Only async-signal-safe calls between fork and exec.
		dup2(fds[1], STDOUT_FILENO);
		if (p_read_stderr) {
			dup2(fds[1], STDERR_FILENO);
		} else {
			int null_fd = open("/dev/null", O_WRONLY);
			if (null_fd >= 0) {
				dup2(null_fd, STDERR_FILENO);
			}
		}
		execvp(p_argv[0], p_argv);
		// A program that cannot be run reads as a shell's missing command.
		_exit(127);
	}

	close(fds[1]);
	FILE *f = fdopen(fds[0], "r");
	if (f) {
		char buf[65535];
		while (fgets(buf, sizeof(buf), f)) {
			(*r_pipe) += String(buf);
		}
		fclose(f);
	} else {
		close(fds[0]);
	}

	int status = 0;
	_wait_for_child(pid, &status);
	if (r_exitcode) {
		*r_exitcode = status;
	}
	return OK;
}

Error OS_Unix::execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id, String *r_pipe, int *r_exitcode, bool read_stderr) {
	Vector<CharString> storage;
	Vector<char *> argv;
	_build_argv(p_path, p_arguments, storage, argv);

	if (p_blocking && r_pipe) {
		return _execute_piped(argv.ptrw(), read_stderr, r_pipe, r_exitcode);
	}

	// Formatted before the fork: the child only writes it out.
	char failure[PATH_MAX + 128];
	int failure_len = snprintf(failure, sizeof(failure), "**ERROR** OS_Unix::execute - Could not create child process while executing: %s\n", storage[0].get_data());
	failure_len = MIN(failure_len, (int)sizeof(failure) - 1);

	pid_t pid = fork();
	ERR_FAIL_COND_V(pid < 0, ERR_CANT_FORK);

	if (pid == 0) {
		execvp(argv[0], argv.ptrw());
		ssize_t written = write(STDERR_FILENO, failure, failure_len);
		(void)written;
		abort();
	}

	if (p_blocking) {
		int status = 0;
		_wait_for_child(pid, &status);
		if (r_exitcode) {
			*r_exitcode = WEXITSTATUS(status);
		}
		return OK;
	}

	_track_child(pid);
	if (r_child_id) {
		*r_child_id = pid;
	}
	return OK;
}

Error OS_Unix::kill(const int64_t &p_pid) {
	pid_t pid = (pid_t)p_pid;
	// Ours to wait for now, not the SIGCHLD handler's.
	_untrack_child(pid);
	if (::kill(pid, SIGKILL) != 0) {
		return ERR_INVALID_PARAMETER;
	}
	int status = 0;
	_wait_for_child(pid, &status);
	return OK;
}

int OS_Unix::get_process_id() const {
	return getpid();
}

// --- Environment ---

Error OS_Unix::set_cwd(const String &p_cwd) {
	if (chdir(p_cwd.utf8().get_data()) != 0) {
		return ERR_CANT_OPEN;
	}
	return OK;
}

bool OS_Unix::has_environment(const String &p_var) const {
	return getenv(p_var.utf8().get_data()) != nullptr;
}

String OS_Unix::get_environment(const String &p_var) const {
	const char *value = getenv(p_var.utf8().get_data());
	if (!value) {
		return "";
	}
	return String(value);
}

String OS_Unix::get_name() {
	return "Unix";
}

String OS_Unix::get_locale() const {
	if (!has_environment("LANG")) {
		return "en";
	}
	String locale = get_environment("LANG");
	int tp = locale.find(".");
	if (tp != -1) {
		locale = locale.substr(0, tp);
	}
	// The POSIX default locale, set on containers and minimal systems, names
	// no language.
	if (locale == "C" || locale == "POSIX") {
		return "en";
	}
	return locale;
}

// --- Time ---

uint64_t OS_Unix::get_unix_time() const {
	return time(nullptr);
}

uint64_t OS_Unix::get_system_time_secs() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	return uint64_t(tv_now.tv_sec);
}

// The broken-down time of now, in UTC or local time; per call storage so
// concurrent callers don't disturb each other.
static struct tm _now_broken_down(bool p_utc) {
	time_t t = time(nullptr);
	struct tm lt;
	if (p_utc) {
		gmtime_r(&t, &lt);
	} else {
		localtime_r(&t, &lt);
	}
	return lt;
}

OS::Date OS_Unix::get_date(bool p_utc) const {
	struct tm lt = _now_broken_down(p_utc);
	Date ret;
	ret.year = 1900 + lt.tm_year;
	ret.month = (Month)(lt.tm_mon + 1);
	ret.day = lt.tm_mday;
	ret.weekday = (Weekday)lt.tm_wday;
	ret.dst = lt.tm_isdst != 0;
	return ret;
}

OS::Time OS_Unix::get_time(bool p_utc) const {
	struct tm lt = _now_broken_down(p_utc);
	Time ret;
	ret.hour = lt.tm_hour;
	ret.min = lt.tm_min;
	ret.sec = lt.tm_sec;
	return ret;
}

OS::TimeZoneInfo OS_Unix::get_time_zone_info() const {
	struct tm lt = _now_broken_down(false);

	char name[16];
	if (strftime(name, sizeof(name), "%Z", &lt) == 0) {
		name[0] = 0;
	}
	name[15] = 0;

	// "%z" is a sign and hhmm; both parts keep the sign.
	char bias_buf[16];
	if (strftime(bias_buf, sizeof(bias_buf), "%z", &lt) == 0) {
		bias_buf[0] = 0;
	}
	int bias = atoi(bias_buf);

	TimeZoneInfo ret;
	ret.name = name;
	ret.bias = (bias / 100) * 60 + (bias % 100);
	return ret;
}

void OS_Unix::delay_usec(uint32_t p_usec) const {
	struct timespec requested = { static_cast<time_t>(p_usec / 1000000), (static_cast<long>(p_usec) % 1000000) * 1000 };
	struct timespec remaining;
	// A signal cuts the sleep short: sleep again for what is left.
	while (nanosleep(&requested, &remaining) == -1 && errno == EINTR) {
		requested = remaining;
	}
}

uint64_t OS_Unix::get_ticks_usec() const {
	struct timeval tv_now;
	gettimeofday(&tv_now, nullptr);
	uint64_t longtime = (uint64_t)tv_now.tv_usec + (uint64_t)tv_now.tv_sec * 1000000L;
	return longtime - ticks_start;
}

// --- Folders ---

String OS_Unix::_get_user_data_dir_for(const String &p_app_name, bool p_use_custom_dir, const String &p_custom_dir_name) const {
	String app_name = get_safe_dir_name(p_app_name);
	if (app_name == "") {
		ProjectSettings *settings = ProjectSettings::get_singleton();
		return settings ? settings->get_resource_path() : String();
	}

	if (p_use_custom_dir) {
		String custom_dir = get_safe_dir_name(p_custom_dir_name, true);
		if (custom_dir == "") {
			custom_dir = app_name;
		}
		return get_data_path().plus_file(custom_dir);
	}

	return get_data_path().plus_file(get_zelvo_dir_name()).plus_file("app_userdata").plus_file(app_name);
}

String OS_Unix::get_user_data_dir() const {
	// Read on every call: the project may rename itself while it runs.
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (!settings) {
		return _get_user_data_dir_for("", false, "");
	}
	String name = settings->get("application/config/name");
	bool use_custom = settings->get("application/config/use_custom_user_dir");
	String custom = settings->get("application/config/custom_user_dir_name");
	return _get_user_data_dir_for(name, use_custom, custom);
}

void OS_Unix::debug_break() {
	abort();
}

int OS_Unix::get_processor_count() const {
	return sysconf(_SC_NPROCESSORS_CONF);
}

OS_Unix::OS_Unix() {
	Vector<Logger *> loggers;
	loggers.push_back(memnew(UnixTerminalLogger));
	_set_logger(memnew(CompositeLogger(loggers)));
}
