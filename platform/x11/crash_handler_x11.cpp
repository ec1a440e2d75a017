#include "platform/x11/crash_handler_x11.h"

#include "core/list.h"
#include "core/os/os.h"
#include "core/project_settings.h"
#include "core/ustring.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

// Resolves one address to a source line with addr2line; "" when the tool
// cannot be run.
static String _source_line(void *p_address, const String &p_execpath) {
	String output = "";
	OS *os = OS::get_singleton();
	if (!os) {
		return output;
	}
	char address[64];
	snprintf(address, sizeof(address), "%p", p_address);
	List<String> args;
	args.push_back(address);
	args.push_back("-e");
	args.push_back(p_execpath);
	Error err = os->execute(String("addr2line"), args, true, nullptr, &output);
	if (err == OK && output.length() > 0) {
		// Drop its line feed.
		output.erase(output.length() - 1, 1);
	}
	return output;
}

// The symbol text of a frame, demangled when the loader names a C++ symbol.
static void _frame_name(void *p_address, const char *p_symbol, char *r_name, size_t p_size) {
	snprintf(r_name, p_size, "%s", p_symbol);
	Dl_info info;
	if (!dladdr(p_address, &info) || !info.dli_sname || info.dli_sname[0] != '_') {
		return;
	}
	int status = 0;
	char *demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
	if (status == 0 && demangled) {
		snprintf(r_name, p_size, "%s", demangled);
	}
	free(demangled);
}

// Runs inside the signal handler: no engine locks, straight to stderr.
static void handle_crash(int p_sig) {
	if (OS::get_singleton() == nullptr) {
		// Nothing to report with: end as the process would have without us.
		signal(p_sig, SIG_DFL);
		raise(p_sig);
		return;
	}

	void *bt_buffer[256];
	int size = backtrace(bt_buffer, 256);
	String execpath = OS::get_singleton()->get_executable_path();
	String msg;
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("debug/settings/crash_handler/message")) {
		msg = settings->get("debug/settings/crash_handler/message");
	}

	fprintf(stderr, "%s: Program crashed with signal %d\n", __FUNCTION__, p_sig);
	fprintf(stderr, "Dumping the backtrace. %ls\n", msg.c_str());
	char **strings = backtrace_symbols(bt_buffer, size);
	if (strings) {
		// Frame 0 is this routine.
		for (int i = 1; i < size; i++) {
			char fname[1024];
			_frame_name(bt_buffer[i], strings[i], fname, sizeof(fname));
			String output = _source_line(bt_buffer[i], execpath);
			fprintf(stderr, "[%ld] %s (%ls)\n", (long)i, fname, output.c_str());
		}
		free(strings);
	}
	fprintf(stderr, "-- END OF BACKTRACE --\n");

	abort();
}

void CrashHandler::initialize() {
	if (disabled) {
		return;
	}
	signal(SIGSEGV, handle_crash);
	signal(SIGFPE, handle_crash);
	signal(SIGILL, handle_crash);
}

void CrashHandler::disable() {
	if (disabled) {
		return;
	}
	signal(SIGSEGV, SIG_DFL);
	signal(SIGFPE, SIG_DFL);
	signal(SIGILL, SIG_DFL);
	disabled = true;
}
