#include "platform/x11/crash_handler_x11.h"

#include "drivers/unix/os_unix_test_helpers.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

// Kept out of line and unchecked by the sanitizers, so the fault really
// reaches the signal handler.
__attribute__((noinline, no_sanitize("undefined"))) static int divide(volatile int p_a, volatile int p_b) {
	return p_a / p_b;
}

static const char *REPORT =
		"handle_crash: Program crashed with signal %d\n"
		"Dumping the backtrace. \n"
		"\\[1\\] [^\n]* \\([^\n]*\\)\n"
		".*-- END OF BACKTRACE --\n";

static std::string report_for(int p_sig) {
	char buf[512];
	snprintf(buf, sizeof(buf), REPORT, p_sig);
	return buf;
}

// The handler prints the backtrace from inside the fatal signal, which
// allocates: that is its job, the process ends right after. Tell
// ThreadSanitizer so in the death test's child, which inherits the variable.
static void allow_unsafe_calls_in_crash_handler() {
#if defined(__SANITIZE_THREAD__)
	const char *options = getenv("TSAN_OPTIONS");
	std::string merged = options ? options : "";
	setenv("TSAN_OPTIONS", (merged + " report_signal_unsafe=0").c_str(), 1);
#endif
}

TEST(CrashHandlerDeathTest, SegmentationFaultPrintsTheBacktraceAndAborts) {
	allow_unsafe_calls_in_crash_handler();
	EXPECT_EXIT(
			{
				TestOSUnix os;
				os.initialize_core();
				CrashHandler handler;
				handler.initialize();
				raise(SIGSEGV);
			},
			testing::KilledBySignal(SIGABRT), report_for(SIGSEGV));
}

TEST(CrashHandlerDeathTest, IntegerDivisionByZeroIsReported) {
	allow_unsafe_calls_in_crash_handler();
	EXPECT_EXIT(
			{
				TestOSUnix os;
				os.initialize_core();
				CrashHandler handler;
				handler.initialize();
				divide(1, 0);
			},
			testing::KilledBySignal(SIGABRT), report_for(SIGFPE));
}

TEST(CrashHandlerDeathTest, DisabledHandlerLeavesTheDefaultAction) {
	EXPECT_EXIT(
			{
				TestOSUnix os;
				CrashHandler handler;
				handler.initialize();
				handler.disable();
				handler.disable();
				// A disabled handler is never installed again.
				handler.initialize();
				fprintf(stderr, "before\n");
				raise(SIGSEGV);
			},
			testing::KilledBySignal(SIGSEGV), "^before\n$");
}

TEST(CrashHandlerDeathTest, WithoutAnOSTheSignalEndsTheProcess) {
	EXPECT_EXIT(
			{
				CrashHandler handler;
				handler.initialize();
				TestOSUnix::forget_singleton();
				fprintf(stderr, "before\n");
				raise(SIGILL);
			},
			testing::KilledBySignal(SIGILL), "^before\n$");
}
