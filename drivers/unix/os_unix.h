#ifndef OS_UNIX_H
#define OS_UNIX_H

// The POSIX layer of the platform singleton: clocks, time zones, sleeping,
// child processes, the environment, shared libraries, the executable's path,
// the user data folder and standard input. Its core initialisation connects
// the core's thread, lock, file and directory hooks to the POSIX classes.
// The X11 OS derives from it and adds the window system.

#include "core/io/logger.h"
#include "core/os/os.h"

// Error reports in colour on the terminal; plain lines as StdLogger.
class UnixTerminalLogger : public StdLogger {
public:
	virtual void log_error(const char *p_function, const char *p_file, int p_line, const char *p_code, const char *p_rationale, ErrorType p_type = ERR_ERROR) override;
	virtual ~UnixTerminalLogger() {}
};

class OS_Unix : public OS {
	// Wall-clock microseconds at core initialisation; ticks count from it.
	uint64_t ticks_start = 0;

protected:
	// The folder behind "user://" for the given project settings values.
	String _get_user_data_dir_for(const String &p_app_name, bool p_use_custom_dir, const String &p_custom_dir_name) const;

public:
	virtual int get_audio_driver_count() const override;
	virtual const char *get_audio_driver_name(int p_driver) const override;

	// Installs the thread and lock hooks, the file and directory factories,
	// the socket and resolver factories, the ticks origin and the SIGCHLD
	// handler.
	virtual void initialize_core() override;
	virtual void finalize_core() override;

	virtual void alert(const String &p_alert, const String &p_title = "ALERT!") override;
	// Blocking: one line of at most 1023 bytes with its line feed, "" at the
	// end of input. Not blocking: "" at once.
	virtual String get_stdin_string(bool p_block = true) override;

	virtual Error open_dynamic_library(const String p_path, void *&p_library_handle, bool p_also_set_library_path = false) override;
	virtual Error close_dynamic_library(void *p_library_handle) override;
	// ERR_CANT_RESOLVE for a missing symbol; reported unless p_optional.
	virtual Error get_dynamic_library_symbol_handle(void *p_library_handle, const String p_name, void *&p_symbol_handle, bool p_optional = false) override;

	// The target of /proc/self/exe, else the path from the command line.
	virtual String get_executable_path() const override;
	// With r_pipe and p_blocking, captures the output through a pipe and
	// stores the raw wait status; otherwise forks, and stores the exit code
	// (blocking) or the child's id. Arguments reach the program unchanged,
	// never through a shell.
	virtual Error execute(const String &p_path, const List<String> &p_arguments, bool p_blocking, int64_t *r_child_id = nullptr, String *r_pipe = nullptr, int *r_exitcode = nullptr, bool read_stderr = false) override;
	// SIGKILL, then waits for the process.
	virtual Error kill(const int64_t &p_pid) override;
	virtual int get_process_id() const override;

	virtual Error set_cwd(const String &p_cwd) override;

	virtual bool has_environment(const String &p_var) const override;
	// Each byte of the value becomes one character.
	virtual String get_environment(const String &p_var) const override;

	virtual String get_name() override;

	virtual Date get_date(bool p_utc = false) const override;
	virtual Time get_time(bool p_utc = false) const override;
	virtual TimeZoneInfo get_time_zone_info() const override;
	virtual uint64_t get_unix_time() const override;
	virtual uint64_t get_system_time_secs() const override;

	// Sleeps the whole time, also when a signal interrupts it.
	virtual void delay_usec(uint32_t p_usec) const override;
	virtual uint64_t get_ticks_usec() const override;

	// LANG up to its first "."; "en" when LANG is not set.
	virtual String get_locale() const override;

	virtual String get_user_data_dir() const override;

	// Ends the process through an abort.
	virtual void debug_break() override;

	// Processors configured in the system, not only those online.
	virtual int get_processor_count() const override;

	OS_Unix();
};

#endif // OS_UNIX_H
