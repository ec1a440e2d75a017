#include "drivers/unix/os_unix.h"

#include "core/print_string.h"
#include "os_unix_test_helpers.h"
#include "support/error_capture.h"
#include "support/polling.h"
#include "support/stdin_text.h"
#include "support/utf8_string.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

static List<String> args(std::initializer_list<const char *> p_items) {
	List<String> list;
	for (const char *item : p_items) {
		list.push_back(String::utf8(item));
	}
	return list;
}

// Sets or unsets one environment variable for a scope.
class ScopedEnv {
	std::string name;
	bool had = false;
	std::string old;

public:
	ScopedEnv(const char *p_name, const char *p_value) :
			name(p_name) {
		const char *v = getenv(p_name);
		had = v != nullptr;
		old = v ? v : "";
		if (p_value) {
			setenv(p_name, p_value, 1);
		} else {
			unsetenv(p_name);
		}
		tzset();
	}
	~ScopedEnv() {
		if (had) {
			setenv(name.c_str(), old.c_str(), 1);
		} else {
			unsetenv(name.c_str());
		}
		tzset();
	}
};

// --- Time ---

TEST(OSUnix, TimeZoneBiasCarriesTheSignOfBothParts) {
	struct Case {
		const char *tz;
		int bias;
		const char *name;
	};
	const Case cases[] = {
		{ "Asia/Kolkata", 330, "IST" },
		{ "Asia/Kathmandu", 345, "+0545" },
		{ "UTC", 0, "UTC" },
		// POSIX zone texts count west of UTC as positive.
		{ "XYZ+3:30", -210, "XYZ" },
		{ "ABC5", -300, "ABC" },
		{ "DEF-1", 60, "DEF" },
	};
	TestOSUnix os;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tz);
		ScopedEnv tz("TZ", c.tz);
		OS::TimeZoneInfo info = os.get_time_zone_info();
		EXPECT_EQ(info.bias, c.bias);
		EXPECT_EQ(str(info.name), c.name);
	}
}

TEST(OSUnix, DateAndTimeFollowTheClock) {
	TestOSUnix os;
	ScopedEnv tz("TZ", "XYZ+3:30");
	time_t now = time(nullptr);
	struct tm utc;
	gmtime_r(&now, &utc);

	OS::Date date = os.get_date(true);
	EXPECT_EQ(date.year, utc.tm_year + 1900);
	EXPECT_EQ(date.month, utc.tm_mon + 1);
	EXPECT_EQ(date.weekday, utc.tm_wday);
	EXPECT_FALSE(date.dst);

	OS::Time t_utc = os.get_time(true);
	OS::Time t_local = os.get_time(false);
	int diff = ((t_utc.hour * 60 + t_utc.min) - (t_local.hour * 60 + t_local.min) + 24 * 60) % (24 * 60);
	EXPECT_EQ(diff, 210);

	EXPECT_NEAR((double)os.get_unix_time(), (double)now, 2);
	EXPECT_NEAR((double)os.get_system_time_secs(), (double)now, 2);
}

TEST(OSUnix, TicksCountFromCoreInitialisation) {
	TestOSUnix os;
	os.initialize_core();
	uint64_t first = os.get_ticks_usec();
	EXPECT_LT(first, 1000000u);
	os.delay_usec(2000);
	uint64_t second = os.get_ticks_usec();
	EXPECT_GE(second - first, 2000u);
	// The clock moves between the calls: bracket the milliseconds.
	uint64_t before = os.get_ticks_usec() / 1000;
	uint64_t msec = os.get_ticks_msec();
	uint64_t after = os.get_ticks_usec() / 1000;
	EXPECT_GE(msec, before);
	EXPECT_LE(msec, after);
}

static void _ignore_signal(int) {
}

