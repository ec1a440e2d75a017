#ifndef VISUAL_SERVER_WRAP_MT_H
#define VISUAL_SERVER_WRAP_MT_H

// Lets any thread call a visual server while only one thread, the server
// thread, ever enters it. Calls on the server thread run at once; calls from
// elsewhere are queued: those without a result return at once, those with
// one (or that fill a list) wait until the server thread ran them, and the
// creates hand out handles made ahead of time by the server thread.
//
// Without a render thread the server thread is the one that built the
// wrapper, and queued calls run at its sync. With one, the wrapper starts it
// in init and every other thread's calls are queued for it. The wrapper owns
// the wrapped server.

#include "core/command_queue_mt.h"
#include "core/list.h"
#include "core/os/thread.h"
#include "servers/visual_server.h"

#include <atomic>

class VisualServerWrapMT : public VisualServer {
	VisualServer *wrapped_server = nullptr;
	mutable CommandQueueMT queue;
	std::atomic<Thread::ID> server_thread_id{ 0 };
	std::atomic<bool> exit_requested{ false };
	Thread *render_thread = nullptr;
	std::atomic<bool> render_thread_ready{ false };
	// From init's start of the render thread until finish joined it: while
	// false, nothing runs the queue and a waiting call would never return.
	std::atomic<bool> render_thread_running{ false };
	bool use_render_thread = false;
	std::atomic<uint64_t> pending_draws{ 0 };
	// Guards the pools; held by a create across its refill.
	Mutex *pool_mutex = nullptr;
	int pool_prealloc = 60;

	static VisualServerWrapMT *singleton_mt;

	static void _thread_callback(void *p_instance);
	void thread_loop();
	void thread_exit();
	void thread_draw(bool p_swap_buffers);
	void thread_flush();
	// A queued point that a worker's sync waits for.
	void thread_sync_point() {}
	void _thread_frame_drawn_callback(ObjectID p_where, const StringName &p_method, const Variant &p_userdata);

	bool _on_server_thread() const { return Thread::get_caller_id() == server_thread_id; }
	// False, with a report, when no thread would run a call that waits.
	bool _can_wait() const;
	int _refill_count() const { return MAX(pool_prealloc, 1); }
	RID _pool_take(List<RID> &p_pool, int (VisualServerWrapMT::*p_allocn)());

public:
	static void set_use_vsync_callback(bool p_enable);

	void init() override;
	void finish() override;
	void sync() override;
	void draw(bool p_swap_buffers = true) override;
	void request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata) override;

#include "servers/visual/visual_server_wrap_mt_ops.gen.h"

	// Handles waiting in the pools, all kinds together.
	int get_pooled_count() const;

	VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread);
	~VisualServerWrapMT();
};

#endif // VISUAL_SERVER_WRAP_MT_H
