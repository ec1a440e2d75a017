#ifndef THREAD_POSIX_H
#define THREAD_POSIX_H

#include "core/os/thread.h"

#include <pthread.h>

// Engine threads on POSIX threads: joinable, with a 256 KiB stack and an id
// from a process-wide counter (the first thread 1; the main thread and
// threads started elsewhere read 0).
class ThreadPosix : public Thread {
	static pthread_key_t thread_id_key;
	static ID next_thread_id;

	pthread_t pthread = 0;
	pthread_attr_t pthread_attr;
	ThreadCreateCallback callback = nullptr;
	void *user = nullptr;
	ID id = 0;

	static void *thread_callback(void *p_userdata);

	// Starts the callback on a new thread; null with a report when the system
	// cannot create one. The priority is not used.
	static Thread *create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &p_settings);
	// 0 for a thread this class did not start.
	static ID get_thread_id_func_posix();
	static void wait_to_finish_func_posix(Thread *p_thread);
	// ERR_INVALID_PARAMETER when the system refuses, e.g. over 15 bytes.
	static Error set_name_func_posix(const String &p_name);

	ThreadPosix();

public:
	virtual ID get_id() const override;

	// Installs the four thread hooks.
	static void make_default();

	// Neither joins nor detaches: the owner waits for the thread first.
	virtual ~ThreadPosix();
};

#endif // THREAD_POSIX_H