TEST(OSUnix, DelaySleepsTheWholeTimeThroughSignals) {
	TestOSUnix os;
	struct sigaction sa = {};
	struct sigaction old_sa;
	sa.sa_handler = _ignore_signal;
	sigemptyset(&sa.sa_mask);
	ASSERT_EQ(sigaction(SIGALRM, &sa, &old_sa), 0);
	// Interrupt the sleep every 5 ms.
	struct itimerval timer = { { 0, 5000 }, { 0, 5000 } };
	struct itimerval old_timer;
	setitimer(ITIMER_REAL, &timer, &old_timer);

	auto start = std::chrono::steady_clock::now();
	os.delay_usec(60000);
	auto elapsed = std::chrono::steady_clock::now() - start;

	setitimer(ITIMER_REAL, &old_timer, nullptr);
	sigaction(SIGALRM, &old_sa, nullptr);
	EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count(), 60000);

	start = std::chrono::steady_clock::now();
	os.delay_usec(0);
	EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
}

// --- Environment ---

TEST(OSUnix, LocaleIsLangBeforeItsCodeSet) {
	struct Case {
		const char *lang;
		const char *expected;
	};
	const Case cases[] = {
		{ "de_DE.UTF-8", "de_DE" },
		{ "fr_FR", "fr_FR" },
		{ "C.UTF-8", "en" },
		{ "C", "en" },
		{ "POSIX", "en" },
		{ "Ca_ES", "Ca_ES" },
		{ nullptr, "en" },
		{ "", "" },
	};
	TestOSUnix os;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.lang ? c.lang : "(unset)");
		ScopedEnv lang("LANG", c.lang);
		EXPECT_EQ(str(os.get_locale()), c.expected);
	}
}

TEST(OSUnix, EnvironmentValuesAreBytes) {
	TestOSUnix os;
	ScopedEnv empty("ZELVO_TEST_EMPTY", "");
	ScopedEnv bytes("ZELVO_TEST_BYTES", "\xc3\xa9");
	ScopedEnv missing("ZELVO_TEST_MISSING", nullptr);
	EXPECT_TRUE(os.has_environment("ZELVO_TEST_EMPTY"));
	EXPECT_EQ(str(os.get_environment("ZELVO_TEST_EMPTY")), "");
	EXPECT_FALSE(os.has_environment("ZELVO_TEST_MISSING"));
	EXPECT_EQ(str(os.get_environment("ZELVO_TEST_MISSING")), "");
	// One character per byte, no UTF-8 decoding.
	EXPECT_EQ(os.get_environment("ZELVO_TEST_BYTES").length(), 2);
}

TEST(OSUnix, SetCwdChangesTheWorkingDirectory) {
	TestOSUnix os;
	std::string before = fs::current_path().string();
	EXPECT_EQ(os.set_cwd("/"), OK);
	EXPECT_EQ(fs::current_path().string(), "/");
	EXPECT_EQ(os.set_cwd("/no/such/folder"), ERR_CANT_OPEN);
	EXPECT_EQ(fs::current_path().string(), "/");
	EXPECT_EQ(os.set_cwd(String::utf8(before.c_str())), OK);
}

TEST(OSUnix, FixedAnswers) {
	TestOSUnix os;
	EXPECT_EQ(str(os.get_name()), "Unix");
	EXPECT_EQ(os.get_audio_driver_count(), 1);
	EXPECT_STREQ(os.get_audio_driver_name(0), "dummy");
	EXPECT_EQ(os.get_process_id(), getpid());
	EXPECT_EQ(os.get_processor_count(), sysconf(_SC_NPROCESSORS_CONF));
	EXPECT_TRUE(os.has_feature("Unix"));
	EXPECT_EQ(os.move_to_trash("/tmp"), FAILED);

	testing::internal::CaptureStderr();
	os.alert("Something broke", "Title");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "ERROR: Something broke\n");
}

TEST(OSUnix, ExecutablePathIsTheRunningProgram) {
	TestOSUnix os;
	EXPECT_EQ(str(os.get_executable_path()), fs::read_symlink("/proc/self/exe").string());
}

