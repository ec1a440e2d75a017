#ifndef THREAD_H
#define THREAD_H

// Threads are made through creation hooks that the platform fills at
// start-up; the core never touches a system thread interface itself.

#include "core/typedefs.h"

class String;

typedef void (*ThreadCreateCallback)(void *p_userdata);

class Thread {
public:
	enum Priority {
		PRIORITY_LOW = 0,
		PRIORITY_NORMAL = 1,
		PRIORITY_HIGH = 2,
	};

	struct Settings {
		Priority priority;
		Settings() :
				priority(PRIORITY_NORMAL) {}
	};

	typedef uint64_t ID;

	// Filled by the platform; null until then.
	static Thread *(*create_func)(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings);
	static ID (*get_thread_id_func)();
	static void (*wait_to_finish_func)(Thread *p_thread);
	static Error (*set_name_func)(const String &p_name);

	// Stored by start-up right after the core types are registered.
	static ID _main_thread_id;

	virtual ID get_id() const = 0;

	// Names the calling thread; ERR_UNAVAILABLE without a hook.
	static Error set_name(const String &p_name);
	static ID get_main_id() { return _main_thread_id; }
	// 0 without a hook.
	static ID get_caller_id();
	// Blocks until the thread's callback returned; nothing without a hook.
	static void wait_to_finish(Thread *p_thread);
	// Runs the callback on a new thread. Null, silently, without a hook.
	// The caller waits for the thread, then frees it with memdelete.
	static Thread *create(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings = Settings());

	virtual ~Thread();
};

#endif // THREAD_H
