#include "drivers/unix/thread_posix.h"

#include "core/os/memory.h"
#include "core/script_language.h"
#include "core/ustring.h"

#include <cstring>

static pthread_key_t _create_thread_id_key() {
	pthread_key_t key;
	pthread_key_create(&key, nullptr);
	return key;
}

// Made while static data are initialised, before any engine thread runs.
pthread_key_t ThreadPosix::thread_id_key = _create_thread_id_key();
Thread::ID ThreadPosix::next_thread_id = 0;

Thread::ID ThreadPosix::get_id() const {
	return id;
}

void *ThreadPosix::thread_callback(void *p_userdata) {
	ThreadPosix *t = static_cast<ThreadPosix *>(p_userdata);
	pthread_setspecific(thread_id_key, reinterpret_cast<void *>(uintptr_t(t->id)));
	// Every script language sets up and drops its per-thread state here.
	ScriptServer::thread_enter();
	t->callback(t->user);
	ScriptServer::thread_exit();
	return nullptr;
}

Thread *ThreadPosix::create_func_posix(ThreadCreateCallback p_callback, void *p_user, const Settings &) {
	ThreadPosix *tr = memnew(ThreadPosix);
	tr->callback = p_callback;
	tr->user = p_user;
	// Fixed before the thread runs, so any thread may read it at once.
	tr->id = __atomic_add_fetch(&next_thread_id, 1, __ATOMIC_SEQ_CST);
	pthread_attr_init(&tr->pthread_attr);
	pthread_attr_setdetachstate(&tr->pthread_attr, PTHREAD_CREATE_JOINABLE);
	pthread_attr_setstacksize(&tr->pthread_attr, 256 * 1024);

	int err = pthread_create(&tr->pthread, &tr->pthread_attr, thread_callback, tr);
	if (err != 0) {
		// A handle that never ran would only fail later, in wait_to_finish.
		memdelete(tr);
		ERR_EXPLAIN(String("Can't create thread: ") + strerror(err));
		ERR_FAIL_V(nullptr);
	}
	return tr;
}

Thread::ID ThreadPosix::get_thread_id_func_posix() {
	void *value = pthread_getspecific(thread_id_key);
	return ID(reinterpret_cast<uintptr_t>(value));
}

void ThreadPosix::wait_to_finish_func_posix(Thread *p_thread) {
	ThreadPosix *tp = static_cast<ThreadPosix *>(p_thread);
	ERR_FAIL_COND(!tp);
	ERR_FAIL_COND(tp->pthread == 0);
	pthread_join(tp->pthread, nullptr);
	tp->pthread = 0;
}

Error ThreadPosix::set_name_func_posix(const String &p_name) {
	int err = pthread_setname_np(pthread_self(), p_name.utf8().get_data());
	return err == 0 ? OK : ERR_INVALID_PARAMETER;
}

void ThreadPosix::make_default() {
	create_func = create_func_posix;
	get_thread_id_func = get_thread_id_func_posix;
	wait_to_finish_func = wait_to_finish_func_posix;
	set_name_func = set_name_func_posix;
}

ThreadPosix::ThreadPosix() {
}

ThreadPosix::~ThreadPosix() {
	pthread_attr_destroy(&pthread_attr);
}