TEST(OSUnix, StdinLineKeepsItsLineFeed) {
	TestOSUnix os;
	ScopedStdinText input("first line\nsecond");
	ASSERT_TRUE(input.is_ready());

	EXPECT_EQ(str(os.get_stdin_string(false)), "");
	EXPECT_EQ(str(os.get_stdin_string(true)), "first line\n");
	EXPECT_EQ(str(os.get_stdin_string(true)), "second");
	EXPECT_EQ(str(os.get_stdin_string(true)), "");
}

// --- Processes ---

TEST(OSUnix, ExecuteStoresExitCodeOrWaitStatusByMode) {
	TestOSUnix os;
	int code = -1;
	EXPECT_EQ(os.execute("sh", args({ "-c", "exit 3" }), true, nullptr, nullptr, &code), OK);
	EXPECT_EQ(code, 3);

	String out;
	code = -1;
	EXPECT_EQ(os.execute("sh", args({ "-c", "exit 3" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(code, 3 * 256);
}

TEST(OSUnix, PipedArgumentsReachTheProgramLiterally) {
	TestOSUnix os;
	String out = "before:";
	int code = -1;
	EXPECT_EQ(os.execute("printf", args({ "%s|%s\\n", "a\"$;b", "$(echo no) `x` *" }), true, nullptr, &out, &code), OK);
	EXPECT_EQ(str(out), "before:a\"$;b|$(echo no) `x` *\n");
	EXPECT_EQ(code, 0);
}

TEST(OSUnix, PipedStandardErrorOnlyWhenAsked) {
	TestOSUnix os;
	String out;
	EXPECT_EQ(os.execute("sh", args({ "-c", "echo out; echo err 1>&2" }), true, nullptr, &out), OK);
	EXPECT_EQ(str(out), "out\n");
	out = "";
	EXPECT_EQ(os.execute("sh", args({ "-c", "echo out; echo err 1>&2" }), true, nullptr, &out, nullptr, true), OK);
	EXPECT_EQ(str(out), "out\nerr\n");
}

TEST(OSUnix, PipedMissingProgramReadsAsAMissingCommand) {
	TestOSUnix os;
	String out;
	int code = -1;
	EXPECT_EQ(os.execute("zelvo-no-such-program", List<String>(), true, nullptr, &out, &code), OK);
	EXPECT_EQ(str(out), "");
	EXPECT_EQ(code, 127 * 256);
}

TEST(OSUnix, ProcessModeChildThatCannotRunReportsAndAborts) {
	TestOSUnix os;
	int code = -1;
	testing::internal::CaptureStderr();
	EXPECT_EQ(os.execute("zelvo-no-such-program", List<String>(), true, nullptr, nullptr, &code), OK);
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ(err, "**ERROR** OS_Unix::execute - Could not create child process while executing: zelvo-no-such-program\n");
	// Killed by its abort: no exit code in the status.
	EXPECT_EQ(code, 0);
}

static bool _process_gone(int64_t p_pid) {
	return !fs::exists("/proc/" + std::to_string(p_pid));
}

TEST(OSUnix, NonBlockingChildIsReapedAndCapturesNothing) {
	TestOSUnix os;
	os.initialize_core();
	int64_t pid = 0;
	String out = "untouched";
	EXPECT_EQ(os.execute("true", List<String>(), false, &pid, &out), OK);
	EXPECT_GT(pid, 0);
	EXPECT_EQ(str(out), "untouched");
	// Reaped by the SIGCHLD handler: no zombie is left behind.
	EXPECT_TRUE(wait_for([&] { return _process_gone(pid); }, 2000, 5));
}

TEST(OSUnix, KillEndsAChildAndRefusesAMissingOne) {
	TestOSUnix os;
	os.initialize_core();
	int64_t pid = 0;
	ASSERT_EQ(os.execute("sleep", args({ "30" }), false, &pid), OK);
	EXPECT_EQ(os.kill(pid), OK);
	EXPECT_TRUE(_process_gone(pid));
	EXPECT_EQ(os.kill(pid), ERR_INVALID_PARAMETER);
}

// The handler must leave a child that someone else waits for alone, or a
// blocking execute could lose its child's status.
TEST(OSUnix, ChildExitHandlerLeavesOtherChildrenAlone) {
	TestOSUnix os;
	os.initialize_core();
	pid_t pid = fork();
	ASSERT_GE(pid, 0);
	if (pid == 0) {
		_exit(5);
	}
	siginfo_t info = {};
	ASSERT_EQ(waitid(P_PID, pid, &info, WEXITED | WNOWAIT), 0);
	raise(SIGCHLD);
	int status = 0;
	ASSERT_EQ(waitpid(pid, &status, 0), pid);
	EXPECT_EQ(WEXITSTATUS(status), 5);
}

// --- Shared libraries ---

static std::string _libm_path() {
	Dl_info info;
	double (*fn)(double) = &cos;
	if (!dladdr((void *)fn, &info) || !info.dli_fname) {
		return "";
	}
	return info.dli_fname;
}

TEST(OSUnix, DynamicLibrarySymbolsResolveOrReport) {
	TestOSUnix os;
	os.initialize_core();
	std::string libm = _libm_path();
	ASSERT_FALSE(libm.empty());

	void *handle = nullptr;
	ASSERT_EQ(os.open_dynamic_library(String::utf8(libm.c_str()), handle), OK);
	ASSERT_NE(handle, nullptr);

	void *symbol = nullptr;
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "cos", symbol), OK);
	EXPECT_NE(symbol, nullptr);

	ErrorCapture capture;
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "zelvo_missing", symbol, true), ERR_CANT_RESOLVE);
	EXPECT_TRUE(capture.errors.empty());

	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "zelvo_missing", symbol), ERR_CANT_RESOLVE);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Method/Function Failed, returning: ERR_CANT_RESOLVE");
	EXPECT_EQ(capture.errors[0].explanation.rfind("Can't resolve symbol zelvo_missing. Error: ", 0), 0u);

	EXPECT_EQ(os.close_dynamic_library(handle), OK);
}

