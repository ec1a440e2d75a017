#include "servers/visual/visual_server_wrap_mt.h"

#include "core/os/os.h"
#include "core/print_string.h"
#include "core/project_settings.h"

// How often init checks that the render thread is up.
static const int THREAD_UP_POLL_USEC = 1000;

VisualServerWrapMT *VisualServerWrapMT::singleton_mt = nullptr;

void VisualServerWrapMT::set_use_vsync_callback(bool p_enable) {
	if (singleton_mt) {
		singleton_mt->call_set_use_vsync(p_enable);
	}
}

// --- The render thread ---

void VisualServerWrapMT::_thread_callback(void *p_instance) {
	static_cast<VisualServerWrapMT *>(p_instance)->thread_loop();
}

void VisualServerWrapMT::thread_loop() {
	server_thread_id = Thread::get_caller_id();
	OS::get_singleton()->make_rendering_thread();
	wrapped_server->init();
	exit_requested = false;
	render_thread_ready = true;
	while (!exit_requested) {
		queue.wait_and_flush_one();
	}
	queue.flush_all();
	wrapped_server->finish();
}

void VisualServerWrapMT::thread_exit() {
	exit_requested = true;
}

void VisualServerWrapMT::thread_draw(bool p_swap_buffers) {
	// A draw or sync queued behind this one will show a newer frame.
	if (pending_draws.fetch_sub(1) == 1) {
		wrapped_server->draw(p_swap_buffers);
	}
}

void VisualServerWrapMT::thread_flush() {
	pending_draws.fetch_sub(1);
}

void VisualServerWrapMT::_thread_frame_drawn_callback(ObjectID p_where, const StringName &p_method, const Variant &p_userdata) {
	// The object may have gone while the request waited in the queue.
	Object *where = ObjectDB::get_instance(p_where);
	if (where) {
		wrapped_server->request_frame_drawn_callback(where, p_method, p_userdata);
	}
}

bool VisualServerWrapMT::_can_wait() const {
	if (use_render_thread && !render_thread_running) {
		ERR_EXPLAIN("The render thread is not running: a call that waits for the server would never return");
		ERR_FAIL_V(false);
	}
	return true;
}

RID VisualServerWrapMT::_pool_take(List<RID> &p_pool, int (VisualServerWrapMT::*p_allocn)()) {
	MutexLock lock(pool_mutex);
	if (p_pool.empty()) {
		if (!_can_wait()) {
			return RID();
		}
		int ret;
		queue.push_and_ret(this, p_allocn, &ret);
	}
	ERR_FAIL_COND_V(p_pool.empty(), RID());
	RID rid = p_pool.front()->get();
	p_pool.erase(p_pool.front());
	return rid;
}

int VisualServerWrapMT::get_pooled_count() const {
	MutexLock lock(pool_mutex);
	int count = 0;
	for (const List<RID> *pool : _pools) {
		count += pool->size();
	}
	return count;
}

// --- Own operations ---

void VisualServerWrapMT::init() {
	if (!use_render_thread) {
		wrapped_server->init();
		return;
	}
	print_line("CREATING RENDER THREAD");
	OS::get_singleton()->release_rendering_thread();
	render_thread_running = true;
	render_thread = Thread::create(_thread_callback, this);
	print_line("STARTING RENDER THREAD");
	while (!render_thread_ready) {
		OS::get_singleton()->delay_usec(THREAD_UP_POLL_USEC);
	}
	print_line("DONE RENDER THREAD");
}

void VisualServerWrapMT::finish() {
	// The built-in textures and the handles nobody took go before the back
	// end: queued ahead of the exit with a render thread, at once without.
	_free_internal_rids();
	for (List<RID> *pool : _pools) {
		while (!pool->empty()) {
			free(pool->front()->get());
			pool->erase(pool->front());
		}
	}

	if (render_thread) {
		queue.push(this, &VisualServerWrapMT::thread_exit);
		Thread::wait_to_finish(render_thread);
		memdelete(render_thread);
		render_thread = nullptr;
		render_thread_running = false;
		render_thread_ready = false;
	} else {
		// Calls other threads queued since the last sync still run.
		queue.flush_all();
		wrapped_server->finish();
	}
}

void VisualServerWrapMT::sync() {
	if (use_render_thread) {
		if (_on_server_thread()) {
			// A frame callback on the render thread would wait for itself.
			return;
		}
		if (!_can_wait()) {
			return;
		}
		pending_draws.fetch_add(1);
		queue.push_and_sync(this, &VisualServerWrapMT::thread_flush);
		return;
	}
	if (_on_server_thread()) {
		queue.flush_all();
	} else {
		// Only the server thread enters the server: wait for its next sync.
		queue.push_and_sync(this, &VisualServerWrapMT::thread_sync_point);
	}
}

void VisualServerWrapMT::draw(bool p_swap_buffers) {
	if (use_render_thread) {
		pending_draws.fetch_add(1);
		queue.push(this, &VisualServerWrapMT::thread_draw, p_swap_buffers);
		return;
	}
	if (_on_server_thread()) {
		wrapped_server->draw(p_swap_buffers);
	} else {
		queue.push(wrapped_server, &VisualServer::draw, p_swap_buffers);
	}
}

void VisualServerWrapMT::request_frame_drawn_callback(Object *p_where, const StringName &p_method, const Variant &p_userdata) {
	if (_on_server_thread()) {
		wrapped_server->request_frame_drawn_callback(p_where, p_method, p_userdata);
		return;
	}
	ERR_FAIL_NULL(p_where);
	queue.push(this, &VisualServerWrapMT::_thread_frame_drawn_callback, p_where->get_instance_id(), p_method, p_userdata);
}

#include "servers/visual/visual_server_wrap_mt_forward.gen.h"

VisualServerWrapMT::VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread) :
		queue(p_create_thread) {
	wrapped_server = p_contained;
	singleton_mt = this;
	OS::switch_vsync_function = set_use_vsync_callback;
	use_render_thread = p_create_thread;
	pool_mutex = Mutex::create(true);
	ProjectSettings *settings = ProjectSettings::get_singleton();
	if (settings && settings->has_setting("memory/limits/multithreaded_server/rid_pool_prealloc")) {
		pool_prealloc = settings->get_setting("memory/limits/multithreaded_server/rid_pool_prealloc");
	}
	server_thread_id = p_create_thread ? 0 : Thread::get_caller_id();
}

VisualServerWrapMT::~VisualServerWrapMT() {
	// Nothing may reach this wrapper through the vsync switch any more.
	if (singleton_mt == this) {
		singleton_mt = nullptr;
		if (OS::switch_vsync_function == set_use_vsync_callback) {
			OS::switch_vsync_function = nullptr;
		}
	}
	memdelete(wrapped_server);
	memdelete(pool_mutex);
}
