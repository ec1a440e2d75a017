#include "servers/visual/visual_server_wrap_mt.h"

#include "core/os/os.h"
#include "core/os/thread.h"
#include "core/print_string.h"

// How often the starting thread checks that the render thread is up.
static const int THREAD_UP_POLL_USEC = 1000;

void VisualServerWrapMT::_thread_callback(void *p_instance) {
	VisualServerWrapMT *vsmt = (VisualServerWrapMT *)p_instance;
	OS::get_singleton()->make_rendering_thread();
	vsmt->visual_server->init();
	vsmt->draw_thread_up = true;
	while (!vsmt->exit) {
		OS::get_singleton()->delay_usec(THREAD_UP_POLL_USEC);
	}
	vsmt->visual_server->finish();
	OS::get_singleton()->release_rendering_thread();
}

void VisualServerWrapMT::init() {
	if (!create_thread) {
		visual_server->init();
		return;
	}
	print_line("CREATING RENDER THREAD");
	OS::get_singleton()->release_rendering_thread();
	thread = Thread::create(_thread_callback, this);
	print_line("STARTING RENDER THREAD");
	while (!draw_thread_up) {
		OS::get_singleton()->delay_usec(THREAD_UP_POLL_USEC);
	}
	print_line("DONE RENDER THREAD");
}

void VisualServerWrapMT::finish() {
	if (!thread) {
		visual_server->finish();
		return;
	}
	exit = true;
	Thread::wait_to_finish(thread);
	memdelete(thread);
	thread = nullptr;
}

void VisualServerWrapMT::draw(bool p_swap_buffers) {
	visual_server->draw(p_swap_buffers && !create_thread);
}

// The calls below reach the wrapped server directly: nothing is queued for
// the render thread yet.
#include "servers/visual/visual_server_wrap_mt_forward.gen.h"

VisualServerWrapMT::VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread) {
	visual_server = p_contained;
	create_thread = p_create_thread;
}

VisualServerWrapMT::~VisualServerWrapMT() {
	memdelete(visual_server);
}
