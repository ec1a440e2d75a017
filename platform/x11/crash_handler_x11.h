#ifndef CRASH_HANDLER_X11_H
#define CRASH_HANDLER_X11_H

// Prints a report with a backtrace to standard error when the process gets
// SIGSEGV, SIGFPE or SIGILL, then aborts. The X11 OS holds one and installs
// it before the rest of the core starts.
class CrashHandler {
	bool disabled = false;

public:
	// Installs the report for the three signals.
	void initialize();
	// Restores the default action of the three signals for good.
	void disable();
	bool is_disabled() const { return disabled; }

	CrashHandler() {}
	// The handler stays installed until the process ends.
	~CrashHandler() {}
};

#endif // CRASH_HANDLER_X11_H