TEST(OSUnix, DynamicLibraryThatCannotOpenReports) {
	TestOSUnix os;
	os.initialize_core();
	ErrorCapture capture;
	void *handle = nullptr;
	EXPECT_EQ(os.open_dynamic_library("/no/such/libzelvo.so", handle), ERR_CANT_OPEN);
	EXPECT_EQ(handle, nullptr);
	ASSERT_EQ(capture.errors.size(), 1u);
	EXPECT_EQ(capture.errors[0].text, "Condition ' !p_library_handle ' is true. returned: ERR_CANT_OPEN");
	EXPECT_EQ(capture.errors[0].explanation.rfind("Can't open dynamic library: /no/such/libzelvo.so. Error: ", 0), 0u);
}

TEST(OSUnix, DynamicLibraryIsFoundBesideTheExecutable) {
	TestOSUnix os;
	os.initialize_core();
	fs::path beside = fs::read_symlink("/proc/self/exe").parent_path() / "libzelvo_beside_test.so";
	fs::copy_file(_libm_path(), beside, fs::copy_options::overwrite_existing);

	void *handle = nullptr;
	Error err = os.open_dynamic_library("libzelvo_beside_test.so", handle);
	fs::remove(beside);
	ASSERT_EQ(err, OK);
	void *symbol = nullptr;
	EXPECT_EQ(os.get_dynamic_library_symbol_handle(handle, "cos", symbol), OK);
	os.close_dynamic_library(handle);
}

// --- Folders ---

