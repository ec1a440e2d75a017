#ifndef VISUAL_SERVER_WRAP_MT_H
#define VISUAL_SERVER_WRAP_MT_H

// Wraps a visual server for the threaded render modes. With its own render
// thread, the wrapped server lives on that thread and the GL context moves
// there; without, calls go straight through. It owns the wrapped server.

#include "servers/visual_server.h"

#include <atomic>

class Thread;

class VisualServerWrapMT : public VisualServer {
	ZVCLASS(VisualServerWrapMT, VisualServer);

	VisualServer *visual_server = nullptr;
	bool create_thread = false;
	Thread *thread = nullptr;
	std::atomic<bool> draw_thread_up{ false };
	std::atomic<bool> exit{ false };

	static void _thread_callback(void *p_instance);

public:
	void init() override;
	void finish() override;

	void set_default_clear_color(const Color &p_color) override;
	void set_boot_image(const Ref<Image> &p_image, const Color &p_color, bool p_scale) override;

	void sync() override;
	void draw(bool p_swap_buffers = true) override;
	bool has_changed() const override;

	int get_render_info(RenderInfo p_info) override;

	VisualServerWrapMT(VisualServer *p_contained, bool p_create_thread);
	~VisualServerWrapMT();
};

#endif // VISUAL_SERVER_WRAP_MT_H
