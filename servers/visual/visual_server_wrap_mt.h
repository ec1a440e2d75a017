#ifndef VISUAL_SERVER_WRAP_MT_H
#define VISUAL_SERVER_WRAP_MT_H

// Wraps a visual server for the threaded render modes. With its own render
// thread, the wrapped server lives on that thread and the GL context moves
// there; without, calls go straight through. It owns the wrapped server.

#include "servers/visual_server.h"

#include <atomic>

class Thread;

class VisualServerWrapMT : public VisualServer {
	VisualServer *visual_server = nullptr;
	bool create_thread = false;
	Thread *thread = nullptr;
	std::atomic<bool> draw_thread_up{ false };
	std::atomic<bool> exit{ false };

	static void _thread_callback(void *p_instance);

public:
	void init() override;
	void finish() override;
	void draw(bool p_swap_buffers = true) override;

	// Everything else goes straight to the wrapped server for now.
#include "servers/visual/visual_server_wrap_mt_ops.gen.h"

	VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread);
	~VisualServerWrapMT();
};

#endif // VISUAL_SERVER_WRAP_MT_H
