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

// The calls below reach the wrapped server directly: the wrapped server
// makes no GL calls of its own yet, so nothing needs queueing to the thread.

void VisualServerWrapMT::set_default_clear_color(const Color &p_color) {
	visual_server->set_default_clear_color(p_color);
}

void VisualServerWrapMT::set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) {
	visual_server->set_boot_image(p_image, p_color, p_scale);
}

void VisualServerWrapMT::sync() {
	visual_server->sync();
}

void VisualServerWrapMT::draw(bool p_swap_buffers) {
	visual_server->draw(p_swap_buffers && !create_thread);
}

bool VisualServerWrapMT::has_changed() const {
	return visual_server->has_changed();
}

int VisualServerWrapMT::get_render_info(RenderInfo p_info) {
	return visual_server->get_render_info(p_info);
}

VisualServerWrapMT::VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread) {
	visual_server = p_contained;
	create_thread = p_create_thread;
}

VisualServerWrapMT::~VisualServerWrapMT() {
	memdelete(visual_server);
}