TEST(OSUnix, UserDataDirComesFromTheProjectNames) {
	struct Case {
		const char *name;
		bool use_custom;
		const char *custom;
		const char *expected;
	};
	const Case cases[] = {
		{ "My:Game", false, "", "/data/zelvo/app_userdata/My-Game" },
		{ "My:Game", true, "", "/data/My-Game" },
		{ "My:Game", true, "studio/game", "/data/studio/game" },
		{ "My:Game", true, "a:b", "/data/a-b" },
		// No name: the project's own folder, empty before there is one.
		{ "", false, "", "" },
		{ "  ", true, "custom", "" },
	};
	TestOSUnix os;
	os.data_path = "/data";
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_EQ(str(os._get_user_data_dir_for(c.name, c.use_custom, c.custom)), c.expected);
	}
}

TEST(OSUnix, EnsureUserDataDirCreatesItOrExplains) {
	TestOSUnix os;
	os.initialize_core();
	char tmpl[] = "/tmp/zelvo_userdata_XXXXXX";
	ASSERT_NE(mkdtemp(tmpl), nullptr);
	std::string root = tmpl;

	os.user_data_dir = String::utf8((root + "/a/b/c").c_str());
	os._ensure_user_data_dir();
	EXPECT_TRUE(fs::is_directory(root + "/a/b/c"));

	std::ofstream(root + "/file") << "x";
	std::string blocked = root + "/file/data";
	os.user_data_dir = String::utf8(blocked.c_str());
	ErrorCapture capture;
	os._ensure_user_data_dir();
	ASSERT_FALSE(capture.errors.empty());
	EXPECT_EQ(capture.last().text, "Condition ' err != OK ' is true.");
	EXPECT_EQ(capture.last().explanation, "Error attempting to create data dir: " + blocked);

	fs::remove_all(root);
}

// --- Terminal logger ---

TEST(UnixTerminalLogger, ColoursEachKindOfReport) {
	struct Case {
		int kind;
		const char *rationale;
		const char *expected;
	};
	const Case cases[] = {
		{ 0, "", "\e[1;31mERROR: f: \e[0m\e[1mC\n\e[0;31m   At: core/x.cpp:7.\e[0m\n" },
		{ 1, "", "\e[1;33mWARNING: f: \e[0m\e[1mC\n\e[0;33m   At: core/x.cpp:7.\e[0m\n" },
		{ 2, "R", "\e[1;35mSCRIPT ERROR: f: \e[0m\e[1mR\n\e[0;35m   At: core/x.cpp:7.\e[0m\n" },
		{ 3, nullptr, "\e[1;36mSHADER ERROR: f: \e[0m\e[1mC\n\e[0;36m   At: core/x.cpp:7.\e[0m\n" },
		{ 9, "", "\e[1;31mERROR: f: \e[0m\e[1mC\n\e[0;31m   At: core/x.cpp:7.\e[0m\n" },
	};
	UnixTerminalLogger logger;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.kind);
		testing::internal::CaptureStderr();
		logger.log_error("f", "core/x.cpp", 7, "C", c.rationale, (Logger::ErrorType)c.kind);
		EXPECT_EQ(testing::internal::GetCapturedStderr(), c.expected);
	}

	_print_error_enabled = false;
	testing::internal::CaptureStderr();
	logger.log_error("f", "core/x.cpp", 7, "C", "");
	_print_error_enabled = true;
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(UnixTerminalLogger, IsTheLoggerOfThePosixOS) {
	TestOSUnix os;
	testing::internal::CaptureStderr();
	testing::internal::CaptureStdout();
	os.print_error("f", "core/x.cpp", 7, "C", "", ERR_HANDLER_WARNING);
	os.print("plain %d\n", 1);
	EXPECT_EQ(testing::internal::GetCapturedStdout(), "plain 1\n");
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "\e[1;33mWARNING: f: \e[0m\e[1mC\n\e[0;33m   At: core/x.cpp:7.\e[0m\n");
}

TEST(OSUnix, DebugBreakAborts) {
	EXPECT_EXIT(
			{
				TestOSUnix os;
				os.debug_break();
			},
			testing::KilledBySignal(SIGABRT), "");
}
